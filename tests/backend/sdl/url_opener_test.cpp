#include "backend/sdl/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/log.h"
#include "support/files.h"

namespace {

// A stand-in for the desktop's handler, in `scratch`: writes each argument it got on a line of
// its own.
std::string WriteHandler(const testing_support::ScratchDir& scratch, const std::string& name,
                         int exitCode) {
  std::string path = (scratch / name).string();
  std::ofstream(path)
      << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
      << "exit " << exitCode << "\n";
  chmod(path.c_str(), 0700);
  std::remove((path + ".args").c_str());
  return path;
}

// Reaps until every handler has ended (they end at once; the bound is for a stuck machine).
bool ReapAll(backend::UrlOpener& opener) {
  for (int i = 0; i < 500 && opener.running() > 0; ++i) {
    opener.Reap();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return opener.running() == 0;
}

TEST(UrlOpenerTest, TheAddressReachesTheHandlerAsOneArgumentAndTheChildIsCollected) {
  const testing_support::ScratchDir scratch("voltlift-url");
  engine::LogCapture log;
  std::string handler = WriteHandler(scratch, "voltlift_url_handler", 0);
  backend::UrlOpener opener(handler);
  // What a shell would split or run: '&' ends a command, '#' starts a comment.
  const std::string url = "https://example.invalid/privacy?a=1&b=2#part";
  ASSERT_TRUE(opener.Open(url));
  EXPECT_EQ(opener.running(), 1u);
  ASSERT_TRUE(ReapAll(opener));
  std::ifstream args(handler + ".args");
  std::stringstream text;
  text << args.rdbuf();
  EXPECT_EQ(text.str(), url + "\n");
  EXPECT_TRUE(log.lines().empty());
}

TEST(UrlOpenerTest, AMissingOrFailingHandlerIsOneLogLine) {
  const testing_support::ScratchDir scratch("voltlift-url");
  engine::LogCapture log;
  backend::UrlOpener missing("voltlift-no-such-url-handler");
  EXPECT_FALSE(missing.Open("https://example.invalid/privacy"));
  EXPECT_EQ(missing.running(), 0u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find("voltlift-no-such-url-handler"), std::string::npos);

  log.Clear();
  backend::UrlOpener failing(WriteHandler(scratch, "voltlift_failing_handler", 3));
  ASSERT_TRUE(failing.Open("https://example.invalid/privacy"));
  ASSERT_TRUE(ReapAll(failing));
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace

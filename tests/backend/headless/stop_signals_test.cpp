// A stop signal ends a run even while the program waits in a call that never returns by itself
// (an open of a pipe nobody writes, say): the call is cut short, and the run sees the stop.
#include "backend/headless/stop_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "support/files.h"

namespace {

TEST(StopSignals, ASignalEndsABlockedOpenAndIsNoted) {
  const testing_support::ScratchDir scratch("voltlift-signals");
  const std::string fifo = (scratch / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    pid_t child = ::fork();
    if (child == 0) {
      backend::StopSignals stops;
      int fd = ::open(fifo.c_str(), O_RDONLY);  // waits for a writer that never comes
      ::_exit(fd < 0 && errno == EINTR && backend::StopSignals::Received() == signal ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(child, signal);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
      ended = ::waitpid(child, &status, WNOHANG) == child;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << strsignal(signal) << " did not end the open";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(signal);
  }
}

}  // namespace

#include "backend/sdl/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "engine/log.h"
#include "engine/web_address.h"

extern char** environ;

namespace backend {

bool UrlOpener::Open(const std::string& url) {
  Reap();
  // posix_spawnp reports a handler that cannot be run (not installed, not executable) as an
  // error of its own, so there is no child to collect then.
  std::string program = handler_;
  std::string address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  int error = posix_spawnp(&pid, handler_.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    engine::Debug::LogWarning("Could not open \"" + engine::EscapeForLog(url) +
                              "\": the URL handler " + handler_ +
                              " could not be started : " + std::strerror(error));
    return false;
  }
  children_.push_back(pid);
  return true;
}

void UrlOpener::Reap() {
  for (size_t i = 0; i < children_.size();) {
    int status = 0;
    pid_t done = waitpid(children_[i], &status, WNOHANG);
    if (done == 0) {
      ++i;  // still running
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      engine::Debug::LogWarning("The URL handler " + handler_ +
                                " failed; the page may not have opened.");
    // Ended (or no longer ours to wait for): forget it either way.
    children_[i] = children_.back();
    children_.pop_back();
  }
}

}  // namespace backend

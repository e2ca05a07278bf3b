// Opens web pages with the desktop's URL handler (xdg-open by default). The handler is started
// directly with an argument vector (the address is one argument, never a shell command line),
// the game does not wait for it, and children that ended are reaped from the frame loop so none
// is left a zombie. The address must already have passed the engine's web-address check
// (Application::OpenURL does that).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace backend {

class UrlOpener {
 public:
  // `handler`: a program name looked up on PATH, or a path.
  explicit UrlOpener(std::string handler = "xdg-open") : handler_(std::move(handler)) {}
  ~UrlOpener() { Reap(); }
  UrlOpener(const UrlOpener&) = delete;
  UrlOpener& operator=(const UrlOpener&) = delete;

  // Starts the handler on `url`; false (with one log line) when it cannot be started.
  bool Open(const std::string& url);
  // Collects handlers that have ended; never blocks. Cheap when none is running.
  void Reap();
  size_t running() const { return children_.size(); }

 private:
  std::string handler_;
  std::vector<pid_t> children_;
};

}  // namespace backend

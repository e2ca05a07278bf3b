// Files and processes of another user, for the cases where the game must refuse what is not the
// player's. Only root can make them (chown, setuid); elsewhere the tests that need them skip.
#pragma once

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace testing_support {

struct OtherUser {
  uid_t uid;
  gid_t gid;
};

// "nobody" when this test runs as root; nothing otherwise (the reason for a skip).
inline std::optional<OtherUser> AnotherUser() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* pw = ::getpwnam("nobody");
  if (!pw || pw->pw_uid == 0) return std::nullopt;
  return OtherUser{pw->pw_uid, pw->pw_gid};
}

inline const char* kNoOtherUser = "needs root to make another user's file or process";

// Runs `body` in a child process that has become `who`; its result is the child's exit code,
// or -1 when the child could not become that user or did not exit by itself.
inline int RunAs(const OtherUser& who, const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(who.gid) != 0 || ::setuid(who.uid) != 0) ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 125 ? -1 : WEXITSTATUS(status);
}

}  // namespace testing_support

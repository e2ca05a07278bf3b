#include "engine/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Checks what was opened; closes it and says why when it must not be written.
int Vet(int fd, std::string& why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    why = "it belongs to another user";
  } else {
    if ((st.st_mode & 07077) != 0) ::fchmod(fd, 0600);
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

int OpenPrivateFile(const std::filesystem::path& path, PrivateOpen how, std::string& why) {
  int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  flags |= how == PrivateOpen::Keep ? O_RDWR : O_WRONLY;
  if (how == PrivateOpen::Append) flags |= O_APPEND;
  // Not O_TRUNC: what is opened is looked at before anything in it is dropped.
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    // ENXIO: a pipe with no reader, refused by O_NONBLOCK instead of waiting for one.
    why = errno == ELOOP   ? "it is a symbolic link"
          : errno == ENXIO ? "it is not a regular file"
                           : std::strerror(errno);
    return -1;
  }
  fd = Vet(fd, why);
  if (fd < 0) return -1;
  // Regular files never block; the flag was only there so that a pipe could not hold the open.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (how == PrivateOpen::Truncate && ::ftruncate(fd, 0) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

int CreatePrivateTemporary(const std::filesystem::path& path, std::string& name, std::string& why) {
  std::string pattern = path.string() + ".tmp-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // O_CREAT | O_EXCL, mode 0600.
  int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  name = buffer.data();
  return fd;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace engine

// Files the game writes in its data directory belong to the player alone. They are opened
// without following a symbolic link put in their place, never through a pipe or a device, never
// when another user owns them, and with mode 0600 (an older file that others could read is
// tightened). Temporary files get a fresh name and are created exclusively, so nothing that was
// waiting under that name is written through. POSIX file descriptors; main thread or not, as
// the caller likes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

enum class PrivateOpen {
  Truncate,  // write from the start, what was there is dropped
  Append,    // write at the end
  Keep,      // read and write, nothing dropped (a lock file)
};

// An open file descriptor, or -1 with the reason in `why`.
int OpenPrivateFile(const std::filesystem::path& path, PrivateOpen how, std::string& why);

// A new empty file named `path` + ".tmp-" + six random characters, created exclusively. Returns
// its descriptor and sets `name`, or -1 with the reason in `why`.
int CreatePrivateTemporary(const std::filesystem::path& path, std::string& name, std::string& why);

// Writes all of `data` (one write(2) for anything the kernel takes at once). False with errno set.
bool WriteAll(int fd, std::string_view data);

}  // namespace engine

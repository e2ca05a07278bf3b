// The window's size between runs: `window.json` in the data directory, {"width": W,
// "height": H} in points, written when a window closes (replaced whole, mode 0600, never
// through a link) and read when the next one opens. A file that cannot be read or holds
// something else is said in one log line and the window opens at its default size.
#pragma once

#include <filesystem>
#include <optional>

namespace app {

struct WindowSize {
  int width = 0;
  int height = 0;
};

// Sizes outside this range (points) are not a window anyone had.
constexpr int kSmallestWindow = 64;
constexpr int kLargestWindow = 16384;

std::optional<WindowSize> LoadWindowSize(const std::filesystem::path& dataDirectory);
// False (logged) when the file could not be written.
bool SaveWindowSize(const std::filesystem::path& dataDirectory, WindowSize size);

}  // namespace app

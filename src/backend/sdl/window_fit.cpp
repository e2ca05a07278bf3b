/*
 * Holds the request to a minimum size, then shrinks both sides by one scale, the tighter of the
 * width and height ratios.
 */
#include "backend/sdl/window_fit.h"

#include <algorithm>
#include <cmath>

namespace backend {

WindowBox FitWindow(WindowBox wanted, WindowBox usable, WindowBox decorations) {
  constexpr int kSmallest = 64;
  wanted.width = std::max(kSmallest, wanted.width);
  wanted.height = std::max(kSmallest, wanted.height);
  if (usable.width <= 0 || usable.height <= 0) return wanted;
  const double roomW = std::max(kSmallest, usable.width - std::max(0, decorations.width));
  const double roomH = std::max(kSmallest, usable.height - std::max(0, decorations.height));
  const double scale = std::min({1.0, roomW / wanted.width, roomH / wanted.height});
  if (scale >= 1.0) return wanted;
  // The minimum wins over the shape here: 100 x 1000 with room 500 high scales by 0.5 to 50 x 500,
  // and opens 64 x 500.
  return {std::max(kSmallest, static_cast<int>(std::floor(wanted.width * scale))),
          std::max(kSmallest, static_cast<int>(std::floor(wanted.height * scale)))};
}

}  // namespace backend

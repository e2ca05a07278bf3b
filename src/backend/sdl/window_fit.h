// How big the window opens: the size asked for (or the one the player left it at last time),
// made to fit the display's usable area (the screen less panels and docks) with room for the
// window's own title bar, keeping its shape: a 540 x 960 portrait window on a 1366 x 768 laptop
// opens 414 x 736, not with its title and banner off the screen.
#pragma once

namespace backend {

struct WindowBox {
  int width = 0, height = 0;
};

// `wanted` scaled down (never up) to fit `usable` less `decorations` (the title bar's height,
// and the frame's width, in points), shape kept; never smaller than 64 points a side. An
// unknown usable area (0 or less) leaves `wanted` as it is.
WindowBox FitWindow(WindowBox wanted, WindowBox usable, WindowBox decorations);

}  // namespace backend

// The desktop backend: an SDL2 window with an OpenGL ES 3.0 context, the renderer, audio and
// input, driven by a loop that feeds real frame times to Engine::Frame.
//
// The loop, per frame: events -> input state and application events -> Engine::Frame(real dt,
// capped at 0.25 s) -> the frame's audio commands -> draw the render list -> swap (vsync, or a
// 60 Hz sleep when the driver cannot sync). While the window is minimised the game is paused
// (the engine hears SetPause(true)), no frames run and the audio device halts.
//
// Window events map to the engine: resize -> SetScreenSize (drawable pixels), focus gained or
// lost -> SetFocus, minimised/restored -> SetPause, close -> Application::Quit (the loop ends
// once the engine has quit), through the mapping the browser uses too (common/window_life.h).
// The loop's parts: desktop_events.h (the event queue), frame_pacer.h (frame times and the
// 60 Hz hold) and desktop_instruments.h (what --fps-report prints).
//
// The window carries the game's icon (`assetsDir`/icon.png), F11 switches it to full screen and
// back, and game controllers are opened as they connect (sdl_input.h). A display server that
// does not answer is no display: SDL would otherwise draw off screen, a window nobody sees and
// nobody can close, so that counts as a window only when SDL_VIDEODRIVER asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace backend {

struct DesktopOptions {
  // Window size in points, portrait like a phone. It opens smaller, in the same shape, when the
  // display's usable area (less the title bar) cannot hold it (see window_fit.h); not so for a
  // screenshot, whose picture is always this size.
  int width = 540;
  int height = 960;
  uint64_t frames = 0;  // stop after this many frames; 0 runs until the window closes
  // When set: PNG of the last frame, written before returning. The frames then step a fixed
  // 1/60 s each, so the picture shows the same moment of the game on every machine.
  std::string screenshot;
  bool vsync = true;
  // Hold frames to the display's rate (vsync, or a 60 Hz sleep without it). Off runs every
  // frame as soon as the last one is done, to see how much headroom there is.
  bool paced = true;
  bool mute = false;  // no sound this run: the audio device is never opened
  // Print, at the end, the work of a frame apart from pacing (see FrameReport) and the paced
  // frame time. Each frame then waits for the GPU to finish, so GPU time counts as work.
  bool fpsReport = false;
  std::string title = "Voltlift";
  std::string assetsDir;                // empty: next to the executable
  std::string urlHandler = "xdg-open";  // opens Application::OpenURL's pages (found on PATH)
  // Called after each frame is drawn, before the next events are read (tests push events here).
  std::function<void(uint64_t frame)> afterFrame;
  // Asked once per pass of the loop, minimised or not: true quits the game as closing the
  // window does. When set, SDL does not catch SIGINT and SIGTERM itself (the program does).
  std::function<bool()> stopRequested;
};

// Work a frame took, from the game's step to the end of drawing: the step, drawing and
// (with a renderer that cannot sync to the display) presenting, but not the wait for the next
// frame. Frames before warm-up (shader compiles, first uploads) are left out.
class FrameReport {
 public:
  void Add(double workSeconds, double gameSeconds, double pacedSeconds, int drawCalls);
  size_t frames() const { return work_.size(); }
  // "frame work ms: mean 4.1, median 3.9, p99 6.0, max 9.2; draw calls mean 23, max 24"
  std::string WorkLine() const;
  // The game's share of the work, and the frame time with pacing.
  std::string DetailLine() const;

 private:
  std::vector<double> work_, game_, paced_;
  std::vector<int> drawCalls_;
};

struct DesktopReport {
  uint64_t frames = 0;        // frames run
  int drawCalls = 0;          // of the last frame drawn
  int width = 0, height = 0;  // drawable pixels at the end
  // The window's size in points when it was last a window (not full screen): what the player
  // left it at, for the next run to open at.
  int windowWidth = 0, windowHeight = 0;
};

enum class DesktopResult {
  Finished,   // the game quit, the window closed or the frame count was reached
  NoDisplay,  // no window could be opened; nothing of the launch was touched
  Failed,     // a window opened but rendering or the screenshot failed (logged)
};

// A cheap check before trying: is there an X11 or Wayland display named, or has SDL been told to
// draw off screen (SDL_VIDEODRIVER=offscreen, which needs no display server)? Whether the named
// display answers is only known once SDL starts (RunDesktop).
bool DisplayAvailable();

// Runs the launch in a window. On NoDisplay, `why` says what was missing and nothing was
// logged, so the caller can fall back with one line of its own. `report`, when given, says
// how the run went.
DesktopResult RunDesktop(engine::Engine& engine, const DesktopOptions& options,
                         std::string* why = nullptr, DesktopReport* report = nullptr);

// Writes RGBA pixels (top row first) as a PNG. False (logged) when the file cannot be written.
// The assets folder next to the running program: <exe dir>/../assets, else <exe dir>/assets,
// else "assets" in the working directory.
std::string DefaultAssetsDir();

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace backend

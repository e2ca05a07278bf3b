#include "backend/sdl/desktop_backend.h"

#include <SDL.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "backend/common/frame_report.h"
#include "backend/common/window_life.h"
#include "backend/gles/assets.h"
#include "backend/gles/gl.h"
#include "backend/gles/gl_renderer.h"
#include "backend/sdl/desktop_events.h"
#include "backend/sdl/desktop_instruments.h"
#include "backend/sdl/frame_pacer.h"
#include "backend/sdl/sdl_audio.h"
#include "backend/sdl/sdl_input.h"
#include "backend/sdl/url_opener.h"
#include "backend/sdl/window_fit.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render_system.h"
#include "engine/scene.h"

namespace backend {

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Owns SDL, the window and the context, released in reverse order whatever path we leave by.
struct Session {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool sdl = false;
  ~Session() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (sdl) SDL_Quit();
  }
};

// The usable area of the display the window opens on (the screen less panels and docks), or
// nothing when SDL cannot tell.
SDL_Rect UsableBounds() {
  SDL_Rect r{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) r = {0, 0, 0, 0};
  return r;
}

SDL_Window* CreateWindow(const DesktopOptions& o) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  // A screenshot is always the size asked for; a window for playing fits the screen.
  const bool fit = o.screenshot.empty();
  const SDL_Rect usable = fit ? UsableBounds() : SDL_Rect{0, 0, 0, 0};
  WindowBox size = FitWindow({o.width, o.height}, {usable.w, usable.h}, {0, 0});
  SDL_Window* window = SDL_CreateWindow(
      o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  return window;
}

// The title bar and frame are known only once a window manager has framed the window, a little
// after it opens: then the window is fitted again with them, shrunk (and centred) when it would
// reach off the usable area. True once that is done, or known to need nothing.
bool FitToFrame(SDL_Window* window) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 || top + bottom <= 0)
    return false;
  const SDL_Rect usable = UsableBounds();
  if (usable.w <= 0) return true;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const WindowBox framed = FitWindow({w, h}, {usable.w, usable.h}, {left + right, top + bottom});
  if (framed.width != w || framed.height != h) {
    SDL_SetWindowSize(window, framed.width, framed.height);
    SDL_SetWindowPosition(window, usable.x + left + (usable.w - left - right - framed.width) / 2,
                          usable.y + top + (usable.h - top - bottom - framed.height) / 2);
  }
  return true;
}

// The window's own icon, from the assets folder; without it the window keeps the system's.
void SetWindowIcon(SDL_Window* window, const std::string& assets) {
  const std::string path = assets + "/icon.png";
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    engine::Debug::LogWarning("The window's icon " + path + " cannot be read; it has none.");
    return;
  }
  if (SDL_Surface* icon =
          SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  stbi_image_free(pixels);
}

// Whether SDL_VIDEODRIVER names `driver` (it may list several, comma-separated).
bool AskedFor(const std::string& driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!asked) return false;
  const std::string list = std::string(",") + asked + ",";
  return list.find("," + driver + ",") != std::string::npos;
}

std::string NoServer() {
  std::string where;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v)
      where += std::string(where.empty() ? " at " : " or ") + name + "=" + v;
  return "no display server answers" + where;
}

float DisplayDpi(SDL_Window* window, int windowWidth, int drawableWidth) {
  float ddpi = 0;
  int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 1.0f)
    return ddpi;
  // Unknown: a desktop's 96 per point, times the high-DPI factor.
  return 96.0f * static_cast<float>(drawableWidth) / static_cast<float>(std::max(1, windowWidth));
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

std::string DefaultAssetsDir() {
  std::string base;
  if (char* p = SDL_GetBasePath()) {
    base = p;
    SDL_free(p);
  }
  struct stat info {};
  for (const std::string& candidate : {base + "../assets", base + "assets"})
    if (!base.empty() && stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      return candidate;
  return "assets";
}

void FrameReport::Add(double workSeconds, double gameSeconds, double pacedSeconds, int drawCalls) {
  work_.push_back(workSeconds * 1000.0);
  game_.push_back(gameSeconds * 1000.0);
  paced_.push_back(pacedSeconds * 1000.0);
  drawCalls_.push_back(drawCalls);
}

std::string FrameReport::WorkLine() const {
  return FrameWorkReport(work_, drawCalls_);
}

std::string FrameReport::DetailLine() const {
  char line[200];
  std::snprintf(line, sizeof line,
                "%zu frames after warm-up; game step ms: mean %.3f, p99 %.3f, max %.3f; frame "
                "time with pacing ms: median %.2f, p99 %.2f",
                work_.size(), Mean(game_), Percentile(game_, 0.99), Max(game_),
                Percentile(paced_, 0.5), Percentile(paced_, 0.99));
  return line;
}

bool DisplayAvailable() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") ||
         (driver && std::string(driver) == "offscreen");
}

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba) {
  if (path.empty() || width <= 0 || height <= 0 || !rgba ||
      !stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
    engine::Debug::LogError("Could not write the picture '" + path + "'.");
    return false;
  }
  return true;
}

namespace {

// The window, its GL context and the renderer, or why there are none.
struct Opened {
  DesktopResult result = DesktopResult::Finished;
  std::string why;
  bool synced = false;  // the swap waits for the display
};

Opened OpenWindow(Session& s, GlRenderer& renderer, const DesktopOptions& options) {
  Opened o;
  auto noDisplay = [&](std::string reason) {
    o.result = DesktopResult::NoDisplay;
    o.why = std::move(reason);
    return o;
  };
  // Touches arrive as touches and the mouse as the mouse; no synthesised doubles either way.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (options.stopRequested) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return noDisplay(std::string("the video system did not start (") + SDL_GetError() + ")");
  s.sdl = true;
  // When the display named does not answer, SDL falls back to a driver that draws nowhere.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string current = driver ? driver : "";
  if ((current == "offscreen" || current == "dummy") && !AskedFor(current))
    return noDisplay(NoServer());
  // Controllers are a bonus: without them the game plays on.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    engine::Debug::LogWarning(std::string("Game controllers cannot be used : ") + SDL_GetError());
  // A plain window: the renderer multisamples off screen where that is worth its cost, which it
  // can only tell once it knows the GL renderer.
  s.window = CreateWindow(options);
  if (s.window) s.context = SDL_GL_CreateContext(s.window);
  if (!s.window || !s.context)
    return noDisplay(std::string("no OpenGL ES 3.0 window (") + SDL_GetError() + ")");
  const std::string assets = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
  SetWindowIcon(s.window, assets);

  const bool vsync = options.vsync && options.paced;
  o.synced = vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync) SDL_GL_SetSwapInterval(0);
  engine::Debug::Log(std::string("Window open: ") +
                     reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                     reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ".");
  if (!renderer.Init(assets)) o.result = DesktopResult::Failed;
  return o;
}

// The last frame's picture, when one was asked for. False when it could not be taken (logged).
bool TakeScreenshot(GlRenderer& renderer, const engine::RenderList& list, int width, int height,
                    const std::string& path, int drawCalls) {
  std::vector<uint8_t> rgba;
  if (!renderer.DrawToImage(list, width, height, rgba) ||
      !WritePng(path, width, height, rgba.data())) {
    engine::Debug::LogError("The screenshot could not be taken.");
    return false;
  }
  engine::Debug::Log("Wrote " + path + " (" + std::to_string(width) + "x" + std::to_string(height) +
                     ", " + std::to_string(drawCalls) + " draw calls).");
  return true;
}

}  // namespace

DesktopResult RunDesktop(engine::Engine& engine, const DesktopOptions& options, std::string* why,
                         DesktopReport* report) {
  if (!DisplayAvailable()) {
    if (why) *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return DesktopResult::NoDisplay;
  }
  if (report) *report = {};

  Session s;
  GlRenderer renderer;
  const Opened opened = OpenWindow(s, renderer, options);
  if (opened.result == DesktopResult::NoDisplay && why) *why = opened.why;
  if (opened.result != DesktopResult::Finished) return opened.result;

  // Muted: the device is not opened at all. F8 is the game's own sound switch, the same as
  // Settings' Sound (the game reads the key), so there is one switch and the game shows it.
  SdlAudio audio;
  if (!options.mute) audio.Open();

  // Web pages open in the desktop's browser; the handler lives only as long as this loop.
  UrlOpener urls(options.urlHandler);
  engine.SetOpenUrlHandler([&urls](const std::string& url) { urls.Open(url); });
  struct ForgetHandler {
    engine::Engine& engine;
    ~ForgetHandler() { engine.SetOpenUrlHandler(nullptr); }
  } forgetHandler{engine};

  // The display's frames do not fall on the 50 Hz physics steps: draw between them.
  engine.SetSmoothFixedSteps(true);

  SdlInput input;
  // Held to 60 Hz by us when vsync was asked for but the driver cannot sync (and not while
  // taking a screenshot, whose frames step a fixed 1/60 s anyway).
  const bool vsync = options.vsync && options.paced;
  FramePacer pacer(vsync && !opened.synced && options.screenshot.empty());
  WindowLife life(
      engine, /*hidingTakesFocus=*/false,
      {[&input] { input.ReleaseAll(); }, [&audio](bool paused) { audio.SetPaused(paused); },
       [&pacer] { pacer.Restart(); }});
  int windowW = 0, windowH = 0, drawW = 0, drawH = 0;
  int windowedW = 0, windowedH = 0;  // the size while not full screen
  auto fullScreen = [&] {
    return (SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  };
  auto refreshSize = [&] {
    SDL_GetWindowSize(s.window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(s.window, &drawW, &drawH);
    input.SetSizes(windowW, windowH, drawW, drawH);
    life.Resize(drawW, drawH, DisplayDpi(s.window, windowW, drawW));
    if (!fullScreen()) {
      windowedW = windowW;
      windowedH = windowH;
    }
  };
  refreshSize();
  auto switchFullScreen = [&] {
    const bool leaving = fullScreen();
    if (SDL_SetWindowFullscreen(s.window, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      engine::Debug::LogWarning(std::string("The window cannot switch to full screen : ") +
                                SDL_GetError());
      return;
    }
    // Back to the size it had: a desktop without a window manager would leave it screen-sized.
    if (leaving && windowedW > 0) SDL_SetWindowSize(s.window, windowedW, windowedH);
    refreshSize();
  };
  DesktopEvents events(input, life, refreshSize, switchFullScreen);
  DesktopInstruments instruments(options.fpsReport);

  uint64_t frames = 0;
  int drawCalls = 0;
  DesktopResult result = DesktopResult::Finished;
  // Without a window manager there is no frame to wait for: two seconds of frames at most.
  bool fitPending = options.screenshot.empty();
  pacer.Restart();
  while (!engine.hasQuit()) {
    events.Pump();
    if (fitPending && (FitToFrame(s.window) || frames > 120)) fitPending = false;
    if (options.stopRequested && !life.closing() && options.stopRequested()) life.Close();
    // Minimised: nothing is visible and the game is paused. A close request still runs a frame
    // so the engine can quit properly.
    if (life.hidden() && !life.closing()) continue;

    const uint64_t now = pacer.Now();
    // A screenshot is of frame N at 60 Hz, on any machine and under any load: with real frame
    // times a slow frame or two would carry a loading scene into the next one before its picture.
    const double dt = pacer.Step(now, frames == 0 || !options.screenshot.empty());
    engine.Frame(std::clamp(dt, 0.0, 0.25));
    urls.Reap();
    if (engine.hasQuit()) break;
    const uint64_t stepped = pacer.Now();

    const engine::RenderList& list = engine::CurrentRenderList();
    audio.Submit(list.audio);
    renderer.Draw(list, drawW, drawH);
    drawCalls = renderer.stats().drawCalls;
    // The GPU's share counts as work too: wait for it (only when asked to report).
    if (instruments.on()) glFinish();
    const uint64_t drawn = pacer.Now();
    ++frames;
    const bool lastFrame = options.frames > 0 && frames >= options.frames;
    if (lastFrame && !options.screenshot.empty() &&
        !TakeScreenshot(renderer, list, drawW, drawH, options.screenshot, drawCalls))
      result = DesktopResult::Failed;
    SDL_GL_SwapWindow(s.window);
    // A synced swap waits for the display: that is pacing. Otherwise it is a copy, and work.
    const uint64_t workEnd = opened.synced ? drawn : pacer.Now();
    instruments.Frame(frames, pacer.Seconds(now, workEnd), pacer.Seconds(now, stepped), dt,
                      drawCalls);
    pacer.Hold(now);
    if (report) *report = {frames, drawCalls, drawW, drawH, windowedW, windowedH};
    if (lastFrame) break;
    if (options.afterFrame) options.afterFrame(frames);
  }

  instruments.Print(frames);
  audio.Close();
  renderer.Shutdown();
  return result;
}

}  // namespace backend

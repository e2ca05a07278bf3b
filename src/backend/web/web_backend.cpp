#include "backend/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "backend/common/frame_report.h"
#include "backend/common/window_life.h"
#include "backend/gles/gl.h"
#include "backend/gles/gl_renderer.h"
#include "backend/web/quality_tiers.h"
#include "backend/web/web_audio.h"
#include "backend/web/web_input.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render_system.h"
#include "engine/scene.h"

namespace backend {

namespace {

// The page draws without multisampling, on the canvas and off screen alike: phones' pixels are
// too small to show the steps, a software-drawn browser pays a third of its frame rate for it,
// and a multisampled target cannot be copied into the canvas (it has no alpha channel, and
// WebGL copies from samples only between targets of the same format).
constexpr bool kMultisample = false;

struct Loop {
  engine::Engine* engine = nullptr;
  WebOptions options;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  GlRenderer renderer;
  WebAudio audio;
  WebInput input;
  int width = 1, height = 1;
  double lastMs = 0;
  uint64_t frames = 0;
  // Focus, visibility and size to the engine; a hidden tab loses focus with it, as a phone app
  // going to the background does.
  std::optional<WindowLife> life;
  bool tabHidden = false, covered = false;  // hidden: either (covered: the page's own message)
  bool stopped = false;
  bool contextLost = false;  // the browser took the GL context away; nothing is drawn meanwhile
  QualityTiers tiers;
  int scene = -1;                 // the scene active after the last frame
  double ratio = 1;               // device pixels per CSS pixel drawn
  std::vector<double> work;       // ms per frame: the engine's frame and the drawing calls
  std::vector<double> intervals;  // ms between animation frames: what the player sees
  std::vector<int> drawCalls;
};

Loop* gLoop = nullptr;

void RefreshSize(Loop& l) {
  const char* canvas = l.options.canvas.c_str();
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(canvas, &cssW, &cssH);
  // The buffer is capped and scaled by the tier; CSS stretches it over the canvas.
  const DrawingBuffer buffer = QualityTiers::BufferFor(
      cssW, cssH, std::max(1.0, emscripten_get_device_pixel_ratio()), l.tiers.tier());
  const double ratio = buffer.ratio;
  const int w = buffer.width, h = buffer.height;
  l.ratio = ratio;
  if (w != l.width || h != l.height) {
    emscripten_set_canvas_element_size(canvas, w, h);
    l.width = w;
    l.height = h;
  }
  l.input.SetSizes(cssW, cssH, w, h);
  l.life->Resize(w, h, static_cast<float>(96.0 * ratio));
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  auto& l = *static_cast<Loop*>(user);
  l.tabHidden = e->hidden != 0;
  l.life->Hide(l.tabHidden || l.covered);
  return EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* user) {
  static_cast<Loop*>(user)->life->Focus(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
  RefreshSize(*static_cast<Loop*>(user));
  return EM_FALSE;
}

EM_BOOL OnOrientation(int, const EmscriptenOrientationChangeEvent*, void* user) {
  RefreshSize(*static_cast<Loop*>(user));
  return EM_FALSE;
}

// Phones' browsers take the GL context away under memory pressure or after a long time in the
// background. The game runs on; once the context is back, the renderer builds its GL objects
// again, as at the start.
EM_BOOL OnContextLost(int, const void*, void* user) {
  auto& l = *static_cast<Loop*>(user);
  l.contextLost = true;
  engine::Debug::LogWarning(
      "The browser took the game's drawing context away; the game goes on "
      "and draws again when it is back.");
  return EM_TRUE;  // asks for it back
}

EM_BOOL OnContextRestored(int, const void*, void* user) {
  auto& l = *static_cast<Loop*>(user);
  emscripten_webgl_make_context_current(l.context);
  l.contextLost = !l.renderer.Init(l.options.assetsDir, kMultisample);
  if (l.contextLost)
    engine::Debug::LogError("The drawing context came back, but the renderer could not start.");
  else
    engine::Debug::Log("The drawing context is back; drawing again.");
  return EM_TRUE;
}

void UnlockAudio(void* user) {
  auto& l = *static_cast<Loop*>(user);
  if (!l.options.mute) l.audio.Unlock();
}

// F8 is the game's own sound switch, the same as Settings' Sound: the game reads the key. Here
// it is a gesture like any other, which lets sound start.
void SwitchSound(void* user) {
  UnlockAudio(user);
}

void Stop(Loop& l) {
  if (l.stopped) return;
  l.stopped = true;
  l.renderer.Shutdown();  // the frame loop ends with the frame that stopped
}

// One animation frame; `time` is the browser's own time stamp of the frame (the same for every
// callback of that frame), so the intervals are the display's and not when our turn came.
// False ends the loop.
EM_BOOL Frame(double time, void* user) {
  auto& l = *static_cast<Loop*>(user);
  if (l.stopped) return EM_FALSE;
  if (l.life->hidden()) return EM_TRUE;  // paused; browsers rarely call us then anyway
  const double now = time;
  const double started = emscripten_get_now();
  const double interval = now - l.lastMs;
  const double dt = l.frames == 0 ? 1.0 / 60.0 : interval / 1000.0;
  l.lastMs = now;
  // Frames that come late step the look down a tier, a long clean run steps it back up; the
  // buffer follows at once.
  if (l.frames > 0 && l.options.qualityTier < 0 && l.tiers.AddFrame(interval)) {
    const TierLook look = QualityTiers::LookOf(l.tiers.tier());
    l.renderer.SetLook(look.outlines, look.shadowMapSize);
    RefreshSize(l);
    engine::Debug::Log("Frames now drawn at " + QualityTiers::Describe(l.tiers.tier()) + ", " +
                       std::to_string(l.width) + "x" + std::to_string(l.height) + ".");
  }
  emscripten_webgl_make_context_current(l.context);
  l.engine->Frame(std::clamp(dt, 0.0, 0.25));
  if (l.engine->hasQuit()) {
    Stop(l);
    return EM_FALSE;
  }
  if (const int scene = engine::SceneManager::GetActiveSceneBuildIndex(); scene != l.scene) {
    l.scene = scene;
    l.tiers.SceneChanged();
  }
  const engine::RenderList& list = engine::CurrentRenderList();
  l.audio.Submit(list.audio);
  if (!l.contextLost) l.renderer.Draw(list, l.width, l.height);
  ++l.frames;
  if (l.options.fpsReport) {
    if (l.frames > 1) l.intervals.push_back(interval);
    l.work.push_back(emscripten_get_now() - started);
    l.drawCalls.push_back(l.renderer.stats().drawCalls);
  }
  if (l.options.frames > 0 && l.frames >= l.options.frames) Stop(l);
  return l.stopped ? EM_FALSE : EM_TRUE;
}

}  // namespace

bool StartWeb(engine::Engine& engine, const WebOptions& options) {
  auto loop = std::make_unique<Loop>();
  Loop& l = *loop;
  l.engine = &engine;
  l.options = options;
  l.life.emplace(engine, /*hidingTakesFocus=*/true,
                 WindowLife::Hooks{[&l] { l.input.ReleaseAll(); },
                                   [&l](bool paused) { l.audio.SetPaused(paused); },
                                   [&l] { l.lastMs = emscripten_get_now(); }});
  const char* canvas = options.canvas.c_str();

  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;  // see kMultisample
  attributes.premultipliedAlpha = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  l.context = emscripten_webgl_create_context(canvas, &attributes);
  if (l.context <= 0) {
    engine::Debug::LogError("This browser cannot draw the game: it offers no WebGL2.");
    return false;
  }
  emscripten_webgl_make_context_current(l.context);
  engine::Debug::Log(std::string("WebGL2 context: ") +
                     reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                     reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ".");
  if (!l.renderer.Init(options.assetsDir, kMultisample)) return false;
  // In a software-drawn browser the pieces cost more than the lookups they save: whole batches
  // take a third fewer draws and about a fifth of the drawing time.
  l.renderer.SplitShadowReads(false);
  if (options.qualityTier >= 0) {
    l.tiers.Reset(options.qualityTier);
    const TierLook look = QualityTiers::LookOf(l.tiers.tier());
    l.renderer.SetLook(look.outlines, look.shadowMapSize);
  }
  // The display's frames do not fall on the 50 Hz physics steps: draw between them.
  engine.SetSmoothFixedSteps(true);

  l.audio.SetMuted(options.mute);
  l.input.onGesture = UnlockAudio;
  l.input.onSoundKey = SwitchSound;
  l.input.gestureContext = &l;
  l.input.Attach(canvas);
  RefreshSize(l);

  emscripten_set_webglcontextlost_callback(canvas, &l, EM_FALSE, OnContextLost);
  emscripten_set_webglcontextrestored_callback(canvas, &l, EM_FALSE, OnContextRestored);
  emscripten_set_visibilitychange_callback(&l, EM_FALSE, OnVisibility);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &l, EM_FALSE, OnFocus);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &l, EM_FALSE, OnFocus);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &l, EM_FALSE, OnResize);
  emscripten_set_orientationchange_callback(&l, EM_FALSE, OnOrientation);
  EmscriptenVisibilityChangeEvent visibility;
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS &&
      visibility.hidden) {
    l.tabHidden = true;
    l.life->Hide(true);
  }

  gLoop = loop.release();  // lives as long as the page
  l.lastMs = emscripten_get_now();
  emscripten_request_animation_frame_loop(Frame, gLoop);
  return true;
}

// The page covers the game with a message of its own (a phone turned on its side): it pauses
// as a hidden tab does until the message goes.
extern "C" EMSCRIPTEN_KEEPALIVE void voltlift_set_covered(int covered) {
  if (!gLoop) return;
  gLoop->covered = covered != 0;
  gLoop->life->Hide(gLoop->tabHidden || gLoop->covered);
}

std::string FrameReport() {
  if (!gLoop || gLoop->work.empty()) return std::string();
  const Loop& l = *gLoop;
  std::string report;
  if (!l.intervals.empty()) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "frame interval ms: median %.2f, p95 %.2f, p99 %.2f, max %.2f\n",
                  Percentile(l.intervals, 0.5), Percentile(l.intervals, 0.95),
                  Percentile(l.intervals, 0.99), Percentile(l.intervals, 1.0));
    report += line;
  }
  report += FrameWorkReport(l.work, l.drawCalls) + "\n";
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, ", buffer %dx%d at %.2f device pixels per CSS pixel",
                l.width, l.height, l.ratio);
  report += QualityTiers::Describe(l.tiers.tier()) + buffer;
  return report;
}

void ResetFrameReport() {
  if (!gLoop) return;
  gLoop->work.clear();
  gLoop->intervals.clear();
  gLoop->drawCalls.clear();
}

}  // namespace backend

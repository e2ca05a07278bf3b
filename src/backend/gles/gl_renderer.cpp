#include "backend/gles/gl_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "backend/gles/gl.h"
#include "backend/gles/mesh_batcher.h"
#include "backend/gles/mesh_geometry.h"
#include "backend/gles/mesh_pass.h"
#include "backend/gles/particle_pass.h"
#include "backend/gles/pictures.h"
#include "backend/gles/render_frame.h"
#include "backend/gles/shadow_pass.h"
#include "backend/gles/sky_pass.h"
#include "backend/gles/ui_pass.h"
#include "backend/gles/warm_up.h"
#include "engine/log.h"

namespace backend {

namespace {

using engine::Color;
using engine::Matrix4;
using engine::Vector3;

// Mesa's llvmpipe and softpipe, its older swrast, and the software rasterisers browsers fall
// back to.
bool IsSoftwareRenderer(const std::string& name) {
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

// The frame in passes (see gl_renderer.h for their order); each pass owns its programs and
// buffers and is handed the frame's view and what it needs of the others.
struct GlRenderer::Impl {
  bool ready = false;
  RenderStats stats;
  bool software = false;
  unsigned skip = 0;     // passes left out for measuring (VOLTLIFT_SKIP_PASSES)
  unsigned plainer = 0;  // passes a lower quality tier leaves out (SetLook)
  bool splitShadowReads = true;

  FrameView frame;
  MeshBatcher batcher;
  MeshGeometry geometry;
  ShadowPass shadow;
  MeshPass meshes;
  SkyPass sky;
  ParticlePass particles;
  UiPass ui;
  WarmUp warmUp;
  PictureCache pictures;
  GLuint whiteTexture = 0;  // stands in for a missing picture
  bool warnedCamera = false;

  // Offscreen target (multisampled when `samples` > 0, resolved into a plain one for reading).
  // Frames are drawn through it too when multisampling, then copied to the window.
  GLuint msFbo = 0, msColor = 0, msDepth = 0, resolveFbo = 0, resolveColor = 0;
  int targetW = 0, targetH = 0;
  int samples = 0;

  bool Init(const std::string& assetsDir, bool multisample);
  bool BuildPrograms(int shadowTaps);
  void CreateResources(const std::string& assetsDir);
  void Shutdown();
  bool EnsureTarget(int w, int h);
  void ReleaseTarget();

  // One frame into the bound framebuffer, leaving out the passes in `leftOut`.
  void Draw(const engine::RenderList& list, int width, int height, unsigned leftOut);
  void Clear(const engine::RenderList& list);
  // The camera's matrices and directions; false (and nothing changed) without a camera.
  bool SetCamera(const engine::CameraView& cam);
  SceneLight LightOf(const engine::RenderList& list) const;
  // Shadow map, opaque meshes, outlines, sky, transparent meshes.
  void DrawScene(const engine::RenderList& list);
  void Warm(GLint framebuffer);
};

// ------------------------------------------------------------------ set-up

bool GlRenderer::Impl::Init(const std::string& assetsDir, bool multisample) {
  // Multisampling is almost free on a GPU, but a software rasteriser pays for every sample of
  // every pixel, which costs it a third of a frame: there, edges go without it (the outlines,
  // shapes and text are smoothed in their shaders anyway).
  const auto* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  software = IsSoftwareRenderer(rendererName ? rendererName : "");
  if (const char* list = std::getenv("VOLTLIFT_SKIP_PASSES")) skip = PassesNamed(list);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = software || !multisample ? 0 : std::min(4, std::max(0, static_cast<int>(maxSamples)));
  // Four filtered shadow taps soften the edges on a GPU; a software rasteriser, for which they
  // cost a third of the frame, takes one (which already blends four texels).
  if (!BuildPrograms(software ? 1 : 4)) {
    Shutdown();
    return false;
  }
  CreateResources(assetsDir);
  ready = gl::CheckErrors("renderer set-up");
  if (!ready) engine::Debug::LogError("The renderer could not set up its GL resources.");
  return ready;
}

bool GlRenderer::Impl::BuildPrograms(int shadowTaps) {
  // Every pass tries, so each failure is logged.
  bool built = meshes.BuildPrograms(shadowTaps);
  built = sky.BuildPrograms() && built;
  built = particles.BuildProgram() && built;
  built = ui.BuildProgram() && built;
  built = shadow.BuildProgram() && built;
  return built;
}

void GlRenderer::Impl::CreateResources(const std::string& assetsDir) {
  geometry.Init();
  particles.CreateBuffers();
  ui.CreateResources(assetsDir);
  // Blending two mip levels doubles what a software rasteriser fetches per lookup; there the
  // nearest level does (the clouds and pictures are soft enough not to show the step).
  const GLint minFilter = software ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
  sky.CreateTextures(minFilter);
  const uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, white, false, false);
  shadow.CreateMap();
  pictures.SetRoot(assetsDir);
  pictures.SetMinFilter(static_cast<unsigned>(minFilter));
}

void GlRenderer::Impl::Shutdown() {
  geometry.Shutdown();
  shadow.Shutdown();
  meshes.Shutdown();
  sky.Shutdown();
  particles.Shutdown();
  ui.Shutdown();
  glDeleteTextures(1, &whiteTexture);
  whiteTexture = 0;
  pictures.Release();
  ReleaseTarget();
  ready = false;
}

// ------------------------------------------------------------------ frame

void GlRenderer::Impl::Draw(const engine::RenderList& list, int width, int height,
                            unsigned leftOut) {
  stats = {};
  if (!ready) return;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame.framebuffer);
  frame.width = std::max(1, width);
  frame.height = std::max(1, height);
  frame.skip = leftOut;
  frame.splitShadowReads = splitShadowReads;
  Clear(list);
  ui.Prepare(list, frame.width, frame.height, pictures);
  if (SetCamera(list.camera)) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    DrawScene(list);
    particles.Draw(list, frame, stats);
    ui.DrawWorldText(frame, stats);
    gl::CheckErrors("the 3D passes");
  }
  // Screen space: pixels, origin bottom-left.
  ui.DrawScreen(frame, whiteTexture, stats);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::CheckErrors("the UI pass");
}

void GlRenderer::Impl::Clear(const engine::RenderList& list) {
  glViewport(0, 0, frame.width, frame.height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  const Color& bg = list.camera.background;
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Keep the framebuffer opaque whatever alpha the materials carry.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

bool GlRenderer::Impl::SetCamera(const engine::CameraView& cam) {
  if (!cam.valid) return false;
  float fov = cam.fieldOfView, nearClip = cam.nearClip, farClip = cam.farClip;
  if (!(fov > 1.0f && fov < 179.0f) || !(nearClip > 0.0f) || !(farClip > nearClip)) {
    if (!warnedCamera) {
      warnedCamera = true;
      engine::Debug::LogWarning(
          "The camera has an unusable field of view or clip range; drawing with defaults.");
    }
    fov = 60.0f;
    nearClip = 0.3f;
    farClip = 1000.0f;
  }
  const float width = static_cast<float>(frame.width), height = static_cast<float>(frame.height);
  Matrix4 projection = glm::perspectiveLH_NO(glm::radians(fov), width / height, nearClip, farClip);
  engine::Quaternion rotation = glm::normalize(cam.rotation);
  Matrix4 cameraWorld = glm::translate(Matrix4(1.0f), cam.position) * glm::mat4_cast(rotation);
  Matrix4 view = glm::inverse(cameraWorld);
  frame.projection = projection;
  frame.view = view;
  frame.viewProjection = projection * view;
  frame.cameraPosition = cam.position;
  frame.cameraRight = rotation * Vector3(1, 0, 0);
  frame.cameraUp = rotation * Vector3(0, 1, 0);
  frame.cameraForward = rotation * Vector3(0, 0, 1);
  frame.pixelsPerUnit = height / (2.0f * std::tan(glm::radians(fov) * 0.5f));
  return true;
}

SceneLight GlRenderer::Impl::LightOf(const engine::RenderList& list) const {
  SceneLight light;
  const engine::DirectionalLight& sun = list.light;
  Vector3 toLight = -sun.direction;
  light.toLight = glm::dot(toLight, toLight) > 1e-12f ? glm::normalize(toLight) : Vector3(0, 1, 0);
  light.color = Rgb(sun.color) * std::max(0.0f, sun.intensity);
  light.ambient = Rgb(sun.ambient);
  // The sky is always drawn (a gradient of the camera's background when there is no picture),
  // and the fog fades into its horizon.
  light.fogColor = list.sky.set ? Rgb(list.sky.horizon)
                                : glm::mix(Rgb(list.camera.background), Vector3(1.0f), 0.45f);
  const float farClip = list.camera.farClip > 0 ? list.camera.farClip : 1000.0f;
  const float fogEnd = std::min(260.0f, farClip);
  light.fogStart = std::min(60.0f, farClip * 0.5f);
  // Density that leaves a fifth of the colour at the fog distance.
  light.fogDensity = 1.6f / std::max(1e-3f, fogEnd - light.fogStart);
  return light;
}

void GlRenderer::Impl::DrawScene(const engine::RenderList& list) {
  batcher.Build(
      list.meshes, frame.cameraPosition, frame.cameraForward,
      [this](const std::string& id) { return static_cast<unsigned>(pictures.Get(id).texture); },
      frame.pixelsPerUnit);
  stats.meshes = static_cast<int>(batcher.order().size());
  if (stats.meshes == 0) {
    particles.ClearHalos();
    sky.Draw(list, frame, pictures, whiteTexture, stats);
    return;
  }
  geometry.FillInstances(list.meshes, batcher.order());
  particles.CollectHalos(list.meshes, batcher.order());
  const SceneLight light = LightOf(list);
  const bool shadows = shadow.Draw(list, batcher, geometry, light.toLight, frame, stats.drawCalls);
  meshes.Begin(frame, light, shadow, shadows);
  meshes.DrawOpaque(list, batcher, geometry, shadow, frame, stats);
  meshes.DrawOutlines(batcher, geometry, frame, light, stats);
  // The sky after the opaque meshes, at the far plane: only the pixels they left are shaded.
  sky.Draw(list, frame, pictures, whiteTexture, stats);
  glActiveTexture(GL_TEXTURE0);
  meshes.DrawTransparent(list, batcher, geometry, shadow, frame, stats);
}

void GlRenderer::Impl::Warm(GLint framebuffer) {
  // Warming starts on the second frame, so the first one comes up as soon as it can.
  constexpr auto kWarmBudget = std::chrono::milliseconds(3);
  warmUp.Run(kWarmBudget, [&](const engine::RenderList& stage, unsigned stageSkip) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    Draw(stage, 8, 8, stageSkip | skip);
  });
}

// ------------------------------------------------------------------ offscreen target

bool GlRenderer::Impl::EnsureTarget(int w, int h) {
  if (msFbo && w == targetW && h == targetH) return true;
  ReleaseTarget();
  glGenRenderbuffers(1, &msColor);
  glBindRenderbuffer(GL_RENDERBUFFER, msColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glGenRenderbuffers(1, &msDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &msFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glGenRenderbuffers(1, &resolveColor);
  glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glGenFramebuffers(1, &resolveFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
  ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::CheckErrors("creating the offscreen target");
  if (!ok) {
    engine::Debug::LogError("The offscreen render target could not be created.");
    ReleaseTarget();
    return false;
  }
  targetW = w;
  targetH = h;
  return true;
}

void GlRenderer::Impl::ReleaseTarget() {
  GLuint fbos[] = {msFbo, resolveFbo};
  glDeleteFramebuffers(2, fbos);
  GLuint rbs[] = {msColor, msDepth, resolveColor};
  glDeleteRenderbuffers(3, rbs);
  msFbo = resolveFbo = msColor = msDepth = resolveColor = 0;
  targetW = targetH = 0;
}

// ------------------------------------------------------------------ public

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

bool GlRenderer::Init(const std::string& assetsDir, bool multisample) {
  if (impl_->ready) impl_->Shutdown();
  return impl_->Init(assetsDir, multisample);
}
void GlRenderer::Shutdown() {
  if (impl_->ready) impl_->Shutdown();
}
bool GlRenderer::initialised() const {
  return impl_->ready;
}
void GlRenderer::Draw(const engine::RenderList& list, int width, int height) {
  Impl& r = *impl_;
  const bool warmUp = r.warmUp.Wanted(r.ready, list);
  if (r.samples == 0 || !r.ready || width <= 0 || height <= 0 || !r.EnsureTarget(width, height)) {
    if (warmUp) {
      GLint target = 0;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
      r.Warm(target);
    }
    r.Draw(list, width, height, r.skip | r.plainer);
    return;
  }
  // Multisampled off screen, then resolved into the framebuffer we were given.
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  if (warmUp) r.Warm(static_cast<GLint>(r.msFbo));
  glBindFramebuffer(GL_FRAMEBUFFER, r.msFbo);
  r.Draw(list, width, height, r.skip | r.plainer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

void GlRenderer::SetLook(bool outlines, int shadowMapSize) {
  Impl& r = *impl_;
  r.plainer = (outlines ? 0u : kOutlinePass) | (shadowMapSize > 0 ? 0u : kShadowPass);
  if (shadowMapSize > 0) r.shadow.SetMapSize(shadowMapSize);
}

void GlRenderer::SplitShadowReads(bool split) {
  impl_->splitShadowReads = split;
}

int GlRenderer::samples() const {
  return impl_->samples;
}
const RenderStats& GlRenderer::stats() const {
  return impl_->stats;
}

bool GlRenderer::DrawToImage(const engine::RenderList& list, int width, int height,
                             std::vector<uint8_t>& rgba) {
  if (!impl_->ready || width <= 0 || height <= 0 || !impl_->EnsureTarget(width, height))
    return false;
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->msFbo);
  impl_->Draw(list, width, height, impl_->skip | impl_->plainer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl_->resolveFbo);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->resolveFbo);
  ReadPixels(width, height, rgba);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return gl::CheckErrors("reading the offscreen target");
}

void GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  const size_t row = static_cast<size_t>(width) * 4;
  rgba.resize(row * static_cast<size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL reads bottom-up; images are stored top row first.
  std::vector<uint8_t> line(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
    uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(line.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, line.data(), row);
  }
}

}  // namespace backend

// What the renderer's passes share: the passes a frame may leave out, the view of the frame
// every pass reads (set once per frame by GlRenderer, never written by a pass), the scene's
// light and haze, and the small GL helpers the passes use to fill their buffers and textures.
// A pass owns its programs and buffers; what it needs of another pass it is handed.
#pragma once

#include <cstddef>
#include <string>

#include "backend/gles/gl.h"
#include "engine/mathf.h"
#include "engine/render_list.h"

namespace backend {

// The passes, as VOLTLIFT_SKIP_PASSES names them (shadow, opaque, outline, sky, transparent,
// particles, worldtext, ui): what a frame costs without one is what that pass costs.
enum RenderPass : unsigned {
  kShadowPass = 1,
  kOpaquePass = 2,
  kOutlinePass = 4,
  kSkyPass = 8,
  kTransparentPass = 16,
  kParticlePass = 32,
  kWorldTextPass = 64,
  kUiPass = 128
};
inline constexpr unsigned kEveryPass = 255;
// The passes named in a comma list; unknown names are ignored.
unsigned PassesNamed(const std::string& list);

struct FrameView {
  int width = 1, height = 1;
  GLint framebuffer = 0;  // the framebuffer the frame is drawn into
  unsigned skip = 0;      // RenderPass bits left out
  // The camera (kept from the last frame that had one).
  engine::Matrix4 projection{1.0f}, view{1.0f}, viewProjection{1.0f};
  engine::Vector3 cameraPosition{0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0},
      cameraForward{0, 0, 1};
  float pixelsPerUnit = 0;  // screen pixels of one unit at one unit of depth
  // A batch that a shadow can reach only in part is drawn in pieces, the shadow read only over
  // the pieces it can reach (GlRenderer::SplitShadowReads).
  bool splitShadowReads = true;
  bool Skips(RenderPass pass) const { return (skip & pass) != 0; }
};

// The sun, the ambient light and the haze, as the lit passes set them.
struct SceneLight {
  engine::Vector3 toLight{0, 1, 0}, color{1}, ambient{0};
  engine::Vector3 fogColor{1};
  float fogStart = 0, fogDensity = 0;
};

inline engine::Vector3 Rgb(const engine::Color& c) {
  return {c.r, c.g, c.b};
}
inline void SetColor(float out[4], const engine::Color& c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// A 2D texture of 8-bit channels, clamped or repeating, with or without mipmaps.
GLuint MakeTexture(GLenum internalFormat, GLenum format, int w, int h, const void* data,
                   bool repeat, bool mipmaps);
// Fills one of the buffers refilled each frame (left bound as GL_ARRAY_BUFFER), in fresh
// storage so the driver never waits for the last frame's draws.
void Stream(GLuint buffer, size_t& capacity, const void* data, size_t bytes);

}  // namespace backend

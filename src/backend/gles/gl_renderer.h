// Draws a RenderList with OpenGL ES 3.0 (the WebGL2 subset).
//
// Pass order: clear to the camera background -> the sun's shadow map (opaque, lit meshes under
// 40 units but for flat ones lying down, a 48-unit box where the camera looks at the ground;
// drawn again only when a caster or the box moves) -> opaque meshes, shadowed,
// fogged into the horizon -> outlines (grown back faces of opaque, lit meshes under 40 units)
// -> sky at the far plane, so only uncovered pixels pay for it (the named sky picture, or a
// gradient of the background colour with clouds) -> transparent
// meshes (back to front, no depth writes) -> particles, with a soft halo around each small
// glowing mesh -> world text (outlined) -> screen UI in uiOrder. Meshes are instanced: draws that
// share mesh, texture and handedness become one draw call per pass, so a level's worth of
// meshes costs a handful of calls; round meshes small on screen use a 12-sided form. The UI is
// one vertex stream split where the picture changes and where a big quad wants a shader variant
// of its own kind.
//
// On a software rasteriser (by GL_RENDERER: Mesa's llvmpipe and the like), which pays for every
// pixel and runs both sides of every branch: no multisampling, one filtered shadow tap instead
// of four, and the nearest mip level instead of a blend of two. Shader options are compiled in
// (defines), never uniform branches. Frames without a camera rehearse every pass on a made-up
// scene in a few pixels, so the first frame of a 3D scene compiles nothing (see Draw).
//
// VOLTLIFT_SKIP_PASSES (a comma list of shadow, opaque, outline, sky, transparent, particles,
// worldtext, ui) leaves passes out, to measure what each one costs.
//
// UI looks: the pictures "panel", "button", "bar", "marker" and "pointer" are drawn as crisp
// rounded shapes at any size, with a soft drop shadow when large enough; plain quads that do not
// touch a screen edge get slightly rounded corners; light screen text gets a soft dark halo.
// Scenes without a camera, and opaque full-screen backgrounds, stand on a soft gradient of their
// colour.
//
// UI fill methods: 0 horizontal from the left, 1 vertical from the bottom, 2 radial, clockwise
// from twelve o'clock. Screen text is centred vertically in its box and wraps at its width.
// World text lies in the local XY plane of its matrix, reading along +X, centred on the origin.
//
// Each pass is a file of its own beside this one: shadow_pass (the sun's map and where its
// shadows reach), mesh_pass (opaque and transparent meshes and the outlines, over the shared
// mesh_geometry), sky_pass, particle_pass (with the halos), ui_pass (world text and the screen UI,
// laid out by ui_layout) and warm_up; render_frame holds what they share. This file runs them in
// the order above and owns the offscreen target.
//
// All calls need the GL context that was current at Init.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render_list.h"

namespace backend {

struct RenderStats {
  int drawCalls = 0;
  int meshes = 0;
  int meshBatches = 0;
  int particles = 0;
  int uiBatches = 0;
};

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Builds meshes, programs and the font atlas from `assetsDir`/fonts. False (with log lines)
  // when a program cannot be built; a missing font only turns text off. `multisample` false
  // draws every frame straight into the bound framebuffer, never through the multisampled
  // target (a browser's canvas, whose format the target cannot be copied into).
  bool Init(const std::string& assetsDir, bool multisample = true);
  // Frees every GL object; call while the context is still current.
  void Shutdown();
  bool initialised() const;

  // Draws into the currently bound framebuffer, `width` x `height` pixels.
  void Draw(const engine::RenderList& list, int width, int height);
  // Draws into an offscreen target of that size and reads it back: RGBA, top row first.
  bool DrawToImage(const engine::RenderList& list, int width, int height,
                   std::vector<uint8_t>& rgba);
  // Reads the bound framebuffer: RGBA, top row first.
  static void ReadPixels(int width, int height, std::vector<uint8_t>& rgba);

  // The look a lower quality tier asks for: outlines on or off, the shadow map's texels along a
  // side (0: no shadows). The full look (outlines, kMapSize) is the default.
  void SetLook(bool outlines, int shadowMapSize);
  // Whether a batch that shadows reach only in part is drawn in pieces, reading the shadow map
  // only where a shadow can fall (the default), or whole, reading it everywhere. Pieces pay off
  // where shading pixels is what costs (a software rasteriser drawing natively); where every draw
  // runs all its vertices again at a price (a browser's rasteriser behind its GL layer, a phone's
  // driver), whole is cheaper. The picture is the same.
  void SplitShadowReads(bool split);

  const RenderStats& stats() const;
  // Samples per pixel the frames are drawn with: 4 on a GPU, none on a software rasteriser or
  // when Init was told not to multisample.
  int samples() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace backend

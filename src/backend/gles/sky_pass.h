// The sky: one triangle over the screen at the far plane, drawn after the opaque meshes so only
// the pixels they left pay for it. Per pixel from the view direction: the named sky picture
// (with clouds in its light, daytime part), or a gradient of the camera's background colour
// with drifting clouds (and, high in a flight, a sea of cloud below).
#pragma once

#include <array>

#include "backend/gles/gl.h"
#include "backend/gles/gl_renderer.h"
#include "backend/gles/pictures.h"
#include "backend/gles/render_frame.h"

namespace backend {

class SkyPass {
 public:
  // The three programs; false when one does not build.
  bool BuildPrograms();
  // The cloud texture, minified with `minFilter`.
  void CreateTextures(GLint minFilter);
  void Shutdown();

  // `blank`: a white texture standing in for a missing picture.
  void Draw(const engine::RenderList& list, const FrameView& frame, PictureCache& pictures,
            GLuint blank, RenderStats& stats);

 private:
  struct SkyProgram {
    GLuint program = 0;
    GLint inverseViewProjection, cameraPosition, zenith, horizon, ground, scale, clouds, picture,
        cloudAmount, sea, seaColor;
  };
  std::array<SkyProgram, 3> programs_{};  // the gradient, the picture, the gradient over a sea

  GLuint emptyVao_ = 0, clouds_ = 0;
};

}  // namespace backend

/*
 * Paints the sky as one triangle and builds the tiling cloud texture it samples. BuildPrograms and
 * CreateTextures must both have run before Draw, because Draw uses their programs, texture and
 * vertex array without checking them. Draw works out the colours and amounts on the CPU, picks one
 * of three programs and passes them on as uniforms. Scene settings that are not finite or are out
 * of range are replaced or clamped on the way, so the shader gets bounded amounts.
 */
#include "backend/gles/sky_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "backend/gles/shaders.h"

namespace backend {

namespace {

// Periodic value noise, so the cloud texture tiles without seams.
std::vector<uint8_t> MakeCloudTexture(int size) {
  // Unsigned arithmetic wraps on overflow, so the mixing is well defined; the low 16 bits then
  // give a value from 0 to 1 inclusive.
  auto hash = [](int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  };
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float value = 0, amplitude = 0.55f, total = 0;
      for (int octave = 0; octave < 5; ++octave) {
        // The lattice doubles each octave: 4, 8, 16, 32 and 64 cells, which at size 256 are 64
        // down to 4 texels wide.
        int cells = 4 << octave;
        float fx = static_cast<float>(x) * static_cast<float>(cells) / static_cast<float>(size);
        float fy = static_cast<float>(y) * static_cast<float>(cells) / static_cast<float>(size);
        int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        // Smoothstep flattens the slope at cell borders; plain linear blending would show the
        // lattice as creases.
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        // Wrapping the far corner to cell 0 is what makes the texture tile: in the last of 4
        // cells, x0 = 3 and x1 = 0.
        int x1 = (x0 + 1) % cells, y1 = (y0 + 1) % cells;
        float a = hash(x0, y0, octave), b = hash(x1, y0, octave);
        float c = hash(x0, y1, octave), d = hash(x1, y1, octave);
        value += amplitude * ((a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty);
        // The weights add up to about 1.066, so dividing by their sum brings the value back to
        // 0..1.
        total += amplitude;
        amplitude *= 0.5f;
      }
      pixels[static_cast<size_t>(y) * size + x] =
          static_cast<uint8_t>(std::clamp(value / total, 0.0f, 1.0f) * 255.0f);
    }
  return pixels;
}

}  // namespace

// On failure the programs that did build stay in programs_, where Shutdown still deletes them.
bool SkyPass::BuildPrograms() {
  // The index order (gradient, picture, sea) must match the choice made in Draw.
  for (int kind = 0; kind < 3; ++kind)
    programs_[kind].program =
        gl::BuildProgram("sky", shaders::Source(shaders::kSkyVertex).c_str(),
                         shaders::SkyFragmentSource(kind == 1, kind == 2).c_str());
  for (const SkyProgram& sky : programs_)
    if (!sky.program) return false;
  auto loc = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  for (SkyProgram& sky : programs_) {
    const GLuint p = sky.program;
    sky = {p,
           loc(p, "uInverseViewProjection"),
           loc(p, "uCameraPosition"),
           loc(p, "uZenith"),
           loc(p, "uHorizon"),
           loc(p, "uGround"),
           loc(p, "uScale"),
           loc(p, "uClouds"),
           loc(p, "uPicture"),
           loc(p, "uCloudAmount"),
           loc(p, "uSea"),
           loc(p, "uSeaColor")};
  }
  return true;
}

void SkyPass::CreateTextures(GLint minFilter) {
  glGenVertexArrays(1, &emptyVao_);
  std::vector<uint8_t> clouds = MakeCloudTexture(256);
  clouds_ = MakeTexture(GL_R8, GL_RED, 256, 256, clouds.data(), true, true);
  // This sets the texture bound at the moment, so it relies on MakeTexture leaving the new one
  // bound.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}

void SkyPass::Shutdown() {
  for (const SkyProgram& sky : programs_)
    if (sky.program) glDeleteProgram(sky.program);
  programs_ = {};
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteTextures(1, &clouds_);
  emptyVao_ = clouds_ = 0;
}

void SkyPass::Draw(const engine::RenderList& list, const FrameView& frame, PictureCache& pictures,
                   GLuint blank, RenderStats& stats) {
  using engine::Matrix4;
  using engine::Vector3;
  if (frame.Skips(kSkyPass)) return;
  static const PictureCache::Picture kNone;
  const PictureCache::Picture& picture =
      list.skyTexture.empty() ? kNone : pictures.Get(list.skyTexture);
  // The translation-free view keeps the sky at infinity.
  Matrix4 inverse = glm::inverse(frame.projection * Matrix4(glm::mat3(frame.view)));
  Vector3 bg = Rgb(list.camera.background);
  Vector3 zenith = bg * Vector3(0.78f, 0.88f, 1.0f);
  // Mixing towards white: a background channel of 0.5 becomes 0.725 here.
  Vector3 horizon = glm::mix(bg, Vector3(1.0f), 0.45f);
  Vector3 ground = glm::mix(bg, Vector3(1.0f), 0.25f) * 0.92f;
  float clouds = 1, sea = 0, seaScale = 1;
  Vector3 seaColor{1.0f};
  if (list.sky.set) {
    zenith = Rgb(list.sky.zenith);
    horizon = Rgb(list.sky.horizon);
    ground = Rgb(list.sky.ground);
    // Clamping alone would let NaN through, since its comparisons are all false.
    clouds = std::isfinite(list.sky.clouds) ? std::clamp(list.sky.clouds, 0.0f, 1.0f) : 1.0f;
    sea = std::isfinite(list.sky.sea) ? std::clamp(list.sky.sea, 0.0f, 1.0f) : 0.0f;
    seaScale = std::isfinite(list.sky.seaScale) ? std::clamp(list.sky.seaScale, 0.05f, 50.0f) : 1;
    seaColor = Rgb(list.sky.seaColor);
  }
  engine::Vector2 scale = list.skyTextureScale;
  // The negated tests also catch NaN; a negative scale passes, and one bad axis resets both.
  if (!(std::abs(scale.x) > 1e-4f) || !(std::abs(scale.y) > 1e-4f)) scale = {1, 1};
  // A loaded picture wins over the sea.
  const SkyProgram& sky = programs_[picture.texture ? 1 : sea > 0 ? 2 : 0];
  glUseProgram(sky.program);
  glUniformMatrix4fv(sky.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  // The inverse was built without the view's translation, so the eye sits at the origin.
  glUniform3f(sky.cameraPosition, 0, 0, 0);
  glUniform3fv(sky.zenith, 1, glm::value_ptr(zenith));
  glUniform3fv(sky.horizon, 1, glm::value_ptr(horizon));
  glUniform3fv(sky.ground, 1, glm::value_ptr(ground));
  glUniform2f(sky.scale, scale.x, scale.y);
  glUniform1f(sky.cloudAmount, clouds);
  glUniform3f(sky.sea, sea, seaScale, 0);
  glUniform3fv(sky.seaColor, 1, glm::value_ptr(seaColor));
  glUniform1i(sky.clouds, 0);
  glUniform1i(sky.picture, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, picture.texture ? picture.texture : blank);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, clouds_);
  glEnable(GL_DEPTH_TEST);
  // At the far plane the sky's depth equals the cleared depth, which GL_LESS would reject.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  // Depth clears obey this mask too, so leaving it off would stop the next one from working.
  glDepthMask(GL_TRUE);
}

}  // namespace backend

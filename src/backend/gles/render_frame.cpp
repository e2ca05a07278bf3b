/*
 * Turns a comma list into pass bits and wraps the GL calls that create textures and refill
 * buffers; both GL helpers leave their object bound.
 */
#include "backend/gles/render_frame.h"

#include <algorithm>
#include <utility>

namespace backend {

unsigned PassesNamed(const std::string& list) {
  // The added commas let only whole names match: "sky,ui" gives 8 | 128 = 136, but "sky, ui" gives
  // just 8, as spaces are not trimmed.
  const std::string names = "," + list + ",";
  const std::pair<const char*, RenderPass> passes[] = {
      {"shadow", kShadowPass},           {"opaque", kOpaquePass},
      {"outline", kOutlinePass},         {"sky", kSkyPass},
      {"transparent", kTransparentPass}, {"particles", kParticlePass},
      {"worldtext", kWorldTextPass},     {"ui", kUiPass}};
  unsigned skip = 0;
  for (const auto& [name, pass] : passes)
    if (names.find(std::string(",") + name + ",") != std::string::npos) skip |= pass;
  return skip;
}

GLuint MakeTexture(GLenum internalFormat, GLenum format, int w, int h, const void* data,
                   bool repeat, bool mipmaps) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows are tightly packed; the default alignment of 4 would misread one-channel images whose
  // width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (mipmaps)
    gl::UploadWithMipmaps(w, h, format == GL_RED ? 1 : 4, static_cast<const unsigned char*>(data));
  else
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, format,
                 GL_UNSIGNED_BYTE, data);
  // With only level 0 uploaded, a mipmap filter would leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}

void Stream(GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // At least doubles when outgrown and never shrinks: from 100, 120 bytes give 200 and 500 give
  // 500.
  if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace backend

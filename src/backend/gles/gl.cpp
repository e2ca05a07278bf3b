/*
 * Builds shader programs, uploads textures with CPU-made mip levels, and logs driver errors.
 * BuildProgram compiles both stages, links them and returns a program the caller owns, or 0 once
 * the reason is logged and its objects are deleted. All of it needs a current GL context, and
 * UploadWithMipmaps also needs the target texture bound beforehand.
 */
#include "backend/gles/gl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log.h"

namespace backend::gl {

namespace {

// Only CheckErrors calls this, and that is compiled out when NDEBUG is defined, hence the
// attribute.
[[maybe_unused]] const char* ErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM:
      return "invalid enum";
    case GL_INVALID_VALUE:
      return "invalid value";
    case GL_INVALID_OPERATION:
      return "invalid operation";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      return "invalid framebuffer operation";
    case GL_OUT_OF_MEMORY:
      return "out of memory";
    default:
      return "unknown error";
  }
}

std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the terminating null, so 1 means an empty log.
  if (length <= 1) return "(no log)";
  std::string log(static_cast<size_t>(length), '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// Returns a shader the caller must delete, or 0. The log is read before the shader is deleted,
// because it goes away with it.
GLuint Compile(const char* name, GLenum stage, const char* source) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    engine::Debug::LogError(std::string("The ") +
                            (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader of '" +
                            name + "' did not compile:\n" + InfoLog(shader, false));
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

#ifndef NDEBUG
bool CheckErrors(const char* where) {
  bool clean = true;
  // A lost context keeps reporting; the bound keeps a broken driver from spinning here.
  for (int i = 0; i < 16; ++i) {
    // Each call returns and clears one recorded error, so several calls may be needed to empty the
    // list.
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    clean = false;
    engine::Debug::LogError(std::string("GL error after ") + where + ": " + ErrorName(error) + ".");
  }
  return clean;
}
#endif

GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  // Both stages are compiled before this test, so one run logs the errors of both.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // GL only marks an attached shader for deletion; it is freed along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    engine::Debug::LogError(std::string("The shader program '") + name + "' did not link:\n" +
                            InfoLog(program, true));
    glDeleteProgram(program);
    return 0;
  }
  CheckErrors(name);
  return program;
}

void UploadWithMipmaps(int width, int height, int channels, const unsigned char* pixels) {
  const GLenum format = channels == 1 ? GL_RED : GL_RGBA;
  const GLint internal = channels == 1 ? GL_R8 : GL_RGBA8;
  // Rows are tightly packed. The default alignment of 4 would misread one-channel rows whose width
  // is not a multiple of four. The setting stays in force after the call.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  // Each level is made from the one above: the caller's pixels first, then our own buffers.
  const unsigned char* above = pixels;
  std::vector<unsigned char> level, previous;
  // Runs until both sides are 1, as a complete mip chain requires: 5x3 gives 2x1, then 1x1.
  for (int mip = 1; width > 1 || height > 1; ++mip) {
    const int w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
    level.resize(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The 2x2 block above (an odd last row or column is left out, as GL's own box does).
        const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
        // The clamp matters once a side is down to 1: the same row or column is then read twice,
        // so the divisor stays 4.
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int c = 0; c < channels; ++c) {
          auto at = [&](int px, int py) {
            return static_cast<int>(above[(static_cast<size_t>(py) * width + px) * channels + c]);
          };
          // Adding 2 before dividing rounds to nearest: 10, 11, 11 and 11 sum to 43 and give 11,
          // not 10.
          const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
          level[(static_cast<size_t>(y) * w + x) * channels + c] =
              static_cast<unsigned char>((sum + 2) / 4);
        }
      }
    glTexImage2D(GL_TEXTURE_2D, mip, internal, w, h, 0, format, GL_UNSIGNED_BYTE, level.data());
    // The finished level becomes the source for the next, while the older buffer is reused for
    // writing. Without the swap, the next pass would overwrite the pixels it reads.
    previous.swap(level);
    above = previous.data();
    width = w;
    height = h;
  }
}

}  // namespace backend::gl

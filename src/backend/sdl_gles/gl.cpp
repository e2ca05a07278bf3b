/*
 * Builds shader programs and drains GL's error flags into the engine log. BuildProgram compiles
 * both stages, links them and returns 0 on any failure, having deleted the shaders and program it
 * made. A GL context must be current for all of it.
 */
#include "backend/sdl_gles/gl.h"

#include <string>

#include "engine/log.h"

namespace backend::gl {

namespace {

// Only the debug CheckErrors uses this, so a release build would otherwise warn that it is unused.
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
  // GL counts the terminating null in the length, so 1 means an empty log.
  if (length <= 1) return "(no log)";
  std::string log(static_cast<size_t>(length), '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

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
// GL may hold several error flags and glGetError clears one per call, hence the loop until none is
// left.
bool CheckErrors(const char* where) {
  bool clean = true;
  // A lost context keeps reporting; the bound keeps a broken driver from spinning here.
  for (int i = 0; i < 16; ++i) {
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
  // Both stages are compiled before this test, so one run logs the errors of both; the one that
  // did compile is deleted here.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; GL frees it together with the program.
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

}  // namespace backend::gl

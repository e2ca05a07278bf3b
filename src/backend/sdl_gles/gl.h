// The one place that includes the GL headers. Everything the renderer calls is in the OpenGL ES
// 3.0 core, which is also what WebGL2 offers, so the same code can later run in a browser.
#pragma once

#include <GLES3/gl3.h>

namespace backend::gl {

// Logs every pending GL error with `where`. Debug builds check after each pass and each
// resource creation; release builds skip the round trip to the driver.
#ifndef NDEBUG
bool CheckErrors(const char* where);
#else
inline bool CheckErrors(const char*) {
  return true;
}
#endif

// Compiles and links a program from #version 300 es sources. On failure logs the stage and the
// driver's info log, and returns 0.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

}  // namespace backend::gl

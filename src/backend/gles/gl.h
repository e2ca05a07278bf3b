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

// Uploads `pixels` (8 bits per channel, 1 or 4 channels, rows bottom first) into the bound 2D
// texture with every mip level, each a box-filtered half of the one above. Made on the CPU: a
// software rasteriser's glGenerateMipmap draws each level through a shader of its own, which
// costs a picture's first use tens of milliseconds.
void UploadWithMipmaps(int width, int height, int channels, const unsigned char* pixels);

}  // namespace backend::gl

// Pictures of render lists without a visible window: a hidden SDL window with an OpenGL ES 3.0
// context and the game's renderer on it. Works on any display SDL can reach (an X server such
// as Xvfb, Wayland) and with SDL_VIDEODRIVER=offscreen, which needs no display server.
//
// Callers may rely on: ok() says whether pictures can be taken; when not, why() says what was
// missing and nothing else was left behind. One picture taker at a time per process (SDL's
// video system is shared).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/gles/gl_renderer.h"
#include "engine/render_list.h"

namespace backend {

class PictureTaker {
 public:
  PictureTaker(int width, int height, const std::string& assetsDir);
  ~PictureTaker();
  PictureTaker(const PictureTaker&) = delete;
  PictureTaker& operator=(const PictureTaker&) = delete;

  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Draws `list` and reads it back as RGBA, top row first. False when it could not be drawn.
  bool Take(const engine::RenderList& list, std::vector<uint8_t>& rgba);
  // The same, drawn as a window frame is: into the window's own framebuffer, through everything
  // the renderer does between frames (such as warming up while there is no camera).
  bool TakeFrame(const engine::RenderList& list, std::vector<uint8_t>& rgba);
  // Draw calls of the last picture.
  int drawCalls() const { return renderer_.stats().drawCalls; }

 private:
  int width_, height_;
  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  bool video_ = false;
  GlRenderer renderer_;
  bool ok_ = false;
  std::string why_;
};

}  // namespace backend

/*
 * Builds a hidden OpenGL window in stages and draws render lists into memory with it. Each stage
 * that succeeds leaves its own mark, and the destructor undoes the marked ones in reverse order,
 * so a constructor that stops early cleans up nothing itself.
 */
#include "backend/sdl/picture_taker.h"

#include <SDL.h>

namespace backend {

PictureTaker::PictureTaker(int width, int height, const std::string& assetsDir)
    : width_(width), height_(height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why_ = std::string("the video system did not start (") + SDL_GetError() + ")";
    return;
  }
  video_ = true;
  // SDL reads these process-wide attributes when it makes the window and context, so they are
  // reset and set before both.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("Voltlift pictures", 0, 0, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  window_ = window;
  if (window) context_ = SDL_GL_CreateContext(window);
  // Also taken when the window failed, since the context is then still null.
  if (!context_) {
    why_ = std::string("no OpenGL ES 3.0 context (") + SDL_GetError() + ")";
    return;
  }
  ok_ = renderer_.Init(assetsDir);
  if (!ok_) why_ = "the renderer did not start";
}

PictureTaker::~PictureTaker() {
  if (context_) {
    // Depends on the context, not on ok_, so it runs after a failed Init too.
    renderer_.Shutdown();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  }
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool PictureTaker::Take(const engine::RenderList& list, std::vector<uint8_t>& rgba) {
  return ok_ && renderer_.DrawToImage(list, width_, height_, rgba);
}

bool PictureTaker::TakeFrame(const engine::RenderList& list, std::vector<uint8_t>& rgba) {
  if (!ok_) return false;
  renderer_.Draw(list, width_, height_);
  GlRenderer::ReadPixels(width_, height_, rgba);
  return true;
}

}  // namespace backend

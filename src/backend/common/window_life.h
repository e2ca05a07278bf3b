// What a window's life means to the game, in one place for the desktop and the browser: the
// backend reports what its window system says (focus, hidden or shown, a new size, a close) and
// this tells the engine, releases held input and pauses the audio.
//
//   focus lost         -> held keys and touches released, Engine::SetFocus(false)
//   focus gained       -> Engine::SetFocus(true)
//   hidden             -> Engine::SetPause(true), audio paused; when hiding takes focus (a
//                         browser tab, as a phone app goes to the background), input released
//                         and focus lost first
//   shown              -> audio resumed, Engine::SetPause(false), the frame clock restarted (the
//                         time away is not frame time); focus back when hiding took it
//   resized            -> Engine::SetScreenSize
//   close requested    -> Application::Quit, once
//
// When hiding takes focus, focus reports while hidden are held until the window is shown.
// Advert overlays are the engine's own business (Engine::OverlayOpened) and combine there.
#pragma once

#include <functional>

namespace engine {
class Engine;
}

namespace backend {

class WindowLife {
 public:
  struct Hooks {
    std::function<void()> releaseInput;
    std::function<void(bool paused)> pauseAudio;
    std::function<void()> restartClock;
  };
  // `hidingTakesFocus`: see above; a desktop window hears its focus from the window manager.
  WindowLife(engine::Engine& engine, bool hidingTakesFocus, Hooks hooks);

  void Focus(bool focused);
  void Hide(bool hidden);
  // Drawable pixels and dots per inch.
  void Resize(int width, int height, float dpi);
  void Close();

  bool hidden() const { return hidden_; }
  bool focused() const { return focused_; }
  bool closing() const { return closing_; }

 private:
  engine::Engine& engine_;
  bool hidingTakesFocus_;
  Hooks hooks_;
  bool focused_ = true, hidden_ = false, closing_ = false;
};

}  // namespace backend

/*
 * Translates window system reports into engine calls and hook calls. Focus and Hide share focused_
 * and hidden_: focused_ holds the last reported focus even while hidden, so showing the window can
 * give that focus back. The hooks are optional; an empty one is skipped.
 */
#include "backend/common/window_life.h"

#include <utility>

#include "engine/application.h"
#include "engine/engine.h"

namespace backend {

WindowLife::WindowLife(engine::Engine& engine, bool hidingTakesFocus, Hooks hooks)
    : engine_(engine), hidingTakesFocus_(hidingTakesFocus), hooks_(std::move(hooks)) {}

void WindowLife::Focus(bool focused) {
  // Repeated reports are dropped only where hiding takes focus; otherwise each one reaches the
  // engine.
  if (hidingTakesFocus_ && focused == focused_) return;
  focused_ = focused;
  if (!focused && hooks_.releaseInput) hooks_.releaseInput();
  if (!(hidingTakesFocus_ && hidden_)) engine_.SetFocus(focused);
}

void WindowLife::Hide(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (hidden) {
    if (hidingTakesFocus_) {
      if (hooks_.releaseInput) hooks_.releaseInput();
      // Focus goes before the pause here, and showing undoes the steps in reverse: audio, pause,
      // then focus.
      if (focused_) engine_.SetFocus(false);
    }
    engine_.SetPause(true);
    if (hooks_.pauseAudio) hooks_.pauseAudio(true);
  } else {
    if (hooks_.pauseAudio) hooks_.pauseAudio(false);
    engine_.SetPause(false);
    if (hidingTakesFocus_ && focused_) engine_.SetFocus(true);
    if (hooks_.restartClock) hooks_.restartClock();
  }
}

void WindowLife::Resize(int width, int height, float dpi) {
  engine_.SetScreenSize(width, height, dpi);
}

void WindowLife::Close() {
  if (closing_) return;
  closing_ = true;
  engine::Application::Quit();
}

}  // namespace backend

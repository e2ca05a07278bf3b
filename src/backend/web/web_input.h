// Turns the page's touch, mouse and key events on the canvas into the engine's input state.
// Positions are canvas pixels with the origin at the bottom-left, as the engine's screen is.
//
// Touch first: fingers are touches (ids from 0, reused like a phone's), and the canvas takes
// their events for itself, so the page neither scrolls, zooms nor selects under them and the
// browser sends no emulated mouse events after them. A real mouse is the engine's mouse only
// (the game reads it as a pointer of its own), never also a touch, so one tap or click is one
// press. Mouse events that arrive within a second of a touch are the browser's emulation of
// that touch on pages that did not take it, and are dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/input.h"

namespace backend {

class WebInput {
 public:
  // Registers the callbacks on the canvas (CSS selector) and the window.
  void Attach(const char* canvas);
  // Canvas size in CSS pixels and in drawing-buffer pixels.
  void SetSizes(double cssWidth, double cssHeight, int pixelWidth, int pixelHeight);
  // Lets go of everything held (focus lost or the tab hidden).
  void ReleaseAll();

  // For the callbacks: the engine's screen position of a point in CSS pixels of the canvas.
  engine::Vector2 ToScreen(double x, double y) const;
  // A touch's slot (its engine id), created when `create`; -1 for a touch we never saw begin.
  int Slot(long identifier, bool create);
  void FreeSlot(int slot);

  double lastTouchMs = -1e9;
  bool mouseHeld = false;
  // Called after each key press, touch or click (sound may start only after one), and for F8
  // (the game's sound switch, which the game reads as a key); both get `gestureContext`.
  void (*onGesture)(void*) = nullptr;
  void (*onSoundKey)(void*) = nullptr;
  void* gestureContext = nullptr;

 private:
  double scaleX_ = 1, scaleY_ = 1;
  int pixelHeight_ = 1;
  std::vector<long> touches_;  // index is the engine's touch id; -1 is free
};

// The engine's key for a KeyboardEvent.code ("KeyA", "ArrowLeft", ...); None when unknown.
engine::KeyCode MapKeyCode(const char* code);

}  // namespace backend

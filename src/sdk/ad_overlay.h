// What our simulated ad networks put on screen: a full-screen advert overlay (a countdown and a
// close control, above everything the game draws) and the banner strip.
//
// AdOverlay: the countdown runs in real time (an advert does not slow down with the game). When
// it reaches zero the advert counts as watched (onWatched runs once: a rewarded advert pays
// then); a watched advert closes by itself a moment later. The close control ("AdCloseButton")
// closes it at any time; closing before the end leaves it unwatched. onClosed runs once, with
// whether it was watched, also when the overlay is destroyed some other way. The overlay survives
// scene loads. Like an advert on a phone it takes the application's focus and pauses the game
// from its first frame until it closes (Engine::OverlayOpened / OverlayClosed), so game time
// stands still behind it and the game hears the focus change it would hear on a device.
//
// AdBannerStrip: a strip at the bottom (or top) of the screen in its background colour, with the
// advert's text once one is loaded. Hidden until shown; survives scene loads.
#pragma once

#include <functional>
#include <string>

#include "engine/game_object.h"
#include "engine/ui.h"

namespace sdk {

class AdOverlay final : public engine::Component {
 public:
  struct Options {
    std::string title;     // what the advert shows
    float seconds = 5.0f;  // countdown
    float autoCloseSeconds = 1.0f;
  };
  static constexpr const char* kCloseButtonName = "AdCloseButton";
  static constexpr int kSortingOrder = 1000;

  // Main thread.
  static AdOverlay* Open(const Options& options, std::function<void()> onWatched,
                         std::function<void(bool watched)> onClosed);

  // The close control.
  void Close();
  float remaining() const { return remaining_; }
  bool watched() const { return watched_; }
  bool closed() const { return closed_; }
  const std::string& countdownText() const;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ShowCountdown();
  void GiveFocusBack();

  Options options_;
  float remaining_ = 0;
  float sinceWatched_ = 0;
  int shownSeconds_ = -1;
  bool watched_ = false;
  bool closed_ = false;
  bool holdsFocus_ = false;
  engine::Ref<engine::Text> countdown_;
  std::function<void()> onWatched_;
  std::function<void(bool)> onClosed_;
};

class AdBannerStrip final : public engine::Component {
 public:
  static constexpr float kHeight = 150.0f;  // reference units
  static constexpr int kSortingOrder = 900;

  // `width` 0 spans the screen. Main thread.
  static AdBannerStrip* Create(const std::string& name, engine::Color color, bool top,
                               float width = 0.0f);

  void SetVisible(bool visible);
  bool visible() const;
  void SetColor(engine::Color color);
  engine::Color color() const;
  void SetContent(const std::string& text);
  std::string content() const;
  void Remove();

 private:
  engine::Ref<engine::GameObject> strip_;
  engine::Ref<engine::Image> image_;
  engine::Ref<engine::Text> text_;
};

}  // namespace sdk

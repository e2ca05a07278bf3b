// Small pieces of life for the game's screens. They only change how things look: positions,
// scales, colours and texts of their own objects.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace game {
class IdleManager;
class RocketUpgrade;
}  // namespace game

namespace scenes {

// A finger swiping left and right under the start hint, `reach` reference units each way.
class SwipeHand : public engine::Component {
 public:
  float reach = 200;
  void Start() override;
  void Update() override;

 private:
  engine::Vector2 home_{0, 0};
};

// A gentle beat of the object's scale, to draw the eye to a button.
class Pulse : public engine::Component {
 public:
  float amount = 0.035f;
  float speed = 5;
  void Update() override;
};

// The unlock screen's rocket: its name above the picture and its own colour in the silhouette,
// following the rocket whose picture is being filled (names[i] for unlock index i).
// Its advert offer says what the advert does: for a rocket still to be bought it unlocks it, for
// one the player owns already it makes it the rocket of the next run.
class UnlockRocketLook : public engine::Component {
 public:
  engine::Ref<engine::Text> name;
  engine::Ref<engine::Image> fill, render;
  engine::Ref<engine::Text> offer;  // the advert button's caption
  std::vector<std::string> names;
  std::vector<engine::Color> colors;
  void Update() override;

  static constexpr const char* kUnlockOffer = "WATCH AD TO UNLOCK";
  static constexpr const char* kOwnedOffer = "WATCH AD TO FLY IT NEXT";
};

// The rocket shop's title for the rocket it shows (names[i] for rocket i), in capitals.
class ShopRocketName : public engine::Component {
 public:
  engine::Ref<game::RocketUpgrade> shop;
  engine::Ref<engine::Text> label;
  std::vector<std::string> names;
  void LateUpdate() override;
};

// A coin balance that counts up (and down) to the game's coins instead of jumping, in the
// counter's short number format.
class CountingCoins : public engine::Component {
 public:
  engine::Ref<engine::Text> shown;
  void Start() override;
  void Update() override;

 private:
  double value_ = 0;
  int written_ = -1;
};

// Prices the player cannot pay: each watched button is drawn dimmed with its price in red while
// the balance is short, and a press on it then answers with a shake, the "NOT ENOUGH COINS"
// notice and a sound (the purchase itself still does what it does: nothing). What counts is what
// the player saw: the look of the frame the press landed on.
class ShortOfCoins : public engine::Component {
 public:
  engine::Ref<engine::GameObject> notice;  // shown for a moment after a short press
  float noticeSeconds = 1.3f;
  // `price` is what a press costs now; the button keeps its own colours while it is affordable.
  void Watch(engine::Button* button, std::function<int()> price);
  // A press that cannot be paid, answered as above (for covers that are not priced buttons).
  void Answer(engine::Transform* shaken);
  bool IsShort(const engine::Button* button) const;

  void Start() override;
  void LateUpdate() override;

 private:
  struct Tag {
    engine::Ref<engine::Button> button;
    std::function<int()> price;
    engine::Color back;
    std::vector<std::pair<engine::Ref<engine::Text>, engine::Color>> texts;
    bool shortNow = false;  // as drawn
    bool subscribed = false;
  };
  void Subscribe(Tag& tag);
  std::vector<Tag> tags_;
  bool started_ = false;
  engine::Ref<engine::Transform> shaking_;
  engine::Vector3 shakeHome_{0, 0, 0};
  float shakeAge_ = -1, noticeAge_ = -1;
};

// While the rocket shop is open the main camera's lens widens as much as the shown rocket needs
// for its nose to stay under the shop's title (tall rockets would reach into it or off the
// screen); the lens it had comes back when the shop closes.
class ShopRocketFit : public engine::Component {
 public:
  engine::Ref<game::RocketUpgrade> shop;
  engine::Ref<engine::Transform> title;  // the nose stays below this rect
  float margin = 0.02f;                  // of the screen's height
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  float lens_ = -1;  // the field of view before the shop opened
  std::vector<engine::Ref<engine::MeshRenderer>> parts_;  // of the shown rocket
  int partsOf_ = -1;
};

// The frame-rate counter: shown only while the launch asks for it (--fps); F3 switches it.
class FrameRateShown : public engine::Component {
 public:
  engine::Ref<engine::GameObject> meter;
  void Update() override;
};

// One sound switch: F8 flips the same setting as Settings' Sound (an open settings overlay
// follows), and any change of it shows for a moment as a short notice.
class SoundSwitchNotice : public engine::Component {
 public:
  engine::Ref<engine::GameObject> notice;  // its first Text child says what the sound is now
  float seconds = 1.2f;
  void Start() override;
  void Update() override;

 private:
  bool shown_ = true;
  float age_ = -1;
};

// Flips the game's sound setting, as the settings overlay's switch does, and refreshes any
// settings overlay that is open.
void SwitchSound();

// The game scene's pause: Escape (a phone's back gesture, the browser's Escape key) opens the
// panel over everything and holds the game's time; Escape again, or RESUME, gives it back.
// An open settings overlay is closed first. Nothing happens while an advert has the screen.
class PauseKey : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::GameObject> settings;  // closed by Escape before the pause panel
  void Open();
  void Resume();
  bool open() const;
  void Update() override;
  void OnDestroy() override;

 private:
  float heldScale_ = 1;
  bool holding_ = false;
};

// The idle scene's Escape: the quit panel, as the pause button opens it, and Escape again closes
// it. Nothing happens while an advert has the screen.
class IdleBackKey : public engine::Component {
 public:
  engine::Ref<game::IdleManager> manager;
  engine::Ref<engine::GameObject> panel;
  void Update() override;
};

}  // namespace scenes

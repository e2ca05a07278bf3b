/*
 * Four components that restyle their objects every frame. The swipe hand and the pulse are sine
 * waves over unscaled time, so they keep moving while game time stands still; the rocket look and
 * the coin counter poll GameConstants and rewrite a text only when it differs.
 */
#include "scenes/screen_dressing.h"

#include <cmath>

#include "economy/coin_system.h"
#include "state/game_constants.h"

namespace scenes {

void SwipeHand::Start() {
  // The authored position is the centre of the swing; Update sets offsets from it, so the hand
  // cannot drift.
  home_ = engine::RectTransform::Of(gameObject()).anchoredPosition();
}

void SwipeHand::Update() {
  const float t = engine::Time::unscaledTime();
  const float s = std::sin(t * 2.4f);
  engine::RectTransform::Of(gameObject())
      .SetAnchoredPosition(home_ + engine::Vector2{reach * s, 0});
  transform().SetLocalEulerAngles({0, 0, -12.0f * s});
}

void Pulse::Update() {
  const float k = 1.0f + amount * std::sin(engine::Time::unscaledTime() * speed);
  transform().SetLocalScale({k, k, 1});
}

void UnlockRocketLook::Update() {
  const int i = game::GameConstants::Instance().rocketUnlockIndex;
  if (i < 0 || i >= static_cast<int>(names.size())) return;
  if (engine::Text* t = name.get(); t && t->text != names[i]) t->text = names[i];
  if (i >= static_cast<int>(colors.size())) return;
  if (engine::Image* f = fill.get()) f->color = colors[i];
  if (engine::Image* r = render.get()) r->color = colors[i];
}

void CountingCoins::Start() {
  value_ = game::GameConstants::Instance().Coins;
}

void CountingCoins::Update() {
  const double target = game::GameConstants::Instance().Coins;
  const double gap = target - value_;
  // About a second for any change, at least one coin a frame.
  double step = gap * std::min(1.0, engine::Time::unscaledDeltaTime() * 4.0);
  // Easing alone would crawl near the target: a gap of 3 at 1/60 s gives a step of 0.2, which is
  // raised to 1. A gap below 1 is closed at once, so the count lands exactly.
  if (std::abs(step) < 1) step = std::abs(gap) < 1 ? gap : (gap > 0 ? 1 : -1);
  value_ += step;
  const int now = static_cast<int>(std::lround(value_));
  // written_ starts at -1, so a balance of 0 is still written on the first frame.
  if (now == written_) return;
  written_ = now;
  if (engine::Text* t = shown.get()) t->text = game::CoinSystem::ScoreShow(now);
}

}  // namespace scenes

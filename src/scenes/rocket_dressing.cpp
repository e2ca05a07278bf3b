#include "scenes/rocket_dressing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "state/game_constants.h"

namespace scenes {

std::string FillPercent(float fill) {
  if (!std::isfinite(fill)) fill = 0;
  return std::to_string(static_cast<int>(std::lround(std::clamp(fill, 0.0f, 1.0f) * 100))) + "%";
}

void RocketGauge::Update() {
  engine::TextMesh* text = label.get();
  const engine::Transform* bar = fillBar.get();
  if (!text || !bar) return;
  if (!game::GameConstants::reachEnd) {
    text->text.clear();
    return;
  }
  std::string now = FillPercent(bar->localScale().y);
  if (now != text->text) text->text = std::move(now);
}

void RocketExhaust::Start() {
  lastY_ = transform().position().y;
  if (engine::GameObject* f = flame.get()) {
    flameScale_ = f->transform().localScale();
    f->SetActive(false);
  }
}

void RocketExhaust::Update() {
  const float y = transform().position().y;
  const float dt = engine::Time::deltaTime();
  const bool climbing = y > lastY_ + 1e-4f;
  if (dt > 0) climb_ += (std::max(0.0f, (y - lastY_) / dt) - climb_) * std::min(1.0f, dt * 8);
  lastY_ = y;
  // The fastest puff (the emitter varies speeds by a fifth either way) never overtakes the nozzle.
  if (engine::ParticleSystem* s = smoke.get())
    s->startSpeed = std::max(0.0f, climb_ - drift) / 1.2f;
  still_ = climbing ? 0.0f : still_ + dt;
  const bool lit = climbing || (lit_ && still_ < 0.4f);
  if (lit != lit_) {
    lit_ = lit;
    if (engine::GameObject* f = flame.get()) f->SetActive(lit);
    if (engine::ParticleSystem* s = smoke.get()) {
      if (lit)
        s->Play();
      else
        s->Stop();
    }
  }
  if (lit)
    if (engine::GameObject* f = flame.get()) {
      const float flicker = 1.0f + 0.18f * std::sin(engine::Time::time() * 47.0f) +
                            0.08f * std::sin(engine::Time::time() * 83.0f);
      f->transform().SetLocalScale({flameScale_.x, flameScale_.y * flicker, flameScale_.z});
    }
}

}  // namespace scenes

#include "scenes/rocket_dressing.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>
#include <string>

#include "level/player_controller.h"
#include "state/game_constants.h"

namespace scenes {

std::string FillPercent(float fill) {
  // NaN would pass through clamp and has no defined rounding, so a non-finite fill reads as 0%;
  // 0.456 reads as 46%.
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

void FlightFraming::LateUpdate() {
  engine::Camera* cam = gameObject().GetComponent<engine::Camera>();
  game::PlayerController* pc = player.get();
  engine::GameObject* flown = pc ? pc->rocketObject() : nullptr;
  engine::Transform* r = flown ? &flown->transform() : nullptr;
  // From the launch (the height bar shows) until the flight's end hides it again.
  const bool on = cam && r && pc->heightBar && pc->heightBar->activeSelf();
  if (!on) {
    if (posed_ && cam) cam->ClearViewPose();
    posed_ = false;
    measured_ = false;
    age_ = 0;
    return;
  }
  if (!measured_) {
    // Its middle, from the boxes of its parts as it stands at the launch.
    float low = INFINITY, high = -INFINITY;
    for (engine::MeshRenderer* m :
         r->gameObject().GetComponentsInChildren<engine::MeshRenderer>()) {
      if (!m->isActiveAndEnabled()) continue;
      const engine::Matrix4 world = m->transform().localToWorldMatrix();
      const engine::Vector3 h = engine::PrimitiveHalfSize(m->mesh);
      for (int corner = 0; corner < 8; ++corner) {
        const engine::Vector3 local{corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y,
                                    corner & 4 ? h.z : -h.z};
        const float y = (world * engine::Vector4(local, 1)).y;
        low = std::min(low, y);
        high = std::max(high, y);
      }
    }
    const bool found = std::isfinite(low) && std::isfinite(high);
    // Its flame, under it, counts as a tenth more of its height.
    middle_ = found ? (low + high) * 0.5f - 0.05f * (high - low) - r->position().y : 0;
    height_ = found ? (high - low) * 1.1f : 0;
    measured_ = true;
  }
  // From the camera's own view at the launch, eased in over the flight's first `ease` seconds.
  const float k = ease > 1e-3f ? std::clamp(age_ / ease, 0.0f, 1.0f) : 1.0f;
  const float weight = k * k * (3 - 2 * k);
  age_ += engine::Time::deltaTime();
  const engine::Vector3 from = transform().position();
  const engine::Quaternion own = transform().rotation();
  const engine::Vector3 target = r->position() + engine::Vector3{0, middle_, 0};
  const float lift = std::max(0.0f, target.y - below - from.y);
  const float drop = std::max(0.0f, from.y - target.y - above);
  engine::Vector3 at = from + engine::Vector3{0, lift - drop, 0};
  const engine::Vector3 now = target - at;
  const float distance = glm::length(now);
  if (!std::isfinite(lift + drop) || !std::isfinite(distance) || distance < 1e-3f) return;
  // A rocket too tall for the view at the camera's distance is seen from farther back, so all of
  // it shows with room for its flame.
  const float tanHalf = std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 170.0f)) * 0.5f);
  const float back = std::max(0.0f, height_ / (2 * fill * tanHalf) - distance);
  at -= now / distance * back;
  // Turned towards the rocket as far as it takes to keep its middle within `offCentre` of the
  // view's centre line (the camera's own turn lags behind a fast climb).
  const engine::Vector3 forward = own * engine::Vector3{0, 0, 1};
  const engine::Vector3 toward = glm::normalize(target - at);
  const float off = std::acos(std::clamp(glm::dot(forward, toward), -1.0f, 1.0f));
  const float limit = glm::radians(offCentre);
  if (weight <= 0 || (lift <= 0 && drop <= 0 && back <= 0 && off <= limit)) {
    if (posed_) cam->ClearViewPose();
    posed_ = false;
    return;
  }
  engine::Quaternion turn = own;
  if (off > limit)
    turn = glm::slerp(engine::Quaternion{1, 0, 0, 0}, glm::rotation(forward, toward),
                      (off - limit) / off) *
           own;
  cam->SetViewPose(from + (at - from) * weight, glm::slerp(own, turn, weight));
  posed_ = true;
}

}  // namespace scenes

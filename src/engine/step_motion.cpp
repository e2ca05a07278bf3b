#include "engine/step_motion.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/ui.h"

namespace engine::detail {

StepMotion* g_stepMotion = nullptr;

void StepMotion::BeginStep() {
  ++step_;
  noting_.clear();
  g_stepMotion = this;
}

void StepMotion::Note(Transform& t) {
  if (t.motionStep_ == step_) return;
  t.motionStep_ = step_;
  Entry& e = noting_.emplace_back();
  e.transform = &t;
  e.parent = t.parent_;
  e.fromPosition = t.localPosition_;
  e.fromRotation = t.localRotation_;
}

void StepMotion::EndStep() {
  g_stepMotion = nullptr;
  moved_.clear();
  for (Entry& e : noting_) {
    Transform* t = e.transform.get();
    if (!t || t->parent_ != e.parent) continue;  // gone, or now in another parent's space
    // UI rects are laid out while the frame is drawn; a shifted pose must not be laid out.
    if (RectTransform::On(t->gameObject())) continue;
    e.toPosition = t->localPosition_;
    e.toRotation = t->localRotation_;
    const float distance = glm::length(e.toPosition - e.fromPosition);
    // |dot| is the cosine of half the turn: below cos 45 degrees the step turned more than 90.
    const float halfTurnCos = std::abs(glm::dot(e.fromRotation, e.toRotation));
    e.turns = e.toRotation != e.fromRotation;
    if (distance > kTeleportDistance || (e.turns && halfTurnCos < 0.70710678f)) continue;
    if (distance == 0.0f && !e.turns) continue;
    moved_.push_back(e);
  }
  noting_.clear();
}

void StepMotion::ShiftForDrawing(float fraction) {
  const float behind = 1.0f - fraction;
  for (Entry& e : moved_) {
    e.shifted = false;
    Transform* t = e.transform.get();
    if (!t || t->parent_ != e.parent) continue;
    e.savedPosition = t->localPosition_;
    e.savedRotation = t->localRotation_;
    t->localPosition_ = e.savedPosition - behind * (e.toPosition - e.fromPosition);
    if (e.turns) {
      // Undo the part of the step's turn not yet due, on top of whatever turned it since.
      const Quaternion due = glm::slerp(e.fromRotation, e.toRotation, fraction);
      t->localRotation_ = glm::normalize(due * glm::inverse(e.toRotation) * e.savedRotation);
    }
    t->Changed();
    e.shifted = true;
  }
}

void StepMotion::Restore() {
  for (Entry& e : moved_) {
    if (!e.shifted) continue;
    e.shifted = false;
    Transform* t = e.transform.get();
    if (!t) continue;
    t->localPosition_ = e.savedPosition;
    t->localRotation_ = e.savedRotation;
    t->Changed();
  }
}

}  // namespace engine::detail

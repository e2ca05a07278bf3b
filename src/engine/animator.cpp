/*
 * Holds an animator's named parameters and plays an object's clips; the two components share no
 * state. Animator keeps its values as floats in one list, and its typed getters and setters go
 * through Find, which checks name and type, while Set raises the change event. Animation tracks a
 * clip index and an unwrapped play time: Play starts both, Update feeds Advance, and Advance runs
 * the events passed, poses the object through the sampler and ends a finished Once clip.
 */
#include "engine/animator.h"

#include <cmath>

#include "engine/log.h"
#include "engine/time.h"

namespace engine {
namespace {

const char* TypeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}

}  // namespace

// ---------------------------------------------------------------- Animator

void Animator::AddParameter(std::string_view name, AnimatorParameterType type, float defaultValue) {
  // Stored values are normalised to their type: a bool or trigger becomes exactly 0 or 1, and an
  // int default of 2.7 becomes 2.
  if (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger)
    defaultValue = defaultValue != 0.0f ? 1.0f : 0.0f;
  if (type == AnimatorParameterType::Int) defaultValue = std::trunc(defaultValue);
  for (Param& p : params_)
    if (p.name == name) {
      // Redeclaring reuses the entry, which keeps names unique, so Find can stop at the first
      // match. It does not raise onParameterChanged.
      p.type = type;
      p.value = defaultValue;
      return;
    }
  params_.push_back({std::string(name), type, defaultValue});
}

// Ignores the type and logs nothing, so it can probe for a parameter that may not exist.
bool Animator::HasParameter(std::string_view name) const {
  for (const Param& p : params_)
    if (p.name == name) return true;
  return false;
}

const Animator::Param* Animator::Find(std::string_view name, AnimatorParameterType type,
                                      const char* op) const {
  for (const Param& p : params_) {
    if (p.name != name) continue;
    if (p.type == type) return &p;
    Debug::LogWarning(std::string(op) + ": parameter '" + std::string(name) +
                      "' of the animator on '" + this->name() + "' is a " + TypeName(p.type) +
                      ", not a " + TypeName(type) + ".");
    return nullptr;
  }
  Debug::LogWarning(std::string(op) + ": the animator on '" + this->name() +
                    "' has no parameter '" + std::string(name) + "'.");
  return nullptr;
}

// std::as_const selects the const overload; without it this function would call itself forever.
// The cast only restores the access this non-const object already gives.
Animator::Param* Animator::Find(std::string_view name, AnimatorParameterType type, const char* op) {
  return const_cast<Param*>(std::as_const(*this).Find(name, type, op));
}

void Animator::Set(std::string_view name, AnimatorParameterType type, float value, const char* op) {
  Param* p = Find(name, type, op);
  // Writing the value already held is silent, so setting a trigger that is still set raises no
  // second event.
  if (!p || p->value == value) return;
  // Stored before the event runs, so a listener that reads the parameter sees the new value.
  p->value = value;
  onParameterChanged.Invoke(p->name);
}

bool Animator::GetBool(std::string_view name) const {
  const Param* p = Find(name, AnimatorParameterType::Bool, "GetBool");
  return p && p->value != 0.0f;
}
void Animator::SetBool(std::string_view name, bool value) {
  Set(name, AnimatorParameterType::Bool, value ? 1.0f : 0.0f, "SetBool");
}

float Animator::GetFloat(std::string_view name) const {
  const Param* p = Find(name, AnimatorParameterType::Float, "GetFloat");
  return p ? p->value : 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
  // NaN never equals itself, so once stored it would defeat the unchanged check in Set and raise
  // the event on each further NaN write.
  if (std::isnan(value)) {
    Debug::LogWarning("SetFloat: '" + std::string(name) + "' of the animator on '" + this->name() +
                      "' was given a value that is not a number.");
    return;
  }
  Set(name, AnimatorParameterType::Float, value, "SetFloat");
}

int Animator::GetInteger(std::string_view name) const {
  const Param* p = Find(name, AnimatorParameterType::Int, "GetInteger");
  return p ? static_cast<int>(p->value) : 0;
}
void Animator::SetInteger(std::string_view name, int value) {
  Set(name, AnimatorParameterType::Int, static_cast<float>(value), "SetInteger");
}

void Animator::SetTrigger(std::string_view name) {
  Set(name, AnimatorParameterType::Trigger, 1.0f, "SetTrigger");
}
void Animator::ResetTrigger(std::string_view name) {
  Set(name, AnimatorParameterType::Trigger, 0.0f, "ResetTrigger");
}
bool Animator::GetTrigger(std::string_view name) const {
  const Param* p = Find(name, AnimatorParameterType::Trigger, "GetTrigger");
  return p && p->value != 0.0f;
}
bool Animator::ConsumeTrigger(std::string_view name) {
  Param* p = Find(name, AnimatorParameterType::Trigger, "ConsumeTrigger");
  if (!p || p->value == 0.0f) return false;
  // Cleared directly instead of through Set, so consuming a trigger does not raise
  // onParameterChanged, whereas ResetTrigger on a set trigger does.
  p->value = 0.0f;
  return true;
}

// ---------------------------------------------------------------- Animation

const AnimationClip* Animation::current() const {
  // clips is public and may shrink after Play, so the index is checked against its present size.
  return playing_ >= 0 && playing_ < static_cast<int>(clips.size()) ? &clips[playing_] : nullptr;
}

bool Animation::Play(std::string_view clip) {
  int index = -1;
  if (clip.empty()) {
    if (!clips.empty()) index = 0;
  } else {
    // The search runs to the end, so among clips of the same name the last one wins.
    for (size_t i = 0; i < clips.size(); ++i)
      if (clips[i].name == clip) index = static_cast<int>(i);
  }
  if (index < 0) {
    Debug::LogWarning("Animation on '" + name() + "' has no clip" +
                      (clip.empty() ? std::string() : " '" + std::string(clip) + "'") +
                      " to play.");
    // A failed request leaves the clip already playing, and its time, untouched.
    return false;
  }
  playing_ = index;
  time_ = 0.0f;
  const AnimationClip& c = clips[index];
  // Poses the object right away rather than at the next Update. Events at time zero also run here,
  // because Advance counts only times strictly after the previous position.
  if (c.sample) c.sample(gameObject(), 0.0f);
  for (const AnimationEvent& e : c.events)
    if (e.time <= 0.0f && e.function) e.function();
  return true;
}

void Animation::Stop() {
  playing_ = -1;
  time_ = 0.0f;
}

bool Animation::IsPlaying(std::string_view clip) const {
  const AnimationClip* c = current();
  return c && c->name == clip;
}

void Animation::OnEnable() {
  // A clip frozen by disabling keeps its index and time, so it resumes instead of restarting.
  // After Stop, or once a Once clip has finished, enabling starts the default clip again.
  if (playAutomatically && !isPlaying() && !clips.empty()) Play();
}

// Maps play time into the clip. With a length of 2 and t = 2.5, Loop gives 0.5, PingPong 1.5 on
// its way back, and Once and ClampForever hold at 2.
float Animation::Wrapped(const AnimationClip& c, float t) const {
  float len = c.length;
  if (!(len > 0.0f)) return 0.0f;
  switch (c.wrapMode) {
    case WrapMode::Loop:
      return Mathf::Repeat(t, len);
    case WrapMode::PingPong:
      return Mathf::PingPong(t, len);
    case WrapMode::Once:
    case WrapMode::ClampForever:
      break;
  }
  return Mathf::Clamp(t, 0.0f, len);
}

void Animation::Update() {
  Advance(Time::deltaTime() * speed);
}

void Animation::Advance(float dt) {
  const AnimationClip* c = current();
  // A zero, negative or NaN step does nothing, so a negative speed holds the clip still rather
  // than playing it backwards.
  if (!c || !(dt > 0.0f)) return;
  int index = playing_;
  float before = time_;
  time_ += dt;
  float len = c->length > 0.0f ? c->length : 0.0f;
  // Events fire when playback passes them; for repeating clips, on every cycle.
  if (!c->events.empty()) {
    bool repeats = (c->wrapMode == WrapMode::Loop || c->wrapMode == WrapMode::PingPong) && len > 0;
    // A ping-pong cycle is the trip out and back, hence twice the length.
    float period = c->wrapMode == WrapMode::PingPong ? 2 * len : len;
    for (const AnimationEvent& e : c->events) {
      if (!e.function) continue;
      if (!repeats) {
        if (e.time > before && e.time <= time_) e.function();
      } else {
        // Times within the period at which the event sits (twice per round trip for ping-pong).
        bool twice = c->wrapMode == WrapMode::PingPong && e.time > 0 && e.time < len;
        // With length 1, an event at 0.25 gets marks 0.25 and 1.75 in a period of 2. The -1 stands
        // for no second mark and is skipped below.
        float marks[2] = {e.time, twice ? 2 * len - e.time : -1.0f};
        for (float mark : marks) {
          if (mark < 0 || mark >= period) continue;
          // Finds the first cycle whose mark is not before the old position. Moving from 1.5 to
          // 2.5 with mark 0.25 and period 2 gives k = 1, so the event runs at 2.25. The loop then
          // adds periods, so a long frame runs it once per cycle passed. A mark exactly on the old
          // position was handled in the previous step, hence the strict test.
          float k = std::ceil((before - mark) / period);
          for (float at = mark + k * period; at <= time_; at += period)
            if (at > before) e.function();
        }
      }
      // Returning here keeps the old clip from posing the object or stopping playback after an
      // event has stopped it or started another clip.
      if (playing_ != index) return;  // an event changed the playback
    }
  }
  if (c->sample) c->sample(gameObject(), Wrapped(*c, time_));
  // Stops after the final sample, so the object keeps its end pose. ClampForever holds the same
  // pose but still counts as playing.
  if (c->wrapMode == WrapMode::Once && time_ >= len) Stop();
}

}  // namespace engine

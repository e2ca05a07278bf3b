// Animation as a model. Two components:
//  - Animator: a controller's named parameters (bool, float, int, trigger). Game code sets and
//    reads them; scene code may react through onParameterChanged (for example to pose a model).
//    Parameters are declared by the scene (AddParameter); setting or reading an undeclared
//    parameter, or one of another type, logs a warning and changes nothing (reads give the
//    type's default), because that is always a naming mistake in the scene or the code.
//    A trigger stays set until ResetTrigger or until scene code consumes it (ConsumeTrigger).
//    While the Animator is disabled parameters can still be set; `speed` scales its time.
//  - Animation: plays named clips. A clip is scene data: a length, a wrap mode, an optional
//    sampler that poses the object at a clip time, and events that run when playback passes
//    their time. Playback advances in Update on game time times `speed` and only while the
//    component is enabled on an active object, so switching it off freezes the pose where it is
//    and switching it on again continues. With playAutomatically, becoming enabled plays the
//    default clip (the first) unless something is already playing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"

namespace engine {

enum class AnimatorParameterType : uint8_t { Float, Int, Bool, Trigger };

class Animator : public Component {
 public:
  Animator() { SetNoUpdate(); }
  float speed = 1.0f;
  Event<const std::string&> onParameterChanged;  // runs when a value actually changes

  // Declares a parameter (again: resets its type and value).
  void AddParameter(std::string_view name, AnimatorParameterType type, float defaultValue = 0.0f);
  bool HasParameter(std::string_view name) const;
  int parameterCount() const { return static_cast<int>(params_.size()); }

  bool GetBool(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  int GetInteger(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetTrigger(std::string_view name) const;
  // True (and clears it) when the trigger was set.
  bool ConsumeTrigger(std::string_view name);

 private:
  struct Param {
    std::string name;
    AnimatorParameterType type;
    float value;
  };
  Param* Find(std::string_view name, AnimatorParameterType type, const char* op);
  const Param* Find(std::string_view name, AnimatorParameterType type, const char* op) const;
  void Set(std::string_view name, AnimatorParameterType type, float value, const char* op);
  std::vector<Param> params_;
};

enum class WrapMode : uint8_t { Once, Loop, PingPong, ClampForever };

struct AnimationEvent {
  float time = 0.0f;  // clip seconds
  std::function<void()> function;
};

struct AnimationClip {
  std::string name;
  float length = 1.0f;  // seconds
  WrapMode wrapMode = WrapMode::Once;
  // Poses the object at clip time t (0..length), already wrapped.
  std::function<void(GameObject&, float t)> sample;
  std::vector<AnimationEvent> events;
};

class Animation : public Component {
 public:
  std::vector<AnimationClip> clips;  // the first is the default clip
  bool playAutomatically = true;
  float speed = 1.0f;

  // Plays `clip` (the default clip when empty) from its start; false and a log line if unknown.
  bool Play(std::string_view clip = {});
  void Stop();
  bool isPlaying() const { return playing_ >= 0; }
  bool IsPlaying(std::string_view clip) const;
  // Clip seconds played since Play (unwrapped).
  float time() const { return time_; }
  const AnimationClip* current() const;
  void AddClip(AnimationClip clip) { clips.push_back(std::move(clip)); }

  void OnEnable() override;
  void Update() override;

 private:
  void Advance(float dt);
  float Wrapped(const AnimationClip& c, float t) const;
  int playing_ = -1;
  float time_ = 0.0f;
};

}  // namespace engine

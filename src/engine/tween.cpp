/*
 * Turns the free tween functions into calls on TweenSystem, which does the work; no tween state is
 * kept here. Functions that create a tween reach the system through TweenSystem::Get and wrap the
 * result in a Tween or Sequence. Calls on an existing handle, and queries by target, use
 * TweenSystem::Find and fall back to doing nothing or to a neutral answer when it gives null. The
 * transform functions mainly choose a Channel, which names the property and its space, and the
 * axes to drive.
 */
#include "engine/tween.h"

#include "engine/game_object.h"
#include "engine/tween_system.h"

namespace engine::tween {
namespace {
using Kind = TweenSystem::Kind;
using Channel = TweenSystem::Channel;

TweenSystem& System() {
  return TweenSystem::Get();
}

Tween Vec(Channel channel, Transform& target, const Vector3& end, float seconds,
          uint8_t axes = TweenSystem::kAllAxes) {
  return Tween(System().MakeTransformTween(Kind::Vector, channel, target, end, seconds, axes));
}

// axis is 0, 1 or 2; it picks the vector's component and the mask bit. MoveY to 5 passes (0, 5, 0)
// with mask 1 << 1 = 2, so the zeros for x and z are filler, not end values.
Tween Axis(Channel channel, Transform& target, int axis, float end, float seconds) {
  Vector3 v(0);
  v[axis] = end;
  return Vec(channel, target, v, seconds, static_cast<uint8_t>(1 << axis));
}
}  // namespace

// ---- handle calls: a stale handle, or no launch, does nothing ----

namespace detail {
// The expression is evaluated only when a system exists, so otherwise a callback is not even moved
// from. The macro declares its own s, which would hide a caller's variable of that name, and it
// ends in an open if, to which a following else would bind.
#define VOLTLIFT_TWEEN_CALL(expr) \
  if (TweenSystem* s = TweenSystem::Find()) s->expr

bool IsActive(Id id) {
  TweenSystem* s = TweenSystem::Find();
  return s && s->IsActive(id);
}
bool IsPlaying(Id id) {
  TweenSystem* s = TweenSystem::Find();
  return s && s->IsPlaying(id);
}
// A result of 0 can also mean that there is no launch, so it does not prove that the tween has no
// length.
float Duration(Id id) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->Duration(id) : 0.0f;
}
void SetEase(Id id, Ease ease) {
  VOLTLIFT_TWEEN_CALL(SetEase(id, ease));
}
void SetDelay(Id id, float seconds) {
  VOLTLIFT_TWEEN_CALL(SetDelay(id, seconds));
}
void SetRealTime(Id id, bool realTime) {
  VOLTLIFT_TWEEN_CALL(SetRealTime(id, realTime));
}
void SetLoops(Id id, int count, LoopMode mode) {
  VOLTLIFT_TWEEN_CALL(SetLoops(id, count, mode));
}
// The system takes the target and its game object separately. Here both are the same; the
// Component overload passes the component and the object it belongs to.
void SetTarget(Id id, const GameObject& target) {
  VOLTLIFT_TWEEN_CALL(SetTarget(id, target, target));
}
void SetTarget(Id id, const Component& target) {
  VOLTLIFT_TWEEN_CALL(SetTarget(id, target, target.gameObject()));
}
void SetRelative(Id id, bool relative) {
  VOLTLIFT_TWEEN_CALL(SetRelative(id, relative));
}
void OnUpdate(Id id, std::function<void()> callback) {
  VOLTLIFT_TWEEN_CALL(SetOnUpdate(id, std::move(callback)));
}
void OnComplete(Id id, std::function<void()> callback) {
  VOLTLIFT_TWEEN_CALL(SetOnComplete(id, std::move(callback)));
}
void ChangeEndValue(Id id, const Vector3& end, bool restart) {
  VOLTLIFT_TWEEN_CALL(ChangeEndValue(id, end, restart));
}
void ChangeEndValue(Id id, float end, bool restart) {
  VOLTLIFT_TWEEN_CALL(ChangeEndValue(id, end, restart));
}
void Pause(Id id, bool paused) {
  VOLTLIFT_TWEEN_CALL(SetPaused(id, paused));
}
void Kill(Id id, bool complete) {
  VOLTLIFT_TWEEN_CALL(Kill(id, complete));
}
// The 0 fills the time argument, which carries a real value only for Place::Insert.
void Append(Id sequence, Id member) {
  VOLTLIFT_TWEEN_CALL(Add(sequence, TweenSystem::Place::Append, 0, member));
}
void Join(Id sequence, Id member) {
  VOLTLIFT_TWEEN_CALL(Add(sequence, TweenSystem::Place::Join, 0, member));
}
void Insert(Id sequence, float atSeconds, Id member) {
  VOLTLIFT_TWEEN_CALL(Add(sequence, TweenSystem::Place::Insert, atSeconds, member));
}
void Prepend(Id sequence, Id member) {
  VOLTLIFT_TWEEN_CALL(Add(sequence, TweenSystem::Place::Prepend, 0, member));
}
void AppendInterval(Id sequence, float seconds) {
  // The flag chooses the end of the sequence: false adds the gap at the back, true at the front.
  VOLTLIFT_TWEEN_CALL(AddInterval(sequence, seconds, false));
}
void PrependInterval(Id sequence, float seconds) {
  VOLTLIFT_TWEEN_CALL(AddInterval(sequence, seconds, true));
}
void AppendCallback(Id sequence, std::function<void()> callback) {
  VOLTLIFT_TWEEN_CALL(AddCallback(sequence, TweenSystem::Place::Append, 0, std::move(callback)));
}
void InsertCallback(Id sequence, float atSeconds, std::function<void()> callback) {
  VOLTLIFT_TWEEN_CALL(
      AddCallback(sequence, TweenSystem::Place::Insert, atSeconds, std::move(callback)));
}
#undef VOLTLIFT_TWEEN_CALL
}  // namespace detail

// ---- transform tweens ----

Tween Move(Transform& t, const Vector3& end, float s) {
  return Vec(Channel::Position, t, end, s);
}
Tween LocalMove(Transform& t, const Vector3& end, float s) {
  return Vec(Channel::LocalPosition, t, end, s);
}
Tween MoveX(Transform& t, float end, float s) {
  return Axis(Channel::Position, t, 0, end, s);
}
Tween MoveY(Transform& t, float end, float s) {
  return Axis(Channel::Position, t, 1, end, s);
}
Tween MoveZ(Transform& t, float end, float s) {
  return Axis(Channel::Position, t, 2, end, s);
}
Tween LocalMoveX(Transform& t, float end, float s) {
  return Axis(Channel::LocalPosition, t, 0, end, s);
}
Tween LocalMoveY(Transform& t, float end, float s) {
  return Axis(Channel::LocalPosition, t, 1, end, s);
}
Tween LocalMoveZ(Transform& t, float end, float s) {
  return Axis(Channel::LocalPosition, t, 2, end, s);
}

Tween Jump(Transform& t, const Vector3& end, float power, int jumps, float s) {
  return Tween(System().MakeJump(Channel::Position, t, end, power, jumps, s));
}
Tween LocalJump(Transform& t, const Vector3& end, float power, int jumps, float s) {
  return Tween(System().MakeJump(Channel::LocalPosition, t, end, power, jumps, s));
}

Tween Rotate(Transform& t, const Vector3& endDegrees, float s, RotateMode mode) {
  return Tween(System().MakeRotate(Channel::Rotation, t, endDegrees, s, mode));
}
Tween LocalRotate(Transform& t, const Vector3& endDegrees, float s, RotateMode mode) {
  return Tween(System().MakeRotate(Channel::LocalRotation, t, endDegrees, s, mode));
}

Tween Scale(Transform& t, const Vector3& end, float s) {
  return Vec(Channel::Scale, t, end, s);
}
// One number becomes the end value on all three axes: 1.5 gives (1.5, 1.5, 1.5), so an unevenly
// scaled object is driven to an even scale.
Tween Scale(Transform& t, float end, float s) {
  return Vec(Channel::Scale, t, Vector3(end), s);
}
Tween ScaleX(Transform& t, float end, float s) {
  return Axis(Channel::Scale, t, 0, end, s);
}
Tween ScaleY(Transform& t, float end, float s) {
  return Axis(Channel::Scale, t, 1, end, s);
}
Tween ScaleZ(Transform& t, float end, float s) {
  return Axis(Channel::Scale, t, 2, end, s);
}

Tween PunchScale(Transform& t, const Vector3& strength, float s, int vibrato, float elasticity) {
  return Tween(System().MakePunch(Channel::Scale, t, strength, s, vibrato, elasticity));
}
// This works on the local position, whereas Move uses the world one, so strength is measured in
// the parent's space. PunchRotation, ShakePosition and ShakeRotation use local channels too.
Tween PunchPosition(Transform& t, const Vector3& strength, float s, int vibrato, float elasticity) {
  return Tween(System().MakePunch(Channel::LocalPosition, t, strength, s, vibrato, elasticity));
}
Tween PunchRotation(Transform& t, const Vector3& strength, float s, int vibrato, float elasticity) {
  return Tween(System().MakePunch(Channel::LocalRotation, t, strength, s, vibrato, elasticity));
}

Tween ShakeScale(Transform& t, float s, const Vector3& strength, int vibrato, float randomness,
                 bool fadeOut) {
  return Tween(System().MakeShake(Channel::Scale, t, strength, s, vibrato, randomness, fadeOut));
}
// Time comes before strength here, but after it in MakeShake. Both are floats in this overload, so
// swapped arguments still compile. With s = 0.5 and strength = 2 it shakes for 0.5 seconds at (2,
// 2, 2).
Tween ShakeScale(Transform& t, float s, float strength, int vibrato, float randomness,
                 bool fadeOut) {
  return ShakeScale(t, s, Vector3(strength), vibrato, randomness, fadeOut);
}
Tween ShakePosition(Transform& t, float s, const Vector3& strength, int vibrato, float randomness,
                    bool fadeOut) {
  return Tween(
      System().MakeShake(Channel::LocalPosition, t, strength, s, vibrato, randomness, fadeOut));
}
Tween ShakeRotation(Transform& t, float s, const Vector3& strength, int vibrato, float randomness,
                    bool fadeOut) {
  return Tween(
      System().MakeShake(Channel::LocalRotation, t, strength, s, vibrato, randomness, fadeOut));
}

// ---- values and time ----

Tween Float(float from, float to, float seconds, std::function<void(float)> setter) {
  return Tween(System().MakeFloat(from, to, seconds, std::move(setter)));
}
Tween To(std::function<float()> getter, std::function<void(float)> setter, float to,
         float seconds) {
  return Tween(System().MakeFloatTo(std::move(getter), std::move(setter), to, seconds));
}
// The lambdas keep the address of value, not a copy, so value must stay in place for as long as
// the tween can run: a field of owner fits, a local variable that goes out of scope does not.
// Making owner the target gives KillTweensOf and IsTweening something to find this tween by.
Tween To(Component& owner, float& value, float to, float seconds) {
  float* p = &value;
  return Tween(System().MakeFloatTo([p] { return *p; }, [p](float v) { *p = v; }, to, seconds))
      .SetTarget(owner);
}
Tween Delay(float seconds, std::function<void()> callback) {
  return Tween(System().MakeDelay(seconds, std::move(callback)));
}
Sequence NewSequence() {
  return Sequence(System().MakeSequence());
}

// ---- the launch's tweens ----

int KillTweensOf(const GameObject& target, bool complete) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->KillTweensOf(target.GetInstanceID(), true, complete) : 0;
}
int KillTweensOf(const Component& target, bool complete) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->KillTweensOf(target.GetInstanceID(), false, complete) : 0;
}
bool IsTweening(const GameObject& target) {
  TweenSystem* s = TweenSystem::Find();
  return s && s->IsTweening(target.GetInstanceID(), true);
}
bool IsTweening(const Component& target) {
  TweenSystem* s = TweenSystem::Find();
  return s && s->IsTweening(target.GetInstanceID(), false);
}
int KillAll(bool complete) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->KillAll(complete) : 0;
}
int ActiveCount() {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->ActiveCount() : 0;
}
void SetDefaultEase(Ease ease) {
  System().SetDefaultEase(ease);
}
// Can be asked without a launch and then answers OutQuad, while SetDefaultEase goes through Get
// because it needs a system to store the value in.
Ease DefaultEase() {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->defaultEase() : Ease::OutQuad;
}

}  // namespace engine::tween

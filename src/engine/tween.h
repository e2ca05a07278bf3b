// Tweens: timed animations of transforms and values, played by the launch's tween system once per
// frame, after routines and before LateUpdate.
//
//   tween::Move(transform, end, 0.5f).SetEase(Ease::OutBack).OnComplete([this] { Land(); });
//   tween::NewSequence().Append(tween::MoveX(t, x, 0.2f)).Join(tween::MoveY(t, y, 0.2f))
//                       .AppendInterval(0.1f).AppendCallback([] { Haptic(); });
//
// Callers may rely on:
//  - Playing. A tween plays as soon as it is made. It advances by the time that passes after it
//    was made: one made during a frame before the tween phase takes its first step in that phase,
//    at time 0 (so does one made by a tween callback during that phase); one made later (or
//    between frames) takes its first step in the next frame.
//  - Start values are read when the tween starts, after its delay (a sequence starts each member
//    when its turn comes), so tweens chained by delay or in a sequence continue from one another.
//  - Ends. When its time is up a tween writes its end value exactly (jumps land exactly, punches
//    and shakes return exactly to the start) and then its completion callback runs, once.
//    Kill(true) does the same at once (end value, completion callback, no update callback);
//    Kill(false) stops it where it is, with no callback. A completed or killed tween is gone.
//  - The update callback runs after every step while the tween runs, the first (time 0) and the
//    last (end value) included; never while it waits out its delay or is paused.
//  - Targets. A transform tween targets its transform; Float, Delay and sequences have no target
//    unless given one with SetTarget (a sequence also counts the targets of its members). A tween
//    whose target (or any target of a sequence) has been destroyed dies at its next step, quietly:
//    no callback, no log line. Give a Float a target whenever its setter reaches into an object.
//  - Scene changes. Tweens with no target at all are killed (without completing) when the scene
//    unloads, since their callbacks usually reach into that scene; targeted tweens live as long as
//    their targets, so tweens of objects that survive loads keep playing.
//  - Time. Tweens run on game time (Time::deltaTime(), so timeScale applies and 0 freezes them);
//    SetRealTime() makes one run on unscaled frame time.
//  - Order. Tweens step in creation order, so of two tweens writing the same value the newer wins.
//  - Handles are small values (an index and a serial). Once the tween is gone every query reads
//    inactive and every call does nothing, so stale handles are harmless. Making, killing or
//    completing tweens (this one included) from inside any tween callback is safe; replacing a
//    callback from inside itself is safe too.
//  - A callback that throws is logged; the tween goes on.
//  - Cost. Tween records are pooled: stepping running tweens allocates nothing. Making a tween
//    allocates only when the pool grows (512 records at a time, kept for the launch) or for a
//    callback whose capture is larger than std::function's inline buffer.
//
// Eases: every tween gets the default ease when made (DefaultEase(), OutQuad at each launch) unless
// SetEase says otherwise. Punch and shake follow their own envelope and ignore the ease; so do
// sequences and delays (a sequence runs its members on its own linear clock).
#pragma once

#include <cstdint>
#include <functional>

#include "engine/ease.h"
#include "engine/mathf.h"

namespace engine {

class Object;
class GameObject;
class Component;
class Transform;

namespace tween {

using engine::Ease;  // tween::Ease::OutQuad reads naturally next to tween::Move

enum class LoopMode : uint8_t {
  Restart,  // every loop runs start -> end again
  Yoyo,     // odd loops run back end -> start
};

enum class RotateMode : uint8_t {
  Shortest,     // the shortest turn to the end orientation (at most 180 degrees)
  EulerAngles,  // each Euler angle runs from its current value to the given one, so (0, 720, 0)
                // spins twice about Y
};

class Tween;
class Sequence;

namespace detail {
struct Id {
  uint32_t index = 0;
  uint32_t serial = 0;  // 0 never names a tween
};
bool IsActive(Id id);
bool IsPlaying(Id id);
float Duration(Id id);
void SetEase(Id id, Ease ease);
void SetDelay(Id id, float seconds);
void SetRealTime(Id id, bool realTime);
void SetLoops(Id id, int count, LoopMode mode);
void SetTarget(Id id, const GameObject& target);
void SetTarget(Id id, const Component& target);
void SetRelative(Id id, bool relative);
void OnUpdate(Id id, std::function<void()> callback);
void OnComplete(Id id, std::function<void()> callback);
void ChangeEndValue(Id id, const Vector3& end, bool restart);
void ChangeEndValue(Id id, float end, bool restart);
void Pause(Id id, bool paused);
void Kill(Id id, bool complete);
void Append(Id sequence, Id member);
void Join(Id sequence, Id member);
void Insert(Id sequence, float atSeconds, Id member);
void Prepend(Id sequence, Id member);
void AppendInterval(Id sequence, float seconds);
void PrependInterval(Id sequence, float seconds);
void AppendCallback(Id sequence, std::function<void()> callback);
void InsertCallback(Id sequence, float atSeconds, std::function<void()> callback);
}  // namespace detail

// Calls shared by Tween and Sequence handles; each setter returns the handle for chaining.
template <class Self>
class Handle {
 public:
  // The tween exists: not yet completed or killed (a member of a sequence: its sequence lives and
  // it has not finished its part).
  bool IsActive() const { return detail::IsActive(id_); }
  // Active and not paused (waiting out a delay counts as playing).
  bool IsPlaying() const { return detail::IsPlaying(id_); }
  // Seconds of one loop, without the delay; a sequence: its whole length. 0 when inactive.
  float Duration() const { return detail::Duration(id_); }

  Self SetEase(Ease ease) const { return Do(detail::SetEase, ease); }
  // Waits `seconds` (of the tween's own clock) before starting. Set it before the first step.
  Self SetDelay(float seconds) const { return Do(detail::SetDelay, seconds); }
  // Unscaled frame time instead of game time (members of a sequence follow their sequence).
  Self SetRealTime(bool realTime = true) const { return Do(detail::SetRealTime, realTime); }
  // `count` plays in all (-1: forever). Not for sequences, nor for members of one after adding.
  Self SetLoops(int count, LoopMode mode = LoopMode::Restart) const {
    detail::SetLoops(id_, count, mode);
    return self();
  }
  // Ties a Float, Delay or sequence to an object: it dies quietly with it and KillTweensOf finds
  // it. Transform tweens already target their transform.
  Self SetTarget(const GameObject& target) const {
    detail::SetTarget(id_, target);
    return self();
  }
  Self SetTarget(const Component& target) const {
    detail::SetTarget(id_, target);
    return self();
  }
  Self OnUpdate(std::function<void()> callback) const {
    detail::OnUpdate(id_, std::move(callback));
    return self();
  }
  Self OnComplete(std::function<void()> callback) const {
    detail::OnComplete(id_, std::move(callback));
    return self();
  }
  Self Pause() const { return Do(detail::Pause, true); }
  Self Play() const { return Do(detail::Pause, false); }
  // complete = true: end value and completion callback now; false: stop where it is, silently.
  // A member of a sequence is killed through its sequence.
  void Kill(bool complete = false) const { detail::Kill(id_, complete); }
  // Kill(true): jump to the end now and run the completion callback.
  void Complete() const { detail::Kill(id_, true); }

  detail::Id id() const { return id_; }
  friend bool operator==(const Handle& a, const Handle& b) {
    return a.id_.index == b.id_.index && a.id_.serial == b.id_.serial;
  }

 protected:
  Handle() = default;
  explicit Handle(detail::Id id) : id_(id) {}
  template <class F, class A>
  Self Do(F f, A a) const {
    f(id_, a);
    return self();
  }
  Self self() const { return static_cast<const Self&>(*this); }
  detail::Id id_;
};

// A running (or finished) tween. Default-constructed: names nothing, reads inactive.
class Tween : public Handle<Tween> {
 public:
  Tween() = default;
  explicit Tween(detail::Id id) : Handle(id) {}

  // Re-aims a running tween at a new end value: moves, jumps, scalings and rotations (Euler
  // degrees) take a vector; Float and the single-axis moves and scalings take a float.
  // restart = false keeps its start and its clock, so it carries on smoothly towards the new end;
  // restart = true starts it again from the current value with its full duration (its delay is
  // not repeated). Safe from its own update callback, where a restart also stops it from
  // completing in that step. Not for punch, shake, delays or sequences. To re-aim from its own
  // callback, make the tween first and then set the callback capturing the handle by value:
  //   tween::Tween m = tween::Move(icon, goal, 0.2f);
  //   m.OnUpdate([m, this] { if (TooFar()) m.ChangeEndValue(Goal(), true); });
  Tween ChangeEndValue(const Vector3& end, bool restart = false) const {
    detail::ChangeEndValue(id_, end, restart);
    return *this;
  }
  Tween ChangeEndValue(float end, bool restart = false) const {
    detail::ChangeEndValue(id_, end, restart);
    return *this;
  }
  // Moves, scalings and jumps: the end given is an offset from the start value (read when the
  // tween starts). Set it before the first step. ChangeEndValue later takes an absolute end.
  Tween SetRelative(bool relative = true) const {
    detail::SetRelative(id_, relative);
    return *this;
  }
};

// A timeline of tweens and callbacks. Build it in the frame it is made: once it has taken its
// first step it refuses further members (with a warning). A tween added to a sequence is played
// by it: it must be fresh (not yet stepped, not in another sequence, not looping forever); its own
// delay and loops count towards its span; pause or kill it through the sequence.
// Members step in order of their start times, so a long frame that crosses several of them still
// finishes each before the next one reads its start. Kill(true) on a sequence brings every member
// left to its end in that order, running the callbacks not yet run, then the sequence's own.
class Sequence : public Handle<Sequence> {
 public:
  Sequence() = default;
  explicit Sequence(detail::Id id) : Handle(id) {}
  operator Tween() const { return Tween(id_); }

  // After everything added so far.
  Sequence Append(const Tween& t) const { return With(detail::Append, t); }
  // At the same time as the last appended or inserted member.
  Sequence Join(const Tween& t) const { return With(detail::Join, t); }
  // At `atSeconds` from the start of the sequence.
  Sequence Insert(float atSeconds, const Tween& t) const {
    detail::Insert(id_, atSeconds, t.id());
    return *this;
  }
  // Before everything added so far, which moves later by its span.
  Sequence Prepend(const Tween& t) const { return With(detail::Prepend, t); }
  Sequence AppendInterval(float seconds) const {
    detail::AppendInterval(id_, seconds);
    return *this;
  }
  Sequence PrependInterval(float seconds) const {
    detail::PrependInterval(id_, seconds);
    return *this;
  }
  // Runs `callback` once when the timeline reaches the end of what was added so far.
  Sequence AppendCallback(std::function<void()> callback) const {
    detail::AppendCallback(id_, std::move(callback));
    return *this;
  }
  Sequence InsertCallback(float atSeconds, std::function<void()> callback) const {
    detail::InsertCallback(id_, atSeconds, std::move(callback));
    return *this;
  }

 private:
  template <class F>
  Sequence With(F f, const Tween& t) const {
    f(id_, t.id());
    return *this;
  }
};

// ---- transform tweens (seconds <= 0 completes at the first step) ----

// Position to `end`, world or local (parent) space.
Tween Move(Transform& target, const Vector3& end, float seconds);
Tween LocalMove(Transform& target, const Vector3& end, float seconds);
// One axis only; the other axes stay free for other tweens or code.
Tween MoveX(Transform& target, float end, float seconds);
Tween MoveY(Transform& target, float end, float seconds);
Tween MoveZ(Transform& target, float end, float seconds);
Tween LocalMoveX(Transform& target, float end, float seconds);
Tween LocalMoveY(Transform& target, float end, float seconds);
Tween LocalMoveZ(Transform& target, float end, float seconds);

// Position to `end` in `jumps` hops (at least 1) of `power` height above the straight line from
// start to end (world up, or the parent's up for LocalJump). The ease applies to the travel along
// the line; each hop is a parabola in time. Lands exactly on `end`.
Tween Jump(Transform& target, const Vector3& end, float power, int jumps, float seconds);
Tween LocalJump(Transform& target, const Vector3& end, float power, int jumps, float seconds);

// Orientation to the Euler angles `endDegrees`, world or local.
Tween Rotate(Transform& target, const Vector3& endDegrees, float seconds,
             RotateMode mode = RotateMode::Shortest);
Tween LocalRotate(Transform& target, const Vector3& endDegrees, float seconds,
                  RotateMode mode = RotateMode::Shortest);

// Local scale to `end`.
Tween Scale(Transform& target, const Vector3& end, float seconds);
Tween Scale(Transform& target, float end, float seconds);  // uniform
Tween ScaleX(Transform& target, float end, float seconds);
Tween ScaleY(Transform& target, float end, float seconds);
Tween ScaleZ(Transform& target, float end, float seconds);

// Punch: a decaying oscillation around the start value, first towards start + strength, then
// back, `vibrato` oscillations in all; elasticity 0..1 is how far it swings past the start on the
// way back (0: never, 1: as far as towards). Returns exactly to the start.
Tween PunchScale(Transform& target, const Vector3& strength, float seconds, int vibrato = 10,
                 float elasticity = 1.0f);
Tween PunchPosition(Transform& target, const Vector3& strength, float seconds, int vibrato = 10,
                    float elasticity = 1.0f);  // local position
Tween PunchRotation(Transform& target, const Vector3& strengthDegrees, float seconds,
                    int vibrato = 10, float elasticity = 1.0f);  // local, Euler offsets

// Shake: `vibrato` random offsets of up to `strength` per axis, each roughly opposite to the last
// (within `randomness` degrees, 0..180), optionally fading out, then back exactly to the start.
// The offsets come from engine::Random, so a seeded launch shakes the same every time.
Tween ShakeScale(Transform& target, float seconds, const Vector3& strength, int vibrato = 10,
                 float randomness = 90.0f, bool fadeOut = true);
Tween ShakeScale(Transform& target, float seconds, float strength = 1.0f, int vibrato = 10,
                 float randomness = 90.0f, bool fadeOut = true);
Tween ShakePosition(Transform& target, float seconds, const Vector3& strength, int vibrato = 10,
                    float randomness = 90.0f, bool fadeOut = true);  // local position
Tween ShakeRotation(Transform& target, float seconds, const Vector3& strengthDegrees,
                    int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);  // local

// ---- values and time ----

// Calls `setter` with the eased value from `from` to `to` at every step.
Tween Float(float from, float to, float seconds, std::function<void(float)> setter);
// From the value `getter` reads when the tween starts, to `to`.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, float seconds);
// Animates a float that lives in `owner` (a field of the component); the tween targets `owner`,
// so it dies with it instead of writing into freed memory.
Tween To(Component& owner, float& value, float to, float seconds);
// Runs `callback` once after `seconds` (its completion callback; OnComplete replaces it).
Tween Delay(float seconds, std::function<void()> callback);
Sequence NewSequence();

// ---- the launch's tweens ----

// Kills every tween whose target is `target` (for a GameObject: the object itself or any of its
// components), and every sequence holding such a tween. Returns how many (top-level) were killed.
int KillTweensOf(const GameObject& target, bool complete = false);
int KillTweensOf(const Component& target, bool complete = false);
bool IsTweening(const GameObject& target);
bool IsTweening(const Component& target);
int KillAll(bool complete = false);
// Tweens and sequences that are active (members of sequences not counted).
int ActiveCount();

void SetDefaultEase(Ease ease);
Ease DefaultEase();

}  // namespace tween
}  // namespace engine

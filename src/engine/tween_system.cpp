/*
 * Steps tweens once per frame from a pool of records that other code names by index and serial.
 * Making a tween takes a record and appends it to the active list; each pass adds the frame time,
 * and Advance handles the delay, reads start values, writes the eased value and runs callbacks. A
 * sequence is a record too, with its members linked in order of start time and advanced on its
 * clock. Killing only marks a record dead; its slot is reused after a later Flush, so a callback
 * may kill tweens while the lists are being walked.
 */
#include "engine/tween_system.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"

namespace engine::tween {
namespace {

// Identity only, never behaviour: one counter for the whole process, so a handle kept from an
// ended launch can never name a tween of a later one.
uint32_t g_nextSerial = 1;
// Zero is skipped when the counter wraps, because a serial of 0 means "no tween" in a handle and
// in a released record.
uint32_t NextSerial() {
  uint32_t serial = g_nextSerial++;
  if (g_nextSerial == 0) g_nextSerial = 1;
  return serial;
}

// Seconds. Frame times are summed in double from float steps; this absorbs their rounding so a
// 1 s tween ends on the 60th frame at 60 Hz, not the 61st.
constexpr double kEpsilon = 1e-6;
constexpr double kTwoPi = 6.283185307179586;

using Channel = TweenSystem::Channel;
using Kind = TweenSystem::Kind;

// The factor is not clamped, so an ease that leaves 0..1 carries the value past its start or end.
Vector3 Mix(const Vector3& a, const Vector3& b, float e) {
  // Exact at both ends: a * 1 + b * 0 == a and a * 0 + b * 1 == b.
  return a * (1.0f - e) + b * e;
}

// Rotations are read as Euler degrees here; tweens that need a quaternion use ReadRotation
// instead.
Vector3 ReadVector(const Transform& t, Channel c) {
  switch (c) {
    case Channel::Position:
      return t.position();
    case Channel::LocalPosition:
      return t.localPosition();
    case Channel::Rotation:
      return t.eulerAngles();
    case Channel::LocalRotation:
      return t.localEulerAngles();
    case Channel::Scale:
      return t.localScale();
    case Channel::None:
      break;
  }
  return Vector3(0);
}

inline void WriteVector(Transform& t, Channel c, const Vector3& v) {
  switch (c) {
    case Channel::Position:
      t.SetPosition(v);
      break;
    case Channel::LocalPosition:
      t.SetLocalPosition(v);
      break;
    case Channel::Rotation:
      t.SetEulerAngles(v);
      break;
    case Channel::LocalRotation:
      t.SetLocalEulerAngles(v);
      break;
    case Channel::Scale:
      t.SetLocalScale(v);
      break;
    case Channel::None:
      break;
  }
}

bool IsRotation(Channel c) {
  return c == Channel::Rotation || c == Channel::LocalRotation;
}

// Every channel other than Rotation is taken as local rotation, so call this only for the two
// rotation channels.
Quaternion ReadRotation(const Transform& t, Channel c) {
  return c == Channel::Rotation ? t.rotation() : t.localRotation();
}

void WriteRotation(Transform& t, Channel c, const Quaternion& q) {
  if (c == Channel::Rotation)
    t.SetRotation(q);
  else
    t.SetLocalRotation(q);
}

// A random unit vector using only the axes where `mask` is non-zero (so a flat shake stays flat).
Vector3 RandomDirection(const Vector3& mask) {
  // Rejection sampling: draw a point in the cube and keep it only inside the unit sphere, so the
  // corners of the cube are not favoured. Masked axes are zeroed before the length test, so a flat
  // mask is judged in its own plane.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Drawn z, y, x, one after the other, as they always have been: as arguments of one call
    // their order would be the compiler's, and the browser build's compiler chooses differently.
    const float z = Random::Range(-1.0f, 1.0f);
    const float y = Random::Range(-1.0f, 1.0f);
    const float x = Random::Range(-1.0f, 1.0f);
    Vector3 v(x, y, z);
    for (int i = 0; i < 3; ++i)
      if (mask[i] == 0.0f) v[i] = 0.0f;
    float len2 = glm::dot(v, v);
    // The point (0.3, 0.4, 0) has len2 0.25 and gives (0.6, 0.8, 0). Points very near the centre
    // are drawn again, because dividing by a tiny length magnifies rounding.
    if (len2 > 1e-4f && len2 <= 1.0f) return v / std::sqrt(len2);
  }
  // After 16 misses the first usable axis serves as the direction. An all-zero mask always gets
  // here, having used up 48 random numbers, and gets the X axis.
  for (int i = 0; i < 3; ++i)
    if (mask[i] != 0.0f) return Vector3(i == 0, i == 1, i == 2);
  return Vector3(1, 0, 0);
}

// Keeps the reciprocal beside the duration so that a step multiplies instead of dividing. Set both
// together. An infinite duration gives rate 0, so such a tween holds its start value.
template <class R>
void SetDuration(R& r, double seconds) {
  r.duration = seconds;
  r.rate = seconds > 0 ? 1.0 / seconds : 0.0;
}

// NaN fails the comparison too, so it is reported and replaced by 0 just like a negative time.
double SanitizeSeconds(float seconds, const char* what) {
  if (seconds >= 0.0f) return seconds;  // also +infinity: runs forever
  Debug::LogWarning(std::string("A ") + what + " was given " + std::to_string(seconds) +
                    " seconds; it takes 0 instead.");
  return 0.0;
}

}  // namespace

// Null when no engine is current, so callers must check the result.
TweenSystem* TweenSystem::Find() {
  return Engine::HasCurrent() ? Engine::Current().FindSystem<TweenSystem>() : nullptr;
}

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

// Exceptions stop here, so a failing callback cannot unwind through the frame's pass and leave the
// remaining tweens without their step.
template <class F>
void TweenSystem::Guarded(F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogError(std::string("A tween callback failed : ") + e.what());
  } catch (...) {
    Debug::LogError("A tween callback failed.");
  }
}

void TweenSystem::SetDefaultEase(Ease ease) {
  // As unsigned, a negative value would become a huge one, so one comparison covers both ends of
  // the range.
  if (static_cast<unsigned>(ease) >= static_cast<unsigned>(kEaseCount)) {
    Debug::LogWarning("The default ease was given an unknown ease; it stays as it is.");
    return;
  }
  defaultEase_ = ease;
}

// ---------------------------------------------------------------- records

uint32_t TweenSystem::Lookup(detail::Id id) const {
  // A slot that has been reused carries a new serial and a released one carries 0, so an old
  // handle fails the comparison. A finished member of a living sequence is still found here;
  // IsActive filters it out.
  if (id.serial == 0 || id.index >= capacity()) return kNone;
  const Record& r = rec(id.index);
  return r.state == State::Live && r.serial == id.serial ? id.index : kNone;
}

// Used after anything that may have run a callback, to learn whether the slot still holds the same
// tween. There is no range check, so the index must come from this system.
bool TweenSystem::Alive(uint32_t index, uint32_t serial) const {
  const Record& r = rec(index);
  return r.state == State::Live && r.serial == serial;
}

// Records live in separately allocated chunks, so growing the pool does not move them: a Record
// reference held across a callback that makes tweens stays valid. The slot's hooks are already
// empty, since Flush clears them before freeing an index.
uint32_t TweenSystem::Allocate(Kind kind) {
  if (free_.empty()) {
    const auto base = static_cast<uint32_t>(capacity());
    chunks_.push_back(std::make_unique<Chunk>());
    // Room for every record, so steady play never grows these lists.
    free_.reserve(capacity());
    pending_.reserve(capacity());
    active_.reserve(capacity());
    scratch_.reserve(capacity());
    // Pushed from high to low so that the lowest index is popped first: a new chunk hands out
    // base, then base + 1, and so on.
    for (uint32_t i = kChunk; i-- > 0;) free_.push_back(base + i);
  }
  const uint32_t index = free_.back();
  free_.pop_back();
  Record& r = rec(index);
  r = Record{};
  r.serial = NextSerial();
  r.state = State::Live;
  r.kind = kind;
  // The default is copied now, so a later SetDefaultEase leaves existing tweens as they are.
  r.ease = defaultEase_;
  // The pass compares this with the current frame and adds no time to a tween made in the same
  // frame, which is what puts its first step at time 0.
  r.createdFrame = Time::frameCount();
  // Appending keeps the list in creation order, which is also the stepping order.
  active_.push_back(index);
  return index;
}

// Both ids are stored, the transform's own and its game object's, so that Matches can search by
// component or by whole object without touching the target.
uint32_t TweenSystem::MakeTargeted(Kind kind, Channel channel, Transform& target, float seconds) {
  const uint32_t index = Allocate(kind);
  Record& r = rec(index);
  r.channel = channel;
  r.hasTarget = true;
  r.target = Ref<Object>(&target);
  r.targetId = target.GetInstanceID();
  r.ownerId = target.gameObject().GetInstanceID();
  SetDuration(r, SanitizeSeconds(seconds, "tween"));
  return index;
}

// Only marks the record and its members, recursively. The links and callbacks stay until Flush, so
// code further up the stack can still read the record, and Finish can still run its completion
// callback.
void TweenSystem::Release(uint32_t index) {
  Record& r = rec(index);
  // A second release must do nothing, or the index would be queued twice and later be handed to
  // two tweens.
  if (r.state != State::Live) return;
  r.state = State::Dead;
  r.serial = 0;
  pending_.push_back(index);
  for (uint32_t m = r.firstChild; m != kNone; m = rec(m).next) Release(m);
}

// Call it only when nobody is walking active_: it shortens that list and makes indices available
// for reuse.
void TweenSystem::Flush() {
  while (compact_ || !pending_.empty()) {
    compact_ = false;
    // remove_if keeps the order of what remains, so stepping stays in creation order. Members of
    // sequences leave the list as well, since their sequence steps them.
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [this](uint32_t i) {
                                   const Record& r = rec(i);
                                   return r.state != State::Live || r.parent != kNone;
                                 }),
                  active_.end());
    // No list names these any more. Dropping a callback may run arbitrary destructors, which may
    // release more tweens: those wait for the next round, after the next compaction.
    const size_t n = pending_.size();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t index = pending_[i];
      Hooks& h = hooks(index);
      h.onUpdate = nullptr;
      h.onComplete = nullptr;
      h.setter = nullptr;
      h.getter = nullptr;
      rec(index).state = State::Free;
      free_.push_back(index);
    }
    // Only the first n go. If 3 were pending and a destructor released one more, that one stays
    // queued, is taken out of active_ in the next round and is freed then.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// hasTarget stays set after the target is destroyed, which tells a lost target from one that was
// never given. One lost target anywhere among the members ends the whole sequence.
bool TweenSystem::TargetsAlive(uint32_t index) const {
  const Record& r = rec(index);
  if (r.hasTarget && !r.target) return false;
  for (uint32_t m = r.firstChild; m != kNone; m = rec(m).next)
    if (!TargetsAlive(m)) return false;
  return true;
}

// A destroyed target still counts as a target here, unlike in TargetsAlive.
bool TweenSystem::HasAnyTarget(uint32_t index) const {
  const Record& r = rec(index);
  if (r.hasTarget) return true;
  for (uint32_t m = r.firstChild; m != kNone; m = rec(m).next)
    if (HasAnyTarget(m)) return true;
  return false;
}

// A sequence matches as soon as one member does, at any depth and whether or not that member has
// finished.
bool TweenSystem::Matches(uint32_t index, uint64_t objectId, bool wholeObject) const {
  const Record& r = rec(index);
  if (r.hasTarget && (wholeObject ? r.ownerId : r.targetId) == objectId) return true;
  for (uint32_t m = r.firstChild; m != kNone; m = rec(m).next)
    if (Matches(m, objectId, wholeObject)) return true;
  return false;
}

// Length of all loops without the delay: 2 s with 3 loops gives 6. Looping forever gives infinity,
// except at zero length, which gives 0 and so ends at the first step. A sequence's duration is
// already its whole length.
double TweenSystem::Total(const Record& r) const {
  if (r.kind == Kind::Sequence || r.duration <= 0) return r.duration > 0 ? r.duration : 0.0;
  return r.loops < 0 ? std::numeric_limits<double>::infinity() : r.duration * r.loops;
}

// ---------------------------------------------------------------- stepping

// Most running tweens are moves and scalings in mid-flight: started, one loop, no update
// callback, not ending in this step. A run of them takes this short path, which does what
// the long way (above, then Advance and Apply) does for them and no more. It calls nothing that
// could make, kill or move tweens, so the lists stay put for the whole run. It returns at the
// first tween that needs the long way, leaving that one untouched.
[[gnu::always_inline]] inline size_t TweenSystem::StepPlainRun(size_t i, uint64_t frame,
                                                               double scaled, double real) {
  const uint32_t* const active = active_.data();
  const size_t n = active_.size();
  const std::unique_ptr<Chunk>* const chunks = chunks_.data();
  for (; i < n; ++i) {
    Record& r = chunks[active[i] / kChunk]->records[active[i] % kChunk];
    if (r.kind != Kind::Vector || r.hasUpdate || r.state != State::Live || r.parent != kNone ||
        r.paused || r.firstChild != kNone || !r.started || r.loops != 1 || !r.hasTarget)
      return i;
    // The cast holds because SetTarget refuses any record that has a channel, so the target
    // remains the Transform it was made with. Null means destroyed, and the long way then releases
    // the tween.
    auto* target = static_cast<Transform*>(r.target.get());
    if (!target) return i;
    // The new time is kept in a local until every check has passed. Had it been stored earlier,
    // the long way would add the same frame time a second time to a tween handed back below.
    double t = r.elapsed;
    if (r.createdFrame != frame) t += r.realTime ? real : scaled;
    if (t + kEpsilon < r.delay) return i;
    const double local = std::max(0.0, t - r.delay);
    if (!(r.duration > 0) || local + kEpsilon >= r.duration) return i;
    r.elapsed = t;
    const auto p = static_cast<float>(std::min(local * r.rate, 1.0));
    Vector3 v = Mix(r.from, r.to, Evaluate(r.ease, p));
    // A world move of an object without a parent is a local one, and those calls are inline.
    const Channel channel =
        r.channel == Channel::Position && !target->parent() ? Channel::LocalPosition : r.channel;
    // A tween of fewer than three axes writes back the current value of the others, so what other
    // tweens or code did to them this frame survives.
    if (r.axes != kAllAxes) {
      Vector3 now = channel == Channel::LocalPosition ? target->localPosition()
                                                      : ReadVector(*target, channel);
      for (int k = 0; k < 3; ++k)
        if (r.axes & (1 << k)) now[k] = v[k];
      v = now;
    }
    if (channel == Channel::LocalPosition)
      target->SetLocalPosition(v);
    else
      WriteVector(*target, channel, v);
  }
  return i;
}

void TweenSystem::OnAfterRoutines() {
  // Drops what was killed or joined to a sequence since the last pass, before the walk begins.
  Flush();
  const uint64_t frame = Time::frameCount();
  const double scaled = Time::deltaTime();
  const double real = Time::unscaledDeltaTime();
  // Tweens made by callbacks during the pass are appended and take their first step in it.
  for (size_t i = 0; i < active_.size(); ++i) {
    // Indexed, with the size read anew each time, because a callback may append to active_ and
    // move its storage.
    uint32_t index = active_[i];
    if (const Record& first = rec(index); first.kind == Kind::Vector && !first.hasUpdate) {
      const size_t next = StepPlainRun(i, frame, scaled, real);
      if (next == active_.size()) break;
      i = next;
      index = active_[i];
    }
    Record& r = rec(index);
    // A tween just added to a sequence stays in this list until the next Flush. Stepping it here
    // as well would advance it twice.
    if (r.state != State::Live || r.parent != kNone || r.paused) continue;
    const bool alive = r.firstChild == kNone ? !r.hasTarget || r.target : TargetsAlive(index);
    if (!alive) {
      Release(index);
      continue;
    }
    // Elapsed time includes the delay; Advance subtracts it.
    if (r.createdFrame != frame) r.elapsed += r.realTime ? real : scaled;
    Advance(index, r.elapsed, false, false);
  }
  // Frees the slots of tweens that ended in this pass and drops their callbacks, with whatever
  // those captured, without waiting for the next frame.
  Flush();
}

// Releasing leaves active_ itself unchanged, so the walk is not disturbed; the next Flush removes
// the entries. No callbacks run.
void TweenSystem::OnSceneUnloading() {
  for (size_t i = 0; i < active_.size(); ++i) {
    const uint32_t index = active_[i];
    const Record& r = rec(index);
    if (r.state == State::Live && r.parent == kNone && !HasAnyTarget(index)) Release(index);
  }
}

// Takes one tween to time t on its own clock, delay included. forceEnd jumps to the end whatever t
// is; finishing marks a completion by Kill(true), which skips update callbacks. A sequence that
// ends normally forces its members to their ends but still lets them run update callbacks. After
// each call that can run a callback, the serial is checked before going on.
void TweenSystem::Advance(uint32_t index, double t, bool forceEnd, bool finishing) {
  Record& r = rec(index);
  const uint32_t serial = r.serial;
  // Both flags report what callbacks do during this step, so they are cleared before the first one
  // can run.
  r.restarted = false;
  r.reaimed = false;
  if (!forceEnd && t + kEpsilon < r.delay) return;
  if (!r.started) {
    Start(index);
    if (!Alive(index, serial)) return;  // a getter may kill its own tween
  }
  const double total = Total(r);
  // The delay test lets t through up to kEpsilon early, which would make this slightly negative.
  // With a delay of 0.5 and a duration of 1, t = 1.5 gives local 1.0 and the tween ends.
  double local = std::max(0.0, t - r.delay);
  const bool atEnd = forceEnd || local + kEpsilon >= total;
  if (atEnd) {
    // Forever-looping tweens completed by Kill(true) end with the loop they are in.
    local = std::isfinite(total) ? total : (std::floor(local / r.duration) + 1.0) * r.duration;
  }
  if (r.kind == Kind::Sequence)
    AdvanceMembers(index, local, atEnd, finishing);
  else
    Apply(index, local, atEnd);
  if (!Alive(index, serial)) return;
  if (!finishing) {
    if (rec(index).hasUpdate) CallHook(index, &Hooks::onUpdate);
    if (!Alive(index, serial)) return;
    Record& after = rec(index);
    // The clock was set back during this step, so the end found above belongs to the old run and
    // must not finish the tween.
    if (after.restarted) return;
    // Re-aimed in its last step: land on the new end, not the old one.
    if (atEnd && after.reaimed) {
      Apply(index, local, true);
      if (!Alive(index, serial)) return;
    }
  }
  if (atEnd) Finish(index);
}

// Gives each unfinished member its own time, t minus its start. With members at 0 and 0.2, each
// 0.2 s long, a step to t = 0.3 ends the first and then starts the second with 0.1 already played.
void TweenSystem::AdvanceMembers(uint32_t sequence, double t, bool forceEnd, bool finishing) {
  const uint32_t serial = rec(sequence).serial;
  uint32_t m = rec(sequence).firstChild;
  while (m != kNone) {
    Record& member = rec(m);
    const uint32_t next = member.next;  // members stay linked while their sequence lives
    if (!member.finished) {
      const double local = t - member.at;
      if (forceEnd || local + kEpsilon >= 0) {
        if (member.kind == Kind::Callback) {
          // Set before the call, so a callback that completes its own sequence does not come round
          // to itself again.
          member.finished = true;
          CallHook(m, &Hooks::onComplete);
        } else {
          Advance(m, std::max(local, 0.0), forceEnd, finishing);
        }
        // Killing the sequence released its members too, so nothing is left to step.
        if (!Alive(sequence, serial)) return;
      }
    }
    m = next;
  }
}

// Reads the start value. It runs at the first step after the delay, and again when Restart begins
// a transform tween anew from where it is.
void TweenSystem::Start(uint32_t index) {
  Record& r = rec(index);
  // Set before the getter runs: a getter that completes its own tween would otherwise enter Start
  // again and call itself without end.
  r.started = true;
  Transform* t = r.channel != Channel::None ? static_cast<Transform*>(r.target.get()) : nullptr;
  switch (r.kind) {
    case Kind::Vector:
    case Kind::Jump:
      if (!t) break;
      r.from = ReadVector(*t, r.channel);
      // Turns the offset into an absolute end, on this tween's axes only: a start of 2 and an
      // offset of 3 give an end of 5.
      if (r.relative) {
        r.relative = false;  // a restart keeps the end this start gave
        for (int i = 0; i < 3; ++i)
          if (r.axes & (1 << i)) r.to[i] += r.from[i];
      }
      break;
    case Kind::Rotate:
      if (!t) break;
      // Shortest turns between two quaternions. The other mode mixes the angles themselves, so a
      // turn of more than 360 degrees is kept.
      if (r.rotateMode == RotateMode::Shortest) {
        r.fromQ = ReadRotation(*t, r.channel);
        r.toQ = Quat::Euler(r.to);
      } else {
        r.from = ReadVector(*t, r.channel);
      }
      break;
    case Kind::Punch:
    case Kind::Shake:
      if (!t) break;
      if (IsRotation(r.channel))
        r.fromQ = ReadRotation(*t, r.channel);
      else
        r.from = ReadVector(*t, r.channel);
      // No leg has been drawn yet; the first NextShakeLeg makes this 0.
      r.shakeLeg = -1;
      break;
    case Kind::Float:
      if (hooks(index).getter) {
        // If the getter throws, this value stays, and the tween starts from what from.x already
        // held.
        float value = r.from.x;
        const uint32_t serial = r.serial;
        Guarded([&] { value = hooks(index).getter(); });
        if (!Alive(index, serial)) return;
        rec(index).from.x = value;
      }
      rec(index).current = rec(index).from.x;
      break;
    case Kind::Delay:
    case Kind::Callback:
    case Kind::Sequence:
      break;
  }
}

// Turns time without the delay into progress through the current loop, eases it and writes the
// value. At the end p is set to exactly 1 rather than computed, so the end value carries no
// rounding from the clock.
void TweenSystem::Apply(uint32_t index, double local, bool atEnd) {
  Record& r = rec(index);
  if (r.kind == Kind::Delay || r.kind == Kind::Callback || r.kind == Kind::Sequence) return;

  // Progress p through the current loop.
  double p;
  long loop;
  const double d = r.duration;
  if (d <= 0) {
    // With no length there is no time to divide by, so it goes straight to the last loop. Two Yoyo
    // loops give loop 1, which is odd, so the value ends at the start.
    loop = r.loops > 0 ? r.loops - 1 : 0;
    p = 1;
  } else if (atEnd) {
    // At the end, local is a whole number of loops and floor would name the one after the last.
    // With d = 0.5 and local = 1.5, ceil(3) - 1 gives loop 2, the third. The small subtraction
    // keeps rounding just above 3 from counting as a fourth loop.
    loop = std::max(0L, static_cast<long>(std::ceil(local / d - 1e-9)) - 1);
    p = 1;
  } else if (r.loops == 1) {
    loop = 0;
    p = std::min(local * r.rate, 1.0);  // local >= 0 here
  } else {
    // With d = 0.5 and local = 1.2 this is loop 2 with p = 0.4.
    loop = static_cast<long>(std::floor(local / d));
    p = std::clamp((local - static_cast<double>(loop) * d) / d, 0.0, 1.0);
  }
  // Mirrored before easing, so the way back retraces the same curve in reverse.
  if (r.loopMode == LoopMode::Yoyo && (loop & 1)) p = 1.0 - p;
  const auto pf = static_cast<float>(p);

  if (r.kind == Kind::Float) {
    const float e = Evaluate(r.ease, pf);
    // Stored before the setter runs, because a restart from a callback begins at this value.
    r.current = r.from.x * (1.0f - e) + r.to.x * e;
    CallSetter(index, r.current);
    return;
  }

  // The kinds left at this point are made with a Transform as target and cannot be given another,
  // so the cast holds.
  auto* t = static_cast<Transform*>(r.target.get());
  if (!t) return;
  switch (r.kind) {
    case Kind::Vector: {
      Vector3 v = Mix(r.from, r.to, Evaluate(r.ease, pf));
      if (r.axes != kAllAxes) {
        Vector3 now = ReadVector(*t, r.channel);
        for (int i = 0; i < 3; ++i)
          if (r.axes & (1 << i)) now[i] = v[i];
        v = now;
      }
      WriteVector(*t, r.channel, v);
      break;
    }
    case Kind::Jump: {
      Vector3 v = Mix(r.from, r.to, Evaluate(r.ease, pf));
      // Each hop is a parabola over its share of the time, 0 at both ends and `power` between.
      const double phase = p * r.count;
      // With 2 hops, p = 0.25 gives f = 0.5 and the full height of `power`. At p = 1 the phase is
      // a whole number, f is 0 and the hop adds nothing, so it lands on the end.
      const auto f = static_cast<float>(phase - std::floor(phase));
      v.y += r.power * 4.0f * f * (1.0f - f);
      WriteVector(*t, r.channel, v);
      break;
    }
    case Kind::Rotate: {
      const float e = Evaluate(r.ease, pf);
      if (r.rotateMode == RotateMode::Shortest) {
        // At exactly 0 or 1 the stored orientation is written as it is, without slerp's rounding;
        // between them glm::slerp takes the shorter arc.
        Quaternion q = e == 1.0f ? r.toQ : (e == 0.0f ? r.fromQ : glm::slerp(r.fromQ, r.toQ, e));
        WriteRotation(*t, r.channel, q);
      } else {
        WriteVector(*t, r.channel, Mix(r.from, r.to, e));
      }
      break;
    }
    case Kind::Punch:
    case Kind::Shake: {
      Vector3 offset(0);
      // At p = 1 the offset is left out altogether, so the start value is written back unchanged.
      if (p < 1.0) {
        if (r.kind == Kind::Punch) {
          // A sine of `count` periods under a linear fade; swings back past the start scaled by
          // the elasticity.
          double w = std::sin(kTwoPi * r.count * p);
          // `power` holds the elasticity here. With one oscillation and elasticity 0.5, p = 0.25
          // gives 0.75 of the strength and p = 0.75 gives -0.125 of it.
          if (w < 0) w *= r.power;
          offset = r.strength * static_cast<float>(w * (1.0 - p));
        } else {
          // Legs: start -> offset 1 -> ... -> offset `count` -> start, equal in time.
          const int legs = r.count + 1;
          const double x = p * legs;
          const int leg = std::min(static_cast<int>(std::floor(x)), legs - 1);
          if (leg < r.shakeLeg) r.shakeLeg = -1;  // a new loop
          // A step never works through more than two legs, however large the vibrato.
          if (leg - r.shakeLeg > 2) r.shakeLeg = leg - 2;
          while (r.shakeLeg < leg) NextShakeLeg(r);
          offset = Mix(r.shakeA, r.shakeB, static_cast<float>(x - leg));
        }
      }
      // The offset is multiplied on the right of the start rotation, so it turns about the
      // object's own axes as they stood at the start.
      if (IsRotation(r.channel))
        WriteRotation(*t, r.channel, p < 1.0 ? r.fromQ * Quat::Euler(offset) : r.fromQ);
      else
        WriteVector(*t, r.channel, p < 1.0 ? r.from + offset : r.from);
      break;
    }
    case Kind::Float:
    case Kind::Delay:
    case Kind::Callback:
    case Kind::Sequence:
      break;
  }
}

// Moves on by one leg: it starts where the last one ended and draws a new waypoint. Legs must be
// drawn in order, since each direction builds on the one before. A weak or missing previous
// direction leads to a fresh random one.
void TweenSystem::NextShakeLeg(Record& r) {
  const int leg = ++r.shakeLeg;
  r.shakeA = leg == 0 ? Vector3(0) : r.shakeB;
  const int point = leg + 1;  // the waypoint this leg heads for
  if (point > r.count) {
    r.shakeB = Vector3(0);  // the last leg goes home
    return;
  }
  Vector3 dir;
  if (point == 1 || glm::dot(r.shakeDir, r.shakeDir) < 1e-8f) {
    dir = RandomDirection(r.strength);
  } else {
    // Roughly back the way it came: the reverse of the last direction, turned by up to
    // `randomness` degrees towards a random perpendicular.
    const Vector3 back = -r.shakeDir;
    Vector3 side = RandomDirection(r.strength);
    // Removes the part along `back`, leaving a perpendicular. If the strength has a single axis
    // nothing remains, and the direction can only be one way or the other along that axis.
    side -= back * glm::dot(side, back);
    const float len = glm::length(side);
    const float angle = Random::Range(-r.power, r.power) * Mathf::Deg2Rad;
    dir = back * std::cos(angle);
    if (len > 1e-4f) dir += side / len * std::sin(angle);
    const float dl = glm::length(dir);
    // With no usable sideways part and an angle near 90 degrees the sum almost vanishes; going
    // straight back avoids dividing by nearly zero.
    dir = dl > 1e-4f ? dir / dl : back;
  }
  r.shakeDir = dir;
  // With 10 waypoints the first has full strength, the second 0.9 and the last 0.1.
  const float magnitude = r.fadeOut ? 1.0f - static_cast<float>(point - 1) / r.count : 1.0f;
  r.shakeB = dir * r.strength * magnitude;
}

// A member is only marked finished, since its sequence still links to it. A top-level tween is
// released first, but its record and callback remain readable until the next Flush.
void TweenSystem::Finish(uint32_t index) {
  Record& r = rec(index);
  r.finished = true;
  if (r.parent == kNone) Release(index);  // its handle reads inactive inside the callback
  CallHook(index, &Hooks::onComplete);
}

// Completes a tween on the spot. If a target has been destroyed it dies quietly instead, with no
// value written and no callback run.
void TweenSystem::CompleteNow(uint32_t index) {
  if (!TargetsAlive(index)) {
    Release(index);
    return;
  }
  const Record& r = rec(index);
  // A tween still waiting is taken to the end of its delay, so its own time starts at 0. For one
  // that loops forever, the elapsed time decides which loop it ends with.
  Advance(index, std::max(r.elapsed, r.delay), true, true);
}

void TweenSystem::CallHook(uint32_t index, std::function<void()> Hooks::*which) {
  // The callback is moved out while it runs, so it may kill its tween or replace itself; it goes
  // back only if the tween still lives and nothing took its place.
  std::function<void()>& slot = hooks(index).*which;
  if (!slot) return;
  std::function<void()> fn = std::move(slot);
  slot = nullptr;
  // Finish has already released a top-level tween when its completion callback runs, so this is 0.
  // The callback is then destroyed with its captures on return instead of being put back.
  const uint32_t serial = rec(index).serial;
  const uint32_t version = hooks(index).version;
  Guarded(fn);
  Hooks& after = hooks(index);
  if (serial != 0 && Alive(index, serial) && after.version == version) after.*which = std::move(fn);
}

// The setter is moved out while it runs and goes back only if the same tween, judged by its
// serial, is still alive.
void TweenSystem::CallSetter(uint32_t index, float value) {
  std::function<void(float)>& slot = hooks(index).setter;
  if (!slot) return;
  std::function<void(float)> fn = std::move(slot);
  slot = nullptr;
  const uint32_t serial = rec(index).serial;
  Guarded([&] { fn(value); });
  std::function<void(float)>& after = hooks(index).setter;
  if (serial != 0 && Alive(index, serial) && !after) after = std::move(fn);
}

// ---------------------------------------------------------------- making tweens

detail::Id TweenSystem::MakeTransformTween(Kind kind, Channel channel, Transform& target,
                                           const Vector3& end, float seconds, uint8_t axes) {
  const uint32_t index = MakeTargeted(kind, channel, target, seconds);
  Record& r = rec(index);
  r.to = end;
  // One bit per axis: 1 is X, 2 is Y, 4 is Z. Start and Apply touch only the axes whose bit is
  // set.
  r.axes = axes;
  return {index, r.serial};
}

detail::Id TweenSystem::MakeJump(Channel channel, Transform& target, const Vector3& end,
                                 float power, int jumps, float seconds) {
  const uint32_t index = MakeTargeted(Kind::Jump, channel, target, seconds);
  Record& r = rec(index);
  r.to = end;
  // An infinite or NaN height would end up in the transform's position, so it becomes a flat hop.
  r.power = std::isfinite(power) ? power : 0.0f;
  r.count = std::max(1, jumps);
  return {index, r.serial};
}

detail::Id TweenSystem::MakeRotate(Channel channel, Transform& target, const Vector3& endDegrees,
                                   float seconds, RotateMode mode) {
  const uint32_t index = MakeTargeted(Kind::Rotate, channel, target, seconds);
  Record& r = rec(index);
  r.to = endDegrees;
  r.rotateMode = mode;
  return {index, r.serial};
}

detail::Id TweenSystem::MakePunch(Channel channel, Transform& target, const Vector3& strength,
                                  float seconds, int vibrato, float elasticity) {
  const uint32_t index = MakeTargeted(Kind::Punch, channel, target, seconds);
  Record& r = rec(index);
  r.strength = strength;
  r.count = std::max(1, vibrato);
  // The same field means hop height for a jump, elasticity here and randomness in degrees for a
  // shake; the kind decides how it is read.
  r.power = std::isfinite(elasticity) ? std::clamp(elasticity, 0.0f, 1.0f) : 1.0f;
  return {index, r.serial};
}

detail::Id TweenSystem::MakeShake(Channel channel, Transform& target, const Vector3& strength,
                                  float seconds, int vibrato, float randomness, bool fadeOut) {
  const uint32_t index = MakeTargeted(Kind::Shake, channel, target, seconds);
  Record& r = rec(index);
  r.strength = strength;
  // At least one waypoint, because NextShakeLeg divides by the count when fading.
  r.count = std::max(1, vibrato);
  r.power = std::isfinite(randomness) ? std::clamp(randomness, 0.0f, 180.0f) : 90.0f;
  r.fadeOut = fadeOut;
  return {index, r.serial};
}

detail::Id TweenSystem::MakeFloat(float from, float to, float seconds,
                                  std::function<void(float)> setter) {
  const uint32_t index = Allocate(Kind::Float);
  Record& r = rec(index);
  r.from.x = from;
  r.to.x = to;
  r.current = from;
  SetDuration(r, SanitizeSeconds(seconds, "float tween"));
  hooks(index).setter = std::move(setter);
  return {index, r.serial};
}

detail::Id TweenSystem::MakeFloatTo(std::function<float()> getter,
                                    std::function<void(float)> setter, float to, float seconds) {
  // The 0 stands in for the start value until Start calls the getter.
  const detail::Id id = MakeFloat(0.0f, to, seconds, std::move(setter));
  hooks(id.index).getter = std::move(getter);
  return id;
}

detail::Id TweenSystem::MakeDelay(float seconds, std::function<void()> callback) {
  const uint32_t index = Allocate(Kind::Delay);
  Record& r = rec(index);
  SetDuration(r, SanitizeSeconds(seconds, "delay"));
  // The callback sits in the completion slot, so completing the delay early runs it as well.
  hooks(index).onComplete = std::move(callback);
  return {index, r.serial};
}

detail::Id TweenSystem::MakeSequence() {
  const uint32_t index = Allocate(Kind::Sequence);
  Record& r = rec(index);
  r.ease = Ease::Linear;
  return {index, r.serial};
}

// ---------------------------------------------------------------- handle calls

bool TweenSystem::IsActive(detail::Id id) const {
  const uint32_t i = Lookup(id);
  // A member that has finished its part keeps its record until the sequence goes, so being found
  // is not enough.
  return i != kNone && !rec(i).finished;
}

bool TweenSystem::IsPlaying(detail::Id id) const {
  if (!IsActive(id)) return false;
  // SetPaused refuses members, so the pause that holds one is found by climbing to its outermost
  // sequence.
  for (uint32_t i = id.index; i != kNone; i = rec(i).parent)
    if (rec(i).paused) return false;
  return true;
}

float TweenSystem::Duration(detail::Id id) const {
  const uint32_t i = Lookup(id);
  return i == kNone ? 0.0f : static_cast<float>(rec(i).duration);
}

void TweenSystem::SetEase(detail::Id id, Ease ease) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  if (static_cast<unsigned>(ease) >= static_cast<unsigned>(kEaseCount)) {
    Debug::LogWarning("A tween was given an unknown ease; it keeps its ease.");
    return;
  }
  rec(i).ease = ease;
}

void TweenSystem::SetDelay(detail::Id id, float seconds) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  Record& r = rec(i);
  // Add counted the delay in the member's span and in the length of the sequence; changing it now
  // would make them disagree.
  if (r.parent != kNone) {
    Debug::LogWarning("A tween in a sequence keeps the delay it had when it was added.");
    return;
  }
  if (r.started) {
    Debug::LogWarning("A tween that has started cannot take a delay.");
    return;
  }
  r.delay = SanitizeSeconds(seconds, "tween delay");
}

void TweenSystem::SetRealTime(detail::Id id, bool realTime) {
  const uint32_t i = Lookup(id);
  // On a member this has no effect: only the outermost record adds frame time, and it uses its own
  // setting.
  if (i != kNone) rec(i).realTime = realTime;
}

void TweenSystem::SetLoops(detail::Id id, int count, LoopMode mode) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  Record& r = rec(i);
  if (r.kind == Kind::Sequence || r.kind == Kind::Callback) {
    Debug::LogWarning("Sequences do not loop; loop their members instead.");
    return;
  }
  if (r.parent != kNone) {
    Debug::LogWarning("A tween in a sequence keeps the loops it had when it was added.");
    return;
  }
  // Every negative count becomes -1, for ever, and 0 becomes one play.
  r.loops = count < 0 ? -1 : std::max(1, count);
  r.loopMode = mode;
}

void TweenSystem::SetTarget(detail::Id id, const Object& target, const GameObject& owner) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  Record& r = rec(i);
  // Start and Apply cast the target of such a tween to Transform, so it must not be replaced by
  // another kind of object.
  if (r.channel != Channel::None) {
    Debug::LogWarning("A transform tween always targets its transform.");
    return;
  }
  r.hasTarget = true;
  r.target = Ref<Object>(const_cast<Object*>(&target));
  r.targetId = target.GetInstanceID();
  r.ownerId = owner.GetInstanceID();
}

void TweenSystem::SetRelative(detail::Id id, bool relative) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  Record& r = rec(i);
  if (r.kind != Kind::Vector && r.kind != Kind::Jump) {
    Debug::LogWarning("Only moves, scalings and jumps take a relative end.");
    return;
  }
  // Start has already turned the end into an absolute value, so the flag would come too late.
  if (r.started) {
    Debug::LogWarning("A tween that has started keeps the end it has.");
    return;
  }
  r.relative = relative;
}

void TweenSystem::SetOnUpdate(detail::Id id, std::function<void()> callback) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  // Mirrors whether a callback is set, so the step loop can decide without reading the hooks. It
  // must be read before the callback is moved away.
  rec(i).hasUpdate = static_cast<bool>(callback);
  hooks(i).onUpdate = std::move(callback);
  ++hooks(i).version;
}

void TweenSystem::SetOnComplete(detail::Id id, std::function<void()> callback) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  hooks(i).onComplete = std::move(callback);
  ++hooks(i).version;
}

// Begins again from the current value with the full duration. ChangeEndValue stores the new end
// before calling this, so that Start can derive the target rotation from it.
void TweenSystem::Restart(uint32_t index) {
  Record& r = rec(index);
  if (r.parent != kNone) {
    Debug::LogWarning("A tween in a sequence follows its sequence's clock and cannot restart.");
    return;
  }
  if (!r.started) return;  // it reads its start value when its delay is over
  if (r.kind == Kind::Float) {
    // Continues from the last value given to the setter; the getter is not asked again.
    r.from.x = r.current;
  } else {
    const uint32_t serial = r.serial;
    Start(index);
    if (!Alive(index, serial)) return;
  }
  // Setting the clock to the end of the delay avoids waiting twice: with a delay of 0.5, a next
  // frame of 0.02 gives a time of 0.02 into the tween.
  rec(index).elapsed = rec(index).delay;
  rec(index).restarted = true;
}

void TweenSystem::ChangeEndValue(detail::Id id, const Vector3& end, bool restart) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  Record& r = rec(i);
  if (r.kind != Kind::Vector && r.kind != Kind::Jump && r.kind != Kind::Rotate) {
    Debug::LogWarning("Only moves, jumps, scalings and rotations take a new end vector.");
    return;
  }
  r.to = end;
  // Before the start this is not needed, since Start derives the rotation from `to` itself.
  if (r.kind == Kind::Rotate && r.started) r.toQ = Quat::Euler(end);
  r.reaimed = true;
  if (restart) Restart(i);
}

void TweenSystem::ChangeEndValue(detail::Id id, float end, bool restart) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  Record& r = rec(i);
  if (r.kind == Kind::Float) {
    r.to.x = end;
  } else if (r.kind == Kind::Vector && (r.axes == 1 || r.axes == 2 || r.axes == 4)) {
    // Turns the axis bit into a component index: 1, 2 and 4 become 0, 1 and 2.
    r.to[r.axes == 1 ? 0 : (r.axes == 2 ? 1 : 2)] = end;
  } else {
    Debug::LogWarning(
        "Only float tweens and single-axis moves and scalings take a new end number.");
    return;
  }
  r.reaimed = true;
  if (restart) Restart(i);
}

void TweenSystem::SetPaused(detail::Id id, bool paused) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  if (rec(i).parent != kNone) {
    Debug::LogWarning("A tween in a sequence is paused through its sequence.");
    return;
  }
  // No time is added while paused, so the tween resumes where it stopped, even in the middle of
  // its delay.
  rec(i).paused = paused;
}

void TweenSystem::Kill(detail::Id id, bool complete) {
  const uint32_t i = Lookup(id);
  if (i == kNone) return;
  // Releasing a member alone would leave its sequence linked to a slot that may later hold another
  // tween.
  if (rec(i).parent != kNone) {
    Debug::LogWarning("A tween in a sequence is killed through its sequence.");
    return;
  }
  if (complete)
    CompleteNow(i);
  else
    Release(i);
}

// ---------------------------------------------------------------- sequences

uint32_t TweenSystem::OpenSequence(detail::Id id) {
  const uint32_t s = Lookup(id);
  if (s == kNone) return kNone;
  const Record& r = rec(s);
  if (r.kind != Kind::Sequence) {
    Debug::LogWarning("Only a sequence takes members.");
    return kNone;
  }
  if (r.started) {
    Debug::LogWarning("A sequence takes members only until it starts; build it in one go.");
    return kNone;
  }
  // The outer sequence took this one's length into account when it was added, so growing it now
  // would overrun that span.
  if (r.parent != kNone) {
    Debug::LogWarning("A sequence takes members only before it is added to another sequence.");
    return kNone;
  }
  return s;
}

void TweenSystem::Link(uint32_t s, uint32_t m, double at) {
  // Members are kept in order of start time (ties in the order added), so a step that crosses
  // several of them starts each one after the ones before it have finished.
  Record& seq = rec(s);
  Record& member = rec(m);
  member.parent = s;
  member.at = at;
  uint32_t before = kNone;
  // The <= walks past equal times, so a tie goes last. Into starts of 0, 0.2 and 0.2, a new 0.2
  // goes at the end and a 0.1 goes second.
  for (uint32_t i = seq.firstChild; i != kNone && rec(i).at <= at; i = rec(i).next) before = i;
  if (before == kNone) {
    member.next = seq.firstChild;
    seq.firstChild = m;
  } else {
    member.next = rec(before).next;
    rec(before).next = m;
  }
  if (member.next == kNone) seq.lastChild = m;
  // Tells Flush to take the new member out of active_, even when nothing has been released.
  compact_ = true;
}

void TweenSystem::Shift(uint32_t s, double seconds) {
  Record& seq = rec(s);
  for (uint32_t i = seq.firstChild; i != kNone; i = rec(i).next) rec(i).at += seconds;
  seq.duration += seconds;
  // Keeps Join after PrependInterval lined up with the same member as before.
  seq.lastStart += seconds;
}

void TweenSystem::Add(detail::Id sequence, Place place, float atSeconds, detail::Id member) {
  const uint32_t s = OpenSequence(sequence);
  const uint32_t m = Lookup(member);
  if (s == kNone || m == kNone) return;
  const Record& mr = rec(m);
  // elapsed also catches a tween that is not started but has already used up part of its delay.
  if (m == s || mr.parent != kNone || mr.started || mr.elapsed > 0 || mr.paused) {
    Debug::LogWarning(
        "A tween joins a sequence only while fresh: not started, not paused, in no other "
        "sequence.");
    return;
  }
  // Its span would be infinite, and so would the sequence's length.
  if (mr.loops < 0) {
    Debug::LogWarning("A tween that loops forever cannot join a sequence.");
    return;
  }
  Record& seq = rec(s);
  double at = 0;
  switch (place) {
    case Place::Append:
      at = seq.duration;
      break;
    case Place::Join:
      // Intervals and callbacks leave lastStart alone, so a Join after them still lines up with
      // the last tween added.
      at = seq.lastStart;
      break;
    case Place::Insert:
      at = SanitizeSeconds(atSeconds, "sequence insert time");
      break;
    case Place::Prepend:
      at = 0;
      break;
  }
  // A delay of 0.1 and three loops of 0.2 s take up 0.7 s.
  const double span = mr.delay + Total(mr);
  // Must come before Link, or the new member would be moved as well. Prepending 0.5 s to a 1 s
  // sequence moves its members by 0.5 and makes it 1.5 s long.
  if (place == Place::Prepend) Shift(s, span);
  seq.lastStart = at;
  // Joined and inserted members may end before the sequence does: 0.2 s inserted at 0.3 leaves a
  // length of 1 s unchanged.
  seq.duration = std::max(seq.duration, at + span);
  Link(s, m, at);
}

// An interval has no record of its own; it only changes the length, and shifts the members when it
// goes in front.
void TweenSystem::AddInterval(detail::Id sequence, float seconds, bool prepend) {
  const uint32_t s = OpenSequence(sequence);
  if (s == kNone) return;
  const double span = SanitizeSeconds(seconds, "sequence interval");
  if (prepend)
    Shift(s, span);
  else
    rec(s).duration += span;
}

void TweenSystem::AddCallback(detail::Id sequence, Place place, float atSeconds,
                              std::function<void()> callback) {
  const uint32_t s = OpenSequence(sequence);
  if (s == kNone) return;
  const double at = place == Place::Insert ? SanitizeSeconds(atSeconds, "sequence callback time")
                                           : rec(s).duration;
  // Taken only after the sequence has been accepted, so a refused call leaves no stray record
  // behind.
  const uint32_t c = Allocate(Kind::Callback);
  hooks(c).onComplete = std::move(callback);
  Record& seq = rec(s);
  // A callback inserted beyond the end makes the sequence long enough to reach it.
  seq.duration = std::max(seq.duration, at);
  Link(s, c, at);
}

// ---------------------------------------------------------------- the launch's tweens

int TweenSystem::KillWhere(uint64_t objectId, bool wholeObject, bool all, bool complete) {
  // Gather first: completing runs callbacks, which may make or kill tweens (even call this again,
  // which then gathers into a list of its own).
  std::vector<std::pair<uint32_t, uint32_t>> nested;
  // The outermost call uses the shared list, which avoids an allocation. A call made from a
  // callback during it finds the flag set and fills its own list, so the outer walk is not
  // disturbed.
  const bool own = !scratchBusy_;
  std::vector<std::pair<uint32_t, uint32_t>>& found = own ? scratch_ : nested;
  scratchBusy_ = true;
  found.clear();
  for (uint32_t index : active_) {
    const Record& r = rec(index);
    if (r.state == State::Live && r.parent == kNone &&
        (all || Matches(index, objectId, wholeObject)))
      found.emplace_back(index, r.serial);
  }
  int killed = 0;
  for (const auto& [index, serial] : found) {
    // The completion callback of an earlier one may have killed this one already; it is then
    // neither touched nor counted.
    if (!Alive(index, serial)) continue;
    ++killed;
    if (complete)
      CompleteNow(index);
    else
      Release(index);
  }
  // Only the call that owns the shared list gives it back; a nested one must leave the flag set
  // for the walk still going on above it.
  if (own) {
    found.clear();
    scratchBusy_ = false;
  }
  return killed;
}

int TweenSystem::KillTweensOf(uint64_t objectId, bool wholeObject, bool complete) {
  return KillWhere(objectId, wholeObject, false, complete);
}

int TweenSystem::KillAll(bool complete) {
  return KillWhere(0, false, true, complete);
}

bool TweenSystem::IsTweening(uint64_t objectId, bool wholeObject) const {
  for (uint32_t index : active_) {
    const Record& r = rec(index);
    if (r.state == State::Live && r.parent == kNone && Matches(index, objectId, wholeObject))
      return true;
  }
  return false;
}

// The list's size would be too high: dead tweens and members of sequences stay in it until the
// next Flush.
int TweenSystem::ActiveCount() const {
  int n = 0;
  for (uint32_t index : active_) {
    const Record& r = rec(index);
    if (r.state == State::Live && r.parent == kNone) ++n;
  }
  return n;
}

}  // namespace engine::tween

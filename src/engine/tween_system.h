// Internal: the tween system of one launch. Game code uses tween.h; this header is for the engine
// and its tests.
//
// Records live in fixed-size chunks that never move, so a record stays put while callbacks make
// new tweens. A record freed during a step (killed, completed, its target gone) is only reused
// after the step, once the list of running tweens no longer names it; its serial is cleared at
// once, so handles read inactive straight away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/tween.h"

namespace engine::tween {

class TweenSystem : public System {
 public:
  static TweenSystem& Get() { return Engine::Current().GetSystem<TweenSystem>(); }
  // nullptr when there is no launch or it has made no tween yet (queries must not create one).
  static TweenSystem* Find();

  TweenSystem();
  ~TweenSystem() override;

  void OnAfterRoutines() override;
  void OnSceneUnloading() override;

  Ease defaultEase() const { return defaultEase_; }
  void SetDefaultEase(Ease ease);

  enum class Kind : uint8_t {
    Vector,
    Jump,
    Rotate,
    Punch,
    Shake,
    Float,
    Delay,
    Callback,
    Sequence
  };
  enum class Channel : uint8_t { None, Position, LocalPosition, Rotation, LocalRotation, Scale };
  static constexpr uint8_t kAllAxes = 7;

  // Making tweens.
  detail::Id MakeTransformTween(Kind kind, Channel channel, Transform& target, const Vector3& end,
                                float seconds, uint8_t axes = kAllAxes);
  detail::Id MakeJump(Channel channel, Transform& target, const Vector3& end, float power,
                      int jumps, float seconds);
  detail::Id MakeRotate(Channel channel, Transform& target, const Vector3& endDegrees,
                        float seconds, RotateMode mode);
  detail::Id MakePunch(Channel channel, Transform& target, const Vector3& strength, float seconds,
                       int vibrato, float elasticity);
  detail::Id MakeShake(Channel channel, Transform& target, const Vector3& strength, float seconds,
                       int vibrato, float randomness, bool fadeOut);
  detail::Id MakeFloat(float from, float to, float seconds, std::function<void(float)> setter);
  // Reads its start from `getter` when it starts.
  detail::Id MakeFloatTo(std::function<float()> getter, std::function<void(float)> setter, float to,
                         float seconds);
  detail::Id MakeDelay(float seconds, std::function<void()> callback);
  detail::Id MakeSequence();

  // Handle calls (see tween.h for their contracts).
  bool IsActive(detail::Id id) const;
  bool IsPlaying(detail::Id id) const;
  float Duration(detail::Id id) const;
  void SetEase(detail::Id id, Ease ease);
  void SetDelay(detail::Id id, float seconds);
  void SetRealTime(detail::Id id, bool realTime);
  void SetLoops(detail::Id id, int count, LoopMode mode);
  void SetTarget(detail::Id id, const Object& target, const GameObject& owner);
  void SetRelative(detail::Id id, bool relative);
  void SetOnUpdate(detail::Id id, std::function<void()> callback);
  void SetOnComplete(detail::Id id, std::function<void()> callback);
  void ChangeEndValue(detail::Id id, const Vector3& end, bool restart);
  void ChangeEndValue(detail::Id id, float end, bool restart);
  void SetPaused(detail::Id id, bool paused);
  void Kill(detail::Id id, bool complete);
  enum class Place : uint8_t { Append, Join, Insert, Prepend };
  void Add(detail::Id sequence, Place place, float atSeconds, detail::Id member);
  void AddInterval(detail::Id sequence, float seconds, bool prepend);
  void AddCallback(detail::Id sequence, Place place, float atSeconds,
                   std::function<void()> callback);

  int KillTweensOf(uint64_t objectId, bool wholeObject, bool complete);
  bool IsTweening(uint64_t objectId, bool wholeObject) const;
  int KillAll(bool complete);
  int ActiveCount() const;
  // Records made so far (pool size); for tests of pooling.
  size_t capacity() const { return chunks_.size() * kChunk; }

 private:
  static constexpr uint32_t kNone = 0xffffffffu;
  static constexpr uint32_t kChunk = 512;
  enum class State : uint8_t { Free, Live, Dead };

  // Laid out so that one step of a plain move reads the first two cache lines only.
  struct alignas(64) Record {
    // Hot: read by every step.
    uint32_t serial = 0;
    State state = State::Free;
    Kind kind = Kind::Delay;
    Channel channel = Channel::None;
    Ease ease = Ease::OutQuad;
    LoopMode loopMode = LoopMode::Restart;
    RotateMode rotateMode = RotateMode::Shortest;
    uint8_t axes = kAllAxes;
    bool hasTarget = false;
    bool started = false;
    bool finished = false;
    bool paused = false;
    bool realTime = false;
    bool restarted = false;  // restarted during a step: that step does not complete
    bool reaimed = false;    // end changed during a step: a last step lands on the new end
    bool fadeOut = false;
    bool relative = false;   // `to` is an offset from the start, until the start is read
    bool hasUpdate = false;  // an update callback is set (saves reading the hooks)
    int loops = 1;           // -1: forever
    int count = 0;           // jumps, vibrato
    // Sequences: members in order of start time; members: their parent, place and sibling.
    uint32_t parent = kNone, firstChild = kNone;
    Ref<Object> target;
    double elapsed = 0;  // own clock since made, delay included (top level only)
    double delay = 0, duration = 0;
    double rate = 0;  // 1 / duration, for a step without a division
    uint64_t createdFrame = 0;
    Vector3 from{0}, to{0};
    float power = 0;    // jump height, punch elasticity, shake randomness
    float current = 0;  // last value a Float wrote
    // Cold.
    uint64_t targetId = 0, ownerId = 0;  // instance ids of the target and its GameObject
    Quaternion fromQ{1, 0, 0, 0}, toQ{1, 0, 0, 0};
    Vector3 strength{0};
    // Shake state: the offsets at both ends of the current leg and the last direction.
    int shakeLeg = -1;
    Vector3 shakeA{0}, shakeB{0}, shakeDir{0};
    uint32_t next = kNone, lastChild = kNone;
    double at = 0, lastStart = 0;
  };
  struct Hooks {
    std::function<void()> onUpdate, onComplete;
    std::function<void(float)> setter;
    std::function<float()> getter;
    uint32_t version = 0;  // bumped when a callback is replaced, even from inside itself
  };
  struct Chunk {
    Record records[kChunk];
    Hooks hooks[kChunk];
  };

  Record& rec(uint32_t i) { return chunks_[i / kChunk]->records[i % kChunk]; }
  const Record& rec(uint32_t i) const { return chunks_[i / kChunk]->records[i % kChunk]; }
  Hooks& hooks(uint32_t i) { return chunks_[i / kChunk]->hooks[i % kChunk]; }
  // The index of a live record, or kNone for a stale or empty handle.
  uint32_t Lookup(detail::Id id) const;

  uint32_t Allocate(Kind kind);
  uint32_t MakeTargeted(Kind kind, Channel channel, Transform& target, float seconds);
  void Release(uint32_t index);  // marks it and its members dead; reclaimed at Flush
  void Flush();
  bool Alive(uint32_t index, uint32_t serial) const;
  bool TargetsAlive(uint32_t index) const;
  bool HasAnyTarget(uint32_t index) const;
  bool Matches(uint32_t index, uint64_t objectId, bool wholeObject) const;
  double Total(const Record& r) const;

  // Steps a tween to `t` seconds on its own clock (delay included). forceEnd jumps to the end;
  // finishing (Kill(true)) also skips update callbacks.
  void Advance(uint32_t index, double t, bool forceEnd, bool finishing);
  // Steps the plain moves and scalings from active_[i] on; returns where one needs the long way.
  size_t StepPlainRun(size_t i, uint64_t frame, double scaled, double real);
  void AdvanceMembers(uint32_t sequence, double t, bool forceEnd, bool finishing);
  void Start(uint32_t index);
  void Apply(uint32_t index, double local, bool atEnd);
  void NextShakeLeg(Record& r);
  void Finish(uint32_t index);
  void CompleteNow(uint32_t index);
  void Restart(uint32_t index);
  uint32_t OpenSequence(detail::Id id);  // the sequence if it may still take members
  void Link(uint32_t sequence, uint32_t member, double at);
  void Shift(uint32_t sequence, double seconds);  // moves every member later (prepending)
  int KillWhere(uint64_t objectId, bool wholeObject, bool all, bool complete);
  void CallHook(uint32_t index, std::function<void()> Hooks::*which);
  void CallSetter(uint32_t index, float value);
  template <class F>
  void Guarded(F&& fn);

  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<uint32_t> free_;     // reusable now
  std::vector<uint32_t> pending_;  // released; reusable after the next Flush
  std::vector<uint32_t> active_;   // top-level tweens in creation order (may hold stale entries)
  std::vector<std::pair<uint32_t, uint32_t>> scratch_;  // (index, serial) found by KillWhere
  bool compact_ = false;
  bool scratchBusy_ = false;
  Ease defaultEase_ = Ease::OutQuad;
};

}  // namespace engine::tween

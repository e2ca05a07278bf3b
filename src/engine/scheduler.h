// Internal: the routine and delayed-call scheduler of one launch. Game code uses routine.h and
// Component::StartCoroutine/Invoke instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

#include "engine/game_object.h"
#include "engine/routine.h"

namespace engine::detail {

struct Task {
  uint64_t id = 0;
  Ref<Component> owner;
  Routine::Handle root;
  coro::coroutine_handle<> leaf;  // the innermost routine, the one that is suspended
  std::function<bool()> until;
  bool hasOwner = false;
  bool running = false;
  bool stopRequested = false;
  bool done = false;
  bool failed = false;
};

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();

  uint64_t Start(Component* owner, Routine routine);
  void Stop(uint64_t id);
  bool IsRunning(uint64_t id) const { return tasks_.count(id) != 0; }
  size_t taskCount() const { return tasks_.size(); }

  // Waits, called from the awaiters with the running task.
  void WaitGame(Task* task, double seconds);
  void WaitReal(Task* task, double seconds);
  void WaitNextFrame(Task* task);
  void WaitEndOfFrame(Task* task);
  void WaitUntil(Task* task, std::function<bool()> predicate);

  uint64_t Invoke(Component* owner, std::function<void()> fn,
                  const std::array<unsigned char, 16>& key, double seconds);
  void CancelInvokes(const Component* owner, const std::array<unsigned char, 16>* key);
  bool IsInvoking(const Component* owner, const std::array<unsigned char, 16>& key) const;
  // Runs `fn` after `seconds` of game time (used for delayed destruction).
  void After(double seconds, std::function<void()> fn);

  // The routine phase: next-frame waits, game-time timers (routines, delayed calls), real-time
  // timers, then Until conditions.
  void RunRoutinePhase(double gameTime, double realTime, uint64_t frame);
  void RunEndOfFrame();
  void StopAll();

 private:
  enum class Kind : uint8_t { Task, Invoke, Callback };
  struct Timer {
    double time;
    uint64_t seq;
    uint64_t frame;
    uint64_t id;
    Kind kind;
    bool operator>(const Timer& o) const { return time != o.time ? time > o.time : seq > o.seq; }
  };
  using TimerQueue = std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>>;
  struct Invocation {
    Ref<Component> owner;
    const Component* ownerRaw;
    std::function<void()> fn;
    std::array<unsigned char, 16> key;
  };

  void Resume(uint64_t id);
  void Finish(Task& task);
  void DrainTimers(TimerQueue& queue, double now, uint64_t frame);

  std::unordered_map<uint64_t, std::unique_ptr<Task>> tasks_;
  std::unordered_map<uint64_t, Invocation> invokes_;
  std::unordered_map<uint64_t, std::function<void()>> callbacks_;
  TimerQueue gameTimers_;
  TimerQueue realTimers_;
  std::vector<uint64_t> nextFrame_, nextFrameSwap_;
  std::vector<uint64_t> endOfFrame_, endOfFrameSwap_;
  std::vector<uint64_t> until_, untilSwap_;
  uint64_t lastId_ = 0;
  uint64_t seq_ = 0;
  uint64_t frame_ = 0;
  double gameNow_ = 0, realNow_ = 0;

 public:
  void SetClock(double gameNow, double realNow, uint64_t frame) {
    gameNow_ = gameNow;
    realNow_ = realNow;
    frame_ = frame;
  }
};

}  // namespace engine::detail

// Hand-over of work to the main thread, and the task type SDK answers come back in.
//
// All game code runs on the main thread. An SDK that answers somewhere else (a worker thread,
// or "later", after a simulated network delay) posts its answer here, and the queue runs it at
// the start of a frame, in the input phase, before any fixed step or Update of that frame.
//
// What callers may rely on:
//  - Post() and PostAfter() may be called from any thread, also through a MainThreadDispatcher
//    that outlives the launch (posts after the launch has ended are dropped, never run).
//  - Posted callbacks run on the main thread, never inline: at the next frame's drain, in the
//    order they were posted. A callback that posts again runs that post one frame later.
//  - PostAfter(t, fn) runs fn at the first drain at least t seconds of game time after the drain
//    that picked it up (simulated latencies follow the one game clock, so runs are repeatable;
//    while the time scale is 0 they wait).
//    In one drain, delayed callbacks that have fallen due run first (by due time, then by post
//    order), then the plain posts in post order.
//  - A callback that throws is logged; the others still run.
//  - An empty frame costs a lock and a swap: no allocation.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/engine.h"

namespace engine {

namespace detail {
struct MainThreadChannel {
  struct Item {
    double delay;
    std::function<void()> fn;
  };
  std::mutex mutex;
  std::vector<Item> incoming;
  bool open = true;
  std::thread::id mainThread;
};
}  // namespace detail

// A handle for posting onto one launch's main thread; cheap to copy, safe on any thread.
class MainThreadDispatcher {
 public:
  // An empty dispatcher: every post is dropped.
  MainThreadDispatcher() = default;
  // The dispatcher of the current launch's queue, from any thread; empty when no queue exists
  // yet (MainThreadQueue::Current() creates it on the main thread).
  static MainThreadDispatcher Current();

  // False when the post was dropped (empty dispatcher, or its launch has ended).
  bool Post(std::function<void()> fn) const;
  bool PostAfter(double gameSeconds, std::function<void()> fn) const;
  // True on the thread that drains this queue.
  bool IsMainThread() const;
  // False once the launch of this queue has ended (or for an empty dispatcher).
  bool IsOpen() const;

 private:
  friend class MainThreadQueue;
  explicit MainThreadDispatcher(std::shared_ptr<detail::MainThreadChannel> channel)
      : channel_(std::move(channel)) {}
  std::shared_ptr<detail::MainThreadChannel> channel_;
};

class MainThreadQueue final : public System {
 public:
  // The current launch's queue, created on first use. Main thread only.
  static MainThreadQueue& Current();

  MainThreadQueue();
  ~MainThreadQueue() override;

  // Any thread.
  void Post(std::function<void()> fn) { dispatcher().Post(std::move(fn)); }
  void PostAfter(double gameSeconds, std::function<void()> fn) {
    dispatcher().PostAfter(gameSeconds, std::move(fn));
  }
  MainThreadDispatcher dispatcher() const { return MainThreadDispatcher(channel_); }
  // Posted and not yet run, delayed ones included. Main thread only.
  size_t pendingCount() const;

  // Runs what is due now; the engine calls it at the start of every frame.
  void Drain();
  void OnInput() override { Drain(); }

 private:
  struct Timer {
    double due;
    uint64_t seq;
    std::function<void()> fn;
  };
  static void Run(std::function<void()>& fn);

  std::shared_ptr<detail::MainThreadChannel> channel_;
  std::vector<detail::MainThreadChannel::Item> running_;  // swapped with the channel's
  std::vector<Timer> timers_;                             // min-heap on (due, seq)
  uint64_t timerSeq_ = 0;
  bool draining_ = false;
};

namespace detail {
void LogTaskContinuationFailure(const MainThreadDispatcher& dispatcher, const char* what);
}  // namespace detail

// ---------------------------------------------------------------- tasks
//
// The answer of an asynchronous SDK operation. A task is settled at most once: completed with a
// value, faulted with an error text, or canceled; later attempts to settle it are refused.
//  - Then(fn): fn runs once the task is settled, on the thread that settles it (at once,
//    on the caller's thread, when it already is). Use it only for work that is safe on any
//    thread; game code wants ThenOnMainThread.
//  - ThenOnMainThread(fn): fn runs on the main thread of the launch that made the task,
//    at a drain after the task is settled (never inline). The returned task completes when fn
//    has returned, faults when fn throws, and is canceled when fn can no longer run (the launch
//    ended, or the task came from no launch).
//  - A default-constructed task reads as canceled.
enum class TaskStatus { Pending, Completed, Faulted, Canceled };
const char* ToString(TaskStatus status);

template <class T = void>
class TaskSource;

template <class T = void>
class Task {
 public:
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

  Task() = default;

  TaskStatus status() const;
  bool IsDone() const { return status() != TaskStatus::Pending; }
  bool IsCompletedSuccessfully() const { return status() == TaskStatus::Completed; }
  bool IsFaulted() const { return status() == TaskStatus::Faulted; }
  bool IsCanceled() const { return status() == TaskStatus::Canceled; }
  // The value of a completed task; a default value otherwise.
  Value result() const;
  // The error text of a faulted task; empty otherwise.
  std::string error() const;

  void Then(std::function<void(const Task&)> fn) const;
  Task<void> ThenOnMainThread(std::function<void(const Task&)> fn) const;

 private:
  friend class TaskSource<T>;
  struct State {
    std::mutex mutex;
    TaskStatus status = TaskStatus::Pending;
    std::optional<Value> value;
    std::string error;
    // Continuations take the task as an argument rather than holding it, so a task that is
    // never settled does not keep itself alive.
    std::vector<std::function<void(const Task&)>> continuations;
    MainThreadDispatcher dispatcher;
  };
  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}
  static void RunContinuation(const std::function<void(const Task&)>& fn, const Task& task);

  std::shared_ptr<State> state_;
};

// The settling side of a task; copies share one task (so settling is const: it changes the
// shared task, not the handle).
template <class T>
class TaskSource {
 public:
  using Value = typename Task<T>::Value;

  // Main-thread continuations of the task go to `dispatcher` (the current launch by default).
  explicit TaskSource(MainThreadDispatcher dispatcher = MainThreadDispatcher::Current())
      : state_(std::make_shared<typename Task<T>::State>()) {
    state_->dispatcher = std::move(dispatcher);
  }

  Task<T> task() const { return Task<T>(state_); }

  // Each returns false, changing nothing, when the task was already settled.
  template <class U = T>
  requires(!std::is_void_v<U>) bool SetResult(U value) const {
    return Settle(TaskStatus::Completed, Value(std::move(value)), {});
  }
  template <class U = T>
  requires std::is_void_v<U>
  bool SetResult() const { return Settle(TaskStatus::Completed, Value{}, {}); }
  bool SetError(std::string message) const {
    return Settle(TaskStatus::Faulted, std::nullopt, std::move(message));
  }
  bool SetCanceled() const { return Settle(TaskStatus::Canceled, std::nullopt, {}); }
  bool IsDone() const { return task().IsDone(); }

 private:
  bool Settle(TaskStatus status, std::optional<Value> value, std::string error) const {
    std::vector<std::function<void(const Task<T>&)>> continuations;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->status != TaskStatus::Pending) return false;
      state_->status = status;
      state_->value = std::move(value);
      state_->error = std::move(error);
      continuations.swap(state_->continuations);
    }
    Task<T> settled(state_);
    for (auto& fn : continuations) Task<T>::RunContinuation(fn, settled);
    return true;
  }
  std::shared_ptr<typename Task<T>::State> state_;
};

template <class T>
TaskStatus Task<T>::status() const {
  if (!state_) return TaskStatus::Canceled;
  std::lock_guard lock(state_->mutex);
  return state_->status;
}

template <class T>
typename Task<T>::Value Task<T>::result() const {
  if (!state_) return Value{};
  std::lock_guard lock(state_->mutex);
  return state_->value ? *state_->value : Value{};
}

template <class T>
std::string Task<T>::error() const {
  if (!state_) return {};
  std::lock_guard lock(state_->mutex);
  return state_->error;
}

template <class T>
void Task<T>::RunContinuation(const std::function<void(const Task&)>& fn, const Task& task) {
  try {
    fn(task);
  } catch (const std::exception& e) {
    detail::LogTaskContinuationFailure(
        task.state_ ? task.state_->dispatcher : MainThreadDispatcher{}, e.what());
  } catch (...) {
    detail::LogTaskContinuationFailure(
        task.state_ ? task.state_->dispatcher : MainThreadDispatcher{}, "unknown exception");
  }
}

template <class T>
void Task<T>::Then(std::function<void(const Task&)> fn) const {
  if (!fn) return;
  if (state_) {
    std::unique_lock lock(state_->mutex);
    if (state_->status == TaskStatus::Pending) {
      state_->continuations.push_back(std::move(fn));
      return;
    }
  }
  RunContinuation(fn, *this);
}

template <class T>
Task<void> Task<T>::ThenOnMainThread(std::function<void(const Task&)> fn) const {
  MainThreadDispatcher dispatcher = state_ ? state_->dispatcher : MainThreadDispatcher{};
  TaskSource<void> next(dispatcher);
  Then([dispatcher, next, fn = std::move(fn)](const Task& settled) {
    bool posted = dispatcher.Post([next, settled, fn]() mutable {
      try {
        if (fn) fn(settled);
        next.SetResult();
      } catch (const std::exception& e) {
        detail::LogTaskContinuationFailure({}, e.what());
        next.SetError(e.what());
      } catch (...) {
        detail::LogTaskContinuationFailure({}, "unknown exception");
        next.SetError("unknown exception");
      }
    });
    if (!posted) next.SetCanceled();
  });
  return next.task();
}

}  // namespace engine

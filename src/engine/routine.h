// Timed routines: C++20 coroutines run by the engine on the main thread.
//
//   engine::Routine Blink(Light* light) {
//     while (true) { light->on = !light->on; co_await engine::Seconds(0.5); }
//   }
//   StartCoroutine(Blink(light));
//
// What callers may rely on:
//  - StartCoroutine runs the routine at once up to its first co_await.
//  - Seconds(t) waits t seconds of game time (scaled; frozen while timeScale is 0) and resumes
//    in the routine phase of a later frame, never the frame it was awaited in.
//  - RealSeconds(t) waits t seconds of real time, regardless of timeScale.
//  - NextFrame() resumes in the next frame's routine phase (after Update).
//  - EndOfFrame() resumes at the end of the current frame, after LateUpdate and the render list.
//  - Until(pred) resumes as soon as pred() holds: immediately if it already does, otherwise in
//    the first routine phase in which it does.
//  - co_await on another Routine runs it as a nested step and continues when it finishes.
//  - A routine is stopped (its frame destroyed, locals' destructors run) by StopCoroutine, by
//    StopAllCoroutines, or when its component's object is deactivated or destroyed. Disabling
//    the component alone does not stop it.
//  - Waiting routines sit in timer queues: an idle routine costs nothing per frame.
//  - An exception escaping a routine is logged and ends that routine only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/coro.h"

namespace engine {

class Component;

namespace detail {
struct Task;
}

class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    coro::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::Task* task = nullptr;
    coro::coroutine_handle<> continuation;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool valid() const { return static_cast<bool>(handle_); }
  Handle release() { return std::exchange(handle_, {}); }

  // Awaiting a routine from a routine: run it as a nested step.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  coro::coroutine_handle<> await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

// Handle to a started routine, for StopCoroutine. Default-constructed means "none".
struct Coroutine {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(const Coroutine&, const Coroutine&) = default;
};

struct Seconds {
  explicit Seconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct RealSeconds {
  explicit RealSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct Until {
  explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const { return predicate && predicate(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

}  // namespace engine

/*
 * Runs coroutine routines and delayed calls from per-frame queues. Start puts a routine into a
 * task and runs it to its first wait; an awaiter then files the task's id in a timer queue or wait
 * list, and RunRoutinePhase or RunEndOfFrame later passes that id to Resume. Queues hold ids
 * rather than pointers, and ids are not reused, so an entry whose task has ended simply finds
 * nothing. Nested routines share one task, whose leaf marks the frame to resume next.
 */
#include "engine/routine.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scheduler.h"

namespace engine {

// ---------------------------------------------------------------- Routine

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    // The frame held so far must go first, since overwriting the handle would leak it.
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

// A routine handed to Start has been released, so only unstarted or nested ones still own a frame
// here.
Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// Links the nested routine to its parent and makes it the task's leaf, so a wait inside it later
// resumes it and not the parent. await_ready has already ruled out an empty or finished handle.
coro::coroutine_handle<> Routine::await_suspend(Handle parent) {
  auto& p = handle_.promise();
  p.continuation = parent;
  p.task = parent.promise().task;
  if (p.task) p.task->leaf = handle_;
  return handle_;  // start the nested routine right away
}

coro::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  detail::Task* task = p.task;
  // After a failure the parent must not continue as if the nested step had succeeded. Control
  // returns to Resume, which sees done and destroys the whole chain.
  if (task && task->failed) return coro::noop_coroutine();
  if (p.continuation) {
    if (task) task->leaf = p.continuation;
    return p.continuation;
  }
  if (task) task->done = true;
  return coro::noop_coroutine();
}

// Rethrows the current exception just to read its message. It marks the whole task failed, even
// when a nested routine threw.
void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Debug::LogError("A routine stopped with an error : " + what);
  if (task) {
    task->failed = true;
    task->done = true;
  }
}

// ---------------------------------------------------------------- awaiters

namespace {
detail::Scheduler& Sched() {
  return Engine::Current().scheduler();
}
}  // namespace

void Seconds::await_suspend(Routine::Handle h) const {
  Sched().WaitGame(h.promise().task, seconds);
}
void RealSeconds::await_suspend(Routine::Handle h) const {
  Sched().WaitReal(h.promise().task, seconds);
}
void NextFrame::await_suspend(Routine::Handle h) const {
  Sched().WaitNextFrame(h.promise().task);
}
void EndOfFrame::await_suspend(Routine::Handle h) const {
  Sched().WaitEndOfFrame(h.promise().task);
}
void Until::await_suspend(Routine::Handle h) {
  Sched().WaitUntil(h.promise().task, std::move(predicate));
}

// ---------------------------------------------------------------- Scheduler

namespace detail {

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
  StopAll();
}

uint64_t Scheduler::Start(Component* owner, Routine routine) {
  auto task = std::make_unique<Task>();
  Task* t = task.get();
  t->id = ++lastId_;
  t->owner = owner;
  // Tells a task started without an owner, which may run on, from one whose owner has since been
  // destroyed, which Resume ends.
  t->hasOwner = owner != nullptr;
  t->root = routine.release();
  t->root.promise().task = t;
  t->leaf = t->root;
  tasks_.emplace(t->id, std::move(task));
  if (owner) owner->routines_.push_back(t->id);
  // Copied because Resume may finish the task and free it; the returned id can therefore already
  // be out of use.
  uint64_t id = t->id;
  Resume(id);
  return id;
}

void Scheduler::Resume(uint64_t id) {
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  Task& t = *it->second;
  if (t.running || t.done) return;
  if (t.hasOwner && !t.owner) {
    Finish(t);
    return;
  }
  // While this is set, Stop only records a request and a nested Resume returns, so the task and
  // its frames outlive the call below.
  t.running = true;
  t.leaf.resume();
  t.running = false;
  if (t.done || t.stopRequested) Finish(t);
}

void Scheduler::Finish(Task& task) {
  uint64_t id = task.id;
  if (Component* owner = task.owner.get()) {
    auto& ids = owner->routines_;
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  }
  // The task leaves the map before its frames are destroyed, so a local's destructor that stops
  // this same id finds nothing and cannot destroy the frame twice.
  Routine::Handle root = task.root;
  auto node = tasks_.extract(id);  // keep the Task alive until its frames are gone
  // Destroying the root frame destroys nested routines it awaits (they are owned by it).
  if (root) root.destroy();
}

void Scheduler::Stop(uint64_t id) {
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  Task& t = *it->second;
  if (t.running) {
    // It is on the stack right now; tear it down as soon as it suspends.
    t.stopRequested = true;
    return;
  }
  Finish(t);
}

// Works on a copy of the ids because Stop erases from the map, and sorts them so routines end in
// the order they started. A running one ends only once it suspends.
void Scheduler::StopAll() {
  std::vector<uint64_t> ids;
  ids.reserve(tasks_.size());
  for (auto& [id, t] : tasks_) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (uint64_t id : ids) Stop(id);
}

// The due time counts from the current frame's clock, so overshoot is not made up: with 0.2 s
// frames, a 0.5 s wait begun at 0 resumes at 0.6, and the next is due at 1.1. Negative waits count
// as 0.
void Scheduler::WaitGame(Task* task, double seconds) {
  if (!task) return;
  gameTimers_.push({gameNow_ + std::max(0.0, seconds), ++seq_, frame_, task->id, Kind::Task});
}

void Scheduler::WaitReal(Task* task, double seconds) {
  if (!task) return;
  realTimers_.push({realNow_ + std::max(0.0, seconds), ++seq_, frame_, task->id, Kind::Task});
}

void Scheduler::WaitNextFrame(Task* task) {
  if (task) nextFrame_.push_back(task->id);
}

void Scheduler::WaitEndOfFrame(Task* task) {
  if (task) endOfFrame_.push_back(task->id);
}

void Scheduler::WaitUntil(Task* task, std::function<bool()> predicate) {
  if (!task) return;
  task->until = std::move(predicate);
  until_.push_back(task->id);
}

// Tasks, invokes and callbacks share one id counter; the timer's kind selects the map to search.
uint64_t Scheduler::Invoke(Component* owner, std::function<void()> fn,
                           const std::array<unsigned char, 16>& key, double seconds) {
  uint64_t id = ++lastId_;
  invokes_.emplace(id, Invocation{Ref<Component>(owner), owner, std::move(fn), key});
  gameTimers_.push({gameNow_ + std::max(0.0, seconds), ++seq_, frame_, id, Kind::Invoke});
  return id;
}

// A null key cancels all of the owner's calls. Their timers stay queued and are skipped when due.
// Checking the reference as well as the raw address keeps a new component at a reused address from
// matching an old one's calls.
void Scheduler::CancelInvokes(const Component* owner, const std::array<unsigned char, 16>* key) {
  for (auto it = invokes_.begin(); it != invokes_.end();) {
    if (it->second.ownerRaw == owner && it->second.owner.get() == owner &&
        (!key || it->second.key == *key))
      it = invokes_.erase(it);
    else
      ++it;
  }
}

bool Scheduler::IsInvoking(const Component* owner, const std::array<unsigned char, 16>& key) const {
  for (const auto& [id, inv] : invokes_)
    if (inv.ownerRaw == owner && inv.owner.get() == owner && inv.key == key) return true;
  return false;
}

void Scheduler::After(double seconds, std::function<void()> fn) {
  uint64_t id = ++lastId_;
  callbacks_.emplace(id, std::move(fn));
  gameTimers_.push({gameNow_ + std::max(0.0, seconds), ++seq_, frame_, id, Kind::Callback});
}

// Without the frame check, a routine looping on a zero wait would requeue itself as already due
// and this loop would not end. Begun in frame 7, such a wait resumes in frame 8.
void Scheduler::DrainTimers(TimerQueue& queue, double now, uint64_t frame) {
  while (!queue.empty()) {
    const Timer& top = queue.top();
    // A wait never ends in the frame it began; everything after such an entry is either from
    // this frame too or due later (ordering is by time, then by registration).
    if (top.time > now || top.frame >= frame) break;
    // Copied before the pop, which invalidates the reference to the top.
    Timer timer = top;
    queue.pop();
    switch (timer.kind) {
      case Kind::Task:
        Resume(timer.id);
        break;
      case Kind::Invoke: {
        auto it = invokes_.find(timer.id);
        if (it == invokes_.end()) break;
        // Taken out of the map before it runs, so the function may schedule or cancel calls
        // freely, and IsInvoking no longer counts this one.
        Invocation inv = std::move(it->second);
        invokes_.erase(it);
        if (inv.owner.get() != inv.ownerRaw) break;  // component destroyed: dropped
        try {
          inv.fn();
        } catch (const std::exception& e) {
          Debug::LogError(std::string("A delayed call failed : ") + e.what());
        }
        break;
      }
      case Kind::Callback: {
        auto it = callbacks_.find(timer.id);
        if (it == callbacks_.end()) break;
        auto fn = std::move(it->second);
        callbacks_.erase(it);
        fn();
        break;
      }
    }
  }
}

void Scheduler::RunRoutinePhase(double gameTime, double realTime, uint64_t frame) {
  // The clock is set first so that waits begun during this phase are measured from this frame.
  SetClock(gameTime, realTime, frame);
  // Swapping lets a resumed routine wait for the next frame again without growing the list being
  // walked, and puts it off until the next phase.
  nextFrameSwap_.clear();
  nextFrameSwap_.swap(nextFrame_);
  for (uint64_t id : nextFrameSwap_) Resume(id);

  DrainTimers(gameTimers_, gameTime, frame);
  DrainTimers(realTimers_, realTime, frame);

  // Conditions come last, so they see what the routines and timers above changed, and waits those
  // routines have just begun are tested in this phase too.
  untilSwap_.clear();
  untilSwap_.swap(until_);
  for (uint64_t id : untilSwap_) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) continue;
    Task& t = *it->second;
    bool ready = false;
    try {
      // An empty predicate counts as fulfilled, so such a wait ends at its first check here.
      ready = !t.until || t.until();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("A routine's wait condition failed : ") + e.what());
      Stop(id);
      continue;
    }
    if (ready) {
      // Cleared before resuming, because the routine may store a new condition at once or finish
      // and free the task.
      t.until = nullptr;
      Resume(id);
    } else {
      until_.push_back(id);
    }
  }
}

// A routine that awaits the end of the frame again from here lands in the fresh list and resumes
// at the next call.
void Scheduler::RunEndOfFrame() {
  endOfFrameSwap_.clear();
  endOfFrameSwap_.swap(endOfFrame_);
  for (uint64_t id : endOfFrameSwap_) Resume(id);
}

}  // namespace detail
}  // namespace engine

/*
 * Lets other threads hand callbacks to the main thread, for the next drain or after a delay in
 * game time. Dispatchers append to a mutex-guarded channel shared with the queue; Drain swaps that
 * list out, runs due timers first, then runs the new callbacks or turns them into timers. The
 * channel outlives the queue while a dispatcher holds it, and its open flag makes late posts
 * return false.
 */
#include "engine/main_thread_queue.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/time.h"

namespace engine {
namespace {

// The channel of the current launch's queue, for threads that have no engine to ask.
struct CurrentChannel {
  std::mutex mutex;
  // Weak, so this global does not keep a finished launch's channel alive; lock() then yields null
  // and the dispatcher refuses posts.
  std::weak_ptr<detail::MainThreadChannel> channel;
};
CurrentChannel& Global() {
  static CurrentChannel current;
  return current;
}

}  // namespace

const char* ToString(TaskStatus status) {
  switch (status) {
    case TaskStatus::Pending:
      return "pending";
    case TaskStatus::Completed:
      return "completed";
    case TaskStatus::Faulted:
      return "faulted";
    case TaskStatus::Canceled:
      return "canceled";
  }
  return "pending";
}

namespace detail {
void LogTaskContinuationFailure(const MainThreadDispatcher& dispatcher, const char* what) {
  std::string line = std::string("A task continuation failed : ") + what;
  // The log is the main thread's; a failure on a worker is reported from there.
  if (dispatcher.IsOpen() && !dispatcher.IsMainThread()) {
    dispatcher.Post([line] { Debug::LogError(line); });
    return;
  }
  Debug::LogError(line);
}
}  // namespace detail

// ---------------------------------------------------------------- dispatcher

MainThreadDispatcher MainThreadDispatcher::Current() {
  auto& global = Global();
  std::lock_guard lock(global.mutex);
  return MainThreadDispatcher(global.channel.lock());
}

bool MainThreadDispatcher::Post(std::function<void()> fn) const {
  return PostAfter(0.0, std::move(fn));
}

bool MainThreadDispatcher::PostAfter(double gameSeconds, std::function<void()> fn) const {
  if (!channel_ || !fn) return false;
  std::lock_guard lock(channel_->mutex);
  if (!channel_->open) return false;
  // NaN counts as no delay.
  channel_->incoming.push_back({gameSeconds > 0 ? gameSeconds : 0.0, std::move(fn)});
  return true;
}

bool MainThreadDispatcher::IsMainThread() const {
  return channel_ && std::this_thread::get_id() == channel_->mainThread;
}

bool MainThreadDispatcher::IsOpen() const {
  if (!channel_) return false;
  std::lock_guard lock(channel_->mutex);
  return channel_->open;
}

// ---------------------------------------------------------------- queue

MainThreadQueue& MainThreadQueue::Current() {
  return Engine::Current().GetSystem<MainThreadQueue>();
}

MainThreadQueue::MainThreadQueue() : channel_(std::make_shared<detail::MainThreadChannel>()) {
  channel_->mainThread = std::this_thread::get_id();
  auto& global = Global();
  std::lock_guard lock(global.mutex);
  global.channel = channel_;
}

MainThreadQueue::~MainThreadQueue() {
  std::vector<detail::MainThreadChannel::Item> dropped;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->open = false;
    dropped.swap(channel_->incoming);
  }
  {
    auto& global = Global();
    std::lock_guard lock(global.mutex);
    // A newer queue may have registered its own channel already, so the entry is cleared only if
    // it is still this queue's.
    if (global.channel.lock() == channel_) global.channel.reset();
  }
  // Dropped callbacks are destroyed here, outside the lock: their captures may post again.
  dropped.clear();
  timers_.clear();
}

size_t MainThreadQueue::pendingCount() const {
  std::lock_guard lock(channel_->mutex);
  return channel_->incoming.size() + timers_.size();
}

void MainThreadQueue::Run(std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogError(std::string("A main-thread callback failed : ") + e.what());
  } catch (...) {
    Debug::LogError("A main-thread callback failed.");
  }
}

void MainThreadQueue::Drain() {
  // A callback that calls Drain would otherwise swap running_ while the loop below is iterating
  // over it.
  if (draining_) return;
  draining_ = true;
  const double now = Time::timeAsDouble();
  {
    // The lock covers only the swap, so callbacks can post without deadlocking; what they post
    // waits for the next Drain.
    std::lock_guard lock(channel_->mutex);
    // Both vectors keep their capacity, so a steady stream of posts allocates nothing here.
    running_.swap(channel_->incoming);
  }
  // Inverted order, because the std heap functions keep the greatest element in front: the
  // earliest due comes first, and of two timers due at 5.0, seq 1 runs before seq 2.
  auto later = [](const Timer& a, const Timer& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  };
  while (!timers_.empty() && timers_.front().due <= now) {
    std::pop_heap(timers_.begin(), timers_.end(), later);
    std::function<void()> fn = std::move(timers_.back().fn);
    timers_.pop_back();
    Run(fn);
  }
  for (auto& item : running_) {
    if (item.delay > 0) {
      // The delay counts from this drain, not from the post: 0.5 picked up at 10.0 is due at 10.5.
      // The timer loop has already finished, so the callback waits for a later Drain at the
      // soonest.
      timers_.push_back({now + item.delay, ++timerSeq_, std::move(item.fn)});
      std::push_heap(timers_.begin(), timers_.end(), later);
    } else {
      Run(item.fn);
    }
  }
  running_.clear();
  draining_ = false;
}

}  // namespace engine

// Answers that come from other threads or after a latency reach the game only on the main
// thread, inside a frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/main_thread_queue.h"
#include "engine/time.h"
#include "sdk/analytics_simulators.h"
#include "sdk/scripted_sdks.h"
#include "support/launch_fixture.h"

namespace {

using engine::MainThreadQueue;
using platform::DependencyStatus;

// Checks on which thread, and in which frame, callbacks run. A continuation added with Then runs
// on the thread that completes the task, while ThenOnMainThread goes through the main-thread queue
// and waits for a frame. FramesUntil serves checks that finish on a real worker: it sleeps a
// millisecond between frames and gives up after ten seconds. Where a join or a scripted completion
// fixes the order instead, tests count exact frames. A relaunch closes the queue, which cancels
// continuations still bound for it.
class MainThreadTest : public testing_support::LaunchFixture {
 protected:
  // A worker thread keeps wall-clock time, which headless frames outrun: wait by the clock.
  bool FramesUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
};

TEST_F(MainThreadTest, DependencyCheckOfTheSimulatorCompletesOnAWorkerAndContinuesOnTheMainThread) {
  const auto mainId = std::this_thread::get_id();
  sdk::AppAnalyticsSimulator analytics(std::make_shared<sdk::EventRecorder>(),
                                       {.dependencyCheckSeconds = 0.01});
  std::atomic<bool> plainRan{false};
  // A default thread id stands for no thread, so it also shows that a continuation has not run
  // yet.
  std::thread::id plainThread, mainThread;
  DependencyStatus seen = DependencyStatus::Unavailable;
  auto task = analytics.CheckDependenciesAsync();
  task.ThenOnMainThread([&](const auto& t) {
    mainThread = std::this_thread::get_id();
    seen = t.result();
  });
  // Continuations run in the order attached: once this one has run, the hand-over is posted.
  task.Then([&](const auto&) {
    plainThread = std::this_thread::get_id();
    // Set last: the atomic store makes the plain write to plainThread visible to the main thread
    // once its loop sees true.
    plainRan = true;
  });
  while (!plainRan) std::this_thread::yield();
  EXPECT_NE(plainThread, mainId);
  EXPECT_EQ(plainThread, analytics.dependencyCheckThread());
  EXPECT_EQ(mainThread, std::thread::id());  // not before a frame has run
  Frames(1);
  EXPECT_EQ(mainThread, mainId);
  EXPECT_EQ(seen, DependencyStatus::Available);
  // Later calls answer with the same settled task.
  EXPECT_TRUE(analytics.CheckDependenciesAsync().IsCompletedSuccessfully());
}

TEST_F(MainThreadTest, UnavailableSimulatorAnswersItsStatus) {
  sdk::AppAnalyticsSimulator analytics(
      nullptr, {.dependencyCheckSeconds = 0, .dependencyStatus = DependencyStatus::Unavailable});
  auto task = analytics.CheckDependenciesAsync();
  // Even with a delay of zero the answer may come later from a worker, so the test has to wait for
  // it.
  ASSERT_TRUE(FramesUntil([&] { return task.IsDone(); }));
  EXPECT_EQ(task.result(), DependencyStatus::Unavailable);
}

TEST_F(MainThreadTest, ScriptedCheckIsCompletedByTheTestOnAnotherThread) {
  sdk::ScriptedAppAnalytics analytics;
  std::thread::id plainThread, mainThread;
  auto task = analytics.CheckDependenciesAsync();
  task.Then([&](const auto&) {
    plainThread = std::this_thread::get_id();
    // What the game's completion does from there: switch collection on.
    analytics.SetCollectionEnabled(true);
  });
  task.ThenOnMainThread([&](const auto&) { mainThread = std::this_thread::get_id(); });
  // Frames alone never complete the scripted check; it stays pending until the test answers it.
  Frames(3);
  EXPECT_TRUE(analytics.dependencyCheckPending());
  std::thread::id worker;
  // Returns only after the plain continuation has run on the other thread, so plainThread and the
  // recorded switch can be read without waiting.
  ASSERT_TRUE(analytics.CompleteDependencyCheck(DependencyStatus::Available, &worker));
  EXPECT_FALSE(analytics.CompleteDependencyCheck(DependencyStatus::Available));  // once only
  EXPECT_EQ(plainThread, worker);
  EXPECT_NE(worker, std::this_thread::get_id());
  ASSERT_EQ(analytics.collectionSwitchThreads().size(), 1u);
  EXPECT_EQ(analytics.collectionSwitchThreads()[0], worker);
  EXPECT_EQ(mainThread, std::thread::id());
  Frames(1);
  EXPECT_EQ(mainThread, std::this_thread::get_id());
}

TEST_F(MainThreadTest, PostsRunInOrderAtTheNextFrameAndDelaysFollowGameTime) {
  auto& queue = MainThreadQueue::Current();
  std::vector<int> ran;
  // Posted first but due last, so the final order shows that the delay decides and not the order
  // of posting.
  queue.PostAfter(0.5, [&] { ran.push_back(3); });
  queue.Post([&] { ran.push_back(1); });
  // The join puts this post surely after the one from the main thread, which makes 1, 2 the only
  // right order.
  std::thread([&] { queue.Post([&] { ran.push_back(2); }); }).join();
  EXPECT_TRUE(ran.empty());  // never inline
  Frames(1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  engine::Time::SetTimeScale(0);  // game time stands still: the delayed one waits
  Seconds(2);
  EXPECT_EQ(ran.size(), 2u);
  engine::Time::SetTimeScale(1);
  // The two seconds at scale 0 added nothing to the wait. The first frame and these 0.6 seconds
  // together pass the 0.5 asked for.
  Seconds(0.6);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainThreadTest, ThrowingCallbackIsLoggedAndTheOthersStillRun) {
  auto& queue = MainThreadQueue::Current();
  bool after = false;
  // The exception must be caught around each callback; if it left the queue's loop, the second
  // post would not run in this frame.
  queue.Post([] { throw std::runtime_error("boom"); });
  queue.Post([&] { after = true; });
  Frames(1);
  EXPECT_TRUE(after);
  EXPECT_TRUE(log().Contains("A main-thread callback failed : boom"));
}

TEST_F(MainThreadTest, PostsAfterTheLaunchEndedAreDroppedAndMainThreadContinuationsCanceled) {
  // A copy taken before the relaunch, so the test can still ask it about a launch that has ended.
  auto dispatcher = MainThreadQueue::Current().dispatcher();
  engine::TaskSource<int> source(dispatcher);
  bool ran = false;
  auto next = source.task().ThenOnMainThread([&](const auto&) { ran = true; });
  Relaunch();
  EXPECT_FALSE(dispatcher.IsOpen());
  EXPECT_FALSE(dispatcher.Post([&] { ran = true; }));
  // The source itself can still be settled after the launch and keeps its 7. Only the continuation
  // bound for the main thread is canceled.
  EXPECT_TRUE(source.SetResult(7));
  EXPECT_FALSE(source.SetResult(8));  // settled once
  Frames(2);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(next.IsCanceled());
  EXPECT_EQ(source.task().result(), 7);
}

}  // namespace

namespace {

TEST_F(MainThreadTest, CheckCutShortByTheSdkGoingAwayNeverReadsAsAvailable) {
  auto analytics = std::make_unique<sdk::AppAnalyticsSimulator>(
      nullptr, sdk::AppAnalyticsProfile{.dependencyCheckSeconds = 60});
  auto task = analytics->CheckDependenciesAsync();
  analytics.reset();  // joins at once, not after a minute
  EXPECT_TRUE(task.IsCanceled());
  // Code that reads the result without asking whether the task was canceled must not take the SDK
  // for available.
  EXPECT_NE(task.result(), DependencyStatus::Available);
}

}  // namespace

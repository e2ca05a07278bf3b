/*
 * Runs coroutines and delayed calls on components frame by frame and checks their order, their
 * lifetime and how they end. Routines append words to a Host's log, the tests advance time through
 * the fixture and then compare the log with the expected sequence. A Guard inside a routine raises
 * a counter for as long as the routine's locals exist, which shows that a stopped routine is freed
 * and not merely silent. Counters and flags are passed by reference, so they must outlive the
 * routines that use them.
 */
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

class Host : public Component {
 public:
  std::vector<std::string> log;
  int ticks = 0;
  void Ping() { log.push_back("ping"); }
  void Pong() { log.push_back("pong"); }
};

// Counts live instances so tests can see a stopped routine's locals being destroyed.
struct Guard {
  explicit Guard(int& n) : count(n) { ++count; }
  ~Guard() { --count; }
  int& count;
};

class RoutineTest : public testing_support::LaunchFixture {
 protected:
  Host* MakeHost() { return GameObject::Create("host")->AddComponent<Host>(); }
};

Routine Steps(Host* h) {
  h->log.push_back("a");
  co_await NextFrame();
  h->log.push_back("b");
  co_await engine::Seconds(0.5);
  h->log.push_back("c");
}

TEST_F(RoutineTest, RunsToFirstAwaitAtOnceThenResumesInLaterFrames) {
  Host* h = MakeHost();
  h->StartCoroutine(Steps(h));
  EXPECT_EQ(h->log, (std::vector<std::string>{"a"}));
  Frames(1);
  EXPECT_EQ(h->log, (std::vector<std::string>{"a", "b"}));
  // The pause is 0.5 seconds: 0.45 falls short of it, and the further 0.1 makes 0.55 and passes
  // it.
  Seconds(0.45);
  EXPECT_EQ(h->log.size(), 2u);
  Seconds(0.1);
  EXPECT_EQ(h->log, (std::vector<std::string>{"a", "b", "c"}));
}

// `name` is taken by value so that the coroutine keeps its own copy; a reference to the caller's
// temporary string would dangle after the first suspension.
Routine Interleave(Host* h, std::string name, int n) {
  for (int i = 0; i < n; ++i) {
    h->log.push_back(name + std::to_string(i));
    co_await NextFrame();
  }
}

TEST_F(RoutineTest, RoutinesInterleaveFrameByFrameInStartOrder) {
  Host* h = MakeHost();
  h->StartCoroutine(Interleave(h, "x", 3));
  h->StartCoroutine(Interleave(h, "y", 2));
  Frames(3);
  // x0 and y0 are logged by the starts themselves, x1 and y1 in the first frame and x2 in the
  // second, when y's loop ends. The third frame only lets x finish.
  EXPECT_EQ(h->log, (std::vector<std::string>{"x0", "y0", "x1", "y1", "x2"}));
}

Routine Child(Host* h, int& guards) {
  Guard g(guards);
  h->log.push_back("child-start");
  co_await engine::Seconds(1);
  h->log.push_back("child-end");
}

Routine Parent(Host* h, int& guards) {
  Guard g(guards);
  co_await Child(h, guards);
  h->log.push_back("parent-after-child");
}

TEST_F(RoutineTest, NestedRoutineContinuesTheParentWhenDone) {
  Host* h = MakeHost();
  int guards = 0;
  h->StartCoroutine(Parent(h, guards));
  // The child runs up to its own first wait inside StartCoroutine, so both guards exist before a
  // frame has passed.
  EXPECT_EQ(guards, 2);
  Seconds(1.1);
  EXPECT_EQ(h->log, (std::vector<std::string>{"child-start", "child-end", "parent-after-child"}));
  EXPECT_EQ(guards, 0);
}

TEST_F(RoutineTest, StoppingDestroysLocalsOfTheWholeChain) {
  Host* h = MakeHost();
  int guards = 0;
  Coroutine c = h->StartCoroutine(Parent(h, guards));
  EXPECT_EQ(guards, 2);
  // The handle names the outer routine, yet the child it awaits must go too, or one guard would
  // remain.
  h->StopCoroutine(c);
  EXPECT_EQ(guards, 0);
  Seconds(2);
  EXPECT_EQ(h->log, (std::vector<std::string>{"child-start"}));
}

TEST_F(RoutineTest, DeactivationAndDestructionStopRoutinesButDisablingDoesNot) {
  int guards = 0;
  Host* a = MakeHost();
  Host* b = MakeHost();
  Host* c = MakeHost();
  // Three chains with two guards each make 6; losing those of b and c leaves 2.
  for (Host* h : {a, b, c}) h->StartCoroutine(Parent(h, guards));
  EXPECT_EQ(guards, 6);
  a->SetEnabled(false);
  b->gameObject().SetActive(false);
  Destroy(&c->gameObject());
  Frames(1);
  EXPECT_EQ(guards, 2);  // only a's chain is still alive
  // Reactivated before the wait, so that a routine merely paused by the deactivation would have
  // time to resume and show up in the log.
  b->gameObject().SetActive(true);
  Seconds(1.1);
  EXPECT_EQ(a->log.back(), "parent-after-child");
  EXPECT_EQ(b->log, (std::vector<std::string>{"child-start"}));  // not resumed on reactivation
  // Refused on an inactive object.
  b->gameObject().SetActive(false);
  EXPECT_FALSE(b->StartCoroutine(Parent(b, guards)));
  EXPECT_EQ(guards, 0);
  EXPECT_TRUE(log().Contains("inactive"));
}

Routine SelfDeactivate(Host* h, int& guards) {
  Guard g(guards);
  co_await NextFrame();
  // The body is still executing here, so the next line runs as well and the routine ends at the
  // following co_await. Freeing its frame at once would take `h` and the Guard away from running
  // code.
  h->gameObject().SetActive(false);  // stops this very routine
  h->log.push_back("after-deactivate");
  co_await NextFrame();
  h->log.push_back("never");
}

TEST_F(RoutineTest, ARoutineCanStopItselfWhileRunning) {
  Host* h = MakeHost();
  int guards = 0;
  h->StartCoroutine(SelfDeactivate(h, guards));
  Frames(3);
  EXPECT_EQ(h->log, (std::vector<std::string>{"after-deactivate"}));
  EXPECT_EQ(guards, 0);
}

Routine WaitUntilFlag(Host* h, bool& flag) {
  co_await Until([&] { return flag; });
  h->log.push_back("flag");
  co_await Until([] { return true; });  // already true: no frame passes
  h->log.push_back("immediate");
  co_await EndOfFrame();
  h->log.push_back("eof");
}

// Marks the LateUpdate phase in the host's log, so that the place of a routine's words within a
// frame can be read from their order.
class LateProbe : public Component {
 public:
  Host* host = nullptr;
  void LateUpdate() override {
    if (host) host->log.push_back("late");
  }
};

TEST_F(RoutineTest, UntilAndEndOfFrame) {
  Host* h = MakeHost();
  GameObject::Create("late")->AddComponent<LateProbe>()->host = h;
  Frames(1);
  h->log.clear();
  bool flag = false;
  h->StartCoroutine(WaitUntilFlag(h, flag));
  Frames(2);
  EXPECT_EQ(h->log, (std::vector<std::string>{"late", "late"}));
  flag = true;
  h->log.clear();
  Frames(1);
  // One frame holds all four: the condition is tested before LateUpdate, and the end-of-frame wait
  // resumes after it.
  EXPECT_EQ(h->log, (std::vector<std::string>{"flag", "immediate", "late", "eof"}));
}

Routine Throws(Host* h) {
  co_await NextFrame();
  h->log.push_back("before");
  throw std::runtime_error("bad routine");
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
  Host* h = MakeHost();
  h->StartCoroutine(Throws(h));
  h->StartCoroutine(Interleave(h, "ok", 3));
  Frames(3);
  EXPECT_TRUE(log().Contains("bad routine"));
  // The throwing routine was started first, so "ok1" after "before" shows that the same frame went
  // on to the next routine.
  EXPECT_EQ(h->log, (std::vector<std::string>{"ok0", "before", "ok1", "ok2"}));
}

TEST_F(RoutineTest, DelayedCallsRunOnceAndAreDroppedWithTheirComponent) {
  Host* h = MakeHost();
  Host* doomed = MakeHost();
  h->Invoke(&Host::Ping, 0.5f);
  h->Invoke(&Host::Pong, 0.5f);
  h->CancelInvoke(&Host::Pong);
  EXPECT_TRUE(h->IsInvoking(&Host::Ping));
  EXPECT_FALSE(h->IsInvoking(&Host::Pong));
  // Due well within the second waited below, so only the destruction of its component keeps this
  // call from running.
  doomed->Invoke(&Host::Ping, 0.2f);
  h->gameObject().SetActive(false);  // delayed calls survive deactivation
  Destroy(&doomed->gameObject());
  Seconds(1);
  EXPECT_EQ(h->log, (std::vector<std::string>{"ping"}));
  EXPECT_FALSE(h->IsInvoking(&Host::Ping));
  EXPECT_TRUE(log().lines().empty() || !log().Contains("failed"));
}

TEST_F(RoutineTest, IdleRoutinesAreNotPolled) {
  Host* h = MakeHost();
  int resumed = 0;
  // The counter is a parameter, not a capture, because captures live in the lambda object while
  // parameters are kept in the coroutine's frame.
  auto sleeper = [](int& n) -> Routine {
    co_await engine::Seconds(1000);
    ++n;
  };
  for (int i = 0; i < 1000; ++i) h->StartCoroutine(sleeper(resumed));
  EXPECT_EQ(eng().scheduler().taskCount(), 1000u);
  Frames(10);
  EXPECT_EQ(resumed, 0);
  Destroy(&h->gameObject());
  Frames(1);
  EXPECT_EQ(eng().scheduler().taskCount(), 0u);
}

}  // namespace

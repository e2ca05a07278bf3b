/*
 * Checks that game time follows the time scale while real time ignores it, on an engine the
 * fixture launches and steps in 60 Hz frames. Stepper counts fixed steps and Waiter runs one
 * coroutine per clock. Tests set a scale, step frames, then read what the engine or the components
 * recorded.
 */
#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

class Stepper : public Component {
 public:
  int fixed = 0;
  float fixedDt = 0;
  void FixedUpdate() override {
    ++fixed;
    fixedDt = Time::deltaTime();
  }
};

class TimeTest : public testing_support::LaunchFixture {};

TEST_F(TimeTest, FiftyFixedStepsPerSecondOfGameTimeAtAnyScale) {
  auto* s = GameObject::Create("s")->AddComponent<Stepper>();
  Frames(1);  // Start
  struct Case {
    float scale;
    double realSeconds;
    int steps;
  } cases[] = {{1.0f, 1.0, 50}, {1.6f, 1.0, 80}, {0.5f, 2.0, 50}, {0.0f, 1.0, 0}};
  for (const auto& c : cases) {
    Time::SetTimeScale(c.scale);
    int before = s->fixed;
    Seconds(c.realSeconds);
    // A step covers 0.02 s of game time, so one real second at scale 1.6 gives 1.6 / 0.02 = 80.
    // The slack of one covers time carried over between cases.
    EXPECT_NEAR(s->fixed - before, c.steps, 1) << "scale " << c.scale;
  }
  EXPECT_FLOAT_EQ(s->fixedDt, 0.02f);
}

TEST_F(TimeTest, DeltaTimeFollowsScaleAndIsCapped) {
  Time::SetTimeScale(1.6f);
  Frames(1);
  EXPECT_NEAR(Time::deltaTime(), 1.6f / 60.0f, 1e-6f);
  EXPECT_NEAR(Time::unscaledDeltaTime(), 1.0f / 60.0f, 1e-6f);
  eng().Frame(2.0);  // a long hitch: game time advances at most a third of a second
  // The cap comes before the scale: 2 s becomes 1/3 s, then 1.6 / 3 = 0.533 s.
  EXPECT_NEAR(Time::deltaTime(), 1.6f / 3.0f, 1e-5f);
  Time::SetTimeScale(-3);
  EXPECT_EQ(Time::timeScale(), 0.0f);
}

class Waiter : public Component {
 public:
  bool gameDone = false, realDone = false;
  double realAt = 0;
  Routine WaitGame() {
    co_await engine::Seconds(1);
    gameDone = true;
  }
  Routine WaitReal() {
    co_await RealSeconds(1);
    realDone = true;
    realAt = Time::realtimeAsDouble();
  }
};

TEST_F(TimeTest, TimeScaleZeroHaltsGameWaitsButNotRealWaits) {
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  w->StartCoroutine(w->WaitGame());
  w->StartCoroutine(w->WaitReal());
  Time::SetTimeScale(0);
  Seconds(3);
  EXPECT_FALSE(w->gameDone);
  EXPECT_TRUE(w->realDone);
  EXPECT_NEAR(w->realAt, 1.0, 1.0 / 60 + 1e-9);
  Time::SetTimeScale(1);
  // The halted 3 s counted nothing, so the game wait still needs its whole second.
  Seconds(1.05);
  EXPECT_TRUE(w->gameDone);
}

TEST_F(TimeTest, GameWaitsShortenUnderTimeScale) {
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  Time::SetTimeScale(1.6f);
  w->StartCoroutine(w->WaitGame());
  Seconds(0.6);  // 0.96 s of game time
  EXPECT_FALSE(w->gameDone);
  Seconds(0.05);  // 1.04 s
  EXPECT_TRUE(w->gameDone);
}

}  // namespace

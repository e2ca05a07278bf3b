/*
 * Tweens are driven frame by frame through a launched engine, and the values they write, the order
 * of their callbacks and the moment they end are compared with hand-worked numbers. Most tests
 * make objects, start tweens on them, run a count of frames at 60 a second and read the transforms
 * back. Handles stay usable after their tween has ended, where they report it as inactive.
 * Callbacks capture the test's locals by reference, so those locals must outlive the tweens that
 * use them. Exact comparisons are deliberate where a tween must land on its end without rounding.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/tween_system.h"
#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

// Lets a duration be written as a whole number of frames.
constexpr float kFrame = 1.0f / 60.0f;

// ---------------------------------------------------------------- eases

TEST(EaseTest, CurvesHitTheirEndsAndKnownMidpoints) {
  struct Case {
    Ease ease;
    // The value at half time. InQuad gives 0.5 squared, 0.25, and OutQuad mirrors it as 1 - 0.25.
    // The Back curves leave the range 0 to 1, so callers can't assume that an eased value stays
    // within it.
    float mid;
  } cases[] = {
      {Ease::Linear, 0.5f},        {Ease::InQuad, 0.25f},       {Ease::OutQuad, 0.75f},
      {Ease::InOutQuad, 0.5f},     {Ease::InCubic, 0.125f},     {Ease::OutCubic, 0.875f},
      {Ease::InOutCubic, 0.5f},    {Ease::InSine, 0.2928932f},  {Ease::OutSine, 0.7071068f},
      {Ease::InBack, -0.0876975f}, {Ease::OutBack, 1.0876975f}, {Ease::OutBounce, 0.765625f},
      {Ease::InBounce, 0.234375f}, {Ease::InOutSine, 0.5f},     {Ease::OutQuart, 0.9375f},
  };
  for (const auto& c : cases) {
    // Compared without tolerance: a curve that was slightly off at 1 would leave an object
    // slightly off its end.
    EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f) << ToString(c.ease);
    EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f) << ToString(c.ease);
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.mid, 1e-5f) << ToString(c.ease);
  }
}

TEST(EaseTest, EveryCurveIsExactAtItsEndsClampsAndHasAName) {
  // A set, so two eases with the same name would make its size fall short of kEaseCount below.
  std::set<std::string> names;
  for (int i = 0; i < kEaseCount; ++i) {
    const auto e = static_cast<Ease>(i);
    EXPECT_EQ(Evaluate(e, 0.0f), 0.0f) << ToString(e);
    EXPECT_EQ(Evaluate(e, 1.0f), 1.0f) << ToString(e);
    EXPECT_EQ(Evaluate(e, -3.0f), 0.0f) << ToString(e);
    EXPECT_EQ(Evaluate(e, 7.0f), 1.0f) << ToString(e);
    // NaN fails every ordered comparison and can slip past a plain clamp, so it is checked
    // separately and has to count as the start.
    EXPECT_EQ(Evaluate(e, std::nanf("")), 0.0f) << ToString(e);
    names.insert(ToString(e));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kEaseCount));
  EXPECT_EQ(names.count("Unknown"), 0u);
  EXPECT_STREQ(ToString(static_cast<Ease>(200)), "Unknown");
  EXPECT_STREQ(ToString(Ease::OutQuad), "OutQuad");
}

// ---------------------------------------------------------------- fixture

class TweenTest : public testing_support::LaunchFixture {
 protected:
  // The reference belongs to the game object and is good until that object is destroyed.
  Transform& Make(const char* name, Transform* parent = nullptr) {
    return GameObject::Create(name, parent)->transform();
  }
};

// A component that makes tweens in its own Update, as game code does.
class Starter : public Component {
 public:
  std::function<void()> onUpdate;
  void Update() override {
    // The function is moved out before it is called, so it runs for one frame only, and it may set
    // a new onUpdate from inside without destroying itself while running.
    if (onUpdate) std::exchange(onUpdate, nullptr)();
  }
};

// A component owning a float, as the game's height bar and zoom do.
class Gauge : public Component {
 public:
  // Passed to tween::To together with its component, which ties the tween to the component's life.
  float value = 0;
};

// ---------------------------------------------------------------- basics

TEST_F(TweenTest, DefaultEaseIsOutQuadPerLaunchAndSettable) {
  EXPECT_EQ(tween::DefaultEase(), Ease::OutQuad);
  Transform& a = Make("a");
  Transform& b = Make("b");
  Transform& c = Make("c");
  tween::MoveX(a, 10, 1);
  // Changes the default for tweens made from here on. The first one keeps OutQuad, so at half time
  // the three stand at 7.5, 5 and 2.5 out of 10.
  tween::SetDefaultEase(Ease::Linear);
  tween::MoveX(b, 10, 1);
  tween::MoveX(c, 10, 1).SetEase(Ease::InQuad);
  Frames(30);
  EXPECT_NEAR(a.position().x, 7.5f, 1e-3f);
  EXPECT_NEAR(b.position().x, 5.0f, 1e-3f);
  EXPECT_NEAR(c.position().x, 2.5f, 1e-3f);
  Relaunch();
  EXPECT_EQ(tween::DefaultEase(), Ease::OutQuad);
}

TEST_F(TweenTest, MovesLandExactlyOnTheirEndOnTimeAndCompleteOnce) {
  Transform& parent = Make("parent");
  // The parent is moved, turned and scaled so that the world move has to be converted at each
  // write. That conversion rounds, which is why the world end is compared within a tolerance and
  // the local end exactly.
  parent.SetPosition({3, -2, 5});
  parent.SetLocalEulerAngles({0, 90, 0});
  parent.SetLocalScale({2, 2, 2});
  Transform& world = Make("world", &parent);
  Transform& local = Make("local", &parent);
  const Vector3 end{1.234567f, -7.654321f, 3.3f};
  int worldDone = 0, localDone = 0, updates = 0;
  tween::Move(world, end, 1).OnComplete([&] { ++worldDone; });
  tween::Tween t =
      tween::LocalMove(local, end, 1).OnUpdate([&] { ++updates; }).OnComplete([&] { ++localDone; });
  EXPECT_TRUE(t.IsActive());
  EXPECT_FLOAT_EQ(t.Duration(), 1.0f);
  Frames(59);
  EXPECT_EQ(localDone, 0);
  EXPECT_NE(local.localPosition(), end);
  Frames(1);  // the 60th frame at 60 Hz is one second
  EXPECT_EQ(local.localPosition(), end);
  EXPECT_TRUE(Vec3::Approximately(world.position(), end, 1e-5f));
  EXPECT_EQ(localDone, 1);
  EXPECT_EQ(worldDone, 1);
  EXPECT_EQ(updates, 60);  // every step, the last one included
  EXPECT_FALSE(t.IsActive());
  // Running on past the end shows that completion doesn't fire a second time.
  Frames(30);
  EXPECT_EQ(localDone, 1);
  EXPECT_EQ(tween::ActiveCount(), 0);
}

// Moves and scalings in mid-flight take a shorter step than the rest; an update callback sends
// a twin the long way. Both must write the same bits on every frame, through delays, eases,
// parents, real time, a change of time scale and a re-aimed end.
TEST_F(TweenTest, MidFlightMovesStepExactlyAsTheFullStepDoes) {
  struct Case {
    const char* what;
    bool parented;
    // Called twice per case, for the plain object and for its twin, so both tweens are built in
    // the same way.
    std::function<tween::Tween(Transform&)> make;
  };
  const Case cases[] = {
      {"world move", false,
       [](Transform& t) {
         return tween::Move(t, {4, -2, 9}, 1);
       }},
      {"world move under a turned, scaled parent", true,
       [](Transform& t) {
         return tween::Move(t, {4, -2, 9}, 0.8f);
       }},
      {"local move with an ease", true,
       [](Transform& t) {
         return tween::LocalMove(t, {1, 2, 3}, 0.7f).SetEase(Ease::InOutCubic);
       }},
      {"scale after a delay", false,
       [](Transform& t) {
         return tween::Scale(t, Vector3(3, 0.5f, 2), 0.6f).SetEase(Ease::OutBack).SetDelay(0.2f);
       }},
      {"one axis of a world move", false, [](Transform& t) { return tween::MoveX(t, 6, 0.5f); }},
      {"one world axis under a parent", true,
       [](Transform& t) { return tween::MoveZ(t, -4, 0.5f); }},
      {"one local axis under a parent", true,
       [](Transform& t) { return tween::LocalMoveY(t, 2, 0.4f).SetEase(Ease::OutBounce); }},
      {"one axis of a scale", false, [](Transform& t) { return tween::ScaleZ(t, 3, 0.45f); }},
      {"relative move on real time", false,
       [](Transform& t) {
         return tween::Move(t, {0, 5, -5}, 0.9f).SetRelative().SetRealTime().SetEase(Ease::Linear);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transform& parent = Make("parent");
    parent.SetPosition({1, 2, 3});
    parent.SetLocalEulerAngles({10, 70, -20});
    parent.SetLocalScale({2, 0.5f, 1.5f});
    Transform& plain = Make("plain", c.parented ? &parent : nullptr);
    Transform& twin = Make("twin", c.parented ? &parent : nullptr);
    for (Transform* t : {&plain, &twin}) {
      t->SetLocalPosition({0.3f, -0.7f, 1.1f});
      t->SetLocalScale({1.2f, 1.0f, 0.8f});
    }
    const Vector3 start = plain.position();
    tween::Tween a = c.make(plain);
    // The callback does nothing; having one is what keeps the twin off the short step.
    tween::Tween b = c.make(twin).OnUpdate([] {});
    bool moved = false;
    // 120 frames outlast the longest case: 25 at full speed and 95 at half speed come to 72.5
    // frames of game time, about 1.2 seconds, against a longest tween of 1 second.
    for (int frame = 0; frame < 120; ++frame) {
      if (frame == 25) Time::SetTimeScale(0.5f);
      if (frame == 40) {  // a vector for the full moves, a number for the single axes
        for (const tween::Tween& t : {a, b}) {
          t.ChangeEndValue(Vector3(-3, 1, 4));
          t.ChangeEndValue(-2.5f);
        }
      }
      Frames(1);
      ASSERT_EQ(plain.localPosition(), twin.localPosition()) << "frame " << frame;
      ASSERT_EQ(plain.localScale(), twin.localScale()) << "frame " << frame;
      // Counts movement only while the tween is live, so a jump straight to the end would not pass
      // as a flight.
      if (a.IsActive() && plain.position() != start) moved = true;
    }
    Time::SetTimeScale(1);
    // The scaling cases don't change the position, so they prove that they ran by a scale that
    // differs from the start.
    EXPECT_TRUE(moved || plain.localScale() != Vector3(1.2f, 1.0f, 0.8f));
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    Destroy(&parent.gameObject());
    Destroy(&plain.gameObject());
    Destroy(&twin.gameObject());
    // Destruction happens at the end of a frame. Running one keeps this case's objects out of the
    // next case.
    Frames(1);
  }
}

TEST_F(TweenTest, MadeInUpdateTakesItsFirstStepInThatFrame) {
  auto* host = GameObject::Create("host")->AddComponent<Starter>();
  Transform& t = Make("t");
  int updates = 0;
  Frames(1);  // Start
  host->onUpdate = [&] {
    tween::MoveX(t, 1, 10 * kFrame).SetEase(Ease::Linear).OnUpdate([&] { ++updates; });
  };
  Frames(1);
  EXPECT_EQ(updates, 1);
  // The step in the frame of creation moves no time forward: it calls back once but leaves x at 0.
  // Ten more frames cover the duration, which makes 11 updates.
  EXPECT_EQ(t.position().x, 0.0f);
  Frames(10);
  EXPECT_EQ(t.position().x, 1.0f);
  EXPECT_EQ(updates, 11);
}

TEST_F(TweenTest, SingleAxisTweensLeaveTheOtherAxesFree) {
  Transform& t = Make("t");
  tween::MoveX(t, 4, 0.5f);
  tween::MoveY(t, -2, 0.5f);
  tween::ScaleY(t, 3, 0.5f);
  Frames(10);
  // Written at frame 10 of 30. A tween of x or y that wrote back a whole vector would undo the 9
  // on its next step.
  t.SetPosition({t.position().x, t.position().y, 9});  // code owns z meanwhile
  Frames(30);
  EXPECT_EQ(t.position(), Vector3(4, -2, 9));
  EXPECT_EQ(t.localScale(), Vector3(1, 3, 1));
}

TEST_F(TweenTest, RotationsTurnWorldAndLocalToTheirEulerEnds) {
  Transform& parent = Make("parent");
  parent.SetLocalEulerAngles({0, 45, 0});
  Transform& w = Make("w", &parent);
  Transform& l = Make("l", &parent);
  Transform& spin = Make("spin");
  tween::Rotate(w, {0, 0, 0}, 0.3f);
  tween::LocalRotate(l, {180, 0, 90}, 0.6f);
  // As an orientation 720 degrees equals 0, so a turn by the shortest way would stand still. This
  // mode runs through the angles themselves, two full turns in one second.
  tween::LocalRotate(spin, {0, 720, 0}, 1, tween::RotateMode::EulerAngles).SetEase(Ease::Linear);
  Frames(15);  // a quarter of the spin: 180 degrees about Y
  EXPECT_LT(Quat::Angle(spin.localRotation(), Quat::Euler(0, 180, 0)), 0.1f);
  Frames(45);
  EXPECT_LT(Quat::Angle(w.rotation(), Quat::Identity()), 0.01f);
  EXPECT_LT(Quat::Angle(l.localRotation(), Quat::Euler(180, 0, 90)), 0.01f);
  EXPECT_LT(Quat::Angle(spin.localRotation(), Quat::Identity()), 0.01f);
}

// ---------------------------------------------------------------- jumps

TEST_F(TweenTest, JumpHopsTheGivenNumberOfTimesAtTheGivenHeightAndLands) {
  struct Case {
    bool local;
    int jumps;
    // The height of each hop above the straight line between start and end, not above the ground.
    float power;
  } cases[] = {{false, 1, 2.0f}, {false, 3, 2.0f}, {true, 1, 4.0f}, {true, 2, 0.1f}};
  for (const auto& c : cases) {
    Transform& parent = Make("slot");
    parent.SetPosition({10, 5, 0});
    Transform& t = Make("battery", &parent);
    // The parent sits at (10, 5, 0), so the world jump starts there and its line stays level at y
    // = 5, while the local jump climbs from 0 to 0.5 as it hops.
    const Vector3 end = c.local ? Vector3(0, 0.5f, 0) : Vector3(16, 5, 0);
    // With 60 frames for each hop, frame 30 falls right on the first apex, so the peak is sampled
    // rather than straddled.
    const int frames = 60 * c.jumps;
    tween::Tween j = c.local ? tween::LocalJump(t, end, c.power, c.jumps, frames * kFrame)
                             : tween::Jump(t, end, c.power, c.jumps, frames * kFrame);
    // A linear ease makes the progress at frame f simply (f + 1) / frames, which the line height
    // below relies on.
    j.SetEase(Ease::Linear);
    std::vector<float> lift;  // height above the straight line from start to end
    for (int f = 0; f < frames; ++f) {
      Frames(1);
      const float p = static_cast<float>(f + 1) / frames;
      const float lineY = c.local ? end.y * p : 5.0f;
      lift.push_back((c.local ? t.localPosition().y : t.position().y) - lineY);
    }
    int peaks = 0;
    for (size_t i = 1; i + 1 < lift.size(); ++i)
      if (lift[i] > lift[i - 1] && lift[i] >= lift[i + 1]) ++peaks;
    EXPECT_EQ(peaks, c.jumps) << "jumps " << c.jumps;
    EXPECT_NEAR(*std::max_element(lift.begin(), lift.end()), c.power, c.power * 0.01f);
    EXPECT_GE(*std::min_element(lift.begin(), lift.end()), -1e-4f);
    if (c.local)
      EXPECT_EQ(t.localPosition(), end);
    else
      EXPECT_TRUE(Vec3::Approximately(t.position(), end, 1e-5f));
    EXPECT_FALSE(j.IsActive());
  }
}

// ---------------------------------------------------------------- punch and shake

TEST_F(TweenTest, PunchScaleSwingsAroundTheStartAndReturnsExactly) {
  // Elasticity decides whether the swing passes to the other side of the start: with 1 the scale
  // dips below 1, with 0 it stays at or above 0.99.
  struct Case {
    float elasticity;
    bool swingsBelow;
  } cases[] = {{1.0f, true}, {0.0f, false}};
  for (const auto& c : cases) {
    Transform& t = Make("battery");
    int done = 0;
    tween::PunchScale(t, {0.1f, 0.1f, 0.1f}, 0.3f, 10, c.elasticity).OnComplete([&] { ++done; });
    float hi = 1, lo = 1;
    // 18 frames are the whole 0.3 seconds, so the checks after the loop see the tween finished.
    for (int f = 0; f < 18; ++f) {
      Frames(1);
      hi = std::max(hi, t.localScale().x);
      lo = std::min(lo, t.localScale().x);
    }
    EXPECT_GT(hi, 1.03f);
    // The start of 1 plus the punch of 0.1 is the ceiling, with a little room for rounding.
    EXPECT_LE(hi, 1.1f + 1e-5f);
    EXPECT_EQ(lo < 0.99f, c.swingsBelow) << "elasticity " << c.elasticity;
    EXPECT_EQ(t.localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(done, 1);
  }
}

TEST_F(TweenTest, ShakeScaleStaysWithinStrengthFadesAndReturnsExactly) {
  Transform& coin = Make("coin");
  coin.SetLocalScale({2, 2, 2});
  tween::ShakeScale(coin, 0.1f, 0.5f, 1, 90, true);
  float most = 0;
  for (int f = 0; f < 6; ++f) {
    Frames(1);
    const Vector3 d = coin.localScale() - Vector3(2);
    // The largest offset on any axis over the whole shake, since the strength limits each axis on
    // its own and not the length of the vector.
    most = std::max({most, std::abs(d.x), std::abs(d.y), std::abs(d.z)});
  }
  EXPECT_GT(most, 0.05f);
  EXPECT_LE(most, 0.5f + 1e-5f);
  EXPECT_EQ(coin.localScale(), Vector3(2, 2, 2));

  Transform& text = Make("text");
  tween::ShakeScale(text, 1, 0.2f, 10, 90, true);
  float early = 0, late = 0;
  for (int f = 0; f < 60; ++f) {
    Frames(1);
    const float d = glm::length(text.localScale() - Vector3(1));
    // The first and last quarter of the second are compared with each other, because the exact
    // path of a shake is not fixed by this test.
    if (f < 15) early = std::max(early, d);
    if (f >= 45) late = std::max(late, d);
  }
  EXPECT_GT(early, 0.05f);
  EXPECT_LT(late, early);  // fading out
  EXPECT_EQ(text.localScale(), Vector3(1, 1, 1));
}

// ---------------------------------------------------------------- floats

TEST_F(TweenTest, FloatAnimationsReachTheirEndAndReadTheirStartWhenTheyStart) {
  auto* gauge = GameObject::Create("bar")->AddComponent<Gauge>();
  float shown = -1, fill = 0.2f;
  int updates = 0;
  tween::Float(0.0f, 0.07125f, 1, [&](float v) { shown = v; }).OnUpdate([&] { ++updates; });
  // Takes a getter as well as a setter, since the start is to be read when the delay is over and
  // not when the tween is made.
  tween::To([&] { return fill; }, [&](float v) { fill = v; }, 0.533f, 0.5f).SetDelay(0.5f);
  tween::To(*gauge, gauge->value, 3, 0.5f).SetEase(Ease::Linear);
  Frames(15);
  EXPECT_NEAR(gauge->value, 1.5f, 1e-4f);
  fill = 0.4f;  // changed before the delayed tween starts: it starts from here
  Frames(15);
  EXPECT_EQ(gauge->value, 3.0f);
  EXPECT_NEAR(fill, 0.4f, 1e-5f);
  Frames(15);
  // Halfway through, out-quad has covered three quarters. From 0.4 that gives about 0.4998, while
  // a start of 0.2 read too early would give about 0.4498, so 0.45 tells the two apart.
  EXPECT_GT(fill, 0.45f);
  Frames(15);
  EXPECT_EQ(shown, 0.07125f);
  EXPECT_EQ(updates, 60);
  EXPECT_EQ(fill, 0.533f);
}

// ---------------------------------------------------------------- sequences

TEST_F(TweenTest, SequencePlacesAppendJoinIntervalAndCallbackInTime) {
  Transform& coin = Make("coin");
  std::vector<std::pair<std::string, uint64_t>> events;
  // Records the frame in which an event fires, so the test checks both the order and the time.
  auto mark = [&](std::string what) { events.emplace_back(std::move(what), Time::frameCount()); };
  const uint64_t f0 = Time::frameCount();
  tween::Sequence s = tween::NewSequence()
                          .Append(tween::MoveX(coin, 1, 0.5f).OnComplete([&] { mark("x"); }))
                          .Join(tween::MoveY(coin, 2, 0.25f).OnComplete([&] { mark("y"); }))
                          .AppendInterval(0.25f)
                          .AppendCallback([&] { mark("arrive"); })
                          .Append(tween::Move(coin, {0, 0, 3}, 0.5f))
                          .OnComplete([&] { mark("done"); });
  // 0.5 for the first move, 0.25 for the pause and 0.5 for the last move. The joined move runs
  // beside the first and adds nothing.
  EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
  Frames(45);
  EXPECT_TRUE(Vec3::Approximately(coin.position(), Vector3(1, 2, 0), 1e-5f));
  Frames(1);  // the last move starts from where the first two left the coin
  EXPECT_GT(coin.position().z, 0.0f);
  EXPECT_LT(coin.position().x, 1.0f);
  Frames(40);
  EXPECT_EQ(coin.position(), Vector3(0, 0, 3));
  const std::vector<std::pair<std::string, uint64_t>> expected = {
      {"y", f0 + 15}, {"x", f0 + 30}, {"arrive", f0 + 45}, {"done", f0 + 75}};
  EXPECT_EQ(events, expected);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, SequenceInsertAndPrependShiftTheTimeline) {
  Transform& t = Make("t");
  std::vector<std::pair<std::string, uint64_t>> events;
  auto mark = [&](std::string what) { events.emplace_back(std::move(what), Time::frameCount()); };
  const uint64_t f0 = Time::frameCount();
  // Prepending shifts what is already placed: 0.5 and then 0.25 seconds push the rest back by
  // 0.75. The callback at 0.1 fires at 0.85, frame 51; the first move ends at 1.25, frame 75; the
  // inserted scale ends at 1.5, frame 90, and the sequence with it.
  tween::NewSequence()
      .Append(tween::MoveX(t, 1, 0.5f).OnComplete([&] { mark("a"); }))
      .Insert(0.25f, tween::ScaleX(t, 2, 0.5f).OnComplete([&] { mark("insert"); }))
      .InsertCallback(0.1f, [&] { mark("cb"); })
      .PrependInterval(0.5f)
      .Prepend(tween::MoveY(t, 1, 0.25f).OnComplete([&] { mark("first"); }))
      .OnComplete([&] { mark("done"); });
  Frames(120);
  const std::vector<std::pair<std::string, uint64_t>> expected = {
      {"first", f0 + 15}, {"cb", f0 + 51}, {"a", f0 + 75}, {"insert", f0 + 90}, {"done", f0 + 90}};
  EXPECT_EQ(events, expected);
}

TEST_F(TweenTest, ABigStepThroughASequenceStillChainsItsMovesInOrder) {
  Transform& t = Make("t");
  tween::NewSequence()
      .Append(tween::Move(t, {1, 0, 0}, 0.1f))
      .Append(tween::Move(t, {1, 1, 0}, 0.1f))
      .Insert(0.0f, tween::ScaleX(t, 2, 0.05f));
  eng().Frame(0.3);  // one frame past everything
  // Both moves lie within this one step. If the first were applied after the second, y would end
  // at 0.
  EXPECT_EQ(t.position(), Vector3(1, 1, 0));
  EXPECT_EQ(t.localScale().x, 2.0f);
}

// ---------------------------------------------------------------- delays, loops and time

TEST_F(TweenTest, DelayHoldsTheTweenAndItsCallbacksThenStartsFromWhereTheObjectIs) {
  Transform& t = Make("icon");
  int updates = 0, delayed = 0;
  // Waits 12 frames and then moves for 12. The 11 frames run below stop just short of the start.
  tween::Move(t, {0, 10, 0}, 0.2f).SetDelay(0.2f).OnUpdate([&] { ++updates; });
  tween::Delay(0.5f, [&] { ++delayed; });
  Frames(6);
  t.SetPosition({5, 0, 0});
  Frames(5);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(t.position(), Vector3(5, 0, 0));
  Frames(7);  // halfway: out-quad has covered three quarters of the way from (5, 0, 0)
  EXPECT_NEAR(t.position().x, 1.25f, 1e-3f);
  EXPECT_NEAR(t.position().y, 7.5f, 1e-3f);
  Frames(6);
  EXPECT_EQ(t.position(), Vector3(0, 10, 0));
  EXPECT_EQ(delayed, 0);
  // Brings the count to 30 frames, the half second of the separate delay.
  Frames(6);
  EXPECT_EQ(delayed, 1);
  Frames(60);
  EXPECT_EQ(delayed, 1);
}

TEST_F(TweenTest, LoopsRestartOrYoyo) {
  Transform& a = Make("a");
  Transform& b = Make("b");
  int done = 0;
  tween::MoveX(a, 1, 0.5f).SetLoops(3).OnComplete([&] { ++done; });
  tween::MoveX(b, 1, 0.5f).SetLoops(2, tween::LoopMode::Yoyo).SetEase(Ease::Linear);
  // Each pass takes 30 frames, so b has gone out and is 15 frames into its return.
  Frames(45);  // halfway through b's way back
  EXPECT_NEAR(b.position().x, 0.5f, 1e-4f);
  Frames(15);
  EXPECT_EQ(b.position().x, 0.0f);
  // Two of a's three passes are over by now, yet completion waits for the last one.
  EXPECT_EQ(done, 0);
  Frames(30);
  EXPECT_EQ(a.position().x, 1.0f);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, PauseHoldsATweenUntilPlay) {
  Transform& t = Make("t");
  int updates = 0;
  tween::Tween m = tween::MoveX(t, 1, 0.5f).SetEase(Ease::Linear).OnUpdate([&] { ++updates; });
  Frames(15);
  m.Pause();
  EXPECT_FALSE(m.IsPlaying());
  // A paused tween is still alive and holds its place, so IsActive and IsPlaying have to differ
  // here.
  EXPECT_TRUE(m.IsActive());
  const int before = updates;
  Frames(30);
  EXPECT_NEAR(t.position().x, 0.5f, 1e-4f);
  EXPECT_EQ(updates, before);
  m.Play();
  // 15 frames before the pause and 15 after it make up the half second. The 30 frames in between
  // don't count.
  Frames(15);
  EXPECT_EQ(t.position().x, 1.0f);
  EXPECT_FALSE(m.IsActive());
}

TEST_F(TweenTest, GameTimeFollowsTimeScaleAndRealTimeIgnoresIt) {
  Transform& game = Make("game");
  Transform& real = Make("real");
  int gameDone = 0, realDone = 0;
  tween::MoveX(game, 1, 1).OnComplete([&] { ++gameDone; });
  tween::MoveX(real, 1, 1).SetRealTime().OnComplete([&] { ++realDone; });
  Time::SetTimeScale(0);
  Frames(30);
  EXPECT_EQ(game.position().x, 0.0f);
  // 30 frames of real time are half the duration, where out-quad stands at 0.75, even though game
  // time is stopped.
  EXPECT_GT(real.position().x, 0.5f);
  Time::SetTimeScale(0.5f);
  Frames(30);
  EXPECT_EQ(realDone, 1);
  EXPECT_EQ(gameDone, 0);
  Frames(89);
  EXPECT_EQ(gameDone, 0);
  Frames(1);  // 120 frames at half speed
  EXPECT_EQ(gameDone, 1);
}

// ---------------------------------------------------------------- killing

TEST_F(TweenTest, KillStopsWhereItIsOrCompletesOnce) {
  struct Case {
    bool byTarget;
    bool complete;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    Transform& t = Make("t");
    int updates = 0, done = 0;
    tween::Tween m = tween::MoveX(t, 8, 1).OnUpdate([&] { ++updates; }).OnComplete([&] {
      ++done;
      // The end value is already in place when the completion callback runs, so callbacks can rely
      // on it.
      EXPECT_EQ(t.position().x, 8.0f);
    });
    // Has no object of its own to write to. SetTarget ties it to the game object, which is why
    // killing by target finds two tweens.
    tween::Float(0, 1, 1, [](float) {}).SetTarget(t.gameObject());
    tween::Float(0, 1, 1, [](float) {});  // no target: untouched
    Frames(10);
    EXPECT_TRUE(tween::IsTweening(t.gameObject()));
    EXPECT_TRUE(tween::IsTweening(t));
    const float at = t.position().x;
    const int before = updates;
    if (c.byTarget)
      EXPECT_EQ(tween::KillTweensOf(t.gameObject(), c.complete), 2);
    else
      m.Kill(c.complete);
    EXPECT_EQ(done, c.complete ? 1 : 0);
    EXPECT_EQ(updates, before);  // no update step for the kill
    EXPECT_EQ(t.position().x, c.complete ? 8.0f : at);
    EXPECT_FALSE(m.IsActive());
    // Killing through the handle ends one tween and leaves the targeted float running, so the
    // object still counts as tweening. Killing by target leaves none.
    EXPECT_EQ(tween::IsTweening(t.gameObject()), !c.byTarget);
    m.Kill(true);  // a stale handle does nothing
    Frames(60);
    EXPECT_EQ(done, c.complete ? 1 : 0);
    tween::KillAll();
  }
}

TEST_F(TweenTest, KillingAMembersTargetKillsItsSequenceRunningTheRestWhenCompleting) {
  Transform& coin = Make("coin");
  Transform& icon = Make("icon");
  int arrived = 0, done = 0;
  tween::NewSequence()
      .Append(tween::Move(coin, {0, 5, 0}, 0.7f))
      .AppendCallback([&] { ++arrived; })
      .Append(tween::ShakeScale(icon, 0.1f, 0.5f, 1, 90, true))
      .OnComplete([&] {
        ++done;
        // Puts the scale back by hand; completing the sequence at once has to run this last, after
        // the shake.
        icon.SetLocalScale(Vector3(1));
      });
  Frames(5);
  // True although the shake on the icon has not begun: a member counts for its target from the
  // moment the sequence holds it.
  EXPECT_TRUE(tween::IsTweening(icon));
  // The sequence counts as one tween. Completing it for the coin's sake also runs the members and
  // callbacks that have nothing to do with the coin.
  EXPECT_EQ(tween::KillTweensOf(coin, true), 1);
  EXPECT_EQ(coin.position(), Vector3(0, 5, 0));
  EXPECT_EQ(icon.localScale(), Vector3(1, 1, 1));
  EXPECT_EQ(arrived, 1);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(tween::IsTweening(icon));
  Frames(60);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, DestroyedTargetsEndTheirTweensQuietly) {
  auto* gauge = GameObject::Create("camera")->AddComponent<Gauge>();
  Transform& battery = Make("battery");
  Transform& other = Make("other");
  int callbacks = 0;
  auto count = [&] { ++callbacks; };
  tween::Jump(battery, {0, 0, 20}, 2, 1, 0.6f).OnUpdate(count).OnComplete(count);
  tween::To(*gauge, gauge->value, 60, 1).OnUpdate(count).OnComplete(count);
  tween::NewSequence()
      .Append(tween::Move(other, {1, 0, 0}, 0.5f))
      .Append(tween::Scale(battery, 2, 0.5f))
      .OnUpdate(count)
      .OnComplete(count);
  Frames(3);
  Destroy(&battery.gameObject());
  Destroy(gauge);
  log().Clear();
  Frames(1);  // destroyed at the end of this frame
  // Callbacks may still come during the frame of the destruction, so counting starts afresh after
  // it.
  callbacks = 0;
  Frames(60);
  // This is the real proof that the tweens were ended. 60 more frames would have let them complete
  // and call back.
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(tween::ActiveCount(), 0);
  EXPECT_TRUE(log().lines().empty());
}

TEST_F(TweenTest, SceneChangeEndsTweensWithoutTargetsAndKeepsThoseOfSurvivors) {
  Transform* kept = nullptr;
  LoadScene(0, [&] {
    kept = &GameObject::Create("survivor")->transform();
    DontDestroyOnLoad(kept->gameObject());
  });
  int loose = 0, survivor = 0;
  tween::Delay(1, [&] { ++loose; });
  tween::MoveX(*kept, 3, 1).OnComplete([&] { ++survivor; });
  LoadScene(1, [] {});
  // One frame more than the second that both tweens need, so the loose delay would have fired if
  // it had outlived its scene.
  Frames(61);
  EXPECT_EQ(loose, 0);
  EXPECT_EQ(survivor, 1);
  EXPECT_EQ(kept->position().x, 3.0f);
}

// ---------------------------------------------------------------- re-aiming

TEST_F(TweenTest, ChangeEndValueKeepsTheClockOrRestartsFromHere) {
  Transform& keep = Make("keep");
  Transform& chase = Make("chase");
  int keepDone = 0, chaseDone = 0, restarts = 0;
  tween::Tween k = tween::MoveX(keep, 10, 1).SetEase(Ease::Linear).OnComplete([&] { ++keepDone; });
  const Vector3 goal{100, 0, 0};
  tween::Tween c = tween::Move(chase, {1, 0, 0}, 0.2f).OnComplete([&] { ++chaseDone; });
  // The handle is captured by value, so the callback holds its own copy of it; the rest are
  // references to locals.
  c.OnUpdate([c, &chase, &goal, &restarts] {
    // Re-aim at a far goal once, as the icon flight does when its target runs off.
    if (Vec3::Distance(chase.position(), goal) > 50 && restarts == 0) {
      ++restarts;
      // With true the clock starts again from the current position. At the first update the goal
      // is nearly 100 away, so this happens once, right at the start.
      c.ChangeEndValue(goal, true);
    }
  });
  Frames(30);
  EXPECT_NEAR(keep.position().x, 5, 1e-4f);
  // Without the flag the clock runs on: the tween still ends at frame 60, at the new end.
  k.ChangeEndValue(-10.0f);
  Frames(30);
  EXPECT_EQ(keep.position().x, -10.0f);
  EXPECT_EQ(keepDone, 1);
  // The chase restarted in its first step, from where it stood, with its whole 0.2 s.
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(chase.position(), goal);
  EXPECT_EQ(chaseDone, 1);
}

TEST_F(TweenTest, ReaimInTheLastStepLandsOnTheNewEnd) {
  Transform& t = Make("t");
  int done = 0;
  // Declared before it is assigned, because the callback refers to the variable and has to see the
  // handle stored there later.
  tween::Tween m;
  m = tween::MoveX(t, 1, 0.1f)
          .OnUpdate([&] {
            // Reached in the last step, since the end is hit exactly. The tween then has to write
            // the new end before it completes, or x would stay at 1.
            if (t.position().x == 1.0f) m.ChangeEndValue(2.0f);
          })
          .OnComplete([&] { ++done; });
  Frames(6);
  EXPECT_EQ(t.position().x, 2.0f);
  EXPECT_EQ(done, 1);
}

// ---------------------------------------------------------------- callbacks

TEST_F(TweenTest, CallbacksMayKillAndStartTweensIncludingTheirOwn) {
  Transform& a = Make("a");
  Transform& b = Make("b");
  Transform& c = Make("c");
  int aDone = 0, bDone = 0, cDone = 0, chained = 0;
  tween::Tween ta, tb;
  // a kills itself from its update: no completion.
  ta = tween::MoveX(a, 1, 1).OnUpdate([&] { ta.Kill(); }).OnComplete([&] { ++aDone; });
  // b completes itself from its update: exactly one completion, which starts a follow-up on b
  // and kills everything on c (made after b, so later in this same pass).
  tb = tween::MoveX(b, 1, 1).OnUpdate([&] { tb.Kill(true); }).OnComplete([&] {
    ++bDone;
    // The tween counts as gone before its completion callback runs. Otherwise this call would
    // complete it again from within itself.
    EXPECT_EQ(tween::KillTweensOf(b, true), 0);  // already gone: no second completion
    tween::MoveY(b, 1, 0.1f).OnComplete([&] { ++chained; });
    tween::KillTweensOf(c, true);
  });
  // Its completion runs inside b's completion, which runs inside b's update. KillAll therefore
  // empties the list while the system is in the middle of walking it.
  tween::MoveX(c, 1, 1).OnComplete([&] {
    ++cDone;
    tween::KillAll();  // from a completion triggered inside another tween's callback
  });
  Frames(1);
  EXPECT_EQ(aDone, 0);
  EXPECT_FALSE(ta.IsActive());
  EXPECT_EQ(bDone, 1);
  EXPECT_EQ(cDone, 1);
  EXPECT_EQ(c.position().x, 1.0f);
  EXPECT_EQ(tween::ActiveCount(), 0);  // KillAll took the follow-up too
  EXPECT_EQ(chained, 0);

  // The follow-up made at completion, in frame 6, takes its own 6 frames from the next one on, so
  // 12 frames finish both.
  tween::MoveY(b, 2, 0.1f).OnComplete([&] {
    tween::MoveY(b, 3, 0.1f).OnComplete([&] { ++chained; });
  });
  Frames(12);
  EXPECT_EQ(b.position().y, 3.0f);
  EXPECT_EQ(chained, 1);
}

TEST_F(TweenTest, AnUpdateCallbackMayReplaceOrClearItselfFromInside) {
  Transform& t = Make("t");
  int first = 0, second = 0;
  tween::Tween m;
  m = tween::MoveX(t, 1, 0.1f).OnUpdate([&] {
    ++first;
    // Replaces the function that is running right now, so the system must keep the old one alive
    // until it returns. The new one takes over from the next step.
    m.OnUpdate([&] {
      if (++second == 2) m.OnUpdate(nullptr);
    });
  });
  Frames(6);
  EXPECT_EQ(first, 1);
  // Of the six steps the first goes to the outer callback, the next two to the inner one, and the
  // last three to none.
  EXPECT_EQ(second, 2);
  EXPECT_EQ(t.position().x, 1.0f);
}

TEST_F(TweenTest, RelativeEndsAreOffsetsFromTheStart) {
  Transform& popup = Make("popup");
  popup.SetLocalPosition({0, 50, 0});
  Transform& t = Make("t");
  t.SetPosition({1, 1, 1});
  // Counts 200 as an offset, so the end is 50 + 200 = 250.
  tween::LocalMoveY(popup, 200, 0.4f).SetRelative();
  tween::Jump(t, {0, 0, 5}, 1, 1, 0.2f).SetRelative().SetDelay(0.1f);
  Frames(3);
  t.SetPosition({2, 2, 2});  // before the delayed jump starts: the offset applies from here
  Frames(21);
  EXPECT_EQ(popup.localPosition(), Vector3(0, 250, 0));
  EXPECT_EQ(t.position(), Vector3(2, 2, 7));
}

TEST_F(TweenTest, ACallbackThatThrowsIsLoggedAndTheTweenGoesOn) {
  Transform& t = Make("t");
  int done = 0;
  // Throws on each step, so the tween must survive it repeatedly and still reach its end and
  // completion.
  tween::MoveX(t, 1, 0.1f).OnUpdate([] { throw std::runtime_error("boom"); }).OnComplete([&] {
    ++done;
  });
  Frames(6);
  EXPECT_EQ(t.position().x, 1.0f);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(log().Contains("A tween callback failed : boom"));
}

TEST_F(TweenTest, BadArgumentsAreLoggedAndTakeSafeValues) {
  Transform& t = Make("t");
  int done = 0;
  // A negative duration becomes 0, so the tween completes on its first step.
  tween::MoveX(t, 1, -2).OnComplete([&] { ++done; });
  tween::Jump(t, {0, 0, 0}, 1, 0, std::nanf("")).SetEase(static_cast<Ease>(99));
  EXPECT_TRUE(log().Contains("seconds; it takes 0 instead"));
  EXPECT_TRUE(log().Contains("unknown ease"));
  Frames(1);
  EXPECT_EQ(done, 1);
  // The move ends at x = 1, and the jump, made after it, lands on the origin in the same frame, so
  // the origin is what remains.
  EXPECT_EQ(t.position(), Vector3(0, 0, 0));
  tween::SetDefaultEase(static_cast<Ease>(77));
  EXPECT_TRUE(log().Contains("default ease was given an unknown ease"));
  // An unknown ease is turned down and the former default stays.
  EXPECT_EQ(tween::DefaultEase(), Ease::OutQuad);
  // An absurd vibrato costs no more per step than a small one, and still ends at the start.
  Transform& text = Make("text");
  // A loop over a billion swings on each step would stall the test, so finishing promptly is part
  // of what is checked.
  tween::ShakeScale(text, 1, 0.2f, 1000000000);
  Frames(30);
  EXPECT_NE(text.localScale(), Vector3(1, 1, 1));
  Frames(30);
  EXPECT_EQ(text.localScale(), Vector3(1, 1, 1));
  // A sequence that has started takes no more members.
  tween::Sequence s = tween::NewSequence().AppendInterval(1);
  // A sequence starts with its first frame, so members have to be added in the frame that makes
  // it.
  Frames(1);
  s.Append(tween::MoveX(t, 5, 0.1f));
  EXPECT_TRUE(log().Contains("takes members only until it starts"));
}

// ---------------------------------------------------------------- pooling

TEST_F(TweenTest, RecordsAreReusedSoSteadyPlayDoesNotGrowThePool) {
  std::vector<Transform*> objects;
  for (int i = 0; i < 600; ++i) objects.push_back(&Make("o"));
  auto wave = [&] {
    for (Transform* o : objects) tween::Jump(*o, {1, 0, 1}, 1, 1, 0.1f);
  };
  wave();
  // The jumps take 6 frames. The seventh leaves room for ended records to be free again before the
  // next wave.
  Frames(7);
  auto* system = eng().FindSystem<tween::TweenSystem>();
  ASSERT_NE(system, nullptr);
  // Measured after a full wave, when the pool has already grown to hold 600 tweens. Five more
  // waves of the same size must fit into it.
  const size_t capacity = system->capacity();
  for (int i = 0; i < 5; ++i) {
    wave();
    Frames(7);
  }
  EXPECT_EQ(system->capacity(), capacity);
  EXPECT_EQ(tween::ActiveCount(), 0);
}

}  // namespace

/*
 * Checks the engine outside physics: input, focus and pause, opening web addresses, logging,
 * random numbers, maths helpers and systems created in the middle of a frame. Most tests run in an
 * engine launched by the fixture. They write input through InputWriter or call the engine
 * directly, advance it with Frames or Seconds, and then read Input, Time, the log or what a small
 * recording component saw. Presses, releases and touch phases belong to a frame, so a write has to
 * come before the frame that should show it. The escape, random and maths tests need no launched
 * engine and call the functions directly.
 */
#include <cmath>
#include <functional>
#include <set>

#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

class MiscTest : public testing_support::LaunchFixture {};

// Samples Input inside Update, so the tests see what a component would see in each frame. A frame
// without a touch adds nothing to phases, so a gap between two touches leaves no entry.
class Reader : public Component {
 public:
  std::vector<TouchPhase> phases;
  int mouseDowns = 0;
  float horizontal = 0;
  void Update() override {
    if (Input::touchCount() > 0) phases.push_back(Input::GetTouch(0).phase);
    if (Input::GetMouseButtonDown(0)) ++mouseDowns;
    horizontal = Input::GetAxisRaw("Horizontal");
  }
};

TEST_F(MiscTest, TouchPhasesAndQuickTapsAreNotLost) {
  auto* r = GameObject::Create("r")->AddComponent<Reader>();
  Frames(1);
  InputWriter::TouchDown(0, {100, 100});
  Frames(1);
  Frames(1);
  // The finger lay still at x = 100 in the frame before, so the move to 140 gives a delta of 40.
  InputWriter::TouchMove(0, {140, 100});
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(40, 0));
  // The first of the two frames shows Ended and the second has no touch at all, so the list gains
  // one entry, not two.
  InputWriter::TouchUp(0);
  Frames(2);
  // A tap that begins and ends between two frames still shows Began, then Ended.
  InputWriter::TouchDown(1, {5, 5});
  InputWriter::TouchUp(1);
  Frames(3);
  using P = TouchPhase;
  EXPECT_EQ(r->phases,
            (std::vector<P>{P::Began, P::Stationary, P::Moved, P::Ended, P::Began, P::Ended}));

  // A press and release before the same frame must count as exactly one press over both frames.
  InputWriter::MouseButton(0, true);
  InputWriter::MouseButton(0, false);
  Frames(2);
  EXPECT_EQ(r->mouseDowns, 1);

  InputWriter::Key(KeyCode::LeftArrow, true);
  Frames(1);
  EXPECT_EQ(r->horizontal, -1.0f);
  // The left arrow is still held: -1 and +1 cancel to 0.
  InputWriter::Key(KeyCode::D, true);
  Frames(1);
  EXPECT_EQ(r->horizontal, 0.0f);
  // A value set for the axis wins over the keys, which are both still held and would give 0.
  InputWriter::SetAxis("Horizontal", 0.25f);
  Frames(1);
  EXPECT_EQ(r->horizontal, 0.25f);
}

TEST_F(MiscTest, KeyAndButtonEdgesLastOneFrameAndAxesEaseFromTheFirstFrame) {
  // Before any frame the eased axis reads the raw one.
  InputWriter::SetAxis("Vertical", 0.5f);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.5f);
  // NAN withdraws the value set above: the last check of this test reads 0 on this axis, not 0.5.
  InputWriter::SetAxis("Vertical", NAN);
  // One row is one frame: write runs first, then the five flags are what Input must report. Rows
  // build on each other, because a key stays held until a later row lets it go, so they cannot be
  // reordered or run alone.
  struct Step {
    std::function<void()> write;
    bool keyDown, key, keyUp, mouseDown, mouseUp;
  } steps[] = {
      {[] {}, false, false, false, false, false},
      {[] { InputWriter::Key(KeyCode::A, true); }, true, true, false, false, false},
      {[] {}, false, true, false, false, false},
      {[] { InputWriter::MouseButton(0, true); }, false, true, false, true, false},
      {[] {
         InputWriter::Key(KeyCode::A, false);
         InputWriter::MouseButton(0, false);
       },
       false, false, true, false, true},
      {[] {}, false, false, false, false, false},
      // Down and up before one frame: down on this one, up on the next.
      {[] {
         // The key reads as held in this frame although the last write let it go. The release
         // waits, and the next row, which writes nothing, sees it as keyUp.
         InputWriter::Key(KeyCode::A, true);
         InputWriter::Key(KeyCode::A, false);
       },
       true, true, false, false, false},
      {[] {}, false, false, true, false, false},
      {[] {}, false, false, false, false, false},
  };
  int frame = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(frame++);
    s.write();
    Frames(1);
    EXPECT_EQ(Input::GetKeyDown(KeyCode::A), s.keyDown);
    EXPECT_EQ(Input::GetKey(KeyCode::A), s.key);
    EXPECT_EQ(Input::GetKeyUp(KeyCode::A), s.keyUp);
    EXPECT_EQ(Input::GetMouseButtonDown(0), s.mouseDown);
    EXPECT_EQ(Input::GetMouseButtonUp(0), s.mouseUp);
  }

  // Held, the horizontal axis eases towards 1 at 3 per second of real time, and then stays.
  InputWriter::Key(KeyCode::D, true);
  // At 60 frames a second, six frames give 6 * 3 / 60 = 0.3. Thirty more would add 1.5, which is
  // past the end, so the axis must stop at exactly 1. The table above has let go of A, which would
  // otherwise cancel D.
  Frames(6);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 6 * 3.0f / 60, 1e-4f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  Frames(30);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

TEST_F(MiscTest, FocusReachesComponentsAndSubscribersOnChangeOnly) {
  struct Focus : Component {
    std::vector<bool> seen;
    void OnApplicationFocus(bool f) override { seen.push_back(f); }
  };
  auto* f = GameObject::Create("f")->AddComponent<Focus>();
  std::vector<bool> events;
  int id = Application::focusChanged().Subscribe([&](bool v) { events.push_back(v); });
  // The engine starts out focused, so the first call is a change and the second, with the same
  // value, is dropped. After Unsubscribe the component still hears the last change, while the
  // subscriber's list stays at two entries.
  eng().SetFocus(false);
  eng().SetFocus(false);
  eng().SetFocus(true);
  Application::focusChanged().Unsubscribe(id);
  eng().SetFocus(false);
  EXPECT_EQ(f->seen, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(events, (std::vector<bool>{false, true}));
}

// A full-screen overlay (an advert) takes the screen the way a phone reports it: focus goes,
// then the game pauses; game time stands still while frames and real time go on; the last
// overlay to close resumes and, if the backend has focus too, gives focus back.
TEST_F(MiscTest, OverlaysTakeFocusAndStopGameTimeUntilTheLastClosesAndTheBackendAgrees) {
  struct Watcher : Component {
    std::vector<std::string> seen;
    int fixedSteps = 0;
    void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void FixedUpdate() override { ++fixedSteps; }
  };
  auto* w = GameObject::Create("w")->AddComponent<Watcher>();
  Frames(1);
  // Hands over what was seen since the last call. A moved-from vector has an unspecified value, so
  // clear() is needed to start again from empty.
  auto take = [&] {
    std::vector<std::string> out = std::move(w->seen);
    w->seen.clear();
    return out;
  };
  using Seen = std::vector<std::string>;

  eng().OverlayOpened();
  EXPECT_EQ(take(), (Seen{"blur", "pause"}));
  EXPECT_FALSE(Application::isFocused());
  EXPECT_TRUE(Application::isPaused());
  const float gameTime = Time::time();
  const float realTime = Time::realtimeSinceStartup();
  const int steps = w->fixedSteps;
  Seconds(2);
  EXPECT_FLOAT_EQ(Time::time(), gameTime) << "game time stands still behind the overlay";
  EXPECT_EQ(w->fixedSteps, steps);
  EXPECT_NEAR(Time::realtimeSinceStartup() - realTime, 2.0f, 0.02f);
  EXPECT_EQ(Time::deltaTime(), 0.0f);

  eng().OverlayOpened();  // a second one on top changes nothing
  // The game already reads as unfocused behind the overlay, so this is not reported now; it only
  // decides that the last close brings back no focus.
  eng().SetFocus(false);  // and the window loses focus meanwhile
  eng().OverlayClosed();
  EXPECT_TRUE(take().empty());
  eng().OverlayClosed();
  EXPECT_EQ(take(), (Seen{"resume"})) << "the backend still has no focus";
  EXPECT_FALSE(Application::isFocused());
  eng().SetFocus(true);
  EXPECT_EQ(take(), (Seen{"focus"}));
  Seconds(1);
  // Game time goes on from where it stopped: the gain is 1 second, not 3, so the time spent behind
  // the overlay is not made up afterwards.
  EXPECT_NEAR(Time::time() - gameTime, 1.0f, 0.02f);
  EXPECT_GT(w->fixedSteps, steps + 45);

  // The count of open overlays must stay at 0 rather than drop to -1.
  eng().OverlayClosed();  // one too many: logged, nothing else
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(log().Contains("never reported open"));
  EXPECT_EQ(eng().openOverlays(), 0);
}

TEST_F(MiscTest, OpenUrlPassesOnlyStrictWebAddressesAndLogsRefusedOnesEscaped) {
  // The last entry has exactly the greatest length allowed: its fixed part is 24 characters, and
  // kMaxWebAddressLength - 24 letters follow.
  const std::string good[] = {
      "https://example.invalid/privacy",
      "http://example.invalid",
      "HTTPS://Example.Invalid/Privacy-Policy.html",
      "https://example.invalid:8443/a/b?lang=en&v=2#top",
      "https://sub-domain.example.invalid/p%C3%A9ge",
      "https://127.0.0.1/privacy",
      "https://example.invalid/" + std::string(kMaxWebAddressLength - 24, 'a'),
  };
  // The entries cover scheme, host, port, characters, percent escapes and length. The one with a
  // zero byte passes its length, 26, because a plain C string would end at that byte and lose the
  // part under test.
  const std::string bad[] = {
      "",
      "https://",
      "http://",
      "https:///etc/passwd",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.invalid/",
      "example.invalid/privacy",
      "$(id)",
      "https://example.invalid/$(id)",
      "https://example.invalid/`id`",
      "https://example.invalid/a|b",
      "https://example.invalid/a;rm -rf ~",
      "https://example.invalid/a b",
      "https://example.invalid/a\"b",
      "https://example.invalid/a'b",
      "https://example.invalid/a\\b",
      "https://example.invalid/a<b>",
      "https://example.invalid/\x7f",
      "https://example.invalid/\n[error] forged line",
      std::string("https://example.invalid/\0x", 26),
      "https://example.invalid/\xff\xfe",     // not UTF-8
      "https://example.invalid/p\xc3\xa9ge",  // UTF-8, but not percent-encoded
      "https://example.invalid/100%",
      "https://example.invalid/%zz",
      "https://user@example.invalid/",
      "https://example.invalid@evil.invalid/",
      "https://-example.invalid/",
      "https://example..invalid/",
      "https://exa_mple.invalid/",
      "https://example.invalid:0/",
      "https://example.invalid:65536/",
      "https://example.invalid:/",
      "https://[::1]/",
      "https://example.invalid/" + std::string(kMaxWebAddressLength, 'a'),
      "https://example.invalid/" + std::string(100 * 1024, 'a'),
  };
  std::vector<std::string> opened;
  eng().SetOpenUrlHandler([&](const std::string& u) { opened.push_back(u); });
  for (const std::string& url : good) {
    SCOPED_TRACE(url.substr(0, 60));
    std::string why;
    EXPECT_TRUE(IsOpenableWebAddress(url, &why)) << why;
    Application::OpenURL(url);
  }
  for (const std::string& url : bad) {
    // These entries hold raw control bytes, and one is over 100 KiB, so the trace shows them
    // escaped and cut to 60.
    SCOPED_TRACE(EscapeForLog(url, 60));
    std::string why;
    EXPECT_FALSE(IsOpenableWebAddress(url, &why));
    EXPECT_FALSE(why.empty());
    Application::OpenURL(url);
  }
  // Equal in order and in spelling: the entry with capital letters must reach the handler
  // unchanged.
  EXPECT_EQ(opened, std::vector<std::string>(std::begin(good), std::end(good)));
  EXPECT_EQ(log().Count("Refusing to open"), static_cast<int>(std::size(bad)));
  // Every refusal is one short line of printable ASCII, whatever the address held.
  for (const auto& line : log().lines()) {
    EXPECT_LT(line.text.size(), 300u);
    for (char c : line.text) {
      auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b >= 0x20 && b < 0x7f) << EscapeForLog(line.text);
    }
  }
  // The newline must show up as the four characters \x0a, which keeps the forged text inside the
  // line of the refusal.
  EXPECT_TRUE(log().Contains(R"(https://example.invalid/\x0a[error] forged line)"));
}

// A backslash is doubled so that text which already reads like \x00 cannot be mistaken for an
// escaped zero byte. With a limit, the text is cut and the full length is added: "abcdef" at 3
// becomes "abc" and a note of 6 bytes.
TEST(EscapeForLogTest, KeepsPrintableTextAndNamesEveryOtherByte) {
  EXPECT_EQ(EscapeForLog("plain text"), "plain text");
  EXPECT_EQ(EscapeForLog("a\\b"), "a\\\\b");
  EXPECT_EQ(EscapeForLog(std::string("\0\t\x7f\xc3\xa9", 5)), "\\x00\\x09\\x7f\\xc3\\xa9");
  EXPECT_EQ(EscapeForLog("abcdef", 3), "abc... (6 bytes)");
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHold) {
  Random::InitState(42);
  std::vector<int> a;
  for (int i = 0; i < 50; ++i) a.push_back(Random::Range(0, 10));
  Random::InitState(42);
  std::set<int> seen;
  for (int i = 0; i < 50; ++i) {
    int v = Random::Range(0, 10);
    EXPECT_EQ(v, a[static_cast<size_t>(i)]);
    seen.insert(v);
  }
  // The set is sorted, so its ends are the smallest and largest values drawn. The integer range
  // leaves out its upper bound, giving 0 to 9, while the float check below accepts both ends.
  EXPECT_GE(*seen.begin(), 0);
  EXPECT_LE(*seen.rbegin(), 9);
  EXPECT_GT(seen.size(), 5u);
  // An empty range gives back its lower bound.
  EXPECT_EQ(Random::Range(3, 3), 3);
  for (int i = 0; i < 1000; ++i) {
    float f = Random::Range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
}

TEST(MathfTest, ApproximatelyAndAngleHelpers) {
  // Next to 1, a gap of about 1e-7 is a single float step and passes; next to 0, a gap of 1e-6 is
  // still a real difference and fails.
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-6f));
  // The shortest signed turn: 10 - 350 is -340, and one full turn more makes it 20.
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
  // 3.5 runs up to 2 and then 1.5 back down, which leaves 0.5.
  EXPECT_FLOAT_EQ(Mathf::PingPong(3.5f, 2), 0.5f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10);
  // Halves go to the even neighbour.
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
  EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
}

TEST_F(MiscTest, LogCaptureAndScreenSleep) {
  Debug::LogWarning("careful");
  EXPECT_EQ(log().lines().back().level, LogLevel::Warning);
  Screen::SetSleepTimeout(Screen::NeverSleep);
  EXPECT_EQ(Screen::sleepTimeout(), -1);
  EXPECT_EQ(Application::version(), VOLTLIFT_VERSION);
}

}  // namespace

namespace {

struct LateSystem : engine::System {
  int inputs = 0;
  void OnInput() override { ++inputs; }
};
// Creates another system from inside its own hook, as a trigger callback making the first
// canvas does.
struct SpawningSystem : engine::System {
  void OnFixedStep() override {
    for (int i = 0; i < 1; ++i) engine::Engine::Current().GetSystem<LateSystem>();
  }
};

class SystemsTest : public testing_support::LaunchFixture {};

// LateSystem is first asked for during a fixed step, so the engine gains a system while it is busy
// running them. The six frames must leave room for that step and for at least two input rounds
// after it. ASSERT_NE leaves the test before a null pointer could be used on the next line.
TEST_F(SystemsTest, ASystemMadeInsideAHookJoinsSafely) {
  eng().GetSystem<SpawningSystem>();
  Frames(6);
  ASSERT_NE(eng().FindSystem<LateSystem>(), nullptr);
  EXPECT_GE(eng().FindSystem<LateSystem>()->inputs, 2);
}

}  // namespace

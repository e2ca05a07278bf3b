#include <cmath>
#include <functional>

#include "platform/engine.h"
#include "support/launch_fixture.h"

using namespace engine;

namespace {

class UITest : public testing_support::LaunchFixture {
 protected:
  // A root canvas with the reference resolution.
  Canvas* MakeCanvas() {
    // The pointer is kept because MakeButton parents to it by default, so this must run before a
    // MakeButton call that names no parent.
    canvas_ = GameObject::Create("Canvas")->AddComponent<Canvas>();
    return canvas_;
  }
  // A centred image (and button) of `size` reference units at `pos` from the canvas centre.
  Button* MakeButton(const std::string& name, Vector2 pos, Vector2 size,
                     Transform* parent = nullptr) {
    // canvas_ is dereferenced only when no parent is passed.
    GameObject* go = GameObject::Create(name, parent ? parent : &canvas_->transform());
    go->AddComponent<Image>();
    RectTransform& rt = RectTransform::Of(*go);
    rt.sizeDelta = size;
    rt.SetAnchoredPosition(pos);
    auto* b = go->AddComponent<Button>();
    // The name is captured by value, because the handler runs long after the argument has gone.
    // Capturing this ties the handler to the fixture's list.
    b->onClick.Subscribe([this, name] { clicks.push_back(name); });
    return b;
  }
  // The press and the release each get a frame of their own, so the UI handles a complete click
  // before this returns. The point is in screen pixels, not reference units.
  void Tap(Vector2 p) {
    InputWriter::TouchDown(0, p);
    Frames(1);
    InputWriter::TouchUp(0);
    Frames(1);
  }
  Canvas* canvas_ = nullptr;
  // Names of clicked buttons, oldest first. Tests that rebuild their scene must empty it
  // themselves.
  std::vector<std::string> clicks;
};

void ExpectRect(const Rect& r, Vector2 min, Vector2 max) {
  EXPECT_NEAR(r.min.x, min.x, 0.01f);
  EXPECT_NEAR(r.min.y, min.y, 0.01f);
  EXPECT_NEAR(r.max.x, max.x, 0.01f);
  EXPECT_NEAR(r.max.y, max.y, 0.01f);
}

TEST_F(UITest, CanvasScalesReferenceLayoutToTheScreen) {
  MakeCanvas();
  // Top-right corner panel, a stretched bar inset 10 units, and a child nested in the panel.
  GameObject* panel = GameObject::Create("Panel", &canvas_->transform());
  RectTransform& p = RectTransform::Of(*panel);
  // With anchor and pivot both at the top-right corner, the position below is the offset of the
  // panel's own top-right corner from the canvas's. The panel therefore spans 220 to 20 units from
  // the right edge and 130 to 30 from the top.
  p.anchorMin = p.anchorMax = p.pivot = {1, 1};
  p.sizeDelta = {200, 100};
  p.SetAnchoredPosition({-20, -30});
  GameObject* bar = GameObject::Create("Bar", &canvas_->transform());
  RectTransform& b = RectTransform::Of(*bar);
  b.Stretch(10);
  GameObject* dot = GameObject::Create("Dot", &panel->transform());
  RectTransform& d = RectTransform::Of(*dot);
  // The pivot is left alone, and the expected rectangle shows it is central: the 10 unit dot
  // straddles the panel corner at (W - 220s, H - 130s), reaching 5 units to each side, hence 225
  // and 215.
  d.anchorMin = d.anchorMax = {0, 0};  // bottom-left of the panel
  d.sizeDelta = {10, 10};

  struct Case {
    int w, h;
    // The expected scale is the geometric mean of the width and height ratios. For 1080x1440 these
    // are 1 and 1440 / 1920 = 0.75, which gives sqrt(0.75), about 0.866.
    float scale;
  } cases[] = {{1080, 1920, 1.0f}, {540, 960, 0.5f}, {1080, 1440, std::sqrt(0.75f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    eng().SetScreenSize(c.w, c.h, 160);
    // The new size reaches the canvas and its rectangles during a frame, so one has to run before
    // they are read.
    Frames(1);
    float s = c.scale, W = static_cast<float>(c.w), H = static_cast<float>(c.h);
    EXPECT_NEAR(canvas_->scaleFactor(), s, 1e-4f);
    ExpectRect(RectTransform::Of(canvas_->gameObject()).screenRect(), {0, 0}, {W, H});
    // Anchored to the corner: the offsets and size scale, the corner stays the screen's.
    ExpectRect(p.screenRect(), {W - 220 * s, H - 130 * s}, {W - 20 * s, H - 30 * s});
    // The anchored position stays in reference units, so it reads -20 at every scale while the
    // screen rectangle shrinks.
    EXPECT_NEAR(p.anchoredPosition().x, -20, 1e-3f);
    ExpectRect(b.screenRect(), {10 * s, 10 * s}, {W - 10 * s, H - 10 * s});
    ExpectRect(d.screenRect(), {W - 225 * s, H - 135 * s}, {W - 215 * s, H - 125 * s});
  }
}

TEST_F(UITest, HitAreasFollowTheirPanelAsItMovesResizesAndTurns) {
  MakeCanvas();
  GameObject* panel = GameObject::Create("Panel", &canvas_->transform());
  RectTransform::Of(*panel).sizeDelta = {1080, 1920};
  Button* b = MakeButton("B", {0, 0}, {200, 100}, &panel->transform());
  Graphic* image = b->GetComponent<Image>();
  // Each change stays for the cases after it; the screen is the reference one (scale 1).
  struct Case {
    const char* what;
    std::function<void()> change;
    Vector2 hit, miss;
  } cases[] = {
      {"as built", [] {}, {630, 960}, {650, 960}},
      {"panel moved",
       [&] {
         panel->transform().SetLocalPosition({300, 0, 0});
       },
       {930, 960},
       {540, 960}},
      {"button resized",
       [&] {
         RectTransform::Of(b->gameObject()).sizeDelta = {400, 100};
       },
       {1030, 960},
       {1050, 960}},
      {"panel turned",
       [&] {
         panel->transform().SetLocalEulerAngles({0, 0, 90});
       },
       {840, 1150},
       {900, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    Frames(1);
    EXPECT_EQ(UI::RaycastAt(c.hit), image);
    EXPECT_EQ(UI::RaycastAt(c.miss), nullptr);
    Frames(2);  // and the same on frames where nothing changed
    EXPECT_EQ(UI::RaycastAt(c.hit), image);
    EXPECT_EQ(UI::RaycastAt(c.miss), nullptr);
  }
}

// A run that draws nothing keeps its last layout while nothing on the UI changed, and places
// only its hit areas again when just they moved. After every change its answers must be those
// of a full layout (a drawn frame always lays out).
TEST_F(UITest, AnUndrawnRunLaysOutAgainAfterEveryChangeThatMovesOrHidesAHitArea) {
  RenderSystem& render = RenderSystem::Get();
  render.SetDrawing(false);
  MakeCanvas();
  GameObject* panel = GameObject::Create("Panel", &canvas_->transform());
  RectTransform::Of(*panel).sizeDelta = {800, 1200};
  Button* a = MakeButton("A", {-200, 300}, {300, 200}, &panel->transform());
  Button* b = MakeButton("B", {-100, 250}, {300, 200}, &panel->transform());  // over A
  Button* spinner = MakeButton("Spinner", {200, -300}, {400, 80}, &panel->transform());
  GameObject* other = GameObject::Create("Other", &canvas_->transform());
  RectTransform::Of(*other).sizeDelta = {400, 400};
  Canvas* top = GameObject::Create("Top")->AddComponent<Canvas>();
  Button* overlay = MakeButton("Overlay", {300, 700}, {300, 300}, &top->transform());
  GameObject* sliderObject = GameObject::Create("Slider", &canvas_->transform());
  RectTransform::Of(*sliderObject).sizeDelta = {800, 60};
  RectTransform::Of(*sliderObject).SetAnchoredPosition({0, -700});
  auto* slider = sliderObject->AddComponent<Slider>();
  GameObject* handle = GameObject::Create("Handle", &sliderObject->transform());
  handle->AddComponent<Image>();
  RectTransform::Of(*handle).sizeDelta = {60, 60};
  slider->handleRect = &RectTransform::Of(*handle);
  slider->SetValue(0.1f);
  Frames(2);

  auto sample = [] {
    std::vector<Graphic*> seen;
    for (int x = 0; x < 1080; x += 45)
      for (int y = 0; y < 1920; y += 45)
        seen.push_back(UI::RaycastAt({static_cast<float>(x), static_cast<float>(y)}));
    return seen;
  };
  auto rect = [](Button* button) -> RectTransform& {
    return RectTransform::Of(button->gameObject());
  };
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"nothing", [] {}},
      {"the panel moved",
       [&] {
         panel->transform().SetLocalPosition({100, -50, 0});
       }},
      {"a hit target turned",
       [&] {
         spinner->transform().SetLocalEulerAngles({0, 0, 40});
       }},
      {"its parent turned",
       [&] {
         panel->transform().SetLocalEulerAngles({0, 0, 10});
       }},
      {"a size",
       [&] {
         rect(a).sizeDelta = {500, 260};
       }},
      {"the parent's anchors",
       [&] {
         RectTransform& p = RectTransform::Of(*panel);
         p.anchorMin = {0, 0};
         p.anchorMax = {0.5f, 1};
       }},
      {"a pivot",
       [&] {
         rect(b).pivot = {0, 1};
       }},
      {"the screen", [&] { eng().SetScreenSize(720, 1600, 160); }},
      {"the canvas's match", [&] { canvas_->matchWidthOrHeight = 1; }},
      {"hidden", [&] { b->gameObject().SetActive(false); }},
      {"shown", [&] { b->gameObject().SetActive(true); }},
      {"no longer a target", [&] { b->GetComponent<Image>()->raycastTarget = false; }},
      {"a target again", [&] { b->GetComponent<Image>()->raycastTarget = true; }},
      {"a graphic disabled", [&] { a->GetComponent<Image>()->SetEnabled(false); }},
      {"and enabled", [&] { a->GetComponent<Image>()->SetEnabled(true); }},
      {"siblings reordered", [&] { b->transform().SetAsFirstSibling(); }},
      {"moved to another parent", [&] { a->transform().SetParent(&other->transform(), false); }},
      {"an image added", [&] { other->AddComponent<Image>(); }},
      {"an object made",
       [&] {
         MakeButton("New", {0, 0}, {200, 200});
       }},
      {"a slider's value", [&] { slider->SetValue(0.9f); }},
      {"the canvases' order", [&] { top->sortingOrder = -1; }},
      {"a canvas disabled", [&] { top->SetEnabled(false); }},
      {"a component going", [&] { Destroy(other->GetComponent<Image>()); }},
      {"an object going", [&] { Destroy(&overlay->gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    Frames(1);
    const std::vector<Graphic*> kept = sample();
    render.SetDrawing(true);
    Frames(1);
    render.SetDrawing(false);
    EXPECT_EQ(kept, sample());
    Frames(2);  // frames where nothing changed keep it
    EXPECT_EQ(kept, sample());
  }
}

// A drawn frame shows a changed text and a changed screen at once, however long the run drew
// nothing before.
TEST_F(UITest, ADrawnFrameShowsTextAndScreenChangesMadeWhileNothingDrew) {
  MakeCanvas();
  GameObject* label = GameObject::Create("Label", &canvas_->transform());
  Text* text = label->AddComponent<Text>();
  text->text = "one";
  RectTransform::Of(*label).sizeDelta = {400, 100};
  Frames(1);
  RenderSystem::Get().SetDrawing(false);
  Frames(3);
  text->text = "two";
  eng().SetScreenSize(540, 960, 160);
  Frames(3);
  RenderSystem::Get().SetDrawing(true);
  Frames(1);
  const RenderList& list = CurrentRenderList();
  ASSERT_EQ(list.screenTexts.size(), 1u);
  EXPECT_EQ(list.screenTexts[0].text, "two");
  ExpectRect({list.screenTexts[0].min, list.screenTexts[0].max}, {170, 455}, {370, 505});
}

TEST_F(UITest, ARectTransformDestroyedAndAddedAgainIsTheOneFound) {
  MakeCanvas();
  GameObject* go = GameObject::Create("Box", &canvas_->transform());
  RectTransform* first = &RectTransform::Of(*go);
  EXPECT_EQ(RectTransform::On(*go), first);
  Destroy(first);
  EXPECT_EQ(RectTransform::On(*go), nullptr);  // going already
  RectTransform* second = &RectTransform::Of(*go);
  EXPECT_NE(second, first);
  EXPECT_EQ(RectTransform::On(*go), second);
  Frames(1);  // the first one is gone now
  EXPECT_EQ(RectTransform::On(*go), second);
  EXPECT_EQ(go->GetComponents<RectTransform>().size(), 1u);
}

TEST_F(UITest, CanvasScaleFollowsItsWidthOrHeightMatch) {
  MakeCanvas();
  eng().SetScreenSize(1080, 960, 160);  // the width ratio 1, the height ratio 0.5
  struct Case {
    float match, scale;
  } cases[] = {{0.5f, std::sqrt(0.5f)}, {0.0f, 1.0f}, {1.0f, 0.5f}, {0.5f, std::sqrt(0.5f)}};
  for (const Case& c : cases) {
    canvas_->matchWidthOrHeight = c.match;
    Frames(1);
    EXPECT_NEAR(canvas_->scaleFactor(), c.scale, 1e-5f) << c.match;
    EXPECT_NEAR(canvas_->transform().localScale().x, c.scale, 1e-5f) << c.match;
  }
}

TEST_F(UITest, TapGoesToTopmostInteractableButtonOnly) {
  struct Case {
    const char* what;
    // Runs after both buttons and the hidden cover exist and before the frame that draws them, so
    // a case only has to change what differs from the plain layout.
    std::function<void(Button& under, Button& over, Image& cover)> setup;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases = {
      {"later sibling is on top", [](Button&, Button&, Image&) {}, {"Over"}},
      {"a raycast image in front blocks",
       [](Button&, Button&, Image& cover) { cover.gameObject().SetActive(true); },
       {}},
      {"an image that is no raycast target lets it through",
       [](Button&, Button&, Image& cover) {
         cover.gameObject().SetActive(true);
         cover.raycastTarget = false;
       },
       {"Over"}},
      {"non-interactable on top swallows the tap",
       [](Button&, Button& over, Image&) { over.interactable = false; },
       {}},
      {"inactive on top is not there",
       [](Button&, Button& over, Image&) { over.gameObject().SetActive(false); },
       {"Under"}},
      {"disabled button on top still blocks with its image",
       [](Button&, Button& over, Image&) { over.SetEnabled(false); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh engine so that no object or press carries over. The click list
    // belongs to the fixture, hence the separate clear, and the canvas has to be made again before
    // any button.
    Relaunch();
    clicks.clear();
    MakeCanvas();
    Button* under = MakeButton("Under", {0, 0}, {400, 200});
    // On screen Under covers x 340 to 740 and Over 440 to 840, so the tap at x 590 lies inside
    // both and only the order decides.
    Button* over = MakeButton("Over", {100, 0}, {400, 200});
    GameObject* coverObj = GameObject::Create("Cover", &canvas_->transform());
    auto* cover = coverObj->AddComponent<Image>();
    RectTransform::Of(*coverObj).sizeDelta = {1000, 1000};
    // Created last, the cover is in front of both buttons, and its 1000 units span the tap point.
    // It starts inactive so that only the cases that switch it on are affected.
    coverObj->SetActive(false);
    c.setup(*under, *over, *cover);
    Frames(1);  // drawn once: taps hit what the player sees
    Tap({540 + 50, 960});
    EXPECT_EQ(clicks, c.expected);
  }
}

TEST_F(UITest, ClickNeedsPressAndReleaseOnTheSameButton) {
  MakeCanvas();
  MakeButton("A", {-300, 0}, {200, 200});
  MakeButton("B", {300, 0}, {200, 200});
  Frames(1);
  // Pressed on A, released over B: nothing.
  InputWriter::TouchDown(3, {240, 960});
  // The centres are at 540 - 300 = 240 for A and 540 + 300 = 840 for B, so the finger starts in
  // the middle of one and ends in the middle of the other.
  Frames(1);
  EXPECT_TRUE(UI::IsPointerOverUI());
  InputWriter::TouchMove(3, {840, 960});
  Frames(1);
  InputWriter::TouchUp(3);
  Frames(1);
  EXPECT_TRUE(clicks.empty());
  // A mouse click, press and release between two frames, clicks B.
  InputWriter::MouseMove({840, 960});
  InputWriter::MouseButton(0, true);
  InputWriter::MouseButton(0, false);
  // Both mouse edges were queued before any frame ran, and neither may be lost just because the
  // button is already up again when the frame starts.
  Frames(2);
  EXPECT_EQ(clicks, std::vector<std::string>{"B"});
  // A press that began on empty space is not over the UI, even when it moves onto a button.
  InputWriter::MouseMove({540, 1500});
  InputWriter::TouchDown(4, {540, 1500});
  Frames(1);
  // The finger id picks the touch to ask about. Its point at y 1500 is far above the buttons,
  // which end at y 1060.
  EXPECT_FALSE(UI::IsPointerOverUI(4));
  InputWriter::TouchUp(4);
  Frames(1);
}

TEST_F(UITest, PressButtonByName) {
  MakeCanvas();
  Button* play = MakeButton("PlayBtn", {0, 0}, {100, 100});
  Button* shop = MakeButton("ShopBtn", {0, 300}, {100, 100});
  Button* hidden = MakeButton("HiddenBtn", {0, -300}, {100, 100});
  shop->interactable = false;
  hidden->gameObject().SetActive(false);
  Frames(1);

  EXPECT_EQ(UI::FindButton("PlayBtn"), play);
  EXPECT_EQ(UI::FindButton("ShopBtn"), shop);  // found, even if it cannot be pressed
  EXPECT_EQ(UI::FindButton("HiddenBtn"), nullptr);

  EXPECT_TRUE(UI::PressButton("PlayBtn"));
  EXPECT_FALSE(UI::PressButton("ShopBtn"));
  EXPECT_TRUE(log().Contains("Button 'ShopBtn' is not interactable."));
  EXPECT_FALSE(UI::PressButton("HiddenBtn"));
  EXPECT_FALSE(UI::PressButton("Nope"));
  EXPECT_TRUE(log().Contains("No active button is called 'Nope'."));
  // The refused presses must leave no trace, so only the one accepted call is in the list.
  EXPECT_EQ(clicks, std::vector<std::string>{"PlayBtn"});

  // A handler that throws is logged; the caller still counts it as pressed.
  play->onClick.Subscribe([] { throw std::runtime_error("boom"); });
  // The handler from MakeButton was subscribed first and still records its click, which makes the
  // second entry. The exception must not escape from PressButton.
  EXPECT_TRUE(UI::PressButton("PlayBtn"));
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(UITest, ButtonsByNameComeInTheirObjectsCreationOrder) {
  MakeCanvas();
  // The older object gets its button last: the older object still wins.
  GameObject* older = GameObject::Create("Twin", &canvas_->transform());
  Button* younger = MakeButton("Twin", {0, 300}, {100, 100});
  older->AddComponent<Image>();
  auto* olderButton = older->AddComponent<Button>();
  olderButton->onClick.Subscribe([this] { clicks.push_back("older"); });
  EXPECT_EQ(UI::FindButton("Twin"), olderButton);
  olderButton->interactable = false;
  EXPECT_TRUE(UI::PressButton("Twin"));  // the first that can be pressed
  EXPECT_EQ(clicks, std::vector<std::string>{"Twin"});
  olderButton->SetEnabled(false);
  EXPECT_EQ(UI::FindButton("Twin"), younger);
  olderButton->SetEnabled(true);
  Destroy(older);  // going at once, gone at the end of the frame
  EXPECT_EQ(UI::FindButton("Twin"), younger);
  Frames(1);
  EXPECT_EQ(UI::FindButton("Twin"), younger);
  Destroy(younger);
  Frames(1);
  EXPECT_EQ(UI::FindButton("Twin"), nullptr);

  // One made while wakes are held back is found before it wakes; a prototype's never is, but
  // its copy is.
  {
    WakeScope scope;
    Button* fresh = MakeButton("Fresh", {0, 0}, {100, 100});
    EXPECT_FALSE(fresh->isAwake());
    EXPECT_EQ(UI::FindButton("Fresh"), fresh);
  }
  GameObject* proto = GameObject::CreatePrototype("Proto");
  proto->AddComponent<Button>();
  EXPECT_EQ(UI::FindButton("Proto"), nullptr);
  GameObject* copy = Instantiate(Template(proto), &canvas_->transform());
  ASSERT_EQ(copy->name, "Proto");
  EXPECT_EQ(UI::FindButton("Proto"), copy->GetComponent<Button>());
  // Several buttons on one object: the first enabled one.
  auto* second = copy->AddComponent<Button>();
  copy->GetComponent<Button>()->SetEnabled(false);
  EXPECT_EQ(UI::FindButton("Proto"), second);
}

TEST_F(UITest, SliderClampsNotifiesAndFollowsDrag) {
  MakeCanvas();
  GameObject* go = GameObject::Create("Slider", &canvas_->transform());
  go->AddComponent<Image>();
  RectTransform::Of(*go).sizeDelta = {800, 50};
  GameObject* fillObj = GameObject::Create("Fill", &go->transform());
  // The fill lies over the bar as its child, so it gives up raycasts and leaves presses to the
  // slider's own image.
  fillObj->AddComponent<Image>()->raycastTarget = false;
  auto* slider = go->AddComponent<Slider>();
  slider->fillRect = &RectTransform::Of(*fillObj);
  // With no size of its own, the fill gets its width from its anchors alone, so the width checked
  // below reflects the slider's value.
  RectTransform::Of(*fillObj).sizeDelta = {0, 0};
  std::vector<float> seen;
  slider->onValueChanged.Subscribe([&](float v) { seen.push_back(v); });

  struct Case {
    // The order matters, as each case starts from the value the last one left. After -3 has
    // clamped to 0, both NaN and 0 leave the value at 0, so five calls give three notifications.
    float in, out;
  } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-3.0f, 0.0f}, {NAN, 0.0f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    slider->SetValue(c.in);
    EXPECT_FLOAT_EQ(slider->value(), c.out) << c.in;
  }
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.0f, 0.0f}));  // only real changes notify
  EXPECT_TRUE(log().Contains("not a number"));

  slider->SetValue(0.5f);
  Frames(1);
  // Half of the 800 unit bar, on a screen where one unit is one pixel.
  EXPECT_NEAR(RectTransform::Of(*fillObj).screenRect().width(), 400, 0.01f);

  // A press at three quarters of the bar sets the value there.
  InputWriter::TouchDown(0, {540 - 400 + 600, 960});
  Frames(1);
  // The bar's left edge is at 540 - 400 = 140 and the press is 600 further on: 600 / 800 = 0.75.
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
  InputWriter::TouchUp(0);
  Frames(1);

  slider->SetMaxValue(10);
  // Whole numbers round to the nearest, so 7.6 becomes 8, which the raised maximum of 10 allows.
  slider->wholeNumbers = true;
  slider->SetValue(7.6f);
  EXPECT_FLOAT_EQ(slider->value(), 8.0f);
  // Lowering the maximum pulls the current value down at once, from 8 to 5, without another
  // SetValue.
  slider->SetMaxValue(5);
  EXPECT_FLOAT_EQ(slider->value(), 5.0f);
}

TEST_F(UITest, FillAmountIsClamped) {
  MakeCanvas();
  auto* image = GameObject::Create("Fill", &canvas_->transform())->AddComponent<Image>();
  struct Case {
    // NaN is tried while the amount is 1 and must read back as 1, so a bad number leaves a full
    // image here.
    float in, out;
  } cases[] = {{0.3f, 0.3f}, {-0.5f, 0.0f}, {2.0f, 1.0f}, {NAN, 1.0f}, {1.0f, 1.0f}};
  for (const Case& c : cases) {
    image->SetFillAmount(c.in);
    EXPECT_FLOAT_EQ(image->fillAmount(), c.out) << c.in;
  }
  EXPECT_TRUE(log().Contains("not a number"));
}

// A game controller works the buttons through the focus: the first press only shows which
// button A will press (the largest reachable one), the pad moves the focus to the nearest
// reachable button that way (never to a covered or non-interactable one), A presses it, and a
// pointer press drops the focus and its frame.
TEST_F(UITest, AControllerFocusesReachableButtonsMovesByThePadAndPressesWithA) {
  MakeCanvas();
  Button* big = MakeButton("Big", {0, -300}, {600, 200});
  MakeButton("Left", {-300, 200}, {300, 150});
  MakeButton("Right", {250, 200}, {300, 150});
  MakeButton("Covered", {0, 600}, {300, 150});
  Button* off = MakeButton("Off", {-300, 450}, {300, 150});
  off->interactable = false;
  GameObject* cover = GameObject::Create("Cover", &canvas_->transform());
  cover->AddComponent<Image>();
  RectTransform::Of(*cover).sizeDelta = {400, 200};
  RectTransform::Of(*cover).SetAnchoredPosition({0, 600});
  Frames(1);
  auto focused = [] {
    Button* b = UI::FocusedButton();
    return b ? b->gameObject().name : std::string("none");
  };
  auto frames = [] {  // quads in the focus frame's colour
    int n = 0;
    for (const UIQuad& q : CurrentRenderList().quads)
      if (q.color == Color{1.0f, 0.86f, 0.25f, 1.0f}) ++n;
    return n;
  };
  EXPECT_EQ(focused(), "none");
  EXPECT_FALSE(UI::PressFocused());  // shows the focus, presses nothing
  Frames(1);
  EXPECT_EQ(focused(), "Big");
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(frames(), 1);
  EXPECT_TRUE(UI::PressFocused());
  EXPECT_EQ(clicks, std::vector<std::string>{"Big"});

  struct Move {
    Vector2 direction;
    const char* expected;
  };
  const Move moves[] = {
      {{0, 1}, "Right"},  // straight up beats the same distance off to the side
      {{-1, 0}, "Left"},  //
      {{0, 1}, "Left"},   // above: only a non-interactable and a covered button
      {{1, 0}, "Right"},  //
      {{0, -1}, "Big"},   //
      {{0, -1}, "Big"},   // nothing below: it stays
      {{0, 0}, "Big"},    // no direction
  };
  for (const Move& m : moves) {
    UI::MoveFocus(m.direction);
    EXPECT_EQ(focused(), m.expected) << m.direction.x << ", " << m.direction.y;
  }

  // The focused button gone: A first focuses another without pressing.
  big->gameObject().SetActive(false);
  Frames(1);
  clicks.clear();
  EXPECT_FALSE(UI::PressFocused());
  EXPECT_NE(focused(), "Big");
  EXPECT_TRUE(clicks.empty());

  // A pointer press anywhere drops the focus.
  Tap({20, 20});
  EXPECT_EQ(focused(), "none");
  Frames(1);
  EXPECT_EQ(frames(), 0);
}

TEST_F(UITest, RenderListHoldsUIInHierarchyOrder) {
  MakeCanvas();
  GameObject* panel = GameObject::Create("Panel", &canvas_->transform());
  auto* bg = panel->AddComponent<Image>();
  bg->color = {0, 0, 1, 1};
  RectTransform::Of(*panel).sizeDelta = {1080, 1920};
  Button* btn = MakeButton("Btn", {0, 0}, {200, 100}, &panel->transform());
  btn->interactable = false;
  auto* fill = btn->GetComponent<Image>();
  fill->sprite = "rocket_fill";
  fill->fillMethod = FillMethod::Vertical;
  fill->SetFillAmount(0.4f);
  GameObject* label = GameObject::Create("Label", &btn->transform());
  auto* text = label->AddComponent<Text>();
  text->text = "Level 3";
  GameObject* off = GameObject::Create("Off", &panel->transform());
  off->AddComponent<Image>();
  // An inactive object must add nothing to the list, which is why two quads are expected from
  // three images.
  off->SetActive(false);
  // Half the reference size in both directions, so the scale is 0.5 for the positions and font
  // size below.
  eng().SetScreenSize(540, 960, 160);
  Frames(1);

  const RenderList& rl = CurrentRenderList();
  ASSERT_EQ(rl.quads.size(), 2u);
  ASSERT_EQ(rl.screenTexts.size(), 1u);
  // Quads and texts are stored apart, and this list restores their common drawing order: 0 and 1
  // are the panel and button quads, -1 is the label's text. Parents come before their children.
  EXPECT_EQ(rl.uiOrder, (std::vector<int>{0, 1, -1}));
  EXPECT_EQ(rl.quads[0].color, (Color{0, 0, 1, 1}));
  const UIQuad& q = rl.quads[1];
  EXPECT_EQ(q.picture, "rocket_fill");
  EXPECT_FLOAT_EQ(q.fillAmount, 0.4f);
  EXPECT_EQ(q.fillMethod, 1);
  // The button's centre is at (270, 480) and its 200 by 100 units shrink to 100 by 50 pixels,
  // leaving 50 to the left and 25 upwards.
  EXPECT_NEAR(q.min.x, 270 - 50, 0.01f);
  EXPECT_NEAR(q.max.y, 480 + 25, 0.01f);
  EXPECT_LT(q.color.a, 1.0f);  // a non-interactable button is drawn dimmed
  EXPECT_EQ(rl.screenTexts[0].text, "Level 3");
  EXPECT_NEAR(rl.screenTexts[0].fontSize, text->fontSize * 0.5f, 1e-4f);
}

TEST_F(UITest, SceneChangeDropsTheOldScenesUI) {
  // The canvas and button belong to this scene, so canvas_ must not be used once scene 2 has been
  // loaded.
  LoadScene(1, [this] {
    MakeCanvas();
    MakeButton("Old", {0, 0}, {300, 300});
  });
  Frames(1);
  InputWriter::TouchDown(0, {540, 960});  // held across the scene change
  Frames(1);
  SceneManager::RegisterScene(2, "Other", [] {});
  SceneManager::LoadScene(2);
  // The finger is still down while the old button goes away. The release that follows must neither
  // click it nor reach for it.
  Frames(2);
  InputWriter::TouchUp(0);
  Frames(1);
  // A fresh tap at the same place shows that no hit area of the old scene is left either.
  Tap({540, 960});
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(UI::FindButton("Old"), nullptr);
  EXPECT_FALSE(UI::IsPointerOverUI());
  EXPECT_TRUE(CurrentRenderList().quads.empty());
}

}  // namespace

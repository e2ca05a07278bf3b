// The idle board's signs under the floating stick, as the player meets them at 540 x 960: the
// mouse goes down on a sign through SDL's own events and the backend's event mapping, and is held
// there; the frame drawn by the real renderer must still show the sign's words against their
// board where the stick lies over them. On open floor the stick shows at full strength.
#ifdef VOLTLIFT_HAS_SDL
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend/gles/font_atlas.h"
#include "backend/sdl/sdl_input.h"
#include "engine/render_list.h"
#include "scenes/idle_scene.h"
#include "scenes/scenes.h"
#include "support/offscreen_gl.h"
#include "support/phone_fixture.h"

namespace {

using engine::Vector2;
using engine::Vector3;
constexpr int kWidth = testing_support::kPhoneWidth, kHeight = testing_support::kPhoneHeight;

struct Box {
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  bool empty() const { return minX >= maxX || minY >= maxY; }
  Vector2 centre() const { return {(minX + maxX) / 2, (minY + maxY) / 2}; }
  Box Meet(const Box& o) const {
    return {std::max(minX, o.minX), std::max(minY, o.minY), std::min(maxX, o.maxX),
            std::min(maxY, o.maxY)};
  }
};

class IdleSignsTest
    : public testing_support::OffscreenGlFixture<kWidth, kHeight, testing_support::WithoutGl::Fail,
                                                 testing_support::PhoneFixture> {
 protected:
  void SetUp() override {
    OffscreenGlFixture::SetUp();
    input_.SetSizes(kWidth, kHeight, kWidth, kHeight);
  }

  // The screen box of the world words `text`, laid out with the shipped font and projected
  // through the camera in the plane they are drawn in.
  Box WordsOnScreen(const std::string& text) {
    Box b;
    const engine::Camera* cam = engine::Camera::main();
    for (const engine::TextRun& run : engine::CurrentRenderList().worldTexts) {
      if (run.text != text || !cam) continue;
      const backend::TextBlock block =
          font_.Layout(run.text, 100, 0, 0, engine::TextAlign::Center, glyphs_);
      const float w = block.width / 100 * run.fontSize, h = block.height / 100 * run.fontSize;
      for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) {
          const Vector3 s =
              cam->WorldToScreenPoint(Vector3(run.world * engine::Vector4(sx * w, sy * h, 0, 1)));
          b.minX = std::min(b.minX, s.x);
          b.maxX = std::max(b.maxX, s.x);
          b.minY = std::min(b.minY, s.y);
          b.maxY = std::max(b.maxY, s.y);
        }
    }
    return b;
  }

  // The mouse, as SDL gives it to the window (points from the top-left).
  void Mouse(Uint32 type, Vector2 screen) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(screen.x), y = static_cast<int>(kHeight - screen.y);
    if (type == SDL_MOUSEMOTION) {
      e.motion.state = SDL_BUTTON_LMASK;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    ASSERT_TRUE(input_.Handle(e));
  }

  std::vector<uint8_t> Picture() {
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(gl_->Take(engine::CurrentRenderList(), rgba));
    return rgba;
  }

  // Luminance 0..255 at a screen pixel (origin bottom-left).
  static float Lum(const std::vector<uint8_t>& rgba, int x, int y) {
    const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
    return 0.2126f * rgba[i] + 0.7152f * rgba[i + 1] + 0.0722f * rgba[i + 2];
  }
  // The spread between the box's light words and dark board: its 95th and 5th percentiles.
  static float Contrast(const std::vector<uint8_t>& rgba, const Box& b) {
    std::vector<float> lums;
    for (int y = std::max(0, static_cast<int>(b.minY)); y < std::min(kHeight, int(b.maxY)); ++y)
      for (int x = std::max(0, static_cast<int>(b.minX)); x < std::min(kWidth, int(b.maxX)); ++x)
        lums.push_back(Lum(rgba, x, y));
    if (lums.size() < 20) return 0;
    std::sort(lums.begin(), lums.end());
    return lums[lums.size() * 95 / 100] - lums[lums.size() * 5 / 100];
  }

  static Box KnobOnScreen() {
    engine::GameObject* knob = engine::GameObject::Find("JoystickKnob");
    engine::RectTransform* rect = knob ? engine::RectTransform::On(*knob) : nullptr;
    if (!rect || !knob->activeInHierarchy()) return {};
    const engine::Rect r = rect->screenRect();
    return {r.min.x, r.min.y, r.max.x, r.max.y};
  }

  backend::SdlInput input_;
  backend::FontAtlas font_;
  std::vector<backend::GlyphQuad> glyphs_;
};

TEST_F(IdleSignsTest, AStickHeldOverASignLeavesItsWordsReadable) {
  if (!gl_->ok()) GTEST_SKIP() << "no off-screen GL: " << gl_->why();
  ASSERT_TRUE(font_.Load(std::string(VOLTLIFT_BUILD_ASSETS) + "/fonts/DejaVuSans-Bold.ttf"));
  scenes::RegisterScenes();
  eng().LoadSceneNow(scenes::kIdleScene);
  Seconds(1.5);
  // A machine's caption, a pad's caption and a station's name over its locked plate.
  for (const std::string sign : {"STORE", "UPGRADES", "Wind\nTurbine"}) {
    SCOPED_TRACE(sign);
    const Box words = WordsOnScreen(sign);
    ASSERT_FALSE(words.empty()) << "the sign is not drawn";
    const std::vector<uint8_t> before = Picture();
    Mouse(SDL_MOUSEMOTION, words.centre());
    Mouse(SDL_MOUSEBUTTONDOWN, words.centre());
    Frames(8);  // held still: the stick shows where the press went down and nothing walks
    const Box knob = KnobOnScreen();
    ASSERT_FALSE(knob.empty()) << "no stick drawn for the press";
    const Box under = knob.Meet(WordsOnScreen(sign));
    ASSERT_FALSE(under.empty()) << "the stick is not over the words";
    const std::vector<uint8_t> held = Picture();
    const float was = Contrast(before, under), now = Contrast(held, under);
    EXPECT_GT(was, 100) << "the words did not read even without the stick";
    EXPECT_GT(now, 0.6f * was) << "the stick washes the words out: contrast " << now << " of "
                               << was;
    Mouse(SDL_MOUSEBUTTONUP, words.centre());
    Frames(3);
  }

  // On the open floor under the rocket, the stick is drawn as it always is.
  const Vector2 floor{150, 380};
  const std::vector<uint8_t> before = Picture();
  Mouse(SDL_MOUSEMOTION, floor);
  Mouse(SDL_MOUSEBUTTONDOWN, floor);
  Frames(8);
  const Box knob = KnobOnScreen();
  ASSERT_FALSE(knob.empty());
  const std::vector<uint8_t> held = Picture();
  const Vector2 c = knob.centre();
  EXPECT_GT(Lum(held, int(c.x), int(c.y)) - Lum(before, int(c.x), int(c.y)), 40)
      << "the stick does not show on the open floor";
  Mouse(SDL_MOUSEBUTTONUP, floor);
  Frames(2);
}

}  // namespace
#endif

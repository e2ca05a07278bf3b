// The renderer on a real GL ES context (SDL's off-screen driver, so Mesa's software rasteriser
// here): frames drawn into the window's framebuffer and read back, as a player sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <vector>

#include "support/offscreen_gl.h"

namespace {

constexpr int kWidth = 270, kHeight = 480;

using engine::Color;
using engine::Vector2;
using engine::Vector3;

class GlRendererTest : public testing_support::OffscreenGlFixture<kWidth, kHeight> {
 protected:
  // One window frame, read back top row first.
  std::vector<uint8_t> Frame(const engine::RenderList& list) {
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(gl_->TakeFrame(list, rgba));
    return rgba;
  }

  // Brightness (0..255) at a pixel counted from the bottom-left, as UI and GL count.
  static float Luma(const std::vector<uint8_t>& rgba, int x, int y) {
    const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
    return 0.3f * rgba[i] + 0.59f * rgba[i + 1] + 0.11f * rgba[i + 2];
  }

  static void AddQuad(engine::RenderList& list, Vector2 min, Vector2 max, Color color,
                      std::string picture = {}) {
    engine::UIQuad q;
    q.min = min;
    q.max = max;
    q.color = color;
    q.picture = std::move(picture);
    list.uiOrder.push_back(static_cast<int>(list.quads.size()));
    list.quads.push_back(q);
  }

  // A camera 10 up and 10 back looking down at 45 degrees, and the sun straight overhead.
  static engine::RenderList SunOverhead() {
    engine::RenderList list;
    list.camera.valid = true;
    list.camera.position = {0, 10, -10};
    list.camera.rotation = glm::angleAxis(glm::radians(45.0f), Vector3(1, 0, 0));
    list.light.direction = {0, -1, 0};
    return list;
  }
  // Where a world point lands on screen, in pixels from the bottom-left, with the renderer's
  // projection.
  static Vector2 Pixel(const engine::RenderList& list, Vector3 world) {
    engine::Matrix4 projection = glm::perspectiveLH_NO(glm::radians(list.camera.fieldOfView),
                                                       static_cast<float>(kWidth) / kHeight,
                                                       list.camera.nearClip, list.camera.farClip);
    engine::Matrix4 view =
        glm::inverse(glm::translate(engine::Matrix4(1.0f), list.camera.position) *
                     glm::mat4_cast(list.camera.rotation));
    engine::Vector4 clip = projection * view * engine::Vector4(world, 1);
    return (Vector2(clip) / clip.w * 0.5f + 0.5f) * Vector2(kWidth, kHeight);
  }
};

TEST_F(GlRendererTest, ScreensWithoutACameraShowOnlyThemselvesWhileTheRendererWarmsUp) {
  // The launch and loading screens are where the 3D passes are rehearsed, off to one side; the
  // player must never see any of it.
  engine::RenderList list;
  list.camera.background = Color{0.1f, 0.15f, 0.3f, 1};
  AddQuad(list, {20, 200}, {250, 260}, Color{0.2f, 0.8f, 0.3f, 1});
  engine::TextRun text;
  text.text = "Charging the launch pad...";
  text.fontSize = 18;
  text.min = {0, 300};
  text.max = {270, 340};
  list.uiOrder.push_back(-1);
  list.screenTexts.push_back(text);
  const std::vector<uint8_t> first = Frame(list);  // the first frame does not warm up
  for (int frame = 2; frame <= 30; ++frame) {
    const std::vector<uint8_t> later = Frame(list);
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i) differing += first[i] != later[i];
    ASSERT_EQ(differing, 0u) << "frame " << frame;
  }
}

TEST_F(GlRendererTest, PanelsCastASoftShadowAroundThemOpaqueOrNot) {
  // Opaque panels have their shadow drawn only where it can show, see-through ones over all of
  // it. Either way the rim below and beside the panel is darker than the open background; and
  // a panel just short of opaque has the same rim as an opaque one.
  const glm::ivec2 rim[] = {{135, 147}, {100, 146}, {58, 240}, {212, 240}, {59, 152}};
  const float alphas[] = {1.0f, 0.985f, 0.6f};
  std::vector<float> rims[3];
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE(alphas[a]);
    engine::RenderList list;
    AddQuad(list, {0, 0}, {kWidth, kHeight - 1}, Color{0.9f, 0.9f, 0.9f, 1});  // flat background
    AddQuad(list, {60, 150}, {210, 330}, Color{0.2f, 0.25f, 0.4f, alphas[a]});
    const std::vector<uint8_t> rgba = Frame(list);
    const float open = Luma(rgba, 20, 60);
    EXPECT_NEAR(open, 0.9f * 255, 3.0f);
    EXPECT_LT(Luma(rgba, 135, 240), 0.6f * 255) << "the panel itself";
    for (const glm::ivec2& p : rim) {
      rims[a].push_back(Luma(rgba, p.x, p.y));
      EXPECT_LT(rims[a].back(), open - 4) << p.x << ", " << p.y;
    }
  }
  for (size_t i = 0; i < rims[0].size(); ++i) EXPECT_NEAR(rims[0][i], rims[1][i], 1.5f) << i;
}

TEST_F(GlRendererTest, TheSunCastsShadowsOnTheGround) {
  engine::RenderList list = SunOverhead();
  auto box = [&](Vector3 at, Vector3 size) {
    engine::MeshDraw d;
    d.world = glm::scale(glm::translate(engine::Matrix4(1.0f), at), size);
    list.meshes.push_back(d);
  };
  box({0, -0.5f, 0}, {60, 1, 60});  // the ground
  box({3, 2, 0}, {1.5f, 1, 1.5f});  // floating over (3, 0, 0)
  const std::vector<uint8_t> rgba = Frame(list);
  const glm::ivec2 shaded(Pixel(list, {3, 0, 0})), lit(Pixel(list, {-3, 0, 0}));
  ASSERT_GT(shaded.x, 0);
  ASSERT_LT(shaded.x, kWidth);
  EXPECT_LT(Luma(rgba, shaded.x, shaded.y), 0.75f * Luma(rgba, lit.x, lit.y));
}

// A scene's sky look paints the sky: overhead its zenith, at the horizon its horizon colour.
TEST_F(GlRendererTest, TheSkyLookPaintsTheGradient) {
  engine::RenderList list;
  list.camera.valid = true;
  list.camera.position = {0, 0, 0};
  list.camera.rotation = glm::angleAxis(glm::radians(-60.0f), Vector3(1, 0, 0));  // looking up
  list.sky.set = true;
  list.sky.zenith = Color{0.9f, 0.1f, 0.1f, 1};
  list.sky.horizon = Color{0.1f, 0.9f, 0.1f, 1};
  list.sky.clouds = 0;
  const std::vector<uint8_t> up = Frame(list);
  const uint8_t* top = &up[(static_cast<size_t>(kHeight - 2) * kWidth + kWidth / 2) * 4];
  EXPECT_GT(top[0], 150);
  EXPECT_LT(top[1], 110);
  list.camera.rotation = glm::angleAxis(glm::radians(0.0f), Vector3(1, 0, 0));  // level
  const std::vector<uint8_t> level = Frame(list);
  const uint8_t* middle = &level[(static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4];
  EXPECT_GT(middle[1], 180);
  EXPECT_LT(middle[0], 80);
}

// Scenery is lit like the rest but casts no shadow, so a scenery box over the ground leaves it as
// bright as open ground, where the same box as a plain mesh shades it.
TEST_F(GlRendererTest, SceneryCastsNoShadow) {
  for (bool scenery : {false, true}) {
    SCOPED_TRACE(scenery ? "scenery" : "plain");
    engine::RenderList list = SunOverhead();
    engine::MeshDraw ground;
    ground.world = glm::scale(glm::translate(engine::Matrix4(1.0f), {0, -0.5f, 0}), {60, 1, 60});
    list.meshes.push_back(ground);
    auto look = std::make_shared<engine::Material>();
    look->scenery = scenery;
    engine::MeshDraw box;
    box.world = glm::scale(glm::translate(engine::Matrix4(1.0f), {3, 2, 0}), {1.5f, 1, 1.5f});
    box.material = look;
    list.meshes.push_back(box);
    const std::vector<uint8_t> rgba = Frame(list);
    const glm::ivec2 under(Pixel(list, {3, 0, 0})), open(Pixel(list, {-3, 0, 0}));
    const float ratio = Luma(rgba, under.x, under.y) / Luma(rgba, open.x, open.y);
    if (scenery)
      EXPECT_NEAR(ratio, 1.0f, 0.03f);
    else
      EXPECT_LT(ratio, 0.75f);
  }
}

// The shadow map is drawn again only when a caster moves: a still scene keeps its map (and
// looks the same), and a caster that moves takes its shadow along.
TEST_F(GlRendererTest, TheShadowMapIsKeptWhileNothingMovesAndFollowsACasterThatDoes) {
  engine::RenderList list = SunOverhead();
  auto box = [&](Vector3 at, Vector3 size) {
    engine::MeshDraw d;
    d.world = glm::scale(glm::translate(engine::Matrix4(1.0f), at), size);
    list.meshes.push_back(d);
  };
  box({0, -0.5f, 0}, {60, 1, 60});  // the ground
  box({3, 2, 0}, {1.5f, 1, 1.5f});  // floating over (3, 0, 0)
  const glm::ivec2 right(Pixel(list, {3, 0, 0})), left(Pixel(list, {-3, 0, 0}));
  const std::vector<uint8_t> first = Frame(list);
  const int firstCalls = gl_->drawCalls();
  const std::vector<uint8_t> again = Frame(list);
  EXPECT_EQ(again, first) << "the kept map draws the same picture";
  EXPECT_LT(gl_->drawCalls(), firstCalls) << "the map was drawn again though nothing moved";
  EXPECT_LT(Luma(again, right.x, right.y), 0.75f * Luma(again, left.x, left.y));

  list.meshes[1].world =
      glm::scale(glm::translate(engine::Matrix4(1.0f), {-3, 2, 0}), {1.5f, 1, 1.5f});
  const std::vector<uint8_t> moved = Frame(list);
  EXPECT_LT(Luma(moved, left.x, left.y), 0.75f * Luma(moved, right.x, right.y))
      << "the shadow stayed where the caster was";
}

// Pixels no shadow can reach are drawn without reading the shadow map, so a ground under two
// small casters is drawn in pieces; away from the shadow it must look as when drawn whole, with
// no seam, no gap and nothing blended twice (a see-through sheet lies over the ground too).
TEST_F(GlRendererTest, GroundAwayFromAShadowLooksTheSameWhetherOrNotItIsDrawnInPieces) {
  engine::RenderList list = SunOverhead();
  auto box = [&](Vector3 at, Vector3 size, engine::Material m) {
    engine::MeshDraw d;
    d.world = glm::scale(glm::translate(engine::Matrix4(1.0f), at), size);
    d.material = std::make_shared<engine::Material>(std::move(m));
    list.meshes.push_back(d);
  };
  engine::Material checker, sheet, caster;
  checker.texture = "checker";
  sheet.color = Color{0.2f, 0.4f, 1.0f, 0.5f};
  sheet.transparent = true;
  box({0, -0.5f, 0}, {60, 1, 60}, checker);
  box({0, 0.3f, 0}, {16, 0.05f, 16}, sheet);
  box({3, 2, 0}, {1.5f, 1, 1.5f}, caster);
  box({-4, 1, 6}, {1, 1, 1}, caster);
  const std::vector<uint8_t> pieces = Frame(list);
  const int piecesCalls = gl_->drawCalls();
  // The same boxes, unlit, cast nothing: the ground and sheet are drawn whole.
  caster.unlit = true;
  for (size_t i : {2u, 3u}) list.meshes[i].material = std::make_shared<engine::Material>(caster);
  const std::vector<uint8_t> whole = Frame(list);
  EXPECT_GT(piecesCalls, gl_->drawCalls() + 2) << "the ground and the sheet were drawn in pieces";

  // Leave out the boxes and the patches under them, with a few pixels to spare.
  auto screen = [&](Vector3 p) { return Pixel(list, p); };
  std::vector<std::pair<glm::vec2, glm::vec2>> left;
  for (const auto& [centre, half] : {std::pair{Vector3(3, 2, 0), Vector3(0.75f, 0.5f, 0.75f)},
                                     std::pair{Vector3(-4, 1, 6), Vector3(0.5f)}}) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (float x : {-1.0f, 1.0f})
      for (float y : {centre.y + half.y, 0.0f})
        for (float z : {-1.0f, 1.0f}) {
          const glm::vec2 p = screen({centre.x + x * half.x, y, centre.z + z * half.z});
          lo = glm::min(lo, p - 4.0f);
          hi = glm::max(hi, p + 4.0f);
        }
    left.emplace_back(lo, hi);
  }
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (std::any_of(left.begin(), left.end(), [&](const auto& r) {
            return x >= r.first.x && x <= r.second.x && y >= r.first.y && y <= r.second.y;
          }))
        continue;
      const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
      for (int c = 0; c < 3; ++c)
        if (std::abs(pieces[i + c] - whole[i + c]) > 1) {
          ++differing;
          break;
        }
    }
  EXPECT_EQ(differing, 0);
  // And the shadow is still there, on the sheet under the box.
  const glm::ivec2 under(screen({3, 0.33f, 0}));
  EXPECT_LT(Luma(pieces, under.x, under.y), Luma(whole, under.x, under.y) - 10);
}

}  // namespace

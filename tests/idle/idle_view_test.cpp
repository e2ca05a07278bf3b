// The idle board as a phone shows it, measured through the main camera's own projection: every
// item of the board is in the view, clear of the screen's edges and of the strips the interface
// takes at the top (balance, pause) and the bottom (the banner), wherever the player walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/mesh_renderer.h"
#include "idle_fixture.h"
#include "scenes/idle_dressing.h"
#include "support/screen_space.h"

namespace idle_test {
namespace {

using testing_support::ScreenRect;

// The board's items: each scene object at the root with something drawn under it, but for the
// floor, the fence, the fields around and the scenery beyond them, which may run off the screen.
std::map<std::string, engine::Transform*> BoardItems() {
  std::map<std::string, engine::Transform*> items;
  std::map<std::string, int> seen;
  std::vector<engine::Transform*> roots;
  for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>()) {
    if (!testing_support::Drawn(*r)) continue;
    engine::Transform* root = &r->transform();
    while (root->parent()) root = root->parent();
    const std::string& name = root->gameObject().name;
    if (name == "Ground" || name == "Wall" || name == "Surroundings" || name == "IdleScenery")
      continue;
    if (std::find(roots.begin(), roots.end(), root) != roots.end()) continue;
    roots.push_back(root);
    items[name + " #" + std::to_string(seen[name]++)] = root;
  }
  return items;
}

struct Screen {
  int width, height;
};

class IdleViewTest : public IdleFixture, public ::testing::WithParamInterface<Screen> {
 protected:
  // Every item's screen rectangle inside the clear part of the screen.
  void ExpectEveryItemInView(const std::string& when) {
    const Screen s = GetParam();
    const float margin = 0.02f * static_cast<float>(std::min(s.width, s.height));
    const float top = 0.09f * static_cast<float>(s.height);     // balance and pause button
    const float bottom = 0.08f * static_cast<float>(s.height);  // the banner
    const engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    const std::map<std::string, engine::Transform*> items = BoardItems();
    EXPECT_GE(items.size(), 15u) << when;
    for (const auto& [name, root] : items) {
      const ScreenRect rect = testing_support::ScreenRectOf(*cam, *root);
      SCOPED_TRACE(when + ", " + name + ": " + rect.Describe());
      ASSERT_FALSE(rect.empty());
      EXPECT_FALSE(rect.behind);
      EXPECT_GE(rect.minX, margin);
      EXPECT_LE(rect.maxX, static_cast<float>(s.width) - margin);
      EXPECT_GE(rect.minY, bottom + margin);
      EXPECT_LE(rect.maxY, static_cast<float>(s.height) - top - margin);
    }
  }
};

TEST_P(IdleViewTest, EveryItemOfTheBoardIsOnScreenWithMarginWhereverThePlayerWalks) {
  eng().SetScreenSize(GetParam().width, GetParam().height, 160);
  LoadScene(scenes::kIdleScene, [] { scenes::BuildIdleScene(); });
  Frames(2);
  ExpectEveryItemInView("at the start");
  // The pad for more batteries shows once the first ones have all been sent.
  ASSERT_TRUE(RunUntil([&] { return Manager().moreBattery->activeInHierarchy(); }, 60 * 30));
  EXPECT_EQ(BoardItems().count("MoreBattery #0"), 1u);
  ExpectEveryItemInView("with the more-batteries pad out");
  // The fenced area's corners and the middle of its far side, where nothing of the board is:
  // the camera backs off to keep the player in view too.
  std::string error;
  const scenes::IdleLayout layout = scenes::LoadIdleLayout(error);
  const Vector3 lo = layout.areaMin + Vector3(0.6f, 0, 0.6f);
  const Vector3 hi = layout.areaMax - Vector3(0.6f, 0, 0.6f);
  for (const Vector3& corner :
       {Vector3(hi.x, 0, hi.z), Vector3(lo.x, 0, lo.z), Vector3(hi.x, 0, lo.z),
        Vector3(lo.x, 0, hi.z), Vector3(0.5f * (lo.x + hi.x), 0, hi.z), layout.playerStart}) {
    Teleport(corner);
    Frames(120);  // the camera eased into its new place
    ExpectEveryItemInView("the player at (" + std::to_string(corner.x) + ", " +
                          std::to_string(corner.z) + ")");
  }
}

// A window resized while the scene runs: the board is framed again for the new screen. It
// starts as a narrow strip, where the board's width decides how far back the camera stands (the
// lens's height is the same whatever the screen, so a tall board may be framed alike either way
// up).
TEST_P(IdleViewTest, AScreenThatChangesSizeHasTheBoardFramedAgain) {
  eng().SetScreenSize(std::min(GetParam().width, GetParam().height) / 3, GetParam().height, 160);
  LoadScene(scenes::kIdleScene, [] { scenes::BuildIdleScene(); });
  Frames(30);
  const Vector3 before = engine::Camera::main()->transform().position();
  eng().SetScreenSize(GetParam().width, GetParam().height, 160);
  Frames(120);
  EXPECT_GT(glm::length(engine::Camera::main()->transform().position() - before), 0.5f);
  ExpectEveryItemInView("after the resize");
}

// Walking about the board: the character stands large enough to read, the price tags over the
// stations never lie over it, and the rocket's pad says where cash is collected while some
// waits.
TEST_P(IdleViewTest, TheCharacterReadsAndNoPriceTagCoversIt) {
  eng().SetScreenSize(GetParam().width, GetParam().height, 160);
  LoadScene(scenes::kIdleScene, [] { scenes::BuildIdleScene(); });
  Frames(2);
  const engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  const float shortSide = static_cast<float>(std::min(GetParam().width, GetParam().height));
  std::vector<Vector3> spots{Player().transform().position()};
  for (size_t i = 0; i < Manager().AllItems.size(); ++i) {
    // Beside each station, and just in front of it, where its tag stands over the character.
    const Vector3 at = Station(static_cast<int>(i)).transform().position();
    spots.push_back(at + Vector3(0, 0, -2.2f));
    spots.push_back(at + Vector3(-2.2f, 0, 0));
    spots.push_back(at + Vector3(0, 0, -3.4f));
  }
  for (const Vector3& spot : spots) {
    Teleport(spot);
    Frames(60);
    const ScreenRect figure = testing_support::ScreenRectOf(*cam, Player().transform());
    SCOPED_TRACE("the player at (" + std::to_string(spot.x) + ", " + std::to_string(spot.z) +
                 "): " + figure.Describe());
    // At least a twentieth of the screen's short side tall: about 20 px on a 390-wide phone.
    EXPECT_GE(figure.height(), shortSide / 20);
    for (engine::GameObject* badge :
         {engine::GameObject::Find("Badge 0"), engine::GameObject::Find("Badge 1"),
          engine::GameObject::Find("Badge 2")}) {
      if (!badge || badge->transform().childCount() == 0 ||
          !badge->transform().GetChild(0)->gameObject().activeSelf())
        continue;
      const engine::Rect r = engine::RectTransform::On(*badge)->screenRect();
      const bool apart = r.max.x <= figure.minX || r.min.x >= figure.maxX ||
                         r.max.y <= figure.minY || r.min.y >= figure.maxY;
      EXPECT_TRUE(apart) << badge->name << " lies over the character";
    }
  }
  // Cash waiting: the pad's hint shows; collected, it goes.
  engine::GameObject* hint = engine::GameObject::Find("CashHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(hint->transform().GetChild(0)->gameObject().activeSelf());
  Rocket().cashIndex = 3;
  Frames(1);
  EXPECT_TRUE(hint->transform().GetChild(0)->gameObject().activeInHierarchy());
  Rocket().cashIndex = 0;
  Frames(1);
  EXPECT_FALSE(hint->transform().GetChild(0)->gameObject().activeSelf());
}

// The signs' boards and the price tags, as drawn: none lies over another, with cash waiting
// (its hint's sign up) or not.
TEST_P(IdleViewTest, NoSignOrPriceTagLiesOverAnother) {
  eng().SetScreenSize(GetParam().width, GetParam().height, 160);
  LoadScene(scenes::kIdleScene, [] { scenes::BuildIdleScene(); });
  Frames(30);
  const engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  for (const int cash : {0, 3}) {
    Rocket().cashIndex = cash;
    Frames(2);
    std::vector<std::pair<std::string, ScreenRect>> boxes;
    for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>())
      if (r->gameObject().name == "Board" && testing_support::Drawn(*r))
        boxes.emplace_back(r->transform().parent()->gameObject().name + " of " +
                               r->transform().parent()->parent()->gameObject().name,
                           testing_support::ScreenRectOf(*cam, r->transform()));
    for (scenes::ScreenAnchor* tag : engine::FindObjectsOfType<scenes::ScreenAnchor>()) {
      engine::GameObject& shown = tag->transform().GetChild(0)->gameObject();
      if (!shown.activeInHierarchy()) continue;
      const engine::Rect r = engine::RectTransform::On(shown)->screenRect();
      ScreenRect rect;
      rect.Add({r.min.x, r.min.y, 1});
      rect.Add({r.max.x, r.max.y, 1});
      boxes.emplace_back(tag->gameObject().name, rect);
    }
    EXPECT_GE(boxes.size(), 12u);
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const ScreenRect& a = boxes[i].second;
        const ScreenRect& b = boxes[j].second;
        const bool apart =
            a.maxX <= b.minX || b.maxX <= a.minX || a.maxY <= b.minY || b.maxY <= a.minY;
        EXPECT_TRUE(apart) << boxes[i].first << " (" << a.Describe() << ") and " << boxes[j].first
                           << " (" << b.Describe() << ") overlap, cash " << cash;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, IdleViewTest,
                         ::testing::Values(Screen{360, 800}, Screen{390, 844}, Screen{540, 960},
                                           Screen{1080, 2400}, Screen{1280, 720}, Screen{1366, 768},
                                           Screen{1920, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& screen) {
                           return std::to_string(screen.param.width) + "x" +
                                  std::to_string(screen.param.height);
                         });

}  // namespace
}  // namespace idle_test

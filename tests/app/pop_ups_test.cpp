// The run's pick-up numbers ("+1", "-1 BATTERY", ...) over a dragged run of level 11, where
// pieces come thick and the chain sweeps from edge to edge: every live number lies inside the
// screen, no two overlap, and none lands on the chain's "xN" count over the head, which also
// stays on screen. Measured as drawn: the frame's world texts laid out with the shipped font and
// projected through the game camera.
#ifdef VOLTLIFT_HAS_SDL
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "backend/gles/font_atlas.h"
#include "engine/input.h"
#include "engine/render_list.h"
#include "level/game_manager.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "state/game_constants.h"
#include "support/phone_fixture.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using game::GameConstants;

struct Box {
  std::string text;
  float minX, minY, maxX, maxY;
  bool count = false;  // the chain's "xN", not a pick-up number
};

class PopUpsTest : public testing_support::PhoneFixture {
 protected:
  // The screen box of each of the frame's pick-up numbers (the pops' own texts) and of the
  // chain's count.
  std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    const engine::Camera* cam = engine::Camera::main();
    engine::GameObject* pops = engine::GameObject::Find("ChainPops");
    engine::GameObject* count = engine::GameObject::Find("ChainCount");
    if (!cam || !pops || !count) return boxes;
    std::vector<Vector3> live;  // where the live numbers stand
    for (engine::TextMesh* t : pops->GetComponentsInChildren<engine::TextMesh>())
      if (t->color.a > 0.05f) live.push_back(t->transform().position());
    const Vector3 countAt = count->transform().position();
    for (const engine::TextRun& run : engine::CurrentRenderList().worldTexts) {
      const Vector3 centre(run.world[3]);
      const bool pop = std::any_of(live.begin(), live.end(), [&](const Vector3& p) {
        return glm::length(p - centre) < 0.05f;
      });
      const bool isCount = count->activeInHierarchy() && glm::length(countAt - centre) < 0.05f;
      if (run.color.a <= 0.05f || !(pop || isCount)) continue;
      // The line's centre, its width in world units from the font at a large size.
      const backend::TextBlock block =
          font.Layout(run.text, 100, 0, 0, engine::TextAlign::Center, glyphs);
      const float w = block.width / 100 * run.fontSize, h = run.fontSize;
      Box b{run.text, 1e9f, 1e9f, -1e9f, -1e9f, isCount && !pop};
      for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) {
          const Vector3 p(run.world * engine::Vector4(sx * w, sy * h, 0, 1));
          const Vector3 s = cam->WorldToScreenPoint(p);
          b.minX = std::min(b.minX, s.x);
          b.maxX = std::max(b.maxX, s.x);
          b.minY = std::min(b.minY, s.y);
          b.maxY = std::max(b.maxY, s.y);
        }
      boxes.push_back(b);
    }
    return boxes;
  }

  backend::FontAtlas font;
  std::vector<backend::GlyphQuad> glyphs;
};

TEST_F(PopUpsTest, ADraggedRunOfLevelElevenKeepsItsNumbersOnScreenAndApart) {
  ASSERT_TRUE(font.Load(std::string(VOLTLIFT_BUILD_ASSETS) + "/fonts/DejaVuSans-Bold.ttf"));
  scenes::RegisterScenes();
  // The phone window, the browser's phone and the narrowest phone we support.
  for (const Vector2 screen : {Vector2{540, 960}, Vector2{390, 844}, Vector2{360, 800}}) {
    const std::string size =
        std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)) + ": ";
    SCOPED_TRACE(size);
    eng().SetScreenSize(int(screen.x), int(screen.y), 160);
    GameConstants::Instance().currentLevelNo = 11;
    eng().LoadSceneNow(scenes::kGameScene);
    Seconds(1);
    ASSERT_TRUE(game::GameManager::inst);
    const Vector2 start{screen.x / 2, screen.y * 0.3f};
    engine::InputWriter::TouchDown(0, start);
    Frames(1);
    std::vector<std::string> outside, overlapping;
    int measured = 0, crowded = 0, besideCount = 0;
    for (int frame = 0; frame < 60 * 90 && !GameConstants::reachEnd; ++frame) {
      // Edge to edge and back every four seconds; the drag clamps at the track's edges.
      const float t = static_cast<float>(frame) / 60.0f;
      engine::InputWriter::TouchMove(
          0, start + Vector2{0.49f * screen.x * std::sin(t * 1.57f) + 1, 0});
      Frames(1);
      const std::vector<Box> boxes = Boxes();
      const size_t numbers = static_cast<size_t>(
          std::count_if(boxes.begin(), boxes.end(), [](const Box& b) { return !b.count; }));
      if (numbers == 0) continue;
      ++measured;
      crowded += numbers > 1;
      besideCount += numbers < boxes.size();
      const std::string when = " at " + std::to_string(engine::Time::time()) + " s";
      for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        if ((a.minX < 0 || a.maxX > screen.x || a.minY < 0 || a.maxY > screen.y) &&
            outside.size() < 6)
          outside.push_back("\"" + a.text + "\"" + when + ": x " + std::to_string(a.minX) + ".." +
                            std::to_string(a.maxX) + ", y " + std::to_string(a.minY) + ".." +
                            std::to_string(a.maxY));
        for (size_t j = i + 1; j < boxes.size(); ++j) {
          const Box& c = boxes[j];
          const bool apart =
              a.maxX <= c.minX || c.maxX <= a.minX || a.maxY <= c.minY || c.maxY <= a.minY;
          if (!apart && overlapping.size() < 6)
            overlapping.push_back("\"" + a.text + "\" and \"" + c.text + "\"" + when);
        }
      }
    }
    engine::InputWriter::TouchUp(0);
    Frames(1);
    EXPECT_TRUE(GameConstants::reachEnd) << "the run did not reach the finish";
    EXPECT_GT(measured, 60) << "too few numbers to judge";
    EXPECT_GT(crowded, 5) << "never two numbers at once: the run does not test piling";
    EXPECT_GT(besideCount, 60) << "the count was never up beside a number";
    std::string report;
    for (const std::string& s : outside) report += "\n  outside the screen: " + s;
    for (const std::string& s : overlapping) report += "\n  overlapping: " + s;
    EXPECT_TRUE(outside.empty() && overlapping.empty()) << size << report;
  }
}

}  // namespace
#endif

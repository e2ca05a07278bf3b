// Every text the player meets in the first level and its idle visit, as the frame hands it to the
// renderer at the phone's 540 x 960: at least 14 pixels a line, and laid out with the shipped
// font inside the box it was given (no word spilling out, no lines below the box).
#ifdef VOLTLIFT_HAS_SDL
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backend/gles/font_atlas.h"
#include "engine/render_list.h"
#include "gallery.h"
#include "platform/engine.h"
#include "scenes/idle_scene.h"

namespace {

constexpr float kSmallest = 14;  // pixels per line
constexpr float kSlack = 1.5f;   // pixels: rounding of the layout
constexpr float kReading = 30;   // world units from the camera within which words must read

TEST(UiText, EveryTextIsLargeEnoughAndInsideItsBox) {
  backend::FontAtlas font;
  ASSERT_TRUE(font.Load(std::string(VOLTLIFT_BUILD_ASSETS) + "/fonts/DejaVuSans-Bold.ttf"));
  std::vector<backend::GlyphQuad> glyphs;
  std::map<std::string, std::string> faults;  // one line per text
  double idleSince = -1;
  app::Options options;
  std::string failure = app::PlayFirstLevel(options, [&] {
    const engine::RenderList& list = engine::CurrentRenderList();
    if (list.frame % 6 == 0)
      for (const engine::TextRun& t : list.screenTexts) {
        if (t.text.empty() || t.color.a <= 0.05f || faults.count(t.text)) continue;
        const float w = t.max.x - t.min.x, h = t.max.y - t.min.y;
        backend::TextBlock block = font.Layout(t.text, t.fontSize, w, w, t.align, glyphs);
        std::string why;
        if (t.fontSize < kSmallest)
          why = std::to_string(t.fontSize) + " px a line";
        else if (w > 0 && block.width > w + kSlack)
          why = std::to_string(block.width) + " px wide in a box of " + std::to_string(w);
        else if (h > 0 && block.height > h + kSlack)
          why = std::to_string(block.height) + " px tall in a box of " + std::to_string(h);
        if (!why.empty()) faults[t.text] = why;
      }
    const bool idle = engine::SceneManager::GetActiveSceneBuildIndex() == scenes::kIdleScene;
    // Words in the world: signs, labels and counts within reading distance of the camera (the
    // idle scene's are all within it; a gate far down the track may still be small).
    const engine::Camera* cam = engine::Camera::main();
    if (cam && list.frame % 6 == 0)
      for (const engine::TextRun& t : list.worldTexts) {
        if (t.text.empty() || t.color.a <= 0.05f || faults.count(t.text)) continue;
        const engine::Vector3 centre(t.world[3]);
        const engine::Vector3 up(t.world * engine::Vector4(0, t.fontSize * 0.5f, 0, 0));
        const engine::Vector3 top = cam->WorldToScreenPoint(centre + up);
        const engine::Vector3 bottom = cam->WorldToScreenPoint(centre - up);
        if (top.z <= 0 || bottom.z <= 0 || (!idle && top.z > kReading)) continue;
        if (top.x < 0 || top.x > 540 || top.y < 0 || top.y > 960) continue;
        const float px = glm::length(engine::Vector2(top) - engine::Vector2(bottom));
        if (px < kSmallest) faults[t.text] = std::to_string(px) + " px a line in the world";
      }
    if (idle && idleSince < 0) idleSince = engine::Time::timeAsDouble();
    return !(idle && engine::Time::timeAsDouble() - idleSince > 6);
  });
  EXPECT_EQ(failure, "");
  std::string report;
  for (const auto& [text, why] : faults) report += "\n  \"" + text + "\": " + why;
  EXPECT_TRUE(faults.empty()) << "texts too small or outside their box:" << report;
}

}  // namespace
#endif

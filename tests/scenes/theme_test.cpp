// Themes: the level number picks one (levels 1, 5, 11, 13 and 25 each wear their own, a level
// always the same), the shipped file reads cleanly, and a broken file or theme gives a message
// naming the field and a look to play on. In the game scene the theme reaches the camera's sky,
// the track and the land.
#include "scenes/theme.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <set>

#include "engine/input.h"
#include "engine/render_list.h"
#include "level/game_manager.h"
#include "level/level_content.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "scenes/theme_dressing.h"
#include "state/game_constants.h"
#include "support/phone_fixture.h"

namespace {

using scenes::ParseThemes;
using scenes::ThemeBook;
using scenes::ThemeForLevel;

TEST(ThemeTest, TheShippedThemesGiveEachBandItsOwnLookAndALevelAlwaysTheSame) {
  std::string error;
  const ThemeBook book = scenes::LoadThemes();
  ASSERT_FALSE(book.builtIn) << "content/themes.json did not load";
  std::set<std::string> names;
  for (int level : {1, 5, 11, 13, 25}) names.insert(ThemeForLevel(book, level).name);
  EXPECT_EQ(names.size(), 5u) << "levels 1, 5, 11, 13 and 25 must differ";
  EXPECT_GE(book.themes.size(), 5u);
  for (int level = 1; level < 200; level += 7)
    EXPECT_EQ(&ThemeForLevel(book, level), &ThemeForLevel(book, level));
  // Past the bands the themes take turns, every theme showing up again.
  std::set<std::string> later;
  for (int level = book.repeatFrom; level < book.repeatFrom + 60; ++level)
    later.insert(ThemeForLevel(book, level).name);
  EXPECT_EQ(later.size(), book.themes.size());
  EXPECT_EQ(ThemeForLevel(book, 0).name, ThemeForLevel(book, 1).name);
  EXPECT_EQ(ThemeForLevel(book, -5).name, ThemeForLevel(book, 1).name);
}

TEST(ThemeTest, ABrokenFileOrThemeIsNamedAndTheRestStillDresses) {
  const std::string good =
      R"({"name":"A","fromLevel":1,"scenery":"trees"},{"name":"B","fromLevel":4,"scenery":"city"})";
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // part of the error
    size_t themes;        // left usable
    bool builtIn;
  };
  const Case cases[] = {
      {"not json", "{oops", "themes.json", 1, true},
      {"no themes", R"({"themes":[]})", "themes: needs at least one theme", 1, true},
      {"a list of the wrong kind", R"({"themes":3})", "themes", 1, true},
      {"fine", R"({"themes":[)" + good + "]}", "", 2, false},
      {"bad colour",
       R"({"themes":[)" + good + R"(,{"name":"C","fromLevel":9,"scenery":"rocks","sky":"blue"}]})",
       "themes[2].sky: must be a colour", 2, false},
      {"short colour",
       R"({"themes":[{"name":"C","fromLevel":1,"scenery":"rocks","land":"#12345"}]})",
       "themes[0].land", 1, true},
      {"unknown scenery",
       R"({"themes":[)" + good + R"(,{"name":"C","fromLevel":9,"scenery":"lava"}]})",
       "themes[2].scenery", 2, false},
      {"bands out of order",
       R"({"themes":[)" + good + R"(,{"name":"C","fromLevel":2,"scenery":"rocks"}]})",
       "themes[2].fromLevel: must be above", 2, false},
      {"land above the track",
       R"({"themes":[{"name":"C","fromLevel":1,"scenery":"rocks","landLevel":3}]})",
       "themes[0].landLevel", 1, true},
      {"no name",
       R"({"themes":[{"fromLevel":1,"scenery":"rocks"},{"name":"B","fromLevel":4,"scenery":"city"}]})",
       "themes[0].name", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    ThemeBook book = ParseThemes(c.text, "themes.json", error);
    if (c.message.empty())
      EXPECT_TRUE(error.empty()) << error;
    else
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(book.themes.size(), c.themes);
    EXPECT_EQ(book.builtIn, c.builtIn);
    // Whatever was read, every level has a theme.
    EXPECT_FALSE(ThemeForLevel(book, 1).name.empty());
    EXPECT_FALSE(ThemeForLevel(book, 1000).name.empty());
  }
  EXPECT_TRUE(scenes::ParseColor("#ff8000"));
  EXPECT_FALSE(scenes::ParseColor("#ff80 0"));
  EXPECT_FALSE(scenes::ParseColor("#-f8000"));
  EXPECT_FALSE(scenes::ParseColor("ff8000"));
}

class ThemeSceneTest : public testing_support::PhoneFixture {};

// The sky behind the track and the land below it are the level's theme's.
TEST_F(ThemeSceneTest, TheGameSceneWearsTheThemeOfItsLevel) {
  const ThemeBook book = scenes::LoadThemes();
  scenes::RegisterScenes();
  for (int level : {1, 13}) {
    SCOPED_TRACE(level);
    game::GameConstants::Instance().currentLevelNo = level;
    eng().LoadSceneNow(scenes::kGameScene);
    Frames(3);
    const scenes::Theme& want = ThemeForLevel(book, level);
    engine::Camera* cam = engine::Camera::main();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->backgroundColor, want.sky);
    const engine::SkyLook& sky = engine::CurrentRenderList().sky;
    EXPECT_TRUE(sky.set);
    EXPECT_EQ(sky.zenith, want.skyTop);
    EXPECT_EQ(sky.horizon, want.skyHorizon);
    engine::GameObject* land = engine::GameObject::Find("Land");
    ASSERT_TRUE(land);
    EXPECT_EQ(land->GetComponent<engine::MeshRenderer>()->material->color, want.land);
    EXPECT_NEAR(land->transform().position().y + 0.5f, want.landLevel, 1e-4f);
    // Scenery stands beside the track, never on it.
    int props = 0;
    for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>()) {
      bool scenery = false;
      for (const engine::Transform* t = &r->transform(); t; t = t->parent())
        scenery = scenery || t->name() == "Scenery";
      if (!scenery || !r->isActiveAndEnabled()) continue;
      const engine::Vector3 p = r->transform().position();
      if (p.y < -500) continue;  // not placed yet
      ++props;
      EXPECT_GE(std::abs(p.x), 5.0f) << r->gameObject().name << " stands on the track";
      EXPECT_EQ(r->gameObject().GetComponent<engine::Collider>(), nullptr);
    }
    EXPECT_GT(props, 40);
  }
}

// The pooled props leapfrog to stay ahead of what they follow: every slot of the window is
// dressed once, a slot looks the same whenever it comes round again, and a position that is not a
// number leaves the props where they were.
TEST_F(ThemeSceneTest, ABeltOfPropsDressesTheWindowAheadAndASlotAlwaysTheSame) {
  engine::GameObject* target = engine::GameObject::Create("Target");
  auto* belt = engine::GameObject::Create("Belt")->AddComponent<scenes::SceneryBelt>();
  belt->follow = &target->transform();
  belt->spacing = 10;
  belt->behind = 15;
  for (int i = 0; i < 8; ++i)
    belt->items.emplace_back(&engine::GameObject::Create("Prop")->transform());
  belt->place = [](engine::Transform& item, int64_t slot, uint32_t hash, const engine::Vector3&) {
    item.SetPosition({scenes::HashUnit(hash, 1), 0, static_cast<float>(slot) * 10});
  };
  auto placed = [&] {
    std::vector<engine::Vector3> at;
    for (auto& item : belt->items) at.push_back(item->position());
    return at;
  };
  std::vector<engine::Vector3> atStart;
  for (float z : {0.0f, 137.0f, 1e7f, 0.0f}) {
    SCOPED_TRACE(z);
    target->transform().SetPosition({0, 0, z});
    Frames(1);
    std::set<float> slots;
    for (const engine::Vector3& p : placed()) {
      EXPECT_GE(p.z, z - 15 - 10);
      EXPECT_LT(p.z, z - 15 + 80);
      slots.insert(p.z);
    }
    EXPECT_EQ(slots.size(), 8u) << "every slot of the window once";
    if (z == 0 && atStart.empty()) atStart = placed();
  }
  EXPECT_EQ(placed(), atStart) << "back at the start, the same props in the same places";
  target->transform().SetPosition({0, 0, std::numeric_limits<float>::quiet_NaN()});
  Frames(1);
  EXPECT_EQ(placed(), atStart);
}

// A content folder without a themes file plays on in the built-in look, and says so.
TEST_F(ThemeSceneTest, AMissingThemesFileIsSaidAndTheBuiltInLookStandsIn) {
  const std::string shipped = game::ContentDir();
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("voltlift-no-themes-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  game::SetContentDir(empty.string());
  const ThemeBook book = scenes::LoadThemes();
  game::SetContentDir(shipped);
  std::filesystem::remove_all(empty);
  EXPECT_TRUE(book.builtIn);
  EXPECT_EQ(book.themes.size(), 1u);
  EXPECT_TRUE(log().Contains("themes.json: cannot be read; every level wears the built-in theme."));
}

// Lines rush past beside the track while the chain runs, and only then.
TEST_F(ThemeSceneTest, SpeedLinesShowBesideTheTrackWhileTheChainRuns) {
  scenes::RegisterScenes();
  game::GameConstants::Instance().currentLevelNo = 1;
  eng().LoadSceneNow(scenes::kGameScene);
  Frames(3);
  auto shownLines = [] {
    std::vector<engine::Vector3> at;
    for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>())
      if (r->gameObject().name == "Line" && r->isActiveAndEnabled())
        at.push_back(r->transform().position());
    return at;
  };
  EXPECT_TRUE(shownLines().empty()) << "no lines before the run starts";
  engine::InputWriter::TouchDown(0, {270, 300});
  Frames(1);
  engine::InputWriter::TouchMove(0, {275, 300});
  Frames(1);
  engine::InputWriter::TouchUp(0);
  Seconds(2);
  ASSERT_TRUE(game::GameConstants::IsPlayerMoving);
  const std::vector<engine::Vector3> lines = shownLines();
  ASSERT_GT(lines.size(), 8u);
  const float headZ = game::GameManager::inst->player->position().z;
  int ahead = 0;
  for (const engine::Vector3& p : lines) {
    EXPECT_GT(std::abs(p.x), 5.0f) << "a line on the track";
    ahead += p.z > headZ && p.z < headZ + 70;
  }
  EXPECT_GT(ahead, 8) << "the lines keep up with the run";
}

}  // namespace

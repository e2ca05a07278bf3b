#include "level/level_content.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using game::ContentDir;

TEST(LevelContent, EveryShippedLevelAndTheRocketListLoad) {
  std::string error;
  auto levels = game::LoadAllLevels(ContentDir() + "/levels", error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(levels.empty());
  for (const auto& level : levels) {
    EXPECT_FALSE(level.name.empty());
    int platforms = 0;
    for (const auto& piece : level.pieces) platforms += piece.kind == "end_platform";
    EXPECT_EQ(platforms, 1) << level.name << " needs exactly one end platform";
  }

  auto rockets = game::LoadRocketFile(ContentDir() + "/rockets.json", error);
  ASSERT_TRUE(rockets) << error;
  ASSERT_GE(rockets->rockets.size(), 4u);
  EXPECT_TRUE(rockets->rockets[0].rocket.unlocked);
  for (size_t i = 1; i < rockets->rockets.size(); ++i) {
    const auto& prev = rockets->rockets[i - 1].rocket;
    const auto& r = rockets->rockets[i].rocket;
    EXPECT_FALSE(r.unlocked) << i;
    EXPECT_GT(r.price, prev.price) << i;
    EXPECT_GT(r.chargePerBattery, prev.chargePerBattery) << i;
  }
}

class BrokenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("voltlift_levels_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(BrokenFiles, ErrorsNameTheFileAndTheField) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {R"({"length": "long"})", "length"},
      {R"({"pieces": [{"kind": "cell"}, {"kind": "teleporter"}]})", "pieces[1].kind"},
      {R"({"pieces": [{"position": {"x": 1}}]})", "pieces[0].kind"},
      {R"({"pieces": [{"kind": "cell", "position": {"x": "left"}}]})", "pieces[0].position.x"},
      {R"({"length": -5})", "length"},
      {R"({"endPosition": {"x": 0, "y": 0, "z": -3}})", "endPosition"},
      {R"({"name": "cut short", "pieces": [)", ""},
  };
  for (const Case& c : cases) {
    std::string path = Write("level_01.json", c.text);
    std::string error;
    EXPECT_FALSE(game::LoadLevelFile(path, error)) << c.text;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}

TEST_F(BrokenFiles, OneBrokenLevelStopsTheWholeLoadAndLevelsSortByNumber) {
  Write("level_02.json", R"({"name": "two"})");
  Write("level_10.json", R"({"name": "ten"})");
  Write("level_01.json", R"({"name": "one"})");
  Write("notes.txt", "not a level");
  std::string error;
  auto levels = game::LoadAllLevels(dir_.string(), error);
  ASSERT_EQ(levels.size(), 3u) << error;
  EXPECT_EQ(levels[0].name, "one");
  EXPECT_EQ(levels[2].name, "ten");

  Write("level_03.json", R"({"width": 0})");
  levels = game::LoadAllLevels(dir_.string(), error);
  EXPECT_TRUE(levels.empty());
  EXPECT_NE(error.find("level_03.json: width"), std::string::npos) << error;
}

TEST_F(BrokenFiles, RocketFileChecks) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {R"({"rockets": []})", "rockets"},
      {R"({"rockets": [{"rocket": {"price": -1}}]})", "rockets[0].rocket.price"},
      {R"({"rockets": [{"rocket": {}}, {"rocket": {"chargePerBattery": 0}}]})",
       "rockets[1].rocket.chargePerBattery"},
      {R"({"rockets": [{"rocket": {"unlocked": "yes"}}]})", "unlocked"},
  };
  for (const Case& c : cases) {
    std::string path = Write("rockets.json", c.text);
    std::string error;
    EXPECT_FALSE(game::LoadRocketFile(path, error)) << c.text;
    EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(game::LoadRocketFile((dir_ / "missing.json").string(), error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

}  // namespace

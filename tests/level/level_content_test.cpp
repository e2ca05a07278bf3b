/*
 * Tests the loaders of level files and of the rocket list from two sides: the shipped content must
 * load and keep the game's balance, and small files written by the tests must be refused at the
 * right field. A loader reports failure through an empty result and a text in the caller's error
 * string, so the tests look at both. The written files live in a scratch directory held by the
 * fixture, and many cases overwrite one file name in turn.
 */
#include "level/level_content.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using game::ContentDir;

TEST(LevelContent, EveryShippedLevelAndTheRocketListLoad) {
  std::string error;
  auto levels = game::LoadAllLevels(ContentDir() + "/levels", error);
  // Checked before the list itself, because a broken file leaves the list empty and the error text
  // tells which file it was.
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(levels.empty());
  EXPECT_GE(levels.size(), 12u);
  for (const auto& level : levels) {
    EXPECT_FALSE(level.name.empty());
    int platforms = 0;
    // Stays 0 when a level has no end platform, so such a level also fails the lower time bound
    // below.
    float finish = 0;
    for (const auto& piece : level.pieces)
      if (piece.kind == "end_platform") {
        ++platforms;
        finish = piece.position.z;
      }
    EXPECT_EQ(platforms, 1) << level.name << " needs exactly one end platform";
    // 20 to 45 s at the default forward speed of 20 units a second.
    EXPECT_GE(finish / 20, 20) << level.name;
    // Together the bounds put the platform between z 400 and z 900: 400 / 20 is 20 seconds and 900
    // / 20 is 45.
    EXPECT_LE(finish / 20, 45) << level.name;
    EXPECT_FALSE(level.route.empty()) << level.name << " needs its intended line";
  }

  auto rockets = game::LoadRocketFile(ContentDir() + "/rockets.json", error);
  ASSERT_TRUE(rockets) << error;
  ASSERT_GE(rockets->rockets.size(), 4u);
  EXPECT_TRUE(rockets->rockets[0].rocket.unlocked);
  // Each rocket is compared with the one before it, and both price and charge must rise strictly;
  // two rockets of equal price fail. The order in the file therefore matters.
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
  std::string Write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned. Opening it also empties an existing file, so a reused name
    // holds just the new text.
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  testing_support::ScratchDir scratch_{"voltlift-levels"};
  // Refers into scratch_, so it must stay declared after it: members are initialised in the order
  // of their declaration.
  const fs::path& dir_ = scratch_.path();
};

TEST_F(BrokenFiles, ErrorsNameTheFileAndTheField) {
  struct Case {
    const char* text;
    // Looked for anywhere in the error text. The empty string, used for the text that is cut
    // short, is found in every error, so that case checks the refusal and the path alone.
    const char* field;
  } cases[] = {
      {R"({"length": "long"})", "length"},
      {R"({"pieces": [{"kind": "cell"}, {"kind": "teleporter"}]})", "pieces[1].kind"},
      {R"({"pieces": [{"position": {"x": 1}}]})", "pieces[0].kind"},
      {R"({"pieces": [{"kind": "cell", "position": {"x": "left"}}]})", "pieces[0].position.x"},
      {R"({"length": -5})", "length"},
      {R"({"endPosition": {"x": 0, "y": 0, "z": -3}})", "endPosition"},
      {R"({"name": "cut short", "pieces": [)", ""},
      {R"({"pieces": [{"kind": "cell", "position": {"x": 7}}]})", "pieces[0].position.x"},
      {R"({"pieces": [{"kind": "cell", "position": {"z": 900}}]})", "pieces[0].position.z"},
      {R"({"pieces": [{"kind": "charge_zone"}]})", "pieces[0].length"},
      {R"({"pieces": [{"kind": "gate", "value": 500}]})", "pieces[0].value"},
      {R"({"pieces": [{"kind": "cell_box", "value": 0}]})", "pieces[0].value"},
      {R"({"pieces": [{"kind": "robot"}]})", "pieces[0].sockets"},
      {R"({"pieces": [{"kind": "end_platform"}]})", "pieces[0].slots"},
      {R"({"pieces": [{"kind": "swing", "swingDistance": 4}]})", "pieces[0].swingSpeed"},
      {R"({"pieces": [{"kind": "swing", "swingDistance": 4, "swingSpeed": 2, "swingAxis": "y"}]})",
       "pieces[0].swingAxis"},
      {R"({"pieces": [{"kind": "swing", "swingDistance": 4, "swingSpeed": 2, "carries": "robot"}]})",
       "pieces[0].carries"},
      {R"({"pieces": [{"kind": "swing", "position": {"x": 1}, "swingDistance": 9, "swingSpeed": 2}]})",
       "pieces[0].swingDistance"},
      {R"({"route": [{"z": 0, "x": 0}, {"z": 0, "x": 1}]})", "route[1].z"},
      {R"({"route": [{"z": 0, "x": -4}]})", "route[0].x"},
      // Bounds: nothing that builds millions of objects, and no level that cannot be finished.
      {R"({"pieces": []})", "pieces: needs an end_platform"},
      {R"( [{"kind": "end_platform", "slots": 2}])", "pieces: missing: the file is a bare list"},
      {R"({"pieces": [{"kind": "cell"}]})", "pieces: needs an end_platform"},
      {R"({"pieces": [{"kind": "end_platform", "slots": 2}, {"kind": "end_platform", "slots": 2}]})",
       "pieces: holds more than one"},
      {R"({"pieces": [{"kind": "end_platform", "slots": 100000000}]})", "pieces[0].slots"},
      {R"({"pieces": [{"kind": "end_platform", "slots": 101}]})", "pieces[0].slots"},
      {R"({"pieces": [{"kind": "robot", "sockets": 100000000}]})", "pieces[0].sockets"},
      {R"({"pieces": [{"kind": "charge_zone", "length": 1e8}]})", "pieces[0].length"},
      {R"({"pieces": [{"kind": "discharge_zone", "length": 221}]})", "pieces[0].length"},
      {R"({"width": 1e-30})", "width"},
      {R"({"width": 1.9})", "width"},
      {R"({"width": 1e30})", "width"},
      {R"({"length": 1e8})", "length"},
      {R"({"endPosition": {"z": 1e30}})", "endPosition"},
  };
  for (const Case& c : cases) {
    std::string path = Write("level_01.json", c.text);
    std::string error;
    EXPECT_FALSE(game::LoadLevelFile(path, error)) << c.text;
    // Searching backwards from position 0 matches only at the start, so the error must begin with
    // the path and not merely contain it.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}

// The smallest level a run can finish: the default track with an end platform.
std::string Level(const std::string& name) {
  // The name is pasted into the JSON unescaped, so it must not hold quotes or backslashes. Width,
  // length and end position are left to their defaults.
  return R"({"name": ")" + name +
         R"(", "pieces": [{"kind": "end_platform", "slots": 4, "position": {"z": 200}}]})";
}

TEST_F(BrokenFiles, LimitsAreInclusiveAndTheLongestListsLoad) {
  // The platform is the first piece and the loop adds the rest from 1, which makes exactly
  // kMaxPieces; 100 slots is the most allowed, as 101 is refused above.
  std::string pieces = R"({"kind": "end_platform", "slots": 100, "position": {"z": 200}})";
  for (int i = 1; i < game::kMaxPieces; ++i)
    pieces += R"(, {"kind": "cell", "position": {"z": 10}})";
  std::string route;
  // Route points must rise in z, so the index serves as z: 0, 1, 2 and so on up to 999.
  for (int i = 0; i < game::kMaxRoutePoints; ++i)
    route += (i ? ", " : "") + std::string(R"({"z": )") + std::to_string(i) + "}";
  // The robot is piece 2001. Its 32 sockets and the full route are within their limits, so the
  // number of pieces is the one thing to refuse.
  std::string text = R"({"width": 2, "pieces": [)" + pieces +
                     R"(, {"kind": "robot", "sockets": 32}], "route": [)" + route + "]}";
  std::string error;
  EXPECT_FALSE(game::LoadLevelFile(Write("level_01.json", text), error)) << "one piece too many";
  EXPECT_NE(error.find(": pieces: holds more than 2000"), std::string::npos) << error;

  // The same text without the robot loads, which shows that the limit itself is still allowed.
  text = R"({"width": 2, "pieces": [)" + pieces + R"(], "route": [)" + route + "]}";
  auto level = game::LoadLevelFile(Write("level_01.json", text), error);
  ASSERT_TRUE(level) << error;
  EXPECT_EQ(level->pieces.size(), static_cast<size_t>(game::kMaxPieces));

  // The added point is number 1001. Its z of 5000 lies beyond 999 and inside the length of 10000,
  // so neither the order nor the range of the route can be the reason for the refusal.
  text =
      R"({"width": 100, "length": 10000, "endPosition": {"z": 10000}, "pieces": [)"
      R"({"kind": "end_platform", "slots": 1, "position": {"z": 10000}}, {"kind": "robot", "sockets": 32},)"
      R"({"kind": "charge_zone", "length": 10000}], "route": [)" +
      route + R"(, {"z": 5000}]})";
  EXPECT_FALSE(game::LoadLevelFile(Write("level_01.json", text), error))
      << "one route point too many";
  EXPECT_NE(error.find(": route: holds more than 1000"), std::string::npos) << error;
  // Without the route, the same extreme width, length, end position, sockets and zone length are
  // accepted, so the refusal before came from the route alone.
  text =
      R"({"width": 100, "length": 10000, "endPosition": {"z": 10000}, "pieces": [)"
      R"({"kind": "end_platform", "slots": 1, "position": {"z": 10000}}, {"kind": "robot", "sockets": 32},)"
      R"({"kind": "charge_zone", "length": 10000}]})";
  EXPECT_TRUE(game::LoadLevelFile(Write("level_01.json", text), error)) << error;
}

TEST_F(BrokenFiles, OneBrokenLevelStopsTheWholeLoadAndLevelsSortByNumber) {
  // Written out of order on purpose: the result must follow the numbers in the names, with 1 first
  // and 10 last. The text file is passed over, which leaves three levels.
  Write("level_02.json", Level("two"));
  Write("level_10.json", Level("ten"));
  Write("level_01.json", Level("one"));
  Write("notes.txt", "not a level");
  std::string error;
  auto levels = game::LoadAllLevels(dir_.string(), error);
  ASSERT_EQ(levels.size(), 3u) << error;
  EXPECT_EQ(levels[0].name, "one");
  EXPECT_EQ(levels[2].name, "ten");

  // The three good files are still there, yet the result must be empty: a partial list would shift
  // the levels behind the broken one to other indices.
  Write("level_03.json", R"({"width": 0})");
  levels = game::LoadAllLevels(dir_.string(), error);
  EXPECT_TRUE(levels.empty());
  EXPECT_NE(error.find("level_03.json: width"), std::string::npos) << error;
}

TEST_F(BrokenFiles, ALevelFileIsReadAfreshWheneverItChanges) {
  // The same file read again (as each load of the game scene does), then changed, then broken.
  struct Case {
    // The cases build on each other through one file. An answer kept from the third would give
    // "second" to the fourth, where a failure is due, and a kept failure would spoil the last,
    // where the file is whole again.
    std::string text;
    const char* name;  // nullptr: the load fails
  } cases[] = {
      {Level("first"), "first"},    {Level("first"), "first"},    {Level("second"), "second"},
      {R"({"width": 0})", nullptr}, {R"({"width": 0})", nullptr}, {Level("first"), "first"},
  };
  for (const Case& c : cases) {
    std::string path = Write("level_01.json", c.text);
    std::string error;
    std::optional<game::LevelRecord> level = game::LoadLevelFile(path, error);
    // Stops at the first mismatch, as the cases after it depend on the same file's history.
    ASSERT_EQ(level.has_value(), c.name != nullptr) << c.text << " " << error;
    if (level)
      EXPECT_EQ(level->name, c.name);
    else
      EXPECT_NE(error.find("level_01.json: width"), std::string::npos) << error;
  }
}

TEST_F(BrokenFiles, TheRocketListIsReadAfreshWheneverItChanges) {
  // Read again as each load of the game scene does, changed, broken, mended, and the same text
  // under another name: each answer is the file's as it stands.
  struct Case {
    const char* file;
    const char* text;
    // A price of -1 is free to mark failure, because the loader refuses negative prices.
    int price;  // -1: the load fails
  } cases[] = {
      {"rockets.json", R"({"rockets": [{"rocket": {"price": 5}}]})", 5},
      {"rockets.json", R"({"rockets": [{"rocket": {"price": 5}}]})", 5},
      {"rockets.json", R"({"rockets": [{"rocket": {"price": 7}}]})", 7},
      {"rockets.json", R"({"rockets": []})", -1},
      {"rockets.json", R"({"rockets": [{"rocket": {"price": 7}}]})", 7},
      {"other.json", R"({"rockets": [{"rocket": {"price": 7}}]})", 7},
      {"missing.json", nullptr, -1},
  };
  for (const Case& c : cases) {
    // A case without text writes nothing and just forms the path, so the loader meets a file that
    // does not exist.
    const std::string path = c.text ? Write(c.file, c.text) : (dir_ / c.file).string();
    std::string error;
    std::optional<game::RocketFile> file = game::LoadRocketFile(path, error);
    ASSERT_EQ(file.has_value(), c.price >= 0) << path << " " << error;
    if (file)
      EXPECT_EQ(file->rockets.at(0).rocket.price, c.price) << path;
    else
      EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
  }
}

// Past what any content of ours holds: more rockets than kMaxRockets, a file larger than
// kMaxContentFileBytes (read no further). The longest allowed list loads.
TEST_F(BrokenFiles, ContentPastItsSizeLimitsIsRefusedWithTheFileAndTheField) {
  // The list is left open so that it can be ended in two ways: closed as it stands with
  // kMaxRockets entries, or with one more entry before the closing brackets.
  std::string rockets = R"({"rockets": [{"rocket": {}})";
  for (size_t i = 1; i < game::kMaxRockets; ++i) rockets += R"(, {"rocket": {}})";
  std::string error;
  auto longest = game::LoadRocketFile(Write("rockets.json", rockets + "]}"), error);
  ASSERT_TRUE(longest) << error;
  EXPECT_EQ(longest->rockets.size(), game::kMaxRockets);
  // One rocket more, number 1001, tips the list over the limit; the error is compared whole, with
  // both numbers.
  const std::string path = Write("rockets.json", rockets + R"(, {"rocket": {}}]})");
  EXPECT_FALSE(game::LoadRocketFile(path, error));
  EXPECT_EQ(error, path + ": rockets: holds 1001 rockets, more than 1000");

  // Blanks after the closing brace are valid JSON, so the size is the only ground for refusal. The
  // total is the limit plus the length of the level text, and the error must give that total.
  const std::string padded = Level("big") + std::string(game::kMaxContentFileBytes, ' ');
  const std::string level = Write("level_01.json", padded);
  EXPECT_FALSE(game::LoadLevelFile(level, error));
  EXPECT_EQ(error, level + ": (the file): is " + std::to_string(padded.size()) +
                       " bytes, more than the 4194304 a content file may hold");
  // The same file name loads once its content is small, so the refusal was about the content and
  // does not stick to the path.
  EXPECT_TRUE(game::LoadLevelFile(Write("level_01.json", Level("small")), error)) << error;
}

TEST_F(BrokenFiles, RocketFileChecks) {
  // Errors carry the index of the rocket at fault: in the case with chargePerBattery 0 the first
  // entry is valid and the second is named as rockets[1].
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {R"({"rockets": []})", "rockets"},
      {R"({"rockets": [{"rocket": {"price": -1}}]})", "rockets[0].rocket.price"},
      {R"({"rockets": [{"rocket": {}}, {"rocket": {"chargePerBattery": 0}}]})",
       "rockets[1].rocket.chargePerBattery"},
      {R"({"rockets": [{"rocket": {"unlocked": "yes"}}]})", "unlocked"},
      {R"([{"rocket": {}}])", "rockets: missing: the file is a bare list"},
  };
  for (const Case& c : cases) {
    std::string path = Write("rockets.json", c.text);
    std::string error;
    EXPECT_FALSE(game::LoadRocketFile(path, error)) << c.text;
    EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
  std::string error;
  // This name was not written in this test, so the failure comes from opening the file and has a
  // message of its own.
  EXPECT_FALSE(game::LoadRocketFile((dir_ / "missing.json").string(), error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

}  // namespace

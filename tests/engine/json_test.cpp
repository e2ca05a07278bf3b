/*
 * Sends records out as JSON text and back in again to pin down what the writer produces and what
 * the reader accepts. A record lists its fields in a Fields template that hands a visitor a key
 * and a reference, so one listing serves both directions. Floats are compared by their bits,
 * because the promise is exact survival rather than closeness. Other tests feed hand-written text
 * to the reader, and check that a refused text gives an error naming the path to the field and
 * leaves the record as it was.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/log.h"
#include "state/game_constants.h"

using namespace engine;

namespace {

// The default id is not zero, so a test can tell a field that kept its default from one that was
// merely zeroed.
struct Part {
  int id = 7;
  bool on = false;
  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("on", on);
  }
  friend bool operator==(const Part&, const Part&) = default;
};

// Every supported field type, listed out of alphabetical order on purpose.
struct Everything {
  int count = 3;
  bool flag = true;
  float ratio = 0.8f;
  double precise = 0.1;
  std::string name = "volt";
  Vector3 pos{1, 2, 3};
  Part part;
  std::vector<int> ints;
  std::vector<Part> parts;
  std::vector<std::string> names;
  std::vector<float> floats;
  std::vector<Vector3> points;
  std::vector<std::vector<int>> grid;
  // std::vector<bool> packs its elements, so none of them can be bound to a bool& and filled in
  // place like the elements of the other lists.
  std::vector<bool> bits;

  template <class V>
  void Fields(V& v) {
    v("count", count);
    v("flag", flag);
    v("ratio", ratio);
    v("precise", precise);
    v("name", name);
    v("pos", pos);
    v("part", part);
    v("ints", ints);
    v("parts", parts);
    v("names", names);
    v("floats", floats);
    v("points", points);
    v("grid", grid);
    v("bits", bits);
  }
};

// Comparing bit patterns tells -0.0f (0x80000000) from 0.0f (0), which the == operator treats as
// equal.
uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

void ExpectSameFloat(float a, float b) {
  EXPECT_EQ(Bits(a), Bits(b)) << a << " vs " << b;
}

TEST(JsonRecordTest, RoundTripKeepsEveryFieldExactly) {
  Everything in;
  // The lowest int has no positive counterpart, so a reader that parsed the digits as an int and
  // then negated them would overflow.
  in.count = std::numeric_limits<int>::min();
  in.flag = false;
  in.ratio = 0.94f;
  in.precise = 1.0 / 3.0;
  // Mixes characters that JSON must escape (quote, backslash, newline) with a two-byte UTF-8
  // letter.
  in.name = "quote \" backslash \\ newline \n unicode \xc3\xa9";
  // A signed zero, the smallest subnormal and the largest finite float: the sign and both ends of
  // the range must survive.
  in.pos = {-0.0f, 1e-45f, FLT_MAX};
  in.part = {42, true};
  in.ints = {std::numeric_limits<int>::max(), -1, 0};
  in.parts = {{1, true}, {2, false}};
  in.names = {"", "b"};
  in.floats = {0.1f, 2.5f, -FLT_MIN, 16777216.0f};
  in.points = {{0.3f, -0.7f, 1e20f}};
  // The empty inner list must come back as an element of its own, not vanish from between its
  // neighbours.
  in.grid = {{1, 2}, {}, {3}};
  in.bits = {true, false, true};

  std::string text = Json::ToJson(in);
  Everything out;
  out.ints = {9, 9, 9, 9};  // replaced, not appended to
  // The second FromJson is evaluated only when the assertion fails, to fetch the error text.
  ASSERT_TRUE(Json::FromJson(text, out)) << Json::FromJson(text, out).error();

  EXPECT_EQ(out.count, in.count);
  EXPECT_EQ(out.flag, in.flag);
  ExpectSameFloat(out.ratio, in.ratio);
  EXPECT_EQ(std::bit_cast<uint64_t>(out.precise), std::bit_cast<uint64_t>(in.precise));
  EXPECT_EQ(out.name, in.name);
  ExpectSameFloat(out.pos.x, in.pos.x);
  ExpectSameFloat(out.pos.y, in.pos.y);
  ExpectSameFloat(out.pos.z, in.pos.z);
  EXPECT_EQ(out.part, in.part);
  EXPECT_EQ(out.ints, in.ints);
  EXPECT_EQ(out.parts, in.parts);
  EXPECT_EQ(out.names, in.names);
  // Must stop the test on a mismatch, since the loop below indexes out.floats by the size of
  // in.floats.
  ASSERT_EQ(out.floats.size(), in.floats.size());
  for (size_t i = 0; i < in.floats.size(); ++i) ExpectSameFloat(out.floats[i], in.floats[i]);
  ASSERT_EQ(out.points.size(), 1u);
  ExpectSameFloat(out.points[0].z, in.points[0].z);
  EXPECT_EQ(out.grid, in.grid);
  EXPECT_EQ(out.bits, in.bits);
  // Writing what was read gives the same text.
  EXPECT_EQ(Json::ToJson(out), text);
}

// The keys are not in alphabetical order, so a writer that sorted them would put "active" first
// and fail the comparison below.
struct Small {
  int zCount = 1;
  float speed = 0.8f;
  bool active = true;
  Vector3 at{0.1f, 0, -2.5f};
  std::vector<int> list{1, 2};
  std::vector<Part> none;
  template <class V>
  void Fields(V& v) {
    v("zCount", zCount);
    v("speed", speed);
    v("active", active);
    v("at", at);
    v("list", list);
    v("none", none);
  }
};

TEST(JsonRecordTest, WritesPrettyTextInDeclarationOrderWithShortFloats) {
  // Widened to double, 0.8f is about 0.800000012, so the text 0.8 shows that digits are chosen for
  // the float. The empty list stays on one line, while a filled one takes a line for each element.
  EXPECT_EQ(Json::ToJson(Small{}),
            "{\n"
            "  \"zCount\": 1,\n"
            "  \"speed\": 0.8,\n"
            "  \"active\": true,\n"
            "  \"at\": {\n"
            "    \"x\": 0.1,\n"
            "    \"y\": 0.0,\n"
            "    \"z\": -2.5\n"
            "  },\n"
            "  \"list\": [\n"
            "    1,\n"
            "    2\n"
            "  ],\n"
            "  \"none\": []\n"
            "}");
}

struct OneFloat {
  float value = 0;
  template <class V>
  void Fields(V& v) {
    v("value", value);
  }
};

TEST(JsonRecordTest, FloatsAreWrittenShortestAndReadBackBitExact) {
  // The written number is the shortest text that names the float.
  for (float f : {0.8f, 0.94f, 2.5f, 0.1f, 1e-45f, FLT_MAX, FLT_MIN, 3.4028235e38f, 1e20f,
                  123456.79f, -0.0f}) {
    // A float needs at most nine significant digits, so sign, point and exponent bring the text to
    // about 15 characters, which leaves room for the terminator.
    char expected[32];
    *std::to_chars(expected, expected + sizeof expected, f).ptr = '\0';
    std::string text = Json::ToJson(OneFloat{f});
    SCOPED_TRACE(text);
    // Cuts the number out of the pretty text: it starts after the colon and space and ends at the
    // line break, so the record for 2.5f yields "2.5".
    std::string number = text.substr(text.find(": ") + 2);
    number = number.substr(0, number.find('\n'));
    // The double printer may add ".0" or spell the exponent its own way; it must be as short.
    EXPECT_LE(number.size(), std::string(expected).size() + 2);
    // 12345 is not among the tested values, so a read that succeeded without storing anything
    // would still be caught.
    OneFloat back{12345};
    ASSERT_TRUE(Json::FromJson(text, back));
    ExpectSameFloat(back.value, f);
  }
  // Any finite float survives, across the whole range of bit patterns.
  std::mt19937 rng(20240611);
  for (int i = 0; i < 5000; ++i) {
    // Random bit patterns reach subnormals, both signs and every exponent, which random values
    // from a numeric range would hardly do. About one pattern in 256 is an infinity or NaN and is
    // skipped, as those are written as null.
    float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    if (!std::isfinite(f)) continue;
    OneFloat back;
    ASSERT_TRUE(Json::FromJson(Json::ToJson(OneFloat{f}), back));
    ASSERT_EQ(Bits(back.value), Bits(f)) << f;
  }
}

TEST(JsonRecordTest, FloatTextTable) {
  struct Case {
    float value;
    const char* text;
  };
  // Fixes the exact spelling: whole values keep a trailing ".0", a negative zero keeps its sign,
  // and very large or small values use an exponent with its sign written out.
  const Case cases[] = {
      {0.8f, "0.8"},
      {0.94f, "0.94"},
      {2.5f, "2.5"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {100.0f, "100.0"},
      {4000.0f, "4000.0"},
      {0.1f, "0.1"},
      {1e-45f, "1e-45"},
      {1e20f, "1e+20"},
      {123456.79f, "123456.79"},
      {3.4028235e38f, "3.4028235e+38"},
      // Its short text lies so near a midpoint that rounding via a double picks the neighbour.
      {std::bit_cast<float>(0x15ae43fdu), "7.038531e-26"},
      {0.33333334f, "0.33333334"},
  };
  for (const Case& c : cases) {
    std::string text = Json::ToJson(OneFloat{c.value});
    EXPECT_EQ(text, std::string("{\n  \"value\": ") + c.text + "\n}");
    OneFloat back{12345};
    ASSERT_TRUE(Json::FromJson(text, back));
    ExpectSameFloat(back.value, c.value);
  }
}

// A number in a file reads as the float nearest its text, as reading the text straight into a
// float would, also for texts that lie next to (or on) the midpoint between two floats, where
// going through a double could round twice.
TEST(JsonRecordTest, ReadFloatsRoundTheirTextOnce) {
  std::mt19937 rng(20270105);
  // 1e-40 is subnormal, and 1e-46 is less than half the smallest subnormal, so it reads as 0.
  // 16777217 lies exactly between the floats 16777216 and 16777218, and the tie goes to the even
  // one, 16777216.
  std::vector<std::string> texts = {"0.1",          "0.3",           "1e-40", "1e-46",
                                    "7.038531e-26", "3.4028235e+38", "-2.5",  "16777217"};
  // Taken before the generated texts are appended: entries below this index are always compared,
  // while later ones may be skipped as ties.
  const size_t kTable = texts.size();
  char buffer[64];
  for (int i = 0; i < 4000; ++i) {
    // The mask clears the sign bit and the lowest exponent bit, so the exponent can never be all
    // ones and f is finite and not negative.
    float f = std::bit_cast<float>(static_cast<uint32_t>(rng()) & 0x7f7fffffu);
    // The next value above FLT_MAX is infinity, so there is no midpoint to build a text from.
    if (f == FLT_MAX) continue;
    const double next = std::nextafter(f, HUGE_VALF);
    // Exact in double, which has bits to spare for the sum of two neighbouring floats: 16777216
    // and 16777218 give 16777217.
    const double mid = (static_cast<double>(f) + next) * 0.5;
    // Texts of up to 15 digits around the midpoint, and of the float itself.
    for (int digits : {9, 12, 15}) {
      std::snprintf(buffer, sizeof buffer, "%.*g", digits, mid);
      texts.emplace_back(buffer);
      std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(f));
      texts.emplace_back(buffer);
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    // A text whose double is itself a midpoint may have been a tie between two doubles: which
    // side it came from is lost with the text (the shortest text of the midpoint decides).
    const double d = std::strtod(text.c_str(), nullptr);
    // This is the result of rounding twice, text to double to float. With its neighbour on the
    // side of d it tells whether d sits exactly halfway: for d = 16777217 the cast is 16777216,
    // the neighbour 16777218, and their mean is d again.
    const float cast = static_cast<float>(d);
    const double side = std::nextafter(cast, d > cast ? HUGE_VALF : -HUGE_VALF);
    if (i >= kTable && d != cast && (cast + side) * 0.5 == d) continue;
    float expected = 0;
    // from_chars rounds the decimal text to a float in one step, which makes it the reference for
    // the reader.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    // libstdc++ gives an underflow as out of range, leaving the value; the nearest float is 0.
    if (ec == std::errc::result_out_of_range) expected = 0;
    OneFloat back{12345};
    ASSERT_TRUE(Json::FromJson("{\"value\": " + text + "}", back)) << text;
    ASSERT_EQ(Bits(back.value), Bits(expected)) << text << " read as " << back.value;
  }
}

TEST(JsonRecordTest, NestingUpToTheLimitIsReadAndOneDeeperIsRefused) {
  auto nested = [](int depth) {  // the record's own object counts as one level
    // For a depth of 64 this gives 63 nested lists inside the object. The count comes after them,
    // so reading it shows that the reader got past the unknown value and carried on.
    return "{\"mystery\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') +
           ", \"count\": 4}";
  };
  Everything e;
  ASSERT_TRUE(Json::FromJson(nested(Json::kMaxDepth), e));
  EXPECT_EQ(e.count, 4);
  JsonResult r = Json::FromJson(nested(Json::kMaxDepth + 1), e);
  ASSERT_FALSE(r);
  // The limit is spelled out in the expected message, so a change to Json::kMaxDepth has to be
  // matched here.
  EXPECT_NE(r.error().find("deeper than 64"), std::string::npos) << r.error();
}

TEST(JsonRecordTest, MissingFieldsKeepDefaultsAndUnknownOnesAreIgnored) {
  Everything e;
  ASSERT_TRUE(Json::FromJson(
      R"({"mystery": [1, {"deep": [null]}], "count": 9, "part": {"id": 4, "extra": "x"},
          "pos": {"y": -1}})",
      e));
  EXPECT_EQ(e.count, 9);
  EXPECT_EQ(e.part.id, 4);
  EXPECT_FALSE(e.part.on);  // missing inside a nested record: its default
  // Only y is given, so x and z keep the 1 and 3 of the record's default. The whole number -1 is
  // accepted for a float.
  EXPECT_EQ(e.pos, Vector3(1, -1, 3));
  EXPECT_TRUE(e.flag);
  ExpectSameFloat(e.ratio, 0.8f);
  EXPECT_EQ(e.name, "volt");
  EXPECT_TRUE(e.ints.empty());

  // An element of a list starts from its type's defaults.
  ASSERT_TRUE(Json::FromJson(R"({"parts": [{"on": true}, {}]})", e));
  // Neither element gives an id, so both get Part's 7, and the empty object is a Part made of
  // defaults alone.
  EXPECT_EQ(e.parts, (std::vector<Part>{{7, true}, {7, false}}));
}

TEST(JsonRecordTest, BadTextGivesAClearErrorAndLeavesTheRecordAlone) {
  struct Case {
    std::string text;
    std::vector<std::string> mentions;
  };
  // A parser that recursed for each level without a limit could run out of stack on this text.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The expected words also fix how a path is written: dots between nested fields and zero-based
  // indexes for lists, so the 2.5 in the second part is reported at 'parts[1].id'. The numbers sit
  // just past a limit or far beyond it: -2147483649 is one below the lowest int, and 1e39 fits a
  // double but not a float.
  const Case cases[] = {
      {"", {"not valid JSON"}},
      {R"({"count": 5, "name": "ab)", {"not valid JSON"}},
      {R"({"count": 5,)", {"not valid JSON"}},
      {"[1, 2]", {"not a JSON object", "list"}},
      {"null", {"not a JSON object"}},
      {R"("text")", {"not a JSON object"}},
      {R"({"count": "five"})", {"'count'", "whole number", "text"}},
      {R"({"count": 5.5})", {"'count'", "whole number"}},
      {R"({"count": 3000000000})", {"'count'", "out of range"}},
      {R"({"count": -2147483649})", {"'count'", "out of range"}},
      {R"({"count": 123456789012345678901234567890})", {"'count'", "out of range"}},
      {R"({"count": 1e400})", {"too large", "1e400"}},
      {R"({"ratio": 1e39})", {"'ratio'", "out of range for a float"}},
      {R"({"ratio": null})", {"'ratio'", "number", "null"}},
      {R"({"ratio": NaN})", {"not valid JSON"}},
      {R"({"precise": "0.1"})", {"'precise'", "number"}},
      {R"({"flag": 1})", {"'flag'", "true or false"}},
      {R"({"name": 5})", {"'name'", "text"}},
      {R"({"pos": [1, 2, 3]})", {"'pos'", "object"}},
      {R"({"pos": {"x": "1"}})", {"'pos.x'"}},
      {R"({"part": {"id": true}})", {"'part.id'"}},
      {R"({"ints": {"a": 1}})", {"'ints'", "list"}},
      {R"({"parts": [{"id": 1}, {"id": 2.5}]})", {"'parts[1].id'"}},
      {R"({"grid": [[1], [2, "x"]]})", {"'grid[1][1]'"}},
      {R"({"bits": [true, 0]})", {"'bits[1]'"}},
      {deep, {"deeper than"}},
      {R"({"mystery": )" + deep + "}", {"deeper than"}},
      {"{\"name\": \"\xff\"}", {"not valid JSON"}},
  };
  for (const Case& c : cases) {
    // Shortened because the deeply nested texts are 200000 characters long.
    SCOPED_TRACE(c.text.substr(0, 80));
    Everything e;
    // -77 is neither the default nor a count in any of the texts, so it exposes both a reset
    // record and a partly filled one.
    e.count = -77;
    JsonResult r = Json::FromJson(c.text, e);
    ASSERT_FALSE(r.ok());
    for (const auto& m : c.mentions) EXPECT_NE(r.error().find(m), std::string::npos) << r.error();
    EXPECT_EQ(e.count, -77);
    EXPECT_TRUE(e.ints.empty());
  }
  // An error late in the text leaves the fields before it untouched too.
  Everything e;
  // The count and name are valid and come before the bad flag, so a reader that stored fields as
  // it went along would have changed them.
  EXPECT_FALSE(Json::FromJson(R"({"count": 1, "name": "changed", "flag": "no"})", e));
  EXPECT_EQ(e.count, 3);
  EXPECT_EQ(e.name, "volt");
}

TEST(JsonRecordTest, BracketsInsideTextsDoNotCountAsNesting) {
  Everything e;
  std::string brackets(10000, '[');
  // The escaped quote must not end the text early, or the brace after it would be taken for
  // structure. The 10000 brackets are far over the depth limit if counted.
  ASSERT_TRUE(Json::FromJson(R"({"name": ")" + brackets + R"(\"{"})", e));
  EXPECT_EQ(e.name, brackets + "\"{");
}

TEST(JsonRecordTest, NonFiniteNumbersAreWrittenAsNullWithAnErrorAndNotReadBack) {
  // Has to exist before ToJson runs, because the errors are logged during the write.
  LogCapture log;
  Everything e;
  e.ratio = std::numeric_limits<float>::quiet_NaN();
  e.points = {{0, std::numeric_limits<float>::infinity(), 0}};
  std::string text = Json::ToJson(e);
  EXPECT_NE(text.find("\"ratio\": null"), std::string::npos);
  EXPECT_TRUE(log.Contains("'ratio'"));
  EXPECT_TRUE(log.Contains("'points[0].y'"));
  Everything back;
  // JSON has no spelling for NaN or infinity. The null written in their place is not a number, so
  // the reader refuses the text instead of making up a value.
  JsonResult r = Json::FromJson(text, back);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("'ratio'"), std::string::npos);
}

TEST(JsonRecordTest, InvalidUtf8InATextIsReplacedRatherThanFailingTheWrite) {
  Everything e;
  e.name = "ok\xff";
  std::string text = Json::ToJson(e);
  Everything back;
  ASSERT_TRUE(Json::FromJson(text, back));
  // The three bytes are U+FFFD, the Unicode replacement character, in UTF-8. They stand in for the
  // one bad byte, and the "ok" before it is kept.
  EXPECT_EQ(back.name, "ok\xef\xbf\xbd");
}

// The game's own record goes through the same visitor shape.
TEST(JsonRecordTest, GameStateRecordRoundTripsWithItsKeysInOrder) {
  game::GameConstants state;
  state.Coins = 1234;
  state.lastBestPos = {0.5f, 812.25f, -3.1f};
  state.idlePlayerSpeed = 0.9f;
  state.rocketList = {game::Rocket{}, game::Rocket{3, 2, 300, 200, 500, 15, true}};
  state.UnlockedItems = {0, 2};
  std::string text = Json::ToJson(state);

  // ordered_json keeps the keys in the order of the text, whereas the plain nlohmann::json type
  // would sort them and hide a wrong order.
  auto root = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& item : root.items()) keys.push_back(item.key());
  // Adding, removing or moving a field of GameConstants means updating this count and the
  // positions checked below.
  ASSERT_EQ(keys.size(), 39u);
  EXPECT_EQ(keys.front(), "adPerMeta");
  EXPECT_EQ(keys[19], "rocketList");
  EXPECT_EQ(keys[37], "unlockFillAmount");
  EXPECT_EQ(keys.back(), "paidLevelNo");
  EXPECT_NE(text.find("\"idlePlayerSpeed\": 0.9,"), std::string::npos);
  // playerMaxSpeed is not set above, so this is the record's default written in its short form.
  EXPECT_NE(text.find("\"playerMaxSpeed\": 0.94,"), std::string::npos);

  game::GameConstants back;
  ASSERT_TRUE(Json::FromJson(text, back));
  EXPECT_EQ(back.Coins, 1234);
  EXPECT_EQ(back.rocketList, state.rocketList);
  EXPECT_EQ(back.UnlockedItems, state.UnlockedItems);
  EXPECT_EQ(back.lastBestPos, state.lastBestPos);
  EXPECT_EQ(Json::ToJson(back), text);
}

}  // namespace

// The number texts must be what the standard library's std::to_chars and std::from_chars give
// natively, since saved games, remote config defaults and the event log carry them.
#include "engine/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives the reference text. Without a format, to_chars writes the fewest digits that read back as
// the same value. T must stay the caller's type: 0.1f gives "0.1", but widened to double it would
// give "0.10000000149011612".
template <class T>
std::string Native(T value) {
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  EXPECT_EQ(ec, std::errc());
  // to_chars writes no terminating zero, so the string is built from the range up to end.
  return std::string(buf, end);
}

// The buffer holds even the largest double: 309 digits before the point, plus a sign, the point
// and three decimals, make 314 characters. Text that did not fit would be reported through ec.
std::string NativeFixed(double value, int decimals) {
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  EXPECT_EQ(ec, std::errc());
  return std::string(buf, end);
}

// Edge values for the shortest text: both zeros, both infinities, the smallest denormal, the
// largest finite values, and the sizes where the notation changes. The shorter notation wins and a
// tie goes to plain digits, so 10000.0 reads "10000" but 100000.0 reads "1e+05".
// 9007199254740993.0 is 2^53 + 1, which no double holds; it rounds to the entry before it.
const std::vector<double> kDoubles = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      0.1,
                                      0.2,
                                      0.3,
                                      1.0 / 3.0,
                                      2.0 / 3.0,
                                      10.0,
                                      100.0,
                                      1000.0,
                                      10000.0,
                                      100000.0,
                                      1e15,
                                      1e16,
                                      1e17,
                                      1e21,
                                      1e22,
                                      1e23,
                                      1.5e300,
                                      123456.0,
                                      1234567.0,
                                      0.001,
                                      0.0001,
                                      1e-5,
                                      1.25e-7,
                                      5e-324,
                                      2.2250738585072014e-308,
                                      DBL_MAX,
                                      -DBL_MAX,
                                      DBL_MIN,
                                      DBL_EPSILON,
                                      9007199254740992.0,
                                      9007199254740993.0,
                                      123456789012345680000.0,
                                      1.2345678901234567e21,
                                      0.5,
                                      2.5,
                                      1860.0,
                                      10.433,
                                      0.05,
                                      3.14159265358979,
                                      299792458.0,
                                      4294967296.0,
                                      std::ldexp(1.0, 100),
                                      std::ldexp(1.0, -100),
                                      std::ldexp(1.0, 1023),
                                      std::ldexp(1.0, -1074),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};

// The same kinds of edge for float, whose limits lie elsewhere: 16777217.0f is 2^24 + 1 and rounds
// to 16777216, and 1.4e-45f is the smallest denormal.
const std::vector<float> kFloats = {0.0f,
                                    -0.0f,
                                    1.0f,
                                    0.1f,
                                    0.2f,
                                    0.3f,
                                    1.0f / 3.0f,
                                    16777216.0f,
                                    16777217.0f,
                                    3.4028235e38f,
                                    1.17549435e-38f,
                                    1.4e-45f,
                                    1e10f,
                                    1e-10f,
                                    123456.7f,
                                    0.05f,
                                    2.5f,
                                    7.0e22f,
                                    8.589973e9f,
                                    1e16f,
                                    1e17f,
                                    std::ldexp(1.0f, 60),
                                    std::ldexp(1.0f, -60),
                                    std::ldexp(1.0f, 127),
                                    std::numeric_limits<float>::infinity(),
                                    FLT_EPSILON};

TEST(FloatText, DoublesOfTheTableReadAsTheStandardLibraryWritesThem) {
  for (double d : kDoubles) EXPECT_EQ(engine::ShortestText(d), Native(d)) << d;
}

TEST(FloatText, FloatsOfTheTableReadAsTheStandardLibraryWritesThem) {
  for (float f : kFloats) EXPECT_EQ(engine::ShortestText(f), Native(f)) << f;
}

TEST(FloatText, RandomBitPatternsMatchTheStandardLibrary) {
  // The fixed seed repeats the same numbers on each run, so a reported bit pattern can be
  // reproduced. Drawing bits rather than values spreads the samples over all exponents, which a
  // uniform range would not do.
  std::mt19937_64 rng(20);
  int failures = 0;
  // Stops after about ten mismatches, so that a broken routine does not flood the log. One pass
  // can add two, one for each type.
  for (int i = 0; i < 30000 && failures < 10; ++i) {
    const uint64_t bits = rng();
    const double d = std::bit_cast<double>(bits);
    // One draw serves both types: the shift drops the low 17 bits and the cast keeps the next 32
    // for the float.
    const float f = std::bit_cast<float>(static_cast<uint32_t>(bits >> 17));
    // A random pattern can also be an infinity or a NaN; those are skipped here, and the
    // infinities are covered by the tables.
    if (std::isfinite(d) && engine::ShortestText(d) != Native(d)) {
      ++failures;
      ADD_FAILURE() << "double bits " << bits << ": " << engine::ShortestText(d) << " vs "
                    << Native(d);
    }
    if (std::isfinite(f) && engine::ShortestText(f) != Native(f)) {
      ++failures;
      ADD_FAILURE() << "float bits " << (bits >> 17) << ": " << engine::ShortestText(f) << " vs "
                    << Native(f);
    }
  }
}

TEST(FloatText, RandomGameSizedNumbersMatchTheStandardLibrary) {
  // Values like the game's: coins, seconds, positions, with few digits and many round ones.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> span(-1e7, 1e7);
  std::uniform_int_distribution<int> places(0, 6);
  for (int i = 0; i < 100000; ++i) {
    // The draw is scaled, rounded to a whole number and divided by 1e6, so at most six decimals
    // remain. With 1234567.8 drawn, 0 places give 1.234568 and 6 places give 1234567.8 back.
    const double d = std::round(span(rng) * std::pow(10.0, places(rng))) / 1e6;
    ASSERT_EQ(engine::ShortestText(d), Native(d)) << d;
    // Narrowing gives a different number with its own shortest text, so it is compared as a float
    // in its own right.
    const auto f = static_cast<float>(d);
    ASSERT_EQ(engine::ShortestText(f), Native(f)) << f;
  }
}

TEST(FloatText, PowersOfTwoWhereTheIntervalIsLopsided) {
  // Below a power of two the neighbouring double is half as far away as above it: around 1.0 the
  // gaps are 2^-53 and 2^-52. The range of texts that read back as the value is therefore uneven.
  // The exponents run from the smallest denormal to the largest finite power.
  for (int e = -1074; e <= 1023; ++e) {
    const double d = std::ldexp(1.0, e);
    ASSERT_EQ(engine::ShortestText(d), Native(d)) << "2^" << e;
  }
  for (int e = -149; e <= 127; ++e) {
    const float f = std::ldexp(1.0f, e);
    ASSERT_EQ(engine::ShortestText(f), Native(f)) << "2^" << e;
  }
}

TEST(FloatText, FixedWithThreeDecimalsMatchesTheStandardLibrary) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> seconds(0.0, 100000.0);
  // Hand-picked edges: -0.0 keeps its sign as "-0.000", 1e20 is too large for a 64-bit integer,
  // and 0.0005 looks like a tie but is stored slightly above it, so it rounds up to "0.001".
  std::vector<double> values = {0.0, -0.0, 0.0005, 0.0015, 1860.0, 10.4335, 1e20, -2.5};
  for (int i = 0; i < 20000; ++i) values.push_back(seconds(rng));
  for (double d : values) ASSERT_EQ(engine::FixedText(d, 3), NativeFixed(d, 3)) << d;
}

TEST(FloatText, ParsingReadsWhatFromCharsReads) {
  struct Case {
    const char* text;
    bool number;
    double value;
  };
  // A text counts only if all of it is a number. Spaces, a leading plus and trailing characters
  // make it fail, and so does 1e999, which is out of a double's range.
  const Case cases[] = {
      {"1.5", true, 1.5},  {"-2", true, -2},   {"1e3", true, 1000}, {".5", true, 0.5},
      {"0", true, 0},      {"", false, 0},     {" 1", false, 0},    {"+1", false, 0},
      {"1 ", false, 0},    {"0x10", false, 0}, {"abc", false, 0},   {"1e999", false, 0},
      {"1.5.2", false, 0}, {"-", false, 0},    {"12abc", false, 0}, {"7.25", true, 7.25},
  };
  for (const Case& c : cases) {
    std::optional<double> parsed = engine::ParseDouble(c.text);
    // This must stop the test on a mismatch, because the value is read from the optional just
    // below.
    ASSERT_EQ(parsed.has_value(), c.number) << '"' << c.text << '"';
    if (c.number) {
      EXPECT_EQ(*parsed, c.value) << c.text;
    }
    // Where from_chars reads the whole text as a number, ours does too, with the same value.
    double native = 0;
    std::string_view t(c.text);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), native);
    // from_chars also succeeds on a leading part: for "12abc" it reads 12 and stops at the "a".
    // Requiring end to be the end of the text turns that into a refusal, so the table's
    // expectations are themselves checked against the standard library.
    const bool nativeNumber = !t.empty() && ec == std::errc() && end == t.data() + t.size();
    EXPECT_EQ(nativeNumber, c.number) << c.text;
  }
  EXPECT_EQ(engine::ParseFloat("0.1"), 0.1f);
  // 1e39 fits a double but lies above the largest float, about 3.4e38, so the answer must be empty
  // and not infinity.
  EXPECT_FALSE(engine::ParseFloat("1e39").has_value());
}

TEST(FloatText, ShortestFloatTextReadsBackAsTheSameFloat) {
  std::mt19937 rng(11);
  for (int i = 0; i < 50000; ++i) {
    const float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    // Infinities and NaNs are left out; the round trip is promised here for finite values only.
    if (!std::isfinite(f)) continue;
    std::optional<float> back = engine::ParseFloat(engine::ShortestText(f));
    // Denormals below a float's normal range read back with ERANGE as from_chars reports.
    if (std::fabs(f) < FLT_MIN) continue;
    ASSERT_TRUE(back.has_value()) << f;
    // Comparing bits demands the very same float, not a close one. Both zeros and the denormals
    // have already been passed over by the FLT_MIN check.
    ASSERT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(f));
  }
}

}  // namespace

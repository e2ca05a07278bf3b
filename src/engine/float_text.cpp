#include "engine/float_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Digits d1..dn (no trailing zeros) and the exponent e of d1.d2..dn x 10^e.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

template <class T>
T ReadBack(const char* text) {
  if constexpr (sizeof(T) == sizeof(float))
    return std::strtof(text, nullptr);
  else
    return std::strtod(text, nullptr);
}

template <class T>
bool RoundTrips(const std::string& digits, int exponent, T value) {
  std::string text = digits + "e" + std::to_string(exponent - static_cast<int>(digits.size()) + 1);
  return ReadBack<T>(text.c_str()) == value;
}

// `digits` plus or minus one in the last place, or "" when that changes the number of digits.
std::string StepLastDigit(std::string digits, int step) {
  const char carry = step > 0 ? '9' : '0', wrap = step > 0 ? '0' : '9';
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == carry) digits[--i] = wrap;
  if (i == 0) return {};
  digits[i - 1] = static_cast<char>(digits[i - 1] + step);
  if (digits[0] == '0') return {};
  return digits;
}

// The shortest digits that read back as |value| (finite, non-zero). For each length, printf's
// correctly rounded digits are the nearest candidate; when they miss (the value sits next to a
// power of two, where the interval that reads back is lopsided) a neighbour one step away, on
// the wide side, may still be inside it.
template <class T>
Decimal ShortestDigits(T value) {
  constexpr int kMaxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
  const T magnitude = std::fabs(value);
  char buf[64];
  for (int p = 1; p <= kMaxDigits; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(magnitude));
    Decimal d;
    for (const char* c = buf; *c && *c != 'e'; ++c)
      if (*c != '.') d.digits += *c;
    d.exponent = std::atoi(std::strchr(buf, 'e') + 1);
    if (!RoundTrips(d.digits, d.exponent, magnitude)) {
      std::string up = StepLastDigit(d.digits, +1), down = StepLastDigit(d.digits, -1);
      if (!up.empty() && RoundTrips(up, d.exponent, magnitude))
        d.digits = up;
      else if (!down.empty() && RoundTrips(down, d.exponent, magnitude))
        d.digits = down;
      else
        continue;
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
  }
  // Unreachable for IEEE numbers: kMaxDigits always read back.
  std::snprintf(buf, sizeof buf, "%.*e", kMaxDigits - 1, static_cast<double>(magnitude));
  return {std::string(1, buf[0]), std::atoi(std::strchr(buf, 'e') + 1)};
}

template <class T>
std::string Shortest(T value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) return sign + "0";
  Decimal d = ShortestDigits(value);
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;

  std::string scientific = d.digits.substr(0, 1);
  if (n > 1) scientific += "." + d.digits.substr(1);
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  scientific += exp;

  std::string fixed;
  if (e >= n - 1) {
    // An integer: its exact digits, which may differ from the shortest ones beyond them.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::fabs(value)));
    fixed = buf;
  } else if (e >= 0) {
    fixed = d.digits.substr(0, static_cast<size_t>(e) + 1) + "." +
            d.digits.substr(static_cast<size_t>(e) + 1);
  } else {
    fixed = "0." + std::string(static_cast<size_t>(-e - 1), '0') + d.digits;
  }
  return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

template <class T>
std::optional<T> Parse(std::string_view text) {
  if (text.empty() || text.size() > 400) return std::nullopt;
  const char first = text[0];
  if (first != '-' && first != '.' && first != 'i' && first != 'I' && first != 'n' &&
      first != 'N' && (first < '0' || first > '9'))
    return std::nullopt;
  for (char c : text)
    if (c == 'x' || c == 'X' || c == 'p' || c == 'P') return std::nullopt;
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  T value;
  if constexpr (sizeof(T) == sizeof(float))
    value = std::strtof(copy.c_str(), &end);
  else
    value = std::strtod(copy.c_str(), &end);
  if (errno == ERANGE || end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string ShortestText(double value) {
  return Shortest(value);
}

std::string ShortestText(float value) {
  return Shortest(value);
}

std::string FixedText(double value, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::optional<double> ParseDouble(std::string_view text) {
  return Parse<double>(text);
}

std::optional<float> ParseFloat(std::string_view text) {
  return Parse<float>(text);
}

}  // namespace engine

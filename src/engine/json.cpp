#include "engine/json.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/float_text.h"
#include "engine/log.h"

namespace engine::json_detail {
namespace {

// Doubles at or beyond this round to infinity as floats (half an ulp above the largest float).
constexpr double kFloatOverflow = 0x1.ffffffp+127;

// The float a number read as `d` names. Rounding the double itself to a float would round
// twice (text to double, double to float) and can miss by one. The double's shortest text has
// the same value as the text it was read from whenever that had at most 15 digits (a float
// needs 9), so rounding that text to a float rounds once, as reading it directly would.
//
// Rounding twice can only go wrong when the double is exactly halfway between two floats (any
// other double and the text it was read from lie on the same side of every midpoint, which are
// all doubles), so everything else takes the cast: content files hold thousands of floats.
float FloatOf(double d) {
  const float cast = static_cast<float>(d);
  if (static_cast<double>(cast) == d) return cast;
  const float other = std::nextafter(cast, d > cast ? HUGE_VALF : -HUGE_VALF);
  // Adjacent floats add up exactly in a double, and halving is exact.
  if ((static_cast<double>(cast) + static_cast<double>(other)) * 0.5 != d) return cast;
  // Out of a float's range (underflow): the cast's value stands.
  return engine::ParseFloat(ShortestText(d)).value_or(cast);
}

// A float's bits (std::bit_cast is missing from the browser toolchain's library).
uint32_t Bits(float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

const char* KindOf(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return "true or false";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
      return "a number";
    case Value::value_t::string:
      return "a text";
    case Value::value_t::array:
      return "a list";
    case Value::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

bool Fail(const Path* at, const std::string& what, std::string& error) {
  error = "field '" + ToString(at) + "' " + what;
  return false;
}

bool WrongKind(const Value& in, const char* expected, const Path* at, std::string& error) {
  return Fail(at, std::string("should be ") + expected + " but is " + KindOf(in), error);
}

// Everything after nlohmann's "[json.exception.kind.id] " prefix.
std::string Plain(const char* what) {
  std::string text = what;
  if (!text.empty() && text[0] == '[') {
    auto close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  return text;
}

}  // namespace

std::string ToString(const Path* at) {
  std::vector<const Path*> chain;
  for (const Path* p = at; p; p = p->parent) chain.push_back(p);
  std::string text;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Path& p = **it;
    if (p.name.empty()) {
      text += "[" + std::to_string(p.index) + "]";
    } else {
      if (!text.empty()) text += '.';
      text += p.name;
    }
  }
  return text;
}

Value FloatValue(float f, const Path* at) {
  if (!std::isfinite(f)) {
    Debug::LogError("The field '" + ToString(at) +
                    "' is not a finite number; it is written as null.");
    return nullptr;
  }
  // The shortest text that reads back as this float, kept as the double it spells, so the
  // double printer writes the same short text.
  double d = ParseDouble(ShortestText(f)).value_or(f);
  // For a handful of floats the short text sits so close to the midpoint between two floats
  // that going through a double lands on the neighbour; those are written exactly instead.
  if (Bits(FloatOf(d)) != Bits(f)) d = f;
  return d;
}

Value DoubleValue(double d, const Path* at) {
  if (!std::isfinite(d)) {
    Debug::LogError("The field '" + ToString(at) +
                    "' is not a finite number; it is written as null.");
    return nullptr;
  }
  return d;
}

bool ReadBool(const Value& in, bool& out, const Path* at, std::string& error) {
  if (!in.is_boolean()) return WrongKind(in, "true or false", at, error);
  out = in.get<bool>();
  return true;
}

bool ReadInt(const Value& in, int& out, const Path* at, std::string& error) {
  auto outOfRange = [&] {
    return Fail(at, "holds " + in.dump() + ", which is out of range for a whole number", error);
  };
  if (in.is_number_unsigned()) {
    auto u = in.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT_MAX)) return outOfRange();
    out = static_cast<int>(u);
    return true;
  }
  if (in.is_number_integer()) {
    auto i = in.get<int64_t>();
    if (i < INT_MIN || i > INT_MAX) return outOfRange();
    out = static_cast<int>(i);
    return true;
  }
  if (in.is_number_float()) {
    double d = in.get<double>();
    if (!std::isfinite(d)) return Fail(at, "is not a finite number", error);
    if (d != std::trunc(d)) return Fail(at, "should be a whole number but is " + in.dump(), error);
    if (d < INT_MIN || d > INT_MAX) return outOfRange();
    out = static_cast<int>(d);
    return true;
  }
  return WrongKind(in, "a whole number", at, error);
}

bool ReadDouble(const Value& in, double& out, const Path* at, std::string& error) {
  if (!in.is_number()) return WrongKind(in, "a number", at, error);
  double d = in.get<double>();
  if (!std::isfinite(d)) return Fail(at, "is not a finite number", error);
  out = d;
  return true;
}

bool ReadFloat(const Value& in, float& out, const Path* at, std::string& error) {
  double d = 0;
  if (!ReadDouble(in, d, at, error)) return false;
  if (std::fabs(d) >= kFloatOverflow)
    return Fail(at, "holds " + in.dump() + ", which is out of range for a float", error);
  out = FloatOf(d);
  return true;
}

bool ReadString(const Value& in, std::string& out, const Path* at, std::string& error) {
  if (!in.is_string()) return WrongKind(in, "a text", at, error);
  out = in.get_ref<const std::string&>();
  return true;
}

bool ExpectKind(const Value& in, bool object, const Path* at, std::string& error) {
  if (object ? in.is_object() : in.is_array()) return true;
  if (!at) {
    error = std::string("the text is not a JSON object but ") + KindOf(in);
    return false;
  }
  return WrongKind(in, object ? "an object" : "a list", at, error);
}

std::string Dump(const Value& root) {
  // Invalid UTF-8 in a text field is written as U+FFFD rather than failing the whole save.
  return root.dump(2, ' ', false, Value::error_handler_t::replace);
}

JsonResult Parse(std::string_view text, Value& out) {
  // No record nests anywhere near this deep. Refusing absurd nesting before parsing keeps every
  // later step that recurses (copies, printing) far from the stack's limit.
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > Json::kMaxDepth)
        return JsonResult::Failure("the text nests deeper than " + std::to_string(Json::kMaxDepth) +
                                   " levels");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  try {
    out = Value::parse(text.begin(), text.end());
  } catch (const Value::parse_error& e) {
    return JsonResult::Failure("the text is not valid JSON: " + Plain(e.what()));
  } catch (const Value::out_of_range& e) {
    return JsonResult::Failure("the text holds a number too large to read: " + Plain(e.what()));
  } catch (const Value::exception& e) {
    return JsonResult::Failure("the text cannot be read: " + Plain(e.what()));
  } catch (const std::exception& e) {
    return JsonResult::Failure(std::string("the text cannot be read: ") + e.what());
  }
  return {};
}

}  // namespace engine::json_detail

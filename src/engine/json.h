// JSON records: plain structs that list their fields once, in declaration order,
//
//   struct Rocket {
//     int speed = 0;
//     bool unlocked = false;
//     template <class V>
//     void Fields(V& v) {
//       v("speed", speed);
//       v("unlocked", unlocked);
//     }
//   };
//
// and are written and read with Json::ToJson(record) and Json::FromJson(text, record).
// Field types: int, bool, float, double, std::string, Vector3 (as {"x","y","z"}), records, and
// std::vector of any of these.
//
// Callers may rely on:
//  - ToJson writes a pretty-printed object with the fields in the order Fields lists them;
//    floats in their shortest form that reads back to the same float (0.8f is written 0.8),
//    so a record read back is bit-for-bit what was written. A float or double that is NaN or
//    infinite is written as null, with an error in the log naming the field.
//  - FromJson fills the fields present in the text and leaves the others as they were (so a
//    default-constructed record keeps its defaults for fields an older text lacks), ignores
//    keys it does not know, and accepts a whole-valued number such as 5.0 for an int.
//  - Text that is not such an object (not JSON, truncated, a field of the wrong type, a
//    number out of range, nested deeper than kMaxDepth) gives an error that names the field,
//    and leaves the record untouched. Nothing throws.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/mathf.h"

namespace engine {

// The outcome of a read: ok, or what was wrong and where.
class JsonResult {
 public:
  JsonResult() = default;
  static JsonResult Failure(std::string message) {
    JsonResult r;
    r.error_ = message.empty() ? "unknown error" : std::move(message);
    return r;
  }
  bool ok() const { return error_.empty(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

namespace json_detail {

using Value = nlohmann::ordered_json;

// Where a value sits in the record ("rocketList[2].speed"), kept on the stack and turned into
// text only when something goes wrong.
struct Path {
  const Path* parent = nullptr;
  std::string_view name;  // empty for a list element
  size_t index = 0;
};
std::string ToString(const Path* at);

struct AnyField {
  template <class T>
  void operator()(std::string_view, T&) {}
};

template <class T>
concept Record = requires(T& t, AnyField& v) {
  t.Fields(v);
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class>
inline constexpr bool kUnsupported = false;

Value FloatValue(float f, const Path* at);
Value DoubleValue(double d, const Path* at);
bool ReadBool(const Value& in, bool& out, const Path* at, std::string& error);
bool ReadInt(const Value& in, int& out, const Path* at, std::string& error);
bool ReadFloat(const Value& in, float& out, const Path* at, std::string& error);
bool ReadDouble(const Value& in, double& out, const Path* at, std::string& error);
bool ReadString(const Value& in, std::string& out, const Path* at, std::string& error);
bool ExpectKind(const Value& in, bool object, const Path* at, std::string& error);
std::string Dump(const Value& root);
JsonResult Parse(std::string_view text, Value& out);

template <class T>
void Write(const T& value, Value& out, const Path* at);

struct Writer {
  Value& object;
  const Path* at;
  template <class T>
  void operator()(std::string_view name, T& field) {
    Path here{at, name};
    Write(static_cast<const T&>(field), object[std::string(name)], &here);
  }
};

template <class T>
void Write(const T& value, Value& out, const Path* at) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> ||
                std::is_same_v<T, std::string>) {
    out = value;
  } else if constexpr (std::is_same_v<T, float>) {
    out = FloatValue(value, at);
  } else if constexpr (std::is_same_v<T, double>) {
    out = DoubleValue(value, at);
  } else if constexpr (std::is_same_v<T, Vector3>) {
    out = Value::object();
    Path x{at, "x"}, y{at, "y"}, z{at, "z"};
    out["x"] = FloatValue(value.x, &x);
    out["y"] = FloatValue(value.y, &y);
    out["z"] = FloatValue(value.z, &z);
  } else if constexpr (IsVector<T>::value) {
    out = Value::array();
    size_t i = 0;
    for (const auto& element : value) {
      Path here{at, {}, i++};
      Value item;
      Write(static_cast<const typename T::value_type&>(element), item, &here);
      out.push_back(std::move(item));
    }
  } else if constexpr (Record<T>) {
    out = Value::object();
    Writer writer{out, at};
    // Fields() is one member template for reading and writing; the writer only reads.
    const_cast<T&>(value).Fields(writer);
  } else {
    static_assert(kUnsupported<T>,
                  "JSON records hold int, bool, float, double, std::string, "
                  "Vector3, records and std::vector of those");
  }
}

template <class T>
bool Read(const Value& in, T& out, const Path* at, std::string& error);

// Counts the fields of a record that an object names.
struct KnownFields {
  const Value& object;
  size_t found = 0;
  template <class T>
  void operator()(std::string_view name, T&) {
    if (object.find(name) != object.end()) ++found;
  }
};

struct Reader {
  const Value& object;
  const Path* at;
  std::string& error;
  template <class T>
  void operator()(std::string_view name, T& field) {
    if (!error.empty()) return;
    auto it = object.find(name);
    if (it == object.end()) return;  // missing: keep what the field holds
    Path here{at, name};
    Read(*it, field, &here, error);
  }
};

template <class T>
bool Read(const Value& in, T& out, const Path* at, std::string& error) {
  if constexpr (std::is_same_v<T, bool>) {
    return ReadBool(in, out, at, error);
  } else if constexpr (std::is_same_v<T, int>) {
    return ReadInt(in, out, at, error);
  } else if constexpr (std::is_same_v<T, float>) {
    return ReadFloat(in, out, at, error);
  } else if constexpr (std::is_same_v<T, double>) {
    return ReadDouble(in, out, at, error);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return ReadString(in, out, at, error);
  } else if constexpr (std::is_same_v<T, Vector3>) {
    if (!ExpectKind(in, true, at, error)) return false;
    Vector3 v = out;
    const std::pair<const char*, float*> parts[] = {{"x", &v.x}, {"y", &v.y}, {"z", &v.z}};
    for (auto [name, component] : parts) {
      auto it = in.find(name);
      Path here{at, name};
      if (it != in.end() && !ReadFloat(*it, *component, &here, error)) return false;
    }
    out = v;
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!ExpectKind(in, false, at, error)) return false;
    T items;
    items.reserve(in.size());
    size_t i = 0;
    for (const Value& item : in) {
      Path here{at, {}, i++};
      typename T::value_type element{};
      if (!Read(item, element, &here, error)) return false;
      items.push_back(std::move(element));
    }
    out = std::move(items);
    return true;
  } else if constexpr (Record<T>) {
    if (!ExpectKind(in, true, at, error)) return false;
    Reader reader{in, at, error};
    out.Fields(reader);
    return error.empty();
  } else {
    static_assert(kUnsupported<T>,
                  "JSON records hold int, bool, float, double, std::string, "
                  "Vector3, records and std::vector of those");
  }
}

}  // namespace json_detail

namespace Json {

// Deeper nesting than this is refused before parsing; the game's records nest three levels.
inline constexpr int kMaxDepth = 64;

// Any JSON text as a value, for readers of free-form files (key -> value maps). The same
// refusals as FromJson: not JSON, a number too large, nesting deeper than kMaxDepth (which
// would otherwise exhaust the stack of whatever walks the value later, printing included).
inline JsonResult Parse(std::string_view text, nlohmann::ordered_json& out) {
  return json_detail::Parse(text, out);
}

template <json_detail::Record R>
std::string ToJson(const R& record) {
  json_detail::Value root;
  json_detail::Write(record, root, nullptr);
  return json_detail::Dump(root);
}

// `knownFields`, when given, is set to how many of the record's fields the text named (0 for a
// text that is an object of unknown keys only, such as {} or {"foo": 1}).
template <json_detail::Record R>
JsonResult FromJson(std::string_view text, R& record, size_t* knownFields = nullptr) {
  json_detail::Value root;
  if (JsonResult parsed = json_detail::Parse(text, root); !parsed) return parsed;
  R filled = record;  // only a complete read replaces the record
  std::string error;
  if (!json_detail::Read(root, filled, nullptr, error)) return JsonResult::Failure(error);
  if (knownFields) {
    json_detail::KnownFields count{root};
    filled.Fields(count);
    *knownFields = count.found;
  }
  record = std::move(filled);
  return {};
}

}  // namespace Json
}  // namespace engine

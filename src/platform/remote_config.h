// The remote config service of the app analytics SDK: values held on a service, fetched on
// request, made active on request, read by key.
//
// Values live in three layers: fetched (the last successful fetch, not yet in use), active (what
// reads see) and in-app defaults. A read answers from the active values (origin Remote), else
// from the defaults (origin Default), else with the empty value of its type: false, 0, 0.0 or
// an empty text (origin Absent). Values are texts underneath and are converted on read.
//
// What callers may rely on:
//  - FetchAsync and Activate may be called from any thread; their tasks are settled at
//    most once, on the main thread, and (the missing implementation apart) never inside the call.
//  - A fetch completes when it brought values (or answered from a cache younger than its cache
//    expiration). It faults when the service throttled it or it failed (network, time-out);
//    info() then tells which and until when. A fetch asked for while another is under way shares
//    that one's answer. A fetch still open when the service goes away is canceled.
//  - Activate completes with true when the active values changed.
//  - Times in FetchInfo are game seconds since the launch started (the engine's one clock).
//  - SetDefaults, info and reads: main thread only.
//  - Install/Get/ResetForLaunch: see platform/sdk_slot.h. With nothing installed, Get() returns
//    an implementation that logs once that the SDK is missing, fails every fetch, activates
//    nothing and reads empty values.
#pragma once

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/float_text.h"
#include "engine/log.h"
#include "engine/main_thread_queue.h"
#include "platform/sdk_slot.h"

namespace platform {

enum class ValueOrigin { Absent, Default, Remote };
enum class FetchStatus { NoFetchYet, Success, Failure, Pending };
enum class FetchFailure { None, Throttled, Error };

inline const char* ToString(ValueOrigin origin) {
  switch (origin) {
    case ValueOrigin::Absent:
      return "absent";
    case ValueOrigin::Default:
      return "default";
    case ValueOrigin::Remote:
      return "remote";
  }
  return "absent";
}

struct FetchInfo {
  FetchStatus lastFetchStatus = FetchStatus::NoFetchYet;
  // Set when lastFetchStatus is Failure.
  FetchFailure lastFetchFailure = FetchFailure::None;
  // When the last successful fetch was answered; 0 before the first.
  double fetchTime = 0;
  // Until when the service refuses fetches, after a throttled one; 0 when it never throttled.
  double throttledEndTime = 0;
  // What went wrong with the last failed fetch, for the log.
  std::string lastError;
};

// An in-app default, kept as the same text a fetched value would be.
struct ConfigDefault {
  ConfigDefault(bool b) : text(b ? "true" : "false") {}
  template <std::integral I>
  requires(!std::same_as<I, bool>) ConfigDefault(I n) : text(std::to_string(n)) {}
  ConfigDefault(double d) { text = engine::ShortestText(d); }
  ConfigDefault(std::string s) : text(std::move(s)) {}
  ConfigDefault(const char* s) : text(s) {}
  std::string text;
};

// One value as read. Conversions that do not fit the text log a warning and give the empty
// value of the type.
class RemoteValue {
 public:
  RemoteValue() = default;
  RemoteValue(std::string key, std::string text, ValueOrigin origin)
      : key_(std::move(key)), text_(std::move(text)), origin_(origin) {}

  const std::string& key() const { return key_; }
  ValueOrigin origin() const { return origin_; }

  // "true"/"false", "1"/"0", "yes"/"no", "on"/"off" in any case; an empty text is false.
  // `fallback` is what a value that does not fit gives (after the warning), and what an absent
  // value gives.
  bool AsBool(bool fallback = false) const {
    if (origin_ == ValueOrigin::Absent) return fallback;
    if (auto b = ParseBool(text_)) return *b;
    Mismatch("a true/false value", fallback ? "true" : "false");
    return fallback;
  }
  // Whole numbers; a real number is cut toward zero when it fits.
  int64_t AsLong(int64_t fallback = 0) const {
    if (origin_ == ValueOrigin::Absent) return fallback;
    if (auto n = ParseLong(text_)) return *n;
    Mismatch("a whole number", std::to_string(fallback));
    return fallback;
  }
  double AsDouble(double fallback = 0.0) const {
    if (origin_ == ValueOrigin::Absent) return fallback;
    if (auto d = ParseDouble(text_)) return *d;
    Mismatch("a number", ConfigDefault(fallback).text);
    return fallback;
  }
  const std::string& AsString() const { return text_; }

  static std::optional<bool> ParseBool(std::string_view text) {
    auto is = [&](std::string_view word) {
      if (text.size() != word.size()) return false;
      for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
      }
      return true;
    };
    if (text.empty() || is("false") || is("0") || is("no") || is("off")) return false;
    if (is("true") || is("1") || is("yes") || is("on")) return true;
    return std::nullopt;
  }
  static std::optional<int64_t> ParseLong(std::string_view text) {
    int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return n;
    auto d = ParseDouble(text);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (d && *d > -9223372036854775808.0 && *d < 9223372036854775808.0)
      return static_cast<int64_t>(*d);
    return std::nullopt;
  }
  static std::optional<double> ParseDouble(std::string_view text) {
    std::optional<double> d = engine::ParseDouble(text);
    if (d && std::isfinite(*d)) return d;
    return std::nullopt;
  }

 private:
  void Mismatch(const char* wanted, const std::string& used) const {
    engine::Debug::LogWarning("Remote config value '" + key_ + "' = \"" + text_ + "\" is not " +
                              wanted + "; using " + used + ".");
  }
  std::string key_;
  std::string text_;
  ValueOrigin origin_ = ValueOrigin::Absent;
};

class RemoteConfig {
 public:
  virtual ~RemoteConfig() = default;

  // Replaces the in-app defaults.
  virtual void SetDefaults(const std::map<std::string, ConfigDefault>& defaults) = 0;
  virtual engine::Task<void> FetchAsync(double cacheExpirationSeconds) = 0;
  virtual engine::Task<bool> Activate() = 0;
  virtual FetchInfo info() const = 0;
  virtual RemoteValue GetValue(std::string_view key) const = 0;

  // Reads by key; a value that does not fit the type logs a warning and gives the type's empty
  // value (false, 0, 0.0).
  bool GetBool(std::string_view key) const { return GetValue(key).AsBool(); }
  int64_t GetLong(std::string_view key) const { return GetValue(key).AsLong(); }
  double GetDouble(std::string_view key) const { return GetValue(key).AsDouble(); }
  std::string GetString(std::string_view key) const { return GetValue(key).AsString(); }
  // The same reads with the caller's fallback for a key the service does not hold (origin
  // Absent) or a value that does not fit (warned), so a setting can keep its current value.
  bool GetBool(std::string_view key, bool fallback) const {
    RemoteValue v = GetValue(key);
    return v.origin() == ValueOrigin::Absent ? fallback : v.AsBool(fallback);
  }
  int64_t GetLong(std::string_view key, int64_t fallback) const {
    RemoteValue v = GetValue(key);
    return v.origin() == ValueOrigin::Absent ? fallback : v.AsLong(fallback);
  }
  double GetDouble(std::string_view key, double fallback) const {
    RemoteValue v = GetValue(key);
    return v.origin() == ValueOrigin::Absent ? fallback : v.AsDouble(fallback);
  }

  static void Install(std::unique_ptr<RemoteConfig> implementation) {
    detail::SdkSlot<RemoteConfig>::Install(std::move(implementation));
  }
  static RemoteConfig& Get();
  static bool IsInstalled() { return detail::SdkSlot<RemoteConfig>::Installed() != nullptr; }
  static void ResetForLaunch() { detail::SdkSlot<RemoteConfig>::Reset(); }
};

namespace detail {
class MissingRemoteConfig final : public RemoteConfig {
 public:
  void SetDefaults(const std::map<std::string, ConfigDefault>&) override { Warn(); }
  engine::Task<void> FetchAsync(double) override {
    Warn();
    engine::TaskSource<void> source;
    source.SetError("The remote config service is not installed.");
    return source.task();
  }
  engine::Task<bool> Activate() override {
    Warn();
    engine::TaskSource<bool> source;
    source.SetResult(false);
    return source.task();
  }
  FetchInfo info() const override {
    FetchInfo info;
    info.lastFetchStatus = FetchStatus::Failure;
    info.lastFetchFailure = FetchFailure::Error;
    info.lastError = "The remote config service is not installed.";
    return info;
  }
  RemoteValue GetValue(std::string_view key) const override {
    Warn();
    return RemoteValue(std::string(key), {}, ValueOrigin::Absent);
  }

 private:
  static void Warn() { WarnMissing<RemoteConfig>("remote config"); }
};
}  // namespace detail

inline RemoteConfig& RemoteConfig::Get() {
  if (RemoteConfig* installed = detail::SdkSlot<RemoteConfig>::Installed()) return *installed;
  static detail::MissingRemoteConfig missing;
  return missing;
}

}  // namespace platform

// The remote config service of the app analytics SDK: values held on a service, fetched on
// request, made active on request, read by key.
//
// Values live in three layers: fetched (the last successful fetch, not yet in use), active (what
// reads see) and in-app defaults. A read answers from the active values (source Remote), else
// from the defaults (source Default), else with the static value of its type: false, 0, 0.0 or
// an empty text (source Static). Values are texts underneath and are converted on read.
//
// What callers may rely on:
//  - FetchAsync and ActivateAsync may be called from any thread; their tasks are settled at
//    most once, on the main thread, and (the missing implementation apart) never inside the call.
//  - A fetch completes when it brought values (or answered from a cache younger than its cache
//    expiration). It faults when the service throttled it or it failed (network, time-out);
//    info() then tells which and until when. A fetch asked for while another is under way shares
//    that one's answer. A fetch still open when the service goes away is canceled.
//  - ActivateAsync completes with true when the active values changed.
//  - Times in FetchInfo are game seconds since the launch started (the engine's one clock).
//  - SetDefaults, info and reads: main thread only.
//  - Install/Get/ResetForLaunch: see platform/sdk_slot.h. With nothing installed, Get() returns
//    an implementation that logs once that the SDK is missing, fails every fetch, activates
//    nothing and reads static values.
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

#include "engine/log.h"
#include "engine/main_thread_queue.h"
#include "platform/sdk_slot.h"

namespace platform {

enum class ValueSource { Static, Default, Remote };
enum class LastFetchStatus { NoFetchYet, Success, Failure, Pending };
enum class FetchFailureReason { None, Throttled, Error };

inline const char* ToString(ValueSource source) {
  switch (source) {
    case ValueSource::Static:
      return "static";
    case ValueSource::Default:
      return "default";
    case ValueSource::Remote:
      return "remote";
  }
  return "static";
}

struct FetchInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::NoFetchYet;
  // Set when lastFetchStatus is Failure.
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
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
  ConfigDefault(double d) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    text.assign(buffer, ec == std::errc() ? end : buffer);
  }
  ConfigDefault(std::string s) : text(std::move(s)) {}
  ConfigDefault(const char* s) : text(s) {}
  std::string text;
};

// One value as read. Conversions that do not fit the text log a warning and give the static
// value of the type.
class ConfigValue {
 public:
  ConfigValue() = default;
  ConfigValue(std::string key, std::string text, ValueSource source)
      : key_(std::move(key)), text_(std::move(text)), source_(source) {}

  const std::string& key() const { return key_; }
  ValueSource source() const { return source_; }

  // "true"/"false", "1"/"0", "yes"/"no", "on"/"off" in any case; an empty text is false.
  // `fallback` is what a value that does not fit gives (after the warning), and what a static
  // value gives.
  bool AsBool(bool fallback = false) const {
    if (source_ == ValueSource::Static) return fallback;
    if (auto b = ParseBool(text_)) return *b;
    Mismatch("a true/false value", fallback ? "true" : "false");
    return fallback;
  }
  // Whole numbers; a real number is cut toward zero when it fits.
  int64_t AsLong(int64_t fallback = 0) const {
    if (source_ == ValueSource::Static) return fallback;
    if (auto n = ParseLong(text_)) return *n;
    Mismatch("a whole number", std::to_string(fallback));
    return fallback;
  }
  double AsDouble(double fallback = 0.0) const {
    if (source_ == ValueSource::Static) return fallback;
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
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(d))
      return d;
    return std::nullopt;
  }

 private:
  void Mismatch(const char* wanted, const std::string& used) const {
    engine::Debug::LogWarning("Remote config value '" + key_ + "' = \"" + text_ + "\" is not " +
                              wanted + "; using " + used + ".");
  }
  std::string key_;
  std::string text_;
  ValueSource source_ = ValueSource::Static;
};

class RemoteConfig {
 public:
  virtual ~RemoteConfig() = default;

  // Replaces the in-app defaults.
  virtual void SetDefaults(const std::map<std::string, ConfigDefault>& defaults) = 0;
  virtual engine::Task<void> FetchAsync(double cacheExpirationSeconds) = 0;
  virtual engine::Task<bool> ActivateAsync() = 0;
  virtual FetchInfo info() const = 0;
  virtual ConfigValue GetValue(std::string_view key) const = 0;

  // Reads by key; a value that does not fit the type logs a warning and gives the type's static
  // value (false, 0, 0.0).
  bool GetBool(std::string_view key) const { return GetValue(key).AsBool(); }
  int64_t GetLong(std::string_view key) const { return GetValue(key).AsLong(); }
  double GetDouble(std::string_view key) const { return GetValue(key).AsDouble(); }
  std::string GetString(std::string_view key) const { return GetValue(key).AsString(); }
  // The same reads with the caller's fallback for a key the service does not hold (static
  // source) or a value that does not fit (warned), so a setting can keep its current value.
  bool GetBool(std::string_view key, bool fallback) const {
    ConfigValue v = GetValue(key);
    return v.source() == ValueSource::Static ? fallback : v.AsBool(fallback);
  }
  int64_t GetLong(std::string_view key, int64_t fallback) const {
    ConfigValue v = GetValue(key);
    return v.source() == ValueSource::Static ? fallback : v.AsLong(fallback);
  }
  double GetDouble(std::string_view key, double fallback) const {
    ConfigValue v = GetValue(key);
    return v.source() == ValueSource::Static ? fallback : v.AsDouble(fallback);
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
  engine::Task<bool> ActivateAsync() override {
    Warn();
    engine::TaskSource<bool> source;
    source.SetResult(false);
    return source.task();
  }
  FetchInfo info() const override {
    FetchInfo info;
    info.lastFetchStatus = LastFetchStatus::Failure;
    info.lastFetchFailureReason = FetchFailureReason::Error;
    info.lastError = "The remote config service is not installed.";
    return info;
  }
  ConfigValue GetValue(std::string_view key) const override {
    Warn();
    return ConfigValue(std::string(key), {}, ValueSource::Static);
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

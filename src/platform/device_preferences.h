// The device's application preferences: a small key-value store of the operating system, shared
// by the SDKs of the app (the consent SDK writes its outcome there, the ad SDKs read it). It is
// not the game's preference store, and the game only reads what the SDKs left in it.
//
// What callers may rely on:
//  - Integer and text values by key, and a presence test; a read of a missing key (or of a key
//    holding the other type) gives the caller's default.
//  - A write is visible to every later read at once. Main thread only.
//  - Install/Get/ResetForLaunch: see platform/sdk_slot.h. With nothing installed, Get() returns
//    an empty store that logs once and keeps nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/sdk_slot.h"

namespace platform {

class DevicePreferences {
 public:
  virtual ~DevicePreferences() = default;

  virtual bool HasKey(std::string_view key) const = 0;
  virtual int64_t GetInt(std::string_view key, int64_t defaultValue = 0) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
  virtual void SetInt(std::string_view key, int64_t value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;

  static void Install(std::unique_ptr<DevicePreferences> implementation) {
    detail::SdkSlot<DevicePreferences>::Install(std::move(implementation));
  }
  static DevicePreferences& Get();
  static bool IsInstalled() { return detail::SdkSlot<DevicePreferences>::Installed() != nullptr; }
  static void ResetForLaunch() { detail::SdkSlot<DevicePreferences>::Reset(); }
};

namespace detail {
class MissingDevicePreferences final : public DevicePreferences {
 public:
  bool HasKey(std::string_view) const override { return Warn(), false; }
  int64_t GetInt(std::string_view, int64_t defaultValue) const override {
    return Warn(), defaultValue;
  }
  std::string GetString(std::string_view, std::string_view defaultValue) const override {
    return Warn(), std::string(defaultValue);
  }
  void SetInt(std::string_view, int64_t) override { Warn(); }
  void SetString(std::string_view, std::string_view) override { Warn(); }
  void DeleteKey(std::string_view) override { Warn(); }

 private:
  static void Warn() { WarnMissing<DevicePreferences>("device preferences"); }
};
}  // namespace detail

inline DevicePreferences& DevicePreferences::Get() {
  if (DevicePreferences* installed = detail::SdkSlot<DevicePreferences>::Installed())
    return *installed;
  static detail::MissingDevicePreferences missing;
  return missing;
}

}  // namespace platform

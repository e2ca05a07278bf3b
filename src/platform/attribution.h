// The attribution SDK: the user's data-sharing choices for partners, and ad revenue.
//
// What callers may rely on:
//  - Initialize() starts the SDK. Records tracked before it are held, in order, and sent when it
//    is called (the consent outcome may come before the app has started the SDK).
//  - Records are plain values; the SDK copies what it needs, so a record may be reused.
//  - Calls keep their order. Call on the main thread; a call from another thread is handed to
//    the main thread and sent from there.
//  - A record the SDK cannot use (no source, a revenue that is not a finite number) is dropped
//    with a warning.
//  - Install/Get/ResetForLaunch: see platform/sdk_slot.h. With nothing installed, Get() returns
//    an implementation that logs once that the SDK is missing and drops every call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk_slot.h"

namespace platform {

// Data-sharing choices. Sharing itself can be left unset and only granular options given.
struct DataSharingRecord {
  struct Option {
    std::string partner;
    std::string key;
    std::string value;
  };

  DataSharingRecord() = default;
  explicit DataSharingRecord(bool sharingEnabled) : enabled(sharingEnabled) {}

  DataSharingRecord& SetPartnerValue(std::string partner, std::string key, std::string value) {
    options.push_back({std::move(partner), std::move(key), std::move(value)});
    return *this;
  }

  std::optional<bool> enabled;
  std::vector<Option> options;  // in the order added
};

// One paid ad impression, for the attribution of revenue.
struct AdRevenueRecord {
  AdRevenueRecord() = default;
  explicit AdRevenueRecord(std::string sourceName) : source(std::move(sourceName)) {}

  AdRevenueRecord& SetRevenue(double amount, std::string currencyCode) {
    revenue = amount;
    currency = std::move(currencyCode);
    return *this;
  }
  AdRevenueRecord& SetNetwork(std::string name) {
    network = std::move(name);
    return *this;
  }
  AdRevenueRecord& SetUnit(std::string name) {
    unit = std::move(name);
    return *this;
  }
  AdRevenueRecord& SetPlacement(std::string name) {
    placement = std::move(name);
    return *this;
  }

  std::string source;
  std::optional<double> revenue;
  std::string currency;
  std::optional<std::string> network;
  std::optional<std::string> unit;
  std::optional<std::string> placement;
};

class Attribution {
 public:
  virtual ~Attribution() = default;

  virtual void Initialize() = 0;
  virtual bool initialized() const = 0;
  virtual void RecordDataSharing(const DataSharingRecord& record) = 0;
  virtual void RecordAdRevenue(const AdRevenueRecord& record) = 0;

  static void Install(std::unique_ptr<Attribution> implementation) {
    detail::SdkSlot<Attribution>::Install(std::move(implementation));
  }
  static Attribution& Get();
  static bool IsInstalled() { return detail::SdkSlot<Attribution>::Installed() != nullptr; }
  static void ResetForLaunch() { detail::SdkSlot<Attribution>::Reset(); }
};

namespace detail {
class MissingAttribution final : public Attribution {
 public:
  void Initialize() override { Warn(); }
  bool initialized() const override { return false; }
  void RecordDataSharing(const DataSharingRecord&) override { Warn(); }
  void RecordAdRevenue(const AdRevenueRecord&) override { Warn(); }

 private:
  static void Warn() { WarnMissing<Attribution>("attribution"); }
};
}  // namespace detail

inline Attribution& Attribution::Get() {
  if (Attribution* installed = detail::SdkSlot<Attribution>::Installed()) return *installed;
  static detail::MissingAttribution missing;
  return missing;
}

}  // namespace platform

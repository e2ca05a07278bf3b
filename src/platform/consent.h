// The consent SDK: asks whether the user's consent is needed, loads the consent form and shows
// it over the game. The user's choices end up in the device's application preferences
// (platform/device_preferences.h) under the transparency-and-consent keys below.
//
// What callers may rely on:
//  - Every answer (update, load, dismissal) comes once, on the main thread, after the call has
//    returned, never inside it.
//  - UpdateConsentInfo answers with the status, or with an error (the status then stays
//    as it was). A consent already obtained on this device answers Obtained and needs no form.
//  - LoadForm answers with a form, or with no form and an error.
//  - A form is shown once. Show() puts it over the game until the user dismisses it; then it
//    has written kPurposeConsentsKey (a text of '0'/'1', one per purpose, purpose 1 first) and
//    kGdprAppliesKey (1 or 0) and answers with no error. A form that cannot be shown (already
//    used, another form on screen) answers with an error instead.
//  - Debug options are honoured only for devices whose id is in the test-device list.
//  - Install/Get/ResetForLaunch: see platform/sdk_slot.h. With nothing installed, Get() returns
//    an implementation that logs once and answers every request with an error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/main_thread_queue.h"
#include "platform/sdk_slot.h"

namespace platform {

inline constexpr const char* kPurposeConsentsKey = "IABTCF_PurposeConsents";
inline constexpr const char* kGdprAppliesKey = "IABTCF_gdprApplies";

enum class ConsentStatus { Unknown, Required, NotRequired, Obtained };
enum class DebugRegion { Off, Eea, NotEea };

inline const char* ToString(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "Unknown";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Obtained:
      return "Obtained";
  }
  return "Unknown";
}

struct ConsentError {
  int code = 0;
  std::string message;
};
// "message (code N)", for log lines.
inline std::string ToString(const ConsentError& error) {
  return error.message + " (code " + std::to_string(error.code) + ")";
}

struct ConsentDebugOptions {
  DebugRegion region = DebugRegion::Off;
  std::vector<std::string> testDeviceIds;
};

struct ConsentRequest {
  bool underAgeOfConsent = false;
  std::optional<ConsentDebugOptions> debugOptions;
};

using ConsentUpdateCallback =
    std::function<void(ConsentStatus status, const std::optional<ConsentError>& error)>;
using ConsentDismissCallback = std::function<void(const std::optional<ConsentError>& error)>;

class ConsentForm {
 public:
  virtual ~ConsentForm() = default;
  virtual void Show(ConsentDismissCallback onDismissed) = 0;
};

using ConsentLoadCallback = std::function<void(std::shared_ptr<ConsentForm> form,
                                               const std::optional<ConsentError>& error)>;

class Consent {
 public:
  virtual ~Consent() = default;

  virtual void UpdateConsentInfo(const ConsentRequest& parameters,
                                 ConsentUpdateCallback onAnswer) = 0;
  virtual ConsentStatus consentStatus() const = 0;
  // True after an update that found a form for this user.
  virtual bool IsConsentFormAvailable() const = 0;
  virtual void LoadForm(ConsentLoadCallback onAnswer) = 0;

  static void Install(std::unique_ptr<Consent> implementation) {
    detail::SdkSlot<Consent>::Install(std::move(implementation));
  }
  static Consent& Get();
  static bool IsInstalled() { return detail::SdkSlot<Consent>::Installed() != nullptr; }
  static void ResetForLaunch() { detail::SdkSlot<Consent>::Reset(); }
};

namespace detail {
class MissingConsent final : public Consent {
 public:
  void UpdateConsentInfo(const ConsentRequest&, ConsentUpdateCallback onAnswer) override {
    Warn();
    engine::MainThreadQueue::Current().Post([onAnswer = std::move(onAnswer)] {
      if (onAnswer) onAnswer(ConsentStatus::Unknown, Error());
    });
  }
  ConsentStatus consentStatus() const override { return ConsentStatus::Unknown; }
  bool IsConsentFormAvailable() const override { return false; }
  void LoadForm(ConsentLoadCallback onAnswer) override {
    Warn();
    engine::MainThreadQueue::Current().Post([onAnswer = std::move(onAnswer)] {
      if (onAnswer) onAnswer(nullptr, Error());
    });
  }

 private:
  static ConsentError Error() { return {1, "The consent SDK is not installed."}; }
  static void Warn() { WarnMissing<Consent>("consent"); }
};
}  // namespace detail

inline Consent& Consent::Get() {
  if (Consent* installed = detail::SdkSlot<Consent>::Installed()) return *installed;
  static detail::MissingConsent missing;
  return missing;
}

}  // namespace platform

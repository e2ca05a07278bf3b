// Our consent SDK. Whether consent is needed follows the device's region (the profile's
// geography, or a debug geography for listed test devices); the form is an overlay object the
// user accepts or rejects, which writes the outcome into the device's application preferences
// (platform::DevicePreferences::Get()). The on-screen drawing is left to a hook.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/consent.h"

namespace sdk {

enum class ConsentGeography { Eea, None };

struct ConsentProfile {
  ConsentGeography geography = ConsentGeography::Eea;
  // This device's id as test-device lists name it (32 hexadecimal characters).
  std::string deviceId = "5E1D2C3B4A5F60718293A4B5C6D7E8F9";
  double answerSeconds = 0.3;  // game seconds until an update or a load answers
  std::optional<platform::ConsentError> updateError = std::nullopt;
  std::optional<platform::ConsentError> loadError = std::nullopt;
};

// Purposes our form asks for, purpose 1 first.
inline constexpr size_t kConsentPurposeCount = 11;

class ConsentSimulator;

class ConsentFormSimulator final : public platform::ConsentForm,
                                   public std::enable_shared_from_this<ConsentFormSimulator> {
 public:
  void Show(platform::ConsentDismissCallback onDismissed) override;

  bool isShowing() const { return showing_; }
  // The user's controls while it shows. False (nothing changes) when it is not showing, or when
  // `purposes` is not a text of '0' and '1'.
  bool AcceptAll();
  bool RejectAll();
  bool Choose(const std::string& purposes);

 private:
  friend class ConsentSimulator;
  struct Shared;
  explicit ConsentFormSimulator(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<Shared> shared_;
  platform::ConsentDismissCallback onDismissed_;
  bool used_ = false;
  bool showing_ = false;
};

class ConsentSimulator final : public platform::Consent {
 public:
  // Main thread.
  explicit ConsentSimulator(ConsentProfile profile = {});
  ~ConsentSimulator() override;

  void UpdateConsentInfo(const platform::ConsentRequest& parameters,
                         platform::ConsentUpdateCallback onAnswer) override;
  platform::ConsentStatus consentStatus() const override;
  bool IsConsentFormAvailable() const override;
  void LoadForm(platform::ConsentLoadCallback onAnswer) override;

  // The form on screen, if any.
  ConsentFormSimulator* showingForm() const;
  // Called with the form when one goes on screen and with nullptr when it leaves.
  void SetOverlayHook(std::function<void(ConsentFormSimulator*)> hook);
  const std::optional<platform::ConsentRequest>& lastRequest() const { return lastRequest_; }

 private:
  std::shared_ptr<ConsentFormSimulator::Shared> shared_;
  ConsentProfile profile_;
  std::optional<platform::ConsentRequest> lastRequest_;
};

}  // namespace sdk

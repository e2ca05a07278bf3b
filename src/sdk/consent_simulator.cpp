/*
 * Works out whether consent is needed, hands out forms and stores the user's choice in the device
 * preferences. The usual path is UpdateConsentInfo, LoadForm, Show, then a choice; LoadForm has no
 * form to give until an update has answered for the EEA. Answers are posted to the main-thread
 * queue instead of being called at once. The service and its forms work on one Shared object,
 * whose closed flag tells forms and late answers that the service is gone.
 */
#include "sdk/consent_simulator.h"

#include <algorithm>

#include "engine/log.h"
#include "platform/device_preferences.h"

namespace sdk {

// State held by the service and by each form it loads. While a form shows, showingOwner owns the
// form and the form owns this object, a cycle that Choose or the service's destructor must break,
// or neither would be freed.
struct ConsentFormSimulator::Shared {
  engine::MainThreadDispatcher dispatcher;
  platform::ConsentStatus status = platform::ConsentStatus::Unknown;
  bool formAvailable = false;
  ConsentFormSimulator* showing = nullptr;
  // The SDK keeps the form on screen alive, whoever else lets go of it.
  std::shared_ptr<ConsentFormSimulator> showingOwner;
  std::function<void(ConsentFormSimulator*)> hook;
  bool closed = false;
};

// ---------------------------------------------------------------- form

void ConsentFormSimulator::Show(platform::ConsentDismissCallback onDismissed) {
  std::optional<platform::ConsentError> refusal;
  if (shared_->closed)
    refusal = platform::ConsentError{4, "The consent SDK has shut down."};
  else if (used_)
    refusal = platform::ConsentError{5, "This consent form was already shown."};
  else if (shared_->showing)
    refusal = platform::ConsentError{6, "Another consent form is on screen."};
  // A refused Show changes nothing in the form, so one turned away because another was on screen
  // can be shown later.
  if (refusal) {
    shared_->dispatcher.Post([onDismissed = std::move(onDismissed), error = *refusal] {
      if (onDismissed) onDismissed(error);
    });
    return;
  }
  used_ = true;
  showing_ = true;
  onDismissed_ = std::move(onDismissed);
  shared_->showing = this;
  shared_->showingOwner = shared_from_this();
  if (shared_->hook) shared_->hook(this);
}

bool ConsentFormSimulator::AcceptAll() {
  return Choose(std::string(kConsentPurposeCount, '1'));
}
bool ConsentFormSimulator::RejectAll() {
  return Choose(std::string(kConsentPurposeCount, '0'));
}

bool ConsentFormSimulator::Choose(const std::string& purposes) {
  if (!showing_ || shared_->closed) return false;
  // all_of is true for an empty text, so that case needs its own test.
  if (purposes.empty() ||
      !std::all_of(purposes.begin(), purposes.end(), [](char c) { return c == '0' || c == '1'; })) {
    engine::Debug::LogWarning("A consent choice must be a text of 0 and 1; the form stays open.");
    return false;
  }
  // Resetting showingOwner may drop the last other reference to this form, while its members are
  // still used below.
  auto keepAlive = shared_from_this();
  auto& prefs = platform::DevicePreferences::Get();
  prefs.SetString(platform::kPurposeConsentsKey, purposes);
  prefs.SetInt(platform::kGdprAppliesKey, 1);
  showing_ = false;
  shared_->status = platform::ConsentStatus::Obtained;
  if (shared_->showing == this) {
    shared_->showing = nullptr;
    shared_->showingOwner.reset();
  }
  if (shared_->hook) shared_->hook(nullptr);
  // The answer comes after the control's press has returned, as every answer of the SDK does.
  shared_->dispatcher.Post([done = std::move(onDismissed_)] {
    if (done) done(std::nullopt);
  });
  // A moved-from std::function has no specified content, so it is cleared here.
  onDismissed_ = nullptr;
  return true;
}

// ---------------------------------------------------------------- service

ConsentSimulator::ConsentSimulator(ConsentProfile profile)
    : shared_(std::make_shared<ConsentFormSimulator::Shared>()), profile_(std::move(profile)) {
  shared_->dispatcher = engine::MainThreadQueue::Current().dispatcher();
}

ConsentSimulator::~ConsentSimulator() {
  // Forms may outlive the service and keep Shared alive, so this flag is what they check. Dropping
  // showingOwner ends the cycle with a form still on screen.
  shared_->closed = true;
  shared_->hook = nullptr;
  shared_->showing = nullptr;
  shared_->showingOwner.reset();
}

void ConsentSimulator::UpdateConsentInfo(const platform::ConsentRequest& parameters,
                                         platform::ConsentUpdateCallback onAnswer) {
  lastRequest_ = parameters;
  bool eea = profile_.geography == ConsentGeography::Eea;
  // A debug region replaces the profile's geography on a listed device alone. With a profile of
  // None, a listed id and region Eea, the user counts as in the EEA; a region other than Eea and
  // Off gives the opposite.
  if (const auto& debug = parameters.debugOptions;
      debug && debug->region != platform::DebugRegion::Off) {
    const auto& ids = debug->testDeviceIds;
    if (std::find(ids.begin(), ids.end(), profile_.deviceId) != ids.end())
      eea = debug->region == platform::DebugRegion::Eea;
    else
      engine::Debug::Log(
          "Consent debug settings ignored: this device is not a listed test device (" +
          profile_.deviceId + ").");
  }
  std::weak_ptr<ConsentFormSimulator::Shared> weak = shared_;
  auto error = profile_.updateError;
  shared_->dispatcher.PostAfter(
      profile_.answerSeconds, [weak, eea, error, onAnswer = std::move(onAnswer)] {
        auto shared = weak.lock();
        // The lock fails when nothing holds Shared any more; closed covers the case where a form
        // still does.
        if (!shared || shared->closed) return;
        if (error) {
          if (onAnswer) onAnswer(shared->status, error);
          return;
        }
        auto& prefs = platform::DevicePreferences::Get();
        if (!eea) {
          shared->status = platform::ConsentStatus::NotRequired;
          shared->formAvailable = false;
          prefs.SetInt(platform::kGdprAppliesKey, 0);
        } else {
          // Both keys are needed, as Choose writes them. A text of eleven zeros also counts as
          // obtained, since a refusal is an answer. If an update outside the EEA has set the first
          // key to 0 since then, the status is Required again.
          bool obtained = prefs.GetInt(platform::kGdprAppliesKey, 0) == 1 &&
                          !prefs.GetString(platform::kPurposeConsentsKey).empty();
          shared->status =
              obtained ? platform::ConsentStatus::Obtained : platform::ConsentStatus::Required;
          shared->formAvailable = true;
        }
        if (onAnswer) onAnswer(shared->status, std::nullopt);
      });
}

platform::ConsentStatus ConsentSimulator::consentStatus() const {
  return shared_->status;
}

bool ConsentSimulator::IsConsentFormAvailable() const {
  return shared_->formAvailable;
}

void ConsentSimulator::LoadForm(platform::ConsentLoadCallback onAnswer) {
  std::weak_ptr<ConsentFormSimulator::Shared> weak = shared_;
  auto error = profile_.loadError;
  shared_->dispatcher.PostAfter(profile_.answerSeconds, [weak, error,
                                                         onAnswer = std::move(onAnswer)] {
    auto shared = weak.lock();
    if (!shared || shared->closed || !onAnswer) return;
    if (error) return onAnswer(nullptr, error);
    // Read when the answer is due, so an update that finishes during the wait still counts.
    if (!shared->formAvailable)
      return onAnswer(nullptr,
                      platform::ConsentError{3, "No consent form is available for this user."});
    onAnswer(std::shared_ptr<ConsentFormSimulator>(new ConsentFormSimulator(shared)), std::nullopt);
  });
}

ConsentFormSimulator* ConsentSimulator::showingForm() const {
  return shared_->showing;
}

void ConsentSimulator::SetOverlayHook(std::function<void(ConsentFormSimulator*)> hook) {
  shared_->hook = std::move(hook);
}

}  // namespace sdk

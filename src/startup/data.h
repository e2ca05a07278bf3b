// The start-up manager: a persistent single instance that loads the game state, starts the
// analytics, remote-config and advertising SDKs in a fixed order, runs the user-consent flow and
// hands its outcome to the attribution SDK, and shows the app-open advert when the game comes
// back from the background. Its flag firebaseLoaded gates every app analytics event.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/launch_statics.h"
#include "platform/app_analytics.h"
#include "platform/consent.h"
#include "platform/engine.h"
#include "state/generic_singleton_class.h"

namespace game {

class Data : public GenericSingletonClass<Data> {
 public:
  // Set once the app analytics SDK's dependency check has passed; never reset in a launch. The
  // flag itself lives with the analytics forms that read it (analytics/app_ready.h).
  static std::atomic<bool>& firebaseLoaded;

  // ---- scene configuration ----
  // The consent request carries debug settings (EEA, the configured test devices).
  bool admobConsentTest = false;

  // ---- the last consent reading ----
  int AdsPersonalized = 0;
  int AdUserData = 0;

  // Start-up sequence (see Start).
  void Start() override;
  // App-open advert when the game is resumed.
  void OnApplicationPause(bool paused) override;

  // Runs the SDK start routine (InitializeSequence) again; each ad SDK is asked to start once
  // per launch, also while an earlier request is still under way.
  void StartLoadingSDKS();
  // A remote-config fetch, once the app analytics SDK is ready; nothing before.
  void FetchRemoteData();
  // Makes sure the game state and its per-launch flags exist (the loaders call it before they
  // let the next scene in).
  void LoadGameConstants();
  // Stores the consent outcome and sends it to the attribution SDK as a data-sharing record.
  void AdjustUpdateOption(const std::string& isEurArea, char isAdsPersonalized, char isAdUserData);

  // '1' when the purpose-consent text grants purposes 1, 2, 3, 4, 7, 9 and 10 (positions 0, 1,
  // 2, 3, 6, 8, 9); '0' otherwise, also for a text too short to hold them.
  static char PersonalizationFromPurposes(std::string_view purposeConsents);

  // Whether this launch has asked each ad SDK to start (a start may still be under way).
  static bool primaryStartRequested() { return primaryStartRequested_; }
  static bool secondaryStartRequested() { return secondaryStartRequested_; }

 private:
  engine::Routine InitializeSequence();
  static void OnDependencyCheck(const engine::Task<platform::DependencyStatus>& check);
  void StartConsentFlow();
  void OnConsentInfo(platform::ConsentStatus status,
                     const std::optional<platform::ConsentError>& error);
  void OnConsentFormLoaded(std::shared_ptr<platform::ConsentForm> form,
                           const std::optional<platform::ConsentError>& error);
  void OnConsentFormDismissed(const std::optional<platform::ConsentError>& error);

  std::shared_ptr<platform::ConsentForm> consentForm_;  // kept while it is on screen

  static bool primaryStartRequested_;
  static bool secondaryStartRequested_;
  static const engine::PerLaunch perLaunch_;
};

}  // namespace game

/*
 * Brings up the game's services at launch, runs the consent flow and reacts when the game is
 * resumed. Start requests the analytics dependency check, loads the saved state, schedules the ad
 * SDK routine and begins the consent flow, which then run as separate chains. A passed check asks
 * for the first remote-config fetch, whose values the ad routine and OnApplicationPause read
 * through GameConstants. The consent chain goes from status to form to dismissal and ends in
 * AdjustUpdateOption.
 */
#include "startup/data.h"

#include <array>

#include "ads/admob_ads_manager.h"
#include "ads/max_ads_manager.h"
#include "analytics/app_ready.h"
#include "platform/attribution.h"
#include "platform/device_preferences.h"
#include "platform/game_analytics.h"
#include "platform/secondary_ads.h"
#include "startup/firebase_remote.h"
#include "startup/startup_config.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace game {

std::atomic<bool>& Data::firebaseLoaded = analytics::firebaseLoaded;
bool Data::primaryStartRequested_ = false;
bool Data::secondaryStartRequested_ = false;

// Both flags return to false at each launch. Without this, a second launch in the same process
// would find them set and never ask the ad SDKs to start.
const engine::PerLaunch Data::perLaunch_{[] {
  engine::LaunchStatics::Keep("Data::primaryStartRequested", primaryStartRequested_);
  engine::LaunchStatics::Keep("Data::secondaryStartRequested", secondaryStartRequested_);
}};

void Data::Start() {
  engine::Application::SetRunInBackground(false);
  firebaseLoaded = false;
  // The check answers on a worker thread; its work is done on the main thread.
  platform::AppAnalytics::Get().CheckDependenciesAsync().ThenOnMainThread(&Data::OnDependencyCheck);
  platform::GameplayAnalytics& gameAnalytics = platform::GameplayAnalytics::Get();
  gameAnalytics.Initialize();
  gameAnalytics.SubscribeToImpressionRevenue();
  SaveDataProgress::LoadData();
  GameConstants::canShowAppOpen = true;
  // With the one-second wait inside InitializeSequence, the primary SDK is asked about 3 s after
  // this call and the secondary about 4 s.
  Invoke(&Data::StartLoadingSDKS, 3.0f);
  StartConsentFlow();
}

void Data::OnDependencyCheck(const engine::Task<platform::DependencyStatus>& check) {
  // A check that failed or was cancelled has no result to read, so it counts as Unavailable, and
  // the log line below then adds the task's own status.
  platform::DependencyStatus status =
      check.IsCompletedSuccessfully() ? check.result() : platform::DependencyStatus::Unavailable;
  if (status != platform::DependencyStatus::Available) {
    engine::Debug::LogError(
        std::string("Could not resolve all app analytics dependencies : ") +
        platform::ToString(status) +
        (check.IsCompletedSuccessfully()
             ? ""
             : std::string(" (check ") + engine::ToString(check.status()) + ")"));
  } else {
    firebaseLoaded = true;
    if (FirebaseRemote::Instance)
      FirebaseRemote::Instance->FetchDataAsync();
    else
      engine::Debug::LogWarning("No remote config receiver is loaded; the first fetch is skipped.");
  }
  platform::AppAnalytics::Get().SetCollectionEnabled(true);
}

void Data::StartLoadingSDKS() {
  StartCoroutine(InitializeSequence());
}

engine::Routine Data::InitializeSequence() {
  // A start request stays under way until the SDK reports it has started; asking again before
  // that would set the ad formats up once more, so each SDK is asked once per launch.
  if (GameConstants::Instance().canShowAd && !GameConstants::isMaxInitialized &&
      !primaryStartRequested_) {
    primaryStartRequested_ = true;
    MaxAdsManager::Instance()->InitializeMaxAds();
  }
  // canShowAd is read again after the wait, so a remote value that arrives in between can still
  // hold back the secondary SDK after the primary one was requested.
  co_await engine::Seconds(1.0);
  if (GameConstants::Instance().canShowAd && !GameConstants::isAdmobInitialized &&
      !secondaryStartRequested_) {
    secondaryStartRequested_ = true;
    // The ad formats are set up from the start report, not right after the request. The flag is
    // raised before InitializeAdmobAds, so a repeated report returns at the first line.
    platform::SecondaryAds::Get().Start([] {
      if (GameConstants::isAdmobInitialized) return;  // an SDK that reports its start twice
      GameConstants::isAdmobInitialized = true;
      AdmobAdsManager::Instance()->InitializeAdmobAds();
    });
  }
}

void Data::FetchRemoteData() {
  if (!firebaseLoaded) return;
  if (FirebaseRemote::Instance)
    FirebaseRemote::Instance->FetchDataAsync();
  else
    engine::Debug::LogWarning("No remote config receiver is loaded; the fetch is skipped.");
}

void Data::LoadGameConstants() {
  GameConstants::Instance();
}

void Data::OnApplicationPause(bool paused) {
  if (paused) return;
  const GameConstants& gc = GameConstants::Instance();
  // Remote values can change OffAds during a launch, so the conditions are read afresh at each
  // resume.
  if (GameConstants::canShowAppOpen && !gc.AdsRemoved && GameConstants::isMaxInitialized &&
      !gc.OffAds)
    MaxAdsManager::ShowAdIfReady();
}

// ---------------------------------------------------------------- consent

char Data::PersonalizationFromPurposes(std::string_view purposeConsents) {
  // Positions count from 0, so position 6 stands for purpose 7; purposes 5, 6 and 8 are not looked
  // at. "1111001011" gives '1', while "111100101" gives '0' because it has nine characters and
  // position 9 is past its end.
  static constexpr std::array<size_t, 7> kNeeded = {0, 1, 2, 3, 6, 8, 9};
  if (purposeConsents.empty()) return '0';
  for (size_t position : kNeeded)
    if (position >= purposeConsents.size() || purposeConsents[position] != '1') return '0';
  return '1';
}

void Data::StartConsentFlow() {
  platform::ConsentRequest request;
  if (admobConsentTest) {
    platform::ConsentDebugOptions debug;
    debug.region = platform::DebugRegion::Eea;
    debug.testDeviceIds = StartupConfig::LoadShipped().consentTestDeviceIds;
    request.debugOptions = std::move(debug);
  }
  // The callback holds this reference instead of a bare this, because the answer may come after
  // the object is destroyed; get() then yields null and the answer is dropped.
  engine::Ref<Data> self(this);
  platform::Consent::Get().UpdateConsentInfo(
      request,
      [self](platform::ConsentStatus status, const std::optional<platform::ConsentError>& error) {
        if (Data* data = self.get()) data->OnConsentInfo(status, error);
      });
}

void Data::OnConsentInfo(platform::ConsentStatus status,
                         const std::optional<platform::ConsentError>& error) {
  if (error) {
    engine::Debug::LogError("Consent information update failed : " + platform::ToString(*error));
    return;
  }
  // Stopping here or on an error above means AdjustUpdateOption is not reached, so AdsPersonalized
  // and AdUserData keep their values and no record is sent.
  if (status != platform::ConsentStatus::Required) {
    engine::Debug::Log(std::string("Consent status ") + platform::ToString(status) +
                       "; no consent form is needed.");
    return;
  }
  engine::Ref<Data> self(this);
  platform::Consent::Get().LoadForm([self](std::shared_ptr<platform::ConsentForm> form,
                                           const std::optional<platform::ConsentError>& loadError) {
    if (Data* data = self.get()) data->OnConsentFormLoaded(std::move(form), loadError);
  });
}

void Data::OnConsentFormLoaded(std::shared_ptr<platform::ConsentForm> form,
                               const std::optional<platform::ConsentError>& error) {
  engine::Debug::Log("Show Form");
  // The form pointer decides, not the error: a null form without an error is still reported, as
  // "no form".
  if (!form) {
    engine::Debug::LogError("The consent form could not be loaded : " +
                            (error ? platform::ToString(*error) : std::string("no form")));
    return;
  }
  consentForm_ = form;
  engine::Ref<Data> self(this);
  form->Show([self](const std::optional<platform::ConsentError>& dismissError) {
    if (Data* data = self.get()) data->OnConsentFormDismissed(dismissError);
  });
}

void Data::OnConsentFormDismissed(const std::optional<platform::ConsentError>& error) {
  consentForm_.reset();
  if (error) {
    engine::Debug::LogError("The consent form closed with an error : " +
                            platform::ToString(*error));
    return;
  }
  engine::Debug::Log("Dismissed Form");
  platform::DevicePreferences& prefs = platform::DevicePreferences::Get();
  std::string purposes = prefs.GetString(platform::kPurposeConsentsKey, "");
  int64_t gdprApplies = prefs.GetInt(platform::kGdprAppliesKey, 0);
  for (char c : purposes) engine::Debug::Log(std::string(1, c));
  char personalization = PersonalizationFromPurposes(purposes);
  // One reading of the purposes serves as both answers, so ad personalisation and ad user data are
  // granted or refused together.
  AdjustUpdateOption(std::to_string(gdprApplies), personalization, personalization);
}

void Data::AdjustUpdateOption(const std::string& isEurArea, char isAdsPersonalized,
                              char isAdUserData) {
  // Any character other than '1' counts as a refusal. The record below is built from these stored
  // numbers, so the fields and the values sent agree.
  AdUserData = isAdUserData == '1' ? 1 : 0;
  AdsPersonalized = isAdsPersonalized == '1' ? 1 : 0;
  platform::DataSharingRecord record;  // sharing itself left unset
  record.SetPartnerValue("google_dma", "eea", isEurArea);
  record.SetPartnerValue("google_dma", "ad_personalization", std::to_string(AdsPersonalized));
  record.SetPartnerValue("google_dma", "ad_user_data", std::to_string(AdUserData));
  platform::Attribution::Get().RecordDataSharing(record);
}

}  // namespace game

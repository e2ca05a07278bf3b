// The consent simulator's flow and the device preferences it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/device_preferences.h"
#include "sdk/consent_simulator.h"
#include "sdk/device_preferences_store.h"
#include "sdk/scripted_sdks.h"
#include "support/files.h"
#include "support/launch_fixture.h"

namespace {

using namespace platform;
using sdk::ConsentGeography;
using sdk::ConsentSimulator;

// Takes the consent simulator from update to loaded form to answer, and checks what ends up in the
// device preferences. The fixture installs a fresh store before each test, while RequestUpdate and
// Load wait out the callbacks so that a test reads as straight-line code. A test that wants a form
// calls RequestUpdate, then Load, then Show. The last two tests leave the simulator out: one opens
// a store directly on a damaged file, the other answers a scripted consent by hand.
class ConsentTest : public testing_support::LaunchFixture {
 protected:
  testing_support::ScratchDir scratch_{"voltlift-consent"};
  std::string FreshPath(const std::string& name) { return (scratch_ / name).string(); }

  void SetUp() override {
    LaunchFixture::SetUp();
    auto store = std::make_unique<sdk::DevicePreferencesStore>();
    // Taken before the move, since Install receives the ownership. It keeps pointing at this first
    // store, so a test that installs another must read through DevicePreferences::Get() instead.
    prefs = store.get();
    DevicePreferences::Install(std::move(store));
  }
  struct Update {
    bool answered = false;
    ConsentStatus status = ConsentStatus::Unknown;
    std::optional<ConsentError> error;
  };
  Update RequestUpdate(Consent& consent, ConsentRequest parameters = {}) {
    Update u;
    consent.UpdateConsentInfo(parameters, [&](ConsentStatus s, const auto& e) {
      u = {true, s, e};
    });
    EXPECT_FALSE(u.answered);  // never inside the call
    EXPECT_TRUE(RunUntil([&] { return u.answered; }, 120));
    return u;
  }
  // Gives null when the load fails, with the reason in error if the caller passed one. It makes no
  // update of its own, so the caller does that first.
  std::shared_ptr<ConsentForm> Load(Consent& consent,
                                    std::optional<ConsentError>* error = nullptr) {
    bool answered = false;
    std::shared_ptr<ConsentForm> form;
    consent.LoadForm([&](std::shared_ptr<ConsentForm> f, const auto& e) {
      // A separate flag, because a failed load also answers, with no form; waiting for a form
      // would then run until the limit.
      answered = true;
      form = std::move(f);
      if (error) *error = e;
    });
    EXPECT_TRUE(RunUntil([&] { return answered; }, 120));
    return form;
  }
  sdk::DevicePreferencesStore* prefs = nullptr;
};

TEST_F(ConsentTest, EeaUserIsAskedAndAcceptingWritesTheTwoKeys) {
  ConsentSimulator consent({.geography = ConsentGeography::Eea});
  std::vector<sdk::ConsentFormSimulator*> overlay;
  consent.SetOverlayHook([&](sdk::ConsentFormSimulator* f) { overlay.push_back(f); });
  auto update = RequestUpdate(consent);
  EXPECT_FALSE(update.error);
  EXPECT_EQ(update.status, ConsentStatus::Required);
  EXPECT_TRUE(consent.IsConsentFormAvailable());
  auto form = Load(consent);
  ASSERT_TRUE(form);
  bool dismissed = false;
  // Starts out holding an error, so finding it empty later proves that the callback cleared it.
  std::optional<ConsentError> dismissError{ConsentError{}};
  form->Show([&](const auto& e) {
    dismissed = true;
    dismissError = e;
  });
  form.reset();  // the SDK keeps the form on screen alive
  auto* showing = consent.showingForm();
  ASSERT_NE(showing, nullptr);
  EXPECT_TRUE(showing->isShowing());
  EXPECT_EQ(overlay, std::vector<sdk::ConsentFormSimulator*>{showing});
  // Showing the form writes no choice; only an answer does.
  EXPECT_FALSE(prefs->HasKey(kPurposeConsentsKey));
  ASSERT_TRUE(showing->AcceptAll());
  // The answer takes the form down and tells the overlay hook with a null at once, but the
  // dismissal callback waits for the next frame.
  EXPECT_EQ(consent.showingForm(), nullptr);
  EXPECT_EQ(overlay.back(), nullptr);
  EXPECT_FALSE(dismissed);
  Frames(1);
  EXPECT_TRUE(dismissed);
  EXPECT_FALSE(dismissError);
  EXPECT_EQ(prefs->GetString(kPurposeConsentsKey), "11111111111");
  // The default of -1 tells a missing key from a stored 0.
  EXPECT_EQ(prefs->GetInt(kGdprAppliesKey, -1), 1);
  EXPECT_EQ(consent.consentStatus(), ConsentStatus::Obtained);
}

TEST_F(ConsentTest, ConsentAlreadyObtainedIsNotAskedAgainOnTheNextLaunch) {
  std::string path = FreshPath("device_prefs.json");
  // Both stores are given the same path, so the second can read what the first one saved.
  DevicePreferences::Install(std::make_unique<sdk::DevicePreferencesStore>(path));
  {
    // The scope ends the first simulator and its form before the relaunch, leaving the file to
    // carry the answer over.
    ConsentSimulator consent;
    RequestUpdate(consent);
    auto form = Load(consent);
    form->Show(nullptr);
    ASSERT_TRUE(consent.showingForm()->RejectAll());
  }
  Relaunch();
  DevicePreferences::Install(std::make_unique<sdk::DevicePreferencesStore>(path));
  EXPECT_EQ(DevicePreferences::Get().GetString(kPurposeConsentsKey), "00000000000");
  ConsentSimulator consent;
  EXPECT_EQ(RequestUpdate(consent).status, ConsentStatus::Obtained);
}

TEST_F(ConsentTest, UserOutsideTheEeaIsNotAsked) {
  ConsentSimulator consent({.geography = ConsentGeography::None});
  EXPECT_EQ(RequestUpdate(consent).status, ConsentStatus::NotRequired);
  EXPECT_FALSE(consent.IsConsentFormAvailable());
  // The update alone writes this 0; no form was shown.
  EXPECT_EQ(prefs->GetInt(kGdprAppliesKey, -1), 0);
  std::optional<ConsentError> error;
  EXPECT_FALSE(Load(consent, &error));
  EXPECT_TRUE(error);
}

TEST_F(ConsentTest, DebugGeographyCountsOnlyForListedTestDevices) {
  struct Case {
    ConsentGeography region;
    DebugRegion debug;
    bool listed;
    ConsentStatus expected;
  };
  // The debug region wins only when the device is listed: a None region with debug Eea gives
  // Required if listed and NotRequired if not. Off leaves the real region in force even for a
  // listed device.
  const Case cases[] = {
      {ConsentGeography::None, DebugRegion::Eea, true, ConsentStatus::Required},
      {ConsentGeography::None, DebugRegion::Eea, false, ConsentStatus::NotRequired},
      {ConsentGeography::Eea, DebugRegion::NotEea, true, ConsentStatus::NotRequired},
      {ConsentGeography::Eea, DebugRegion::Off, true, ConsentStatus::Required},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    ConsentSimulator consent(
        {.geography = c.region, .deviceId = "AAAA0000AAAA0000AAAA0000AAAA0000"});
    ConsentRequest parameters;
    parameters.debugOptions = ConsentDebugOptions{
        c.debug,
        {"FFFF0000FFFF0000FFFF0000FFFF0000",
         c.listed ? "AAAA0000AAAA0000AAAA0000AAAA0000" : "BBBB0000BBBB0000BBBB0000BBBB0000"}};
    EXPECT_EQ(RequestUpdate(consent, parameters).status, c.expected);
  }
}

TEST_F(ConsentTest, ErrorsAndMisuseAnswerWithAnError) {
  ConsentSimulator failing({.updateError = ConsentError{2, "offline"}});
  auto update = RequestUpdate(failing);
  ASSERT_TRUE(update.error);
  EXPECT_EQ(ToString(*update.error), "offline (code 2)");
  EXPECT_EQ(update.status, ConsentStatus::Unknown);

  ConsentSimulator consent;
  RequestUpdate(consent);
  auto form = Load(consent);
  form->Show(nullptr);
  std::optional<ConsentError> second;
  Load(consent)->Show([&](const auto& e) { second = e; });  // another form is on screen
  Frames(1);
  ASSERT_TRUE(second);
  // A refused choice leaves the form up, so a valid one can still follow.
  EXPECT_FALSE(consent.showingForm()->Choose("12"));  // not a choice
  EXPECT_TRUE(consent.showingForm()->isShowing());
  ASSERT_TRUE(consent.showingForm()->Choose("1111011011"));
  std::optional<ConsentError> reused;
  form->Show([&](const auto& e) { reused = e; });  // a form shows once
  Frames(1);
  EXPECT_TRUE(reused);
  EXPECT_EQ(prefs->GetString(kPurposeConsentsKey), "1111011011");
}

TEST_F(ConsentTest, BrokenPreferencesFileIsSetAsideNotOverwritten) {
  std::string path = FreshPath("broken_prefs.json");
  // The unnamed stream closes at the end of this statement, so the text is in the file before the
  // store opens it.
  std::ofstream(path) << "{ broken";
  sdk::DevicePreferencesStore store(path);
  EXPECT_TRUE(log().Contains("is broken"));
  EXPECT_TRUE(std::filesystem::exists(path + ".broken"));
  store.SetInt(kGdprAppliesKey, 1);
  store.SetString("k", "v");
  // Opened while the first store is still alive, so each Set must already have reached the file.
  sdk::DevicePreferencesStore reread(path);
  EXPECT_EQ(reread.GetInt(kGdprAppliesKey), 1);
  EXPECT_EQ(reread.GetString("k"), "v");
  EXPECT_EQ(reread.GetInt("k", 5), 5);  // a text is not a number
}

TEST_F(ConsentTest, ScriptedConsentAnswersAsTheTestSays) {
  sdk::ScriptedConsent consent;
  std::vector<ConsentStatus> statuses;
  consent.UpdateConsentInfo({}, [&](ConsentStatus s, const auto&) { statuses.push_back(s); });
  EXPECT_TRUE(consent.updatePending());
  // Scripted answers arrive inside the Answer call, which is why no frames are run in this test.
  ASSERT_TRUE(consent.AnswerUpdate(ConsentStatus::Required));
  EXPECT_FALSE(consent.AnswerUpdate(ConsentStatus::Required));  // answered once
  std::shared_ptr<ConsentForm> loaded;
  consent.LoadForm([&](auto f, const auto&) { loaded = f; });
  ASSERT_TRUE(consent.AnswerLoad());
  ASSERT_TRUE(loaded);
  bool dismissed = false;
  loaded->Show([&](const auto& e) { dismissed = !e; });
  EXPECT_TRUE(consent.form()->isShowing());
  ASSERT_TRUE(consent.DismissForm("111", std::nullopt));
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(prefs->GetString(kPurposeConsentsKey), "111");
  // The scripted dismissal stores just the purposes string it was given.
  EXPECT_FALSE(prefs->HasKey(kGdprAppliesKey));
  EXPECT_EQ(statuses, std::vector<ConsentStatus>{ConsentStatus::Required});
}

}  // namespace

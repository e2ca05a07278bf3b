// The consent form on screen: its card comes with the form, its two buttons answer it (as a
// person's tap or a bot's press by name would), and it goes with the form.
#include "sdk/consent_overlay.h"

#include <gtest/gtest.h>

#include "engine/ui.h"
#include "platform/device_preferences.h"
#include "sdk/device_preferences_store.h"
#include "support/launch_fixture.h"

namespace {

using namespace platform;

class ConsentOverlayTest : public testing_support::LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    auto store = std::make_unique<sdk::DevicePreferencesStore>();
    prefs = store.get();
    DevicePreferences::Install(std::move(store));
    LoadScene(0, [] {});
  }
  // Updates, loads and shows a form; true once it is on screen.
  bool ShowForm(sdk::ConsentSimulator& consent) {
    bool updated = false;
    consent.UpdateConsentInfo({}, [&](ConsentStatus, const auto&) { updated = true; });
    if (!RunUntil([&] { return updated; }, 120)) return false;
    std::shared_ptr<ConsentForm> form;
    consent.LoadForm([&](std::shared_ptr<ConsentForm> f, const auto&) { form = std::move(f); });
    if (!RunUntil([&] { return form != nullptr; }, 120)) return false;
    form->Show([this](const auto& error) { dismissed = !error; });
    Frames(1);
    return consent.showingForm() != nullptr;
  }
  static bool Shown(const char* button) {
    engine::Button* b = engine::UI::FindButton(button);
    return b && b->gameObject().activeInHierarchy();
  }
  sdk::DevicePreferencesStore* prefs = nullptr;
  bool dismissed = false;
};

TEST_F(ConsentOverlayTest, EachButtonAnswersTheFormAndTheCardGoesWithIt) {
  struct Case {
    const char* button;
    const char* purposes;
  };
  for (Case c : {Case{sdk::kConsentAcceptButton, "11111111111"},
                 Case{sdk::kConsentRejectButton, "00000000000"}}) {
    SCOPED_TRACE(c.button);
    prefs->DeleteKey(kPurposeConsentsKey);
    dismissed = false;
    sdk::ConsentSimulator consent({.geography = sdk::ConsentGeography::Eea});
    sdk::InstallConsentOverlay(consent);
    EXPECT_FALSE(Shown(sdk::kConsentAcceptButton));
    ASSERT_TRUE(ShowForm(consent));
    EXPECT_TRUE(Shown(sdk::kConsentAcceptButton));
    EXPECT_TRUE(Shown(sdk::kConsentRejectButton));
    ASSERT_TRUE(engine::UI::PressButton(c.button));
    Frames(2);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(consent.showingForm(), nullptr);
    EXPECT_EQ(prefs->GetString(kPurposeConsentsKey), c.purposes);
    EXPECT_FALSE(Shown(sdk::kConsentAcceptButton));
    EXPECT_FALSE(Shown(sdk::kConsentRejectButton));
  }
}

TEST_F(ConsentOverlayTest, AFormAnsweredInCodeTakesItsCardAway) {
  sdk::ConsentSimulator consent({.geography = sdk::ConsentGeography::Eea});
  sdk::InstallConsentOverlay(consent);
  ASSERT_TRUE(ShowForm(consent));
  // Answered in code (as a bot may): the card leaves in the same frame's end.
  ASSERT_TRUE(consent.showingForm()->AcceptAll());
  Frames(1);
  EXPECT_FALSE(Shown(sdk::kConsentAcceptButton));
  EXPECT_FALSE(engine::UI::PressButton(sdk::kConsentRejectButton));
  EXPECT_EQ(prefs->GetString(kPurposeConsentsKey), "11111111111");
}

}  // namespace

// A fresh launch with the scripted SDK doubles installed, the two ad SDKs' doubles included.
#pragma once

#include <memory>

#include "sdk/install_ad_sdks.h"
#include "sdk/install_sdks.h"
#include "sdk/scripted_ads.h"
#include "startup/data.h"
#include "startup/firebase_remote.h"
#include "support/game_fixture.h"

namespace testing_support {

class StartupFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    sdks = sdk::InstallScriptedSdks();
    sdk::ScriptedAdSdks ads = sdk::InstallScriptedAdSdks();
    primary = ads.primary;
    secondary = ads.secondary;
  }

  // A scene with the persistent services, as the launch scene holds them; Data starts in the
  // next frame.
  void LoadServices(int index = 0) {
    LoadScene(index, [this] {
      engine::GameObject::Create("FirebaseRemote")->AddComponent<game::FirebaseRemote>();
      data = engine::GameObject::Create("Data")->AddComponent<game::Data>();
    });
  }

  // What the start-up manager asked of the advertising side.
  int PrimaryStarts() const { return primary->startCalls(); }
  int SecondaryStarts() const { return secondary->initializeCalls(); }
  // The secondary manager sets its formats up by loading a rewarded advert (among others).
  size_t SecondaryFormatSetUps() const {
    return secondary->LoadsOf(platform::SecondaryAdFormat::Rewarded).size();
  }
  size_t AppOpenRequests() const {
    size_t n = 0;
    for (const auto& call : primary->calls())
      n += call.format == sdk::ScriptedPrimaryAds::Format::AppOpen ? 1 : 0;
    return n;
  }

  sdk::ScriptedSdks sdks;
  sdk::ScriptedPrimaryAds* primary = nullptr;
  sdk::ScriptedSecondaryAds* secondary = nullptr;
  game::Data* data = nullptr;
};

}  // namespace testing_support

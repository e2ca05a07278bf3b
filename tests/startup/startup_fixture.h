// A fresh launch with the scripted SDK doubles installed and the ad-start slots counting what
// the start-up manager asks of the advertising side.
#pragma once

#include <functional>
#include <vector>

#include "sdk/install_sdks.h"
#include "startup/ad_starts.h"
#include "startup/data.h"
#include "startup/firebase_remote.h"
#include "support/game_fixture.h"

namespace testing_support {

class StartupFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    sdks = sdk::InstallScriptedSdks();
    game::AdStarts& ads = game::AdStarts::Current();
    ads.initializeMaxAds = [this] { ++maxStarts; };
    ads.startSecondarySdk = [this](std::function<void()> onStarted) {
      secondaryStarted.push_back(std::move(onStarted));
    };
    ads.initializeAdmobAds = [this] { ++admobInits; };
    ads.showAppOpenIfReady = [this] { ++appOpens; };
  }

  // A scene with the persistent services, as the launch scene holds them; Data starts in the
  // next frame.
  void LoadServices(int index = 0) {
    LoadScene(index, [this] {
      engine::GameObject::Create("FirebaseRemote")->AddComponent<game::FirebaseRemote>();
      data = engine::GameObject::Create("Data")->AddComponent<game::Data>();
    });
  }

  sdk::ScriptedSdks sdks;
  game::Data* data = nullptr;
  int maxStarts = 0;
  int admobInits = 0;
  int appOpens = 0;
  std::vector<std::function<void()>> secondaryStarted;
};

}  // namespace testing_support

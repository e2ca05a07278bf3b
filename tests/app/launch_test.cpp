// The one Launch: every static a class registered for its launch is back at its launch value
// when the next launch starts, whoever started the one before.
#include "launch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backend/headless/headless_backend.h"
#include "engine/launch_statics.h"
#include "engine/log.h"
#include "options.h"
#include "support/files.h"

namespace {

using engine::LaunchStatics;

// By index: making a component to hold may register a single instance, and with it an entry.
void DisturbAll() {
  for (size_t i = 0; i < LaunchStatics::Entries().size(); ++i)
    LaunchStatics::Entries()[i].disturb();
}

std::vector<std::string> NotAtLaunchValue() {
  std::vector<std::string> off;
  for (const LaunchStatics::Entry& entry : LaunchStatics::Entries())
    if (!entry.atLaunchValue()) off.push_back(entry.name);
  return off;
}

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.headless = true;
    options_.dataDir = data_.string();
    launch_.config.platform = "headless";
  }
  void TearDown() override { app::EndLaunch(); }

  // A launch that has run its first scene for a while, so the managers it makes have registered.
  // The services of the launch before (and the data directory's lock) are let go first.
  bool Played() {
    services_ = app::Services{};
    const app::Launched launched = app::Launch(launch_, options_, services_);
    if (!launched.engine) return false;
    backend::HeadlessBackend headless(*launched.engine);
    headless.Step(120);
    return true;
  }

  engine::LogCapture log_;
  testing_support::ScratchDir data_{"voltlift-launch"};
  app::Options options_;
  app::LaunchOptions launch_;
  app::Services services_;
};

TEST_F(LaunchTest, EveryRegisteredStaticStartsTheNextLaunchAtItsLaunchValue) {
  ASSERT_TRUE(Played());
  // The registry holds the game's statics, not just a few: one of each kind and folder, and a
  // single instance the launch scene made.
  std::set<std::string> names;
  for (const LaunchStatics::Entry& entry : LaunchStatics::Entries()) names.insert(entry.name);
  for (const char* name :
       {"GameConstants::instance", "GameConstants::AdsCounter", "GameConstants::canShowMaxAds",
        "SaveDataProgress::isFirstTime", "analytics::firebaseLoaded", "GameManager::inst",
        "LevelSounds::player", "FirebaseRemote::versionNumber", "MaxAdsManager::AppOpenAdUnitId",
        "UIManager::inst", "IdleManager::Instance", "ObjectPool::_instance",
        "qm_advancedCamFollow::Instance", "AdsConfig's loaded settings", "Data::Instance"})
    EXPECT_TRUE(names.count(name)) << name << " is not registered";

  // Moved off, every one of them; the reset puts each back while its objects still live.
  DisturbAll();
  for (const LaunchStatics::Entry& entry : LaunchStatics::Entries())
    EXPECT_FALSE(entry.atLaunchValue()) << entry.name << " could not be moved off";
  LaunchStatics::ResetAll();
  EXPECT_EQ(NotAtLaunchValue(), std::vector<std::string>{});

  // Moved off again and the launch ended as a killed process ends (nothing reset): the next
  // Launch finds every one at its launch value the moment its engine starts.
  DisturbAll();
  engine::Engine::EndLaunch();
  std::vector<std::string> offAtStart{"(the engine did not start)"};
  launch_.engineStarted = [&](engine::Engine&) { offAtStart = NotAtLaunchValue(); };
  ASSERT_TRUE(Played());
  EXPECT_EQ(offAtStart, std::vector<std::string>{});
}

TEST_F(LaunchTest, AFirstSceneThatIsNotRegisteredIsNoLaunchUnlessItFallsBack) {
  launch_.scene = 77;
  const app::Launched refused = app::Launch(launch_, options_, services_);
  EXPECT_EQ(refused.engine, nullptr);
  EXPECT_EQ(refused.failure, app::LaunchFailure::NoScene);
  EXPECT_FALSE(engine::Engine::HasCurrent());

  services_ = app::Services{};
  launch_.unknownSceneStartsLaunchScene = true;
  const app::Launched launched = app::Launch(launch_, options_, services_);
  ASSERT_NE(launched.engine, nullptr);
  EXPECT_EQ(engine::SceneManager::GetActiveSceneBuildIndex(), 0);
}

}  // namespace

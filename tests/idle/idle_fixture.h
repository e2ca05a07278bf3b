// A fresh launch with scripted ad SDKs, recording analytics sinks, a stand-in restart scene (3)
// and the idle scene (4) built from a layout, plus helpers to place and steer the player.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ads/max_ads_manager.h"
#include "idle/ai_character.h"
#include "idle/idle_machine.h"
#include "idle/idle_manager.h"
#include "idle/idle_rocket.h"
#include "idle/item_idle.h"
#include "idle/object_pool.h"
#include "platform/app_analytics.h"
#include "platform/game_analytics.h"
#include "platform/primary_ads.h"
#include "platform/secondary_ads.h"
#include "scenes/idle_scene.h"
#include "sdk/analytics_simulators.h"
#include "sdk/install_ad_sdks.h"
#include "sdk/scripted_ads.h"
#include "sdk/scripted_sdks.h"
#include "startup/data.h"
#include "state/game_constants.h"
#include "support/game_fixture.h"
#include "support/recorded_analytics.h"

namespace idle_test {

using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using game::GameConstants;
using PFormat = sdk::ScriptedPrimaryAds::Format;

class IdleFixture : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    primary = sdk::InstallScriptedAdSdks().primary;
    recorder = testing_support::InstallRecordedAnalytics();
    game::Data::firebaseLoaded = true;
    engine::SceneManager::RegisterScene(3, "Restart", [] { GameObject::Create("RestartScene"); });
  }

  // Builds the idle scene from `layout` (the shipped defaults unless changed) now.
  void LoadIdle(const scenes::IdleLayout& layout = {}) {
    LoadScene(scenes::kIdleScene, [layout] { scenes::BuildIdleScene(layout); });
  }

  // The primary SDK started, with adverts of both full-screen formats ready to show.
  void AdvertsReady() {
    game::MaxAdsManager::Instance()->InitializeMaxAds();
    primary->AnswerStarted();
    primary->AnswerLoad(PFormat::Interstitial, true);
    primary->AnswerLoad(PFormat::Rewarded, true);
  }
  // The rewarded advert on screen plays to its end and pays.
  void WatchRewarded() {
    primary->Displayed();
    primary->Reward();
    primary->Hidden();
  }

  game::IdleManager& Manager() { return *game::IdleManager::Instance; }
  GameObject& Player() { return *GameObject::Find("Player"); }
  game::ItemIdle& Station(int i) { return *Manager().AllItems[static_cast<size_t>(i)]; }
  game::IdleRocket& Rocket() { return *engine::FindObjectOfType<game::IdleRocket>(); }
  game::IdleMachine& Machine(const std::string& name) {
    return *GameObject::Find(name)->GetComponent<game::IdleMachine>();
  }

  // Moves the player without sweeping its volume across everything in between.
  void Teleport(Vector3 to) {
    auto* mover = Player().GetComponent<engine::CharacterController>();
    mover->SetEnabled(false);
    Player().transform().SetPosition(to);
    mover->SetEnabled(true);
    Frames(2);
  }

  // A pooled battery waiting at the final machine, as the AI character leaves them.
  GameObject* DeliverBattery() {
    GameObject* b = game::ObjectPool::_instance->GetPooledBattery();
    b->tag = "Untagged";
    b->SetActive(true);
    game::IdleMachine& final = Machine("Final");
    b->transform().SetPosition(final.NextSlotPosition());
    ++final.childIndex;
    Manager().ClearBattery(b);
    return b;
  }

  // A seed after which `draws` (the next random draws) holds; fails the test when none is found.
  static uint64_t SeedWhere(const std::function<bool()>& draws) {
    for (uint64_t s = 1; s < 100000; ++s) {
      engine::Random::InitState(s);
      if (draws()) return s;
    }
    ADD_FAILURE() << "no seed gives the wanted draws";
    return 1;
  }

  double Now() const { return engine::Time::timeAsDouble(); }

  std::shared_ptr<sdk::EventRecorder> recorder;
  sdk::ScriptedPrimaryAds* primary = nullptr;
};

}  // namespace idle_test

// The two analytics SDKs of a test launch writing into one recorder: the scripted app analytics
// SDK and the game analytics simulator, already initialised as the start-up manager would.
#pragma once

#include <memory>

#include "platform/app_analytics.h"
#include "platform/game_analytics.h"
#include "sdk/analytics_simulators.h"
#include "sdk/event_log.h"
#include "sdk/scripted_sdks.h"

namespace testing_support {

inline std::shared_ptr<sdk::EventRecorder> InstallRecordedAnalytics() {
  auto recorder = std::make_shared<sdk::EventRecorder>();
  platform::AppAnalytics::Install(std::make_unique<sdk::ScriptedAppAnalytics>(recorder));
  auto gameAnalytics = std::make_unique<sdk::GameplayAnalyticsSimulator>(recorder);
  gameAnalytics->Initialize();
  platform::GameplayAnalytics::Install(std::move(gameAnalytics));
  return recorder;
}

}  // namespace testing_support

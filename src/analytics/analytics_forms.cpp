/*
 * Turns one game report into calls on two analytics SDKs. The pair forms send the app analytics
 * event first, dropped while the readiness flag is false, then the game analytics event, which is
 * not gated. Readiness is read anew for each report and nothing is queued here, so an app event
 * raised too early is lost while its design or progression half still goes out.
 */
#include "analytics/analytics_forms.h"

#include "analytics/app_ready.h"
#include "platform/app_analytics.h"
#include "platform/game_analytics.h"

namespace game::analytics {

namespace {

bool AppReady() {
  return firebaseLoaded.load(std::memory_order_acquire);
}

std::string Join(std::string_view name, std::string_view parameter, std::string_view value) {
  std::string text(name);
  text += ": ";
  text += parameter;
  text += ": ";
  text += value;
  return text;
}

const char* AppName(Progression status) {
  switch (status) {
    case Progression::Start:
      return "Level_Start";
    case Progression::Complete:
      return "Level_End";
    case Progression::Fail:
      return "Level_Fail";
  }
  return nullptr;
}

// Leaves `out` unset when it returns false, so a caller may read it only after true;
// ProgressionOnly returns before using it.
bool ToPlatform(Progression status, platform::ProgressStatus& out) {
  switch (status) {
    case Progression::Start:
      out = platform::ProgressStatus::Start;
      return true;
    case Progression::Complete:
      out = platform::ProgressStatus::Complete;
      return true;
    case Progression::Fail:
      out = platform::ProgressStatus::Fail;
      return true;
  }
  return false;
}

}  // namespace

void AppEvent(std::string_view name, std::string_view parameter, std::string_view value) {
  if (AppReady())
    platform::AppAnalytics::Get().LogEvent(name, std::string(parameter), std::string(value));
}

void AppEvent(std::string_view name, std::string_view parameter, int value) {
  if (AppReady()) platform::AppAnalytics::Get().LogEvent(name, std::string(parameter), value);
}

void DesignPair(std::string_view name, std::string_view parameter, std::string_view value) {
  AppEvent(name, parameter, value);
  DesignOnly(Join(name, parameter, value));
}

// DesignPair("Shop", "Item", 3) logs Shop with Item = 3 as a number, then records the design text
// "Shop: Item: 3".
void DesignPair(std::string_view name, std::string_view parameter, int value) {
  AppEvent(name, parameter, value);
  DesignOnly(Join(name, parameter, std::to_string(value)));
}

void SingleDesign(std::string_view name) {
  if (AppReady()) platform::AppAnalytics::Get().LogEvent(name);
  DesignOnly(name);
}

void DesignOnly(std::string_view text) {
  platform::GameplayAnalytics::Get().RecordDesignEvent(text);
}

void ProgressionOnly(Progression status, int levelNo) {
  platform::ProgressStatus s;
  if (!ToPlatform(status, s)) return;
  platform::GameplayAnalytics::Get().RecordProgressionEvent(s, "Level_" + std::to_string(levelNo));
}

void ProgressionPair(Progression status, int levelNo) {
  const char* name = AppName(status);
  // An unknown status has to stop here: a string_view cannot be built from null, and neither half
  // may go out alone.
  if (!name) return;
  AppEvent(name, "Level", levelNo);
  ProgressionOnly(status, levelNo);
}

}  // namespace game::analytics

/*
 * Thin forwarding from the ad code to the two analytics SDKs. Bookkeeping and design events go
 * through the shared forms, while ad and revenue events call the platform singletons directly.
 * AppEvent tests the readiness flag for bookkeeping; SendRevenueEvents logs without that test, so
 * gating it is up to its caller.
 */
#include "analytics/ad_analytics.h"

#include "analytics/analytics_forms.h"
#include "analytics/app_ready.h"

namespace game::analytics {

bool AppAnalyticsReady() {
  return firebaseLoaded.load(std::memory_order_acquire);
}

void SendBookkeeping(std::string_view event, std::string parameter, const std::string& unit) {
  AppEvent(event, parameter, unit);
}

void SendAdEvent(platform::AdAction action, platform::AdType type, std::string_view sdkName,
                 std::string_view placement) {
  platform::GameplayAnalytics::Get().RecordAdEvent(action, type, sdkName, placement);
}

void SendDesignEvent(std::string_view text) {
  DesignOnly(text);
}

void SendRevenueEvents(const RevenueParameters& p) {
  const platform::AnalyticsParameter parameters[] = {
      {"ad_platform", p.adPlatform}, {"ad_source", p.adSource}, {"ad_unit_name", p.adUnitName},
      {"ad_format", p.adFormat},     {"value", p.value},        {"currency", p.currency},
  };
  platform::AppAnalytics::Get().LogEvent("ad_impression", parameters);
  platform::AppAnalytics::Get().LogEvent("paid_ad_impression", parameters);
}

double SecondaryValue(int64_t micros) {
  // A float keeps 24 significant bits, so micros above 16777216 can already round in this cast,
  // before the division.
  float value = static_cast<float>(micros) / 1000000.0f;
  return static_cast<double>(value);
}

}  // namespace game::analytics

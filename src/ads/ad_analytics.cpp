/*
 * Passes the ad managers' events on to the analytics and attribution SDKs. A paid impression takes
 * the longest path: its micros become a currency amount, which goes into two app analytics events
 * and then into an attribution record. The platform and source names come from the current ads
 * settings at the time of the report.
 */
#include "ads/ad_analytics.h"

#include "ads/ads_config.h"
#include "platform/engine.h"
#include "startup/analytics_forms.h"
#include "startup/data.h"

namespace game::ads {

bool AppAnalyticsReady() {
  // With acquire order, a thread that reads true also sees what was written before a release store
  // of the flag.
  return Data::firebaseLoaded.load(std::memory_order_acquire);
}

void SendBookkeeping(std::string_view event, std::string parameter, const std::string& unit) {
  analytics::AppEvent(event, parameter, unit);
}

void SendAdEvent(platform::AdAction action, platform::AdType type, std::string_view sdkName,
                 std::string_view placement) {
  platform::GameplayAnalytics::Get().RecordAdEvent(action, type, sdkName, placement);
}

void SendDesignEvent(std::string_view text) {
  analytics::DesignOnly(text);
}

void SendRevenueEvents(const RevenueParameters& p) {
  // One array serves both events, so their values cannot differ.
  const platform::AnalyticsParameter parameters[] = {
      {"ad_platform", p.adPlatform}, {"ad_source", p.adSource}, {"ad_unit_name", p.adUnitName},
      {"ad_format", p.adFormat},     {"value", p.value},        {"currency", p.currency},
  };
  platform::AppAnalytics::Get().LogEvent("ad_impression", parameters);
  platform::AppAnalytics::Get().LogEvent("paid_ad_impression", parameters);
}

double SecondaryValue(int64_t micros) {
  // A float holds whole numbers exactly up to 16777216, so above about 16.78 currency units the
  // micros may already be rounded before the division.
  float value = static_cast<float>(micros) / 1000000.0f;
  return static_cast<double>(value);
}

void ReportSecondaryRevenue(const std::string& paidLine, const std::string& format,
                            const std::string& loadedUnit,
                            const platform::SecondaryPaidValue& value,
                            const std::optional<platform::SecondaryServingInfo>& response) {
  const AdsReportingTexts& texts = AdsConfig::Current().reporting;
  // A negative amount stops here, before either SDK hears of it. Zero passes and is reported as 0.
  if (value.micros < 0) {
    engine::Debug::LogWarning(paidLine + " paid a negative amount; it is not reported.");
    return;
  }
  engine::Debug::Log(paidLine + " paid " + std::to_string(value.micros) + " " + value.currency +
                     ".");
  const double amount = SecondaryValue(value.micros);
  SendRevenueEvents(
      {texts.secondaryPlatform, texts.secondarySource, loadedUnit, format, amount, value.currency});

  platform::AdRevenueRecord record(texts.secondaryAttributionSource);
  record.SetRevenue(amount, value.currency);
  // The network is set when there is serving info and it names one; otherwise the record goes out
  // without it.
  if (response && response->servingNetwork) record.SetNetwork(*response->servingNetwork);
  platform::Attribution::Get().RecordAdRevenue(record);
}

}  // namespace game::ads

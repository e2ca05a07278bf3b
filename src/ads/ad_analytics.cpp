#include "ads/ad_analytics.h"

#include "platform/engine.h"
#include "startup/data.h"

namespace game::ads {

// The start-up manager's flag: set once the app analytics SDK's dependency check has passed.
bool AppAnalyticsReady() {
  return Data::firebaseLoaded.load();
}
void SetAppAnalyticsReady(bool ready) {
  Data::firebaseLoaded.store(ready);
}
void ResetStatics() {}

void SendBookkeeping(std::string_view event, std::string parameter, const std::string& unit) {
  if (!AppAnalyticsReady()) return;
  platform::AppAnalytics::Get().LogEvent(event, std::move(parameter), unit);
}

void SendAdEvent(platform::AdAction action, platform::AdType type, std::string_view sdkName,
                 std::string_view placement) {
  platform::GameplayAnalytics::Get().RecordAdEvent(action, type, sdkName, placement);
}

void SendDesignEvent(std::string_view text) {
  platform::GameplayAnalytics::Get().RecordDesignEvent(text);
}

void SendRevenueEvents(const RevenueParameters& p) {
  const platform::AnalyticsParameter parameters[] = {
      {"ad_platform", p.adPlatform}, {"ad_source", p.adSource}, {"ad_unit_name", p.adUnitName},
      {"ad_format", p.adFormat},     {"value", p.value},        {"currency", p.currency},
  };
  platform::AppAnalytics::Get().LogEvent("ad_impression", parameters);
  platform::AppAnalytics::Get().LogEvent("paid_ad_impression", parameters);
}

double SecondaryValue(int64_t valueMicros) {
  float value = static_cast<float>(valueMicros) / 1000000.0f;
  return static_cast<double>(value);
}

void ReportSecondaryRevenue(const std::string& paidLine, const std::string& format,
                            const std::string& loadedUnit, const platform::SecondaryAdValue& value,
                            const std::optional<platform::SecondaryResponseInfo>& response) {
  engine::Debug::Log(paidLine + " paid " + std::to_string(value.valueMicros) + " " +
                     value.currencyCode + ".");
  const double amount = SecondaryValue(value.valueMicros);
  SendRevenueEvents({"Admob", "Simple Admob", loadedUnit, format, amount, value.currencyCode});

  platform::AdRevenueRecord record("admob_sdk");
  record.SetRevenue(amount, value.currencyCode);
  if (response && response->adSourceName) record.SetNetwork(*response->adSourceName);
  platform::Attribution::Get().RecordAdRevenue(record);
}

}  // namespace game::ads

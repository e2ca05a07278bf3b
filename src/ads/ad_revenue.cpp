/*
 * Turns one paid impression from the secondary ad SDK into a log line, the revenue events and an
 * attribution record, worded by the current ad settings. The amount is converted from micros once,
 * and the same figure and currency go to both the events and the record.
 */
#include "ads/ad_revenue.h"

#include "ads/ads_config.h"
#include "analytics/ad_analytics.h"
#include "platform/attribution.h"
#include "platform/engine.h"

namespace game::ads {

void ReportSecondaryRevenue(const std::string& paidLine, const std::string& format,
                            const std::string& loadedUnit,
                            const platform::SecondaryPaidValue& value,
                            const std::optional<platform::SecondaryServingInfo>& response) {
  const AdsReportingTexts& texts = AdsConfig::Current().reporting;
  // A negative amount leaves before anything is sent; zero passes and is reported like any other
  // amount.
  if (value.micros < 0) {
    engine::Debug::LogWarning(paidLine + " paid a negative amount; it is not reported.");
    return;
  }
  engine::Debug::Log(paidLine + " paid " + std::to_string(value.micros) + " " + value.currency +
                     ".");
  const double amount = analytics::SecondaryValue(value.micros);
  analytics::SendRevenueEvents(
      {texts.secondaryPlatform, texts.secondarySource, loadedUnit, format, amount, value.currency});

  platform::AdRevenueRecord record(texts.secondaryAttributionSource);
  record.SetRevenue(amount, value.currency);
  // The network is set only when both the response and its network name are present; otherwise the
  // record goes out without one.
  if (response && response->servingNetwork) record.SetNetwork(*response->servingNetwork);
  platform::Attribution::Get().RecordAdRevenue(record);
}

}  // namespace game::ads

// How the ad managers reach the analytics SDKs: the bookkeeping events of the app analytics
// SDK (sent only once its dependency check has passed), the game analytics SDK's ad and design
// events, and the revenue events of both ad SDKs (ads/ad_revenue.h adds the attribution record).
#pragma once

#include <string>
#include <string_view>

#include "platform/app_analytics.h"
#include "platform/game_analytics.h"
#include "platform/primary_ads.h"
#include "platform/secondary_ads.h"

namespace game::analytics {

// Whether app analytics events may be sent: the app analytics SDK's dependency check passed
// (firebaseLoaded, app_ready.h).
bool AppAnalyticsReady();

// The bookkeeping event of an ad SDK with one text parameter, only while AppAnalyticsReady().
void SendBookkeeping(std::string_view event, std::string parameter, const std::string& unit);
void SendAdEvent(platform::AdAction action, platform::AdType type, std::string_view sdkName,
                 std::string_view placement);
void SendDesignEvent(std::string_view text);

// The six parameters of "ad_impression" and "paid_ad_impression", in their order.
struct RevenueParameters {
  std::string adPlatform;
  std::string adSource;
  std::string adUnitName;
  std::string adFormat;
  double value = 0;
  std::string currency;
};
// Both revenue events with the same parameters, first "ad_impression".
void SendRevenueEvents(const RevenueParameters& p);

// Secondary paid value in micros as the reports carry it: divided in single precision, then
// widened (1500 micros -> 0.0015f -> 0.001500000013038516).
double SecondaryValue(int64_t micros);

}  // namespace game::analytics

// The secondary ad SDK's paid-impression report, as the ad settings word it: a log line, both
// revenue events and the attribution record.
#pragma once

#include <optional>
#include <string>

#include "platform/secondary_ads.h"

namespace game::ads {

// The secondary SDK's report of one paid impression of `format` (a report text of the settings):
// logs `paidLine` with the micros and currency, sends both revenue events (with no condition on
// the app analytics check) and the attribution record.
void ReportSecondaryRevenue(const std::string& paidLine, const std::string& format,
                            const std::string& loadedUnit,
                            const platform::SecondaryPaidValue& value,
                            const std::optional<platform::SecondaryServingInfo>& response);

}  // namespace game::ads

#include "analytics/app_ready.h"

#include "engine/launch_statics.h"

namespace game::analytics {

std::atomic<bool> firebaseLoaded{false};

namespace {
// Every launch waits for its own dependency check.
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("analytics::firebaseLoaded", firebaseLoaded); }};
}  // namespace

}  // namespace game::analytics

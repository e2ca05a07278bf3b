/*
 * Runs start-up's advertising steps through the function slots of one static AdStarts; an empty
 * slot goes to Missing, whose index, 0 to 3, picks the warned_ flag.
 */
#include "startup/ad_starts.h"

#include <string>
#include <utility>

#include "platform/engine.h"

namespace game {

namespace {
AdStarts& Slots() {
  static AdStarts slots;
  return slots;
}
}  // namespace

AdStarts& AdStarts::Current() {
  return Slots();
}

void AdStarts::ResetStatics() {
  // Empties the slots as well as the warnings, so they must be filled again. References from
  // Current() stay valid.
  Slots() = AdStarts{};
}

void AdStarts::Missing(int slot, const char* what) {
  if (warned_[slot]) return;
  warned_[slot] = true;
  engine::Debug::LogWarning(std::string("No ad manager is connected for ") + what +
                            "; the step is skipped.");
}

void AdStarts::InitializeMaxAds() {
  if (initializeMaxAds)
    initializeMaxAds();
  else
    Missing(0, "the primary ad SDK start");
}

void AdStarts::StartSecondarySdk(std::function<void()> onStarted) {
  if (startSecondarySdk)
    startSecondarySdk(std::move(onStarted));
  else
    Missing(1, "the secondary ad SDK start");
}

void AdStarts::InitializeAdmobAds() {
  if (initializeAdmobAds)
    initializeAdmobAds();
  else
    Missing(2, "the secondary ad formats");
}

void AdStarts::ShowAppOpenIfReady() {
  if (showAppOpenIfReady)
    showAppOpenIfReady();
  else
    Missing(3, "the app-open advert");
}

}  // namespace game

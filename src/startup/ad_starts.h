// How the start-up manager reaches the advertising side: starting the two ad SDKs through their
// managers, and the app-open advert on resume. Each entry is a plain function slot of the launch
// so the start-up code does not depend on how the ad managers are built; the ad managers (or a
// test) fill the slots. An empty slot logs once per launch that the step was skipped.
#pragma once

#include <functional>

namespace game {

struct AdStarts {
  // The primary ad manager's InitializeMaxAds().
  std::function<void()> initializeMaxAds;
  // Starts the secondary ad SDK; `onStarted` runs on the main thread once it has started.
  std::function<void(std::function<void()> onStarted)> startSecondarySdk;
  // The secondary ad manager's InitializeAdmobAds().
  std::function<void()> initializeAdmobAds;
  // The primary ad manager's ShowAdIfReady() (app-open advert).
  std::function<void()> showAppOpenIfReady;

  // This launch's slots.
  static AdStarts& Current();
  static void ResetStatics();

  // Each runs its slot, or logs (once per launch and slot) that there is nothing to run.
  void InitializeMaxAds();
  void StartSecondarySdk(std::function<void()> onStarted);
  void InitializeAdmobAds();
  void ShowAppOpenIfReady();

 private:
  bool warned_[4] = {false, false, false, false};
  void Missing(int slot, const char* what);
};

}  // namespace game

// What our consent form looks like on screen: while a form shows, a card above everything the
// game draws, with what the user is asked and two buttons, "ConsentAcceptButton" and
// "ConsentRejectButton" (pressable by name, as a bot or a test does). The card goes when the form
// is dismissed, however that happens. It survives scene loads, like the form.
#pragma once

#include "sdk/consent_simulator.h"

namespace sdk {

inline constexpr const char* kConsentOverlayName = "ConsentOverlay";  // the card's root object
inline constexpr const char* kConsentAcceptButton = "ConsentAcceptButton";
inline constexpr const char* kConsentRejectButton = "ConsentRejectButton";
inline constexpr int kConsentOverlaySortingOrder = 1100;  // above adverts and banners

// Sets `consent`'s overlay hook. Main thread; the simulator must outlive the launch's objects
// or be destroyed with them (as installed SDKs are).
void InstallConsentOverlay(ConsentSimulator& consent);

}  // namespace sdk

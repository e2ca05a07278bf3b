// Where the game asks for interstitials: the two rules its call sites test.
#pragma once

namespace game::AdPacing {

// Level complete: from level `startInterFrom` on.
inline bool LevelCompleteWantsInterstitial(int currentLevelNo, int startInterFrom) {
  return currentLevelNo >= startInterFrom;
}

// Leaving the idle scene: when the level (before it is raised) is a multiple of `adPerMeta`.
// A value below 1 asks for none (it would divide by zero, and no setting produces it).
inline bool IdleExitWantsInterstitial(int currentLevelNo, int adPerMeta) {
  return adPerMeta >= 1 && currentLevelNo % adPerMeta == 0;
}

}  // namespace game::AdPacing

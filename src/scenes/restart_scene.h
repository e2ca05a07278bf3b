// The restart scene (build index 3): a short hold screen while the game scene loads again.
#pragma once

namespace scenes {

inline constexpr int kRestartScene = 3;

void BuildRestartScene();

}  // namespace scenes

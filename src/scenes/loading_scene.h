// The loading scene (build index 1): the title and the loading bar with its percentage, which
// load the game scene behind them; the game scene's content files are read while the bar runs.
#pragma once

namespace scenes {

inline constexpr int kLoadingScene = 1;

inline constexpr const char* kLoadingFillName = "LoadingFill";
inline constexpr const char* kLoadingTextName = "LoadingText";

void BuildLoadingScene();

}  // namespace scenes

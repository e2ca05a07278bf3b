// The forms in which the game reports to its two analytics SDKs. Almost every report is a pair:
// an app analytics event (sent only once the app analytics SDK is ready, see app_ready.h)
// followed by a game analytics event built from the same words (always sent).
#pragma once

#include <string>
#include <string_view>

namespace game::analytics {

// NAME with PARAMETER = VALUE, and the design text "NAME: PARAMETER: VALUE".
void DesignPair(std::string_view name, std::string_view parameter, std::string_view value);
void DesignPair(std::string_view name, std::string_view parameter, int value);
// NAME with no parameters, and the design text NAME.
void SingleDesign(std::string_view name);
// A design event of the game analytics SDK alone.
void DesignOnly(std::string_view text);
// An app analytics event with one parameter alone (gated on the SDK being ready).
void AppEvent(std::string_view name, std::string_view parameter, std::string_view value);
void AppEvent(std::string_view name, std::string_view parameter, int value);

enum class Progression { Start = 0, Complete = 1, Fail = 2 };
// "Level_Start" / "Level_End" / "Level_Fail" with "Level" = n, then the progression event
// "Level_n". Any other status value sends nothing at all.
void ProgressionPair(Progression status, int levelNo);
// The progression event "Level_n" alone.
void ProgressionOnly(Progression status, int levelNo);

}  // namespace game::analytics

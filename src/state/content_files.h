// What every reader of a content file shares: where the shipped content lives, and the one form
// of a content error, "FILE: FIELD: what is wrong". Below every game folder that reads content
// (level, startup and ads settings), so none of them reaches into another for it.
#pragma once

#include <cstddef>
#include <string>

namespace game {

// The text of every content error: "FILE: FIELD: what is wrong".
std::string ContentError(const std::string& file, const std::string& field,
                         const std::string& what);
// "list[i].name", the field of one element of a list.
std::string ContentField(const std::string& list, size_t i, const std::string& name);

// Where the shipped content lives (the build's content folder unless overridden).
std::string ContentDir();
void SetContentDir(std::string dir);

}  // namespace game

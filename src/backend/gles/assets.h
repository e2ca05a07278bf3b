// Where the renderer finds its files: fonts/, pictures/<id>.png and audio/<clip>.wav
// under one assets folder.
#pragma once

#include <string>
#include <string_view>

namespace backend {

// The path of asset `name` + `extension` in `folder` under `root`, or "" when the name could
// reach outside that folder or is not a plain name (only letters, digits, ' ', '_', '-', '.',
// and '/' between non-empty parts; no "." or ".." parts; at most 128 characters).
std::string AssetPath(const std::string& root, std::string_view folder, std::string_view name,
                      std::string_view extension);

bool FileExists(const std::string& path);

// The font text is drawn with, and the one place that looks for it: the game's own bold face in
// `assetsDir`/fonts, else its regular face, else the system's DejaVu fonts (fonts-dejavu-core)
// in fonts/truetype/dejavu/ under each absolute folder of $XDG_DATA_DIRS
// (/usr/local/share:/usr/share when unset), bold first. A system font is said in the log; no
// font at all is an error line (text will not be drawn) and gives "".
std::string FindFont(const std::string& assetsDir);

}  // namespace backend

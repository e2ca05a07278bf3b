// The one check every web address passes before the game hands it to the system, and the way a
// refused address is quoted in the log.
//
// A web address is accepted only when all of these hold:
//  - at most kMaxWebAddressLength bytes, all printable ASCII (anything else, including valid
//    UTF-8, must be percent-encoded; invalid UTF-8, control characters, space and DEL never pass);
//  - it starts with "http://" or "https://" (the scheme in any case) and names a host: dot-
//    separated labels of letters, digits and '-', with an optional port 1..65535; no user part
//    ("https://good.example@evil.example" is refused);
//  - the rest (path, query, fragment) holds only characters a URL allows, minus the ones a
//    command line would give a meaning to (" ' ` $ ; \ | < > { } ^ ( ) [ ]), and every '%' starts
//    a two-digit hex escape.
// The address then goes to the browser handler as one argument, never through a shell; the
// narrower set is kept anyway, because some desktop handlers are themselves scripts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr size_t kMaxWebAddressLength = 2048;

// True when `url` may be opened; otherwise false, and `why` (when given) says what is wrong.
bool IsOpenableWebAddress(std::string_view url, std::string* why = nullptr);

// `text` made safe for one log line: printable ASCII as is (a backslash doubled), every other
// byte as \xNN, and cut after `maxBytes` input bytes with the full length noted.
std::string EscapeForLog(std::string_view text, size_t maxBytes = 120);

}  // namespace engine

/*
 * Decides whether a web address may be opened, and quotes arbitrary text for a log line.
 * IsOpenableWebAddress tests length, bytes and scheme first, then gives the part up to the first
 * '/', '?' or '#' to CheckHost, then walks the characters after it. The first failed test ends the
 * check and supplies the reason. No state is kept between calls.
 */
#include "engine/web_address.h"

#include <cstdio>

namespace engine {
namespace {

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters allowed after the host: URL characters without those a command line reads.
bool IsPathChar(char c) {
  if (IsAlnum(c)) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':  // unreserved
    case '/':
    case '?':
    case '#':
    case ':':
    case '@':  // delimiters
    case '!':
    case '&':
    case '*':
    case '+':
    case ',':
    case '=':
    case '%':
      return true;
    default:
      return false;
  }
}

// Only s is lowered, so prefix must be given in lower case: "HTTP" matches the prefix "http", but
// a prefix "HTTP" would match nothing.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool CheckHost(std::string_view authority, std::string& why) {
  std::string_view host = authority;
  // Splitting at the last colon leaves any earlier colon in the host, where the label test refuses
  // it.
  if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    std::string_view port = authority.substr(colon + 1);
    unsigned long value = 0;
    // At most five digits keeps value at 99999 or less, so it cannot overflow before the range
    // test. Leading zeros pass: "00080" counts as 80.
    bool digits = !port.empty() && port.size() <= 5;
    for (char c : port) {
      digits = digits && c >= '0' && c <= '9';
      if (digits) value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!digits || value == 0 || value > 65535) {
      why = "its port is not a number from 1 to 65535";
      return false;
    }
  }
  if (host.empty()) {
    why = "it names no host";
    return false;
  }
  if (host.size() > 253) {
    why = "its host name is too long";
    return false;
  }
  size_t start = 0;
  // The <= gives a trailing dot its own pass: for "a." the second label starts at 2, is empty and
  // fails.
  while (start <= host.size()) {
    size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    std::string_view label = host.substr(start, end - start);
    // The empty test must come first, because front() and back() are undefined on an empty label.
    bool ok = !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-';
    for (char c : label) ok = ok && (IsAlnum(c) || c == '-');
    if (!ok) {
      why = "its host is not a plain host name";
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

bool IsOpenableWebAddress(std::string_view url, std::string* whyOut) {
  std::string why;
  auto fail = [&](std::string reason) {
    if (whyOut) *whyOut = std::move(reason);
    return false;
  };
  if (url.empty()) return fail("it is empty");
  if (url.size() > kMaxWebAddressLength)
    return fail("it is longer than " + std::to_string(kMaxWebAddressLength) + " bytes");
  for (char c : url) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7e) return fail("it holds a space, a control character or non-ASCII");
  }
  size_t hostAt = 0;
  if (StartsWithNoCase(url, "https://"))
    hostAt = 8;
  else if (StartsWithNoCase(url, "http://"))
    hostAt = 7;
  else
    return fail("only http and https addresses are opened");
  size_t hostEnd = url.find_first_of("/?#", hostAt);
  if (hostEnd == std::string_view::npos) hostEnd = url.size();
  std::string_view authority = url.substr(hostAt, hostEnd - hostAt);
  if (authority.find('@') != std::string_view::npos) return fail("it names a user");
  if (!CheckHost(authority, why)) return fail(why);
  for (size_t i = hostEnd; i < url.size(); ++i) {
    char c = url[i];
    if (!IsPathChar(c)) return fail(std::string("it holds the character '") + c + "'");
    // The bounds test comes before the digits are read, so a '%' among the last two characters is
    // refused without reading past the end.
    if (c == '%' && !(i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2])))
      return fail("a '%' in it starts no hex escape");
  }
  return true;
}

std::string EscapeForLog(std::string_view text, size_t maxBytes) {
  std::string out;
  size_t n = text.size() < maxBytes ? text.size() : maxBytes;
  out.reserve(n + 16);
  for (size_t i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7f) {
      out += static_cast<char>(b);
    } else {
      char hex[5];
      // b is passed as an int from 0 to 255, so two digits are enough; with the backslash, the x
      // and the closing zero they fill the five bytes exactly.
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  if (n < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace engine

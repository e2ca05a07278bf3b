// The start-up settings shipped in content/startup_config.json: the privacy-policy page the
// launch gate opens, and the hashed ids of the devices that get the consent SDK's debug
// settings. A missing or broken file, or a value that does not fit, logs a warning and keeps the
// default below.
#pragma once

#include <string>
#include <vector>

namespace game {

struct StartupConfig {
  std::string privacyPolicyUrl = "https://voltlift.example/privacy-policy";
  std::vector<std::string> consentTestDeviceIds;

  template <class V>
  void Fields(V& v) {
    v("privacyPolicyUrl", privacyPolicyUrl);
    v("consentTestDeviceIds", consentTestDeviceIds);
  }

  // Reads `path`; what cannot be used is logged and left at its default.
  static StartupConfig Load(const std::string& path);
  // The same for the settings text itself; `where` names it in log lines.
  static StartupConfig Parse(const std::string& text, const std::string& where);
  // The shipped file in the content folder.
  static StartupConfig LoadShipped();
};

// A web address the browser may be sent to: the engine's own check, so the settings never hold
// an address that opening would refuse.
bool IsWebAddress(const std::string& url);
// 32 hexadecimal characters.
bool IsHashedDeviceId(const std::string& id);

}  // namespace game

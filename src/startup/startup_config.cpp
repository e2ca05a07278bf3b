/*
 * Reads the shipped settings file and checks its values before they are used. LoadShipped picks
 * the path, Load reads the text, and Parse fills and checks the settings. An unreadable or broken
 * text gives all defaults, while one bad value costs only itself.
 */
#include "startup/startup_config.h"

#include <fstream>
#include <sstream>

#include "platform/engine.h"
#include "platform/json.h"
#include "state/content_files.h"

namespace game {

bool IsWebAddress(const std::string& url) {
  return engine::IsOpenableWebAddress(url);
}

bool IsHashedDeviceId(const std::string& id) {
  // The length is tested first, so an empty id fails here instead of passing a loop that finds
  // nothing to reject.
  if (id.size() != 32) return false;
  for (char c : id) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

StartupConfig StartupConfig::Load(const std::string& path) {
  StartupConfig defaults;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Debug::LogWarning("Start-up settings " + path +
                              " could not be opened; using defaults.");
    return defaults;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path);
}

StartupConfig StartupConfig::Parse(const std::string& text, const std::string& where) {
  StartupConfig defaults;
  // A separate object takes the parsed values, so a text that breaks off halfway leaves no
  // half-read settings in the defaults returned.
  StartupConfig read;
  if (engine::JsonResult r = engine::Json::FromJson(text, read); !r) {
    engine::Debug::LogWarning("Start-up settings " + where +
                              " are broken; using defaults : " + r.error());
    return defaults;
  }
  if (!IsWebAddress(read.privacyPolicyUrl)) {
    engine::Debug::LogWarning("Start-up settings: privacyPolicyUrl \"" +
                              engine::EscapeForLog(read.privacyPolicyUrl) +
                              "\" is not an http or https address; using the default.");
    read.privacyPolicyUrl = defaults.privacyPolicyUrl;
  }
  std::vector<std::string> ids;
  // Good ids keep their order and a bad one drops out alone: of three ids with one 31 characters
  // long, two remain.
  for (const std::string& id : read.consentTestDeviceIds) {
    if (IsHashedDeviceId(id))
      ids.push_back(id);
    else
      engine::Debug::LogWarning("Start-up settings: consent test device id \"" +
                                engine::EscapeForLog(id) +
                                "\" is not 32 hexadecimal characters; it is left out.");
  }
  read.consentTestDeviceIds = std::move(ids);
  return read;
}

StartupConfig StartupConfig::LoadShipped() {
  return Load(ContentDir() + "/startup_config.json");
}

}  // namespace game

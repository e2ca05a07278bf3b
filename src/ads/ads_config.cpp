/*
 * Supplies the advertising settings as one record whose unusable parts have been replaced from a
 * compiled-in copy. A path leads to the file's text, the text to a record with empty fields, and
 * that record is then checked group by group: key, unit ids, unit lists, report texts. A fault in
 * the text as a whole discards all of it, while a fault in one field replaces just that field. The
 * first request's result is cached until the path changes or a new launch resets it.
 */
#include "ads/ads_config.h"

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "ads_config_builtin.h"
#include "engine/launch_statics.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "state/content_files.h"

namespace game {

namespace {

std::optional<AdsConfig> g_current;
std::string g_path;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{[] {
  engine::LaunchStatics::Keep("AdsConfig's loaded settings", g_current);
  engine::LaunchStatics::Keep("AdsConfig's path", g_path);
}};
}  // namespace

// Reader messages may quote the text around a fault, and the text holds the key: keep only
// what comes before the first quote.
std::string WithoutQuotes(const std::string& message) {
  // For a message such as bad value: "abc" the cut falls at the first quote, and the loop below
  // trims the trailing space and colon, leaving bad value. With no quote, find_first_of gives npos
  // and substr keeps the whole message.
  size_t cut = message.find_first_of("'\"");
  std::string kept = message.substr(0, cut);
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == ';' || kept.back() == ':'))
    kept.pop_back();
  // A message that opens with a quote leaves nothing, so a fixed word keeps the log line readable.
  return kept.empty() ? std::string("unreadable") : kept;
}

// Demands exactly three entries, none empty, because a list is accepted or replaced as a whole:
// two good ids fail, and so do three with one blank.
bool IsWellFormedList(const std::vector<std::string>& units) {
  if (units.size() != AdsConfig::kUnitListLength) return false;
  for (const auto& unit : units)
    if (unit.empty()) return false;
  return true;
}

}  // namespace

const AdsConfig& AdsConfig::BuiltIn() {
  // Built on the first call and then shared by reference. The text is read directly here because
  // Parse itself starts by calling BuiltIn(), which would re-enter this initialisation.
  static const AdsConfig builtIn = [] {
    AdsConfig c;
    if (engine::JsonResult r = engine::Json::FromJson(kBuiltInAdsConfig, c); !r)
      engine::Debug::LogError("The built-in advertising settings cannot be read (" +
                              WithoutQuotes(r.error()) + ").");
    return c;
  }();
  return builtIn;
}

bool AdsConfig::IsWellFormedKey(const std::string& key) {
  if (key.size() != kKeyLength) return false;
  for (char ch : key) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
              ch == '-' || ch == '_';
    if (!ok) return false;
  }
  return true;
}

AdsConfig AdsConfig::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Debug::LogWarning("The advertising settings " + path +
                              " cannot be opened; the built-in settings are used.");
    return BuiltIn();
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path);
}

AdsConfig AdsConfig::Parse(const std::string& text, const std::string& where) {
  const AdsConfig& builtIn = BuiltIn();
  // Start from empty fields so that a field the text lacks shows up as missing below.
  AdsConfig read;
  if (engine::JsonResult r = engine::Json::FromJson(text, read); !r) {
    engine::Debug::LogWarning("The advertising settings " + where + " cannot be read (" +
                              WithoutQuotes(r.error()) + "); the built-in settings are used.");
    return builtIn;
  }

  auto fallBack = [&](const std::string& field) {
    engine::Debug::LogWarning("The advertising setting " + field + " in " + where +
                              " is missing or malformed; its built-in value is used.");
  };
  if (!IsWellFormedKey(read.MaxSDK_Key)) {
    fallBack("MaxSDK_Key");
    read.MaxSDK_Key = builtIn.MaxSDK_Key;
  }
  struct Unit {
    const char* name;
    std::string AdsConfig::*field;
  };
  for (const Unit& u :
       {Unit{"bannerUid", &AdsConfig::bannerUid}, Unit{"interUid", &AdsConfig::interUid},
        Unit{"rewardedUid", &AdsConfig::rewardedUid}, Unit{"appOpenUid", &AdsConfig::appOpenUid}}) {
    if ((read.*u.field).empty()) {
      fallBack(u.name);
      read.*u.field = builtIn.*u.field;
    }
  }
  struct List {
    const char* name;
    std::vector<std::string> AdsConfig::*field;
  };
  for (const List& l : {List{"secondaryRewardedUnits", &AdsConfig::secondaryRewardedUnits},
                        List{"secondaryInterstitialUnits", &AdsConfig::secondaryInterstitialUnits},
                        List{"secondaryBannerUnits", &AdsConfig::secondaryBannerUnits},
                        List{"secondaryAppOpenUnits", &AdsConfig::secondaryAppOpenUnits}}) {
    if (!IsWellFormedList(read.*l.field)) {
      fallBack(l.name);
      read.*l.field = builtIn.*l.field;
    }
  }
  // Report texts: each one that is empty takes its built-in value.
  struct Texts {
    AdsReportingTexts& read;
    const AdsReportingTexts& builtIn;
    const std::function<void(const std::string&)>& fallBack;
    void operator()(std::string_view name, std::string& field) {
      if (!field.empty()) return;
      fallBack("reporting." + std::string(name));
      // The same field of the built-in record: both are walked in the same order.
      field = Lookup(name);
    }
    std::string Lookup(std::string_view name) {
      std::string found;
      struct Find {
        std::string_view want;
        std::string& out;
        void operator()(std::string_view n, const std::string& v) {
          if (n == want) out = v;
        }
      } find{name, found};
      // Fields is a non-const member, so it cannot walk the const built-in record; a copy is
      // walked instead, and Find keeps the value whose name matches.
      AdsReportingTexts copy = builtIn;
      copy.Fields(find);
      return found;
    }
  };
  std::function<void(const std::string&)> fb = fallBack;
  Texts texts{read.reporting, builtIn.reporting, fb};
  read.reporting.Fields(texts);
  return read;
}

const AdsConfig& AdsConfig::Current() {
  if (!g_current) g_current = Load(g_path.empty() ? ContentDir() + "/ads_config.json" : g_path);
  return *g_current;
}

void AdsConfig::SetPathForLaunch(std::string path) {
  g_path = std::move(path);
  // Dropping the cache makes the next Current() read the new path. It also ends the object that
  // earlier Current() references point to, so those must not be used past this call.
  g_current.reset();
}

}  // namespace game

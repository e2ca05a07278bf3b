/*
 * Lets a single run override remote-configuration values, game-state fields, the content folder
 * and the habits of the bot. One table of keys drives the overrides: the parse checks each
 * KEY=VALUE against it and keeps the pair as text in Options, and ApplyConfig later looks the key
 * up again and writes the value to the places the table names. The converting steps report no
 * errors, so they depend on the checks having run first. ApplyContent falls back on the folder
 * handed to SetShippedContent, which therefore has to be called before it.
 */
#include "tuning.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <type_traits>

#include "engine/float_text.h"
#include "sdk/remote_config_simulator.h"
#include "state/content_files.h"
#include "state/game_constants.h"
#include "state/save_data_progress.h"

namespace app {

namespace {

using game::GameConstants;

// Decides how CheckConfig tests a value. Text accepts anything, even nothing.
enum class Type { Bool, Count, Text };

// One setting that --config accepts. Its two destinations are independent: LevelPerAd goes to the
// remote service and to a field, Version_Number only to the service, adPerMeta only to a field.
struct Key {
  const char* name;
  Type type;
  bool remote;  // held by the remote config service (else a game-state field only)
  // Writes the value into the game state; null when the game state has no field of its own for
  // it (the version-gated keys, which the fetch resolves against the app's version).
  std::function<void(GameConstants&, const std::string&)> write;
  int lowest = 0;  // counts: the smallest value taken
};

// Anything but the exact word true gives false, so a misspelling has to be caught by CheckConfig
// beforehand.
bool AsBool(const std::string& v) {
  return v == "true";
}
// Text that is no number, or one too large for an int, leaves n at 0, and 12abc would give 12.
// CheckConfig refuses all of these before they get here.
int AsCount(const std::string& v) {
  int n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return n;
}

// Writes a --config value into a game-state field of its type.
template <class T>
std::function<void(GameConstants&, const std::string&)> Into(T GameConstants::*field) {
  // The function keeps the member pointer and not an object, so the table can be built once and
  // applied to whichever GameConstants is passed in. Fields that are not bool are assigned an int.
  return [field](GameConstants& gc, const std::string& v) {
    if constexpr (std::is_same_v<T, bool>)
      gc.*field = AsBool(v);
    else
      gc.*field = AsCount(v);
  };
}

const std::vector<Key>& Keys() {
  // Built on first use and not changed afterwards, so the pointers Find hands out stay valid until
  // the process ends. A new key needs only a row here to be checked, listed in the help and
  // applied.
  static const std::vector<Key> keys = {
      {"Move_Camera", Type::Bool, true, Into(&GameConstants::moveCamera)},
      {"Internet_Must", Type::Bool, true, Into(&GameConstants::checkInternet)},
      {"MaxAdmob_Impression", Type::Bool, true, Into(&GameConstants::MaxAdmobImpression)},
      {"Show_Ads_With_Version", Type::Bool, true, nullptr},
      {"Version_Number", Type::Text, true, nullptr},
      {"LevelPerAd", Type::Count, true, Into(&GameConstants::levelPerAd)},
      {"StartInter", Type::Count, true, Into(&GameConstants::startInterFrom)},
      {"UpdateBatteryLevel", Type::Count, true, Into(&GameConstants::UpgradeBatteryLevel)},
      {"Off_Ads_For_Version", Type::Bool, true, nullptr},
      {"Show_Meta", Type::Bool, true, Into(&GameConstants::showMeta)},
      {"Off_AppOpen", Type::Bool, true, Into(&GameConstants::offAppOpenAd)},
      // Not fetched: the game keeps the value it had when the remote object was made.
      {"adPerMeta", Type::Count, false, Into(&GameConstants::adPerMeta)},
      // Where the campaign begins: the level tools play one level of a folder this way.
      {"currentLevelNo", Type::Count, false, Into(&GameConstants::currentLevelNo), 1},
  };
  return keys;
}

// Names are compared exactly, with case. Null means there is no such key.
const Key* Find(const std::string& name) {
  for (const Key& k : Keys())
    if (name == k.name) return &k;
  return nullptr;
}

std::string KeyList() {
  std::string list;
  for (const Key& k : Keys()) list += (list.empty() ? "" : ", ") + std::string(k.name);
  return list;
}

}  // namespace

std::vector<std::string> ConfigKeys() {
  std::vector<std::string> names;
  for (const Key& k : Keys()) names.emplace_back(k.name);
  return names;
}

// Gives the reason for a refusal, or an empty text when the pair is good. CLI11 validators use the
// same convention, so the --config check returns this result directly.
std::string CheckConfig(const std::string& key, const std::string& value) {
  const Key* k = Find(key);
  if (!k) return "there is no setting '" + key + "' (one of " + KeyList() + ")";
  switch (k->type) {
    case Type::Bool:
      if (value != "true" && value != "false")
        return key + " is true or false, not '" + value + "'";
      break;
    case Type::Count: {
      int n = -1;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The end test refuses 12abc, where from_chars stops after 12, and the error test refuses
      // 2147483648, which overflows an int. A minus sign does parse, so -1 is turned away by the
      // lower bound; currentLevelNo also refuses 0.
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < k->lowest)
        return key + " is a whole number from " + std::to_string(k->lowest) + " to " +
               std::to_string(INT_MAX) + ", not '" + value + "'";
      break;
    }
    case Type::Text:
      break;
  }
  return {};
}

void AddTuningOptions(CLI::App& cli, Options& o) {
  cli.add_option_function<std::string>(
         "--bot-skill",
         [&o](const std::string& v) {
           // CLI11 runs the check before this callback, so the text is one of the two words or a
           // share in range: 0.25 is stored as 0.25.
           o.botMistakes = v == "careful"    ? kCarefulMistakes
                           : v == "careless" ? kCarelessMistakes
                                             : engine::ParseDouble(v).value_or(0);
         },
         "How often the bot overlooks a piece: careful, careless or a share from 0 to 1")
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            if (v == "careful" || v == "careless") return {};
            const std::optional<double> share = engine::ParseDouble(v);
            // Written as "not inside the range" because each comparison with NaN is false; testing
            // for below 0 or above 1 would let it through.
            if (!share || !(*share >= 0 && *share <= 1))  // NaN too
              return "careful, careless or a share from 0 to 1, not '" + v + "'";
            return {};
          },
          "SKILL"));
  cli.add_option_function<std::string>(
         "--bot-energy", [&o](const std::string& v) { o.botEnergy = std::stoi(v); },
         "Energy purchases a level the bot makes at most (0 to 10; default 2)")
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            // The order matters: std::stoi throws on text without digits, and the limit of two
            // characters keeps it from overflowing. So 07 is taken as 7, but 007 is refused. The
            // callback above relies on this when it calls std::stoi unguarded.
            if (v.empty() || v.size() > 2 ||
                v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) > 10)
              return "a whole number from 0 to 10, not '" + v + "'";
            return {};
          },
          "N"));
  cli.add_option_function<std::string>(
         "--bot-ad-share",
         [&o](const std::string& v) { o.botAdShare = engine::ParseDouble(v).value_or(1); },
         "Share of the rewarded offers the bot takes when it takes adverts (0 to 1; default 1)")
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            const std::optional<double> share = engine::ParseDouble(v);
            if (!share || !(*share >= 0 && *share <= 1))  // NaN too
              return "a share from 0 to 1, not '" + v + "'";
            return {};
          },
          "SHARE"));
  cli.add_option_function<std::vector<std::string>>(
         "--config",
         [&o](const std::vector<std::string>& all) {
           for (const std::string& kv : all) {
             // Splits at the first equals sign, which the check has made sure is there, so a value
             // may contain more of them: Version_Number=a=b stores the value a=b.
             const size_t eq = kv.find('=');
             o.config.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
           }
         },
         "KEY=VALUE: a remote-configuration value or game-state field for this run (repeatable; "
         "keys: " +
             KeyList() + ")")
      ->check(CLI::Validator(
          [](std::string& kv) -> std::string {
            const size_t eq = kv.find('=');
            // A missing key is refused here, but an empty value goes on to CheckConfig, which
            // refuses it for Bool and Count and takes it for Text.
            if (eq == std::string::npos || eq == 0) return "KEY=VALUE, not '" + kv + "'";
            return CheckConfig(kv.substr(0, eq), kv.substr(eq + 1));
          },
          "KEY=VALUE"));
  cli.add_option("--content", o.content,
                 "Build the game from this content folder instead of the shipped one")
      ->check(CLI::ExistingDirectory);
}

namespace {
// Shared by the whole process and empty until SetShippedContent is called.
std::string g_shippedContent;
}  // namespace

void SetShippedContent(std::string dir) {
  g_shippedContent = std::move(dir);
}

// A relative folder is resolved against the working directory at the time of this call, so a later
// change of directory does not move it.
void ApplyContent(const Options& o) {
  // Empty: the shipped folder again (a run in a test process never inherits an earlier one's).
  game::SetContentDir(o.content.empty() ? g_shippedContent
                                        : std::filesystem::absolute(o.content).string());
}

// The preference store has to be installed before this, since the save is loaded here. Pairs are
// applied in the order given: after LevelPerAd=2 and LevelPerAd=5 the field holds 5.
void ApplyConfig(const Options& o, sdk::RemoteConfigSimulator& remote) {
  // Without overrides the save is not loaded early either.
  if (o.config.empty()) return;
  // The saved game comes first, so what it holds does not cover the override.
  game::SaveDataProgress::LoadData();
  GameConstants& gc = GameConstants::Instance();
  for (const auto& [name, value] : o.config) {
    const Key* k = Find(name);
    if (!k) continue;  // refused when parsed
    if (k->remote) remote.SetHeldValue(name, value);
    // The version-gated keys have an empty function here, and calling it would throw; for them the
    // value held by the remote service is all that is set.
    if (k->write) k->write(gc, value);
  }
}

}  // namespace app

// The headless campaign: a bot plays levels from the saved state of the data directory, as fast
// as the machine allows, and reports each level (progress bar, summary table, JSON report).
//
// A level's row runs from the game scene's load to the scene after it is left for good (the
// restart scene, after the idle visit when there is one), so the idle visit's cash and purchases
// belong to the level before it. Coins are booked as they move: every rise of the balance in the
// game scene is a payout, in the idle scene idle cash, and every fall a purchase.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "options.h"

namespace app {

struct LevelRow {
  int level = 0;
  int batteries = 0;      // batteries at the finish, extras included
  int heightKm = 0;       // the flight's height as the height bar shows it
  int plainCoins = 0;     // what the flight earned, before any multiplier
  int coinsPaid = 0;      // coins the level paid (after the win multiplier)
  int idleCash = 0;       // coins collected in the idle visit after it
  int coinsSpent = 0;     // purchases: energy, rocket shop, idle stations and upgrades
  int coinsBalance = 0;   // when the row closed
  int adsShown = 0;       // full-screen and rewarded adverts shown
  int chainAtFinish = 0;  // chain length when the finish was reached
  bool idleVisit = false;
  // Where the coins went (they add up to coinsSpent): energy on the start screen, the rocket
  // shop, the idle character's upgrades and the idle stations; anything else in `spentOther`.
  int spentEnergy = 0, spentShop = 0, spentMeta = 0, spentStations = 0, spentOther = 0;
  double runSeconds = 0;    // game time on the track: from the first drag to the finish
  double levelSeconds = 0;  // game time of the whole row
  std::map<std::string, int> adsByFormat;  // the adverts of adsShown, by their type
  int bannerImpressions = 0;
  double adRevenue = 0;                // what the impressions of the row earned, in dollars
  std::vector<std::string> purchases;  // design events of what was bought with coins or adverts
  // When the row closed: the rocket flown and every rocket's state, the idle character's prices.
  int selectedRocket = 0;
  struct RocketState {
    bool unlocked = false;
    int speed = 0, efficiency = 0, price = 0, speedPrice = 0, efficiencyPrice = 0;
  };
  std::vector<RocketState> rockets;
  int metaSpeedPrice = 0, metaCapacityPrice = 0;  // 0: at the cap
};

struct CampaignResult {
  std::vector<LevelRow> rows;
  int startLevel = 0;
  int startCoins = 0;
  bool finished = false;     // every asked level was played
  std::string failure;       // why not, when not
  bool failureSaid = false;  // on stderr already (the data directory could not be used)
  int stopSignal = 0;        // the stop signal that ended the run, or 0
  bool saveFailed = false;   // a save was refused (said on stderr then); the run stopped there
  uint64_t frames = 0;       // frames run
  double gameSeconds = 0;
  double wallSeconds = 0;  // how long the machine took
  int offersTaken = 0;     // rewarded offers the bot accepted
  int advertsClosed = 0;   // adverts the bot closed before their end
  int logProblems = 0;     // warnings and errors in the campaign log
};

// Plays the campaign of `options` in this process. Returns the process exit code.
int RunCampaign(const Options& options);

// What a test may do inside a campaign.
struct CampaignHooks {
  // Once the launch's services are installed, before its first scene.
  std::function<void()> started;
};

// The same without printing, for tests. The launch is ended (and the game saved) on return.
// Nothing draws a campaign, so its render lists carry only what the engine reads itself;
// `fullRenderLists` builds them whole as a window would (to check that it changes nothing).
CampaignResult PlayCampaign(const Options& options, const CampaignHooks& hooks = {},
                            bool fullRenderLists = false);

std::string ReportJson(const Options& options, const CampaignResult& result);
std::string SummaryTable(const CampaignResult& result);

}  // namespace app

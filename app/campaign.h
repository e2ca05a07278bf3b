// The headless campaign: a bot plays levels from the saved state of the data directory, as fast
// as the machine allows, and reports each level (progress bar, summary table, JSON report).
//
// A level's row runs from the game scene's load to the scene after it is left for good (the
// restart scene, after the idle visit when there is one), so the idle visit's cash and purchases
// belong to the level before it. Coins are booked as they move: every rise of the balance in the
// game scene is a payout, in the idle scene idle cash, and every fall a purchase.
#pragma once

#include <cstdint>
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
};

struct CampaignResult {
  std::vector<LevelRow> rows;
  int startLevel = 0;
  int startCoins = 0;
  bool finished = false;  // every asked level was played
  std::string failure;    // why not, when not
  uint64_t frames = 0;    // frames run
  double gameSeconds = 0;
  double wallSeconds = 0;  // how long the machine took
  int offersTaken = 0;     // rewarded offers the bot accepted
  int advertsClosed = 0;   // adverts the bot closed before their end
  int logProblems = 0;     // warnings and errors in the campaign log
};

// Plays the campaign of `options` in this process. Returns the process exit code.
int RunCampaign(const Options& options);

// The same without printing, for tests. The launch is ended (and the game saved) on return.
// Nothing draws a campaign, so its render lists carry only what the engine reads itself;
// `fullRenderLists` builds them whole as a window would (to check that it changes nothing).
CampaignResult PlayCampaign(const Options& options, bool fullRenderLists = false);

std::string ReportJson(const Options& options, const CampaignResult& result);
std::string SummaryTable(const CampaignResult& result);

}  // namespace app

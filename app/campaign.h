// The headless campaign: a bot plays levels from the saved state of the data directory, as fast
// as the machine allows, and reports each level (progress bar, summary table, JSON report).
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace app {

struct LevelRow {
  int level = 0;
  int batteries = 0;   // batteries set down at the finish
  int heightKm = 0;    // the flight's height as the height bar shows it
  int coinsPaid = 0;   // coins the level paid (after the win multiplier)
  int coinsBalance = 0;
  int adsShown = 0;    // full-screen adverts and banners shown during the level
  int chainAtFinish = 0;  // chain length when the finish was reached
};

struct CampaignResult {
  std::vector<LevelRow> rows;
  bool finished = false;  // every asked level was played
  std::string failure;    // why not, when not
  uint64_t frames = 0;    // frames run
};

// Plays the campaign of `options` in this process. Returns the process exit code.
int RunCampaign(const Options& options);

// The same without printing, for tests.
CampaignResult PlayCampaign(const Options& options);

std::string ReportJson(const Options& options, const CampaignResult& result);
std::string SummaryTable(const CampaignResult& result);

}  // namespace app

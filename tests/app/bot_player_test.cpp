// The bot as a player of the shipped game over a few levels: what it buys and which offers it
// takes, read from the campaign's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "campaign.h"
#include "options.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

app::Options Player(const fs::path& dir, int levels, uint64_t seed, const char* ads) {
  app::Options o;
  o.headless = true;
  o.quiet = true;
  o.levels = levels;
  o.seed = seed;
  o.botAds = ads;
  o.dataDir = dir.string();
  return o;
}

int EnergyBought(const app::CampaignResult& r) {
  int n = 0;
  for (const app::LevelRow& row : r.rows)
    n += static_cast<int>(
        std::count_if(row.purchases.begin(), row.purchases.end(),
                      [](const std::string& p) { return p.rfind("Energy_Add: ", 0) == 0; }));
  return n;
}

// Energy comes out of what the next rocket does not need, so a careful player who declines
// adverts buys the second rocket as soon as it can pay for it, and owns it by level 6.
TEST(BotPlayer, ACarefulDeclinerOwnsTheSecondRocketBySixWhateverItsSeed) {
  const testing_support::ScratchDir scratch("voltlift-bot-player");
  for (uint64_t seed : {2u, 9u, 30u}) {
    const fs::path dir = scratch.Fresh("decliner_" + std::to_string(seed));
    app::CampaignResult r = app::PlayCampaign(Player(dir, 6, seed, "decline"));
    ASSERT_TRUE(r.finished) << r.failure;
    ASSERT_EQ(r.rows.size(), 6u);
    ASSERT_GE(r.rows[5].rockets.size(), 2u);
    EXPECT_TRUE(r.rows[5].rockets[1].unlocked) << "seed " << seed;
    // It still buys energy in those levels, from what is left over.
    EXPECT_GT(EnergyBought(r), 0) << "seed " << seed;
  }
}

// How eagerly it buys energy and how many offered adverts it watches make players of one
// profile differ; the same options and seed still give the same run.
TEST(BotPlayer, EnergyAndTheShareOfOffersTakenFollowItsOptions) {
  const testing_support::ScratchDir scratch("voltlift-bot-player");
  auto play = [&](const std::string& name, int energy, double share) {
    app::Options o = Player(scratch.Fresh(name), 8, 4, "accept");
    o.botEnergy = energy;
    o.botAdShare = share;
    app::CampaignResult r = app::PlayCampaign(o);
    EXPECT_TRUE(r.finished) << r.failure;
    return r;
  };
  const app::CampaignResult all = play("all", 2, 1);
  const app::CampaignResult half = play("half", 2, 0.5);
  const app::CampaignResult halfAgain = play("half_again", 2, 0.5);
  const app::CampaignResult none = play("none", 0, 0);
  EXPECT_EQ(none.offersTaken, 0);
  EXPECT_EQ(EnergyBought(none), 0);
  EXPECT_GT(half.offersTaken, 0);
  EXPECT_LT(half.offersTaken, all.offersTaken);
  EXPECT_EQ(half.offersTaken, halfAgain.offersTaken);
  ASSERT_EQ(half.rows.size(), halfAgain.rows.size());
  for (size_t i = 0; i < half.rows.size(); ++i)
    EXPECT_EQ(half.rows[i].coinsBalance, halfAgain.rows[i].coinsBalance) << "level " << i + 1;
}

}  // namespace

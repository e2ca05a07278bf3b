#include "campaign.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "backend/headless/headless_backend.h"
#include "bot.h"
#include "services.h"
#include "level/level_content.h"
#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"
#include "sdk/event_log.h"
#include "state/game_constants.h"
#include "state/launch_reset.h"

namespace app {

namespace {

using game::GameConstants;

// Watches the event log as it is written and turns it into one row per level.
class LevelBook {
 public:
  explicit LevelBook(std::shared_ptr<sdk::EventRecorder> recorder) : recorder_(std::move(recorder)) {}

  // Reads the events written since the last call.
  void Update() {
    const auto& events = recorder_->events();
    for (; seen_ < events.size(); ++seen_) Read(events[seen_]);
    // The payout comes after the completion, on the complete and unlock screens; it is settled
    // once the game scene is left.
    if (open_ && completed_ && engine::SceneManager::GetActiveSceneBuildIndex() != scenes::kGameScene) Close();
  }
  // The finish as the game state shows it, sampled every frame by the campaign.
  void Sample(int chain) {
    if (open_ && !completed_ && GameConstants::reachEnd && !reachedEnd_) {
      reachedEnd_ = true;
      row_.chainAtFinish = chain;
      row_.batteries = chain;
    }
    if (open_ && GameConstants::CurrentCoins > 0) flightCoins_ = GameConstants::CurrentCoins;
  }
  void Finish() {
    if (open_ && completed_) Close();
  }
  const std::vector<LevelRow>& rows() const { return rows_; }
  int completed() const { return static_cast<int>(rows_.size()); }

 private:
  void Read(const nlohmann::ordered_json& e) {
    const std::string sdkName = e.value("sdk", "");
    const std::string kind = e.value("kind", "");
    if (sdkName == "gameplay_analytics" || sdkName == "game_analytics") {
      if (kind == "progression" && e.value("status", "") == "Start") Open();
      if (kind == "progression" && e.value("status", "") == "Complete" && open_ && !completed_) {
        completed_ = true;
        coinsAtCompletion_ = GameConstants::Instance().Coins;
      }
      if (kind == "ad" && e.value("action", "") == "Show" && open_) ++row_.adsShown;
    }
  }
  void Open() {
    if (open_ && completed_) Close();
    open_ = true;
    completed_ = reachedEnd_ = false;
    row_ = {};
    flightCoins_ = 0;
    row_.level = GameConstants::Instance().currentLevelNo;
  }
  void Close() {
    const GameConstants& gc = GameConstants::Instance();
    row_.coinsBalance = gc.Coins;
    row_.coinsPaid = gc.Coins - coinsAtCompletion_;
    // The flight's coins are the height's share of the rocket's top height, in thousandths.
    row_.heightKm = gc.rocketMaxY > 0 ? flightCoins_ * gc.rocketMaxY / 1000 : 0;
    rows_.push_back(row_);
    open_ = completed_ = false;
  }

  std::shared_ptr<sdk::EventRecorder> recorder_;
  size_t seen_ = 0;
  bool open_ = false, completed_ = false, reachedEnd_ = false;
  int coinsAtCompletion_ = 0, flightCoins_ = 0;
  LevelRow row_;
  std::vector<LevelRow> rows_;
};

void ProgressBar(int done, int total) {
  const int width = 30;
  int filled = total > 0 ? done * width / total : width;
  std::fprintf(stderr, "\r[%s%s] %d/%d levels", std::string(filled, '#').c_str(),
               std::string(width - filled, '.').c_str(), done, total);
  std::fflush(stderr);
}

}  // namespace

CampaignResult PlayCampaign(const Options& o) {
  CampaignResult result;
  std::string contentError;
  if (!scenes::CheckGameContent(contentError)) {
    result.failure = "broken content: " + contentError;
    return result;
  }

  engine::LaunchConfig config;
  config.seed = o.seed;
  config.platform = "headless";
  engine::Engine& eng = engine::Engine::StartLaunch(config);
  game::ResetLaunchStatics();

  Services services;
  if (!InstallServices(o, services)) {
    engine::Engine::EndLaunch();
    result.failure = "no data directory";
    return result;
  }
  auto recorder = services.recorder;

  scenes::RegisterScenes();
  Bot& bot = eng.GetSystem<Bot>();
  bot.Configure(o);
  eng.LoadSceneNow(engine::SceneManager::HasScene(0) ? 0 : scenes::kGameScene);

  backend::HeadlessBackend headless(eng);
  LevelBook book(recorder);
  // A generous cap: a level takes under a minute of game time, an idle visit about as long.
  const uint64_t maxFrames = o.frames ? *o.frames : static_cast<uint64_t>(o.levels) * 60 * 60 * 4;
  uint64_t frames = 0;
  if (!o.quiet) ProgressBar(0, o.levels);
  while (frames < maxFrames && book.completed() < o.levels) {
    headless.Step(1);
    ++frames;
    book.Sample(bot.ChainLength());
    int before = book.completed();
    book.Update();
    if (!o.quiet && book.completed() != before) ProgressBar(book.completed(), o.levels);
  }
  book.Finish();
  if (!o.quiet) std::fprintf(stderr, "\n");
  result.rows = book.rows();
  result.finished = book.completed() >= o.levels;
  result.frames = frames;
  if (!result.finished && result.failure.empty())
    result.failure = "stopped after " + std::to_string(frames) + " frames with " +
                     std::to_string(book.completed()) + " of " + std::to_string(o.levels) + " levels played";
  // Ending the launch runs the quitting and unloading events, which save the game.
  engine::Engine::EndLaunch();
  return result;
}

std::string SummaryTable(const CampaignResult& r) {
  std::ostringstream s;
  char line[160];
  std::snprintf(line, sizeof line, "%6s %10s %10s %10s %10s %6s\n", "level", "batteries", "height KM",
                "coins paid", "balance", "ads");
  s << line;
  for (const LevelRow& row : r.rows) {
    std::snprintf(line, sizeof line, "%6d %10d %10d %10d %10d %6d\n", row.level, row.batteries, row.heightKm,
                  row.coinsPaid, row.coinsBalance, row.adsShown);
    s << line;
  }
  return s.str();
}

std::string ReportJson(const Options& o, const CampaignResult& r) {
  nlohmann::ordered_json doc;
  doc["seed"] = o.seed;
  doc["levelsAsked"] = o.levels;
  doc["finished"] = r.finished;
  doc["levels"] = nlohmann::ordered_json::array();
  for (const LevelRow& row : r.rows)
    doc["levels"].push_back({{"level", row.level},
                             {"batteries", row.batteries},
                             {"heightKm", row.heightKm},
                             {"coinsPaid", row.coinsPaid},
                             {"coinsBalance", row.coinsBalance},
                             {"adsShown", row.adsShown},
                             {"chainAtFinish", row.chainAtFinish}});
  return doc.dump(2) + "\n";
}

int RunCampaign(const Options& o) {
  CampaignResult r = PlayCampaign(o);
  if (!o.quiet) std::printf("%s", SummaryTable(r).c_str());
  if (!o.report.empty()) {
    std::ofstream out(o.report, std::ios::trunc);
    out << ReportJson(o, r);
    if (!out) {
      std::fprintf(stderr, "voltlift: cannot write the report to %s\n", o.report.c_str());
      return 1;
    }
  }
  // A run cut short by --frames did what was asked.
  if (!r.finished && o.frames) {
    engine::Debug::Log("Ran " + std::to_string(r.frames) + " frames headless.");
    return 0;
  }
  if (!r.finished) {
    std::fprintf(stderr, "voltlift: the campaign did not finish: %s\n", r.failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace app

#include "campaign.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "backend/headless/headless_backend.h"
#include "bot.h"
#include "engine/render_system.h"
#include "level/game_manager.h"
#include "level/player_controller.h"
#include "platform/app_analytics.h"
#include "platform/engine.h"
#include "scenes/game_scene.h"
#include "scenes/idle_scene.h"
#include "scenes/scenes.h"
#include "sdk/event_log.h"
#include "services.h"
#include "state/game_constants.h"
#include "state/launch_reset.h"

namespace app {

namespace {

using game::GameConstants;

// Watches the game as it runs and keeps one row per level.
class LevelBook {
 public:
  LevelBook(std::shared_ptr<sdk::EventRecorder> recorder, int levels)
      : recorder_(std::move(recorder)), levels_(levels) {}

  // After every frame.
  void Frame(const Bot& bot) {
    const int scene = engine::SceneManager::GetActiveSceneBuildIndex();
    const GameConstants& gc = GameConstants::Instance();
    if (!open_ && done() < levels_ && scene == scenes::kGameScene && game::GameManager::inst)
      Open(gc);
    const auto& events = recorder_->events();
    for (; seen_ < events.size(); ++seen_) Read(events[seen_]);
    if (!open_) {
      coins_ = gc.Coins;
      return;
    }
    // Coins as they move, booked by where they move.
    const int delta = gc.Coins - coins_;
    coins_ = gc.Coins;
    if (delta < 0) row_.coinsSpent -= delta;
    if (delta > 0) (scene == scenes::kIdleScene ? row_.idleCash : row_.coinsPaid) += delta;

    if (scene == scenes::kGameScene && GameConstants::reachEnd) {
      const int chain = bot.ChainLength();
      if (!reachedEnd_) {
        reachedEnd_ = true;
        row_.chainAtFinish = chain;
      }
      row_.batteries = std::max(row_.batteries, chain);
      if (game::GameManager* gm = game::GameManager::inst.get())
        if (game::PlayerController* pc = gm->playerController.get())
          if (pc->reachedFraction() > 0) {
            // Both are set when the rocket launches.
            row_.heightKm = static_cast<int>(pc->reachedFraction() * 100000.0f);
            row_.plainCoins = GameConstants::CurrentCoins;
          }
    }
    if (scene == scenes::kIdleScene) row_.idleVisit = true;
    // A completed level is over once neither its game scene nor its idle visit is showing.
    if (completed_ && scene != scenes::kGameScene && scene != scenes::kIdleScene) Close(gc);
  }

  const std::vector<LevelRow>& rows() const { return rows_; }
  int done() const { return static_cast<int>(rows_.size()); }
  int startLevel() const { return startLevel_; }
  int startCoins() const { return startCoins_; }

 private:
  void Read(const nlohmann::ordered_json& e) {
    if (e.value("sdk", "") != "game_analytics") return;
    const std::string kind = e.value("kind", "");
    if (kind == "progression" && e.value("status", "") == "Complete" && open_) completed_ = true;
    if (kind == "ad" && e.value("action", "") == "Show") {
      // An advert that opens as a scene is left (the one after an idle visit) is reported a
      // frame later: it belongs to the level just closed. One before the first level counts
      // with the first.
      if (open_)
        ++row_.adsShown;
      else if (!rows_.empty())
        ++rows_.back().adsShown;
      else
        ++early_;
    }
  }
  void Open(const GameConstants& gc) {
    if (rows_.empty() && !started_) {
      started_ = true;
      startLevel_ = gc.currentLevelNo;
      startCoins_ = gc.Coins;
    }
    open_ = true;
    completed_ = reachedEnd_ = false;
    row_ = {};
    row_.level = gc.currentLevelNo;
    row_.adsShown = early_;
    early_ = 0;
    coins_ = gc.Coins;
  }
  void Close(const GameConstants& gc) {
    row_.coinsBalance = gc.Coins;
    rows_.push_back(row_);
    open_ = completed_ = false;
  }

  std::shared_ptr<sdk::EventRecorder> recorder_;
  size_t seen_ = 0;
  bool started_ = false, open_ = false, completed_ = false, reachedEnd_ = false;
  int levels_ = 0;
  int coins_ = 0, startLevel_ = 0, startCoins_ = 0, early_ = 0;
  LevelRow row_;
  std::vector<LevelRow> rows_;
};

void ProgressBar(int done, int total) {
  const int width = 30;
  const int filled = total > 0 ? done * width / total : width;
  std::fprintf(stderr, "\r[%s%s] %d/%d levels", std::string(filled, '#').c_str(),
               std::string(width - filled, '.').c_str(), done, total);
  if (done >= total) std::fprintf(stderr, "\n");
  std::fflush(stderr);
}

// The simulated app analytics SDK answers its dependency check from a worker thread after a
// delay in real time. Headless frames take microseconds, so the frame in which the answer lands
// would differ from run to run; the campaign asks first and waits for the answer, so the game
// finds it settled on its first frame every time.
bool SettleDependencyCheck() {
  engine::Task<platform::DependencyStatus> check =
      platform::AppAnalytics::Get().CheckDependenciesAsync();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!check.IsDone()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Developer log lines of a campaign go to a file in the data directory, so the terminal shows
// the progress bar and the table; warnings and errors are counted for the summary.
class CampaignLog {
 public:
  explicit CampaignLog(const std::string& path) : out_(path, std::ios::trunc) {
    previous_ = engine::Debug::SetSink([this](engine::LogLevel level, std::string_view line) {
      if (level != engine::LogLevel::Info) ++problems_;
      if (out_) out_ << "[" << engine::ToString(level) << "] " << line << "\n";
    });
  }
  ~CampaignLog() { engine::Debug::SetSink(previous_); }
  CampaignLog(const CampaignLog&) = delete;
  CampaignLog& operator=(const CampaignLog&) = delete;
  int problems() const { return problems_; }

 private:
  std::ofstream out_;
  engine::LogSink previous_;
  int problems_ = 0;
};

}  // namespace

CampaignResult PlayCampaign(const Options& o, bool fullRenderLists) {
  CampaignResult result;
  std::string contentError;
  if (!scenes::CheckGameContent(contentError)) {
    result.failure = "broken content: " + contentError;
    return result;
  }
  const auto wallStart = std::chrono::steady_clock::now();

  engine::LaunchConfig config;
  config.seed = o.seed;
  config.platform = "headless";
  game::ResetLaunchStatics();
  engine::Engine& eng = engine::Engine::StartLaunch(config);
  engine::RenderSystem::Get().SetDrawing(fullRenderLists);

  Services services;
  if (!InstallServices(o, services)) {
    engine::Engine::EndLaunch();
    result.failure = "no data directory";
    return result;
  }
  auto log = std::make_unique<CampaignLog>(services.dataDirectory + "/campaign.log");
  if (!SettleDependencyCheck())
    engine::Debug::LogWarning("The app analytics SDK did not answer its dependency check.");

  scenes::RegisterScenes();
  Bot& bot = eng.GetSystem<Bot>();
  bot.Configure(o);
  eng.LoadSceneNow(engine::SceneManager::HasScene(0) ? 0 : scenes::kGameScene);

  backend::HeadlessBackend headless(eng);
  LevelBook book(services.recorder, o.levels);
  // A generous cap: a level with its finale, screens and idle visit takes a few minutes of game
  // time at most.
  const uint64_t maxFrames = o.frames ? *o.frames : static_cast<uint64_t>(o.levels) * 60 * 60 * 6;
  uint64_t frames = 0;
  if (!o.quiet) ProgressBar(0, o.levels);
  while (frames < maxFrames && book.done() < o.levels && !eng.hasQuit()) {
    headless.Step(1);
    ++frames;
    const int before = book.done();
    book.Frame(bot);
    if (!o.quiet && book.done() != before) ProgressBar(book.done(), o.levels);
  }
  // The last level is booked once its scenes are left; let the notices that follow a scene
  // change arrive before the next level's scene loads.
  if (book.done() >= o.levels)
    for (int settle = 0; settle < 600 && !eng.hasQuit() &&
                         engine::SceneManager::GetActiveSceneBuildIndex() != scenes::kGameScene;
         ++settle) {
      headless.Step(1);
      ++frames;
      book.Frame(bot);
    }
  // Quitting saves the game, as on a device.
  engine::Application::Quit();
  headless.Step(1);
  result.rows = book.rows();
  result.startLevel = book.startLevel();
  result.startCoins = book.startCoins();
  result.finished = book.done() >= o.levels;
  result.frames = frames;
  result.gameSeconds = engine::Time::timeAsDouble();
  result.offersTaken = bot.offersTaken();
  result.advertsClosed = bot.advertsClosed();
  if (!result.finished)
    result.failure = "stopped after " + std::to_string(frames) + " frames with " +
                     std::to_string(book.done()) + " of " + std::to_string(o.levels) +
                     " levels played (see " + services.dataDirectory + "/campaign.log)";
  // Ending the launch runs the quitting and unloading events, which save the game.
  engine::Engine::EndLaunch();
  game::ResetLaunchStatics();
  result.logProblems = log->problems();
  log.reset();
  result.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return result;
}

std::string SummaryTable(const CampaignResult& r) {
  std::ostringstream s;
  char line[200];
  std::snprintf(line, sizeof line, "%6s %10s %10s %10s %10s %10s %6s %6s\n", "level", "batteries",
                "height KM", "coins paid", "idle cash", "spent", "coins", "ads");
  s << line;
  for (const LevelRow& row : r.rows) {
    std::snprintf(line, sizeof line, "%6d %10d %10d %10d %10d %10d %6d %6d\n", row.level,
                  row.batteries, row.heightKm, row.coinsPaid, row.idleCash, row.coinsSpent,
                  row.coinsBalance, row.adsShown);
    s << line;
  }
  std::snprintf(line, sizeof line, "%zu levels in %.2f s (%llu frames, %.0f s of game time)\n",
                r.rows.size(), r.wallSeconds, static_cast<unsigned long long>(r.frames),
                r.gameSeconds);
  s << line;
  if (r.logProblems > 0) s << r.logProblems << " warnings and errors in the campaign log\n";
  return s.str();
}

std::string ReportJson(const Options& o, const CampaignResult& r) {
  nlohmann::ordered_json doc;
  doc["seed"] = o.seed;
  doc["levelsAsked"] = o.levels;
  doc["ads"] = o.ads;
  doc["botAds"] = o.botAds;
  doc["consent"] = o.consent;
  doc["finished"] = r.finished;
  if (!r.finished) doc["failure"] = r.failure;
  doc["startLevel"] = r.startLevel;
  doc["startCoins"] = r.startCoins;
  doc["frames"] = r.frames;
  doc["gameSeconds"] = r.gameSeconds;
  doc["offersTaken"] = r.offersTaken;
  doc["advertsClosed"] = r.advertsClosed;
  doc["levels"] = nlohmann::ordered_json::array();
  for (const LevelRow& row : r.rows)
    doc["levels"].push_back({{"level", row.level},
                             {"batteries", row.batteries},
                             {"heightKm", row.heightKm},
                             {"plainCoins", row.plainCoins},
                             {"coinsPaid", row.coinsPaid},
                             {"idleCash", row.idleCash},
                             {"coinsSpent", row.coinsSpent},
                             {"coinsBalance", row.coinsBalance},
                             {"adsShown", row.adsShown},
                             {"chainAtFinish", row.chainAtFinish},
                             {"idleVisit", row.idleVisit}});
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
  if (!r.finished && o.frames && r.frames >= *o.frames) {
    if (!o.quiet)
      std::printf("Ran %llu frames headless.\n", static_cast<unsigned long long>(r.frames));
    return 0;
  }
  if (!r.finished) {
    std::fprintf(stderr, "voltlift: the campaign did not finish: %s\n", r.failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace app

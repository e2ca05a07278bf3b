#include "campaign.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "backend/headless/headless_backend.h"
#include "backend/headless/stop_signals.h"
#include "bot.h"
#include "engine/private_file.h"
#include "engine/render_system.h"
#include "launch.h"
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
#include "state/rocket.h"
#include "state/save_data_progress.h"
#include "tuning.h"

namespace app {

namespace fs = std::filesystem;

namespace {

using game::GameConstants;

// Game seconds a run may take before the campaign gives it up; tracks take well under one.
constexpr double kLongestRun = 180.0;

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
    // The recorder keeps only the latest events; all of one frame's are among them.
    const auto& events = recorder_->events();
    const uint64_t first = recorder_->total() - events.size();
    if (seen_ < first) {
      engine::Debug::LogWarning("The campaign's book missed " + std::to_string(first - seen_) +
                                " events that came in one frame.");
      seen_ = first;
    }
    for (; seen_ < recorder_->total(); ++seen_) Read(events[seen_ - first]);
    if (!open_) {
      coins_ = gc.Coins;
      return;
    }
    // Coins as they move, booked by where they move.
    const int delta = gc.Coins - coins_;
    coins_ = gc.Coins;
    if (delta < 0) {
      row_.coinsSpent -= delta;
      // A purchase tells its analytics in the same call that spends; the idle stations take
      // their price in instalments without a word until the last.
      int* sink = sink_                         ? sink_
                  : scene == scenes::kIdleScene ? &row_.spentStations
                                                : &row_.spentOther;
      *sink -= delta;
    }
    sink_ = nullptr;
    if (delta > 0) (scene == scenes::kIdleScene ? row_.idleCash : row_.coinsPaid) += delta;
    const double now = engine::Time::timeAsDouble();
    if (scene == scenes::kGameScene && GameConstants::LevelStarted && runStart_ < 0)
      runStart_ = now;
    // A run that goes on far longer than any track takes cannot finish (a chain without a
    // battery never crosses the finish): the campaign stops there instead of playing out its
    // frame cap.
    if (scene == scenes::kGameScene && runStart_ >= 0 && !GameConstants::reachEnd &&
        now - runStart_ > kLongestRun) {
      stuckOn_ = row_.level;
      stuckChain_ = bot.ChainLength();
      if (game::GameManager* gm = game::GameManager::inst.get()) {
        if (engine::Transform* level = gm->activeLevel.get())
          stuckTrack_ = level->gameObject().name;
        if (engine::Transform* player = gm->player.get()) stuckZ_ = player->position().z;
      }
    }

    if (scene == scenes::kGameScene && GameConstants::reachEnd) {
      const int chain = bot.ChainLength();
      if (!reachedEnd_) {
        reachedEnd_ = true;
        row_.chainAtFinish = chain;
        if (runStart_ >= 0) row_.runSeconds = now - runStart_;
      }
      row_.batteries = std::max(row_.batteries, chain);
      if (game::GameManager* gm = game::GameManager::inst.get())
        if (game::PlayerController* pc = gm->playerController.get())
          if (pc->reachedFraction() > 0) {
            // Both are set when the rocket launches.
            row_.heightKm = game::PlayerController::HeightKm(pc->reachedFraction());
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
  // The level whose run did not reach the finish in time, or 0; the chain it had then.
  int stuckOn() const { return stuckOn_; }
  int stuckChain() const { return stuckChain_; }
  const std::string& stuckTrack() const { return stuckTrack_; }
  float stuckZ() const { return stuckZ_; }

 private:
  // The row an advert's report belongs to. An advert that opens as a scene is left (the one
  // after an idle visit) is reported a frame later: it belongs to the level just closed. One
  // before the first level counts with the first.
  LevelRow& AdvertRow() { return open_ || rows_.empty() ? row_ : rows_.back(); }

  void Read(const nlohmann::ordered_json& e) {
    const std::string sdk = e.value("sdk", "");
    const std::string kind = e.value("kind", "");
    if (sdk == "attribution" && kind == "ad_revenue") {
      LevelRow& row = AdvertRow();
      row.adRevenue += e.value("revenue", 0.0);
      if (e.value("unit", "").rfind("BANNER", 0) == 0) ++row.bannerImpressions;
      return;
    }
    if (sdk != "game_analytics") return;
    if (kind == "progression" && e.value("status", "") == "Complete" && open_) completed_ = true;
    if (kind == "ad" && e.value("action", "") == "Show") {
      LevelRow& row = AdvertRow();
      ++row.adsShown;
      ++row.adsByFormat[e.value("adType", "")];
    }
    if (kind == "design" && open_) {
      const std::string text = e.value("text", "");
      static const std::pair<const char*, int LevelRow::*> kSinks[] = {
          {"Energy_Add: ", &LevelRow::spentEnergy},
          {"Update_Rocket: ", &LevelRow::spentShop},
          {"Unlock_Rocket: ", &LevelRow::spentShop},
          {"Update_MetaSpeed: ", &LevelRow::spentMeta},
          {"Update_MetaCapacity: ", &LevelRow::spentMeta},
          {"Update_Battery: ", nullptr},
          {"Idle_Item: ", nullptr}};
      for (const auto& [prefix, field] : kSinks)
        if (text.rfind(prefix, 0) == 0) {
          if (field) sink_ = &(row_.*field);
          row_.purchases.push_back(text);
        }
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
    LevelRow early = std::move(row_);  // what came before the first level
    row_ = {};
    row_.level = gc.currentLevelNo;
    row_.adsShown = early.adsShown;
    row_.adsByFormat = std::move(early.adsByFormat);
    row_.bannerImpressions = early.bannerImpressions;
    row_.adRevenue = early.adRevenue;
    coins_ = gc.Coins;
    opened_ = engine::Time::timeAsDouble();
    runStart_ = -1;
  }
  void Close(const GameConstants& gc) {
    row_.coinsBalance = gc.Coins;
    row_.levelSeconds = engine::Time::timeAsDouble() - opened_;
    row_.selectedRocket = gc.selectedRocketIndex;
    for (const game::Rocket& r : gc.rocketList)
      row_.rockets.push_back(
          {r.unlocked, r.speed, r.efficiency, r.price, r.speedPrice, r.efficiencyPrice});
    row_.metaSpeedPrice = gc.idlePlayerSpeed < gc.playerMaxSpeed ? gc.playerSpeedPrice : 0;
    row_.metaCapacityPrice = gc.PlayerCapacity < gc.playerMaxCapacity ? gc.playerCapacityPrice : 0;
    rows_.push_back(std::move(row_));
    row_ = {};
    open_ = completed_ = false;
  }

  std::shared_ptr<sdk::EventRecorder> recorder_;
  uint64_t seen_ = 0;
  bool started_ = false, open_ = false, completed_ = false, reachedEnd_ = false;
  int levels_ = 0;
  int coins_ = 0, startLevel_ = 0, startCoins_ = 0;
  double opened_ = 0, runStart_ = -1;
  int stuckOn_ = 0, stuckChain_ = 0;
  std::string stuckTrack_;
  float stuckZ_ = 0;
  int* sink_ = nullptr;  // where this frame's purchase is booked, once its analytics told
  LevelRow row_;         // the open row (before the first level: the adverts shown so far)
  std::vector<LevelRow> rows_;
};

// On a terminal a bar redrawn in place; into a file or a pipe one line per level played, so a
// log holds no carriage returns.
void ProgressBar(int done, int total) {
  const bool terminal = isatty(STDERR_FILENO) != 0;
  if (!terminal) {
    if (done > 0) std::fprintf(stderr, "%d/%d levels played\n", done, total);
    return;
  }
  const int width = 30;
  const int filled = total > 0 ? done * width / total : width;
  std::fprintf(stderr, "\r[%s%s] %d/%d levels", std::string(filled, '#').c_str(),
               std::string(width - filled, '.').c_str(), done, total);
  if (done >= total) std::fprintf(stderr, "\n");
  std::fflush(stderr);
}

// Developer log lines of a campaign go to a file in the data directory, so the terminal shows
// the progress bar and the table; warnings and errors are counted for the summary. Each line is
// written at once, so a killed campaign leaves its log up to the last line. A log that cannot
// be written is said once on stderr and counted; the campaign plays on.
class CampaignLog {
 public:
  explicit CampaignLog(const std::string& path) {
    std::string why;
    fd_ = engine::OpenPrivateFile(path, engine::PrivateOpen::Truncate, why);
    if (fd_ < 0) {
      std::fprintf(stderr, "voltlift: cannot write the campaign log %s: %s\n", path.c_str(),
                   why.c_str());
      ++problems_;
    }
    previous_ = engine::Debug::SetSink([this](engine::LogLevel level, std::string_view line) {
      if (level != engine::LogLevel::Info) ++problems_;
      if (fd_ < 0) return;
      std::string text = "[";
      text += engine::ToString(level);
      text += "] ";
      text += line;
      text += '\n';
      engine::WriteAll(fd_, text);
    });
  }
  ~CampaignLog() {
    engine::Debug::SetSink(previous_);
    if (fd_ >= 0) ::close(fd_);
  }
  CampaignLog(const CampaignLog&) = delete;
  CampaignLog& operator=(const CampaignLog&) = delete;
  int problems() const { return problems_; }

 private:
  int fd_ = -1;
  engine::LogSink previous_;
  int problems_ = 0;
};

// The report goes beside the data files, and is written as they are, when it names a file in the
// data directory; anywhere else it is an ordinary file of the user's.
bool ReportInDataDirectory(const Options& o) {
  return fs::absolute(fs::path(o.report)).parent_path().lexically_normal() == DataDirectoryPath(o);
}

// Why the report could not be written at the end, known before the first frame; empty if it can.
std::string ReportProblem(const Options& o) {
  const fs::path file = fs::absolute(fs::path(o.report)).lexically_normal();
  const fs::path folder = file.parent_path();
  std::error_code ec;
  struct stat st {};
  if (ReportInDataDirectory(o)) {
    // The data directory itself is checked (and made) with the launch.
    if (::lstat(file.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link in the data directory";
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    return {};
  }
  if (!fs::is_directory(folder, ec)) return "its folder does not exist";
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (::access(file.c_str(), W_OK) != 0) return "it cannot be written";
    return {};
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "its folder cannot be written";
  return {};
}

bool WriteReport(const Options& o, const std::string& text, std::string& why) {
  if (ReportInDataDirectory(o)) {
    const int fd = engine::OpenPrivateFile(o.report, engine::PrivateOpen::Truncate, why);
    if (fd < 0) return false;
    bool ok = engine::WriteAll(fd, text);
    if (!ok) why = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
      ok = false;
      why = std::strerror(errno);
    }
    return ok;
  }
  std::ofstream out(o.report, std::ios::trunc);
  out << text;
  out.flush();
  if (!out) why = "it could not be written";
  return static_cast<bool>(out);
}

}  // namespace

CampaignResult PlayCampaign(const Options& o, const CampaignHooks& hooks, bool fullRenderLists) {
  CampaignResult result;
  ApplyContent(o);
  std::string contentError;
  if (!scenes::CheckGameContent(contentError)) {
    result.failure = "broken content: " + contentError;
    return result;
  }
  const auto wallStart = std::chrono::steady_clock::now();

  // Found out now rather than after the whole campaign. The report may go into the data
  // directory, which is made below.
  if (!o.report.empty()) {
    const std::string why = ReportProblem(o);
    if (!why.empty()) {
      std::fprintf(stderr, "voltlift: cannot write the report to %s: %s\n", o.report.c_str(),
                   why.c_str());
      result.failure = "the report cannot be written";
      result.failureSaid = true;
      return result;
    }
  }

  // Lives until the launch has ended, which makes the last save.
  Services services;
  std::unique_ptr<CampaignLog> log;
  LaunchOptions launch;
  launch.config.seed = o.seed;
  launch.config.platform = "headless";
  // Before the store opens: what it says about a damaged file belongs in the log.
  launch.dataDirectoryOpened = [&](const Services& opened) {
    log = std::make_unique<CampaignLog>(opened.dataDirectory + "/campaign.log");
  };
  launch.engineStarted = [&](engine::Engine&) {
    engine::RenderSystem::Get().SetDrawing(fullRenderLists);
  };
  launch.servicesInstalled = [&](engine::Engine&) {
    if (hooks.started) hooks.started();
  };
  launch.settleDependencyCheck = true;
  launch.beforeFirstScene = [&](engine::Engine& eng) { eng.GetSystem<Bot>().Configure(o); };
  const Launched launched = Launch(launch, o, services);
  if (!launched.engine) {
    result.failure = launched.failure == LaunchFailure::DataDirectory
                         ? "the data directory cannot be used"
                         : "the saved game cannot be kept";
    result.failureSaid = true;
    return result;
  }
  engine::Engine& eng = *launched.engine;
  Bot& bot = eng.GetSystem<Bot>();

  backend::HeadlessBackend headless(eng);
  LevelBook book(services.recorder, o.levels);
  // A generous cap: a level with its finale, screens and idle visit takes a few minutes of game
  // time at most.
  const uint64_t maxFrames = o.frames ? *o.frames : static_cast<uint64_t>(o.levels) * 60 * 60 * 6;
  uint64_t frames = 0;
  if (!o.quiet) ProgressBar(0, o.levels);
  // A stop signal ends the run between frames, and it ends as any other run does.
  // So does a save that failed: playing on would keep nothing.
  while (frames < maxFrames && book.done() < o.levels && !eng.hasQuit() && !book.stuckOn() &&
         !backend::StopSignals::Received() && !game::SaveDataProgress::saveFailed()) {
    headless.Step(1);
    ++frames;
    const int before = book.done();
    book.Frame(bot);
    if (!o.quiet && book.done() != before) ProgressBar(book.done(), o.levels);
  }
  // The last level is booked once its scenes are left; let the notices that follow a scene
  // change arrive before the next level's scene loads.
  if (book.done() >= o.levels)
    for (int settle = 0; settle < 600 && !eng.hasQuit() && !backend::StopSignals::Received() &&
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
  result.stopSignal = backend::StopSignals::Received();
  if (!result.finished && result.stopSignal)
    result.failure = std::string("stopped by ") + backend::StopSignals::Name(result.stopSignal) +
                     " after " + std::to_string(frames) + " frames with " +
                     std::to_string(book.done()) + " of " + std::to_string(o.levels) +
                     " levels played; the game is saved";
  else if (book.stuckOn())
    result.failure =
        "the run of level " + std::to_string(book.stuckOn()) + " ('" + book.stuckTrack() +
        "', stopped at z " + std::to_string(static_cast<int>(book.stuckZ())) +
        ") did not reach the finish in " + std::to_string(int(kLongestRun)) + " s, with " +
        std::to_string(book.stuckChain()) + " batteries (" + std::to_string(book.done()) + " of " +
        std::to_string(o.levels) + " levels played)";
  else if (!result.finished && game::SaveDataProgress::saveFailed())
    result.failure = "the game could not be saved; stopped after " + std::to_string(frames) +
                     " frames with " + std::to_string(book.done()) + " of " +
                     std::to_string(o.levels) + " levels played";
  else if (!result.finished)
    result.failure = "stopped after " + std::to_string(frames) + " frames with " +
                     std::to_string(book.done()) + " of " + std::to_string(o.levels) +
                     " levels played (see " + services.dataDirectory + "/campaign.log)";
  // Ending the launch runs the quitting and unloading events, which save the game.
  // The quit above made the last save of the run.
  result.saveFailed = game::SaveDataProgress::saveFailed();
  EndLaunch();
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

namespace {
nlohmann::ordered_json RocketsJson(const std::vector<LevelRow::RocketState>& rockets) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const LevelRow::RocketState& r : rockets)
    list.push_back({{"unlocked", r.unlocked},
                    {"speed", r.speed},
                    {"efficiency", r.efficiency},
                    {"price", r.price},
                    {"speedPrice", r.speedPrice},
                    {"efficiencyPrice", r.efficiencyPrice}});
  return list;
}
}  // namespace

std::string ReportJson(const Options& o, const CampaignResult& r) {
  nlohmann::ordered_json doc;
  doc["seed"] = o.seed;
  doc["levelsAsked"] = o.levels;
  doc["ads"] = o.ads;
  doc["botAds"] = o.botAds;
  doc["consent"] = o.consent;
  doc["botMistakes"] = o.botMistakes;
  doc["botEnergy"] = o.botEnergy;
  doc["botAdShare"] = o.botAdShare;
  doc["config"] = nlohmann::ordered_json::object();
  for (const auto& [key, value] : o.config) doc["config"][key] = value;
  doc["content"] = o.content;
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
                             {"idleVisit", row.idleVisit},
                             {"spent",
                              {{"energy", row.spentEnergy},
                               {"shop", row.spentShop},
                               {"meta", row.spentMeta},
                               {"stations", row.spentStations},
                               {"other", row.spentOther}}},
                             {"runSeconds", row.runSeconds},
                             {"levelSeconds", row.levelSeconds},
                             {"adsByFormat", row.adsByFormat},
                             {"bannerImpressions", row.bannerImpressions},
                             {"adRevenue", row.adRevenue},
                             {"purchases", row.purchases},
                             {"selectedRocket", row.selectedRocket},
                             {"rockets", RocketsJson(row.rockets)},
                             {"metaSpeedPrice", row.metaSpeedPrice},
                             {"metaCapacityPrice", row.metaCapacityPrice}});
  return doc.dump(2) + "\n";
}

int RunCampaign(const Options& o) {
  CampaignResult r = PlayCampaign(o);
  if (r.failureSaid) return 1;
  if (!o.quiet) std::printf("%s", SummaryTable(r).c_str());
  if (!o.report.empty()) {
    std::string why;
    if (!WriteReport(o, ReportJson(o, r), why)) {
      std::fprintf(stderr, "voltlift: cannot write the report to %s: %s\n", o.report.c_str(),
                   why.c_str());
      return 1;
    }
  }
  if (r.stopSignal) {
    std::fprintf(stderr, "voltlift: %s\n", r.failure.c_str());
    return 128 + r.stopSignal;
  }
  // Said on stderr when it happened; the campaign stopped there.
  if (r.saveFailed) return 1;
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

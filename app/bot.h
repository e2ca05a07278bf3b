// The bot that plays headless campaigns like a player: it drags the chain sideways with a
// finger, presses the screens' buttons by name, watches or closes the full-screen adverts, and
// walks the idle scene with the joystick. It runs as an engine system, reading the scene each
// frame before the game does, and writes nothing but input.
//
// What it does, by screen:
//  - launch gate: accepts the policy (only shown on a first launch);
//  - start screen: skips or takes (advert) the battery offer, buys energy with what is left
//    beyond the price of the rocket it saves for (Options::botEnergy purchases at most), visits the
//    rocket shop when it sells something the balance pays for (the selected rocket while it is
//    locked, else the next rocket, else the cheaper upgrade of the one it flies; three purchases at
//    most) or when the unlock picture selected an older rocket than its best (the shop's button
//    for the best rocket takes it back to that one), then starts the run with its first drag;
//  - run: steers towards batteries, cells, cell boxes, charging zones and the best gate, away
//    from obstacles, negative gates, robots and discharging zones, reading the active level's
//    pieces just ahead of the player; a careless bot (Options::botMistakes) overlooks a share of
//    the pieces, missing what it wanted and driving into hazards;
//  - finale: the extras and booster offers when it accepts adverts, declines them otherwise;
//  - level complete: the multiplied payout (advert) when it accepts adverts and the pointer is on
//    a good zone, else the plain payout; the plain payout also when no advert came;
//  - unlock screen: the next-rocket button when the picture is full, otherwise the way on;
//  - idle scene: picks batteries at the final machine, fills the rocket, collects its cash,
//    buys a station it can afford, steps onto the upgrade pad to buy the character's speed or
//    capacity with what the next rocket does not need, and leaves by the exit pad;
//  - full-screen adverts: one that accepts adverts watches to the end; else it closes them.
// One that accepts adverts takes a share (Options::botAdShare) of the rewarded offers: the same
// ones for the same seed.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "options.h"
#include "platform/engine.h"

namespace game {
class GameConstants;
class IdleMachine;
class IdleRocket;
class RocketUpgrade;
class StartUIPanel;
class WinMultiplier;
}  // namespace game

namespace app {

class Bot final : public engine::System {
 public:
  void Configure(const Options& options);
  void OnInput() override;
  void OnSceneUnloading() override;

  // The player's chain length now (0 outside a run).
  int ChainLength() const;
  // Rewarded offers the bot took and adverts it closed early, for the campaign's report.
  int offersTaken() const { return offersTaken_; }
  int advertsClosed() const { return advertsClosed_; }

  // A level piece as the steering sees it.
  enum class PieceKind { Cell, Battery, CellBox, Gate, Charge, Discharge, Obstacle, Robot };
  struct Piece {
    engine::Ref<engine::GameObject> object;
    PieceKind kind = PieceKind::Cell;
    float z = 0;              // along the track, where it was placed (swinging pieces move in x)
    float halfWidth = 0;      // across the track
    float halfLength = 0;     // along the track
    bool moves = false;       // swings: read its x every frame
    float x = 0;              // its x when it does not move
    bool overlooked = false;  // a careless steerer does not see it: worth nothing either way
  };
  // The pieces under a level's "Pieces" object, by where they begin along the track.
  static std::vector<Piece> ReadPieces(engine::Transform* container);
  // Worth of a piece to the chain now: above 0 wanted, below 0 avoided, 0 ignored (taken or
  // overlooked).
  static float Worth(const Piece& piece);
  // The x the chain should head for, given the pieces ahead (by z), from `x` at `z`. Exposed for
  // tests of the steering rule.
  // `tail` is how far the chain reaches behind the head: a hazard counts until it has passed.
  static float ChooseX(const std::vector<Piece>& pieces, size_t first, float x, float z,
                       float xLimit, float forwardSpeed, float tail);
  // Whether the piece at `index` of `level` is overlooked by a steerer that overlooks a share
  // `mistakes` of them: the same for the same seed, level and piece, independent of the rest.
  static bool Overlooks(uint64_t seed, int level, size_t index, double mistakes);

 private:
  enum class Stage { Start, Shop, Run, End };
  enum class IdleStep {
    ToFinal,
    Picking,
    ToRocket,
    Filling,
    Aside,
    Collecting,
    ToStation,
    Buying,
    ToUpgrades,
    Upgrading,
    ToExit,
    Leaving
  };

  void ScanScene();
  void ReadLevel(engine::Transform* level);
  bool Shown(const char* name) const;
  bool Press(const char* name);
  bool CanTap() const;

  bool WatchAdvert(engine::Transform* atCentre);
  void LaunchScene();
  void GameScene();
  void StartScreen();
  void Shop();
  void Steer();
  void EndOfRun();
  void IdleScene();
  bool WalkTo(engine::Vector3 target, float near);
  void Lift();

  bool ShopHasSomething() const;
  // The price of the rocket the bot saves for: the selected one while it is locked, else the next
  // one while that is locked; 0 when there is none.
  static int SavingFor(const game::GameConstants& gc);
  // The highest rocket it owns (-1: none).
  static int BestOwned(const game::GameConstants& gc);
  // The idle character's upgrade the bot buys now, by its price button's name: the cheaper step
  // that the balance pays without touching the savings for the next rocket; null for none.
  static const char* MetaStep(const game::GameConstants& gc);

  // Whether it takes the rewarded offer `offer` shown now (it takes adverts, and this one falls in
  // its share).
  bool Takes(size_t offer) const;

  bool acceptAds_ = true;
  int energyPerLevel_ = 2;
  double adShare_ = 1;
  uint64_t seed_ = 1;
  double mistakes_ = 0;

  // Per scene.
  bool scanned_ = false;
  int scene_ = -1;
  std::unordered_map<std::string, std::vector<engine::Ref<engine::Button>>> buttons_;
  engine::Ref<game::RocketUpgrade> shop_;
  engine::Ref<game::StartUIPanel> startPanel_;
  engine::Ref<game::WinMultiplier> pay_;
  engine::Ref<game::IdleRocket> idleRocket_;
  engine::Ref<game::IdleMachine> final_;
  engine::Ref<engine::GameObject> exitPad_;
  engine::Ref<engine::GameObject> upgradePad_;
  double nextTap_ = 0;
  double sceneTime_ = 0;  // game time when the scene was scanned

  // Game scene.
  Stage stage_ = Stage::Start;
  engine::Ref<engine::Transform> level_;
  std::vector<Piece> pieces_;
  size_t firstAhead_ = 0;
  int energyBought_ = 0;
  bool shopVisited_ = false;
  int shopBuys_ = 0;
  bool paged_ = false;
  double stageSince_ = 0;
  bool claimTried_ = false;
  double extrasSince_ = -1, completeSince_ = -1, unlockSince_ = -1;

  // Finger.
  bool fingerDown_ = false;
  bool warnedCovered_ = false;
  engine::Vector2 finger_{0, 0};
  float steerX_ = 0;  // where the player's x is going with the finger's moves so far

  // Idle scene.
  IdleStep idle_ = IdleStep::ToFinal;
  double idleSince_ = 0, stepSince_ = 0;
  int stationTarget_ = -1;
  int lastHeld_ = 0;

  int offersTaken_ = 0;
  int advertsClosed_ = 0;
};

}  // namespace app

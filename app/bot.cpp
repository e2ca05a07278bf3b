#include "bot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "economy/rocket_upgrade.h"
#include "economy/start_ui_panel.h"
#include "economy/win_multiplier.h"
#include "idle/character_movement.h"
#include "idle/idle_machine.h"
#include "idle/idle_manager.h"
#include "idle/idle_rocket.h"
#include "idle/item_idle.h"
#include "idle/joystick.h"
#include "level/add_cell_gate.h"
#include "level/battery.h"
#include "level/cell.h"
#include "level/cell_box.h"
#include "level/game_manager.h"
#include "level/pickup_movement.h"
#include "level/player_controller.h"
#include "level/player_movement.h"
#include "level/robot.h"
#include "platform/touch_input.h"
#include "scenes/game_scene.h"
#include "scenes/game_screens.h"
#include "scenes/idle_scene.h"
#include "scenes/launch_scene.h"
#include "sdk/ad_overlay.h"
#include "sdk/consent_overlay.h"
#include "state/game_constants.h"
#include "state/rocket.h"

namespace app {

using engine::InputWriter;
using engine::Vector2;
using engine::Vector3;
using game::GameConstants;
namespace b = scenes::buttons;

namespace {

constexpr int kFinger = 0;
// A player takes a moment between taps; the bot does the same so screens can settle.
constexpr double kTapInterval = 0.35;
// How far ahead the steering looks, and how fast the finger may carry the chain sideways.
constexpr float kLookAhead = 28.0f;
constexpr float kSideSpeed = 14.0f;  // world units per second
constexpr float kCandidateStep = 0.25f;
// Half the width of what touches a piece: the player's trigger and the batteries.
constexpr float kBodyHalfWidth = 0.7f;
// Extra room the bot keeps from hazards.
constexpr float kHazardMargin = 0.5f;
// Energy purchases per level, at most.
// The rewarded offers, as the draw of whether to take one names them.
enum Offer : size_t { kBatteryOffer, kExtrasOffer, kBoosterOffer, kPayoutOffer, kStationOffer };
constexpr size_t kOfferDraws = 1000000;  // past any piece index, so offers draw apart from pieces
// Purchases per visit of the rocket shop, at most.
constexpr int kShopBuysPerVisit = 3;
// How long the bot waits for an advert it asked for before it takes the other way.
constexpr double kAdvertPatience = 1.0;
// The longest idle visit before the bot heads for the exit whatever it is doing.
constexpr double kIdleBudget = 75.0;
// The idle upgrade panel's coin buttons, as the idle scene names them.
constexpr const char* kMetaSpeedPrice = "SpeedPriceButton";
constexpr const char* kMetaCapacityPrice = "CapacityPriceButton";

Vector2 Flat(Vector3 v) {
  return {v.x, v.z};
}

float Screen(float reference) {
  // The canvas works at 1080 x 1920; touches are in screen pixels.
  return reference * static_cast<float>(engine::Screen::height()) / 1920.0f;
}

// What covers the middle of the screen, as a finger there would find it.
engine::Transform* AtCentre() {
  Vector2 centre{engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f};
  engine::Graphic* hit = engine::UI::RaycastAt(centre);
  return hit ? &hit->transform() : nullptr;
}

// The full-screen advert on top of everything, if one is open: what the middle of the screen
// shows belongs to it.
sdk::AdOverlay* OpenAdvert(engine::Transform* atCentre) {
  for (engine::Transform* t = atCentre; t; t = t->parent())
    if (auto* advert = t->gameObject().GetComponent<sdk::AdOverlay>()) return advert;
  return nullptr;
}

// The consent card's backdrop takes every touch while the form shows.
bool ConsentFormShown(engine::Transform* atCentre) {
  for (engine::Transform* t = atCentre; t; t = t->parent())
    if (!t->parent()) return t->gameObject().name == sdk::kConsentOverlayName;
  return false;
}

}  // namespace

void Bot::Configure(const Options& options) {
  acceptAds_ = options.botAds == "accept";
  seed_ = options.seed;
  mistakes_ = options.botMistakes;
  energyPerLevel_ = options.botEnergy;
  adShare_ = options.botAdShare;
}

bool Bot::Overlooks(uint64_t seed, int level, size_t index, double mistakes) {
  if (mistakes <= 0) return false;
  // splitmix64 of the three, so neighbouring pieces and levels draw apart.
  uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(level) * 0xBF58476D1CE4E5B9ull +
               static_cast<uint64_t>(index) * 0x94D049BB133111EBull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53 < mistakes;
}

bool Bot::Takes(size_t offer) const {
  if (!acceptAds_) return false;
  if (adShare_ >= 1) return true;
  // The same offers taken for the same seed and level, whatever else happened.
  return Overlooks(seed_, GameConstants::Instance().currentLevelNo, kOfferDraws + offer, adShare_);
}

int Bot::ChainLength() const {
  game::GameManager* gm = game::GameManager::inst.get();
  game::PlayerController* pc = gm ? gm->playerController.get() : nullptr;
  if (!pc) return 0;
  int n = 0;
  for (const auto& part : pc->BodyParts) n += part ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------------- the screen

void Bot::OnSceneUnloading() {
  scanned_ = false;
  Lift();
}

void Bot::ScanScene() {
  scanned_ = true;
  scene_ = engine::SceneManager::GetActiveSceneBuildIndex();
  sceneTime_ = engine::Time::timeAsDouble();
  nextTap_ = 0;
  buttons_.clear();
  // Once per scene: the screens' buttons by name (their objects come and go, the buttons stay).
  for (engine::Button* button : engine::FindObjectsOfType<engine::Button>(true))
    buttons_[button->gameObject().name].emplace_back(button);
  // And the few screens and places it reads, found once.
  shop_ = engine::FindObjectOfType<game::RocketUpgrade>(true);
  startPanel_ = engine::FindObjectOfType<game::StartUIPanel>(true);
  pay_ = engine::FindObjectOfType<game::WinMultiplier>(true);
  idleRocket_ = engine::FindObjectOfType<game::IdleRocket>(true);
  final_ = nullptr;
  for (game::IdleMachine* machine : engine::FindObjectsOfType<game::IdleMachine>(true))
    if (machine->isFinal) final_ = machine;
  exitPad_ = engine::GameObject::Find("ExitPad");
  upgradePad_ = engine::GameObject::Find("UpgradePad");
  stage_ = Stage::Start;
  level_ = nullptr;
  pieces_.clear();
  firstAhead_ = 0;
  energyBought_ = 0;
  shopVisited_ = false;
  shopBuys_ = 0;
  paged_ = false;
  claimTried_ = false;
  extrasSince_ = completeSince_ = unlockSince_ = -1;
  idle_ = IdleStep::ToFinal;
  idleSince_ = stepSince_ = sceneTime_;
  stationTarget_ = -1;
  lastHeld_ = 0;
  warnedCovered_ = false;
}

bool Bot::Shown(const char* name) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) return false;
  for (const auto& ref : it->second)
    if (engine::Button* button = ref.get(); button && button->enabled() &&
                                            button->gameObject().activeInHierarchy() &&
                                            button->IsInteractable())
      return true;
  return false;
}

bool Bot::CanTap() const {
  return engine::Time::realtimeAsDouble() >= nextTap_;
}

bool Bot::Press(const char* name) {
  if (!CanTap() || !Shown(name)) return false;
  nextTap_ = engine::Time::realtimeAsDouble() + kTapInterval;
  return engine::UI::PressButton(name);
}

void Bot::Lift() {
  if (!fingerDown_) return;
  InputWriter::TouchUp(kFinger);
  fingerDown_ = false;
}

bool Bot::WatchAdvert(engine::Transform* atCentre) {
  sdk::AdOverlay* advert = OpenAdvert(atCentre);
  if (!advert) return false;
  Lift();
  // One that takes adverts sits through them; otherwise it closes them as soon as it can.
  if (!acceptAds_ && !advert->closed() && Press(sdk::AdOverlay::kCloseButtonName)) ++advertsClosed_;
  return true;
}

void Bot::OnInput() {
  if (engine::SceneManager::GetActiveSceneBuildIndex() < 0) return;
  if (!scanned_ || scene_ != engine::SceneManager::GetActiveSceneBuildIndex()) ScanScene();
  // The consent form sits above everything, whatever the scene; a player answers it first.
  engine::Transform* atCentre = AtCentre();
  if (ConsentFormShown(atCentre)) {
    Lift();
    // The form comes after the scene was scanned, so its button is looked up while it shows.
    engine::Button* accept = engine::UI::FindButton(sdk::kConsentAcceptButton);
    if (accept && accept->IsInteractable() && CanTap()) {
      nextTap_ = engine::Time::realtimeAsDouble() + kTapInterval;
      accept->Press();
    }
    return;
  }
  if (WatchAdvert(atCentre)) return;
  switch (scene_) {
    case scenes::kLaunchScene:
      LaunchScene();
      break;
    case scenes::kGameScene:
      GameScene();
      break;
    case scenes::kIdleScene:
      IdleScene();
      break;
    default:
      Lift();  // the loaders and the restart scene need nobody
  }
}

void Bot::LaunchScene() {
  Press(scenes::kAcceptButtonName);
}

// ---------------------------------------------------------------------------------- game scene

void Bot::GameScene() {
  const double now = engine::Time::timeAsDouble();
  if (GameConstants::reachEnd) {
    stage_ = Stage::End;
    Lift();
    EndOfRun();
    return;
  }
  if (GameConstants::LevelStarted) {
    stage_ = Stage::Run;
    Steer();
    return;
  }
  if (stage_ == Stage::Shop) {
    Shop();
    return;
  }
  // The start screen's buttons appear a moment after it opens.
  if (now - sceneTime_ < 0.6) return;
  StartScreen();
}

void Bot::StartScreen() {
  if (Shown(b::kBatteryUpgradeAd) || Shown(b::kBatteryUpgradeSkip)) {
    // The battery offer covers the screen: take it for an advert, or skip it.
    const double shownFor = engine::Time::timeAsDouble() - sceneTime_;
    if (Takes(kBatteryOffer) && shownFor < 0.6 + kAdvertPatience + kTapInterval) {
      if (Press(b::kBatteryUpgradeAd)) ++offersTaken_;
    } else {
      Press(b::kBatteryUpgradeSkip);
    }
    return;
  }
  // Energy, like the idle character's upgrades, only with what the next rocket does not need.
  const game::StartUIPanel* panel = startPanel_.get();
  const GameConstants& gc = GameConstants::Instance();
  if (energyBought_ < energyPerLevel_ && Shown(b::kEnergy) && panel &&
      gc.Coins - panel->energyPriceValue() >= SavingFor(gc)) {
    if (Press(b::kEnergy)) ++energyBought_;
    return;
  }
  if (!shopVisited_ && ShopHasSomething() &&
      (Shown(b::kRocketShop) || Shown(b::kRocketShopPopup))) {
    if (Press(b::kRocketShop) || Press(b::kRocketShopPopup)) {
      shopVisited_ = true;
      stage_ = Stage::Shop;
      stageSince_ = engine::Time::timeAsDouble();
    }
    return;
  }
  if (!CanTap()) return;  // let the last tap settle before the first drag
  Steer();
}

int Bot::BestOwned(const GameConstants& gc) {
  int best = -1;
  for (size_t i = 0; i < gc.rocketList.size(); ++i)
    if (gc.rocketList[i].unlocked) best = static_cast<int>(i);
  return best;
}

int Bot::SavingFor(const GameConstants& gc) {
  const std::vector<game::Rocket>& rockets = gc.rocketList;
  const int at = gc.selectedRocketIndex;
  if (at < 0 || at >= static_cast<int>(rockets.size())) return 0;
  // The rocket it flies is its best one: the unlock picture may have selected an older one,
  // which it goes back from in the shop.
  const size_t sel = static_cast<size_t>(std::max(at, BestOwned(gc)));
  if (!rockets[sel].unlocked) return rockets[sel].price;
  if (sel + 1 < rockets.size() && !rockets[sel + 1].unlocked) return rockets[sel + 1].price;
  return 0;
}

// Something the shop sells that the balance pays for: the selected rocket when it is still
// locked (the unlock picture selects a rocket without buying it), the next rocket, or an upgrade
// of the selected one.
bool Bot::ShopHasSomething() const {
  const GameConstants& gc = GameConstants::Instance();
  const std::vector<game::Rocket>& rockets = gc.rocketList;
  const int at = gc.selectedRocketIndex;
  if (at < 0 || at >= static_cast<int>(rockets.size())) return false;
  const game::Rocket& r = rockets[static_cast<size_t>(at)];
  const int saving = SavingFor(gc);
  if (saving > 0 && gc.Coins >= saving) return true;
  if (!r.unlocked && gc.Coins >= r.price) return true;
  if (BestOwned(gc) > at) return true;  // back to its best rocket
  if (!r.unlocked) return false;
  const int top = game::RocketUpgrade::kTopLevel;
  return (r.speed < top && gc.Coins >= r.speedPrice * (r.speed + 1)) ||
         (r.efficiency < top && gc.Coins >= r.efficiencyPrice * (r.efficiency + 1));
}

const char* Bot::MetaStep(const GameConstants& gc) {
  // Rockets come first: the character gets what is left over after the next one's price.
  const int spare = gc.Coins - SavingFor(gc);
  const int speed = gc.idlePlayerSpeed < gc.playerMaxSpeed ? gc.playerSpeedPrice : 0;
  const int capacity = gc.PlayerCapacity < gc.playerMaxCapacity ? gc.playerCapacityPrice : 0;
  const bool speedOk = speed > 0 && speed <= spare;
  const bool capacityOk = capacity > 0 && capacity <= spare;
  if (speedOk && (!capacityOk || speed <= capacity)) return kMetaSpeedPrice;
  if (capacityOk) return kMetaCapacityPrice;
  return nullptr;
}

void Bot::Shop() {
  if (engine::Time::timeAsDouble() - stageSince_ < 0.5) return;
  game::RocketUpgrade* shop = shop_.get();
  const GameConstants& gc = GameConstants::Instance();
  const int coins = gc.Coins;
  const std::vector<game::Rocket>& rockets = gc.rocketList;
  const int at = shop ? shop->shownRocket() : -1;
  if (shop && shopBuys_ < kShopBuysPerVisit && at >= 0 && at < static_cast<int>(rockets.size())) {
    // A better rocket first, then upgrades of the one it flies, the cheaper first; only what
    // the balance pays for.
    const game::Rocket& r = rockets[static_cast<size_t>(at)];
    const size_t next = static_cast<size_t>(at) + 1;
    if (!r.unlocked && coins >= r.price && Shown(b::kUnlock)) {
      if (Press(b::kUnlock)) ++shopBuys_;
      return;
    }
    if (Shown(b::kBestRocket)) {
      // The shop opens on the selected rocket, older than the best it owns when the unlock
      // picture chose it: one press goes back to the best, which selects it.
      Press(b::kBestRocket);
      return;
    }
    if (!r.unlocked) {
      // Locked and beyond the balance: nothing to do here.
    } else if (!paged_ && next < rockets.size() && !rockets[next].unlocked &&
               coins >= rockets[next].price) {
      if (Press(b::kNextRocket)) paged_ = true;
      return;
    } else {
      const bool speed = Shown(b::kSpeedPrice) && coins >= shop->speedPrice();
      const bool efficiency = Shown(b::kEfficiencyPrice) && coins >= shop->efficiencyPrice();
      const char* pick = nullptr;
      if (speed && efficiency)
        pick = shop->speedPrice() <= shop->efficiencyPrice() ? b::kSpeedPrice : b::kEfficiencyPrice;
      else if (speed)
        pick = b::kSpeedPrice;
      else if (efficiency)
        pick = b::kEfficiencyPrice;
      if (pick) {
        if (Press(pick)) ++shopBuys_;
        return;
      }
    }
  }
  if (Press(b::kShopBack)) {
    stage_ = Stage::Start;
    sceneTime_ = engine::Time::timeAsDouble();  // the start screen opens again
  }
}

// ------------------------------------------------------------------------------------ steering

float Bot::Worth(const Piece& p) {
  engine::GameObject* go = p.object.get();
  if (!go || !go->activeInHierarchy() || p.overlooked) return 0;
  switch (p.kind) {
    case PieceKind::Cell: {
      engine::Collider* c = go->GetComponent<engine::Collider>();
      return c && c->enabled() ? 1.0f : 0.0f;
    }
    case PieceKind::Battery: {
      game::Battery* battery = go->GetComponent<game::Battery>();
      engine::Collider* c = go->GetComponent<engine::Collider>();
      return battery && !battery->isAttached && c && c->enabled() ? 4.0f : 0.0f;
    }
    case PieceKind::CellBox: {
      int cells = 0;
      for (engine::Transform* child : go->transform().children()) {
        if (!child->gameObject().GetComponent<game::Cell>()) continue;
        engine::Collider* c = child->gameObject().GetComponent<engine::Collider>();
        cells += c && c->enabled() ? 1 : 0;
      }
      return static_cast<float>(cells);
    }
    case PieceKind::Gate: {
      game::AddCellGate* gate = go->GetComponent<game::AddCellGate>();
      if (!gate || gate->consumed()) return 0;
      // A gate that takes cells is worse than one that gives as many.
      return gate->cellToAdd >= 0 ? static_cast<float>(gate->cellToAdd)
                                  : 2.0f * static_cast<float>(gate->cellToAdd) - 2.0f;
    }
    case PieceKind::Charge:
      return 1.0f + p.halfLength * 0.5f;  // about a cell per 0.2 s inside
    case PieceKind::Discharge:
      return -3.0f - p.halfLength;
    case PieceKind::Obstacle:
      // It knocks batteries off and throws the chain back: worse than the longest draining
      // zone, or a chain down to its head would ram it for ever rather than cross a zone.
      return -40.0f;
    case PieceKind::Robot: {
      game::Robot* robot = go->GetComponent<game::Robot>();
      engine::Transform* sockets = robot ? robot->socket.get() : nullptr;
      const int free = sockets ? sockets->childCount() - robot->taken() : 0;
      return free > 0 ? -8.0f : 0.0f;
    }
  }
  return 0;
}

float Bot::ChooseX(const std::vector<Piece>& pieces, size_t first, float x, float z, float xLimit,
                   float forwardSpeed, float tail) {
  // What lies ahead, read once: at most a handful of pieces are within sight.
  struct Seen {
    float worth, x, room, ahead;
    float beside;  // how far the head runs on while alongside a hazard (0 for what is wanted)
    bool reached;  // the head is at it or past it: the followers meet it
  };
  std::array<Seen, 48> seen;
  size_t n = 0;
  for (size_t k = first; k < pieces.size() && n < seen.size(); ++k) {
    const Piece& p = pieces[k];
    const float near = p.z - p.halfLength;
    if (near > z + kLookAhead) break;
    const float worth = Worth(p);
    // A hazard stays in play until the chain's tail has passed it as well.
    const float far = p.z + p.halfLength + (worth < 0 ? tail : 0.0f);
    if (worth == 0 || far < z) continue;
    float px = p.x;
    if (p.moves)
      if (engine::GameObject* go = p.object.get()) px = go->transform().position().x;
    seen[n++] = {worth,
                 px,
                 p.halfWidth + kBodyHalfWidth + (worth < 0 ? kHazardMargin : -0.2f),
                 std::max(0.0f, near - z),
                 worth < 0 ? far - std::max(near, z) : 0.0f,
                 near <= z};
  }

  const float speed = std::max(forwardSpeed, 1.0f);
  float best = x, bestScore = -1e30f;
  const int steps = static_cast<int>(std::floor(2 * xLimit / kCandidateStep + 1e-3f));
  for (int i = 0; i <= steps; ++i) {
    const float c = -xLimit + kCandidateStep * static_cast<float>(i);
    // Heading for c from x at the finger's pace, and scoring what the chain passes on the way;
    // staying put and the middle of the track win ties.
    float score = -0.02f * std::fabs(c - x) - 0.002f * std::fabs(c);
    for (size_t k = 0; k < n; ++k) {
      const Seen& p = seen[k];
      // Ahead, the head meets it where the finger gets it by then. Once the head has reached
      // it, the followers meet it, and they take the head's x within a few steps: they sweep
      // everything between here and c.
      // A hazard is met all the way along it: the head, still moving towards c, passes every
      // x between where it is when it comes alongside and where it is when it has gone by.
      const float reach = kSideSpeed * p.ahead / speed;
      const float by = kSideSpeed * (p.ahead + p.beside) / speed;
      const float from = x + std::clamp(c - x, -reach, reach);
      const float to = x + std::clamp(c - x, -by, by);
      const float at = p.reached ? std::clamp(p.x, std::min(x, c), std::max(x, c))
                                 : std::clamp(p.x, std::min(from, to), std::max(from, to));
      const float off = std::fabs(at - p.x);
      if (off >= p.room) continue;
      // Wanted pieces count more when met square on, so the chain does not graze them.
      const float weight = p.worth > 0 ? 1.0f - 0.3f * off / p.room : 1.0f;
      score += p.worth * weight / (1.0f + p.ahead / 10.0f);
    }
    if (score > bestScore + 1e-4f) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

void Bot::ReadLevel(engine::Transform* level) {
  level_ = level;
  firstAhead_ = 0;
  pieces_ = ReadPieces(level && level->childCount() > 1 ? level->GetChild(1) : nullptr);
  const int levelNo = GameConstants::Instance().currentLevelNo;
  for (size_t i = 0; i < pieces_.size(); ++i)
    pieces_[i].overlooked = Overlooks(seed_, levelNo, i, mistakes_);
}

std::vector<Bot::Piece> Bot::ReadPieces(engine::Transform* container) {
  std::vector<Piece> pieces;
  if (!container) return pieces;
  for (engine::Transform* t : container->children()) {
    engine::GameObject& go = t->gameObject();
    Piece p;
    p.object = &go;
    const Vector3 at = t->position();
    p.x = at.x;
    p.z = at.z;
    p.moves = go.GetComponent<game::PickupMovement>() != nullptr;
    engine::BoxCollider* box = go.GetComponent<engine::BoxCollider>();
    const Vector3 size = box ? box->size : Vector3{1.4f, 1, 1.4f};
    p.halfWidth = size.x * 0.5f;
    p.halfLength = size.z * 0.5f;
    if (go.GetComponent<game::Cell>()) {
      p.kind = PieceKind::Cell;
      p.halfWidth = p.halfLength = 0.7f;
    } else if (go.GetComponent<game::Battery>()) {
      p.kind = PieceKind::Battery;
    } else if (go.GetComponent<game::CellBox>()) {
      p.kind = PieceKind::CellBox;
    } else if (go.GetComponent<game::AddCellGate>()) {
      p.kind = PieceKind::Gate;
    } else if (go.GetComponent<game::Robot>()) {
      p.kind = PieceKind::Robot;
    } else if (go.CompareTag("Charge")) {
      p.kind = PieceKind::Charge;
    } else if (go.CompareTag("DisCharge")) {
      p.kind = PieceKind::Discharge;
    } else if (go.CompareTag("Obstacle")) {
      p.kind = PieceKind::Obstacle;
    } else {
      continue;  // the end platform and decoration
    }
    pieces.push_back(p);
  }
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& c) {
    return a.z - a.halfLength < c.z - c.halfLength;
  });
  return pieces;
}

void Bot::Steer() {
  game::GameManager* gm = game::GameManager::inst.get();
  engine::Transform* player = gm ? gm->player.get() : nullptr;
  if (!player) return;
  if (gm->activeLevel.get() != level_.get() || (!level_ && gm->activeLevel))
    ReadLevel(gm->activeLevel.get());
  auto* drag = player->gameObject().GetComponent<engine::FingerDrag>();
  auto* movement = player->gameObject().GetComponent<game::PlayerMovement>();
  if (!drag || !movement || drag->unitsPerPixel == 0) return;

  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  if (!fingerDown_) {
    // Down on open track, never on a control (a press that starts on one steers nothing).
    engine::Graphic* cover = nullptr;
    for (float y : {0.3f, 0.42f, 0.55f, 0.2f}) {
      Vector2 at{w * 0.5f, h * y};
      if (engine::Graphic* hit = engine::UI::RaycastAt(at)) {
        cover = hit;
        continue;
      }
      finger_ = at;
      steerX_ = player->position().x;
      InputWriter::TouchDown(kFinger, finger_);
      fingerDown_ = true;
      return;
    }
    if (cover && !warnedCovered_) {
      warnedCovered_ = true;
      engine::Debug::LogWarning("The bot finds no open track to drag on: '" +
                                cover->gameObject().name + "' covers the screen.");
    }
    return;
  }

  const Vector3 p = player->position();
  // Knocked back: a careless player sees what it ran into, and what is right there, from now on.
  if (movement->moveBack)
    for (Piece& piece : pieces_)
      if (std::fabs(piece.z - p.z) < piece.halfLength + 6.0f) piece.overlooked = false;
  // The chain behind the head, which must clear a hazard too: as far back as its last link is.
  game::PlayerController* pc = gm->playerController.get();
  float tail = 1.5f;
  if (pc)
    for (const auto& part : pc->BodyParts)
      if (part) tail = std::max(tail, p.z - part->transform().position().z + 1.5f);
  while (firstAhead_ < pieces_.size() &&
         pieces_[firstAhead_].z + pieces_[firstAhead_].halfLength + tail < p.z - 1.0f)
    ++firstAhead_;
  // A move of the finger shows in the player's x a frame later; steer from where it is going.
  if (std::fabs(steerX_ - p.x) > 0.5f) steerX_ = p.x;
  const float target =
      ChooseX(pieces_, firstAhead_, steerX_, p.z, movement->xLimit, movement->playerSpeed, tail);
  float dx = std::clamp(target - steerX_, -kSideSpeed * engine::Time::deltaTime(),
                        kSideSpeed * engine::Time::deltaTime());
  // The run starts with the first sideways drag; nudge if the plan is to stay put.
  if (!GameConstants::LevelStarted && std::fabs(dx) < 0.01f) dx = 0.05f;
  const float pixelsPerUnit =
      (drag->referenceWidth > 0 ? w / drag->referenceWidth : 1.0f) / drag->unitsPerPixel;
  const float next = finger_.x + dx * pixelsPerUnit;
  if (next < w * 0.08f || next > w * 0.92f) {
    // Out of room on the glass: lift and put the finger down again in the middle.
    Lift();
    return;
  }
  finger_.x = next;
  steerX_ = std::clamp(steerX_ + dx, -movement->xLimit, movement->xLimit);
  InputWriter::TouchMove(kFinger, finger_);
}

// ------------------------------------------------------------------------------ end of a run

void Bot::EndOfRun() {
  const double now = engine::Time::timeAsDouble();
  // The finale's offers.
  if (Shown(b::kExtrasAd) || Shown(b::kExtrasDecline)) {
    if (extrasSince_ < 0) extrasSince_ = now;
    if (Takes(kExtrasOffer) && now - extrasSince_ < kAdvertPatience + kTapInterval) {
      if (Press(b::kExtrasAd)) ++offersTaken_;
    } else {
      Press(b::kExtrasDecline);
    }
    return;
  }
  if (Takes(kBoosterOffer) && Shown(b::kBooster)) {
    if (Press(b::kBooster)) ++offersTaken_;
    return;
  }
  // Level complete.
  if (Shown(b::kClaim) || Shown(b::kClaimMultiplied)) {
    if (completeSince_ < 0) completeSince_ = now;
    game::WinMultiplier* pay = pay_.get();
    if (Takes(kPayoutOffer) && !claimTried_) {
      // Wait for the sweeping pointer to reach a good zone, but not for ever.
      if ((pay && pay->multiplyVal >= 4) || now - completeSince_ > 2.0) {
        if (Press(b::kClaimMultiplied)) {
          claimTried_ = true;
          ++offersTaken_;
          completeSince_ = now;
        }
      }
      return;
    }
    // Declined, or the advert never came: the plain coins.
    if (!Takes(kPayoutOffer) || now - completeSince_ > kAdvertPatience) {
      if (!pay || !pay->once) Press(b::kClaim);
    }
    return;
  }
  // Rocket unlock: the next rocket when the picture is full, otherwise on without it.
  if (Shown(b::kUnlockNext)) {
    Press(b::kUnlockNext);
    return;
  }
  if (Shown(b::kUnlockSkip)) {
    if (unlockSince_ < 0) unlockSince_ = now;
    if (now - unlockSince_ > 2.8) Press(b::kUnlockSkip);  // after the picture has filled
  }
}

// ---------------------------------------------------------------------------------- idle scene

bool Bot::WalkTo(Vector3 target, float near) {
  game::IdleManager* m = game::IdleManager::Instance.get();
  game::CharacterMovement* mover = m ? m->character.get() : nullptr;
  game::Joystick* stick = mover ? mover->_joystick.get() : nullptr;
  if (!mover || !stick) return false;
  const Vector2 d = Flat(target) - Flat(mover->transform().position());
  const float len = glm::length(d);
  if (len < near) {
    Lift();
    return true;
  }
  const Vector2 centre{engine::Screen::width() * 0.5f, Screen(500)};
  if (!fingerDown_) {
    finger_ = centre;
    InputWriter::TouchDown(kFinger, finger_);
    fingerDown_ = true;
    return false;
  }
  // Full deflection, eased off on the last step so the character stops on the spot.
  const float perFrame = mover->playerSpeed * 0.025f * stick->speedKoef;
  float r = stick->maxRadius;
  if (perFrame > 0) r = std::min(r, len / perFrame);
  finger_ = centre + d / len * Screen(r);
  InputWriter::TouchMove(kFinger, finger_);
  return false;
}

void Bot::IdleScene() {
  game::IdleManager* m = game::IdleManager::Instance.get();
  if (!m) return;
  game::IdleRocket* rocket = idleRocket_.get();
  game::IdleMachine* final = final_.get();
  engine::GameObject* exitPad = exitPad_.get();
  if (!rocket || !final || !exitPad) {
    if (exitPad) WalkTo(exitPad->transform().position(), 0.3f);
    return;
  }
  const GameConstants& gc = GameConstants::Instance();
  const double now = engine::Time::timeAsDouble();
  auto go = [&](IdleStep step) {
    idle_ = step;
    stepSince_ = now;
  };
  const double inStep = now - stepSince_;
  if (now - idleSince_ > kIdleBudget && idle_ < IdleStep::ToExit) go(IdleStep::ToExit);

  const Vector3 finalAt = final->transform().position();
  const Vector3 rocketAt = rocket->transform().position();
  switch (idle_) {
    case IdleStep::ToFinal:
      // Beside the pick-up until the AI character has set batteries down, then onto it.
      if (WalkTo(finalAt + Vector3(-3, 0, -2), 0.3f) && !m->clearBatteries.empty())
        go(IdleStep::Picking);
      if (inStep > 45) go(IdleStep::ToStation);
      break;
    case IdleStep::Picking: {
      WalkTo(finalAt + Vector3(-0.8f, 0, -0.8f), 0.3f);
      const int need = std::max(1, std::min(gc.PlayerCapacity, rocket->batteryCount));
      if (m->holderIndex != lastHeld_) {
        lastHeld_ = m->holderIndex;
        stepSince_ = now;
      }
      if (m->holderIndex >= need || (m->holderIndex > 0 && inStep > 4)) go(IdleStep::ToRocket);
      if (m->holderIndex == 0 && inStep > 20) go(IdleStep::ToStation);
      break;
    }
    case IdleStep::ToRocket:
      if (WalkTo(rocketAt, 0.3f)) go(IdleStep::Filling);
      break;
    case IdleStep::Filling:
      if (!rocket->isReady())
        go(IdleStep::Aside);
      else if (m->holderIndex == 0 && inStep > 0.8)
        go(IdleStep::ToFinal);  // it needs more
      else if (inStep > 6)
        go(IdleStep::ToFinal);
      break;
    case IdleStep::Aside:
      // Out of the rocket's volume while it flies, so coming back starts the collection.
      if (WalkTo(rocketAt + Vector3(4, 0, 0), 0.3f) && rocket->cashIndex > 0 &&
          rocket->cashIndex == rocket->rewardCash())
        go(IdleStep::Collecting);
      if (inStep > 15) go(IdleStep::ToStation);
      break;
    case IdleStep::Collecting:
      WalkTo(rocketAt, 0.3f);
      if (rocket->cashIndex == 0 && inStep > 0.5) go(IdleStep::ToStation);
      if (inStep > 8) go(IdleStep::ToStation);
      break;
    case IdleStep::ToStation: {
      stationTarget_ = -1;
      for (size_t i = 0; i < m->AllItems.size(); ++i) {
        game::ItemIdle* item = m->AllItems[i].get();
        if (!item || !item->gameObject().activeInHierarchy() || item->unlocked) continue;
        const bool affordable = item->withAd ? Takes(kStationOffer) : item->itemPrice <= gc.Coins;
        if (affordable) {
          stationTarget_ = static_cast<int>(i);
          break;
        }
      }
      go(stationTarget_ >= 0 ? IdleStep::Buying : IdleStep::ToUpgrades);
      break;
    }
    case IdleStep::Buying: {
      game::ItemIdle* item =
          stationTarget_ >= 0 && stationTarget_ < static_cast<int>(m->AllItems.size())
              ? m->AllItems[static_cast<size_t>(stationTarget_)].get()
              : nullptr;
      if (!item || item->unlocked || inStep > 25) {
        go(IdleStep::ToUpgrades);
        break;
      }
      WalkTo(item->transform().position(), 0.4f);
      break;
    }
    case IdleStep::ToUpgrades: {
      engine::GameObject* pad = upgradePad_.get();
      if (!pad || !MetaStep(gc)) {
        go(IdleStep::ToExit);
        break;
      }
      // The pad opens the upgrade panel while the character stands on it.
      if (WalkTo(pad->transform().position(), 0.3f)) go(IdleStep::Upgrading);
      if (inStep > 20) go(IdleStep::ToExit);
      break;
    }
    case IdleStep::Upgrading:
      if (const char* step = MetaStep(gc)) {
        Press(step);
        if (inStep > 6) go(IdleStep::ToExit);
      } else if (CanTap()) {
        go(IdleStep::ToExit);
      }
      break;
    case IdleStep::ToExit:
      if (WalkTo(exitPad->transform().position(), 0.3f)) go(IdleStep::Leaving);
      break;
    case IdleStep::Leaving:
      // The pad takes the player after a second on it; step off and on if it did not.
      if (inStep > 3) go(IdleStep::ToExit);
      break;
  }
}

}  // namespace app

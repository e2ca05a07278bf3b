// The player's chain of batteries. BodyParts[0] is the head (the newest battery, at the player's
// position, and the one that gains and loses cells); higher indices follow behind along the
// trail of the player's past positions. The controller reacts to what the player touches (loose
// batteries, charging and discharging zones, the finish), grows and shrinks the chain, knocks
// batteries off on an obstacle, pulses the chain on every cell change and shows the cell pop-up.
//
// The trail keeps what the followers can reach, in a ring buffer, so a long run costs no more
// memory or time per step than a short one: (n - 2) x Gap + 1 points for a chain of n, where n
// is the longest chain of the level so far plus kTrailHeadroom batteries. It never forgets what
// a longer chain needed (knocked-off batteries come back), and a battery that joins, even a few
// in a row, finds the point it asks for instead of lurching ahead.
#pragma once

#include <vector>

#include "level/position_trail.h"
#include "platform/engine.h"

namespace game {

class Battery;
class PlayerMovement;

class PlayerController : public engine::Component {
 public:
  // ---- the chain ----
  engine::Ref<engine::Camera> cam;
  engine::Ref<Battery> currentBattery;
  engine::Ref<engine::Transform> m_BodyParts;  // attached batteries are placed under it
  engine::Template batteryPref;                // a new, empty battery
 private:
  engine::Ref<PlayerMovement> playerMovement;

 public:
  std::vector<engine::Ref<engine::GameObject>> BodyParts;
  std::vector<engine::Ref<engine::GameObject>> DroppedParts;
  std::vector<engine::Ref<engine::GameObject>> ExtraParts;
  int Gap = 10;
  float donutGap = 4.5f;

 private:
  PositionTrail PositionsHistory;

 public:
  bool charging = false;
  bool tweenCompleted = true;
  bool disCharging = false;

 private:
  engine::Ref<engine::GameObject> tempObj;

 public:
  bool extra = false;

  // ---- the cell pop-up ----
  engine::Ref<engine::Transform> canvasObj;  // child 1: the label group; its child 0: the text
  engine::Ref<engine::Transform> cellGroup;  // children: the cell icons

  // ---- the finale: the rocket, the height bar and the sky ----
  engine::MaterialPtr skyMat;
  engine::Ref<engine::ParticleSystem> winConfetti;
  engine::Ref<engine::GameObject> heightBar;
  engine::Ref<engine::Slider> barFillImage;
  engine::Ref<engine::Image> lastBestImage;
  engine::Ref<engine::Text> barText;
  engine::Ref<engine::Text> bestBarText;
  engine::Ref<engine::GameObject> skyBox;
  engine::Ref<engine::ParticleSystem> starsParticle;

 private:
  engine::Ref<engine::GameObject> rocket;
  engine::Ref<engine::GameObject> endPlatform;

 public:
  engine::Vector3 rocketTopPos{0, 0, 0};

 private:
  int height = 0;
  float fromVal = 0;
  float endVal = 0;
  int rocketDistancePerBattery = 15;
  float rocketReachTime = 0;
  bool rocketFlying_ = false;

 public:
  // ---- the extras offer ----
  bool extraBatteries = false;

  // ---- operations of the chain ----
  void GrowSnake(engine::GameObject* G);
  void AddNewBattery();
  void ShrinkSnake();
  void RemoveBodyParts(int a);
  void AddCellToCurrentBattery();
  void RemoveCellToCurrentBattery();
  void SetplayerSpeed(int speed);
  void FinishLevel(engine::GameObject* end);
  void AnimateCells(int cellToAdd);
  void SetRocket();

  // One physics step of chain following over `dt` seconds (what FixedUpdate runs).
  void FollowChain(float dt);
  // The chain index of `battery`, or -1 when it is not in the chain.
  int IndexOf(const engine::GameObject* battery) const;
  const PositionTrail& trail() const { return PositionsHistory; }
  engine::GameObject* rocketObject() const { return rocket.get(); }
  engine::GameObject* endPlatformObject() const { return endPlatform.get(); }
  // The rocket has launched and not yet arrived: the booster may still speed it up.
  bool rocketFlying() const { return rocketFlying_; }
  // Points the trail keeps for a chain of `length` batteries.
  static size_t TrailReach(size_t length, int gap);
  // Batteries beyond the longest chain so far that the trail keeps room for. Chains grow one
  // battery at a time, a new one needing Gap more points; the trail gains one point per step.
  static constexpr size_t kTrailHeadroom = 8;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  PlayerMovement* movement();
  // Raises the trail's reach for a chain of `chainLength`, if it is the longest yet.
  void KeepTrailFor(size_t chainLength);
  engine::Routine ChargingRoutine();
  engine::Routine DischargingRoutine();
  engine::Routine ChainPulse();
  engine::Routine SpeedReset();
  engine::Routine IconFlight(engine::Ref<engine::Transform> icon);
  engine::Routine Finale();
  engine::Vector3 PlayerScreenPoint() const;
  bool warnedGap_ = false;
  size_t longestChain_ = 0;                  // of this level so far
  std::vector<engine::Transform*> links_;    // this step's live links, in chain order
  std::vector<engine::Vector3> linkPoints_;  // their world positions, read and then worked out

  // ---- the finale: filling, launch, height bar, extras and booster offers ----
  // (player_controller_finale.cpp)
 public:
  // Ends the level: hides the height bar and completes the run. Run by name 3 s after the
  // rocket arrives.
  void Completion();
  // The height bar at currentHeight / totalHeight.
  void updateHealthbar(int currentHeight, int totalHeight);
  // Sets the extra batteries down on the holders (scene binding).
  void JumpToHolder();
  // Fills 20 cells into the current battery at once (scene binding).
  void AddExtraBatteries();
  // Shows the booster button from 1.5 s to 6.5 s after it starts.
  engine::Routine ShowBooster();
  // Jumps the batteries of ExtraParts to the holder slots, then releases the finale.
  engine::Routine MoveExtraToHolder();

  // What the flight computed: coins paid, seconds of flight, reached height / rocketMaxY.
  int flightHeight() const { return height; }
  float flightTime() const { return rocketReachTime; }
  float reachedFraction() const { return endVal; }

  // The flight's numbers as the exact products of their formulas, never one short of a whole
  // number the way a single-precision product lands (1.05 x 100000 gives 104999.99...):
  // KM shown for a height fraction: whole part of fraction x 100000;
  static int HeightKm(float fraction);
  // coins paid for a rocket height: whole part of height / rocketMaxY x 1000.
  static int FlightCoins(float height, float rocketMaxY);
  float shownFraction() const { return fromVal; }

 private:
  engine::Routine HapticRumble(float duration);
  void LaunchRocket();
  void BestHeight();
  engine::Transform* HolderSlots(bool warn) const;
  engine::Transform* RocketFillBar() const;
  engine::GameObject* BarPointer() const;
  mutable bool warnedHolders_ = false;  // said once per level
  bool finaleStarted_ = false;
};

}  // namespace game

// Particle effects as a model: an emitter that spawns, moves and ages particles, and emits them
// into the render list as ParticleDraw items. There is no pixel work here; a backend draws the
// points.
//
// What callers may rely on:
//  - Play() starts emitting (a burst of `burstCount` at once, then `emissionRate` per second);
//    Stop() ends emitting and lets live particles fade out (Stop(true) also clears them);
//    Clear() removes live particles and leaves emitting as it is. Play, Stop and Clear act on the
//    child effects too unless told otherwise, as effects are authored as small hierarchies.
//  - isPlaying is true from Play until Stop, or, without `loop`, until `duration` has passed and
//    the last particle died. IsAlive() is true while playing or while particles live.
//  - Time: the effect runs on game time times `simulationSpeed` (a faster game or a faster wind
//    effect both speed it up); disabled effects and inactive objects do not advance.
//  - Determinism: each effect draws from its own generator, seeded from `randomSeed` or, when
//    that is 0, from the launch seed and the effect's wake order. Effects never draw from the
//    game's Random, so adding an effect does not change the game's own random sequence, and a
//    run with the same seed and inputs gives the same particles.
//  - No allocation per frame: particles live in a buffer of `maxParticles` made at wake.
//  - While the render system does not draw (a headless run), frames age, emit and end particles
//    exactly as they would otherwise, but do not move them; Simulate always moves them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/game_object.h"
#include "engine/render_list.h"

namespace engine {

enum class ParticleKind : uint8_t {
  Confetti,  // a colourful upward burst that tumbles down
  Sparks,    // fast, short-lived, falling
  Wind,      // streaks along the emitter's forward axis
  Stars,     // slow twinkling drift in a box around the emitter
};

class ParticleSystem : public Component {
 public:
  ParticleKind kind = ParticleKind::Sparks;
  bool playOnAwake = true;
  bool loop = true;
  float duration = 5.0f;       // seconds of emitting per cycle
  float emissionRate = 10.0f;  // particles per second while emitting
  int burstCount = 0;          // particles emitted at once on Play
  float startLifetime = 1.5f;  // seconds
  float startSpeed = 3.0f;     // world units per second
  float startSize = 0.2f;      // world units
  Color startColor = Color::White();
  float gravityModifier = 0.0f;  // times 9.81 down
  float radius = 0.5f;           // emitter shape radius (stars: half the box side)
  float simulationSpeed = 1.0f;
  int maxParticles = 200;
  uint32_t randomSeed = 0;  // 0: derived from the launch seed

  void Play(bool withChildren = true);
  void Stop(bool clear = false, bool withChildren = true);
  void Clear(bool withChildren = true);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  bool IsAlive() const { return playing_ || count_ > 0; }
  int particleCount() const { return count_; }
  float time() const { return time_; }
  // Moves the effect on by `seconds` of its own time (already scaled), as a frame would.
  void Simulate(float seconds);

  struct Particle {
    Vector3 position{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    Color color = Color::White();
    float size = 0.1f;
    float age = 0.0f;
    float lifetime = 1.0f;
    float rotation = 0.0f;
    float spin = 0.0f;
  };
  const Particle* particles() const { return buffer_.data(); }

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  friend class MediaSystem;
  // Simulate, moving the particles or (when nothing draws them) only ageing them.
  void Advance(float seconds, bool move);
  void Emit(int n);
  float Next01();
  float NextRange(float a, float b) { return a + (b - a) * Next01(); }
  void Contribute(RenderList& list) const;

  std::vector<Particle> buffer_;
  int count_ = 0;
  bool playing_ = false;
  bool emitting_ = false;
  bool woke_ = false;
  float time_ = 0.0f;
  float emitDebt_ = 0.0f;
  uint64_t rng_[2] = {0, 0};
};

}  // namespace engine

#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/media_system.h"
#include "engine/render_system.h"
#include "engine/time.h"

namespace engine {
namespace {

// Advances `x` in place, so successive calls on one seed give different words.
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr Color kConfetti[] = {{0.98f, 0.27f, 0.33f, 1}, {1.0f, 0.8f, 0.2f, 1},
                               {0.25f, 0.8f, 0.4f, 1},   {0.25f, 0.55f, 1.0f, 1},
                               {0.75f, 0.35f, 0.95f, 1}, {1.0f, 0.55f, 0.15f, 1}};

}  // namespace

void ParticleSystem::Awake() {
  // A copy of a playing effect starts from nothing, with its own sequence.
  buffer_.assign(static_cast<size_t>(std::clamp(maxParticles, 0, 100000)), Particle{});
  if (maxParticles < 0 || maxParticles > 100000)
    Debug::LogWarning("Particle effect '" + name() + "' has an unusable particle limit; it keeps " +
                      std::to_string(buffer_.size()) + ".");
  count_ = 0;
  playing_ = emitting_ = false;
  time_ = emitDebt_ = 0.0f;
  MediaSystem& media = MediaSystem::Get();
  uint64_t seed = randomSeed != 0 ? randomSeed : media.NextSeed();
  rng_[0] = SplitMix(seed);
  // The set bit keeps the state from being all zero, from which xorshift would return zeros
  // forever.
  rng_[1] = SplitMix(seed) | 1;
  media.particleSystems.push_back(this);
  woke_ = true;
}

// Disabling leaves `playing_` as it was, so an effect caught mid-run resumes, while a finished or
// stopped one starts again.
void ParticleSystem::OnEnable() {
  if (playOnAwake && !playing_) Play(false);
}

void ParticleSystem::OnDestroy() {
  if (MediaSystem* m = MediaSystem::Find()) MediaSystem::Unlist(m->particleSystems, this);
}

float ParticleSystem::Next01() {
  // xorshift128+: small, fast and the same on every compiler.
  uint64_t s1 = rng_[0];
  const uint64_t s0 = rng_[1];
  rng_[0] = s0;
  s1 ^= s1 << 23;
  rng_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  // The shift keeps the top 24 bits, which a float holds exactly, so the result stays below 1: at
  // most 16777215 / 16777216.
  return static_cast<float>((rng_[1] + s0) >> 40) / static_cast<float>(1u << 24);
}

void ParticleSystem::Play(bool withChildren) {
  if (withChildren)
    for (ParticleSystem* child : gameObject().GetComponentsInChildren<ParticleSystem>(false))
      if (child != this) child->Play(false);
  if (!woke_) return;  // an effect on an inactive object plays when it wakes, if it plays on awake
  // An effect that has stopped emitting but still has live particles gets past this: its clock and
  // burst start over and the old particles stay.
  if (playing_ && emitting_) return;  // already running: nothing restarts
  time_ = 0.0f;
  emitDebt_ = 0.0f;
  playing_ = emitting_ = true;
  if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop(bool clear, bool withChildren) {
  if (withChildren)
    for (ParticleSystem* child : gameObject().GetComponentsInChildren<ParticleSystem>(true))
      if (child != this) child->Stop(clear, false);
  playing_ = emitting_ = false;
  // Without `clear` the live particles still finish, because Simulate moves them before it looks
  // at `playing_`.
  if (clear) count_ = 0;
}

void ParticleSystem::Clear(bool withChildren) {
  if (withChildren)
    for (ParticleSystem* child : gameObject().GetComponentsInChildren<ParticleSystem>(true))
      if (child != this) child->Clear(false);
  count_ = 0;
}

// Particles that do not fit are dropped, not queued: with 190 live in a buffer of 200, Emit(20)
// makes 10. Positions are in world space, so live particles do not follow a moving emitter.
void ParticleSystem::Emit(int n) {
  Vector3 origin = transform().position();
  Quaternion rot = transform().rotation();
  // The floor keeps every lifetime above zero, as Contribute divides by it.
  float life = std::max(startLifetime, 0.01f);
  for (int i = 0; i < n && count_ < static_cast<int>(buffer_.size()); ++i) {
    Particle& p = buffer_[static_cast<size_t>(count_++)];
    p.age = 0.0f;
    p.lifetime = life * NextRange(0.8f, 1.2f);
    p.size = startSize * NextRange(0.7f, 1.3f);
    p.color = startColor;
    p.rotation = NextRange(0.0f, 360.0f);
    p.spin = 0.0f;
    // Drawn one at a time (z, y, x, as they always were): the order of a call's arguments is the
    // compiler's, and the browser build's compiler takes them the other way round.
    const float oz = NextRange(-1, 1), oy = NextRange(-1, 1), ox = NextRange(-1, 1);
    Vector3 offset(ox, oy, oz);
    switch (kind) {
      case ParticleKind::Confetti: {
        p.position = origin + offset * radius * 0.5f;
        const float dz = NextRange(-0.5f, 0.5f), dx = NextRange(-0.5f, 0.5f);
        Vector3 dir(dx, 1.0f, dz);
        p.velocity = rot * glm::normalize(dir) * startSpeed * NextRange(0.7f, 1.3f);
        // Next01 stays below 1, so truncation gives an index from 0 to 5, within the six colours.
        const Color& c = kConfetti[static_cast<size_t>(NextRange(0, 5.999f))];
        p.color = {c.r * startColor.r, c.g * startColor.g, c.b * startColor.b, startColor.a};
        p.spin = NextRange(-360.0f, 360.0f);
        break;
      }
      case ParticleKind::Sparks: {
        p.position = origin;
        // An offset near zero has no usable direction to normalize, so it goes up.
        Vector3 dir = glm::length(offset) > 1e-3f ? glm::normalize(offset) : Vec3::up;
        p.velocity = dir * startSpeed * NextRange(0.8f, 1.6f);
        break;
      }
      case ParticleKind::Wind: {
        p.position = origin + rot * Vector3(offset.x * radius, offset.y * radius, 0.0f);
        p.velocity = rot * Vec3::forward * startSpeed * NextRange(0.8f, 1.2f);
        break;
      }
      case ParticleKind::Stars: {
        p.position = origin + offset * radius;
        p.velocity = offset * startSpeed * 0.05f;
        p.spin = NextRange(-45.0f, 45.0f);
        break;
      }
    }
  }
}

void ParticleSystem::Update() {
  float dt = Time::deltaTime() * std::max(simulationSpeed, 0.0f);
  Advance(dt, RenderSystem::Get().drawing());
}

void ParticleSystem::Simulate(float dt) {
  Advance(dt, true);
}

void ParticleSystem::Advance(float dt, bool move) {
  if (!(dt > 0.0f)) return;
  // Age and move what lives; the dead are swapped out (order does not matter for points). When
  // nobody draws the frames, particles are born, age and die as always (the counts, the playing
  // state and the effect's own random sequence stay the same), but stand still.
  Vector3 gravity(0.0f, -9.81f * gravityModifier, 0.0f);
  float drag = move && kind == ParticleKind::Confetti ? std::exp(-1.5f * dt) : 1.0f;
  for (int i = 0; i < count_;) {
    Particle& p = buffer_[static_cast<size_t>(i)];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = buffer_[static_cast<size_t>(--count_)];
      continue;
    }
    if (move) {
      p.velocity = p.velocity * drag + gravity * dt;
      p.position += p.velocity * dt;
      p.rotation = Mathf::Repeat(p.rotation + p.spin * dt, 360.0f);
    }
    ++i;
  }
  if (!playing_) return;
  time_ += dt;
  if (emitting_) {
    float emitFor = dt;
    if (!loop && time_ >= duration) {
      emitFor = std::max(0.0f, dt - (time_ - duration));
      emitting_ = false;
    }
    emitDebt_ += std::max(emissionRate, 0.0f) * emitFor;
    int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    if (n > 0) Emit(n);
    if (loop && duration > 0.0f && time_ >= duration) time_ = std::fmod(time_, duration);
  }
  if (!emitting_ && count_ == 0) playing_ = false;
}

void ParticleSystem::Contribute(RenderList& list) const {
  for (int i = 0; i < count_; ++i) {
    const Particle& p = buffer_[static_cast<size_t>(i)];
    // Simulate removes a particle once its age reaches its lifetime, so `t` stays below 1.
    float t = p.age / p.lifetime;
    ParticleDraw& d = list.particles.emplace_back();
    d.position = p.position;
    d.rotation = p.rotation;
    d.color = p.color;
    switch (kind) {
      case ParticleKind::Stars:
        // Twinkle: brightness follows a per-particle phase.
        d.color.a *= 0.5f + 0.5f * std::sin(p.age * 6.0f + p.rotation);
        d.size = p.size;
        break;
      case ParticleKind::Sparks:
        d.size = p.size * (1.0f - t);
        break;
      default:
        d.size = p.size;
        d.color.a *= 1.0f - t * t;  // fades out near the end
        break;
    }
  }
}

}  // namespace engine

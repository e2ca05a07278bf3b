// The launch's clock. Game code reads time only from here, never from the wall clock.
//  - deltaTime: this frame's game time (real frame time capped at maximumDeltaTime, times
//    timeScale); inside FixedUpdate and physics it reads fixedDeltaTime instead.
//  - fixedDeltaTime: 0.02 s of game time per fixed step, so 50 fixed steps per game second at
//    any timeScale (more steps per real second when timeScale > 1, none when it is 0).
//  - time / realtimeSinceStartup: accumulated game time and real time since the launch.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float timeScale();
  static void SetTimeScale(float scale);  // negative values are clamped to 0
  static float maximumDeltaTime();
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static float fixedTime();
  static float realtimeSinceStartup();
  static double realtimeAsDouble();
  static uint64_t frameCount();
  static bool inFixedTimeStep();
};

}  // namespace engine

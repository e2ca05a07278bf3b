/*
 * Stateless scalar, vector and rotation arithmetic. The Lerp family and Slerp limit their factor
 * through Clamp01, LerpUnclamped excepted, and the angle helpers build on Repeat, which wraps a
 * value into one period. Rotations take degrees and convert to radians only around GLM and
 * trigonometric calls. Euler and ToEuler must keep the same axis order, and RotateTowards sizes
 * its step from Angle.
 */
#include "engine/mathf.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace Mathf {
bool Approximately(float a, float b) {
  // The strict comparison needs the Epsilon * 8 floor: for two zeros the relative margin is 0, and
  // 0 < 0 would fail. Around 1000 the margin is about 0.001.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8);
}
float Clamp(float value, float min, float max) {
  return value < min ? min : (value > max ? max : value);
}
int Clamp(int value, int min, int max) {
  return value < min ? min : (value > max ? max : value);
}
float Clamp01(float value) {
  return Clamp(value, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
float InverseLerp(float a, float b, float value) {
  return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}
float Repeat(float t, float length) {
  // Rounding down wraps negatives upward: -30 with length 360 gives -30 + 360 = 330. Clamp absorbs
  // rounding error at the ends.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}
float DeltaAngle(float current, float target) {
  // From 350 to 10, -340 wraps to 20; from 10 to 350, 340 exceeds 180 and becomes -20.
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}
float LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * Clamp01(t);
}
float Sign(float f) {
  return f >= 0.0f ? 1.0f : -1.0f;
}
int RoundToInt(float f) {
  return static_cast<int>(std::nearbyint(f));
}
int FloorToInt(float f) {
  return static_cast<int>(std::floor(f));
}
int CeilToInt(float f) {
  return static_cast<int>(std::ceil(f));
}
}  // namespace Mathf

namespace Vec3 {
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  return a + (b - a) * Mathf::Clamp01(t);
}
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
  Vector3 d = target - current;
  float len = glm::length(d);
  // The zero test matters when maxDistance is negative, which would otherwise let a zero length
  // reach the division.
  if (len <= maxDistance || len == 0.0f) return target;
  return current + d / len * maxDistance;
}
float Distance(const Vector3& a, const Vector3& b) {
  return glm::length(a - b);
}
bool Approximately(const Vector3& a, const Vector3& b, float tolerance) {
  return glm::length(a - b) <= tolerance;
}
}  // namespace Vec3

namespace Quat {
Quaternion Identity() {
  return Quaternion(1, 0, 0, 0);
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
  float len = glm::length(axis);
  if (len == 0.0f) return Identity();
  return glm::angleAxis(degrees * Mathf::Deg2Rad, axis / len);
}

Quaternion Euler(float x, float y, float z) {
  // The rightmost factor acts first; the matrix entries ToEuler reads hold only for this order.
  return AngleAxis(y, Vec3::up) * AngleAxis(x, Vec3::right) * AngleAxis(z, Vec3::forward);
}
Quaternion Euler(const Vector3& d) {
  return Euler(d.x, d.y, d.z);
}

Vector3 ToEuler(const Quaternion& qIn) {
  // Decompose R = Ry * Rx * Rz. With that order, m[2][1] (row 2, col 1) is -sin(x).
  Quaternion q = glm::normalize(qIn);
  glm::mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
  float sx = -m[2][1];
  // Rounding can push the sine just past 1, where asin gives NaN.
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x, y, z;
  if (std::fabs(sx) < 0.9999999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold z into y.
    x = sx > 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
    // With z fixed at 0 the first column is (cos y, 0, -sin y), so y carries the whole remaining
    // turn.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  auto wrap = [](float rad) {
    float deg = rad * Mathf::Rad2Deg;
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    // An angle just below zero, such as -0.00001, lands next to 360 and is reported as 0.
    if (deg >= 360.0f - 1e-4f) deg = 0.0f;
    return deg;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  float len = glm::length(forward);
  if (len < 1e-7f) return Identity();
  Vector3 f = forward / len;
  Vector3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight along up: pick any perpendicular right.
    r = glm::cross(std::fabs(f.x) < 0.9f ? Vec3::right : Vec3::forward, f);
  }
  r = glm::normalize(r);
  // Recomputed from f and r, so the basis stays orthogonal even when up is not perpendicular to
  // forward.
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return glm::slerp(a, b, Mathf::Clamp01(t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
  float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  // Angles under about 0.16 degrees count as 0, which makes RotateTowards return its target
  // outright.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}
}  // namespace Quat

}  // namespace engine

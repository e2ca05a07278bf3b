// The player's position trail: one point per physics step, read by age (index 0 is the newest,
// index k the point of k steps ago). Followers only ever read up to a known age, so the trail
// keeps just that many points in a ring buffer instead of the whole level's history.
//
// Callers may rely on:
//  - Push and At cost O(1) and never allocate; storage grows (by half, or to what is asked)
//    only when SetReach asks for more points than it has room for, and never shrinks.
//  - At(k) clamps k to the points held, so a young trail answers with its oldest point.
//  - SetReach(n) keeps at most n points from then on; lowering it forgets the oldest at once.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/engine.h"

namespace game {

class PositionTrail {
 public:
  // How many points are kept at most (at least 1).
  size_t reach() const { return reach_; }
  // How many points are held now.
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Slots allocated, for the memory checks.
  size_t storage() const { return points_.size(); }

  void SetReach(size_t points) {
    if (points < 1) points = 1;
    if (points > points_.size())
      Regrow(points > points_.size() * 3 / 2 ? points : points_.size() * 3 / 2);
    reach_ = points;
    if (count_ > reach_) count_ = reach_;
  }

  void Push(const engine::Vector3& point) {
    if (points_.empty()) Regrow(reach_);
    newest_ = newest_ == 0 ? points_.size() - 1 : newest_ - 1;
    points_[newest_] = point;
    if (count_ < reach_) ++count_;
  }

  // The point of `age` steps ago, clamped to the oldest held. Not for an empty trail.
  const engine::Vector3& At(size_t age) const {
    if (age >= count_) age = count_ - 1;
    size_t i = newest_ + age;
    if (i >= points_.size()) i -= points_.size();
    return points_[i];
  }

  void Clear() { count_ = 0; }

 private:
  // Copies the held points, newest first, into fresh storage of `slots` points.
  void Regrow(size_t slots) {
    std::vector<engine::Vector3> next(slots);
    for (size_t k = 0; k < count_; ++k) next[k] = At(k);
    points_ = std::move(next);
    newest_ = 0;
  }

  std::vector<engine::Vector3> points_;
  size_t newest_ = 0;
  size_t count_ = 0;
  size_t reach_ = 1;
};

}  // namespace game

// One rocket's upgrade levels and prices. The scene's rocket list supplies the actual rockets;
// these defaults apply to any value the list leaves out.
#pragma once

#include <cstddef>

namespace game {

// More rockets than any game ships (a few dozen; a few hundred at the very most), in the
// content's list and in a saved one: a longer list is not ours, and every load and save of it
// would cost seconds and hundreds of megabytes.
inline constexpr size_t kMaxRockets = 1000;

struct Rocket {
  int efficiency = 0;  // 0..3; levels 1..3 show the rocket's children 1..3
  int speed = 0;       // 0..3; levels 1..3 show the rocket's children 4..6
  int speedPrice = 300;
  int efficiencyPrice = 200;
  int price = 500;
  int chargePerBattery = 15;  // height per unit of battery charge
  bool unlocked = false;

  template <class V>
  void Fields(V& v) {
    v("efficiency", efficiency);
    v("speed", speed);
    v("speedPrice", speedPrice);
    v("efficiencyPrice", efficiencyPrice);
    v("price", price);
    v("chargePerBattery", chargePerBattery);
    v("unlocked", unlocked);
  }
  friend bool operator==(const Rocket&, const Rocket&) = default;
};

}  // namespace game

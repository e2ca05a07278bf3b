#include "startup/data.h"

namespace game {

std::atomic<bool> Data::firebaseLoaded{false};

}  // namespace game

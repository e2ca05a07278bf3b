// Internal: the bookkeeping of one Instantiate call (prototype slot -> copy).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/object.h"

namespace engine::detail {

struct CloneContext {
  struct Fixup {
    void* ref;
    uint32_t originalSlot;
  };
  std::unordered_map<uint32_t, Object*> copies;
  std::unordered_set<uint32_t> originals;
  std::vector<Fixup> fixups;
};

}  // namespace engine::detail

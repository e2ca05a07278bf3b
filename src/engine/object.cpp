/*
 * Gives each object a slot and a generation in one shared table, which is how weak handles notice
 * destruction. Construction and destruction both raise the slot's generation, so a handle matches
 * only during one object's life.
 */
#include "engine/object.h"

#include "engine/object_clone.h"

namespace engine {
namespace detail {
namespace {
struct Table {
  std::vector<Slot> slots;
  std::vector<uint32_t> freeList;
  Table() {
    slots.reserve(4096);
    slots.push_back(Slot{nullptr, 1});  // slot 0: the null slot
    g_slots = slots.data();
  }
};
// A function-local static, so the table exists even if an object is constructed during static
// initialisation.
Table& GetTable() {
  static Table table;
  return table;
}
}  // namespace

Slot* g_slots = GetTable().slots.data();
CloneContext* g_clone = nullptr;

void RemapOnCopy(uint32_t& slot, uint32_t& generation, void* refAddress) {
  CloneContext& ctx = *g_clone;
  auto it = ctx.copies.find(slot);
  if (it != ctx.copies.end()) {
    slot = it->second->instanceSlot();
    generation = it->second->instanceGeneration();
    return;
  }
  // References leading outside the prototype, or already stale, stay unchanged.
  if (ctx.originals.count(slot) && g_slots[slot].generation == generation) {
    // Points into the prototype at something not copied yet: patch it once everything exists.
    ctx.fixups.push_back({refAddress, slot});
  }
}
}  // namespace detail

Object::Object() {
  auto& t = detail::GetTable();
  if (!t.freeList.empty()) {
    slot_ = t.freeList.back();
    t.freeList.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(detail::Slot{nullptr, 1});
    // Growing may move the storage, and handles read through this pointer.
    detail::g_slots = t.slots.data();
  }
  auto& s = t.slots[slot_];
  // A new slot starts at 1: its first object gets 2, destruction makes it 3, and the next object
  // gets 4.
  ++s.generation;  // never 0, never the value a stale Ref holds
  s.ptr = this;
  generation_ = s.generation;
}

Object::Object(const Object&) : Object() {}

Object::~Object() {
  auto& t = detail::GetTable();
  auto& s = t.slots[slot_];
  s.ptr = nullptr;
  ++s.generation;
  t.freeList.push_back(slot_);
}

bool IsAlive(uint32_t slot, uint32_t generation) {
  return detail::g_slots[slot].generation == generation && detail::g_slots[slot].ptr;
}

}  // namespace engine

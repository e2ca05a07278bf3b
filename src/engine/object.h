// Object identity and weak references.
//
// Every GameObject and Component is an engine::Object with a slot in one process-wide handle
// table. Ref<T> is a weak handle (slot + generation): it reads as null as soon as the object is
// destroyed (destruction itself is deferred to the end of the frame by engine::Destroy).
// Callers may rely on:
//  - Ref<T> is trivially cheap to copy and compare, and dereferencing costs one table lookup;
//  - a Ref never dangles: once the object is gone, get() is nullptr and bool(ref) is false;
//  - all access happens on the main thread (the table is not synchronised).
// While a prototype object is being copied (engine::Instantiate), Refs copied as part of a
// component are re-aimed at the copies of the objects they pointed to inside the prototype.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

namespace detail {
struct Slot {
  Object* ptr = nullptr;
  uint32_t generation = 1;
};
// Slot 0 is never handed out; a default Ref points at it with generation 0 and reads null.
extern Slot* g_slots;

// Copy-time remapping used by Instantiate; see object.cpp.
struct CloneContext;
extern CloneContext* g_clone;
void RemapOnCopy(uint32_t& slot, uint32_t& generation, void* refAddress);
}  // namespace detail

class Object {
 public:
  Object();
  // A copy is a new object with its own identity.
  Object(const Object&);
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  uint32_t instanceSlot() const { return slot_; }
  uint32_t instanceGeneration() const { return generation_; }
  // A stable id for this object's lifetime (slot and generation packed).
  uint64_t GetInstanceID() const { return (uint64_t{generation_} << 32) | slot_; }

 private:
  uint32_t slot_;
  uint32_t generation_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {
    if (object) {
      slot_ = static_cast<const Object*>(object)->instanceSlot();
      generation_ = static_cast<const Object*>(object)->instanceGeneration();
    }
  }
  Ref(T& object) : Ref(&object) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

  Ref(const Ref& other) : slot_(other.slot_), generation_(other.generation_) {
    if (detail::g_clone) [[unlikely]]
      detail::RemapOnCopy(slot_, generation_, this);
  }
  Ref& operator=(const Ref& other) = default;

  T* get() const {
    const detail::Slot& s = detail::g_slots[slot_];
    return s.generation == generation_ ? static_cast<T*>(s.ptr) : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) {
    // Two dead refs compare equal, like two nulls.
    return a.get() == b.get();
  }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  // Used by the clone fix-up pass only.
  void Rebind(uint32_t slot, uint32_t generation) {
    slot_ = slot;
    generation_ = generation;
  }

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

// True while the object behind this pointer still exists (for raw pointers held briefly).
bool IsAlive(uint32_t slot, uint32_t generation);

}  // namespace engine

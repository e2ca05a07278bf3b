// What belongs to one launch but lives in a static: the per-launch flags of the game state,
// registered managers (GameManager::inst and the like), single instances, loaded settings.
// Each class registers its statics beside their definitions, with the value a launch starts
// from; Launch (app/) and the test fixture run ResetAll() when a launch starts, so nothing
// global outlives a launch and no list of resets is kept by hand.
//
//   // in the .cpp, after the definitions (a static member, so private fields are reachable):
//   const engine::PerLaunch Thing::perLaunch_{[] {
//     engine::LaunchStatics::Keep("Thing::count", count);     // back to its value right now
//     engine::LaunchStatics::Keep("Thing::Instance", Instance);  // back to empty
//   }};
//
// Callers may rely on:
//  - a plain value (bool, number, text) goes back to what it held when it was registered,
//    which is its definition's value when registered at static initialisation;
//  - a handle or holder (Ref, unique_ptr, optional, function) goes back to empty;
//  - ResetAll() resets in registration order; main thread only.
// Every entry can also be moved off its launch value (Disturb), so a test can move them all and
// see that a new launch puts each one back.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/game_object.h"
#include "engine/object.h"

namespace engine {

class LaunchStatics {
 public:
  struct Entry {
    std::string name;
    std::function<void()> reset;
    std::function<void()> disturb;  // off the launch value (tests)
    std::function<bool()> atLaunchValue;
  };

  static void Add(Entry entry);
  // Every registered static back to its launch value.
  static void ResetAll();
  static const std::vector<Entry>& Entries();

  // A plain value: bool, a number or text.
  template <class T>
  requires(std::is_arithmetic_v<T> ||
           std::is_same_v<T, std::string>) static void Keep(std::string name, T& field) {
    const T initial = field;
    Add({std::move(name), [&field, initial] { field = initial; },
         [&field, initial] { field = Other(initial); },
         [&field, initial] { return field == initial; }});
  }
  // A flag shared with worker threads.
  static void Keep(std::string name, std::atomic<bool>& field) {
    const bool initial = field.load();
    Add({std::move(name), [&field, initial] { field = initial; },
         [&field, initial] { field = !initial; }, [&field, initial] { return field == initial; }});
  }
  // A registered component: back to none. Disturbing registers a T on an inactive object of its
  // own, so no Awake runs.
  template <class T>
  static void Keep(std::string name, Ref<T>& field) {
    Add({std::move(name), [&field] { field = nullptr; },
         [&field] {
           GameObject* holder = GameObject::Create("Launch test holder");
           holder->SetActive(false);
           field = holder->AddComponent<T>();
         },
         [&field] { return !field; }});
  }
  template <class T>
  static void Keep(std::string name, std::unique_ptr<T>& field) {
    Add({std::move(name), [&field] { field.reset(); }, [&field] { field = std::make_unique<T>(); },
         [&field] { return !field; }});
  }
  template <class T>
  static void Keep(std::string name, std::optional<T>& field) {
    Add({std::move(name), [&field] { field.reset(); }, [&field] { field.emplace(); },
         [&field] { return !field.has_value(); }});
  }
  template <class R, class... A>
  static void Keep(std::string name, std::function<R(A...)>& field) {
    Add({std::move(name), [&field] { field = nullptr; },
         [&field] { field = [](A...) -> R { return R(); }; }, [&field] { return !field; }});
  }

 private:
  template <class T>
  static T Other(const T& value) {
    if constexpr (std::is_same_v<T, bool>)
      return !value;
    else if constexpr (std::is_same_v<T, std::string>)
      return value + "?";
    else
      return value + T(1);
  }
};

// Runs `keep` once, at static initialisation: the registrar object of a class's statics.
struct PerLaunch {
  explicit PerLaunch(void (*keep)()) { keep(); }
};

}  // namespace engine

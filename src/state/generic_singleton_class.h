// Base of the managers that exist once per launch and survive scene loads (Data, EventHandler,
// the ad managers). Each T has its own registered instance.
//  - Instance(): the registered T; if there is none (or it was destroyed), an active T found in
//    the loaded scenes is registered; failing that, a new object named after T is made with a T
//    on it (which wakes at once) and that is returned. Never null.
//  - Awake(): keeps the screen awake; a second T that wakes while one is registered destroys its
//    own object. Derived classes that override Awake call RegisterSingleton() first and stop if
//    it returns false.
//  - The registered instance belongs to one launch: it is forgotten when the next one starts.
#pragma once

#include <string>

#include "engine/launch_statics.h"
#include "platform/engine.h"

namespace game {

template <class T>
class GenericSingletonClass : public engine::Component {
 public:
  static T* Instance() {
    if (T* live = registered().get()) return live;
    if (T* found = engine::FindObjectOfType<T>()) {
      registered() = found;
      return found;
    }
    engine::GameObject* go = engine::GameObject::Create(engine::TypeName<T>());
    T* made = go->AddComponent<T>();
    registered() = made;
    return made;
  }
  static bool HasInstance() { return static_cast<bool>(registered()); }

  void Awake() override { RegisterSingleton(); }

 protected:
  // False when another T is already registered: this object is being destroyed.
  bool RegisterSingleton() {
    engine::Screen::SetSleepTimeout(engine::Screen::NeverSleep);
    T* self = static_cast<T*>(this);
    if (T* live = registered().get(); live && live != self) {
      engine::Destroy(&gameObject());
      return false;
    }
    registered() = self;
    engine::DontDestroyOnLoad(gameObject());
    return true;
  }

 private:
  static engine::Ref<T>& registered() {
    static engine::Ref<T> instance;
    // Registered with the launch statics on first use: an instance never asked for has nothing
    // to forget.
    [[maybe_unused]] static const bool kept =
        (engine::LaunchStatics::Keep(std::string(engine::TypeName<T>()) + "::Instance", instance),
         true);
    return instance;
  }
};

}  // namespace game

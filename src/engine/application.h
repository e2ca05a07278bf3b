// Application control and events, and the screen. Backends report focus, pause and quit to the
// engine (Engine::SetFocus, SetPause, Quit), and the platform's full-screen overlays (adverts)
// take focus and pause the game while they are up (Engine::OverlayOpened, OverlayClosed). The
// engine delivers them to every component (OnApplicationFocus/Pause/Quit) and to the
// subscribers here, on the main thread.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// A small multicast event. Handlers run in subscription order; one that throws is logged and
// the rest still run. Unsubscribing inside a handler is safe.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  int Subscribe(Handler handler) {
    handlers_.push_back({++lastId_, std::move(handler)});
    return lastId_;
  }
  void Unsubscribe(int id) {
    for (auto& h : handlers_)
      if (h.id == id) h.fn = nullptr;
  }
  void Clear() { handlers_.clear(); }
  int count() const {
    int n = 0;
    for (auto& h : handlers_) n += h.fn ? 1 : 0;
    return n;
  }
  void Invoke(Args... args);

 private:
  struct Entry {
    int id;
    Handler fn;
  };
  std::vector<Entry> handlers_;
  int lastId_ = 0;
};

void LogHandlerFailure(const char* what);

template <class... Args>
void Event<Args...>::Invoke(Args... args) {
  size_t n = handlers_.size();
  for (size_t i = 0; i < n && i < handlers_.size(); ++i) {
    Handler fn = handlers_[i].fn;  // copy: the handler may unsubscribe itself
    if (!fn) continue;
    try {
      fn(args...);
    } catch (const std::exception& e) {
      LogHandlerFailure(e.what());
    } catch (...) {
      LogHandlerFailure("unknown exception");
    }
  }
}

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork
};

class Application {
 public:
  static const std::string& version();
  static const std::string& platformName();  // "headless", "desktop", "web"
  static bool isFocused();
  // Paused by the platform (in the background, or under a full-screen advert): game time stands
  // still until it resumes.
  static bool isPaused();
  static bool isPlaying();  // false once quitting has begun
  static bool runInBackground();
  static void SetRunInBackground(bool value);
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  // Asks the backend to open a web page. Only addresses that pass IsOpenableWebAddress
  // (engine/web_address.h) are passed on; a refused one is logged, escaped. The page is opened
  // by the platform's own handler, never through a shell.
  static void OpenURL(const std::string& url);
  // Ends the launch at the end of this frame: quitting, destruction of all objects, unloading.
  static void Quit();
  static NetworkReachability internetReachability();

  static Event<bool>& focusChanged();
  static Event<>& quitting();
  static Event<>& unloading();
};

class Screen {
 public:
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
  static int width();
  static int height();
  static float dpi();
  static int sleepTimeout();
  static void SetSleepTimeout(int value);
};

}  // namespace engine

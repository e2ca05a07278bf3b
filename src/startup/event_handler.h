// The persistent sender of the two common analytics forms.
#pragma once

#include <string>

#include "analytics/analytics_forms.h"
#include "state/generic_singleton_class.h"

namespace game {

using ProgressionStatus = analytics::Progression;

// Keeps no state of its own: each call on the single instance is passed straight to the analytics
// forms.
class EventHandler : public GenericSingletonClass<EventHandler> {
 public:
  // The number of arguments picks the form: three texts go to DesignPair, one text to
  // SingleDesign.
  void SendDesignEvent(const std::string& eventName, const std::string& eventParameter,
                       const std::string& eventValue) {
    analytics::DesignPair(eventName, eventParameter, eventValue);
  }
  void SendDesignEvent(const std::string& eventName) { analytics::SingleDesign(eventName); }
  void SendProgressionEvent(ProgressionStatus status, int levelNo) {
    analytics::ProgressionPair(status, levelNo);
  }
};

}  // namespace game

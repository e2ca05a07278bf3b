// Once a save has failed, every scene shows a strip at the top of the screen saying that the
// player's progress is not being kept: a phone player never sees a terminal or a log. The strip
// lets touches through, so the game plays on beneath it.
#pragma once

#include "platform/engine.h"

namespace scenes {

class SaveNotice final : public engine::System {
 public:
  static constexpr const char* kObjectName = "SaveFailedNotice";
  static constexpr const char* kText = "Your progress cannot be saved on this device";

  void OnLateFrame() override;
};

}  // namespace scenes

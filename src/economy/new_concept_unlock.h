// The rocket-unlock screen: after each payout the silhouette of the next rocket fills by a
// third; when it is full the rocket's picture is revealed and that rocket becomes the selected
// one. A rewarded advert fills it at once. It sits on the rocket-unlock panel.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace game {

class NewConceptUnlock : public engine::Component {
 public:
  // Per unlockable rocket, picture ids; all three indexed by GameConstants::rocketUnlockIndex.
  std::vector<std::string> newConceptFillImages;
  std::vector<std::string> newConceptOutlines;
  std::vector<std::string> newConceptRenders;

  engine::Ref<engine::Image> fillImage;
  engine::Ref<engine::Image> outlineImage;
  engine::Ref<engine::Image> newConceptRender;
  engine::Ref<engine::Text> newConceptValueText;
  engine::Ref<engine::GameObject> nextBtn;
  engine::Ref<engine::GameObject> unlockRewardedBtn;

  static constexpr float kStep = 0.333f;
  static constexpr float kAnimationSeconds = 2.5f;

  void NextLevel();
  void UnlockNewConceptRewarded();
  void CheckResults(float fillValue);

  // "33 %": the share as a whole percentage.
  static std::string Percent(float share);

  void OnEnable() override;
};

}  // namespace game

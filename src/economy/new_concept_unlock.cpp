/*
 * Advances the stored unlock progress by one step each time the panel is enabled, and reveals the
 * picture once it is full. OnEnable repairs the stored values, fills in the images and starts the
 * animations; the end of the fill animation leads to CheckResults. A rewarded advert reaches the
 * same method directly with a full value. NextLevel then moves to the next picture and hands over
 * to the GameManager.
 */
#include "economy/new_concept_unlock.h"

#include <algorithm>
#include <cmath>

#include "ads/max_ads_manager.h"
#include "analytics/analytics_forms.h"
#include "level/game_manager.h"
#include "platform/tween.h"
#include "state/game_constants.h"

namespace game {

namespace tw = engine::tween;

// Rounds to the nearest whole number, so 0.666 reads "67 %".
std::string NewConceptUnlock::Percent(float share) {
  return std::to_string(std::lround(share * 100.0f)) + " %";
}

void NewConceptUnlock::OnEnable() {
  GameConstants& gc = GameConstants::Instance();
  if (gc.rocketUnlockIndex < 0) {
    engine::Debug::LogWarning("The stored rocket unlock index " +
                              std::to_string(gc.rocketUnlockIndex) +
                              " is below 0; the unlock starts again from the first picture.");
    gc.rocketUnlockIndex = 0;
  }
  if (!std::isfinite(gc.unlockFillAmount) || gc.unlockFillAmount < 0) {
    engine::Debug::LogWarning("The stored unlock progress was unusable; it starts again from 0.");
    gc.unlockFillAmount = 0;
  }
  int index = gc.rocketUnlockIndex;
  // The renders list decides how many pictures there are. The other two may be shorter; picture()
  // then yields an empty id instead of reading past the end.
  if (index >= static_cast<int>(newConceptRenders.size())) {
    // Every picture is done: the screen is passed through.
    NextLevel();
    return;
  }
  auto picture = [index](const std::vector<std::string>& list) {
    return index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : std::string();
  };
  auto dress = [](engine::Image* image, std::string sprite) {
    if (!image) return;
    image->sprite = std::move(sprite);
    image->SetNativeSize();
  };
  dress(fillImage.get(), picture(newConceptFillImages));
  dress(newConceptRender.get(), picture(newConceptRenders));
  dress(outlineImage.get(), picture(newConceptOutlines));

  engine::Image* fill = fillImage.get();
  // The image starts from the old amount, so this must come before the step is added. The stored
  // value is already the new one while the animation runs, so closing the panel early does not
  // lose the step.
  if (fill) fill->SetFillAmount(gc.unlockFillAmount);
  gc.unlockFillAmount += kStep;
  float fillValue = gc.unlockFillAmount;

  if (engine::Text* text = newConceptValueText.get()) {
    engine::Ref<engine::Text> label(text);
    // Starts 0.001 below the previous amount: the first step runs from -0.001, which rounds to "0
    // %", up to 0.333. The clamp keeps the label from ending above 100.
    tw::Float(fillValue - 0.334f, std::clamp(fillValue, 0.0f, 1.0f), kAnimationSeconds,
              [label](float v) {
                if (engine::Text* t = label.get()) t->text = Percent(v);
              })
        .SetTarget(*text);
  }
  if (fill) {
    engine::Ref<engine::Image> image(fill);
    engine::Ref<NewConceptUnlock> self(this);
    tw::To([image] { return image ? image->fillAmount() : 0.0f; },
           [image](float v) {
             if (engine::Image* i = image.get()) i->SetFillAmount(v);
           },
           fillValue, kAnimationSeconds)
        .SetEase(engine::Ease::OutQuad)
        .SetTarget(*fill)
        .OnComplete([self, fillValue] {
          // Passes on the value captured at the start, not the stored one, which an advert may
          // have reset to 0 by then.
          if (NewConceptUnlock* live = self.get()) live->CheckResults(fillValue);
        });
  } else {
    // Without a fill image there is no animation whose end could trigger the check.
    CheckResults(fillValue);
  }
}

void NewConceptUnlock::CheckResults(float fillValue) {
  // Three steps of 0.333 make only 0.999, so the limit lies a little below 1; two steps, 0.666,
  // stay well under it. Written as a negation, it also turns away a NaN.
  if (!(fillValue > 0.98f)) return;
  GameConstants& gc = GameConstants::Instance();
  if (engine::Text* text = newConceptValueText.get()) {
    // The percentage animation must not write over the final value.
    tw::KillTweensOf(*text);
    text->text = "100%";
  }
  // Leaves the next picture to start empty.
  gc.unlockFillAmount = 0;
  if (engine::Image* fill = fillImage.get()) {
    tw::KillTweensOf(*fill);  // a rewarded fill ends the running one
    fill->gameObject().SetActive(false);
  }
  if (engine::Image* render = newConceptRender.get()) {
    render->gameObject().SetActive(true);
    render->SetNativeSize();
  }
  if (engine::GameObject* go = nextBtn.get()) go->SetActive(true);
  if (engine::GameObject* go = unlockRewardedBtn.get()) go->SetActive(false);
  // Picture 0 reveals rocket 1, picture 1 rocket 2. This reads the index before NextLevel raises
  // it.
  gc.selectedRocketIndex = gc.rocketUnlockIndex + 1;
}

void NewConceptUnlock::UnlockNewConceptRewarded() {
  if (!MaxAdsManager::HasInstance()) return;
  engine::Ref<NewConceptUnlock> self(this);
  // The reveal waits for the advert's callback, and the panel may be gone by then, so it is
  // reached through a reference.
  MaxAdsManager::Instance()->ShowRewardedAd([self] {
    if (NewConceptUnlock* live = self.get()) live->CheckResults(1);
  });
}

void NewConceptUnlock::NextLevel() {
  GameConstants& gc = GameConstants::Instance();
  gc.rocketUnlockIndex = SaturatingAdd(gc.rocketUnlockIndex, 1);
  // Both reports go out before the GameManager takes over, so they carry the level number as it
  // stands now.
  analytics::AppEvent("FashionEvent", "LevelComplete", gc.currentLevelNo);
  analytics::ProgressionOnly(analytics::Progression::Complete, gc.currentLevelNo);
  if (GameManager* gm = GameManager::inst.get()) gm->NextLevel();
}

}  // namespace game

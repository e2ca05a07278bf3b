#include "startup/smooth_loader.h"

#include <string>

#include "startup/data.h"
#include "startup/smooth_restart.h"

namespace game {

void SmoothProgress::BeginLoad(int buildIndex) {
  currentValue = targetValue = 0;
  released_ = false;
  loadOperation = engine::SceneManager::LoadSceneAsync(buildIndex);
  loadOperation->allowSceneActivation = false;
}

bool SmoothProgress::Advance(float deltaTime) {
  if (!loadOperation) return false;
  // 0.9 is a loaded scene waiting to be let in: that counts as complete.
  targetValue = loadOperation->progress() / 0.9f;
  currentValue = engine::Mathf::MoveTowards(currentValue, targetValue,
                                            progressAnimationMultiplier * deltaTime);
  if (!engine::Mathf::Approximately(currentValue, 1.0f)) return false;
  // Steps of a frame's length add up to a hair below 1; a full bar shows as full (100%).
  currentValue = 1.0f;
  return true;
}

void SmoothProgress::Release() {
  if (released_ || !loadOperation) return;
  released_ = true;
  Data::Instance()->LoadGameConstants();
  loadOperation->allowSceneActivation = true;
}

void SmoothLoader::Start() {
  if (fillImage) fillImage->SetFillAmount(0);
  BeginLoad(engine::SceneManager::GetActiveSceneBuildIndex() + 1);
}

void SmoothLoader::Update() {
  bool full = Advance(engine::Time::deltaTime());
  float shown = currentValue;
  if (fillImage) {
    fillImage->SetFillAmount(currentValue);
    shown = fillImage->fillAmount();
  }
  if (m_LoadingText) m_LoadingText->text = std::to_string(static_cast<int>(shown * 100)) + "%";
  if (full) Release();
}

void SmoothRestart::Start() {
  BeginLoad(kGameSceneIndex);
}

void SmoothRestart::Update() {
  if (Advance(engine::Time::deltaTime())) Release();
}

}  // namespace game

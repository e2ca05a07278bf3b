#include "bot.h"

#include "level/game_manager.h"
#include "level/player_controller.h"
#include "scenes/game_scene.h"
#include "state/game_constants.h"

namespace app {

using engine::InputWriter;
using game::GameConstants;

namespace {
constexpr int kFinger = 0;
// A player takes a moment between taps; the bot does the same so screens can settle.
constexpr double kTapInterval = 0.4;
}  // namespace

void Bot::Configure(const Options& options) { acceptAds_ = options.botAds == "accept"; }

int Bot::ChainLength() const {
  game::GameManager* gm = game::GameManager::inst.get();
  game::PlayerController* pc = gm ? gm->playerController.get() : nullptr;
  if (!pc) return 0;
  int n = 0;
  for (const auto& part : pc->BodyParts) n += part ? 1 : 0;
  return n;
}

bool Bot::PressFirst(std::initializer_list<const char*> names) {
  double now = engine::Time::time();
  if (now < nextPress_) return false;
  for (const char* name : names) {
    engine::Button* b = engine::UI::FindButton(name);
    if (b && b->IsInteractable()) {
      nextPress_ = now + kTapInterval;
      return engine::UI::PressButton(name);
    }
  }
  return false;
}

void Bot::Steer() {
  float w = static_cast<float>(engine::Screen::width());
  float h = static_cast<float>(engine::Screen::height());
  if (!fingerDown_) {
    fingerX_ = w * 0.5f;
    InputWriter::TouchDown(kFinger, {fingerX_, h * 0.3f});
    fingerDown_ = true;
    return;
  }
  // Until the bot reads the track, it weaves gently so the run starts and the chain moves.
  float t = static_cast<float>(engine::Time::time());
  fingerX_ = w * 0.5f + w * 0.08f * std::sin(t * 1.3f);
  InputWriter::TouchMove(kFinger, {fingerX_, h * 0.3f});
}

void Bot::OnInput() {
  int scene = engine::SceneManager::GetActiveSceneBuildIndex();
  if (scene == scenes::kGameScene && !GameConstants::reachEnd) {
    Steer();
    return;
  }
  if (fingerDown_) {
    InputWriter::TouchUp(kFinger);
    fingerDown_ = false;
  }
}

}  // namespace app

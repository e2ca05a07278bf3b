#include "scenes/save_notice.h"

#include "scenes/scene_kit.h"
#include "state/save_data_progress.h"

namespace scenes {

void SaveNotice::OnLateFrame() {
  if (!game::SaveDataProgress::saveFailed()) return;
  // Each scene load clears the scene's objects; the next frame puts the strip back.
  if (GameObject::Find(kObjectName)) return;
  // Above every screen and overlay of the game's own.
  GameObject* canvas = MakeCanvas(kObjectName, 1000);
  // Under the top bar (settings or pause, the coins), which stays in sight and in reach.
  engine::Image* strip = Picture(&canvas->transform(), "SaveFailedStrip", {0.5f, 1.0f}, {0, -250},
                                 {1080, 80}, {0.72f, 0.1f, 0.1f, 0.92f}, "");
  strip->raycastTarget = false;
  engine::Text* text = Label(&strip->transform(), "SaveFailedText", {0.5f, 0.5f}, {0, 0},
                             {1040, 80}, kText, 40, Color::White());
  text->raycastTarget = false;
}

}  // namespace scenes

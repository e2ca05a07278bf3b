/*
 * Scales the turn by frame time, so frame rate doesn't alter its pace.
 */
#include "level/rotate_sprite.h"

namespace game {

void RotateSprite::Update() {
  transform().Rotate({0, 0, speed * engine::Time::deltaTime()});
}

}  // namespace game

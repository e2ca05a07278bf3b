/*
 * The animation is switched on only for a Body object whose Battery is attached to the chain;
 * loose batteries are ignored.
 */
#include "level/cell_box.h"

#include "level/battery.h"

namespace game {

void CellBox::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& go = other.gameObject();
  if (!go.CompareTag("Body")) return;
  Battery* battery = go.GetComponent<Battery>();
  if (!battery || !battery->isAttached) return;
  if (engine::Animation* anim = GetComponent<engine::Animation>()) anim->SetEnabled(true);
}

}  // namespace game

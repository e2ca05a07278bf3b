#include "level/pickup_movement.h"

#include "level/battery.h"

namespace game {

void PickupMovement::Start() {
  posZ = transform().position().z;
  battery = GetComponent<Battery>();
}

void PickupMovement::Update() {
  if (m_stop) return;
  // A swinging battery that joined the chain goes where the chain takes it, not back and forth.
  if (Battery* b = battery.get(); b && b->isAttached) {
    m_stop = true;
    return;
  }
  engine::Transform& tr = transform();
  m_pingpong = engine::Mathf::PingPong(engine::Time::time() * t, l);
  if (m_rotation) {
    if (m_pingpong > 9.8f && !done) {
      tr.SetEulerAngles({0, 90, 0});
      done = true;
    } else if (m_pingpong < 0.5f && done) {
      tr.SetEulerAngles({0, -90, 0});
      done = false;
    }
    if (gameObject().CompareTag("Untagged")) {
      // Taken off the track: lay it down where it is.
      engine::Vector3 e = tr.eulerAngles();
      tr.SetEulerAngles({90, e.y, 90});
      engine::Vector3 p = tr.position();
      tr.SetPosition({p.x, p.y + 0.5f, p.z});
      m_rotation = false;
      m_stop = false;
    }
  }
  engine::Vector3 p = tr.position();
  if (xAxis) p.x = posX + m_pingpong;
  if (zAxis) p.z = posZ + m_pingpong;
  tr.SetPosition(p);
}

}  // namespace game

/*
 * Keeps batteries and cash bundles for reuse instead of creating and destroying them during play.
 * The first pool to wake registers itself and fills both lists; a getter then returns the first
 * inactive entry or makes another. Returning an object starts a coroutine that waits, puts the
 * object back under the pool and switches it off. Being inactive is the only mark of a free
 * object, so one still waiting to be returned is not handed out while it stays active.
 */
#include "idle/object_pool.h"

#include <algorithm>

#include "engine/launch_statics.h"

namespace game {

using engine::GameObject;
using engine::Ref;

Ref<ObjectPool> ObjectPool::_instance;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("ObjectPool::_instance", ObjectPool::_instance); }};
}  // namespace

namespace {
// Free: not active in the scene, whether switched off itself or below a switched-off parent.
GameObject* FirstFree(const std::vector<Ref<GameObject>>& list) {
  // Scans in making order, and entries whose object has been destroyed read null and are skipped.
  for (const Ref<GameObject>& ref : list)
    if (GameObject* go = ref.get(); go && !go->activeInHierarchy()) return go;
  return nullptr;
}
bool Holds(const std::vector<Ref<GameObject>>& list, const GameObject* go) {
  return std::any_of(list.begin(), list.end(),
                     [go](const Ref<GameObject>& r) { return r.get() == go; });
}
}  // namespace

void ObjectPool::Awake() {
  // A second pool removes only its own component and returns before stocking, so its object stays
  // and no extra set is made.
  if (_instance && _instance.get() != this) {
    engine::Destroy(this);
    return;
  }
  _instance = this;
  PoolObjects();
}

void ObjectPool::OnDestroy() {
  // The check keeps a discarded duplicate from unregistering the real pool.
  if (_instance.get() == this) _instance = nullptr;
}

GameObject* ObjectPool::MakeBattery() {
  if (!prefabBattery) {
    engine::Debug::LogError("The object pool has no battery template; no battery is made.");
    return nullptr;
  }
  GameObject* go = engine::Instantiate(prefabBattery, &transform());
  if (!go) return nullptr;
  go->transform().SetLocalScale(engine::Vector3(kBatteryScale));
  go->tag = "Battery";
  go->SetActive(false);
  pooledBatteries.emplace_back(go);
  return go;
}

GameObject* ObjectPool::MakeCash() {
  if (!prefabCash) {
    engine::Debug::LogError("The object pool has no cash template; no cash bundle is made.");
    return nullptr;
  }
  GameObject* go = engine::Instantiate(prefabCash, &transform());
  if (go) pooledCash.emplace_back(go);
  return go;
}

void ObjectPool::PoolObjects() {
  // A negative count would turn into a huge size in the casts below.
  if (poolCount < 0) poolCount = 0;
  pooledBatteries.reserve(static_cast<size_t>(poolCount));
  pooledCash.reserve(static_cast<size_t>(poolCount));
  for (int i = 0; i < poolCount; ++i) {
    MakeBattery();
    // Switched off here because MakeCash leaves a bundle as instantiated, unlike MakeBattery.
    if (GameObject* cash = MakeCash()) cash->SetActive(false);
  }
}

GameObject* ObjectPool::GetPooledBattery() {
  if (GameObject* go = FirstFree(pooledBatteries)) return go;
  return MakeBattery();
}

GameObject* ObjectPool::GetPooledCash() {
  if (GameObject* go = FirstFree(pooledCash)) return go;
  // A new bundle is handed out as made; the caller switches it on anyway.
  return MakeCash();
}

void ObjectPool::ReturnPooledBattery(GameObject* returnedObject) {
  StartCoroutine(FalseBatteryObject(returnedObject));
}

void ObjectPool::ReturnPooledCash(GameObject* returnedObject) {
  StartCoroutine(FalseCashObject(returnedObject));
}

engine::Routine ObjectPool::FalseBatteryObject(Ref<GameObject> tempObj) {
  if (!tempObj) co_return;
  co_await engine::Seconds(kBatteryReturnDelay);
  // The object may have been destroyed during the wait, and one that this pool did not make is
  // left alone.
  if (GameObject* go = tempObj.get(); go && Holds(pooledBatteries, go)) {
    go->transform().SetParent(&transform(), true);
    go->tag = "Battery";
    go->SetActive(false);
  }
  co_await engine::NextFrame();
}

engine::Routine ObjectPool::FalseCashObject(Ref<GameObject> tempObj) {
  if (!tempObj) co_return;
  co_await engine::Seconds(kCashReturnDelay);
  if (GameObject* go = tempObj.get(); go && Holds(pooledCash, go)) {
    go->transform().SetParent(&transform(), true);
    go->SetActive(false);
    // Clears whatever turn the last use left, so the next user gets an unrotated bundle.
    go->transform().SetRotation(engine::Quat::Identity());
  }
  co_await engine::NextFrame();
}

}  // namespace game

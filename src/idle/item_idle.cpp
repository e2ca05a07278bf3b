/*
 * Takes payment for a locked station and swaps its locked look for the unlocked piece. Stepping
 * into the trigger starts a coroutine that moves instalments off itemPrice, and each one redraws
 * the fill and the price label. When the price reaches 0, a cash station unlocks at once, while an
 * advert station waits for the reward callback. itemPrice is the shared state: enabling, drawing,
 * paying and saving all read 0 or less as paid. The inTrigger flag links the trigger callbacks to
 * the running coroutine.
 */
#include "idle/item_idle.h"

#include <algorithm>
#include <string>

#include "ads/max_ads_manager.h"
#include "analytics/analytics_forms.h"
#include "idle/idle_manager.h"
#include "platform/haptics.h"
#include "platform/tween.h"
#include "state/game_constants.h"

namespace game {

using engine::GameObject;
namespace tw = engine::tween;

namespace {
void SetActive(const engine::Ref<GameObject>& ref, bool on) {
  if (GameObject* go = ref.get()) go->SetActive(on);
}
}  // namespace

// Half of what can be paid, rounded down, or 1 once that is 3 or less. With coins to spare, a
// price of 100 is paid as 50, 25, 12, 6, 3, 2, 1, 1. The result is at least 1 even for 0 coins, so
// a caller taking real coins must check the balance first.
int ItemIdle::Instalment(int price, int coins) {
  int pay = std::min(price, coins);
  return pay > 3 ? pay / 2 : 1;
}

void ItemIdle::SetCollider(bool on) {
  for (engine::Collider* c : gameObject().GetComponents<engine::Collider>()) c->SetEnabled(on);
}

void ItemIdle::OnEnable() {
  UpdateUI();
  // A station that is already paid is restored straight to its unlocked look, without sound,
  // effects or analytics.
  if (itemPrice <= 0) {
    unlocked = true;
    ActivateObject();
    return;
  }
  unlocked = false;
  SetActive(objToUnlock, false);
  SetActive(objBefore, true);
  SetCollider(true);
  SetActive(adBtn, withAd);
  if (engine::Text* t = priceText.get()) t->gameObject().SetActive(!withAd);
}

void ItemIdle::UpdateUI() {
  engine::Image* fill = imageToFill.get();
  engine::Text* text = priceText.get();
  if (itemPrice <= 0) {
    if (fill) fill->SetFillAmount(1.0f);
    if (text) text->gameObject().SetActive(false);
  } else if (fill) {
    // A station priced 0 or less in the scene counts as paid above; guard the division anyway.
    float total = totalPrice > 0 ? static_cast<float>(totalPrice) : 1.0f;
    // With a total of 100 and 25 still to pay, the fill stands at 0.75.
    fill->SetFillAmount(1.0f - static_cast<float>(itemPrice) / total);
  }
  if (text) text->text = std::to_string(itemPrice);
}

void ItemIdle::ActivateObject() {
  unlocked = true;
  SetActive(objToUnlock, true);
  SetActive(objBefore, false);
  gameObject().tag = "PlayArea";
  if (IdleManager* m = IdleManager::Instance.get()) m->ShowTutorial(false);
  SetCollider(false);
  inTrigger = false;
}

void ItemIdle::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Player") || unlocked) return;
  engine::Debug::Log("Player enter");
  inTrigger = true;
  StartCoroutine(UnlockingItem());
  platform::Haptics::Play(platform::HapticType::RigidImpact);
}

void ItemIdle::OnTriggerExit(engine::Collider& other) {
  if (!other.CompareTag("Player")) return;
  // The paying coroutine is not stopped here; it sees the cleared flag at its next check and ends
  // by itself.
  inTrigger = false;
  // An advert station asks for the whole fill again; a cash station keeps what was paid.
  if (withAd && !unlocked) itemPrice = totalPrice;
  UpdateUI();
}

engine::Routine ItemIdle::UnlockingItem() {
  // The player has to stand here for a second before the first instalment, so merely crossing the
  // station costs nothing.
  co_await engine::Seconds(0.5);
  int c = GameConstants::Instance().Coins;
  co_await engine::Seconds(0.5);
  while (inTrigger && itemPrice > 0 && (withAd || c > 0)) {
    int pay = Instalment(itemPrice, c);
    itemPrice -= pay;
    if (!withAd)
      if (IdleManager* m = IdleManager::Instance.get()) m->UpdateCoins(-pay);
    UpdateUI();
    // The balance is read again for each instalment, so a cash station stops draining once the
    // coins run out.
    c = GameConstants::Instance().Coins;
    co_await engine::Seconds(0.1);
  }
  UpdateUI();
  if (itemPrice <= 0) UnlockObject();
  if (IdleManager* m = IdleManager::Instance.get()) m->SaveAllItemData();
}

void ItemIdle::UnlockObject() {
  if (withAd && !unlocked) {
    // The advert can outlast the station, so the callback holds a Ref and gives up if it reads
    // null.
    engine::Ref<ItemIdle> self(this);
    MaxAdsManager::Instance()->ShowRewardedAd([self] {
      ItemIdle* live = self.get();
      if (!live) return;
      live->ActivateObject();
      analytics::DesignPair("Idle_Item", "Unlocked", "With_Ad");
      if (engine::ParticleSystem* p = live->confetiParticle.get()) p->Play();
      platform::Haptics::Play(platform::HapticType::Success);
      // Paid now, by the reward: this is what the saved list records as unlocked.
      if (IdleManager* m = IdleManager::Instance.get()) m->SaveAllItemData();
    });
  } else if (!withAd && !unlocked) {
    analytics::DesignPair("Idle_Item", "Unlocked", "With_Cash");
    if (engine::ParticleSystem* p = confetiParticle.get()) p->Play();
    ActivateObject();
    platform::Haptics::Play(platform::HapticType::Success);
  }
  if (IdleManager* m = IdleManager::Instance.get()) m->SaveAllItemData();
}

void ItemIdle::GenerateCash() {
  IdleManager* m = IdleManager::Instance.get();
  if (!m || !m->cashPref) return;
  GameObject* cash =
      engine::Instantiate(m->cashPref, transform().position(), engine::Quat::Identity());
  if (!cash) return;
  // Bundles land around child 0, or around the station itself when it has no children.
  engine::Vector3 base =
      transform().childCount() > 0 ? transform().GetChild(0)->position() : transform().position();
  // One draw after the other, depth first as it has always been drawn: as arguments of one call
  // their order would be the compiler's, and the browser build's compiler chooses differently.
  const float dz = engine::Random::Range(-1.0f, 1.0f);
  const float dx = engine::Random::Range(-1.5f, 1.5f);
  engine::Vector3 end = base + engine::Vector3(dx, 0, dz);
  tw::Jump(cash->transform(), end, 2.0f, 1, 0.7f);
}

}  // namespace game

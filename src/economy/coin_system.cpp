/*
 * Keeps the coin counter in step with the stored balance and flies pooled coin pictures into it.
 * The balance sits in GameConstants, so UpdateCoins works without an instance and touches the
 * label only if one is registered. Start builds the pool, and a coin's active flag is its only
 * mark of being in use: a flight switches it on, and the end of the tween sequence switches it off
 * again. Of the two flights, only AnimateParkCoins pays coins.
 */
#include "economy/coin_system.h"

#include <cmath>
#include <cstdio>

#include "engine/launch_statics.h"
#include "platform/haptics.h"
#include "platform/tween.h"
#include "state/game_constants.h"

namespace game {

namespace tw = engine::tween;

engine::Ref<CoinSystem> CoinSystem::Instance;

namespace {
// Back to these at every launch.
const engine::PerLaunch kPerLaunch{
    [] { engine::LaunchStatics::Keep("CoinSystem::Instance", CoinSystem::Instance); }};
}  // namespace

void CoinSystem::UpdateCoins(int x) {
  GameConstants& gc = GameConstants::Instance();
  int sum = SaturatingAdd(gc.Coins, x);
  // A balance of 30 with x = -50 ends at 0, not in debt, so a caller selling something has to
  // compare the price with Coins first.
  gc.Coins = sum <= 0 ? 0 : sum;
  if (CoinSystem* counter = Instance.get())
    if (engine::Text* text = counter->m_cashText.get()) text->text = ScoreShow(gc.Coins);
}

// Digits are cut off, not rounded, and the loop may run again on its own result: 999000 becomes
// 999.0 with "k", which still reaches the limit and ends as 0.9M.
std::string CoinSystem::ScoreShow(int p_coins) {
  static constexpr const char* kSuffix[] = {"", "k", "M", "B", "T"};
  float v = static_cast<float>(p_coins);
  int i = 0;
  // From 999 on, not 1000: 999 shows as 0.9k. Dividing by 100 and then 10 keeps one decimal.
  while (i < 5 && v >= 999.0f) {
    v = std::floor(v / 100.0f) / 10.0f;
    ++i;
  }
  char buffer[32];
  // Whole values lose their decimal, so 1000 shows as 1k, not 1.0k.
  if (v == std::floor(v))
    std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(v));
  else
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(v));
  // An int never gets past "B"; the guard keeps the table in bounds all the same.
  return std::string(buffer) + kSuffix[i < 5 ? i : 4];
}

void CoinSystem::Awake() {
  Instance = this;
  // Adding nothing writes the stored balance to the label. Instance must be set first, since
  // UpdateCoins finds the label through it.
  UpdateCoins(0);
}

void CoinSystem::Start() {
  PoolCoins();
}

void CoinSystem::OnDestroy() {
  // Another counter may have registered since; its entry must survive the end of this one.
  if (Instance.get() == this) Instance = nullptr;
}

engine::Transform* CoinSystem::Group() const {
  engine::Text* text = m_cashText.get();
  return text ? text->transform().parent() : nullptr;
}

engine::Transform* CoinSystem::GroupChild(int index) const {
  engine::Transform* group = Group();
  return group && index < group->childCount() ? group->GetChild(index) : nullptr;
}

void CoinSystem::PoolCoins() {
  // Coins of an earlier pool are destroyed first, so pooling again replaces them instead of adding
  // to them.
  for (auto& coin : coins)
    if (engine::GameObject* go = coin.get()) engine::Destroy(go);
  coins.clear();
  engine::Transform* group = Group();
  if (!group || !m_CoinPref) {
    engine::Debug::LogWarning(
        "The coin counter has no counter group or no coin template; no coins will fly.");
    return;
  }
  if (coinsCount < 0) coinsCount = 0;
  coins.reserve(static_cast<size_t>(coinsCount));
  for (int i = 0; i < coinsCount; ++i) {
    engine::GameObject* coin = engine::Instantiate(m_CoinPref, engine::Vector3(0, 0, 0),
                                                   engine::Quaternion(1, 0, 0, 0), group);
    // A copy that could not be made leaves the pool shorter than coinsCount, which is why GetCoin
    // checks both lengths.
    if (!coin) continue;
    coin->SetActive(false);
    tempObj = coin;
    coins.emplace_back(coin);
  }
}

engine::GameObject* CoinSystem::GetCoin() {
  for (int i = 0; i < coinsCount && i < static_cast<int>(coins.size()); ++i)
    if (engine::GameObject* coin = coins[static_cast<size_t>(i)].get(); coin && !coin->activeSelf())
      return coin;
  return nullptr;
}

void CoinSystem::Arrive(engine::Transform& coin) {
  tw::ShakeScale(coin, 0.1f, 0.5f, 1, 90.0f, true);
  platform::Haptics::Play(platform::HapticType::LightImpact);
}

void CoinSystem::AnimateCoins(engine::Vector3 _Pos) {
  engine::GameObject* coin = GetCoin();
  engine::Transform* group = Group();
  engine::Transform* target = GroupChild(1);
  engine::Transform* icon = GroupChild(0);
  // Nothing has been changed yet at this point, so a coin found but not used stays free.
  if (!coin || !group || !target || !icon) return;
  engine::Transform& t = coin->transform();
  t.SetPosition(_Pos);
  t.SetRotation(group->rotation());
  // From here GetCoin passes this coin over, so a second flight started in the same frame gets
  // another one.
  coin->SetActive(true);

  float x = engine::Random::Range(_Pos.x - scatterX, _Pos.x + scatterX);
  float y = engine::Random::Range(_Pos.y - scatterY, _Pos.y + scatterY);
  // The callbacks run later, when the coin or the icon may be gone, so they hold references and
  // test them instead of keeping raw pointers.
  engine::Ref<engine::Transform> coinRef(t), iconRef(*icon);
  // Append waits for what came before and Join runs beside it: x and y scatter together for 0.2
  // seconds, then the coin flies for 0.7.
  tw::NewSequence()
      .Append(tw::MoveX(t, x, 0.2f))
      .Join(tw::MoveY(t, y, 0.2f))
      .Append(tw::Move(t, target->position(), 0.7f).OnComplete([coinRef] {
        if (engine::Transform* c = coinRef.get()) Arrive(*c);
      }))
      .Append(tw::ShakeScale(*icon, 0.1f, 0.5f, 1, 90.0f, true))
      .OnComplete([coinRef, iconRef] {
        if (engine::Transform* c = coinRef.get()) c->gameObject().SetActive(false);
        // Overlapping flights shake the same icon, so its scale is put back to exactly 1 rather
        // than left where the last shake ended.
        if (engine::Transform* i = iconRef.get()) i->SetLocalScale({1, 1, 1});
      });
}

void CoinSystem::AnimateParkCoins(engine::Vector3 _Pos) {
  engine::GameObject* coin = GetCoin();
  engine::Transform* group = Group();
  engine::Transform* icon = GroupChild(0);
  if (!coin || !group || !icon) return;
  engine::Transform& t = coin->transform();
  // The joined Scale brings the coin down to normal size in 0.5 seconds, before the 0.7 second
  // flight lands. AnimateCoins sets no scale of its own, so it relies on coins coming back at
  // normal size.
  t.SetLocalScale({2, 2, 2});
  t.SetPosition(_Pos);
  t.SetRotation(group->rotation());
  coin->SetActive(true);

  engine::Ref<engine::Transform> coinRef(t), iconRef(*icon);
  tw::NewSequence()
      .Append(tw::Move(t, icon->position(), 0.7f).OnComplete([coinRef] {
        if (engine::Transform* c = coinRef.get()) Arrive(*c);
        // Credited on arrival, not at launch.
        UpdateCoins(10);
      }))
      .Join(tw::Scale(t, 1.0f, 0.5f))
      .Append(tw::ShakeScale(*icon, 0.1f, 0.5f, 1, 90.0f, true))
      .OnComplete([coinRef, iconRef] {
        if (engine::Transform* c = coinRef.get()) c->gameObject().SetActive(false);
        if (engine::Transform* i = iconRef.get()) i->SetLocalScale({1, 1, 1});
      });
}

}  // namespace game

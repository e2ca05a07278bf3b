#include "scenes/game_screens.h"

#include <cctype>
#include <string>

#include "economy/coin_system.h"
#include "economy/new_concept_unlock.h"
#include "economy/rocket_upgrade.h"
#include "economy/settings.h"
#include "economy/sound_manager.h"
#include "economy/start_ui_panel.h"
#include "economy/ui_manager.h"
#include "economy/win_multiplier.h"
#include "economy/win_pointer_curved.h"
#include "level/game_manager.h"
#include "scenes/scene_kit.h"
#include "scenes/screen_dressing.h"
#include "state/game_constants.h"

namespace scenes {

using engine::Button;
using engine::Image;
using engine::Text;
using engine::TextAlign;
namespace b = buttons;

namespace {

// Screen colours beyond the house palette.
constexpr Color kDim{0.02f, 0.03f, 0.08f, 0.72f};
// The payout and unlock screens hide the flight behind them completely.
constexpr Color kScreen{0.05f, 0.07f, 0.14f, 1};
// Opaque: nothing of the energy button under it shows through.
constexpr Color kCover{0.1f, 0.11f, 0.17f, 1};
constexpr Color kAdDark{0.06f, 0.05f, 0.12f,
                        1};  // dark enough for the red, orange and white amounts
// The unfilled part of an upgrade bar; the coloured fill is laid over it at the same size.
constexpr Color kTrack{0.3f, 0.33f, 0.45f, 1};
// Alpha 0 means more than invisible here: Panel takes it as "no backdrop" and adds no Image at
// all.
constexpr Color kClear{0, 0, 0, 0};

// Anchors are fractions of the parent with y pointing up, so {0.5, 0} is the middle of the bottom
// edge and {0.5, 1} the middle of the top edge. Offsets from a top anchor are therefore negative
// to move down into the screen.
constexpr Vector2 kCenter{0.5f, 0.5f};
constexpr Vector2 kBottom{0.5f, 0};
constexpr Vector2 kTop{0.5f, 1};

// Runs `f` on `component` when it still exists.
template <class T, class F>
std::function<void()> On(T* component, F f) {
  // The closure holds a Ref, not the raw pointer, and looks it up again at each press, so a press
  // after the component is destroyed does nothing. `f` is stored by value and called through a
  // const closure, so it must be copyable and must not change its own captures.
  engine::Ref<T> ref(component);
  return [ref, f] {
    if (T* c = ref.get()) f(*c);
  };
}

// A full-screen panel; with a backdrop it also keeps touches from reaching the game below.
GameObject* Panel(Transform* canvas, std::string name, Color backdrop = kClear) {
  // The panel is returned active. A builder that wants it hidden at the start does so itself, or
  // BuildGameScreens does it after all screens are built.
  GameObject* panel = Fill(canvas, std::move(name));
  if (backdrop.a > 0) panel->AddComponent<Image>()->color = backdrop;
  return panel;
}

// A card: a rounded block that holds a group of controls.
Image* Card(Transform* parent, std::string name, Vector2 anchor, Vector2 offset, Vector2 size,
            Color color = palette::Panel) {
  return Picture(parent, std::move(name), anchor, offset, size, color, "panel");
}

// A button with no caption of its own (the builder adds its texts and icons).
Button* PlainButton(Transform* parent, std::string name, Vector2 anchor, Vector2 offset,
                    Vector2 size, Color color, std::function<void()> onClick) {
  Image* bg = Picture(parent, std::move(name), anchor, offset, size, color, "panel");
  auto* button = bg->gameObject().AddComponent<Button>();
  // An empty function is not subscribed, so a button may be made without an action.
  if (onClick) button->onClick.Subscribe(std::move(onClick));
  return button;
}

// These two overloads only shorten the nesting: a button or picture is passed as the parent of the
// texts and icons placed on it.
Transform* T(Button* button) {
  return &button->transform();
}
Transform* T(Image* image) {
  return &image->transform();
}

Image* Icon(Transform* parent, std::string name, Vector2 anchor, Vector2 offset, float size,
            std::string picture, Color color = palette::Ink) {
  // The size is used for both sides, so icons are always laid out as squares.
  Image* icon =
      Picture(parent, std::move(name), anchor, offset, {size, size}, color, std::move(picture));
  // Icons mostly sit on top of buttons; one that took touches would swallow the tap meant for the
  // button under it.
  icon->raycastTarget = false;
  return icon;
}

// ---------------------------------------------------------------- coin counter

game::CoinSystem* BuildCoinCounter(Transform* canvas) {
  Image* group = Card(canvas, "CoinCounter", {1, 1}, {-40, -40}, {340, 110});
  // The counter stays above the other screens, so it must let touches through to whatever lies
  // beneath it.
  group->raycastTarget = false;
  // Child 0 the icon that shakes, child 1 the point the coins fly to, then the text.
  Icon(T(group), "CoinIcon", {0, 0.5f}, {12, 0}, 86, "coin");
  // A zero-size point. The x of 55 is the middle of the icon: 12 for its left offset plus half of
  // its 86 width. Move it together with the icon, and keep both ahead of the texts, since they are
  // known by child position.
  Rect(T(group), "CoinTarget", {0, 0.5f}, {55, 0}, {0, 0});
  // The counter's own text holds the balance; what the player reads is a copy that counts up
  // to it.
  Text* text = Label(T(group), "CoinText", {1, 0.5f}, {-28, 0}, {220, 90}, "0", 60,
                     Color{1, 1, 1, 0}, TextAlign::Right);
  text->raycastTarget = false;
  // Same anchor, offset, box and font size as the hidden text above, so the visible amount stands
  // exactly where the real balance text is.
  Text* counting = Label(T(group), "CoinCountText", {1, 0.5f}, {-28, 0}, {220, 90}, "0", 60,
                         palette::Ink, TextAlign::Right);
  counting->raycastTarget = false;
  group->gameObject().AddComponent<CountingCoins>()->shown = counting;

  // CoinSystem goes on the group itself, so the icon and the target point are its own children 0
  // and 1. Anything new in the group has to be added after those two.
  auto* coins = group->gameObject().AddComponent<game::CoinSystem>();
  coins->m_cashText = text;
  // The coin is given as a recipe, not as a finished object: the lambda builds an icon under
  // whichever parent it is handed.
  coins->m_CoinPref = engine::Template([](Transform* parent) {
    Image* coin = Icon(parent, "FlyCoin", kCenter, {0, 0}, 72, "coin");
    return &coin->gameObject();
  });
  // The scatter is in screen pixels here; a few dozen reads as a burst of coins.
  coins->scatterX = 70;
  coins->scatterY = 45;
  return coins;
}

// ---------------------------------------------------------------- start screen

struct StartScreen {
  // The full-screen panel that carries StartUIPanel.
  GameObject* panel;
  // Kept apart from the panel because it is a direct child of the canvas: hiding the start panel
  // does not hide it, and the UIManager receives it as a field of its own.
  GameObject* popup;
};

StartScreen BuildStartScreen(Transform* canvas, game::UIManager* ui) {
  GameObject* panel = Panel(canvas, "StartPanel");
  Transform* p = &panel->transform();
  auto* start = panel->AddComponent<game::StartUIPanel>();

  // On a dark pill, so it reads on the light track, with a finger swiping under it.
  Image* pill = Card(p, "SwipeHintBack", kBottom, {0, 640}, {660, 120}, palette::Panel);
  pill->raycastTarget = false;
  Text* hint = Label(T(pill), "SwipeHint", kCenter, {0, 0}, {640, 100}, "Swipe to start", 66);
  hint->raycastTarget = false;
  Image* hand = Icon(p, "SwipeHand", kBottom, {0, 480}, 150, "hand", palette::Ink);
  hand->gameObject().AddComponent<SwipeHand>()->reach = 200;

  Button* energy = PlainButton(p, b::kEnergy, kBottom, {-250, 250}, {440, 230}, palette::Go,
                               On(start, [](game::StartUIPanel& s) { s.AddEnergy(); }));
  Label(T(energy), "EnergyTitle", kTop, {0, -18}, {400, 50}, "ENERGY", 40);
  Icon(T(energy), "EnergyIcon", {0, 0.5f}, {40, 10}, 90, "bolt", palette::Accent);
  Text* energyText = Label(T(energy), "EnergyBtnText", kCenter, {40, 10}, {220, 100}, "+1", 84);
  Icon(T(energy), "EnergyPriceIcon", kBottom, {-60, 16}, 50, "coin");
  Text* price = Label(T(energy), "EnergyPriceText", kBottom, {60, 12}, {160, 60}, "100", 48,
                      palette::Ink, TextAlign::Left);
  // The cover sits over the energy button while the price cannot be paid.
  Image* block = Card(p, "EnergyBlockBtn", kBottom, {-250, 250}, {440, 230}, kCover);
  Label(T(block), "EnergyBlockText", kCenter, {0, 0}, {400, 150}, "NOT ENOUGH\nCOINS", 44,
        palette::Danger);
  block->gameObject().SetActive(false);  // shown by the boosts only while the price is short
  // A press on the cover still answers: it shakes and says so.
  auto* short_ = panel->AddComponent<ShortOfCoins>();
  engine::Ref<ShortOfCoins> shortRef(short_);
  engine::Ref<Transform> blockRef(T(block));
  block->gameObject().AddComponent<Button>()->onClick.Subscribe([shortRef, blockRef] {
    if (ShortOfCoins* s = shortRef.get()) s->Answer(blockRef.get());
  });

  Button* twice = PlainButton(p, b::kDoubleEnergy, kBottom, {250, 250}, {440, 230}, palette::Ad,
                              On(start, [](game::StartUIPanel& s) { s.AddDoubleEnergy(); }));
  Label(T(twice), "DoubleEnergyTitle", kTop, {0, -18}, {400, 50}, "FREE ENERGY", 40);
  Icon(T(twice), "DoubleEnergyIcon", {0, 0.5f}, {40, 10}, 90, "bolt", palette::Accent);
  Text* twiceText = Label(T(twice), "EnergyDoubleBtnText", kCenter, {40, 10}, {220, 100}, "+2", 84);
  Label(T(twice), "DoubleEnergyAd", kBottom, {0, 14}, {400, 56}, "WATCH AD", 40, palette::Ink);

  // Right of the track, between the swipe hint below it and the battery offer and the level-3
  // pop-up above it.
  Button* shop = PlainButton(p, b::kRocketShop, {1, 0.5f}, {-30, -50}, {210, 200}, palette::Accent,
                             On(ui, [](game::UIManager& u) { u.ShowUpgradePanel(); }));
  Icon(T(shop), "RocketShopIcon", kCenter, {0, 22}, 104, "star", Color{0.35f, 0.2f, 0.05f, 1});
  Label(T(shop), "RocketShopText", kBottom, {0, 12}, {200, 52}, "ROCKETS", 38,
        Color{0.2f, 0.12f, 0.02f, 1});

  // Above the ROCKETS button and under the level's name.
  Image* offer = Card(p, "UpgradeBatteryPanel", kCenter, {0, 380}, {860, 640});
  Label(T(offer), "BatteryUpgradeTitle", kTop, {0, -50}, {860, 100}, "BATTERY UPGRADE", 72,
        palette::Accent);
  Icon(T(offer), "BatteryUpgradeIcon", kCenter, {0, 90}, 140, "battery", palette::Go);
  Label(T(offer), "BatteryUpgradeText", kCenter, {0, -25}, {820, 64},
        "Bigger batteries on every run", 46);
  ButtonWithLabel(T(offer), b::kBatteryUpgradeAd, kBottom, {0, 125}, {660, 130},
                  "WATCH AD TO UPGRADE", palette::Ad,
                  On(start, [](game::StartUIPanel& s) { s.UpgradeBattery(); }), 48);
  ButtonWithLabel(T(offer), b::kBatteryUpgradeSkip, kBottom, {0, 20}, {420, 90}, "No thanks",
                  palette::Muted, On(start, [](game::StartUIPanel& s) { s.SkipBatteryUpgrade(); }),
                  44);

  GameObject* sparkObject = Empty(nullptr, "BatterySpark");
  auto* spark = sparkObject->AddComponent<engine::ParticleSystem>();
  spark->kind = engine::ParticleKind::Sparks;
  spark->playOnAwake = false;
  spark->loop = false;
  spark->duration = 0.4f;
  spark->burstCount = 40;
  spark->emissionRate = 0;
  spark->startColor = palette::Accent;

  start->energyBtn = &energy->gameObject();
  start->doubleEnergyBtn = &twice->gameObject();
  start->energyBlockBtn = &block->gameObject();
  start->upgradeBtn = &shop->gameObject();
  start->UpgradeBatteryPanel = &offer->gameObject();
  start->energyBtnText = energyText;
  start->energyDoubleBtnText = twiceText;
  start->energyPriceText = price;
  start->batterySpark = spark;

  // The pop-up of level 3 points at the rocket shop and opens it when tapped.
  Button* popup =
      PlainButton(canvas, b::kRocketShopPopup, {1, 0.5f}, {-30, 200}, {460, 150}, palette::Ink,
                  On(ui, [](game::UIManager& u) { u.ShowUpgradePanel(); }));
  Label(T(popup), "RocketUpgradePopupText", kCenter, {0, 0}, {440, 130}, "New rockets in the shop!",
        40, Color{0.1f, 0.1f, 0.18f, 1});
  return {panel, &popup->gameObject()};
}

// ---------------------------------------------------------------- rocket shop

// One upgrade row: name, level bar, coin button, advert button and the top-level marker.
struct UpgradeRow {
  Button* price;
  Text* priceText;
  Button* ad;
  // Only switched on and off, hence a GameObject and not an Image.
  GameObject* max;
  // The coloured fill over the track, not the track itself: its fill amount shows the level.
  Image* bar;
};

// `kind` is the prefix of the object names: "Speed" gives SpeedPriceBtn, SpeedAdBtn and
// MaxSpeedBtn. `y` is measured from the middle of the card. For y = 170 the label sits at 230 and
// the bar at 150, and the buttons at 190, halfway between the two.
UpgradeRow BuildUpgradeRow(Transform* card, const std::string& kind, const std::string& title,
                           float y, std::function<void()> byCoins, std::function<void()> byAd) {
  UpgradeRow row{};
  Label(card, kind + "Label", {0, 0.5f}, {50, y + 60}, {400, 70}, title, 52, palette::Ink,
        TextAlign::Left);
  Image* track = Picture(card, kind + "Bar", {0, 0.5f}, {50, y - 20}, {420, 46}, kTrack, "panel");
  track->raycastTarget = false;
  row.bar = Picture(T(track), kind + "Slider", {0, 0.5f}, {0, 0}, {420, 46}, palette::Go, "panel");
  row.bar->raycastTarget = false;
  // Starts empty, so no level is claimed before the shop component sets one.
  row.bar->SetFillAmount(0);
  row.price = PlainButton(card, kind + "PriceBtn", {1, 0.5f}, {-300, y + 20}, {270, 150},
                          palette::Go, std::move(byCoins));
  Icon(T(row.price), kind + "PriceIcon", {0, 0.5f}, {22, 0}, 60, "coin");
  row.priceText = Label(T(row.price), kind + "PriceText", {1, 0.5f}, {-20, 0}, {170, 80}, "0", 52,
                        palette::Ink, TextAlign::Right);
  row.ad = ButtonWithLabel(card, kind + "AdBtn", {1, 0.5f}, {-30, y + 20}, {250, 150}, "AD",
                           palette::Ad, std::move(byAd), 52);
  // Covers both buttons of the row at once: 540 is the 270 of the coin button, a gap of 20 and the
  // 250 of the advert button. It is made last so that it lies over them.
  Image* max =
      Card(card, "Max" + kind + "Btn", {1, 0.5f}, {-30, y + 20}, {540, 150}, palette::Muted);
  Label(T(max), "Max" + kind + "Text", kCenter, {0, 0}, {520, 120}, "MAX", 64, palette::Accent);
  row.max = &max->gameObject();
  return row;
}

// A notice over a panel, shown for a moment when a price cannot be paid: opaque, so nothing of
// the panel reads through it.
GameObject* ShortNotice(Transform* parent, Vector2 anchor, Vector2 offset) {
  Image* card = Card(parent, "NotEnoughCoins", anchor, offset, {760, 150}, kCover);
  card->raycastTarget = false;
  Icon(T(card), "NotEnoughCoinsIcon", {0, 0.5f}, {40, 0}, 80, "coin");
  Text* text = Label(T(card), "NotEnoughCoinsText", kCenter, {50, 0}, {600, 110},
                     "NOT ENOUGH COINS", 56, palette::Danger);
  text->raycastTarget = false;
  card->gameObject().SetActive(false);
  return &card->gameObject();
}

// The best owned rocket's name on the button that pages back to it.
class BestRocketName : public engine::Component {
 public:
  engine::Ref<game::RocketUpgrade> shop;
  engine::Ref<Text> label;
  std::vector<std::string> names;  // in list order
  void LateUpdate() override {
    const game::RocketUpgrade* s = shop.get();
    Text* t = label.get();
    if (!s || !t) return;
    const int i = s->BestOwnedRocket();
    std::string wanted = i >= 0 && i < static_cast<int>(names.size()) ? names[i] : "";
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (t->text != wanted) t->text = wanted;
  }
};

GameObject* BuildRocketShop(Transform* canvas, game::UIManager* ui,
                            const std::vector<game::RocketEntry>& rockets) {
  GameObject* panel = Panel(canvas, "UpgradePanel");
  Transform* p = &panel->transform();
  auto* shop = panel->AddComponent<game::RocketUpgrade>();

  Text* title = Label(p, "ShopTitle", kTop, {0, -290}, {800, 110}, "ROCKETS", 84, palette::Accent);
  ButtonWithLabel(p, b::kShopBack, {0, 1}, {40, -260}, {230, 120}, "BACK", palette::Muted,
                  On(ui, [](game::UIManager& u) { u.HideUpgradePanel(); }), 48);
  Button* prev =
      ButtonWithLabel(p, b::kPrevRocket, {0, 0.5f}, {30, 260}, {160, 200}, "<", palette::Panel,
                      On(shop, [](game::RocketUpgrade& s) { s.PrevRocket(); }), 96);
  Button* next =
      ButtonWithLabel(p, b::kNextRocket, {1, 0.5f}, {-30, 260}, {160, 200}, ">", palette::Panel,
                      On(shop, [](game::RocketUpgrade& s) { s.NextRocket(); }), 96);

  Image* card = Card(p, "ShopCard", kBottom, {0, 0}, {1080, 840});
  // The shown rocket's name over the card, and under it whether it is still to be bought.
  Text* rocketName =
      Label(T(card), "ShopRocketName", kTop, {0, -40}, {900, 100}, "", 72, palette::Accent);
  GameObject* locked = Fill(T(card), "LockedPanel");
  Label(&locked->transform(), "LockedTitle", kTop, {0, -140}, {900, 70}, "NOT YOURS YET", 44,
        palette::Muted);
  Button* unlock =
      PlainButton(&locked->transform(), b::kUnlock, kCenter, {-240, -80}, {420, 190}, palette::Go,
                  On(shop, [](game::RocketUpgrade& s) { s.UnlockRocket(false); }));
  Label(T(unlock), "UnlockTitle", kTop, {0, -14}, {400, 60}, "UNLOCK", 44);
  Icon(T(unlock), "UnlockPriceIcon", {0, 0.5f}, {40, -22}, 64, "coin");
  Text* unlockPrice = Label(T(unlock), "UnlockPriceText", {1, 0.5f}, {-40, -22}, {260, 80}, "0", 60,
                            palette::Ink, TextAlign::Right);
  Button* unlockAd = ButtonWithLabel(
      &locked->transform(), b::kUnlockAd, kCenter, {240, -80}, {420, 190}, "WATCH AD", palette::Ad,
      On(shop, [](game::RocketUpgrade& s) { s.UnlockRocket(true); }), 52);

  GameObject* unlocked = Fill(T(card), "UnlockedPanel");
  Transform* u = &unlocked->transform();
  UpgradeRow speed = BuildUpgradeRow(u, "Speed", "SPEED", 130,
                                     On(shop, [](game::RocketUpgrade& s) { s.UpdateSpeed(false); }),
                                     On(shop, [](game::RocketUpgrade& s) { s.UpdateSpeed(true); }));
  UpgradeRow efficiency =
      BuildUpgradeRow(u, "Efficiency", "EFFICIENCY", -170,
                      On(shop, [](game::RocketUpgrade& s) { s.UpdateEfficiency(false); }),
                      On(shop, [](game::RocketUpgrade& s) { s.UpdateEfficiency(true); }));

  // Under the rows of either panel: back to the best rocket the player owns when the selected
  // one is older (the unlock screen selects the rocket whose picture filled).
  constexpr Color kBestInk{0.2f, 0.12f, 0.02f, 1};
  Button* best = PlainButton(T(card), b::kBestRocket, kBottom, {0, 30}, {860, 140}, palette::Accent,
                             On(shop, [](game::RocketUpgrade& s) { s.BestRocket(); }));
  Icon(T(best), "BestRocketIcon", {0, 0.5f}, {40, 0}, 96, "star", Color{0.35f, 0.2f, 0.05f, 1});
  Label(T(best), "BestRocketTitle", kCenter, {50, 30}, {680, 50}, "FLY YOUR BEST", 38, kBestInk);
  Text* bestName =
      Label(T(best), "BestRocketText", kCenter, {50, -22}, {680, 70}, "", 58, kBestInk);
  best->gameObject().SetActive(false);  // the shop shows it when there is a better rocket

  GameObject* burstObject = Empty(nullptr, "UpdateParticle");
  auto* burst = burstObject->AddComponent<engine::ParticleSystem>();
  burst->kind = engine::ParticleKind::Confetti;
  burst->playOnAwake = false;
  burst->loop = false;
  burst->duration = 0.5f;
  burst->burstCount = 80;
  burst->emissionRate = 0;
  burst->startSpeed = 8;

  shop->nextBtn = &next->gameObject();
  shop->prevBtn = &prev->gameObject();
  shop->maxSpeedBtn = speed.max;
  shop->maxEfficiencyBtn = efficiency.max;
  shop->lockedPanel = locked;
  shop->unlockedPanel = unlocked;
  shop->speedPriceBtn = speed.price;
  shop->speedAdBtn = speed.ad;
  shop->efficiencyPriceBtn = efficiency.price;
  shop->efficiencyAdBtn = efficiency.ad;
  shop->unlockBtn = unlock;
  shop->unlockAdBtn = unlockAd;
  shop->speedPriceText = speed.priceText;
  shop->efficiencyPriceText = efficiency.priceText;
  shop->unlockPriceText = unlockPrice;
  shop->speedSlider = speed.bar;
  shop->efficiencySlider = efficiency.bar;
  shop->updateParticle = burst;
  shop->bestRocketBtn = &best->gameObject();

  auto* fit = panel->AddComponent<ShopRocketFit>();
  fit->shop = shop;
  fit->title = &title->transform();

  auto* names = panel->AddComponent<ShopRocketName>();
  names->shop = shop;
  names->label = rocketName;
  for (const game::RocketEntry& r : rockets) names->names.push_back(r.name);
  auto* bestNames = panel->AddComponent<BestRocketName>();
  bestNames->shop = shop;
  bestNames->label = bestName;
  bestNames->names = names->names;

  // Prices the balance cannot pay read as such, and a press on one says so.
  auto* short_ = panel->AddComponent<ShortOfCoins>();
  // Over the rocket's name on the card, near the prices it is about.
  short_->notice = ShortNotice(p, kBottom, {0, 680});
  engine::Ref<game::RocketUpgrade> shopRef(shop);
  short_->Watch(speed.price, [shopRef] { return shopRef ? shopRef->speedPrice() : 0; });
  short_->Watch(efficiency.price, [shopRef] { return shopRef ? shopRef->efficiencyPrice() : 0; });
  short_->Watch(unlock, [shopRef] {
    const auto& list = game::GameConstants::Instance().rocketList;
    const int i = shopRef ? shopRef->shownRocket() : -1;
    return i >= 0 && i < static_cast<int>(list.size()) ? list[i].price : 0;
  });
  return panel;
}

// ---------------------------------------------------------------- level complete

GameObject* BuildCompleteScreen(Transform* canvas) {
  // The backdrop is fully opaque, so neither the flight nor a touch on it gets through while the
  // payout is open.
  GameObject* panel = Panel(canvas, "CompletePanel", kScreen);
  Transform* p = &panel->transform();

  Label(p, "CompleteTitle", kTop, {0, -330}, {1000, 130}, "LEVEL COMPLETE!", 92, palette::Accent);
  Icon(p, "EarnedIcon", kCenter, {-200, 430}, 110, "coin");
  Text* earned = Label(p, "CurrentCoinsText", kCenter, {60, 430}, {420, 140}, "0", 110,
                       palette::Ink, TextAlign::Left);
  // A zero-size point parented to the amount, so it stays at the centre of that text wherever the
  // text is moved.
  Rect(&earned->transform(), "CoinsFrom", kCenter, {0, 0}, {0, 0});

  // The bar: seven zones of 130 units around x = -5 of the pointer's track, by the rule the
  // screen pays out with.
  GameObject* bar = Rect(p, "MultiplierBar", kCenter, {0, 160}, {960, 260});
  Transform* track = &bar->transform();
  for (int zone = 0; zone < 7; ++zone) {
    // The value comes from WinMultiplier itself, so the number painted on a zone cannot drift from
    // the table the payout uses.
    int value = game::WinMultiplier::MultiplierOfZone(zone);
    Color color = value == 5 ? palette::Go : value == 2 ? palette::Danger : palette::Accent;
    // Zones run from right to left: zone 0 is centred at 450 - 65 = 385 and zone 6 at 450 - 780 -
    // 65 = -395. Together they cover -460 to 450, whose middle is the -5 the pointer starts at.
    float x = 450.0f - 130.0f * static_cast<float>(zone) - 65.0f;
    // 124 wide on a step of 130, which leaves a gap of 6 between neighbouring zones.
    Image* cell =
        Picture(track, "Zone" + std::to_string(zone), kCenter, {x, 0}, {124, 110}, color, "panel");
    cell->raycastTarget = false;
    Label(T(cell), "ZoneText", kCenter, {0, 0}, {124, 100}, "x" + std::to_string(value), 52,
          value == 2 ? palette::Ink : Color{0.1f, 0.1f, 0.16f, 1});
  }
  // An arrow riding above the zones, pointing down at the one it is on: it never covers the
  // multiplier it picks.
  Image* pointer = Picture(track, "Pointer", kCenter, {-5, 0}, {92, 112}, palette::Ink, "arrow");
  pointer->raycastTarget = false;
  auto* curved = pointer->gameObject().AddComponent<game::WinPointerCurved>();
  auto* sweep = pointer->gameObject().AddComponent<engine::Animation>();
  // The sweep runs from x = -455 to 445, which is 5 units inside each end of the zones (-460 and
  // 450), so the pointer is over some zone at every point of its path. If the zone step or the
  // bar's start changes, these limits must change as well.
  sweep->AddClip(game::MakePointerSweep(curved, -455, 445, 122, 30, 16, 1.1f));
  // Made after the sweep, so each frame the pointer moves first and the amount shown is the
  // one of the zone the player sees it in.
  auto* win = panel->AddComponent<game::WinMultiplier>();
  // The link goes both ways: the pointer's component gets the screen here, and the screen gets the
  // pointer further down.
  curved->_Pannel = win;

  // A bright rim and a play badge: the advert choice reads as the button it is.
  Image* rim = Card(p, "ClaimMultipliedRim", kCenter, {0, -160}, {808, 258}, palette::Accent);
  rim->raycastTarget = false;
  Button* multiplied = PlainButton(p, b::kClaimMultiplied, kCenter, {0, -160}, {780, 230}, kAdDark,
                                   On(win, [](game::WinMultiplier& w) { w.GetRewardedCoins(); }));
  Label(T(multiplied), "ClaimMultipliedTitle", kTop, {-60, -16}, {600, 60}, "WATCH AD AND CLAIM",
        44, palette::Ink);
  Icon(T(multiplied), "ClaimMultipliedIcon", kCenter, {-170, -20}, 90, "coin");
  Text* multiplyText = Label(T(multiplied), "MultiplyCoinsText", kCenter, {60, -20}, {400, 110},
                             "+0", 92, palette::Ink, TextAlign::Left);
  Rect(&multiplyText->transform(), "MultiplyFrom", kCenter, {0, 0}, {0, 0});
  Image* badge =
      Card(T(multiplied), "ClaimMultipliedBadge", {1, 1}, {-20, -20}, {130, 70}, palette::Ad);
  badge->raycastTarget = false;
  Label(T(badge), "ClaimMultipliedBadgeText", kCenter, {0, 0}, {120, 60}, "AD", 40);
  // The rim is a sibling of the button, not its parent, so what is done to the rim's transform
  // does not carry over to the button and its texts.
  rim->gameObject().AddComponent<Pulse>();

  // Once the plain payout is taken the multiplier is over: its pointer and offer go.
  engine::Ref<GameObject> pointerRef(&pointer->gameObject()), rimRef(&rim->gameObject());
  ButtonWithLabel(p, b::kClaim, kCenter, {0, -420}, {520, 140}, "Just claim", palette::Muted,
                  On(win,
                     [pointerRef, rimRef](game::WinMultiplier& w) {
                       w.GetCoins();
                       if (GameObject* go = pointerRef.get()) go->SetActive(false);
                       if (GameObject* go = rimRef.get()) go->SetActive(false);
                     }),
                  50);

  win->_pointer = pointer;
  // The same object as `_pointer`, this time as its rect transform, from which a position can be
  // read.
  win->_imgPos = &pointer->rectTransform();
  win->currentCoinsText = earned;
  win->multiplyCoinsText = multiplyText;
  return panel;
}

// ---------------------------------------------------------------- rocket unlock

std::string RocketPicture(const game::RocketEntry& rocket, const char* part, const char* shape) {
  // The shipped pictures are drawn by the renderer from the last part of the id; art may replace
  // them per rocket under the same id.
  return "rockets/" + rocket.name + "/" + part + "/" + shape;
}

GameObject* BuildUnlockScreen(Transform* canvas, const std::vector<game::RocketEntry>& rockets) {
  GameObject* panel = Panel(canvas, "RocketUnlockPanel", kScreen);
  Transform* p = &panel->transform();
  auto* unlock = panel->AddComponent<game::NewConceptUnlock>();
  constexpr Vector2 kPictureSize{520, 520};
  constexpr Vector2 kOutlineSize{570, 570};
  for (size_t i = 1; i < rockets.size(); ++i) {
    // Each rocket its own shape (the shipped ones have five).
    const std::string shape = "rocket-" + std::to_string(1 + (i - 1) % 5);
    unlock->newConceptFillImages.push_back(RocketPicture(rockets[i], "silhouette", shape.c_str()));
    unlock->newConceptOutlines.push_back(RocketPicture(rockets[i], "outline", shape.c_str()));
    unlock->newConceptRenders.push_back(RocketPicture(rockets[i], "render", shape.c_str()));
    engine::UI::SetPictureSize(unlock->newConceptFillImages.back(), kPictureSize);
    engine::UI::SetPictureSize(unlock->newConceptOutlines.back(), kOutlineSize);
    engine::UI::SetPictureSize(unlock->newConceptRenders.back(), kPictureSize);
  }

  Label(p, "UnlockScreenTitle", kTop, {0, -330}, {1000, 130}, "NEW ROCKET", 92, palette::Accent);
  GameObject* frame = Rect(p, "UnlockPicture", kCenter, {0, 180}, {600, 600});
  // Back to front: the outline as a rim, the empty silhouette, its fill, the revealed picture.
  Image* outline = Picture(&frame->transform(), "UnlockOutline", kCenter, {0, 0}, kOutlineSize,
                           palette::Ink, "rocket-1");
  outline->raycastTarget = false;
  Image* back = Picture(&frame->transform(), "UnlockBack", kCenter, {0, 0}, kPictureSize,
                        Color{0.16f, 0.18f, 0.27f, 1}, "rocket-1");
  back->raycastTarget = false;
  Image* fill = Picture(&frame->transform(), "UnlockFill", kCenter, {0, 0}, kPictureSize,
                        palette::Accent, "rocket-1");
  fill->fillMethod = engine::FillMethod::Vertical;
  fill->SetFillAmount(0);
  fill->raycastTarget = false;
  Image* render = Picture(&frame->transform(), "UnlockRender", kCenter, {0, 0}, kPictureSize,
                          palette::Go, "rocket-1");
  render->raycastTarget = false;
  render->gameObject().SetActive(false);
  Text* percent = Label(p, "UnlockPercent", kCenter, {0, -210}, {600, 120}, "0 %", 100);
  Text* name = Label(p, "UnlockRocketName", kTop, {0, -450}, {900, 100}, "", 64, palette::Ink);
  auto* shown = panel->AddComponent<UnlockRocketLook>();
  shown->name = name;
  shown->fill = fill;
  shown->render = render;
  for (size_t i = 1; i < rockets.size(); ++i) {
    shown->names.push_back(rockets[i].name);
    shown->colors.push_back(Color{rockets[i].color.x, rockets[i].color.y, rockets[i].color.z, 1});
  }

  // The offer before the picture is full: fill it for an advert, or go on. Going on leaves the
  // unlock where it stands (the next showing continues the same picture); the code hides this
  // group once the picture is full.
  GameObject* offer = Fill(p, "UnlockOffer");
  Button* rewarded = ButtonWithLabel(
      &offer->transform(), b::kUnlockRewarded, kBottom, {0, 400}, {720, 170},
      UnlockRocketLook::kUnlockOffer, palette::Ad,
      On(unlock, [](game::NewConceptUnlock& n) { n.UnlockNewConceptRewarded(); }), 50);
  shown->offer = rewarded->transform().GetChild(0)->gameObject().GetComponent<Text>();
  ButtonWithLabel(
      &offer->transform(), b::kUnlockSkip, kBottom, {0, 230}, {440, 130}, "Continue",
      palette::Muted,
      [] {
        if (game::GameManager* gm = game::GameManager::inst.get()) gm->NextLevel();
      },
      50);
  Button* next =
      ButtonWithLabel(p, b::kUnlockNext, kBottom, {0, 300}, {640, 180}, "NEXT LEVEL", palette::Go,
                      On(unlock, [](game::NewConceptUnlock& n) { n.NextLevel(); }), 64);
  next->gameObject().SetActive(false);

  unlock->fillImage = fill;
  unlock->outlineImage = outline;
  unlock->newConceptRender = render;
  unlock->newConceptValueText = percent;
  unlock->nextBtn = &next->gameObject();
  unlock->unlockRewardedBtn = offer;
  return panel;
}

// ---------------------------------------------------------------- end of track offers

GameObject* BuildExtrasPanel(Transform* canvas, game::UIManager* ui, const ScreenHooks& hooks) {
  // No backdrop is passed, so the panel has no Image of its own, and only the card covers the
  // game.
  GameObject* panel = Panel(canvas, "ExtraBatteryPanel");
  // High on the screen: the platform the batteries are set down on stays in sight below it.
  Image* card = Card(&panel->transform(), "ExtraBatteryCard", kTop, {0, -250}, {900, 600});
  Label(T(card), "ExtraBatteryTitle", kTop, {0, -50}, {860, 100}, "EXTRA BATTERIES", 72,
        palette::Accent);
  // Places the icons at x = -160, 0 and 160, centred on the card.
  for (int i = 0; i < 3; ++i)
    Icon(T(card), "ExtraBatteryIcon", kCenter, {-160.0f + 160.0f * static_cast<float>(i), 95}, 110,
         "battery", palette::Go);
  // The hook is copied into the closure because `hooks` refers to a parameter of BuildGameScreens,
  // which no longer exists by the time a button is pressed.
  std::function<void()> accept = hooks.acceptExtras;
  ButtonWithLabel(
      T(card), b::kExtrasAd, kBottom, {0, 190}, {660, 150}, "WATCH AD FOR MORE", palette::Ad,
      [accept] {
        // Calling an empty std::function throws, so a hook the caller left out has to be skipped.
        // This closure does not hide the panel, unlike the decline one below.
        if (accept) accept();
      },
      50);
  std::function<void()> decline = hooks.declineExtras;
  ButtonWithLabel(
      T(card), b::kExtrasDecline, kBottom, {0, 50}, {420, 110}, "No thanks", palette::Muted,
      [decline, uiRef = engine::Ref<game::UIManager>(ui)] {
        if (decline) decline();
        // Runs whether or not a decline hook was given, so "No thanks" closes the panel in either
        // case.
        if (game::UIManager* u = uiRef.get()) u->HideExtrasPanel();
      },
      44);
  panel->SetActive(false);
  return panel;
}

GameObject* BuildBoosterButton(Transform* canvas, const ScreenHooks& hooks) {
  // Copied for the same reason as the hooks of the extras panel: the closure outlives the `hooks`
  // reference.
  std::function<void()> boost = hooks.boost;
  Button* button =
      PlainButton(canvas, b::kBooster, {1, 0}, {-40, 420}, {320, 220}, palette::Ad, [boost] {
        if (boost) boost();
      });
  Icon(T(button), "BoosterIcon", kCenter, {0, 24}, 110, "bolt", palette::Accent);
  Label(T(button), "BoosterText", kBottom, {0, 14}, {300, 56}, "BOOST  AD", 42);
  // Starts hidden; the UIManager receives it as `boosterBtn`.
  button->gameObject().SetActive(false);
  return &button->gameObject();
}

// ---------------------------------------------------------------- overlays

GameObject* BuildInternetPanel(Transform* canvas, game::UIManager* ui) {
  // The backdrop lets a little of the screen show through but still stops touches, so RETRY is
  // what the player can press while the panel is up.
  GameObject* panel = Panel(canvas, "InternetPanel", Color{0.02f, 0.03f, 0.08f, 0.9f});
  Transform* p = &panel->transform();
  Icon(p, "NoInternetIcon", kCenter, {0, 330}, 220, "ring", palette::Danger);
  Label(p, "NoInternetTitle", kCenter, {0, 120}, {1000, 110}, "No internet connection", 70,
        palette::Ink);
  Label(p, "NoInternetText", kCenter, {0, 20}, {1000, 70},
        "Connect to the internet to keep playing.", 44, palette::Muted);
  ButtonWithLabel(p, b::kRetry, kCenter, {0, -200}, {480, 160}, "RETRY", palette::Go,
                  On(ui, [](game::UIManager& u) { u.CheckConnection(); }), 60);
  panel->SetActive(false);
  return panel;
}

// A switch: the image carries the button; child 0 shows while on, child 1 while off.
Image* Switch(Transform* card, const char* name, const std::string& title, float y,
              std::function<void()> toggle) {
  // The caption is a child of the card, not of the switch image. Under the image it would become
  // child 0 and shift the On and Off positions.
  Label(card, std::string(name) + "Label", {0, 0.5f}, {60, y}, {360, 90}, title, 56, palette::Ink,
        TextAlign::Left);
  Image* image =
      Picture(card, name, {1, 0.5f}, {-60, y}, {280, 120}, Color{1, 1, 1, 0.08f}, "panel");
  // The image takes the tap for the whole switch, and both faces have their raycasts turned off so
  // that they do not stand in its way.
  image->gameObject().AddComponent<Button>()->onClick.Subscribe(std::move(toggle));
  Image* on = Card(T(image), "On", kCenter, {0, 0}, {280, 120}, palette::Go);
  on->raycastTarget = false;
  Label(T(on), "OnText", kCenter, {0, 0}, {260, 100}, "ON", 56);
  // Lies exactly over the On face, so both cannot be seen at once. Neither is hidden here.
  Image* off = Card(T(image), "Off", kCenter, {0, 0}, {280, 120}, palette::Muted);
  off->raycastTarget = false;
  Label(T(off), "OffText", kCenter, {0, 0}, {260, 100}, "OFF", 56);
  return image;
}

GameObject* BuildSettingPanel(Transform* canvas, game::UIManager* ui) {
  GameObject* panel = Panel(canvas, "SettingPanel", kDim);
  auto* settings = panel->AddComponent<game::Settings>();
  // Opaque: it opens over the pause panel too, whose words must not read through it.
  Image* card = Card(&panel->transform(), "SettingsCard", kCenter, {0, 60}, {860, 760},
                     Color{palette::Panel.r, palette::Panel.g, palette::Panel.b, 1});
  Label(T(card), "SettingsTitle", kTop, {0, -50}, {800, 110}, "SETTINGS", 80, palette::Accent);
  settings->soundImage = Switch(T(card), b::kSoundToggle, "Sound", 130,
                                On(settings, [](game::Settings& s) { s.ToggleSound(); }));
  settings->hapticImage = Switch(T(card), b::kHapticToggle, "Vibration", -60,
                                 On(settings, [](game::Settings& s) { s.ToggleHaptic(); }));
  ButtonWithLabel(T(card), b::kSettingClose, kBottom, {0, 50}, {420, 130}, "CLOSE", palette::Muted,
                  On(ui, [](game::UIManager& u) { u.HideSettingPanel(); }), 54);
  panel->SetActive(false);
  return panel;
}

// The pause panel (Escape, a phone's back gesture): back to the game, the settings, or out of it.
// Quitting goes the ordinary way, so the game is saved as on any quit.
GameObject* BuildPausePanel(Transform* canvas, game::UIManager* ui, PauseKey* pause) {
  GameObject* panel = Panel(canvas, "PausePanel", Color{0.02f, 0.03f, 0.08f, 0.9f});
  Image* card = Card(&panel->transform(), "PauseCard", kCenter, {0, 60}, {860, 820});
  Label(T(card), "PauseTitle", kTop, {0, -50}, {800, 110}, "PAUSED", 84, palette::Accent);
  ButtonWithLabel(T(card), b::kPauseResume, kCenter, {0, 110}, {620, 160}, "RESUME", palette::Go,
                  On(pause, [](PauseKey& k) { k.Resume(); }), 60);
  ButtonWithLabel(T(card), b::kPauseSettings, kCenter, {0, -90}, {620, 140}, "SETTINGS",
                  palette::Muted, On(ui, [](game::UIManager& u) { u.ShowSettingPanel(); }), 54);
  ButtonWithLabel(
      T(card), b::kPauseQuit, kBottom, {0, 60}, {620, 140}, "QUIT GAME", palette::Danger,
      [] { engine::Application::Quit(); }, 54);
  panel->SetActive(false);
  return panel;
}

// A short notice near the top of the screen (the sound switched by F8 or in the settings).
GameObject* BuildSoundNotice(Transform* canvas) {
  Image* card = Card(canvas, "SoundNotice", kTop, {0, -330}, {560, 120}, kCover);
  card->raycastTarget = false;
  Text* text = Label(T(card), "SoundNoticeText", kCenter, {0, 0}, {520, 100}, "SOUND ON", 56);
  text->raycastTarget = false;
  card->gameObject().SetActive(false);
  return &card->gameObject();
}

// ---------------------------------------------------------------- sound

void BuildSoundManager() {
  GameObject* go = Empty(nullptr, "SoundManager");
  auto* sound = go->AddComponent<game::SoundManager>();
  GameObject* effects = Empty(&go->transform(), "EffectsSource1");
  auto* effectsSource = effects->AddComponent<engine::AudioSource>();
  effectsSource->playOnAwake = false;
  GameObject* music = Empty(&go->transform(), "MusicSource");
  auto* musicSource = music->AddComponent<engine::AudioSource>();
  musicSource->playOnAwake = false;
  musicSource->loop = true;
  musicSource->volume = 1.0f;  // the tune itself is mixed about -20 dBFS
  musicSource->clip = engine::AudioClip::Create("music_theme", 24.0f);
  sound->EffectsSource1 = effectsSource;
  sound->MusicSource = musicSource;
  sound->s_newCellAdd = engine::AudioClip::Create("cell_add", 0.15f);
  sound->s_levelComplete = engine::AudioClip::Create("level_complete", 1.2f);
  sound->winCoinReward = engine::AudioClip::Create("coin_reward", 0.6f);
  sound->s_hurdle = engine::AudioClip::Create("hurdle", 0.3f);
  sound->s_rocketlaunch = engine::AudioClip::Create("rocket_launch", 1.5f);
  sound->s_newCellRemove = engine::AudioClip::Create("cell_remove", 0.15f);
  sound->s_rocketFill = engine::AudioClip::Create("rocket_fill", 0.4f);
  sound->s_shortOfCoins = engine::AudioClip::Create("short_of_coins", 0.3f);
  sound->s_batteryJoin = engine::AudioClip::Create("battery_join", 0.3f);
  sound->s_gateUp = engine::AudioClip::Create("gate_up", 0.4f);
  sound->s_gateDown = engine::AudioClip::Create("gate_down", 0.4f);
}

}  // namespace

void BuildGameScreens(engine::Transform* canvas, const std::vector<game::RocketEntry>& rockets,
                      ScreenHooks hooks) {
  if (!canvas) {
    engine::Debug::LogError("The game screens need a canvas; none was given.");
    return;
  }
  BuildSoundManager();
  // The switcher is made first so it wakes first: its start screen is in place before any panel
  // component runs its enabling step.
  GameObject* managerObject = Empty(nullptr, "UIManager");
  auto* ui = managerObject->AddComponent<game::UIManager>();

  GameObject* gamePlay = Panel(canvas, "GamePlayPanel");
  StartScreen start = BuildStartScreen(canvas, ui);
  GameObject* shop = BuildRocketShop(canvas, ui, rockets);
  GameObject* complete = BuildCompleteScreen(canvas);
  GameObject* unlock = BuildUnlockScreen(canvas, rockets);
  GameObject* extras = BuildExtrasPanel(canvas, ui, hooks);
  GameObject* booster = BuildBoosterButton(canvas, hooks);
  // The counter and the settings button stay over every screen; the overlays over everything.
  BuildCoinCounter(canvas);
  ButtonWithLabel(canvas, b::kSettings, {0, 1}, {40, -100}, {130, 130}, "\xE2\x9A\x99",
                  palette::Panel, On(ui, [](game::UIManager& u) { u.ShowSettingPanel(); }), 80);
  GameObject* internet = BuildInternetPanel(canvas, ui);
  // The pause panel over every screen, the settings over the pause panel (it opens from there).
  GameObject* keys = Empty(nullptr, "ScreenKeys");
  auto* pause = keys->AddComponent<PauseKey>();
  pause->panel = BuildPausePanel(canvas, ui, pause);
  GameObject* settings = BuildSettingPanel(canvas, ui);
  pause->settings = settings;
  keys->AddComponent<SoundSwitchNotice>()->notice = BuildSoundNotice(canvas);

  shop->SetActive(false);
  complete->SetActive(false);
  unlock->SetActive(false);

  ui->startPanel = start.panel;
  ui->completePanel = complete;
  ui->upgradePanel = shop;
  ui->settingPanel = settings;
  ui->gamePlayPanel = gamePlay;
  ui->internetPanel = internet;
  ui->boosterBtn = booster;
  ui->extraBatteryPanel = extras;
  ui->rocketUpgradePopup = start.popup;
  ui->rocketUnlockPanel = unlock;
}

}  // namespace scenes

/*
 * Per-frame components that read the game's state and dress the screen to match: texts, colours,
 * scales, small movements, the camera's lens, and the pause and notice panels. Animations and
 * timers run on unscaled time, so they go on while PauseKey holds the time scale at 0. A timer at
 * -1 is idle, and 0 starts it. References are looked up and tested at each use, so a missing
 * object only switches off the part that needs it.
 */
#include "scenes/screen_dressing.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "economy/coin_system.h"
#include "economy/rocket_upgrade.h"
#include "economy/settings.h"
#include "economy/sound_manager.h"
#include "idle/idle_manager.h"
#include "level/game_manager.h"
#include "state/game_constants.h"

namespace scenes {

void SwipeHand::Start() {
  // The swing is added to this resting place each frame, not to the current position, so it cannot
  // drift. It is read once, so the hand has to be laid out before Start.
  home_ = engine::RectTransform::Of(gameObject()).anchoredPosition();
}

void SwipeHand::Update() {
  const float t = engine::Time::unscaledTime();
  const float s = std::sin(t * 2.4f);
  engine::RectTransform::Of(gameObject())
      .SetAnchoredPosition(home_ + engine::Vector2{reach * s, 0});
  transform().SetLocalEulerAngles({0, 0, -12.0f * s});
}

void Pulse::Update() {
  // The scale is set outright, replacing whatever scale the object had. With the defaults it runs
  // between 0.965 and 1.035, one beat in about 1.26 seconds (2 pi / 5).
  const float k = 1.0f + amount * std::sin(engine::Time::unscaledTime() * speed);
  transform().SetLocalScale({k, k, 1});
}

void UnlockRocketLook::Update() {
  const game::GameConstants& gc = game::GameConstants::Instance();
  const int i = gc.rocketUnlockIndex;
  // An index outside `names` leaves the texts and colours as they are. For index 0 the name and
  // colour come from entry 0, but ownership from rocketList[1].
  if (i < 0 || i >= static_cast<int>(names.size())) return;
  // Picture i is rocket i + 1 of the list.
  const bool owned =
      i + 1 < static_cast<int>(gc.rocketList.size()) && gc.rocketList[i + 1].unlocked;
  if (engine::Text* t = offer.get()) {
    const char* wanted = owned ? kOwnedOffer : kUnlockOffer;
    if (t->text != wanted) t->text = wanted;
  }
  if (engine::Text* t = name.get(); t && t->text != names[i]) t->text = names[i];
  // `colors` may be shorter than `names`; such a rocket gets its name and offer while the picture
  // keeps its colour.
  if (i >= static_cast<int>(colors.size())) return;
  if (engine::Image* f = fill.get()) f->color = colors[i];
  if (engine::Image* r = render.get()) r->color = colors[i];
}

void CountingCoins::Start() {
  value_ = game::GameConstants::Instance().Coins;
}

void CountingCoins::Update() {
  const double target = game::GameConstants::Instance().Coins;
  const double gap = target - value_;
  // About a second for any change, at least one coin a frame.
  double step = gap * std::min(1.0, engine::Time::unscaledDeltaTime() * 4.0);
  // The proportional step shrinks with the gap and would never quite arrive, so below 1 it becomes
  // a whole coin, and the last fraction is taken at once. At 60 frames a second a gap of 900 moves
  // by 60 and a gap of 9 by 1, not 0.6.
  if (std::abs(step) < 1) step = std::abs(gap) < 1 ? gap : (gap > 0 ? 1 : -1);
  value_ += step;
  const int now = static_cast<int>(std::lround(value_));
  if (now == written_) return;
  written_ = now;
  if (engine::Text* t = shown.get()) t->text = game::CoinSystem::ScoreShow(now);
}

void ShopRocketName::LateUpdate() {
  const game::RocketUpgrade* s = shop.get();
  engine::Text* t = label.get();
  if (!s || !t) return;
  const int i = s->shownRocket();
  std::string wanted;
  if (i >= 0 && i < static_cast<int>(names.size())) wanted = names[i];
  // std::toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char first.
  for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (t->text != wanted) t->text = wanted;
}

namespace {
// The highest point of what is drawn of `parts` (their meshes' own boxes).
float TopOf(const std::vector<engine::Ref<engine::MeshRenderer>>& parts) {
  // Stays at this value when no part is drawn; ShopRocketFit::LateUpdate tests for it before using
  // the result.
  float top = std::numeric_limits<float>::lowest();
  for (const auto& ref : parts) {
    const engine::MeshRenderer* r = ref.get();
    if (!r || !r->isActiveAndEnabled()) continue;
    const bool tall =
        r->mesh == engine::PrimitiveMesh::Cylinder || r->mesh == engine::PrimitiveMesh::Capsule;
    const engine::Matrix4 m = r->transform().localToWorldMatrix();
    // A w of 0 leaves out the translation, so this is the part's half height after rotation and
    // scale; m[3] holds its centre. An upright cylinder centred at height 2 with a y scale of 3
    // tops out at 5. The absolute value covers a part turned upside down.
    const engine::Vector3 up(m * engine::Vector4(0, tall ? 1.0f : 0.5f, 0, 0));
    top = std::max(top, m[3].y + std::abs(up.y));
  }
  return top;
}
}  // namespace

void ShopRocketFit::OnEnable() {
  // Taken before LateUpdate widens anything, since this value is both the narrowest lens allowed
  // and the one OnDisable gives back. Without a main camera it stays -1 and LateUpdate does
  // nothing.
  if (engine::Camera* cam = engine::Camera::main()) lens_ = cam->fieldOfView;
}

void ShopRocketFit::OnDisable() {
  if (engine::Camera* cam = engine::Camera::main(); cam && lens_ > 0) cam->fieldOfView = lens_;
  lens_ = -1;
}

void ShopRocketFit::LateUpdate() {
  engine::Camera* cam = engine::Camera::main();
  const game::RocketUpgrade* s = shop.get();
  game::GameManager* gm = game::GameManager::inst.get();
  engine::Transform* group = gm ? gm->allRockets.get() : nullptr;
  const int i = s ? s->shownRocket() : -1;
  if (!cam || lens_ <= 0 || !group || i < 0 || i >= group->childCount()) return;
  engine::Transform& model = *group->GetChild(i);
  if (partsOf_ != i) {  // looked up when the shown rocket changes, not every frame
    partsOf_ = i;
    // Inactive parts are collected too, because the list is kept while the same rocket is shown;
    // TopOf skips those not drawn at the moment.
    parts_.clear();
    for (engine::MeshRenderer* r :
         model.gameObject().GetComponentsInChildren<engine::MeshRenderer>(true))
      parts_.emplace_back(r);
  }
  const float top = TopOf(parts_);
  if (top == std::numeric_limits<float>::lowest()) return;
  auto* titleRect = title ? engine::RectTransform::On(title->gameObject()) : nullptr;
  const float limit =
      titleRect
          ? titleRect->screenRect().min.y / static_cast<float>(engine::Screen::height()) - margin
          : 0.95f;
  // The formula below divides by limit - 0.5, so a limit near or under the middle of the screen
  // would give a huge or negative lens.
  if (limit <= 0.55f) return;
  // Viewport heights scale with 1 / tan(fov / 2) about the middle of the screen.
  engine::Vector3 nose = model.position();
  nose.y = top;
  const engine::Vector3 v = cam->WorldToViewportPoint(nose);
  if (v.z <= 0) return;
  const float tanNow = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
  // Multiplying by the current tangent takes the current lens out again, so the target stays put
  // while the lens eases towards it. Example: at 60 degrees (tangent 0.577) a nose at viewport
  // height 1.0 has slope 0.577; a limit of 0.8 needs 0.577 / 0.6 = 0.962, a lens of about 88
  // degrees. A nose already low enough yields the opening lens through std::max.
  const float slope = (v.y - 0.5f) * 2 * tanNow;  // the nose's height over its distance
  const float tanWanted =
      std::max(std::tan(glm::radians(lens_) * 0.5f), slope / (2 * (limit - 0.5f)));
  const float wanted = glm::degrees(2 * std::atan(tanWanted));
  // Eased, so paging from a short rocket to a tall one zooms out rather than jumps.
  const float k = std::min(1.0f, engine::Time::unscaledDeltaTime() * 8);
  cam->fieldOfView += (wanted - cam->fieldOfView) * k;
}

// ---------------------------------------------------------------- prices that cannot be paid

namespace {
// A short price: the button greyed, its words in red.
constexpr engine::Color kShortBack{0.36f, 0.37f, 0.43f, 1};
constexpr engine::Color kShortText{1.0f, 0.45f, 0.4f, 1};
constexpr float kShake = 0.35f;  // seconds
}  // namespace

// The button's present colours are stored as its affordable look, so they must be final before
// this call. It may come before or after Start: earlier tags are subscribed by Start, later ones
// right here.
void ShortOfCoins::Watch(engine::Button* button, std::function<int()> price) {
  if (!button || !price) return;
  Tag tag;
  tag.button = button;
  tag.price = std::move(price);
  if (auto* image = button->gameObject().GetComponent<engine::Image>()) tag.back = image->color;
  for (engine::Text* t : button->gameObject().GetComponentsInChildren<engine::Text>())
    tag.texts.emplace_back(t, t->color);
  tags_.push_back(std::move(tag));
  if (started_) Subscribe(tags_.back());
}

void ShortOfCoins::Start() {
  started_ = true;
  for (Tag& tag : tags_) Subscribe(tag);
}

void ShortOfCoins::Subscribe(Tag& tag) {
  engine::Button* button = tag.button.get();
  if (!button || tag.subscribed) return;
  tag.subscribed = true;
  // The handler captures references to the component and the button, not the Tag: tags_ can
  // reallocate when another button is watched, which would leave a Tag pointer dangling. IsShort
  // finds the tag again by its button.
  engine::Ref<ShortOfCoins> self(this);
  engine::Ref<engine::Button> pressed(button);
  button->onClick.Subscribe([self, pressed] {
    ShortOfCoins* s = self.get();
    engine::Button* b = pressed.get();
    if (s && b && s->IsShort(b)) s->Answer(&b->transform());
  });
}

// Answers from the drawn state, not the live balance. With 60 coins and a price of 50, a purchase
// handled earlier in the same press leaves 10, and a fresh comparison would wrongly report it as
// short. A button that is not watched is never short.
bool ShortOfCoins::IsShort(const engine::Button* button) const {
  for (const Tag& tag : tags_)
    if (tag.button.get() == button) return tag.shortNow;
  return false;
}

void ShortOfCoins::Answer(engine::Transform* shaken) {
  // A second press in mid-swing must first put the old target back, or its displaced position
  // would be recorded as the new home. A null `shaken` skips the shake but still brings the notice
  // and the sound.
  if (engine::Transform* old = shaking_.get(); old && shakeAge_ >= 0)
    old->SetLocalPosition(shakeHome_);
  shaking_ = shaken;
  if (shaken) shakeHome_ = shaken->localPosition();
  shakeAge_ = shaken ? 0 : -1;
  if (engine::GameObject* n = notice.get()) {
    n->transform().SetAsLastSibling();  // over whatever the panel shows
    n->SetActive(true);
    noticeAge_ = 0;
  }
  game::SoundManager::Play(&game::SoundManager::s_shortOfCoins);
}

void ShortOfCoins::LateUpdate() {
  // Real time: the idle scene's quit panel holds the game's time, and a press still answers.
  const float dt = engine::Time::unscaledDeltaTime();
  const int coins = game::GameConstants::Instance().Coins;
  for (Tag& tag : tags_) {
    engine::Button* button = tag.button.get();
    if (!button) continue;
    // The price is asked for again each frame, so it may change while watched. A balance equal to
    // the price is enough.
    const bool isShort = coins < tag.price();
    if (isShort == tag.shortNow) continue;
    tag.shortNow = isShort;
    if (auto* image = button->gameObject().GetComponent<engine::Image>())
      image->color = isShort ? kShortBack : tag.back;
    for (auto& [text, color] : tag.texts)
      if (engine::Text* t = text.get()) t->color = isShort ? kShortText : color;
  }
  if (engine::Transform* t = shaking_.get(); t && shakeAge_ >= 0) {
    shakeAge_ += dt;
    // The end writes the exact home position, whatever the last swing was. Before that the swing
    // fades linearly: halfway, at 0.175 seconds, it reaches at most 13 units.
    if (shakeAge_ >= kShake) {
      t->SetLocalPosition(shakeHome_);
      shakeAge_ = -1;
    } else {
      // A few quick swings that die away, in the canvas's reference units.
      const float swing = 26.0f * (1 - shakeAge_ / kShake) * std::sin(shakeAge_ * 60.0f);
      t->SetLocalPosition(shakeHome_ + engine::Vector3{swing, 0, 0});
    }
  }
  if (noticeAge_ >= 0) {
    noticeAge_ += dt;
    if (noticeAge_ >= noticeSeconds) {
      noticeAge_ = -1;
      if (engine::GameObject* n = notice.get()) n->SetActive(false);
    }
  }
}

// ---------------------------------------------------------------- frame rate, sound switch

void FrameRateShown::Update() {
  engine::Engine& eng = engine::Engine::Current();
  if (engine::Input::GetKeyDown(engine::KeyCode::F3))
    eng.SetShowFrameRate(!eng.config().showFrameRate);
  if (engine::GameObject* m = meter.get(); m && m->activeSelf() != eng.config().showFrameRate)
    m->SetActive(eng.config().showFrameRate);
}

void SwitchSound() {
  game::GameConstants& gc = game::GameConstants::Instance();
  gc.Sound = !gc.Sound;
  for (game::Settings* s : engine::FindObjectsOfType<game::Settings>()) s->InitializeSettings();
}

void SoundSwitchNotice::Start() {
  // The setting found at the start counts as already shown, so opening the scene brings up no
  // notice.
  shown_ = game::GameConstants::Instance().Sound;
}

void SoundSwitchNotice::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::F8)) SwitchSound();
  const bool sound = game::GameConstants::Instance().Sound;
  engine::GameObject* n = notice.get();
  // Comparing with the last shown value also catches changes made elsewhere, not just F8. A
  // further change while the notice is up restarts its time.
  if (sound != shown_) {
    shown_ = sound;
    age_ = 0;
    if (n) {
      n->transform().SetAsLastSibling();
      n->SetActive(true);  // first: only an active object's texts are found
      if (auto* t = n->GetComponentInChildren<engine::Text>())
        t->text = sound ? "SOUND ON" : "SOUND OFF";
    }
  }
  if (age_ < 0) return;
  age_ += engine::Time::unscaledDeltaTime();
  if (age_ >= seconds) {
    age_ = -1;
    if (n) n->SetActive(false);
  }
}

// ---------------------------------------------------------------- pause

bool PauseKey::open() const {
  engine::GameObject* p = panel.get();
  return p && p->activeSelf();
}

void PauseKey::Open() {
  engine::GameObject* p = panel.get();
  if (!p || open()) return;
  // Saved before the time is stopped. The open() test above keeps a second call from saving the
  // pause's own 0 as the scale to return to.
  heldScale_ = engine::Time::timeScale();
  holding_ = true;
  engine::Time::SetTimeScale(0);
  p->SetActive(true);
}

void PauseKey::Resume() {
  engine::GameObject* p = panel.get();
  if (p) p->SetActive(false);
  // Without a hold of its own it only hides the panel and leaves the time scale alone.
  if (!holding_) return;
  holding_ = false;
  engine::Time::SetTimeScale(heldScale_);
}

void PauseKey::Update() {
  // This comes before the key checks because it has to run every frame. If the game was paused at
  // scale 2 and something sets 1, heldScale_ becomes 1 and that is what Resume restores.
  if (holding_ && engine::Time::timeScale() != 0) {
    // Something gave the time back while paused (the booster's end runs on real time): keep
    // the pause, and give back what it set when the player resumes.
    heldScale_ = engine::Time::timeScale();
    engine::Time::SetTimeScale(0);
  }
  if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
  if (engine::Engine::Current().openOverlays() > 0) return;  // the advert has the screen
  if (engine::GameObject* s = settings.get(); s && s->activeSelf()) {
    s->SetActive(false);
  } else if (open()) {
    Resume();
  } else {
    Open();
  }
}

void PauseKey::OnDestroy() {
  // The time scale belongs to the engine, not to this object, so being destroyed while paused
  // would otherwise leave it at 0.
  if (holding_) engine::Time::SetTimeScale(heldScale_);
}

void IdleBackKey::Update() {
  if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
  if (engine::Engine::Current().openOverlays() > 0) return;
  game::IdleManager* m = manager.get();
  engine::GameObject* p = panel.get();
  if (!m || !p) return;
  // The panel is only read here; showing and hiding go through the manager.
  if (p->activeSelf())
    m->HideExitPanel();
  else
    m->ShowExitPanel();
}

}  // namespace scenes

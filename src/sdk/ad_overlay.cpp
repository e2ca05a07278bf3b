/*
 * Builds the two advert surfaces out of UI objects and runs the life of the full-screen one. Open
 * assembles the canvas, attaches the overlay component and wires the close button; Start takes the
 * focus; Update counts down, reports the advert as watched, then waits and calls Close. Close and
 * OnDestroy can both end the advert, and the flags closed_ and holdsFocus_ keep the closing
 * callback and the focus return to one time each. The banner strip has no frame logic: its owner
 * switches and fills it through the setters.
 */
#include "sdk/ad_overlay.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/time.h"

namespace sdk {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;

namespace {

GameObject* Child(GameObject& parent, const char* name) {
  return GameObject::Create(name, &parent.transform());
}

// The anchor doubles as the pivot, so offsets lead inwards from the chosen corner: the countdown
// ring, at {1, 1} with {-40, -60}, sits 40 units left of and 60 below the top right corner.
RectTransform& Place(GameObject& object, engine::Vector2 anchor, engine::Vector2 size,
                     engine::Vector2 offset) {
  RectTransform& rect = RectTransform::Of(object);
  rect.anchorMin = anchor;
  rect.anchorMax = anchor;
  rect.pivot = anchor;
  rect.sizeDelta = size;
  rect.SetAnchoredPosition(offset);
  return rect;
}

}  // namespace

// ---------------------------------------------------------------- full-screen advert

AdOverlay* AdOverlay::Open(const Options& options, std::function<void()> onWatched,
                           std::function<void(bool watched)> onClosed) {
  GameObject* root = GameObject::Create("AdOverlay");
  engine::DontDestroyOnLoad(*root);
  root->AddComponent<engine::Canvas>()->sortingOrder = kSortingOrder;

  // The backdrop catches every touch, so nothing of the game can be pressed underneath.
  GameObject* backdrop = Child(*root, "AdBackdrop");
  RectTransform::Of(*backdrop).Stretch();
  backdrop->AddComponent<engine::Image>()->color = Color(0.04f, 0.05f, 0.09f, 0.97f);

  // The advert itself: a bright card with its title, marked as an advert.
  GameObject* card = Child(*root, "AdCard");
  Place(*card, {0.5f, 0.5f}, {900, 1100}, {0, 0});
  auto* cardImage = card->AddComponent<engine::Image>();
  cardImage->color = Color(0.98f, 0.62f, 0.2f, 1);
  cardImage->sprite = "panel";
  cardImage->raycastTarget = false;
  GameObject* badge = Child(*card, "AdBadge");
  Place(*badge, {0, 1}, {150, 80}, {40, -40});
  auto* badgeImage = badge->AddComponent<engine::Image>();
  badgeImage->color = Color(1, 0.95f, 0.3f, 1);
  badgeImage->sprite = "button";
  badgeImage->raycastTarget = false;
  GameObject* badgeLabel = Child(*badge, "AdBadgeLabel");
  RectTransform::Of(*badgeLabel).Stretch();
  auto* badgeText = badgeLabel->AddComponent<engine::Text>();
  badgeText->text = std::string("Ad");
  badgeText->fontSize = 44;
  badgeText->color = Color(0.2f, 0.12f, 0.05f, 1);
  badgeText->raycastTarget = false;

  GameObject* title = Child(*root, "AdTitle");
  Place(*title, {0.5f, 0.5f}, {800, 400}, {0, 0});
  auto* titleText = title->AddComponent<engine::Text>();
  titleText->text = options.title;
  titleText->fontSize = 72;
  titleText->raycastTarget = false;

  GameObject* ring = Child(*root, "AdCountdownRing");
  Place(*ring, {1, 1}, {140, 140}, {-40, -60});
  auto* ringImage = ring->AddComponent<engine::Image>();
  ringImage->color = Color(1, 1, 1, 0.18f);
  ringImage->sprite = "circle";
  ringImage->raycastTarget = false;
  GameObject* countdown = Child(*root, "AdCountdown");
  Place(*countdown, {1, 1}, {140, 140}, {-40, -60});
  auto* countdownText = countdown->AddComponent<engine::Text>();
  countdownText->fontSize = 60;
  countdownText->raycastTarget = false;

  GameObject* close = Child(*root, kCloseButtonName);
  Place(*close, {0, 1}, {140, 140}, {40, -60});
  auto* closeImage = close->AddComponent<engine::Image>();
  closeImage->color = Color(1, 1, 1, 0.9f);
  closeImage->sprite = "button";
  auto* button = close->AddComponent<engine::Button>();
  GameObject* cross = Child(*close, "AdCloseLabel");
  RectTransform::Of(*cross).Stretch();
  auto* crossText = cross->AddComponent<engine::Text>();
  crossText->text.assign(1, 'X');  // (a literal here trips a false -Wrestrict in GCC 12)
  crossText->color = Color::Black();
  // The label covers the whole button; kept out of raycasts, it leaves the press to the button's
  // own image.
  crossText->raycastTarget = false;

  AdOverlay* overlay = root->AddComponent<AdOverlay>();
  overlay->options_ = options;
  // A NaN, infinite, zero or negative countdown becomes 0, and the advert then counts as watched
  // on its first Update. An infinite one would otherwise never run out.
  overlay->remaining_ =
      std::isfinite(options.seconds) && options.seconds > 0 ? options.seconds : 0.0f;
  overlay->countdown_ = countdownText;
  overlay->onWatched_ = std::move(onWatched);
  overlay->onClosed_ = std::move(onClosed);
  // Writes the first number now, so the ring is not empty until the first Update.
  overlay->ShowCountdown();
  engine::Ref<AdOverlay> self(overlay);
  // The handler holds a Ref, not the raw pointer, and checks it on each click, so a click without
  // a live overlay does nothing.
  button->onClick.Subscribe([self] {
    if (AdOverlay* live = self.get()) live->Close();
  });
  return overlay;
}

const std::string& AdOverlay::countdownText() const {
  // Gives the returned reference something lasting to point to when there is no text object.
  static const std::string none;
  return countdown_ ? countdown_->text : none;
}

void AdOverlay::ShowCountdown() {
  // The text changes once a second, not every frame.
  int seconds = static_cast<int>(std::ceil(remaining_));
  // Rounded up, 4.2 s left still reads 5, and 0 appears only when the time is up. shownSeconds_
  // starts at -1, so the first call writes even a 0.
  if (seconds == shownSeconds_ || !countdown_) return;
  shownSeconds_ = seconds;
  countdown_->text = std::to_string(seconds);
}

// The platform hands the screen to the advert a moment after it was asked for, not inside the
// game's own call: the focus goes when the overlay first runs.
void AdOverlay::Start() {
  // An overlay closed before it first ran must not take the focus for an advert that is already
  // over.
  if (closed_ || holdsFocus_) return;
  holdsFocus_ = true;
  engine::Engine::Current().OverlayOpened();
}

void AdOverlay::GiveFocusBack() {
  if (!holdsFocus_) return;
  // Cleared before the engine call, so one OverlayOpened gets one OverlayClosed although both
  // Close and OnDestroy come through here.
  holdsFocus_ = false;
  engine::Engine::Current().OverlayClosed();
}

void AdOverlay::Update() {
  if (closed_) return;
  float dt = engine::Time::unscaledDeltaTime();
  if (!watched_) {
    remaining_ = std::max(0.0f, remaining_ - dt);
    ShowCountdown();
    if (remaining_ <= 0.0f) {
      // Set before the callback runs, so a callback that closes the advert has it reported as
      // watched. The callback is moved into a local, which keeps it alive even if it ends the
      // overlay.
      watched_ = true;
      if (auto watchedCallback = std::move(onWatched_)) watchedCallback();
    }
    // The frame that finishes the countdown does not count towards the automatic close, and no
    // member is touched after the callback.
    return;
  }
  sinceWatched_ += dt;
  if (sinceWatched_ >= options_.autoCloseSeconds) Close();
}

void AdOverlay::Close() {
  if (closed_) return;
  // Set first, so a nested Close, or the OnDestroy that follows Destroy, returns without reporting
  // a second time.
  closed_ = true;
  auto closedCallback = std::move(onClosed_);
  engine::Destroy(&gameObject());
  // The focus goes back before onClosed runs, so the callback does not run while this advert still
  // holds it.
  GiveFocusBack();
  if (closedCallback) closedCallback(watched_);
}

// After Close only the early return is left to do. When the object is destroyed some other way,
// this is where the focus is returned and the caller learns that the advert ended, watched or not.
void AdOverlay::OnDestroy() {
  GiveFocusBack();
  if (closed_) return;
  closed_ = true;
  if (auto closedCallback = std::move(onClosed_)) closedCallback(watched_);
}

// ---------------------------------------------------------------- banner strip

namespace {

// Dark words on a light strip, light ones on a dark strip.
Color InkFor(Color background) {
  // A brightness in which green weighs most and alpha is ignored: white gives 1 and gets dark ink,
  // pure blue gives 0.114 and gets light ink.
  const float luma = 0.299f * background.r + 0.587f * background.g + 0.114f * background.b;
  return luma > 0.5f ? Color(0.05f, 0.05f, 0.08f, 1) : Color(0.95f, 0.96f, 1.0f, 1);
}

}  // namespace

AdBannerStrip* AdBannerStrip::Create(const std::string& name, Color color, bool top, float width) {
  GameObject* root = GameObject::Create(name);
  engine::DontDestroyOnLoad(*root);
  root->AddComponent<engine::Canvas>()->sortingOrder = kSortingOrder;

  GameObject* strip = Child(*root, "AdBannerStrip");
  RectTransform& rect = RectTransform::Of(*strip);
  float edge = top ? 1.0f : 0.0f;
  // With a width, both anchors meet at the middle of the edge and sizeDelta is the full size.
  // Without one, the anchors span the parent, and a sizeDelta.x of 0 means exactly as wide as the
  // parent.
  if (width > 0) {
    rect.anchorMin = {0.5f, edge};
    rect.anchorMax = {0.5f, edge};
    rect.sizeDelta = {width, kHeight};
  } else {
    rect.anchorMin = {0.0f, edge};
    rect.anchorMax = {1.0f, edge};
    rect.sizeDelta = {0.0f, kHeight};
  }
  // With the pivot on the same edge as the anchors, the strip grows from that edge into the
  // screen.
  rect.pivot = {0.5f, edge};
  rect.SetAnchoredPosition({0, 0});
  auto* image = strip->AddComponent<engine::Image>();
  image->color = color;

  GameObject* label = Child(*strip, "AdBannerText");
  RectTransform::Of(*label).Stretch(10);
  auto* text = label->AddComponent<engine::Text>();
  text->fontSize = 44;
  text->color = InkFor(color);
  text->raycastTarget = false;

  AdBannerStrip* banner = root->AddComponent<AdBannerStrip>();
  banner->strip_ = strip;
  banner->image_ = image;
  banner->text_ = text;
  // Only the child is hidden; the root that carries this component stays active.
  strip->SetActive(false);
  return banner;
}

// The accessors check their reference first: without its object a setter does nothing, and a
// getter answers hidden, clear or empty.
void AdBannerStrip::SetVisible(bool visible) {
  if (strip_) strip_->SetActive(visible);
}

bool AdBannerStrip::visible() const {
  return strip_ && strip_->activeSelf();
}

void AdBannerStrip::SetColor(Color color) {
  if (image_) image_->color = color;
  // The ink is chosen again with each new background, or the words could vanish when a strip turns
  // from light to dark.
  if (text_) text_->color = InkFor(color);
}

Color AdBannerStrip::color() const {
  return image_ ? image_->color : Color::Clear();
}

void AdBannerStrip::SetContent(const std::string& text) {
  if (text_) text_->text = text;
}

std::string AdBannerStrip::content() const {
  return text_ ? text_->text : std::string();
}

void AdBannerStrip::Remove() {
  engine::Destroy(&gameObject());
}

}  // namespace sdk

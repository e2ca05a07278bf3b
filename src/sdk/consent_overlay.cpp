/*
 * Draws the consent form as a full-screen overlay and passes the user's press back to the form.
 * InstallConsentOverlay sets a hook that removes an earlier overlay and, when given a form, builds
 * a new one with a backdrop, a card, texts and two buttons. A press calls the form, which calls
 * the hook with null, and that removes the card. The buttons hold weak references, so the overlay
 * does not decide how long a form lives.
 */
#include "sdk/consent_overlay.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

namespace sdk {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

namespace {

GameObject* Child(GameObject& parent, const char* name, Vector2 anchor, Vector2 size,
                  Vector2 offset) {
  GameObject* go = GameObject::Create(name, &parent.transform());
  RectTransform& rect = RectTransform::Of(*go);
  // Equal anchors make sizeDelta the size itself, and with the pivot in the middle the offset runs
  // from the anchor point to the child's centre. The reject button, 150 high at -440, thus spans
  // -515 to -365 on a card that ends at -590.
  rect.anchorMin = anchor;
  rect.anchorMax = anchor;
  rect.pivot = {0.5f, 0.5f};
  rect.sizeDelta = size;
  rect.SetAnchoredPosition(offset);
  return go;
}

engine::Text* Words(GameObject& parent, const char* name, Vector2 size, Vector2 offset,
                    const std::string& text, float fontSize, Color color) {
  GameObject* go = Child(parent, name, {0.5f, 0.5f}, size, offset);
  auto* label = go->AddComponent<engine::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->raycastTarget = false;
  return label;
}

// A button that answers the form it was made for, if that form is still on screen.
void Answer(GameObject& card, const char* name, Vector2 offset, const std::string& caption,
            Color color, std::weak_ptr<ConsentFormSimulator> form, bool accept) {
  GameObject* go = Child(card, name, {0.5f, 0.5f}, {700, 150}, offset);
  auto* image = go->AddComponent<engine::Image>();
  image->color = color;
  image->sprite = "button";
  auto* button = go->AddComponent<engine::Button>();
  button->onClick.Subscribe([form, accept] {
    // A press that comes after the form is gone finds no object and does nothing.
    if (std::shared_ptr<ConsentFormSimulator> live = form.lock())
      accept ? live->AcceptAll() : live->RejectAll();
  });
  GameObject* label = GameObject::Create("Label", &go->transform());
  RectTransform::Of(*label).Stretch();
  auto* text = label->AddComponent<engine::Text>();
  text->text = caption;
  text->fontSize = 54;
  text->raycastTarget = false;
}

void Show(ConsentFormSimulator& form) {
  GameObject* root = GameObject::Create(kConsentOverlayName);
  engine::DontDestroyOnLoad(*root);
  root->AddComponent<engine::Canvas>()->sortingOrder = kConsentOverlaySortingOrder;

  // The backdrop catches every touch: the game waits for an answer.
  GameObject* backdrop = GameObject::Create("ConsentBackdrop", &root->transform());
  RectTransform::Of(*backdrop).Stretch();
  backdrop->AddComponent<engine::Image>()->color = Color(0.02f, 0.03f, 0.07f, 0.8f);

  GameObject* card = Child(*root, "ConsentCard", {0.5f, 0.5f}, {940, 1180}, {0, 0});
  auto* cardImage = card->AddComponent<engine::Image>();
  cardImage->color = Color(0.96f, 0.97f, 1.0f, 1);
  cardImage->sprite = "panel";
  // Touches on the card's face go through to the backdrop, which still stops them.
  cardImage->raycastTarget = false;

  const Color ink(0.1f, 0.12f, 0.2f, 1);
  Words(*card, "ConsentTitle", {840, 120}, {0, 470}, "Your privacy", 72, ink);
  Words(*card, "ConsentBody", {820, 520}, {0, 130},
        "We and our partners store and read information on your device to show you "
        "personalised adverts, measure how adverts and the game perform, and improve our "
        "services.\n\nYou can change your choice at any time in the settings.",
        40, Color(0.25f, 0.28f, 0.38f, 1));

  // Works because LoadForm creates the form under a shared_ptr; without such an owner this would
  // be empty and the buttons would do nothing.
  std::weak_ptr<ConsentFormSimulator> weak = form.weak_from_this();
  Answer(*card, kConsentAcceptButton, {0, -250}, "Accept all", Color(0.22f, 0.62f, 0.98f, 1), weak,
         true);
  Answer(*card, kConsentRejectButton, {0, -440}, "Reject all", Color(0.45f, 0.48f, 0.58f, 1), weak,
         false);
}

// Collects the matches first and destroys them after the walk, so the engine's objects are not
// changed while they are being visited. Objects already being destroyed are skipped.
void Hide() {
  std::vector<GameObject*> found;
  engine::Engine::Current().ForEachObject([&](const GameObject& go) {
    if (go.name == kConsentOverlayName && !go.isDestroying())
      found.push_back(const_cast<GameObject*>(&go));
  });
  for (GameObject* go : found) engine::Destroy(go);
}

}  // namespace

void InstallConsentOverlay(ConsentSimulator& consent) {
  consent.SetOverlayHook([](ConsentFormSimulator* form) {
    Hide();
    if (form) Show(*form);
  });
}

}  // namespace sdk

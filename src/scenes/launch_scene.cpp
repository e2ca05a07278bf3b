/*
 * Sets up the launch in one pass. The service objects come first, then a canvas with backdrop and
 * title texts, then the launch gate, which is given the policy address and the finished policy
 * panel. The panel's buttons call back into that same gate, so the two hold on to each other.
 */
#include "scenes/launch_scene.h"

#include "scenes/scene_kit.h"
#include "startup/data.h"
#include "startup/event_handler.h"
#include "startup/firebase_remote.h"
#include "startup/start_game.h"
#include "startup/startup_config.h"

namespace scenes {

namespace {

constexpr Color kSky{0.05f, 0.07f, 0.16f, 1};

GameObject* BuildPolicyPanel(Transform* canvas, game::StartGame* gate) {
  // What stands on the shade keeps its place around the middle.
  engine::Image* shade = Backdrop(canvas, kPolicyPanelName, Color{0, 0, 0, 0.6f});
  Transform* panel = &shade->transform();
  Picture(panel, "PolicyCard", {0.5f, 0.5f}, {0, -80}, {940, 1060}, palette::Panel);
  Label(panel, "PolicyTitle", {0.5f, 0.5f}, {0, 350}, {860, 110}, "Before you play", 70,
        palette::Accent);
  // The text wraps itself; only the paragraph break is ours.
  Label(panel, "PolicyText", {0.5f, 0.5f}, {0, 70}, {820, 440},
        "Voltlift saves your progress on this device and uses analytics and adverts to keep the "
        "game free. Partners may process data about your device to measure and personalise "
        "adverts.\n\nRead how we handle your data in our privacy policy. Tap Accept to agree "
        "and play.",
        40, palette::Ink);
  // The button callbacks run long after this function has returned, so they capture a Ref instead
  // of the raw pointer and test it before calling into the gate.
  engine::Ref<game::StartGame> ref(gate);
  ButtonWithLabel(panel, kPrivacyPolicyButtonName, {0.5f, 0.5f}, {0, -290}, {700, 120},
                  "Privacy Policy", palette::Muted, [ref] {
                    if (ref) ref->VisitWebSite();
                  });
  ButtonWithLabel(
      panel, kAcceptButtonName, {0.5f, 0.5f}, {0, -460}, {700, 150}, "Accept & Play", palette::Go,
      [ref] {
        if (ref) ref->AcceptButton();
      },
      64);
  // The shade is returned, not the card: card, texts and buttons are its children, so the gate can
  // show or hide the whole panel through one object.
  return &shade->gameObject();
}

}  // namespace

void BuildLaunchScene() {
  // The services that live for the whole launch; later copies remove themselves.
  GameObject::Create("FirebaseRemote")->AddComponent<game::FirebaseRemote>();
  GameObject::Create("Data")->AddComponent<game::Data>()->admobConsentTest = false;
  GameObject::Create("EventHandler")->AddComponent<game::EventHandler>();

  GameObject* canvas = MakeCanvas("LaunchCanvas");
  Transform* root = &canvas->transform();
  Backdrop(root, "Background", kSky);
  Label(root, "Title", {0.5f, 0.5f}, {0, 720}, {1000, 200}, "VOLTLIFT", 150, palette::Accent);
  Label(root, "Tagline", {0.5f, 0.5f}, {0, 590}, {1000, 90}, "Charge up. Lift off.", 54,
        palette::Ink);

  // The gate has to exist before its panel, because the panel's button callbacks capture it; the
  // panel is then handed back through ui_policyPanel.
  auto* gate = GameObject::Create("StartGame")->AddComponent<game::StartGame>();
  gate->privacyPolicyUrl = game::StartupConfig::LoadShipped().privacyPolicyUrl;
  gate->ui_policyPanel = BuildPolicyPanel(root, gate);
}

}  // namespace scenes

#include "scenes/loading_scene.h"

#include "scenes/game_scene.h"
#include "scenes/scene_kit.h"
#include "startup/smooth_loader.h"

namespace scenes {

namespace {

// Reads the game scene's content files while the bar runs, a part a frame, so that the build
// when the bar lets the scene in has only its objects to make.
class ReadContentAhead : public engine::Component {
 public:
  void Update() override {
    if (!done_) done_ = ReadGameSceneContentAhead();
  }

 private:
  bool done_ = false;
};

}  // namespace

void BuildLoadingScene() {
  GameObject* canvas = MakeCanvas("LoadingCanvas");
  Transform* root = &canvas->transform();
  Backdrop(root, "Background", Color{0.05f, 0.07f, 0.16f, 1});
  Label(root, "Title", {0.5f, 0.5f}, {0, 720}, {1000, 200}, "VOLTLIFT", 150, palette::Accent);
  Label(root, "Hint", {0.5f, 0.5f}, {0, 60}, {1000, 80}, "Charging the launch pad...", 46,
        palette::Ink);

  Picture(root, "LoadingBar", {0.5f, 0.5f}, {0, -80}, {820, 64}, palette::Panel);
  engine::Image* fill =
      Picture(root, kLoadingFillName, {0.5f, 0.5f}, {0, -80}, {800, 44}, palette::Go);
  fill->fillMethod = engine::FillMethod::Horizontal;
  fill->SetFillAmount(0);
  engine::Text* percent =
      Label(root, kLoadingTextName, {0.5f, 0.5f}, {0, -170}, {400, 80}, "0%", 52, palette::Ink);

  auto* loader = GameObject::Create("SmoothLoader")->AddComponent<game::SmoothLoader>();
  loader->fillImage = fill;
  loader->m_LoadingText = percent;
  loader->gameObject().AddComponent<ReadContentAhead>();
}

}  // namespace scenes

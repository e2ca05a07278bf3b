// What the UI and a scene's models cost a run that draws nothing (a headless campaign): a frame
// over a screen of panels that stand still, one with a spinning button, one whose slider moves
// every frame; and a scene of mesh renderers made and unloaded.
#include <benchmark/benchmark.h>

#include "engine/log.h"
#include "engine/render_system.h"
#include "platform/engine.h"

using namespace engine;

namespace {

struct UndrawnLaunch {
  UndrawnLaunch() {
    previous = Debug::SetSink(nullptr);
    eng = &Engine::StartLaunch();
    RenderSystem::Get().SetDrawing(false);
  }
  ~UndrawnLaunch() {
    Engine::EndLaunch();
    Debug::SetSink(previous);
  }
  Engine* eng;
  LogSink previous;
};

Button* AddButton(Transform& parent, Vector2 at) {
  GameObject* go = GameObject::Create("Button", &parent);
  go->AddComponent<Image>();
  RectTransform& rt = RectTransform::Of(*go);
  rt.sizeDelta = {200, 120};
  rt.SetAnchoredPosition(at);
  GameObject* label = GameObject::Create("Label", &go->transform());
  label->AddComponent<Text>()->raycastTarget = false;
  RectTransform::Of(*label).Stretch(10);
  return go->AddComponent<Button>();
}

// Arg: 0 nothing moves, 1 a button spins, 2 a slider moves.
void BM_UndrawnUIFrame(benchmark::State& state) {
  UndrawnLaunch launch;
  auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
  // Four panels of twelve buttons shown, and eight hidden panels like them.
  Button* spinner = nullptr;
  for (int p = 0; p < 12; ++p) {
    GameObject* panel = GameObject::Create("Panel", &canvas->transform());
    RectTransform::Of(*panel).Stretch(20);
    for (int i = 0; i < 12; ++i) {
      Button* b = AddButton(panel->transform(), {-300.0f + 300 * (i % 3), -600.0f + 300 * (i / 3)});
      if (!spinner) spinner = b;
    }
    panel->SetActive(p < 4);
  }
  GameObject* bar = GameObject::Create("Bar", &canvas->transform());
  RectTransform::Of(*bar).sizeDelta = {800, 40};
  auto* slider = bar->AddComponent<Slider>();
  GameObject* fill = GameObject::Create("Fill", &bar->transform());
  fill->AddComponent<Image>()->raycastTarget = false;
  slider->fillRect = &RectTransform::Of(*fill);
  launch.eng->Frame(1.0 / 60.0);
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    if (state.range(0) == 1) spinner->transform().SetLocalEulerAngles({0, 0, 90 * t});
    if (state.range(0) == 2) slider->SetValue(t - std::floor(t));
    launch.eng->Frame(1.0 / 60.0);
  }
}
BENCHMARK(BM_UndrawnUIFrame)->Arg(0)->Arg(1)->Arg(2);

// A scene of `range` models built and unloaded, as every level's game scene is.
void BM_SceneOfRenderersUnloaded(benchmark::State& state) {
  UndrawnLaunch launch;
  const int n = static_cast<int>(state.range(0));
  SceneManager::RegisterScene(1, "Models", [n] {
    for (int i = 0; i < n; ++i) GameObject::Create("Model")->AddComponent<MeshRenderer>();
  });
  SceneManager::RegisterScene(2, "Empty", [] {});
  for (auto _ : state) {
    launch.eng->LoadSceneNow(1);
    launch.eng->LoadSceneNow(2);
  }
  state.counters["models"] = n;
}
BENCHMARK(BM_SceneOfRenderersUnloaded)->Arg(1000)->Arg(5000);

}  // namespace

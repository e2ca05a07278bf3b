#include "backend/gles/warm_up.h"

#include <memory>
#include <string>
#include <utility>

#include "backend/gles/render_frame.h"

namespace backend {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

void WarmUp::BuildStages() {
  using engine::Material;
  using engine::MeshDraw;
  auto material = [](Material m) { return std::make_shared<const Material>(std::move(m)); };
  Material textured;
  textured.texture = "checker";  // the tracks' and grounds' picture
  Material see;
  see.color = Color{1, 1, 1, 0.5f};
  see.transparent = true;
  Material seeTextured = see;
  seeTextured.texture = textured.texture;
  auto cube = [](std::shared_ptr<const Material> m) {
    MeshDraw d;
    d.material = std::move(m);
    return d;
  };
  engine::RenderList scene;
  scene.camera.valid = true;
  scene.camera.position = {0, 0, -5};
  auto stage = [&](std::vector<MeshDraw> meshes, unsigned passes) {
    Stage s;
    s.list = scene;
    s.list.meshes = std::move(meshes);
    // Anything drawn with the sun up also casts into the shadow map and reads it back.
    s.skip = kEveryPass & ~(passes | kShadowPass);
    stages_.push_back(std::move(s));
    return &stages_.back().list;
  };
  const auto plain = material({}), checker = material(textured);
  stage({cube(plain)}, 0);
  stage({cube(plain)}, kOpaquePass);
  stage({cube(checker)}, kOpaquePass);
  // And each without the shadow lookup, as where no shadow can fall (here: a sun gone down).
  const Vector3 sunDown{0, 1, 0};
  stage({cube(plain)}, kOpaquePass)->light.direction = sunDown;
  stage({cube(checker)}, kOpaquePass)->light.direction = sunDown;
  stage({cube(plain)}, kOutlinePass);
  stage({cube(plain)}, kSkyPass);
  stage({cube(plain)}, kSkyPass)->skyTexture = "sky_stars";
  engine::RenderList* seaBelow = stage({cube(plain)}, kSkyPass);
  seaBelow->sky.set = true;
  seaBelow->sky.sea = 1;
  stage({cube(plain), cube(material(see)), cube(material(seeTextured))}, kTransparentPass);
  stage({cube(plain), cube(material(see)), cube(material(seeTextured))}, kTransparentPass)
      ->light.direction = sunDown;
  stage({cube(plain)}, kParticlePass)->particles.push_back({{0, 0, 0}, 0.5f, Color::White(), 0});
  engine::TextRun worldText;
  worldText.text = "0";
  worldText.inWorld = true;
  stage({cube(plain)}, kWorldTextPass)->worldTexts.push_back(worldText);
  // The screen UI's variants, one stage each: the backdrop, plain, picture and shape quads
  // (big enough for a variant of their own, the shape with its shadow), light text with its
  // halo, dark text, and small bits of everything together.
  auto ui = [&](std::vector<engine::UIQuad> quads, std::vector<engine::TextRun> texts) {
    Stage s;
    s.list.quads = std::move(quads);
    s.list.screenTexts = std::move(texts);
    for (size_t i = 0; i < s.list.quads.size(); ++i) s.list.uiOrder.push_back(static_cast<int>(i));
    for (size_t i = 0; i < s.list.screenTexts.size(); ++i)
      s.list.uiOrder.push_back(-static_cast<int>(i) - 1);
    stages_.push_back(std::move(s));
  };
  auto quad = [](Vector2 min, Vector2 max, std::string picture = {}) {
    engine::UIQuad q;
    q.min = min;
    q.max = max;
    q.picture = std::move(picture);
    return q;
  };
  auto text = [](Color color) {
    engine::TextRun t;
    t.text = "0";
    t.color = color;
    t.fontSize = 4;
    t.max = {8, 8};
    return t;
  };
  ui({quad({0, 0}, {8, 8})}, {});
  ui({quad({0, 0}, {4, 4})}, {});
  ui({quad({2, 2}, {6, 6}, "coin")}, {});
  ui({quad({2, 2}, {6, 6}, "panel")}, {});
  ui({}, {text(Color::White())});
  ui({}, {text(Color{0, 0, 0, 1})});
  ui({quad({0, 0}, {1, 1}), quad({2, 2}, {3, 3}, "coin"), quad({4, 4}, {5, 5}, "panel")},
     {text(Color::White())});
}

void WarmUp::Run(std::chrono::steady_clock::duration budget, const DrawStage& draw) {
  if (done_) return;
  const auto start = std::chrono::steady_clock::now();
  auto left = [&] { return std::chrono::steady_clock::now() - start < budget; };
  if (stages_.empty()) BuildStages();
  while (drawn_ < stages_.size() && left()) {
    const Stage& s = stages_[drawn_++];
    draw(s.list, s.skip);
  }
  done_ = drawn_ == stages_.size();
}

}  // namespace backend

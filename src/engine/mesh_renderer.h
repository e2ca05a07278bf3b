// Visible 3D things other than particles and UI: mesh renderers, the directional light, 3D text,
// and the scene-wide render settings (sky, ambient light). Each becomes render-list data once per
// frame, after LateUpdate; none of them has behaviour of its own.
//
// What callers may rely on:
//  - Materials are shared: MeshRenderer::material is a shared pointer, so assigning a scene
//    material (a gate's positive plane material, the sky material) to several renderers and then
//    changing it changes them all, as authored materials do. A renderer made without one gets its
//    own white material.
//  - A MeshRenderer draws only while enabled on an active object, with its Transform's world
//    matrix; a null material draws the plain white default (and logs once).
//  - Light: the first enabled light on an active object (wake order) lights the frame; with none
//    the render list keeps its default light.
//  - TextMesh: a line of text at its Transform, in world space; characterSize is world units per
//    line.
#pragma once

#include <memory>
#include <string>

#include "engine/game_object.h"
#include "engine/render_list.h"

namespace engine {

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr MakeMaterial(Color color = Color::White()) {
  auto m = std::make_shared<Material>();
  m->color = color;
  return m;
}

class MeshRenderer : public Component {
 public:
  MeshRenderer() { SetNoUpdate(); }
  PrimitiveMesh mesh = PrimitiveMesh::Cube;
  MaterialPtr material = MakeMaterial();

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class MediaSystem;
  bool warned_ = false;
  size_t listed_ = SIZE_MAX;  // its slot in the media system's list
};

class Light : public Component {
 public:
  Light() { SetNoUpdate(); }
  // Directional only: the light travels along the Transform's forward axis.
  Color color = Color::White();
  float intensity = 1.0f;

  void Awake() override;
  void OnDestroy() override;
};

class TextMesh : public Component {
 public:
  TextMesh() { SetNoUpdate(); }
  std::string text;
  Color color = Color::White();
  float characterSize = 1.0f;  // world units per line (times the Transform's scale)
  TextAlign alignment = TextAlign::Center;

  void Awake() override;
  void OnDestroy() override;
};

// Scene-wide settings of the launch's frame.
class RenderSettings {
 public:
  // The sky material: its texture and texture scale go into the render list's sky fields.
  // Null (the default) draws the camera's background colour.
  static MaterialPtr skybox();
  static void SetSkybox(MaterialPtr material);
  static Color ambientLight();
  static void SetAmbientLight(Color color);
  // The sky's gradient and haze (see SkyLook); a look with `set` false gives the default back.
  static SkyLook skyLook();
  static void SetSkyLook(const SkyLook& look);
};

}  // namespace engine

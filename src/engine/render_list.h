// What a frame looks and sounds like, as plain data. The engine fills one RenderList per frame
// (in the late step after LateUpdate); a backend reads it after Engine::Frame returns and draws
// it. When nothing draws (a headless run) the engine builds only what it reads itself: see
// RenderList::drawn.
//
// Conventions: world space is left-handed (+X right, +Y up, +Z forward); screen space is in
// pixels with the origin at the bottom-left; UI rectangles are already scaled from the canvas's
// reference resolution to the screen. Items are in draw order within each list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/mathf.h"

namespace engine {

enum class PrimitiveMesh : uint8_t { Cube, Cylinder, Sphere, Cone, Plane, Capsule, Quad };

// Half the box a primitive fills, centred on its origin (object space, +Y up): the cube and the
// sphere are 1 across, the cone 1 across and 1 high, the cylinder and the capsule 1 across and 2
// high, the plane 10 x 10 in XZ and the quad 1 x 1 in XY. The renderer's meshes are built to
// these sizes; shadow reach, outlines and anything measuring what is drawn read them here.
inline Vector3 PrimitiveHalfSize(PrimitiveMesh mesh) {
  switch (mesh) {
    case PrimitiveMesh::Cylinder:
    case PrimitiveMesh::Capsule:
      return {0.5f, 1.0f, 0.5f};
    case PrimitiveMesh::Plane:
      return {5.0f, 0.0f, 5.0f};
    case PrimitiveMesh::Quad:
      return {0.5f, 0.5f, 0.0f};
    case PrimitiveMesh::Cube:
    case PrimitiveMesh::Sphere:
    case PrimitiveMesh::Cone:
      break;
  }
  return Vector3(0.5f);
}

struct Material {
  Color color = Color::White();
  bool transparent = false;  // blended, drawn after opaque meshes, back to front
  bool unlit = false;        // ignores the light (flames, glowing cells, sky)
  // Dressing beside the play, drawn in numbers: lit, but it casts no shadow, takes none and has
  // no outline, which keeps it cheap.
  bool scenery = false;
  Color emission = Color::Clear();
  std::string texture;  // picture id; empty for a plain colour
  Vector2 textureScale{1, 1};
  Vector2 textureOffset{0, 0};
};

struct MeshDraw {
  PrimitiveMesh mesh = PrimitiveMesh::Cube;
  Matrix4 world{1.0f};
  // The renderer's own material, shared rather than copied each frame; null draws plain white.
  std::shared_ptr<const Material> material;
  const Material& look() const {
    static const Material kWhite;
    return material ? *material : kWhite;
  }
};

struct CameraView {
  Vector3 position{0, 0, -10};
  Quaternion rotation{1, 0, 0, 0};
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  Color background{0.45f, 0.7f, 0.95f, 1.0f};
  bool valid = false;  // false when the scene has no camera: backends clear the screen only
};

// The sky's gradient when a scene sets one (RenderSettings::SetSkyLook); otherwise the renderer
// makes one from the camera's background colour. The haze far away takes the horizon's colour.
struct SkyLook {
  bool set = false;
  Color zenith{0.35f, 0.62f, 0.95f, 1};
  Color horizon{0.7f, 0.85f, 0.98f, 1};
  Color ground{0.6f, 0.7f, 0.75f, 1};  // below the horizon, where nothing is drawn
  float clouds = 1;                    // 0 none .. 1 the full cover
  // A sea of cloud far below the view, seen from high up: 0 none .. 1 the full deck. Its tiles
  // shrink with `seaScale` (larger the higher the view is above it).
  float sea = 0;
  float seaScale = 1;
  Color seaColor{0.93f, 0.95f, 1, 1};
};

struct DirectionalLight {
  Vector3 direction{0.3f, -1.0f, 0.5f};  // the way the light travels
  Color color = Color::White();
  float intensity = 1.0f;
  Color ambient{0.4f, 0.4f, 0.45f, 1.0f};
};

struct ParticleDraw {
  Vector3 position{0, 0, 0};
  float size = 0.1f;
  Color color = Color::White();
  float rotation = 0.0f;  // degrees about the view axis
};

enum class TextAlign : uint8_t { Left, Center, Right };

// A screen-space UI rectangle (panel, image, button, slider part).
struct UIQuad {
  Vector2 min{0, 0};  // pixels, bottom-left corner
  Vector2 max{0, 0};
  Color color = Color::White();
  std::string picture;      // picture id; empty for a plain colour
  float fillAmount = 1.0f;  // 0..1 of the quad that is drawn
  uint8_t fillMethod = 0;   // 0 horizontal from the left, 1 vertical from the bottom, 2 radial
  float rotation = 0.0f;    // degrees, counter-clockwise about the centre
};

// A line of text, either on the screen (UI) or placed in the world (3D text).
struct TextRun {
  std::string text;  // UTF-8
  Color color = Color::White();
  float fontSize = 32.0f;  // pixels for screen text; world units per line for world text
  TextAlign align = TextAlign::Center;
  Vector2 min{0, 0}, max{0, 0};  // screen text: the box it is laid out in
  Matrix4 world{1.0f};           // world text: placement of the line's centre
  bool inWorld = false;
};

// A sound request made this frame.
struct AudioCommand {
  enum class Action : uint8_t { Play, PlayOneShot, Stop, Pause, Resume } action = Action::Play;
  uint64_t source = 0;  // the AudioSource's instance id
  std::string clip;     // clip id (a file name under assets/audio, or a generated tone)
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
};

struct RenderList {
  CameraView camera;
  DirectionalLight light;
  std::vector<MeshDraw> meshes;
  std::vector<ParticleDraw> particles;
  std::vector<TextRun> worldTexts;
  // Screen space, in drawing order (earlier under later). UI quads and texts interleave through
  // `uiOrder`: entry i >= 0 names quads[i], entry -(j + 1) names screenTexts[j].
  std::vector<UIQuad> quads;
  std::vector<TextRun> screenTexts;
  std::vector<int> uiOrder;
  std::vector<AudioCommand> audio;
  SkyLook sky;
  std::string skyTexture;
  Vector2 skyTextureScale{1, 1};
  uint64_t frame = 0;
  // False when no backend draws this frame (RenderSystem::SetDrawing): then only the camera,
  // light, sky and audio are filled, and meshes, particles, world texts and the UI's quads and
  // texts stay empty. The UI still lays out and keeps its hit list, so input works the same.
  bool drawn = true;
  // A scene loads in the background (a loading bar runs): a frame in which the renderer may do
  // its own load work, such as warming up its shaders.
  bool sceneLoading = false;

  void Clear() {
    meshes.clear();
    particles.clear();
    worldTexts.clear();
    quads.clear();
    screenTexts.clear();
    uiOrder.clear();
    audio.clear();
  }
};

// The list of the last completed frame of the current launch.
const RenderList& CurrentRenderList();

}  // namespace engine

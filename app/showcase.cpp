/*
 * Builds a whole demo frame from the clock. The scene's one component registers itself with the
 * render system while enabled, and its per-frame call fills a RenderList with camera, light,
 * meshes, world texts, particles, screen UI and audio commands. Positions, colours and fill levels
 * come from constants and the current time, so motion needs no stored state. What survives between
 * frames is a pending click count, which the input step raises and the drawing step drains into
 * sounds, and a flag that lets the music start once.
 */
#include "showcase.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/input.h"
#include "engine/render_system.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace app {

namespace {

using engine::Color;
using engine::Material;
using engine::Matrix4;
using engine::PrimitiveMesh;
using engine::RenderList;
using engine::Vector2;
using engine::Vector3;

// GLM multiplies each step on the right, so a point is scaled first, then turned about z, x and y,
// and moved last. The order matters to callers that combine angles: with {90, spin, 0} a shape is
// tipped over first and then spun about the vertical axis. Scaling comes last in the code so that
// it acts along the shape's own axes and does not stretch the offset.
Matrix4 Place(Vector3 position, Vector3 scale, Vector3 eulerDegrees = {0, 0, 0}) {
  Matrix4 m = glm::translate(Matrix4(1.0f), position);
  m = glm::rotate(m, glm::radians(eulerDegrees.y), {0, 1, 0});
  m = glm::rotate(m, glm::radians(eulerDegrees.x), {1, 0, 0});
  m = glm::rotate(m, glm::radians(eulerDegrees.z), {0, 0, 1});
  return glm::scale(m, scale);
}

// Fields other than the colour keep Material's defaults; callers that need a texture, glow or
// transparency set it on the returned copy.
Material Plain(Color c) {
  Material m;
  m.color = c;
  return m;
}

class Showcase : public engine::Component, public engine::RenderContributor {
 public:
  // The render system is handed this object's own address, so the two calls must stay paired:
  // OnDisable takes back what OnEnable gave.
  void OnEnable() override { engine::RenderSystem::Get().Add(this); }
  void OnDisable() override { engine::RenderSystem::Get().Remove(this); }

  void Update() override {
    // A mouse press and a Space press in the same update count as one click, because the two tests
    // share one increment. The sound is not queued here since no RenderList is at hand; Contribute
    // does that.
    if (engine::Input::GetMouseButtonDown(0) || engine::Input::GetKeyDown(engine::KeyCode::Space))
      clicks_ += 1;
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) engine::Application::Quit();
  }

  void Contribute(RenderList& list) override {
    const float t = engine::Time::time();
    Scene3D(list, t);
    Ui(list, t);
    // The flag is never cleared, so disabling and enabling the same component again does not queue
    // the music a second time.
    if (!musicStarted_) {
      musicStarted_ = true;
      list.audio.push_back(
          {engine::AudioCommand::Action::Play, 1, "music_theme", 0.5f, 1.0f, true});
    }
    // Drains the counter to zero, one sound per click. If two updates each saw a click before this
    // call, two commands are queued, and none is repeated on the next frame.
    for (; clicks_ > 0; --clicks_)
      list.audio.push_back(
          {engine::AudioCommand::Action::PlayOneShot, 2, "coin_pickup", 1.0f, 1.0f, false});
  }

 private:
  static void Mesh(RenderList& list, PrimitiveMesh mesh, const Matrix4& world,
                   const Material& material) {
    // The material is copied into a shared object owned by the list entry, so a caller may change
    // or drop its local one straight after the call.
    list.meshes.push_back({mesh, world, std::make_shared<const Material>(material)});
  }

  void Scene3D(RenderList& list, float t) {
    list.camera.valid = true;
    list.camera.position = {0, 4.2f, -6.5f};
    // The position must be set before this, as the view direction is the target minus the
    // position: (0, 1.4, 12) - (0, 4.2, -6.5) = (0, -2.8, 18.5), about 8.6 degrees downward. GLM
    // expects that direction normalized, and the LH variant takes +z as forward, the way the track
    // runs.
    list.camera.rotation = glm::quatLookAtLH(
        glm::normalize(Vector3(0, 1.4f, 12.0f) - list.camera.position), Vector3(0, 1, 0));
    list.camera.fieldOfView = 60;
    list.camera.background = {0.45f, 0.7f, 0.95f, 1};
    list.skyTexture = "sky";
    list.skyTextureScale = {2, 1};
    list.light.direction = {0.35f, -1.0f, 0.55f};

    // Track with a checker texture, and its rails.
    Material track = Plain({0.78f, 0.84f, 0.92f, 1});
    track.texture = "checker";
    track.textureScale = {5, 40};
    // Place takes the centre, so for a cube of side one the top lies at -0.2 + 0.4 / 2 = 0 and the
    // track runs from z = -4 to z = 40. The heights below are chosen against that top at y = 0.
    Mesh(list, PrimitiveMesh::Cube, Place({0, -0.2f, 18}, {5, 0.4f, 44}), track);
    for (float x : {-2.6f, 2.6f})
      Mesh(list, PrimitiveMesh::Cube, Place({x, 0.1f, 18}, {0.2f, 0.3f, 44}),
           Plain({0.95f, 0.55f, 0.2f, 1}));

    // Charging (green) and discharging (red) zones: transparent planes on the track.
    Material charge = Plain({0.2f, 0.95f, 0.35f, 0.45f});
    charge.transparent = true;
    // The height of 0.02 keeps the plane just off y = 0; two surfaces at the same depth would
    // flicker.
    Mesh(list, PrimitiveMesh::Plane, Place({-1.2f, 0.02f, 4.5f}, {0.22f, 1, 0.3f}), charge);
    Material drain = Plain({1.0f, 0.2f, 0.15f, 0.45f});
    drain.transparent = true;
    Mesh(list, PrimitiveMesh::Plane, Place({1.2f, 0.02f, 4.5f}, {0.22f, 1, 0.3f}), drain);

    // Batteries with cell segments; lit cells glow.
    for (int b = 0; b < 3; ++b) {
      float x = -1.5f + 1.5f * static_cast<float>(b);
      Vector3 base{x, 0, 1.5f};
      Mesh(list, PrimitiveMesh::Cylinder, Place(base + Vector3(0, 0.75f, 0), {0.8f, 0.75f, 0.8f}),
           Plain({0.22f, 0.24f, 0.3f, 1}));
      Mesh(list, PrimitiveMesh::Cylinder, Place(base + Vector3(0, 1.6f, 0), {0.3f, 0.1f, 0.3f}),
           Plain({0.85f, 0.85f, 0.9f, 1}));
      // Yields 1 to 4 lit cells, moving on every half second, with each battery one step ahead of
      // its left neighbour. At t = 1.6 the time term is 3, so the three batteries show 4, 1 and 2
      // lit cells.
      int lit = 1 + (b + static_cast<int>(t * 2.0f)) % 4;
      for (int cell = 0; cell < 4; ++cell) {
        Material m = Plain(cell < lit ? Color{0.3f, 1.0f, 0.4f, 1} : Color{0.1f, 0.12f, 0.15f, 1});
        // Each cell starts from a fresh material, so a dark cell keeps the default emission and
        // the glow cannot leak from a lit one. The cells sit at negative z from the battery's
        // axis, the side the camera looks from.
        if (cell < lit) m.emission = {0.1f, 0.5f, 0.15f, 1};
        Mesh(list, PrimitiveMesh::Cube,
             Place(base + Vector3(0, 0.3f + 0.32f * static_cast<float>(cell), -0.36f),
                   {0.5f, 0.24f, 0.12f}),
             m);
      }
    }

    // Gates coloured by sign, with their values in the world.
    struct Gate {
      float x;
      Color color;
      const char* text;
    };
    // The second label is split into two literals because a hex escape takes in as many hex digits
    // as follow it; joined up, the 3 would become part of the escape.
    for (const Gate& g :
         {Gate{-1.25f, {0.25f, 0.9f, 0.35f, 0.5f}, "+4"}, Gate{1.25f,
                                                               {1.0f, 0.3f, 0.25f, 0.5f},
                                                               "\xE2\x88\x92"
                                                               "3"}}) {
      Material glass = Plain(g.color);
      glass.transparent = true;
      Mesh(list, PrimitiveMesh::Quad, Place({g.x, 1.1f, 8}, {2.3f, 2.0f, 1}), glass);
      for (float side : {-1.2f, 1.2f})
        Mesh(list, PrimitiveMesh::Cube, Place({g.x + side, 1.1f, 8}, {0.12f, 2.2f, 0.12f}),
             Plain({0.95f, 0.95f, 1, 1}));
      engine::TextRun text;
      text.text = g.text;
      text.inWorld = true;
      text.fontSize = 0.9f;
      text.color = Color::White();
      // The text stands at z = 7.9, a little nearer the camera than the pane at z = 8, so the
      // glass does not lie over it.
      text.world = Place({g.x, 1.2f, 7.9f}, {1, 1, 1});
      list.worldTexts.push_back(text);
    }

    // Coins along the lanes: one instanced call however many there are.
    Material gold = Plain({1.0f, 0.78f, 0.2f, 1});
    gold.emission = {0.25f, 0.15f, 0.0f, 1};
    for (int i = 0; i < 40; ++i) {
      float lane = (i % 2 == 0) ? -1.2f : 1.2f;
      // The integer division gives both coins of a pair the same depth: i = 0 and 1 lie at z = 11,
      // i = 38 and 39 at 11 + 19 * 1.3 = 35.7.
      float z = 11.0f + static_cast<float>(i / 2) * 1.3f;
      // The 90 degree tilt stands the flat disc on its edge, and the yaw then spins it at 120
      // degrees a second. Using i as a phase in both the bob and the spin makes the motion travel
      // along the row instead of moving the coins in step.
      Mesh(list, PrimitiveMesh::Cylinder,
           Place({lane, 0.7f + 0.1f * std::sin(t * 3 + static_cast<float>(i)), z},
                 {0.5f, 0.04f, 0.5f}, {90, t * 120.0f + static_cast<float>(i) * 20.0f, 0}),
           gold);
    }

    // A robot and a few obstacles.
    Mesh(list, PrimitiveMesh::Capsule, Place({2.2f, 1.0f, 14}, {0.8f, 0.5f, 0.8f}),
         Plain({0.9f, 0.25f, 0.3f, 1}));
    Mesh(list, PrimitiveMesh::Sphere, Place({2.2f, 1.85f, 14}, {0.55f, 0.55f, 0.55f}),
         Plain({0.95f, 0.95f, 1, 1}));
    Mesh(list, PrimitiveMesh::Cone, Place({2.2f, 2.35f, 14}, {0.3f, 0.5f, 0.3f}),
         Plain({1.0f, 0.8f, 0.2f, 1}));
    for (int i = 0; i < 3; ++i)
      Mesh(list, PrimitiveMesh::Sphere,
           Place({-2.0f + static_cast<float>(i) * 0.6f, 0.3f, 17}, {0.5f, 0.5f, 0.5f}),
           Plain({0.3f + 0.3f * static_cast<float>(i), 0.4f, 0.9f, 1}));
    Mesh(list, PrimitiveMesh::Cone, Place({0, 0.5f, 20}, {0.8f, 1.0f, 0.8f}),
         Plain({1.0f, 0.5f, 0.1f, 1}));
    // The end platform.
    Mesh(list, PrimitiveMesh::Cylinder, Place({0, 0.1f, 34}, {6, 0.15f, 6}),
         Plain({0.4f, 0.45f, 0.95f, 1}));

    // Confetti over the gates.
    static constexpr Color kPalette[] = {{1, 0.3f, 0.3f, 1},
                                         {1, 0.85f, 0.2f, 1},
                                         {0.3f, 0.9f, 0.4f, 1},
                                         {0.3f, 0.6f, 1, 1},
                                         {0.9f, 0.4f, 1, 1}};
    for (int i = 0; i < 90; ++i) {
      float fi = static_cast<float>(i);
      float angle = fi * 2.39996f;
      // Each piece climbs at its own speed and wraps at 3. For i = 10 and t = 2 this is 2 * 0.7 +
      // 3.7 = 5.1, which wraps to 2.1, so the piece is at height 4.7 with alpha 0.3. The alpha
      // formula below divides by the same 3, so a piece has faded out when it jumps back down;
      // change both together.
      float rise = std::fmod(t * (0.6f + 0.01f * fi) + fi * 0.37f, 3.0f);
      float radius = 0.4f + 0.03f * fi;
      engine::ParticleDraw p;
      // The angle step of about 137.5 degrees scatters neighbouring pieces around the ring, and
      // adding t turns the ring. The factors 0.6 and 0.3 flatten it into an ellipse, wider across
      // the track than along it.
      p.position = {std::cos(angle + t) * radius * 0.6f, 2.6f + rise,
                    8.0f + std::sin(angle + t) * radius * 0.3f};
      p.size = 0.18f;
      p.color = kPalette[i % 5];
      p.color.a = 1.0f - rise / 3.0f;
      p.rotation = fi * 37.0f + t * 90.0f;
      list.particles.push_back(p);
    }
  }

  void Quad(RenderList& list, Vector2 min, Vector2 max, Color color, std::string picture = {},
            float fill = 1, uint8_t method = 0) {
    engine::UIQuad q;
    q.min = min;
    q.max = max;
    q.color = color;
    q.picture = std::move(picture);
    q.fillAmount = fill;
    q.fillMethod = method;
    // Quads and texts live in separate lists, so uiOrder records the order of calls across both. A
    // quad is stored as its index, zero or above, which is why the size is read before the push.
    list.uiOrder.push_back(static_cast<int>(list.quads.size()));
    list.quads.push_back(std::move(q));
  }
  void Text(RenderList& list, std::string text, Vector2 min, Vector2 max, float size, Color color,
            engine::TextAlign align = engine::TextAlign::Center) {
    engine::TextRun run;
    run.text = std::move(text);
    run.min = min;
    run.max = max;
    run.fontSize = size;
    run.color = color;
    run.align = align;
    // A text is stored as -index - 1, so text 0 becomes -1 and cannot be mistaken for quad 0.
    // Quad, text, quad, text gives 0, -1, 1, -2.
    list.uiOrder.push_back(-static_cast<int>(list.screenTexts.size()) - 1);
    list.screenTexts.push_back(std::move(run));
  }

  // Positions are pixels with y growing upward. Sizes scale with the height alone while the
  // right-hand edges hang on w, so a wider screen stretches the panels instead of the letters. At
  // 540 x 960, s is 0.5 and the top panel spans (15, 795) to (525, 945). Calls go from back to
  // front: a background comes before what lies on it.
  void Ui(RenderList& list, float t) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const float s = h / 1920.0f;  // the canvas is laid out for 1080 x 1920
    const Color ink{0.1f, 0.13f, 0.25f, 0.82f};

    // Top panel: title, level, coins and the charge bar.
    Quad(list, {30 * s, h - 330 * s}, {w - 30 * s, h - 30 * s}, ink, "panel");
    Text(list, "VOLTLIFT", {60 * s, h - 150 * s}, {w - 60 * s, h - 50 * s}, 92 * s,
         {1, 0.9f, 0.3f, 1});
    Text(list, "Level 3", {80 * s, h - 220 * s}, {w * 0.5f, h - 160 * s}, 52 * s, Color::White(),
         engine::TextAlign::Left);
    Quad(list, {w - 330 * s, h - 222 * s}, {w - 262 * s, h - 158 * s}, Color::White(), "coin");
    Text(list, "1,250", {w - 250 * s, h - 220 * s}, {w - 80 * s, h - 160 * s}, 52 * s,
         Color::White(), engine::TextAlign::Left);
    // Swings between 0.15 and 0.95, inside the 0 to 1 range of a fill. Bar and label share the
    // value, and the label adds 0.5 before the cast to round: 0.726 shows as 73%.
    const float charge = 0.55f + 0.4f * std::sin(t * 1.5f);
    Quad(list, {80 * s, h - 300 * s}, {w - 80 * s, h - 250 * s}, {0.05f, 0.06f, 0.1f, 0.9f});
    Quad(list, {80 * s, h - 300 * s}, {w - 80 * s, h - 250 * s}, {0.3f, 0.95f, 0.4f, 1}, {}, charge,
         0);
    Text(list, "CHARGE " + std::to_string(static_cast<int>(charge * 100.0f + 0.5f)) + "%",
         {80 * s, h - 300 * s}, {w - 80 * s, h - 250 * s}, 40 * s, Color::White());

    // Side: the height bar (fills from the bottom) and the best marker.
    const float height = 0.5f + 0.45f * std::sin(t * 0.7f);
    Quad(list, {w - 110 * s, 520 * s}, {w - 60 * s, 1300 * s}, {0.05f, 0.06f, 0.1f, 0.7f});
    Quad(list, {w - 110 * s, 520 * s}, {w - 60 * s, 1300 * s}, {0.35f, 0.75f, 1, 1}, {}, height, 1);
    Quad(list, {w - 130 * s, 1150 * s}, {w - 40 * s, 1160 * s}, {1, 0.85f, 0.2f, 1});
    char km[32];
    std::snprintf(km, sizeof km, "%.1f KM", static_cast<double>(height * 5.0f));
    Quad(list, {w - 250 * s, 465 * s}, {w - 25 * s, 515 * s}, ink, "panel");
    Text(list, km, {w - 250 * s, 470 * s}, {w - 25 * s, 510 * s}, 40 * s, Color::White());

    // Icons: battery, bolt, stars, and a radial timer.
    Quad(list, {50 * s, 1180 * s}, {140 * s, 1300 * s}, {0.3f, 0.95f, 0.4f, 1}, "battery");
    Quad(list, {50 * s, 1040 * s}, {140 * s, 1140 * s}, {1, 0.85f, 0.2f, 1}, "bolt");
    Quad(list, {50 * s, 880 * s}, {150 * s, 980 * s}, {0.2f, 0.25f, 0.4f, 0.8f}, "circle");
    // Laid over the circle with the same corners; the fill grows from 0 to 1 in four seconds and
    // starts again, so t = 5 gives 0.25.
    Quad(list, {50 * s, 880 * s}, {150 * s, 980 * s}, {1, 1, 1, 1}, "ring",
         std::fmod(t * 0.25f, 1.0f), 2);

    // Bottom: the button with its label and three stars.
    for (int i = 0; i < 3; ++i) {
      // Subtracting 1 centres the row: offsets of -120, 0 and 120 units, with stars 100 wide,
      // leave gaps of 20.
      float cx = w * 0.5f + (static_cast<float>(i) - 1) * 120 * s;
      Quad(list, {cx - 50 * s, 470 * s}, {cx + 50 * s, 570 * s},
           i < 2 ? Color{1, 0.85f, 0.2f, 1} : Color{1, 1, 1, 0.35f}, "star");
    }
    float pulse = 1.0f + 0.03f * std::sin(t * 4.0f);
    // Button and label use the same pulsing box, which varies by 3% either way about a fixed
    // centre; the font size leaves the pulse out, so the letters keep their size.
    Vector2 c{w * 0.5f, 330 * s}, half{300 * s * pulse, 75 * s * pulse};
    Quad(list, c - half, c + half, {1, 0.55f, 0.15f, 1}, "panel");
    Text(list, "TAP TO PLAY", c - half, c + half, 64 * s, Color::White());
    Quad(list, {0, 140 * s}, {w, 220 * s}, {0.1f, 0.13f, 0.25f, 0.6f});
    Text(list, "Drag to steer \xC2\xB7 A/D or arrows", {0, 150 * s}, {w, 210 * s}, 38 * s,
         Color::White());
  }

  bool musicStarted_ = false;
  // Clicks seen by Update and not yet turned into sounds by Contribute.
  int clicks_ = 0;
};

}  // namespace

// Nothing is created here: the object and its component are made when the scene manager runs the
// stored function.
void RegisterShowcaseScene(int buildIndex) {
  engine::SceneManager::RegisterScene(buildIndex, "Showcase", [] {
    engine::GameObject::Create("Showcase")->AddComponent<Showcase>();
  });
}

}  // namespace app

// Which meshes the sun's shadow map leaves out as flat (boards and grounds lying down), and the
// box the map covers as the camera moves.
#include "backend/gles/shadow_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace {

using engine::Matrix4;
using engine::PrimitiveMesh;
using engine::Vector3;

Matrix4 Placed(Vector3 size, float tiltDegrees = 0, Vector3 axis = {0, 0, 1}) {
  Matrix4 m = glm::translate(Matrix4(1.0f), Vector3(2, 1, 3));
  if (tiltDegrees != 0) m = glm::rotate(m, glm::radians(tiltDegrees), axis);
  return glm::scale(m, size);
}

TEST(ShadowPass, BoardsAndGroundsLyingDownAreFlatAndCastNoShadow) {
  struct Case {
    const char* what;
    PrimitiveMesh mesh;
    Matrix4 world;
    bool flat;
  };
  const Case cases[] = {
      {"a board lying down", PrimitiveMesh::Cube, Placed({20, 0.2f, 30}), true},
      {"a board tipped 20 degrees", PrimitiveMesh::Cube, Placed({20, 0.2f, 30}, 20), true},
      {"a board tipped 40 degrees", PrimitiveMesh::Cube, Placed({20, 0.2f, 30}, 40), false},
      {"a wall standing up", PrimitiveMesh::Cube, Placed({20, 0.2f, 30}, 90), false},
      {"a wall along z", PrimitiveMesh::Cube, Placed({0.2f, 3, 30}), false},
      {"a thick slab", PrimitiveMesh::Cube, Placed({20, 0.5f, 30}), false},
      {"a small tile, thin but not an eighth of its width", PrimitiveMesh::Cube,
       Placed({1, 0.2f, 1}), false},
      {"a box", PrimitiveMesh::Cube, Placed({1, 1, 1}), false},
      {"a disc: a flat cylinder (2 high at scale 1)", PrimitiveMesh::Cylinder,
       Placed({3, 0.05f, 3}), true},
      {"a ground plane", PrimitiveMesh::Plane, Placed({3, 1, 3}), true},
      {"a plane on its side", PrimitiveMesh::Plane, Placed({3, 1, 3}, 90, {1, 0, 0}), false},
      {"a quad standing (it lies in XY)", PrimitiveMesh::Quad, Placed({2, 2, 1}), false},
      {"a quad laid down", PrimitiveMesh::Quad, Placed({2, 2, 1}, 90, {1, 0, 0}), true},
      {"a sphere", PrimitiveMesh::Sphere, Placed({1, 1, 1}), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(backend::ShadowPass::IsFlat(c.mesh, c.world), c.flat) << c.what;
}

}  // namespace

namespace {

using backend::FitSunBox;
using backend::SunBox;

// A 540 x 960 view from `position`, turned `yaw` degrees about the vertical and pitched `pitch`
// degrees down, as the renderer sets it up.
backend::FrameView View(Vector3 position, float pitch, float yaw = 0) {
  backend::FrameView v;
  v.width = 540;
  v.height = 960;
  const engine::Quaternion rotation = glm::angleAxis(glm::radians(yaw), Vector3(0, 1, 0)) *
                                      glm::angleAxis(glm::radians(pitch), Vector3(1, 0, 0));
  const Matrix4 camera = glm::translate(Matrix4(1.0f), position) * glm::mat4_cast(rotation);
  v.projection = glm::perspectiveLH_NO(glm::radians(60.0f), 540.0f / 960.0f, 0.3f, 1000.0f);
  v.view = glm::inverse(camera);
  v.viewProjection = v.projection * v.view;
  v.cameraPosition = position;
  v.cameraForward = rotation * Vector3(0, 0, 1);
  return v;
}

const Vector3 kToSun = glm::normalize(Vector3(0.4f, 1.0f, -0.3f));

TEST(SunBox, AViewOfALittleGroundCloseByGetsAFinerBoxAndOneOfTheHorizonTheWidest) {
  const struct {
    const char* what;
    backend::FrameView view;
    bool finer;
  } cases[] = {
      {"the follow camera behind the chain", View({0, 9, -12}, 28), false},
      {"looking at the horizon (the shop, the flight)", View({0, 3, -8}, 2), false},
      {"high above, looking straight down at the board", View({0, 40, 0}, 89), false},
      {"close above the character", View({0, 4, -2}, 70, 160), true},
      {"gliding round, looking down at it", View({3, 5, 1}, 60, -120), true},
  };
  for (const auto& c : cases) {
    const SunBox box = FitSunBox(kToSun, c.view, 1024, 0);
    EXPECT_EQ(box.half < SunBox::kWidestHalf, c.finer) << c.what << ": " << box.half;
    // Whatever its size, the box holds the ground under the middle of the screen.
    const engine::Vector4 far = glm::inverse(c.view.viewProjection) * engine::Vector4(0, 0, 1, 1);
    const Vector3 ray = Vector3(far) / far.w - c.view.cameraPosition;
    if (ray.y < 0) {
      const Vector3 ground = c.view.cameraPosition + ray * (c.view.cameraPosition.y / -ray.y);
      if (glm::length(ground - c.view.cameraPosition) < 40) {
        const Vector3 m(box.lightMatrix * engine::Vector4(ground, 1));
        EXPECT_TRUE(m.x > 0.2f && m.x < 0.8f && m.y > 0.2f && m.y < 0.8f)
            << c.what << ": " << m.x << ", " << m.y;
      }
    }
  }
}

// The camera gliding back from a close look at the character to the follow camera: while the
// box keeps its size it moves in whole texels, so every point of the ground keeps its place in
// the map's grid and shadow edges stand still; its size steps a few times, one way only.
TEST(SunBox, WhileTheCameraGlidesTheBoxMovesInWholeTexelsAndChangesSizeRarely) {
  constexpr int kMap = 1024, kFrames = 90;
  const Vector3 ground(1.3f, 0, 2.7f);
  float last = 0;
  Vector3 lastTexel(0);
  int sizes = 0, finer = 0;
  for (int f = 0; f <= kFrames; ++f) {
    const float t = static_cast<float>(f) / kFrames;
    const backend::FrameView view = View(glm::mix(Vector3(0, 4, 3), Vector3(0, 9, -12), t),
                                         glm::mix(75.0f, 28.0f, t), glm::mix(180.0f, 0.0f, t));
    const SunBox box = FitSunBox(kToSun, view, kMap, last);
    const Vector3 texel = Vector3(box.lightMatrix * engine::Vector4(ground, 1)) * float(kMap);
    if (box.half == last) {
      const engine::Vector2 moved = engine::Vector2(texel - lastTexel);
      EXPECT_NEAR(moved.x, std::round(moved.x), 2e-3f) << "frame " << f;
      EXPECT_NEAR(moved.y, std::round(moved.y), 2e-3f) << "frame " << f;
    } else {
      EXPECT_GT(box.half, last) << "frame " << f << ": gliding out, the box only grows";
      ++sizes;
    }
    finer += box.half < SunBox::kWidestHalf;
    last = box.half;
    lastTexel = texel;
  }
  EXPECT_GT(finer, 0) << "the close look starts on a finer box";
  EXPECT_LE(sizes, 5);
  EXPECT_EQ(last, SunBox::kWidestHalf) << "and the follow camera ends on the widest";

  // Swaying back and forth over the edge between two sizes, the box keeps one.
  auto above = [](float height) { return View({0, height, 1}, 70, 180); };
  float edge = 3;
  while (edge < 8 && FitSunBox(kToSun, above(edge), kMap, 0).half ==
                         FitSunBox(kToSun, above(edge + 0.01f), kMap, 0).half)
    edge += 0.01f;
  ASSERT_LT(edge, 8) << "no edge between two sizes to sway over";
  float half = FitSunBox(kToSun, above(edge), kMap, 0).half;
  int changes = 0;
  for (int f = 0; f < 40; ++f) {
    const float now = FitSunBox(kToSun, above(edge + (f % 2 ? 0.03f : -0.02f)), kMap, half).half;
    changes += now != half;
    half = now;
  }
  EXPECT_LE(changes, 1);
}

}  // namespace

#include "backend/sdl_gles/shadow_reach.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace {

using backend::PixelRect;
using backend::ShadowReach;
using engine::Matrix4;
using engine::PrimitiveMesh;
using engine::Vector3;

TEST(PixelRectTest, WhatIsLeftOfARectangleCoversEachOfItsOtherPixelsOnce) {
  const PixelRect whole{10, 20, 30, 40};
  const struct {
    PixelRect cut;
    int pieces;
  } cases[] = {
      {{15, 25, 25, 35}, 4},   // inside: bands below and above, sides between
      {{0, 0, 100, 100}, 0},   // covers it
      {{50, 50, 60, 60}, 1},   // apart: all of it is left
      {{0, 30, 100, 100}, 1},  // the top half
      {{25, 0, 100, 100}, 1},  // the right quarter
      {{0, 25, 20, 35}, 3},    // into the left side
      {{}, 1},                 // nothing cut
  };
  for (const auto& c : cases) {
    std::array<PixelRect, 4> rest;
    const int n = backend::Subtract(whole, c.cut, rest);
    EXPECT_EQ(n, c.pieces) << c.cut.x0 << "," << c.cut.y0;
    const PixelRect inside = whole.Intersect(c.cut);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const PixelRect pixel{x, y, x + 1, y + 1};
        int covered = inside.Contains(pixel) && !inside.Empty() ? 1 : 0;
        for (int i = 0; i < n; ++i) covered += rest[static_cast<size_t>(i)].Contains(pixel);
        ASSERT_EQ(covered, whole.Contains(pixel) ? 1 : 0) << x << ", " << y;
      }
  }
}

// A camera 10 up and 10 back looking down at 45 degrees on a 540 x 960 screen, and a sun
// straight overhead whose map covers 48 units around the origin.
class ShadowReachTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 540, kHeight = 960;
  void SetUp() override {
    const Matrix4 projection =
        glm::perspectiveLH_NO(glm::radians(60.0f), float(kWidth) / kHeight, 0.3f, 1000.0f);
    const Matrix4 camera = glm::translate(Matrix4(1.0f), Vector3(0, 10, -10)) *
                           glm::mat4_cast(glm::angleAxis(glm::radians(45.0f), Vector3(1, 0, 0)));
    viewProjection = projection * glm::inverse(camera);
    // Looking down the sun's path: map x = world x, map y = world z, depth = height from 40 down.
    Matrix4 toMap(1.0f);
    toMap[0] = {1.0f / 48, 0, 0, 0};
    toMap[1] = {0, 0, -1.0f / 160, 0};
    toMap[2] = {0, 1.0f / 48, 0, 0};
    toMap[3] = {0.5f, 0.5f, 0.25f, 1};
    light = toMap;
  }
  static Matrix4 Box(Vector3 at, Vector3 size) {
    return glm::scale(glm::translate(Matrix4(1.0f), at), size);
  }
  // Where a world point lands on screen, in pixels.
  glm::ivec2 Pixel(Vector3 p) const {
    const engine::Vector4 clip = viewProjection * engine::Vector4(p, 1);
    return glm::ivec2((glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(kWidth, kHeight));
  }
  static bool Holds(const PixelRect& r, glm::ivec2 p) {
    return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
  }
  void Start(const std::vector<Matrix4>& casters) {
    reach.Begin(light, viewProjection, kWidth, kHeight);
    for (const Matrix4& c : casters) reach.AddCaster(PrimitiveMesh::Cube, c);
    reach.Seal(4.0f / 1024);
  }
  Matrix4 viewProjection{1.0f}, light{1.0f};
  ShadowReach reach;
  const Matrix4 ground = Box({0, -0.5f, 0}, {60, 1, 400});
};

TEST_F(ShadowReachTest, OnTheGroundOnlyThePatchUnderACasterCanBeInShadow) {
  Start({Box({3, 2, 0}, {1.5f, 1, 1.5f})});
  PixelRect whole, reached;
  reach.Measure(PrimitiveMesh::Cube, ground, true, whole, reached);
  EXPECT_EQ(whole, (PixelRect{0, 0, kWidth, kHeight}));
  // The patch under the box, corner to corner, is in; ground a few units off is not.
  for (Vector3 p : {Vector3(2.25f, 0, -0.75f), Vector3(3.75f, 0, 0.75f), Vector3(3, 0, 0)})
    EXPECT_TRUE(Holds(reached, Pixel(p))) << p.x << ", " << p.z;
  for (Vector3 p : {Vector3(-2, 0, 0), Vector3(3, 0, 4), Vector3(3, 0, -4), Vector3(8, 0, 0)})
    EXPECT_FALSE(Holds(reached, Pixel(p))) << p.x << ", " << p.z;
  EXPECT_LT(reached.Area(), whole.Area() / 20);

  // A mesh that reads no shadow (unlit) reaches nothing, whatever it stands in.
  reach.Measure(PrimitiveMesh::Cube, ground, false, whole, reached);
  EXPECT_TRUE(reached.Empty());
  // Above every caster nothing is shaded: a board floating higher than the box.
  reach.Measure(PrimitiveMesh::Cube, Box({3, 5, 0}, {6, 0.2f, 6}), true, whole, reached);
  EXPECT_FALSE(whole.Empty());
  EXPECT_TRUE(reached.Empty());
}

TEST_F(ShadowReachTest, CastersOffTheMapAndMeshesBehindTheCameraReachNothing) {
  // A level's far end is drawn into the shadow pass too, but lies off the map.
  Start({Box({0, 2, 300}, {2, 2, 2}), Box({-80, 2, 0}, {2, 2, 2})});
  EXPECT_FALSE(reach.AnyCaster());
  PixelRect whole, reached;
  reach.Measure(PrimitiveMesh::Cube, ground, true, whole, reached);
  EXPECT_TRUE(reached.Empty());

  Start({Box({3, 2, 0}, {1.5f, 1, 1.5f})});
  reach.Measure(PrimitiveMesh::Cube, Box({0, 10, -30}, {1, 1, 1}), true, whole, reached);
  EXPECT_TRUE(whole.Empty());
  EXPECT_TRUE(reached.Empty());
  // A broken matrix may be anywhere: all of the screen, never nothing.
  Matrix4 broken(1.0f);
  broken[3].x = std::numeric_limits<float>::quiet_NaN();
  reach.Measure(PrimitiveMesh::Cube, broken, true, whole, reached);
  EXPECT_EQ(whole, (PixelRect{0, 0, kWidth, kHeight}));
}

TEST_F(ShadowReachTest, EachMeshsBoxBoundsWhatItDrawsOnScreen) {
  Start({});
  const struct {
    PrimitiveMesh mesh;
    Vector3 top;  // the highest point of the mesh at the origin, unscaled
  } cases[] = {{PrimitiveMesh::Cube, {0.5f, 0.5f, 0.5f}}, {PrimitiveMesh::Cylinder, {0, 1, 0}},
               {PrimitiveMesh::Capsule, {0, 1, 0}},       {PrimitiveMesh::Sphere, {0, 0.5f, 0}},
               {PrimitiveMesh::Cone, {0, 0.5f, 0}},       {PrimitiveMesh::Plane, {5, 0, 5}},
               {PrimitiveMesh::Quad, {0.5f, 0.5f, 0}}};
  const float s = 0.3f;
  for (const auto& c : cases) {
    PixelRect whole, reached;
    reach.Measure(c.mesh, Box({0, 0, 0}, Vector3(s)), true, whole, reached);
    EXPECT_TRUE(Holds(whole, Pixel(c.top * s))) << static_cast<int>(c.mesh);
    EXPECT_TRUE(Holds(whole, Pixel(-c.top * s))) << static_cast<int>(c.mesh);
    // and not much more: the box around the mesh, not the screen
    EXPECT_LT(whole.Area(), kWidth * kHeight / 4) << static_cast<int>(c.mesh);
    EXPECT_TRUE(reached.Empty()) << "no casters";
  }
}

}  // namespace

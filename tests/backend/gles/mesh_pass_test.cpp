// The outlines as they reach the screen: lone bodies against a plain sky, drawn by the real
// renderer on a GL ES context (SDL's off-screen driver, Mesa's software rasteriser here, so no
// multisampling) and read back. Every pixel is sky, body or outline; the outline must close
// round the body with no gap, stay as wide on a slanted side as on an upright one, and draw no
// seam where one part sits on another.
#include "backend/gles/mesh_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "support/offscreen_gl.h"

namespace {

constexpr int kWidth = 270, kHeight = 480;

using engine::Color;
using engine::PrimitiveMesh;
using engine::Vector3;

enum class Seen { Sky, Body, Line };

struct Part {
  PrimitiveMesh mesh;
  Vector3 at, scale;
  float turn = 0;  // degrees about the vertical
};

struct Case {
  const char* name;
  std::vector<Part> parts;
  Vector3 eye, target;
};

class MeshPassTest : public testing_support::OffscreenGlFixture<kWidth, kHeight> {
 protected:
  // The parts in a pale yellow under a light from behind the eye and a strong ambient, so the
  // body stays bright up to its rim; a plain blue sky with no clouds.
  std::vector<Seen> Picture(const Case& c) {
    engine::RenderList list;
    list.camera.valid = true;
    list.camera.position = c.eye;
    const Vector3 forward = glm::normalize(c.target - c.eye);
    list.camera.rotation = glm::quatLookAtLH(forward, Vector3(0, 1, 0));
    list.sky.set = true;
    list.sky.zenith = list.sky.horizon = list.sky.ground = kSky;
    list.sky.clouds = 0;
    list.light.direction = forward;
    list.light.ambient = Color{0.55f, 0.55f, 0.55f, 1};
    list.light.intensity = 0.6f;
    auto look = std::make_shared<engine::Material>();
    look->color = Color{1.0f, 0.85f, 0.3f, 1};
    for (const Part& p : c.parts) {
      engine::MeshDraw d;
      d.mesh = p.mesh;
      d.world = glm::scale(glm::rotate(glm::translate(engine::Matrix4(1.0f), p.at),
                                       glm::radians(p.turn), Vector3(0, 1, 0)),
                           p.scale);
      d.material = look;
      list.meshes.push_back(d);
    }
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(gl_->TakeFrame(list, rgba));
    std::vector<Seen> seen(static_cast<size_t>(kWidth) * kHeight, Seen::Sky);
    for (size_t i = 0; i < seen.size() && i * 4 + 2 < rgba.size(); ++i) {
      const int r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2];
      const float luma = 0.3f * r + 0.59f * g + 0.11f * b;
      if (b > r + 40 && luma > 120)
        seen[i] = Seen::Sky;
      else
        seen[i] = luma < 85 ? Seen::Line : Seen::Body;
    }
    return seen;
  }

  static Seen At(const std::vector<Seen>& s, int x, int y) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return Seen::Sky;
    return s[static_cast<size_t>(y) * kWidth + x];
  }

  static constexpr Color kSky{0.55f, 0.75f, 0.95f, 1};
};

TEST_F(MeshPassTest, TheOutlineClosesRoundEveryBodyEvenlyAndDrawsNoSeamInside) {
  const Vector3 low{0, 1, 0};
  const std::vector<Case> cases = {
      {"cylinder near", {{PrimitiveMesh::Cylinder, low, {2, 1.5f, 2}}}, {0, 6, -9}, low},
      {"cylinder far", {{PrimitiveMesh::Cylinder, low, {2, 1.5f, 2}}}, {0, 20, -45}, low},
      {"cone", {{PrimitiveMesh::Cone, low, {2.5f, 3, 2.5f}}}, {0, 3, -10}, low},
      {"flat cone", {{PrimitiveMesh::Cone, low, {4, 0.8f, 4}}}, {0, 4, -10}, low},
      {"turned box", {{PrimitiveMesh::Cube, low, {2, 3, 1}, 30}}, {0, 5, -10}, low},
      {"sphere", {{PrimitiveMesh::Sphere, low, {3, 3, 3}}}, {0, 4, -12}, low},
      // A hull with its nose on top, as the rocket is built, seen from above and from below.
      {"nose from above",
       {{PrimitiveMesh::Cylinder, {0, 2, 0}, {2, 2, 2}},
        {PrimitiveMesh::Cone, {0, 5, 0}, {2, 2, 2}}},
       {0, 14, -14},
       {0, 3, 0}},
      {"nose from below",
       {{PrimitiveMesh::Cylinder, {0, 2, 0}, {2, 2, 2}},
        {PrimitiveMesh::Cone, {0, 5, 0}, {2, 2, 2}}},
       {0, 1, -16},
       {0, 3.5f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Seen> s = Picture(c);
    int body = 0, gaps = 0, edge = 0, thin = 0, seam = 0, rows = 0;
    int top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (At(s, x, y) != Seen::Body) continue;
        ++body;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        // Closed: sky never touches the body, not even at a corner.
        bool rim = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            gaps += At(s, x + dx, y + dy) == Seen::Sky;
            rim = rim || At(s, x + dx, y + dy) == Seen::Line;
          }
        if (!rim) continue;
        // Even: from each pixel of the body's rim the sky is more than two pixels away, as a
        // line two pixels wide leaves it whichever way the side slants.
        ++edge;
        int nearest = 1000;
        for (int dy = -6; dy <= 6; ++dy)
          for (int dx = -6; dx <= 6; ++dx)
            if (At(s, x + dx, y + dy) == Seen::Sky) nearest = std::min(nearest, dx * dx + dy * dy);
        thin += nearest <= 4;
      }
    ASSERT_GT(body, 400) << "the body is on screen";
    EXPECT_EQ(gaps, 0) << "sky touching the body";
    // The facets of a round body leave a pixel short here and there.
    EXPECT_LE(thin, edge / 20) << "rim pixels with the sky two pixels away or closer, of " << edge;
    // Along each row through the middle of the body nothing dark lies inside it.
    for (int y = top + (bottom - top) / 5; y <= bottom - (bottom - top) / 5; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < kWidth; ++x)
        if (At(s, x, y) == Seen::Body) {
          if (first < 0) first = x;
          last = x;
        }
      if (first < 0) continue;
      ++rows;
      for (int x = first + 4; x <= last - 4; ++x) seam += At(s, x, y) == Seen::Line;
    }
    ASSERT_GT(rows, 10);
    EXPECT_EQ(seam, 0) << "dark pixels inside the body";
  }
}

}  // namespace

#include "backend/gles/shadow_reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "backend/gles/shadow_pass.h"

namespace {

using backend::PixelRect;
using backend::ShadowReach;
using engine::Matrix4;
using engine::PrimitiveMesh;
using engine::Vector3;

// Every pixel of the whole is drawn once: in one band, or in one piece of the rest.
void ExpectEachPixelOnce(const backend::BatchReach& r) {
  std::array<PixelRect, backend::BatchReach::kMaxRest> rest;
  const int n = r.Rest(rest);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      const PixelRect pixel{x, y, x + 1, y + 1};
      int covered = 0;
      for (int i = 0; i < r.bandCount(); ++i) covered += r.band(i).Contains(pixel);
      for (int i = 0; i < n; ++i) covered += rest[static_cast<size_t>(i)].Contains(pixel);
      ASSERT_EQ(covered, r.whole().Contains(pixel) ? 1 : 0) << x << ", " << y;
    }
}

TEST(BatchReachTest, ShadedRectanglesGatherIntoBandsAndTheRestCoversEveryOtherPixelOnce) {
  const PixelRect whole{10, 10, 70, 70};
  const struct {
    std::vector<PixelRect> shaded;
    int maxBands;
    std::vector<PixelRect> bands;
  } cases[] = {
      {{}, 4, {}},
      {{{20, 20, 30, 30}}, 4, {{20, 20, 30, 30}}},
      // overlapping rows, or rows closer than the gap (2), make one band
      {{{20, 20, 30, 30}, {40, 25, 50, 40}, {12, 41, 14, 44}}, 4, {{12, 20, 50, 44}}},
      // apart: a band each, bottom to top whatever the order they came in
      {{{40, 50, 50, 60}, {20, 20, 30, 30}}, 4, {{20, 20, 30, 30}, {40, 50, 50, 60}}},
      // too many: the two closest join
      {{{20, 12, 30, 14}, {20, 30, 30, 32}, {20, 36, 30, 38}},
       2,
       {{20, 12, 30, 14}, {20, 30, 30, 38}}},
      // clipped to the whole, and dropped when outside it
      {{{0, 0, 20, 20}, {0, 75, 80, 80}}, 4, {{10, 10, 20, 20}}},
      {{{0, 0, 80, 80}}, 4, {{10, 10, 70, 70}}},
  };
  for (const auto& c : cases) {
    backend::BatchReach r;
    r.Clear();
    r.AddWhole(whole);
    for (const PixelRect& s : c.shaded) r.AddShaded(s);
    r.Finish(c.maxBands, 2);
    ASSERT_EQ(r.bandCount(), static_cast<int>(c.bands.size())) << c.shaded.size();
    for (int i = 0; i < r.bandCount(); ++i)
      EXPECT_EQ(r.band(i), c.bands[static_cast<size_t>(i)]) << i;
    ExpectEachPixelOnce(r);
  }
}

// An opaque batch's pieces follow the union of its shaded rectangles (edges out to the grid)
// instead of bands of whole rows: a board with shadows along both rims and a patch between
// them is read over the three, not over everything between the rims.
TEST(BatchReachTest, PiecesCoverTheShadedRectanglesOnceEachAndLittleMore) {
  const PixelRect whole{0, 0, 80, 80};
  const struct {
    const char* what;
    std::vector<PixelRect> shaded;
    bool gathered;
    int pieces;
    long area;  // the pieces' pixels
  } cases[] = {
      {"nothing", {}, true, 0, 0},
      {"one patch, out to the grid of 8", {{9, 10, 20, 15}}, true, 1, 16 * 8},
      {"both rims and a patch between",
       {{2, 0, 8, 80}, {72, 0, 78, 80}, {30, 30, 45, 40}},
       true,
       3,
       2 * 8 * 80 + 24 * 16},
      {"overlapping patches make an L, not their square",
       {{0, 0, 40, 8}, {0, 0, 8, 40}},
       true,
       2,
       40 * 8 + 8 * 32},
      {"clipped to the whole", {{-10, -10, 4, 4}, {70, 70, 200, 200}}, true, 2, 8 * 8 + 16 * 16},
      {"too many patches: no pieces, bands instead",
       {{0, 0, 1, 1},
        {10, 10, 11, 11},
        {20, 20, 21, 21},
        {30, 30, 31, 31},
        {40, 40, 41, 41},
        {50, 50, 51, 51},
        {60, 60, 61, 61},
        {70, 70, 71, 71},
        {0, 70, 1, 71},
        {10, 60, 11, 61},
        {20, 50, 21, 51},
        {30, 40, 31, 41},
        {60, 10, 61, 11}},
       false,
       0,
       0},
  };
  for (const auto& c : cases) {
    backend::BatchReach r;
    r.Clear();
    r.AddWhole(whole);
    for (const PixelRect& s : c.shaded) r.AddShaded(s);
    ASSERT_EQ(r.Gather(8), c.gathered) << c.what;
    EXPECT_EQ(r.pieceCount(), c.pieces) << c.what;
    EXPECT_EQ(r.PiecesArea(), c.area) << c.what;
    // Each shaded pixel of the whole is in exactly one piece; no piece leaves the whole.
    for (int y = -2; y < 82; ++y)
      for (int x = -2; x < 82; ++x) {
        const PixelRect pixel{x, y, x + 1, y + 1};
        int in = 0;
        for (int i = 0; i < r.pieceCount(); ++i) in += r.piece(i).Contains(pixel);
        ASSERT_LE(in, 1) << c.what << ": " << x << ", " << y;
        ASSERT_TRUE(in == 0 || whole.Contains(pixel)) << c.what;
        const bool shaded = whole.Contains(pixel) &&
                            std::any_of(c.shaded.begin(), c.shaded.end(),
                                        [&](const PixelRect& s) { return s.Contains(pixel); });
        ASSERT_TRUE(!c.gathered || !shaded || in == 1) << c.what << ": " << x << ", " << y;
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
  // One mesh as a batch: its whole rectangle and its bands.
  backend::BatchReach Measure(const Matrix4& world, bool shaded = true,
                              PrimitiveMesh mesh = PrimitiveMesh::Cube) const {
    backend::BatchReach batch;
    batch.Clear();
    reach.Measure(mesh, world, shaded, batch);
    batch.Finish(backend::BatchReach::kMaxBands, 8);
    return batch;
  }
  static bool InABand(const backend::BatchReach& b, glm::ivec2 p) {
    for (int i = 0; i < b.bandCount(); ++i)
      if (Holds(b.band(i), p)) return true;
    return false;
  }
  Matrix4 viewProjection{1.0f}, light{1.0f};
  ShadowReach reach;
  const Matrix4 ground = Box({0, -0.5f, 0}, {60, 1, 400});
};

TEST_F(ShadowReachTest, OnTheGroundOnlyThePatchesUnderCastersCanBeInShadow) {
  Start({Box({3, 2, 0}, {1.5f, 1, 1.5f}), Box({-4, 1, 12}, {1, 2, 1})});
  backend::BatchReach ground = Measure(this->ground);
  EXPECT_EQ(ground.whole(), (PixelRect{0, 0, kWidth, kHeight}));
  // The patch under each box, corner to corner, is in; the ground between and beside is not.
  for (Vector3 p : {Vector3(2.25f, 0, -0.75f), Vector3(3.75f, 0, 0.75f), Vector3(3, 0, 0),
                    Vector3(-4, 0, 12), Vector3(-4.5f, 0, 11.5f)})
    EXPECT_TRUE(InABand(ground, Pixel(p))) << p.x << ", " << p.z;
  for (Vector3 p : {Vector3(-2, 0, 0), Vector3(3, 0, 6), Vector3(3, 0, -4), Vector3(8, 0, 0)})
    EXPECT_FALSE(InABand(ground, Pixel(p))) << p.x << ", " << p.z;
  EXPECT_EQ(ground.bandCount(), 2);
  EXPECT_LT(ground.ShadedArea(), ground.whole().Area() / 10);

  // A tile under a box is shaded where it lies under it.
  backend::BatchReach tile = Measure(Box({3, 0.1f, 0}, {3, 0.05f, 3}));
  ASSERT_EQ(tile.bandCount(), 1);
  EXPECT_TRUE(Holds(tile.band(0), Pixel({3, 0.1f, 0})));
  // A mesh that reads no shadow (unlit) reaches nothing, whatever it stands in.
  EXPECT_EQ(Measure(this->ground, false).bandCount(), 0);
  // Above every caster nothing is shaded: a board floating higher than both boxes.
  backend::BatchReach above = Measure(Box({0, 5, 6}, {12, 0.2f, 16}));
  EXPECT_FALSE(above.whole().Empty());
  EXPECT_EQ(above.bandCount(), 0);
}

TEST_F(ShadowReachTest, CastersOffTheMapAndMeshesBehindTheCameraReachNothing) {
  // A level's far end is drawn into the shadow pass too, but lies off the map.
  Start({Box({0, 2, 300}, {2, 2, 2}), Box({-80, 2, 0}, {2, 2, 2})});
  EXPECT_FALSE(reach.AnyCaster());
  EXPECT_EQ(Measure(ground).bandCount(), 0);

  Start({Box({3, 2, 0}, {1.5f, 1, 1.5f})});
  backend::BatchReach behind = Measure(Box({0, 10, -30}, {1, 1, 1}));
  EXPECT_TRUE(behind.whole().Empty());
  EXPECT_EQ(behind.bandCount(), 0);
  // A broken matrix may be anywhere: all of the screen, never nothing.
  Matrix4 broken(1.0f);
  broken[3].x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Measure(broken).whole(), (PixelRect{0, 0, kWidth, kHeight}));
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
    const backend::BatchReach r = Measure(Box({0, 0, 0}, Vector3(s)), true, c.mesh);
    EXPECT_TRUE(Holds(r.whole(), Pixel(c.top * s))) << static_cast<int>(c.mesh);
    EXPECT_TRUE(Holds(r.whole(), Pixel(-c.top * s))) << static_cast<int>(c.mesh);
    // and not much more: the box around the mesh, not the screen
    EXPECT_LT(r.whole().Area(), kWidth * kHeight / 4) << static_cast<int>(c.mesh);
    EXPECT_EQ(r.bandCount(), 0) << "no casters";
  }
}

// Under a slanting sun, a long wall's shadow is a thin strip beside it, and a thick ground slab
// takes shadow only on its top: what is marked as shaded is about that, not the square the wall
// fills in the map nor the column of the slab under the shadow.
TEST_F(ShadowReachTest, ASlantingSunsShadowOfALongWallIsAStripBesideIt) {
  const Vector3 toSun = glm::normalize(Vector3(0.6f, 1.0f, -0.5f));
  backend::FrameView view;
  view.width = kWidth;
  view.height = kHeight;
  view.viewProjection = viewProjection;
  view.cameraPosition = {0, 10, -10};
  view.cameraForward = glm::normalize(Vector3(0, -1, 1));
  light = backend::FitSunBox(toSun, view, 1024, 0).lightMatrix;
  const Matrix4 wall = Box({-2, 1, 8}, {0.4f, 2, 24});
  Start({wall});
  for (float thickness : {1.0f, 20.0f}) {
    const backend::BatchReach slab = Measure(Box({0, -thickness / 2, 8}, {40, thickness, 40}));
    // Where the wall's top edge throws its shadow on the ground is marked...
    for (float z : {-3.0f, 2.0f, 8.0f, 14.0f}) {
      const Vector3 top(-2.2f, 2, z);
      EXPECT_TRUE(InABand(slab, Pixel(top - toSun * (2 / toSun.y)))) << thickness << ", " << z;
    }
    // ...and the ground on the sunny side of the wall, a little way off, is not.
    for (float z : {0.0f, 6.0f, 12.0f})
      EXPECT_FALSE(InABand(slab, Pixel({1.5f, 0, z}))) << thickness << ", " << z;
    EXPECT_LT(slab.ShadedArea(), slab.whole().Area() / 3) << thickness;
  }
}

}  // namespace

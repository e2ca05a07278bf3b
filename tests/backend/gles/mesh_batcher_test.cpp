/*
 * Checks how a list of mesh draws is sorted and cut into batches, with no GL context: texture
 * names are resolved by a plain function and only the resulting lists are read. Tests fill
 * `draws`, call Build and then inspect order(), which holds indices into `draws`, and batches(),
 * which are runs over that order. Opaque draws are grouped by mesh, texture, mirroring and level
 * of detail, while see-through ones follow from far to near. The eye sits at z = -10 looking along
 * +Z, so a draw's depth is its z plus 10.
 */
#include "backend/gles/mesh_batcher.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using backend::MeshBatcher;
using engine::MeshDraw;
using engine::PrimitiveMesh;
using engine::Vector3;

// Each call makes a material of its own, so draws share a batch only if the batcher compares what
// materials hold rather than their pointers.
MeshDraw Draw(PrimitiveMesh mesh, Vector3 at, engine::Color color = engine::Color::White(),
              bool transparent = false, std::string texture = {}) {
  MeshDraw d;
  d.mesh = mesh;
  d.world = glm::translate(engine::Matrix4(1.0f), at);
  auto material = std::make_shared<engine::Material>();
  material->color = color;
  material->transparent = transparent;
  material->texture = std::move(texture);
  d.material = std::move(material);
  return d;
}

// The handle is the length of the name: "checker" gives 7 and an empty name gives 0. "missing"
// also gives 0, so a texture that can't be found looks the same as none.
unsigned FakeTexture(const std::string& id) {
  return id == "missing" ? 0u : static_cast<unsigned>(id.size());
}

// gtest constructs a new fixture for each test, so `draws` starts empty every time.
class MeshBatcherTest : public ::testing::Test {
 protected:
  // Leaves out the pixel size argument, which keeps round meshes in full detail, so level of
  // detail can't split batches in tests that call this.
  void Build() { batcher.Build(draws, {0, 0, -10}, {0, 0, 1}, FakeTexture); }
  std::vector<MeshDraw> draws;
  MeshBatcher batcher;
};

TEST_F(MeshBatcherTest, OpaqueDrawsOfOneMeshShareABatchWhateverTheirColour) {
  // Red runs from 0 to 0.99, giving a hundred different colours that must not split the batch.
  for (int i = 0; i < 100; ++i)
    draws.push_back(
        Draw(PrimitiveMesh::Cube, {static_cast<float>(i), 0, 0}, {i / 100.0f, 0.5f, 0.2f, 1}));
  Build();
  ASSERT_EQ(batcher.batches().size(), 1u);
  EXPECT_EQ(batcher.batches()[0].count, 100u);
  EXPECT_EQ(batcher.order().size(), 100u);
}

TEST_F(MeshBatcherTest, MeshTextureAndMirroringSplitBatches) {
  draws.push_back(Draw(PrimitiveMesh::Cube, {0, 0, 0}));
  draws.push_back(Draw(PrimitiveMesh::Sphere, {1, 0, 0}));
  draws.push_back(Draw(PrimitiveMesh::Cube, {2, 0, 0}, engine::Color::White(), false, "checker"));
  draws.push_back(Draw(PrimitiveMesh::Cube, {3, 0, 0}));
  MeshDraw mirrored = Draw(PrimitiveMesh::Cube, {4, 0, 0});
  // A negative scale on one axis turns the triangles' winding round, so this cube can't be drawn
  // with the same front face setting as the others.
  mirrored.world = glm::scale(mirrored.world, Vector3(-1, 1, 1));
  draws.push_back(mirrored);
  draws.push_back(Draw(PrimitiveMesh::Cube, {5, 0, 0}, engine::Color::White(), false,
                       "missing"));  // no texture
  Build();
  // Cubes {0, 3, 5} plain, cube 2 textured, cube 4 mirrored, and the sphere.
  ASSERT_EQ(batcher.batches().size(), 4u);
  EXPECT_EQ(batcher.opaqueBatchCount(), 4u);
  // The counts must add up to the six draws, so a draw lost or put into two batches shows up here.
  size_t total = 0;
  for (const auto& b : batcher.batches()) total += b.count;
  EXPECT_EQ(total, draws.size());
  // Only the first batch is pinned down. The test leaves the order of the other three open.
  const auto& first = batcher.batches()[0];
  EXPECT_EQ(first.mesh, PrimitiveMesh::Cube);
  EXPECT_EQ(first.texture, 0u);
  EXPECT_FALSE(first.mirrored);
  EXPECT_EQ(first.count, 3u);
}

TEST_F(MeshBatcherTest, TransparentDrawsComeLastBackToFrontAndMergeOnlyWithNeighbours) {
  draws.push_back(Draw(PrimitiveMesh::Quad, {0, 0, 5}, {1, 0, 0, 0.5f}, true));    // 0: near
  draws.push_back(Draw(PrimitiveMesh::Cube, {0, 0, 0}));                           // 1: opaque
  draws.push_back(Draw(PrimitiveMesh::Quad, {0, 0, 30}, {0, 1, 0, 0.5f}, true));   // 2: far
  draws.push_back(Draw(PrimitiveMesh::Plane, {0, 0, 20}, {0, 0, 1, 0.5f}, true));  // 3: middle
  draws.push_back(Draw(PrimitiveMesh::Quad, {0, 0, 25}, {0, 1, 0, 0.5f}, true));   // 4: far-ish
  draws.push_back(Draw(PrimitiveMesh::Quad, {0, 0, 8}, {0, 0, 0, 0.0f}, true));    // 5: invisible
  Build();
  // Depths are 15, 40, 30 and 35 for draws 0, 2, 3 and 4, so back to front they read 2, 4, 3, 0
  // after the opaque cube. Draw 5 has zero alpha and is left out altogether.
  ASSERT_EQ(batcher.order(), (std::vector<uint32_t>{1, 2, 4, 3, 0}));
  ASSERT_EQ(batcher.batches().size(), 4u);  // cube | quads 2+4 | plane 3 | quad 0
  EXPECT_EQ(batcher.opaqueBatchCount(), 1u);
  EXPECT_FALSE(batcher.batches()[0].transparent);
  EXPECT_TRUE(batcher.batches()[1].transparent);
  EXPECT_EQ(batcher.batches()[1].count, 2u);
  // `first` is an offset into order(), not into `draws`: one cube, two quads and one plane come
  // before, so the last quad starts at 4.
  EXPECT_EQ(batcher.batches()[3].first, 4u);
}

TEST_F(MeshBatcherTest, ALevelsWorthOfDrawsNeedsFewBatches) {
  const PrimitiveMesh kinds[] = {PrimitiveMesh::Cube,    PrimitiveMesh::Cylinder,
                                 PrimitiveMesh::Sphere,  PrimitiveMesh::Cone,
                                 PrimitiveMesh::Capsule, PrimitiveMesh::Plane};
  // The mesh repeats every 6 draws and the texture every 5. As these share no factor, all 12
  // pairings turn up within 30 draws.
  for (int i = 0; i < 1200; ++i)
    draws.push_back(Draw(kinds[i % 6], {static_cast<float>(i % 7), 0, static_cast<float>(i) * 0.1f},
                         {0.1f * static_cast<float>(i % 10), 0.5f, 0.5f, 1}, false,
                         i % 5 == 0 ? "checker" : ""));
  for (int g = 0; g < 30; ++g)  // gates along the track
    draws.push_back(Draw(PrimitiveMesh::Quad,
                         {g % 2 ? -1.0f : 1.0f, 1, 5.0f * static_cast<float>(g)},
                         {0.2f, 1, 0.3f, 0.5f}, true));
  Build();
  EXPECT_EQ(batcher.opaqueBatchCount(), 12u);  // 6 meshes, with and without the texture
  EXPECT_EQ(batcher.batches().size(), 13u);    // the gates are one mesh, so one sorted run
  EXPECT_EQ(batcher.order().size(), draws.size());
}

TEST_F(MeshBatcherTest, RoundMeshesSmallOnScreenTakeTheirCoarseForm) {
  // 800 pixels per unit at unit depth: a unit-wide body 10 units ahead is 80 pixels wide.
  struct Case {
    PrimitiveMesh mesh;
    Vector3 at, scale;
    // The form expected when Build is told 800 pixels per unit.
    bool coarse;
  };
  // Width in pixels is 800 times the size divided by depth: at z 40 the depth is 50, so one unit
  // covers 16 pixels and four cover 64. Height counts for the sphere but not for the cylinder,
  // whose roundness shows only across its axis. The cases place the switch somewhere between 16
  // and 64 pixels.
  const Case cases[] = {
      {PrimitiveMesh::Capsule, {0, 0, 0}, {1, 1, 1}, false},       // 80 px
      {PrimitiveMesh::Capsule, {0, 0, 40}, {1, 1, 1}, true},       // 16 px
      {PrimitiveMesh::Capsule, {0, 0, 40}, {4, 1, 1}, false},      // 64 px wide
      {PrimitiveMesh::Cylinder, {0, 0, 40}, {1, 20, 1}, true},     // tall, but thin
      {PrimitiveMesh::Sphere, {0, 0, 40}, {1, 4, 1}, false},       // 64 px tall
      {PrimitiveMesh::Cone, {0, 0, 190}, {1, 1, 1}, true},         // 4 px
      {PrimitiveMesh::Cube, {0, 0, 190}, {1, 1, 1}, false},        // boxes have one form
      {PrimitiveMesh::Capsule, {0, 0, -10.2f}, {1, 1, 1}, false},  // at or behind the camera
  };
  for (const Case& c : cases) {
    draws.assign(1, Draw(c.mesh, c.at));
    // The scale is applied on the right of the translation, so the body grows about its own centre
    // and its depth stays as given.
    draws[0].world = glm::scale(draws[0].world, c.scale);
    // The same batcher is built again and again, so finding one batch also shows that Build drops
    // the previous result.
    batcher.Build(draws, {0, 0, -10}, {0, 0, 1}, FakeTexture, 800.0f);
    ASSERT_EQ(batcher.batches().size(), 1u);
    EXPECT_EQ(batcher.batches()[0].coarse, c.coarse)
        << static_cast<int>(c.mesh) << " at z " << c.at.z << " scaled " << c.scale.x;
    batcher.Build(draws, {0, 0, -10}, {0, 0, 1}, FakeTexture);  // no screen size: full detail
    EXPECT_FALSE(batcher.batches()[0].coarse);
  }
  // A near and a far capsule of one look are drawn in two batches.
  draws = {Draw(PrimitiveMesh::Capsule, {0, 0, 0}), Draw(PrimitiveMesh::Capsule, {0, 0, 60})};
  // The depths are 10 and 70, so the capsules are 80 and about 11 pixels wide, on either side of
  // the switch.
  batcher.Build(draws, {0, 0, -10}, {0, 0, 1}, FakeTexture, 800.0f);
  ASSERT_EQ(batcher.batches().size(), 2u);
  EXPECT_NE(batcher.batches()[0].coarse, batcher.batches()[1].coarse);
}

}  // namespace

/*
 * Builds primitive meshes in memory and checks their geometry against a table of expected vertex
 * counts, bounds and volumes. The parameterised test runs once per table row, in full or coarse
 * form. It measures the bounding box first, because the winding and volume checks both work from
 * the centre of that box. Flat sheets enclose nothing and have no outside, so a separate test pins
 * which way they face.
 */
#include "backend/gles/primitive_meshes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using backend::BuildPrimitive;
using backend::MeshData;
using engine::PrimitiveMesh;
using engine::Vector3;

Vector3 Pos(const MeshData& m, uint16_t i) {
  const auto& p = m.vertices[i].position;
  return {p[0], p[1], p[2]};
}

// One row of the table, handed to the test by GetParam().
struct Case {
  PrimitiveMesh mesh;
  // Also ends the generated test's name, so it must be unique within the table and hold only
  // characters gtest accepts there; the coarse rows therefore have names of their own.
  const char* name;
  // Compared exactly, so changing how finely a mesh is divided means changing this number too.
  size_t vertices;
  Vector3 min, max;
  float volume;  // enclosed volume for closed meshes (0 for sheets)
  // Flat facets inside a curved surface enclose a little less than the true solid. Curved rows
  // therefore allow some slack, while boxes and twelve-sided solids are held almost exactly.
  float volumeTolerance;
  bool coarse = false;  // the form drawn when small on screen
};

class PrimitiveMeshTest : public ::testing::TestWithParam<Case> {};

TEST_P(PrimitiveMeshTest, HasTheDocumentedSizeUnitNormalsAndOutwardWinding) {
  const Case& c = GetParam();
  MeshData m = BuildPrimitive(c.mesh, c.coarse);
  EXPECT_EQ(m.vertices.size(), c.vertices);
  ASSERT_FALSE(m.indices.empty());
  // The loop below reads indices in threes, so a leftover one or two would take it past the end.
  ASSERT_EQ(m.indices.size() % 3, 0u);

  // Starts inside out, so the first vertex replaces both corners.
  Vector3 lo(1e9f), hi(-1e9f);
  for (const auto& v : m.vertices) {
    Vector3 n{v.normal[0], v.normal[1], v.normal[2]};
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    lo = glm::min(lo, Vector3(v.position[0], v.position[1], v.position[2]));
    hi = glm::max(hi, Vector3(v.position[0], v.position[1], v.position[2]));
  }
  // Ties the size the engine reports to the mesh really built. Checking both +half and -half also
  // requires the box to be centred on the origin.
  const Vector3 half = engine::PrimitiveHalfSize(c.mesh);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(lo[k], c.min[k], 1e-4f) << "axis " << k;
    EXPECT_NEAR(hi[k], c.max[k], 1e-4f) << "axis " << k;
    EXPECT_NEAR(half[k], c.max[k], 1e-4f) << "axis " << k;
    EXPECT_NEAR(-half[k], c.min[k], 1e-4f) << "axis " << k;
  }

  // Every primitive is convex, so an outward triangle faces away from the centre of its box,
  // and (for closed ones) the signed volume of the surface is the solid's volume.
  Vector3 centre = (lo + hi) * 0.5f;
  double volume = 0;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    ASSERT_LT(m.indices[i + 2], m.vertices.size());
    Vector3 a = Pos(m, m.indices[i]), b = Pos(m, m.indices[i + 1]), d = Pos(m, m.indices[i + 2]);
    // The cross product points to the side from which a, b, d run counter-clockwise in
    // right-handed axes, and its length is twice the triangle's area.
    Vector3 face = glm::cross(b - a, d - a);
    // A triangle with no area has no direction to test, so one collapsed at a pole or tip fails
    // here.
    ASSERT_GT(glm::length(face), 0.0f);
    Vector3 centroid = (a + b + d) / 3.0f;
    // A sheet's centre lies in its own plane, so this product would be zero for it and could never
    // pass.
    if (m.closed) {
      EXPECT_GT(glm::dot(face, centroid - centre), 0.0f) << "triangle " << i / 3;
    }
    // Adds the signed volume of the tetrahedron from the centre to this triangle. For the unit
    // cube each of the 12 triangles has area 0.5 at distance 0.5, giving 1/12, and together they
    // make 1. A triangle wound the wrong way subtracts its share.
    volume += glm::dot(a - centre, glm::cross(b - centre, d - centre)) / 6.0;
  }
  // The flag comes from the mesh, not from the table. A solid marked open by mistake still fails,
  // since its volume is far from zero.
  if (m.closed) {
    EXPECT_NEAR(volume, c.volume, c.volumeTolerance);
  } else {
    EXPECT_NEAR(volume, 0.0, 1e-6);
  }
}

constexpr float kPi = 3.14159265f;
// The volumes follow from a radius of 0.5. The sphere is 4/3 π r³ = π/6, and the capsule adds a
// cylinder of height 1, π/4. The cylinder is 2 high, giving π/2, and the cone is a third of π/4. A
// regular twelve-sided polygon in that circle has area 12 × ½ × 0.25 × sin 30° = 0.75, so the
// coarse cylinder holds 0.75 × 2 = 1.5 and the coarse cone 0.75 / 3 = 0.25.
INSTANTIATE_TEST_SUITE_P(
    AllMeshes, PrimitiveMeshTest,
    ::testing::Values(Case{PrimitiveMesh::Cube,
                           "Cube",
                           24,
                           {-0.5f, -0.5f, -0.5f},
                           {0.5f, 0.5f, 0.5f},
                           1.0f,
                           1e-5f},
                      Case{PrimitiveMesh::Sphere,
                           "Sphere",
                           594,
                           {-0.5f, -0.5f, -0.5f},
                           {0.5f, 0.5f, 0.5f},
                           kPi / 6,
                           0.02f},
                      Case{PrimitiveMesh::Capsule,
                           "Capsule",
                           594,
                           {-0.5f, -1, -0.5f},
                           {0.5f, 1, 0.5f},
                           kPi / 6 + kPi / 4,
                           0.03f},
                      Case{PrimitiveMesh::Cylinder,
                           "Cylinder",
                           134,
                           {-0.5f, -1, -0.5f},
                           {0.5f, 1, 0.5f},
                           kPi / 2,
                           0.02f},
                      Case{PrimitiveMesh::Cone,
                           "Cone",
                           99,
                           {-0.5f, -0.5f, -0.5f},
                           {0.5f, 0.5f, 0.5f},
                           kPi / 12,
                           0.01f},
                      Case{PrimitiveMesh::Plane, "Plane", 4, {-5, 0, -5}, {5, 0, 5}, 0, 0},
                      Case{
                          PrimitiveMesh::Quad, "Quad", 4, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0, 0},
                      // Twelve sides around: a little less volume, the same size and winding.
                      Case{PrimitiveMesh::Sphere,
                           "CoarseSphere",
                           104,
                           {-0.5f, -0.5f, -0.5f},
                           {0.5f, 0.5f, 0.5f},
                           kPi / 6,
                           0.07f,
                           true},
                      Case{PrimitiveMesh::Capsule,
                           "CoarseCapsule",
                           104,
                           {-0.5f, -1, -0.5f},
                           {0.5f, 1, 0.5f},
                           kPi / 6 + kPi / 4,
                           0.1f,
                           true},
                      Case{PrimitiveMesh::Cylinder,
                           "CoarseCylinder",
                           54,
                           {-0.5f, -1, -0.5f},
                           {0.5f, 1, 0.5f},
                           1.5f,  // a twelve-sided prism
                           1e-4f,
                           true},
                      Case{PrimitiveMesh::Cone,
                           "CoarseCone",
                           39,
                           {-0.5f, -0.5f, -0.5f},
                           {0.5f, 0.5f, 0.5f},
                           0.25f,  // a twelve-sided pyramid
                           1e-4f,
                           true},
                      Case{PrimitiveMesh::Cube,
                           "CoarseCube",
                           24,
                           {-0.5f, -0.5f, -0.5f},
                           {0.5f, 0.5f, 0.5f},
                           1.0f,
                           1e-5f,
                           true}),
    [](const auto& param) { return std::string(param.param.name); });

// The outward check above is skipped for open meshes, so a sheet flipped over would pass there and
// is caught only here.
TEST(PrimitiveMeshes, SheetsFaceTheDocumentedWay) {
  MeshData plane = BuildPrimitive(PrimitiveMesh::Plane);
  MeshData quad = BuildPrimitive(PrimitiveMesh::Quad);
  EXPECT_FALSE(plane.closed);
  EXPECT_FALSE(quad.closed);
  // Takes the direction from the winding of the first triangle, not from the stored normals.
  auto faceOf = [](const MeshData& m) {
    Vector3 a = Pos(m, m.indices[0]), b = Pos(m, m.indices[1]), c = Pos(m, m.indices[2]);
    return glm::normalize(glm::cross(b - a, c - a));
  };
  EXPECT_NEAR(faceOf(plane).y, 1.0f, 1e-5f);
  EXPECT_NEAR(faceOf(quad).z, -1.0f, 1e-5f);  // towards a camera looking along +Z
}

}  // namespace

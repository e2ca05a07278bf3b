// Which meshes the sun's shadow map leaves out as flat: boards and grounds lying down.
#include "backend/gles/shadow_pass.h"

#include <gtest/gtest.h>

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

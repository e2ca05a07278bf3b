// Geometry of the primitive meshes, generated once on the CPU and uploaded by the renderer.
//
// Sizes (object space, left-handed, +Y up, +Z forward), chosen to match how scenes are authored:
//   Cube      1 x 1 x 1, centred
//   Sphere    diameter 1, centred
//   Cylinder  diameter 1, height 2 (y from -1 to 1), with caps
//   Cone      base diameter 1 at y = -0.5, apex at y = 0.5, with a base cap
//   Capsule   diameter 1, height 2 overall (hemispheres of radius 0.5 at y = +-0.5)
//   Plane     10 x 10 in XZ, facing +Y
//   Quad      1 x 1 in XY, facing -Z (towards a camera that looks along +Z)
// Every triangle is wound so that cross(b - a, c - a) points out of the surface. The boxes these
// fill are engine::PrimitiveHalfSize (engine/render_list.h), which the mesh test holds them to.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render_list.h"

namespace backend {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
  bool closed = true;  // false for one-sided sheets (plane, quad), which are drawn from both sides
};

// `coarse`: the round meshes (sphere, capsule, cylinder, cone) with 12 segments around instead
// of 32, for things too small on screen to show the difference; the others are the same.
MeshData BuildPrimitive(engine::PrimitiveMesh mesh, bool coarse = false);
bool HasCoarseForm(engine::PrimitiveMesh mesh);

inline constexpr int kPrimitiveCount = 7;
// Round meshes narrower than this on screen are drawn in their coarse form: a 12-sided outline
// strays from the circle by under a pixel there.
inline constexpr float kCoarseBelowPixels = 56.0f;

}  // namespace backend

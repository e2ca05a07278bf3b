/*
 * Generates the vertex and index lists of the primitive shapes. BuildPrimitive chooses the level
 * of detail, wraps a fresh MeshData in a Builder and passes it to one shape function, which adds
 * vertices and joins them by the indices it gets back. Winding is settled in one place:
 * Builder::Triangle checks each face against its vertices' normals. Shape functions may therefore
 * list corners in either direction, but must supply normals that point outwards.
 */
#include "backend/gles/primitive_meshes.h"

#include <cmath>

#include "engine/mathf.h"

namespace backend {

namespace {

using engine::Vector3;
constexpr float kTau = 2.0f * engine::Mathf::PI;

// Holds only a reference, so the MeshData must outlive it. A triangle's vertices have to be added
// first, because Triangle reads their positions and normals back.
class Builder {
 public:
  explicit Builder(MeshData& mesh) : mesh_(mesh) {}

  // Accepts a normal of any length except zero. Indices are 16 bits wide, so a mesh must stay
  // within 65536 vertices; the fine sphere has 18 rings of 33, which is 594.
  uint16_t Vertex(Vector3 p, Vector3 n, float u, float v) {
    n = glm::normalize(n);
    mesh_.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, v}});
    return static_cast<uint16_t>(mesh_.vertices.size() - 1);
  }

  // Adds a triangle, turning it so that it faces along its vertices' normals.
  void Triangle(uint16_t a, uint16_t b, uint16_t c) {
    Vector3 pa = P(a), pb = P(b), pc = P(c);
    Vector3 face = glm::cross(pb - pa, pc - pa);
    // The squared length is tested, so this drops faces whose cross product is shorter than 1e-7.
    if (glm::dot(face, face) < 1e-14f) return;  // degenerate (pole of a sphere)
    Vector3 normal = N(a) + N(b) + N(c);
    // Swapping two corners reverses the face. The sum of the three normals stands for the outer
    // side even on curved surfaces, where they differ.
    if (glm::dot(face, normal) < 0) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

  // The corners must go round the edge in order, since the quad is split along the line from a to
  // c.
  void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

 private:
  Vector3 P(uint16_t i) const {
    const auto& v = mesh_.vertices[i];
    return {v.position[0], v.position[1], v.position[2]};
  }
  Vector3 N(uint16_t i) const {
    const auto& v = mesh_.vertices[i];
    return {v.normal[0], v.normal[1], v.normal[2]};
  }
  MeshData& mesh_;
};

void Cube(Builder& b) {
  const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector3& n : axes) {
    // `u` must not be parallel to `n`, or the cross product would be zero. For n = (0, 1, 0), u is
    // (1, 0, 0) and v becomes (0, 0, -1).
    Vector3 u = std::abs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    Vector3 v = glm::cross(n, u);
    Vector3 c = n * 0.5f;
    uint16_t i0 = b.Vertex(c - u * 0.5f - v * 0.5f, n, 0, 0);
    uint16_t i1 = b.Vertex(c + u * 0.5f - v * 0.5f, n, 1, 0);
    uint16_t i2 = b.Vertex(c + u * 0.5f + v * 0.5f, n, 1, 1);
    uint16_t i3 = b.Vertex(c - u * 0.5f + v * 0.5f, n, 0, 1);
    b.Quad(i0, i1, i2, i3);
  }
}

// A sphere of radius 0.5 whose upper and lower halves are pulled apart by `stretch` (a capsule
// when stretch > 0). The equator ring is doubled so the straight part gets its own vertices.
void RoundBody(Builder& b, int segments, int rings, float stretch) {
  std::vector<uint16_t> previous, current;
  auto ring = [&](float phi, float yOffset, float v) {
    current.clear();
    // The loop includes s == segments: the last vertex repeats the first one's position with u = 1
    // instead of 0, so the picture does not run backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
      float theta = kTau * static_cast<float>(s) / static_cast<float>(segments);
      Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      current.push_back(b.Vertex(n * 0.5f + Vector3{0, yOffset, 0}, n,
                                 static_cast<float>(s) / static_cast<float>(segments), v));
    }
  };
  // Joins the ring just made to the one before it, then keeps it as the next `previous`. The first
  // call finds no previous ring and only stores.
  auto stitch = [&] {
    if (!previous.empty())
      for (int s = 0; s < segments; ++s)
        b.Quad(previous[s], previous[s + 1], current[s + 1], current[s]);
    previous.swap(current);
  };
  // `rings` must be even for this ring to be the equator. Both loops visit it: with a stretch of 1
  // the two copies lie at y = 0.5 and y = -0.5 and form the straight wall; with 0 they coincide
  // and Triangle drops the band between them.
  int half = rings / 2;
  for (int r = 0; r <= half; ++r) {
    float phi = engine::Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
    ring(phi, stretch * 0.5f, 1.0f - static_cast<float>(r) / static_cast<float>(rings));
    stitch();
  }
  for (int r = half; r <= rings; ++r) {
    float phi = engine::Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
    ring(phi, -stretch * 0.5f, 1.0f - static_cast<float>(r) / static_cast<float>(rings));
    stitch();
  }
}

// A fan around a centre vertex. It has its own rim vertices because its flat normal differs from
// that of the side it closes, which keeps the edge sharp.
void Disc(Builder& b, int segments, float y, float radius, Vector3 normal) {
  uint16_t centre = b.Vertex({0, y, 0}, normal, 0.5f, 0.5f);
  uint16_t last = 0;
  for (int s = 0; s <= segments; ++s) {
    float theta = kTau * static_cast<float>(s) / static_cast<float>(segments);
    float c = std::cos(theta), sn = std::sin(theta);
    uint16_t i = b.Vertex({c * radius, y, sn * radius}, normal, 0.5f + c * 0.5f, 0.5f + sn * 0.5f);
    if (s > 0) b.Triangle(centre, last, i);
    last = i;
  }
}

void Cylinder(Builder& b, int segments) {
  uint16_t lastTop = 0, lastBottom = 0;
  for (int s = 0; s <= segments; ++s) {
    float u = static_cast<float>(s) / static_cast<float>(segments);
    float theta = kTau * u;
    Vector3 n{std::cos(theta), 0, std::sin(theta)};
    uint16_t top = b.Vertex(n * 0.5f + Vector3{0, 1, 0}, n, u, 1);
    uint16_t bottom = b.Vertex(n * 0.5f - Vector3{0, 1, 0}, n, u, 0);
    if (s > 0) b.Quad(lastBottom, bottom, top, lastTop);
    lastTop = top;
    lastBottom = bottom;
  }
  Disc(b, segments, 1.0f, 0.5f, {0, 1, 0});
  Disc(b, segments, -1.0f, 0.5f, {0, -1, 0});
}

void Cone(Builder& b, int segments) {
  // Side normals lean up by the slope (radius 0.5 over height 1).
  const float slope = 0.5f;
  uint16_t lastBase = 0;
  for (int s = 0; s <= segments; ++s) {
    float u = static_cast<float>(s) / static_cast<float>(segments);
    float theta = kTau * u;
    // The side runs from (0.5, -0.5) to (0, 0.5), a direction of (-0.5, 1). Its dot product with
    // the normal (1, 0.5) is zero, so the normal is perpendicular to the side; Vertex scales it to
    // unit length.
    Vector3 n{std::cos(theta), slope, std::sin(theta)};
    uint16_t base = b.Vertex({std::cos(theta) * 0.5f, -0.5f, std::sin(theta) * 0.5f}, n, u, 0);
    if (s > 0) {
      // One apex vertex per side triangle, with the normal of the middle of that side.
      float mid = kTau * (static_cast<float>(s) - 0.5f) / static_cast<float>(segments);
      uint16_t apex = b.Vertex({0, 0.5f, 0}, {std::cos(mid), slope, std::sin(mid)}, u, 1);
      b.Triangle(lastBase, base, apex);
    }
    lastBase = base;
  }
  Disc(b, segments, -0.5f, 0.5f, {0, -1, 0});
}

// A square centred on the origin, spanned by the unit vectors `u` and `v`, with `n` deciding which
// side its triangles face.
void Sheet(Builder& b, Vector3 u, Vector3 v, Vector3 n, float size) {
  float h = size * 0.5f;
  uint16_t i0 = b.Vertex(-u * h - v * h, n, 0, 0);
  uint16_t i1 = b.Vertex(u * h - v * h, n, 1, 0);
  uint16_t i2 = b.Vertex(u * h + v * h, n, 1, 1);
  uint16_t i3 = b.Vertex(-u * h + v * h, n, 0, 1);
  b.Quad(i0, i1, i2, i3);
}

}  // namespace

// Keep in step with BuildPrimitive: these are the shapes whose builders take `segments`.
bool HasCoarseForm(engine::PrimitiveMesh mesh) {
  using engine::PrimitiveMesh;
  return mesh == PrimitiveMesh::Sphere || mesh == PrimitiveMesh::Capsule ||
         mesh == PrimitiveMesh::Cylinder || mesh == PrimitiveMesh::Cone;
}

MeshData BuildPrimitive(engine::PrimitiveMesh mesh, bool coarse) {
  MeshData data;
  Builder b(data);
  using engine::PrimitiveMesh;
  // There are half as many rings as segments, so steps are equal both ways: 360 / 32 and 180 / 16
  // are both 11.25 degrees, and 30 degrees in the coarse form. Both ring counts are even, as
  // RoundBody needs.
  const int segments = coarse ? 12 : 32, rings = coarse ? 6 : 16;
  switch (mesh) {
    case PrimitiveMesh::Cube:
      Cube(b);
      break;
    case PrimitiveMesh::Sphere:
      RoundBody(b, segments, rings, 0.0f);
      break;
    case PrimitiveMesh::Capsule:
      RoundBody(b, segments, rings, 1.0f);
      break;
    case PrimitiveMesh::Cylinder:
      Cylinder(b, segments);
      break;
    case PrimitiveMesh::Cone:
      Cone(b, segments);
      break;
    case PrimitiveMesh::Plane:
      Sheet(b, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 10.0f);
      data.closed = false;
      break;
    case PrimitiveMesh::Quad:
      Sheet(b, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1.0f);
      data.closed = false;
      break;
  }
  return data;
}

}  // namespace backend

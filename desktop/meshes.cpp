/*
 * Generates the vertex and index lists of a box, sphere, capsule and cylinder. Each maker appends
 * vertices through one helper and passes their indices to quad or triangle, which decide the
 * winding from the vertex normals, so callers may list corners in either direction round a face.
 * Sphere and capsule share one ring generator; the capsule differs only in its doubled equator and
 * cap signs.
 */
#include "desktop/meshes.h"

#include <cmath>

namespace desktop {

namespace {

using eng::Vector3;

// Where a vertex ends up on a capsule whose caps have moved apart; for every
// other mesh, its position.
Vector3 stretched(const MeshVertex& v) { return v.position + Vector3{0, v.cap, 0}; }

// Adds a triangle wound counter-clockwise about `outward`; degenerate ones
// (at the poles of a sphere) are dropped.
void triangle(Mesh& m, std::uint16_t a, std::uint16_t b, std::uint16_t c, Vector3 outward) {
  // The two equator rings of a capsule lie at the same place until the caps part. Measured
  // unstretched, the wall between them would have no area and be dropped below.
  const Vector3 pa = stretched(m.vertices[a]), pb = stretched(m.vertices[b]), pc = stretched(m.vertices[c]);
  Vector3 n = eng::cross(pb - pa, pc - pa);
  if (n.sqrLength() < 1e-12f) return;
  // Swapping two corners reverses the winding, so the triangle faces the way its normals point.
  if (eng::dot(n, outward) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

// The corners must follow one another round the face, as the split runs along the diagonal from a
// to c.
void quad(Mesh& m, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  Vector3 outward = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal + m.vertices[d].normal;
  triangle(m, a, b, c, outward);
  triangle(m, a, c, d, outward);
}

// Indices are 16 bits wide, so a mesh can hold at most 65536 vertices; a 24 by 16 sphere has 25 *
// 17 = 425.
std::uint16_t vertex(Mesh& m, Vector3 p, Vector3 n, float cap = 0) {
  m.vertices.push_back({p, n, cap});
  return static_cast<std::uint16_t>(m.vertices.size() - 1);
}

// Latitude rings from the top pole (ring 0) to the bottom (ring `rings`);
// `splitEquator` doubles the equator ring so a capsule's caps can part there.
Mesh sphere(int segments, int rings, bool splitEquator) {
  Mesh m;
  std::vector<int> ringStart;
  for (int i = 0; i <= rings; ++i) {
    float theta = eng::kPi * static_cast<float>(i) / static_cast<float>(rings);
    // With 16 rings, ring 8 is the equator and is written twice, first for the upper cap and then
    // for the lower.
    int copies = (splitEquator && i * 2 == rings) ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
      float cap = 0;
      if (splitEquator) cap = (i * 2 < rings || (i * 2 == rings && copy == 0)) ? 1.0f : -1.0f;
      ringStart.push_back(static_cast<int>(m.vertices.size()));
      // The first point of a ring is repeated at its end, so the quads below can use j + 1 without
      // wrapping.
      for (int j = 0; j <= segments; ++j) {
        float phi = 2 * eng::kPi * static_cast<float>(j) / static_cast<float>(segments);
        Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        vertex(m, n * 0.5f, n, cap);
      }
    }
  }
  // Joins each ring to the next, including the two equator copies, whose quads become the straight
  // wall of the capsule.
  for (std::size_t r = 0; r + 1 < ringStart.size(); ++r)
    for (int j = 0; j < segments; ++j) {
      auto at = [&](std::size_t ring, int seg) { return static_cast<std::uint16_t>(ringStart[ring] + seg); };
      quad(m, at(r, j), at(r + 1, j), at(r + 1, j + 1), at(r, j + 1));
    }
  return m;
}

}  // namespace

// Each face has its own four vertices, 24 in all, because corners shared between faces could not
// keep flat normals.
Mesh makeBox() {
  Mesh m;
  const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vector3 n : normals) {
    // Two axes spanning the face.
    Vector3 u = std::abs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    Vector3 v = eng::cross(n, u);
    Vector3 c = n * 0.5f;
    std::uint16_t a = vertex(m, c - u * 0.5f - v * 0.5f, n);
    std::uint16_t b = vertex(m, c + u * 0.5f - v * 0.5f, n);
    std::uint16_t d = vertex(m, c + u * 0.5f + v * 0.5f, n);
    std::uint16_t e = vertex(m, c - u * 0.5f + v * 0.5f, n);
    quad(m, a, b, d, e);
  }
  return m;
}

Mesh makeSphere(int segments, int rings) { return sphere(segments, rings, false); }

// An odd ring count has no ring at the equator to split, so it is rounded up: 15 becomes 16.
Mesh makeCapsule(int segments, int rings) { return sphere(segments, rings + (rings % 2), true); }

Mesh makeCylinder(int segments) {
  Mesh m;
  for (int j = 0; j < segments; ++j) {
    auto at = [&](int k) {
      // The modulo brings the last edge back to angle 0 exactly, leaving no rounding gap at the
      // seam.
      float phi = 2 * eng::kPi * static_cast<float>(k % segments) / static_cast<float>(segments);
      return Vector3{std::cos(phi), 0, std::sin(phi)};
    };
    Vector3 n0 = at(j), n1 = at(j + 1);
    std::uint16_t a = vertex(m, n0 * 0.5f + Vector3{0, 0.5f, 0}, n0);
    std::uint16_t b = vertex(m, n0 * 0.5f - Vector3{0, 0.5f, 0}, n0);
    std::uint16_t c = vertex(m, n1 * 0.5f - Vector3{0, 0.5f, 0}, n1);
    std::uint16_t d = vertex(m, n1 * 0.5f + Vector3{0, 0.5f, 0}, n1);
    quad(m, a, b, c, d);
  }
  // The caps need their own rim vertices, since their normals point along y while those of the
  // side point outwards.
  for (float y : {0.5f, -0.5f}) {
    Vector3 n{0, y * 2, 0};
    std::uint16_t centre = vertex(m, {0, y, 0}, n);
    std::uint16_t first = static_cast<std::uint16_t>(m.vertices.size());
    for (int j = 0; j < segments; ++j) {
      float phi = 2 * eng::kPi * static_cast<float>(j) / static_cast<float>(segments);
      vertex(m, {0.5f * std::cos(phi), y, 0.5f * std::sin(phi)}, n);
    }
    for (int j = 0; j < segments; ++j)
      triangle(m, centre, static_cast<std::uint16_t>(first + j), static_cast<std::uint16_t>(first + (j + 1) % segments), n);
  }
  return m;
}

}  // namespace desktop

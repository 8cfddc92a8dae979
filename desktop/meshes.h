// The primitive meshes every Shape is drawn with, built once at start-up. Each
// fits the unit box [-0.5, 0.5]³ in the engine frame and is scaled per instance.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/math.h"

namespace desktop {

struct MeshVertex {
  eng::Vector3 position;
  eng::Vector3 normal;
  // Capsules only: +1 for the upper cap, -1 for the lower; the vertex shader
  // moves the caps apart so that they stay round at any height.
  float cap = 0;
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;  // triangles, counter-clockwise about the outward normal
};

Mesh makeBox();
Mesh makeSphere(int segments = 24, int rings = 16);
// A sphere of diameter 1 cut at the equator; the vertex shader stretches it.
Mesh makeCapsule(int segments = 24, int rings = 16);
Mesh makeCylinder(int segments = 24);

}  // namespace desktop

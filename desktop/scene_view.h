// What one frame of the 3D view consists of, gathered from the world without
// touching OpenGL: the camera, the light and the shown shapes as instances.
#pragma once

#include <array>
#include <vector>

#include "platform/math/math.h"

namespace eng {
class World;
}

namespace desktop {

inline constexpr int kShapeKinds = 4;  // eng::Shape::Kind: box, sphere, capsule, cylinder

// One shape as the vertex shader reads it (per-instance attributes, tightly packed).
struct ShapeInstance {
  float position[3];  // world position of the shape's centre
  float rotation[4];  // world rotation (x, y, z, w)
  float size[3];      // extents in world units; for a capsule (diameter, 2 × radius, diameter)
  float stretch;      // capsules: how far each cap moves from the centre, else 0
  float color[4];
};
static_assert(sizeof(ShapeInstance) == 15 * sizeof(float));

struct CameraView {
  eng::Vector3 position{0, 1, -10};
  eng::Quaternion rotation;
  float fieldOfView = 60;
  float nearClip = 0.1f;
  float farClip = 200;
  eng::Vector3 background{0.55f, 0.7f, 0.85f};
};

struct LightView {
  eng::Vector3 direction;  // the way the light travels, unit length
  eng::Vector3 color{1, 1, 1};
  float intensity = 1;
};

struct SceneView {
  CameraView camera;
  LightView light;
  // Opaque shapes by kind: those casting shadows, and those that do not.
  std::array<std::vector<ShapeInstance>, kShapeKinds> opaque;
  std::array<std::vector<ShapeInstance>, kShapeKinds> shadowless;
  // Blended shapes, with their kind, sorted far to near from the camera.
  struct Blended {
    int kind;
    float depth;
    ShapeInstance instance;
  };
  std::vector<Blended> blended;
  // Bounds of the shapes casting shadows, for fitting the shadow map.
  eng::Vector3 boundsMin, boundsMax;
  bool empty = true;

  // Keeps the vectors' storage so that steady frames allocate nothing.
  void clear();
};

// Fills `out` with the world's shown shapes, the light and the view of
// eng::mainCamera (a default view when the scene has no camera).
void gatherScene(const eng::World& world, SceneView& out);

// The light's direction when the scene has no Light: from above, a little
// from the front left, so boxes show three shades.
eng::Vector3 defaultLightDirection();

}  // namespace desktop

// What the renderer draws: primitive shapes with colours, the camera and lights.
#pragma once

#include <string>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace eng {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

// A primitive drawn at its object's transform, offset and sized in local space.
class Shape : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule, Cylinder };
  Kind kind() const;
  std::string shape = "box";  // box, sphere, capsule, cylinder
  Vector3 size = Vector3::one();
  Vector3 center;
  Vector3 color = {0.8f, 0.8f, 0.8f};
  float alpha = 1;
  // Off for shapes that should not darken what lies below them (a ceiling lit from above).
  bool castShadows = true;
};

class Camera : public Component {
 public:
  float fieldOfView = 60;
  float nearClip = 0.1f;
  float farClip = 200;
  Vector3 background = {0.55f, 0.7f, 0.85f};
};

// The camera the game sees through: on the shown object tagged "MainCamera",
// otherwise the first shown camera; null when there is none.
Camera* mainCamera(const World& world);

class Light : public Component {
 public:
  Vector3 color = Vector3::one();
  float intensity = 1;
};

}  // namespace eng

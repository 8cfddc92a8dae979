/*
 * Turns a shape's text into its kind, picks the camera to see through, and registers the visual
 * components with the names by which their fields are reached.
 */
#include "platform/scene/visuals.h"

#include "platform/scene/engine_types.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace eng {

Shape::Kind Shape::kind() const {
  if (shape == "sphere") return Kind::Sphere;
  if (shape == "capsule") return Kind::Capsule;
  if (shape == "cylinder") return Kind::Cylinder;
  // Text that matches none of the above, including other letter cases, falls back to a box.
  return Kind::Box;
}

Camera* mainCamera(const World& world) {
  Camera* first = nullptr;
  for (const auto& obj : world.objects()) {
    if (obj->destroying() || !obj->shown()) continue;
    auto* cam = obj->getComponent<Camera>();
    if (!cam || !cam->enabled()) continue;
    // A tagged camera wins even if an untagged one came earlier in the object list, so the loop
    // cannot stop at the first. A disabled one has already been passed over.
    if (obj->tag == "MainCamera") return cam;
    if (!first) first = cam;
  }
  return first;
}

void registerVisualTypes(Registry& reg) {
  reg.define<Shape>("Shape")
      .field("shape", &Shape::shape)
      .field("size", &Shape::size)
      .field("center", &Shape::center)
      .field("color", &Shape::color)
      .field("alpha", &Shape::alpha)
      .field("castShadows", &Shape::castShadows);
  reg.define<Camera>("Camera")
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("background", &Camera::background);
  reg.define<Light>("Light").field("color", &Light::color).field("intensity", &Light::intensity);
}

}  // namespace eng

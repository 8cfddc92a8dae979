// How the boss walks: on the ground plane as the main camera sees it.
#pragma once

#include "platform/math/math.h"
#include "platform/scene/ref.h"
#include "platform/scene/transform.h"

namespace eng {
class Camera;
class World;
}  // namespace eng

namespace game {

class Walk {
 public:
  void startUp(eng::World& world, eng::Transform& own);
  // The walk for a stick deflection; not normalised, so a half-deflected stick walks at
  // half speed. Without a camera both camera vectors read as zero and nothing moves.
  eng::Vector3 direction(float h, float v);

  // --- state, under the names the driver reads ---
  eng::Vector3 target;  // kept for its name (the driver reads it); no rule uses it
  eng::Vector3 cameraForward;
  eng::Vector3 moveForward;
  eng::Ref<eng::Camera> cam;
  eng::Ref<eng::Transform> tr;
};

}  // namespace game

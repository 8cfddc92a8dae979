// Rigid bodies, colliders, contact dispatch and line casts (Bullet behind it).
#pragma once

#include <memory>

namespace eng {

class World;

class Physics {
 public:
  explicit Physics(World& world);
  ~Physics();
  // One fixed step: kinematic bodies follow their transforms, the simulation steps,
  // dynamic bodies write back, then contact and trigger messages go out.
  void fixedStep(float dt);
  // The scene was (re)built: layers and matrix are in place.
  void sceneLoaded();

 private:
  World& world_;
};

}  // namespace eng

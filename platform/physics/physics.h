// Rigid bodies, colliders, contact dispatch and line casts (Bullet behind it).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/math/math.h"

class btDiscreteDynamicsWorld;

namespace eng {

class Scene;
class Collider;
class Rigidbody;
class Joint;

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
};

class Physics {
 public:
  explicit Physics(Scene& scene);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // One fixed step: kinematic bodies follow their transforms, the simulation steps,
  // dynamic bodies write back, then contact and trigger messages go out.
  void fixedStep(float dt);
  // The scene was (re)built: layers and matrix are in place.
  void sceneLoaded();

  // Nearest solid collider on a layer of `layerMask` along the segment; triggers
  // are never hit. Fills `hit` when given.
  bool lineCast(Vector3 from, Vector3 to, std::uint32_t layerMask, RaycastHit* hit = nullptr);

  Vector3 gravity() const;
  void setGravity(Vector3 g);

  // The Bullet world behind the module, as the last step left it: the benchmarks copy
  // its bodies into a bare world of their own to compare steps.
  const btDiscreteDynamicsWorld& bulletWorld() const;

  // --- used by the components: they join in awake and leave in onDestroy ---
  void add(Collider& c);
  void remove(Collider& c);
  void add(Rigidbody& b);
  void remove(Rigidbody& b);
  void add(Joint& j);
  void remove(Joint& j);
  Vector3 velocity(const Rigidbody& b) const;
  void setVelocity(Rigidbody& b, Vector3 v);
  Vector3 angularVelocity(const Rigidbody& b) const;
  void setAngularVelocity(Rigidbody& b, Vector3 w);
  void addImpulse(Rigidbody& b, Vector3 impulse);
  void setRotation(Rigidbody& b, Quaternion q);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng

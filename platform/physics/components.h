// Colliders and rigid bodies as the scene and the game see them. The Bullet
// objects behind them live in the physics module and are never seen here.
#pragma once

#include <cstdint>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace eng {

class Rigidbody;

class Collider : public Component {
 public:
  Vector3 center;  // offset in the object's local space
  bool isTrigger = false;

  // The body this collider belongs to: the nearest on its own object or an ancestor.
  Rigidbody* attachedRigidbody() const;

  void awake() override;
  void onDestroy() override;

  // Physics-side handle; owned by the physics module.
  void* backend = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vector3 size = Vector3::one();
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
};

// Along local Y (direction 1) unless told otherwise: 0 = X, 1 = Y, 2 = Z.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
};

class Rigidbody : public Component {
 public:
  float mass = 1;
  bool isKinematic = false;
  bool useGravity = true;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  float drag = 0;
  float angularDrag = 0.05f;

  Vector3 velocity() const;
  void setVelocity(Vector3 v);
  Vector3 angularVelocity() const;
  // Velocity change = impulse / mass.
  void addImpulse(Vector3 impulse);
  // Turns the body (and its object) at once.
  void setRotation(Quaternion q);
  void setKinematic(bool k) { isKinematic = k; }

  void awake() override;
  void onDestroy() override;

  void* backend = nullptr;
};

}  // namespace eng

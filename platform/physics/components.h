// Colliders, rigid bodies and joints as the scene and the game see them. The Bullet
// objects behind them live in the physics module and are never seen here.
//
// Everything here is plain data that the physics step reads each fixed step: changing
// a field (isTrigger, size, isKinematic, useGravity, mass...) or enabling/disabling a
// collider takes effect at the next step.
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

// Along local Y (direction 1) unless told otherwise: 0 = X, 1 = Y, 2 = Z. The height
// includes both end caps.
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
  // Fractions of linear and angular velocity lost per second (0..1).
  float drag = 0;
  float angularDrag = 0.05f;

  // Velocity of the centre of mass, metres per second.
  Vector3 velocity() const;
  void setVelocity(Vector3 v);
  // Radians per second about each world axis.
  Vector3 angularVelocity() const;
  void setAngularVelocity(Vector3 w);
  // Velocity change = impulse / mass. Kinematic bodies ignore it.
  void addImpulse(Vector3 impulse);
  // Turns the body (and its object) at once.
  void setRotation(Quaternion q);
  void setKinematic(bool k) { isKinematic = k; }

  void awake() override;
  void onDestroy() override;

  void* backend = nullptr;
};

// A joint ties the body on its own object to `connectedBody` (or to the world when
// that is empty). Its rest pose is the pose of the two bodies when the joint is first
// built, at the physics step after its creation.
class Joint : public Component {
 public:
  Ref<Rigidbody> connectedBody;
  Vector3 anchor;                  // in this object's local space
  Vector3 axis = Vector3::right();  // in this object's local space
  bool enableCollision = false;    // whether the two joined bodies still collide

  void awake() override;
  void onDestroy() override;

  void* backend = nullptr;
};

// Turns about `axis` only, between the limits (degrees).
class HingeJoint : public Joint {
 public:
  bool useLimits = true;
  float lowLimit = -45;
  float highLimit = 45;
};

// A ball joint: `axis` may swing inside a cone and twist about itself. The swing
// limits are the cone's half-angles toward `swingAxis` and toward the axis
// perpendicular to both; all limits in degrees.
class ConeTwistJoint : public Joint {
 public:
  Vector3 swingAxis = Vector3::up();
  float twistLimit = 20;
  float swingLimit1 = 45;
  float swingLimit2 = 45;
};

}  // namespace eng

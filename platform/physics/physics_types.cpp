/*
 * Tells the type registry the names and fields of the physics components. registerPhysicsTypes
 * defines the concrete types one after another. For colliders and joints it goes through a helper
 * that first adds the fields inherited from Collider or Joint, then hands back the builder so that
 * the type's own fields are chained onto it.
 */
#include "platform/physics/components.h"
#include "platform/scene/engine_types.h"
#include "platform/scene/registry.h"

namespace eng {

namespace {

// The registry wants members of the class it describes; base members convert.
template <class T, class M, class Base>
M T::*member(M Base::*m) {
  // Even when written as &BoxCollider::center, a pointer to an inherited member has the type of a
  // Collider member, so the class has to be changed by a cast. T is named by the caller; M and
  // Base are deduced.
  return static_cast<M T::*>(m);
}

template <class T>
TypeBuilder<T> collider(Registry& reg, const char* name) {
  TypeBuilder<T> b = reg.define<T>(name);
  b.field("center", member<T>(&Collider::center)).field("isTrigger", member<T>(&Collider::isTrigger));
  return b;
}

template <class T>
TypeBuilder<T> joint(Registry& reg, const char* name) {
  TypeBuilder<T> b = reg.define<T>(name);
  b.field("connectedBody", member<T>(&Joint::connectedBody))
      .field("anchor", member<T>(&Joint::anchor))
      .field("axis", member<T>(&Joint::axis))
      .field("enableCollision", member<T>(&Joint::enableCollision));
  return b;
}

}  // namespace

void registerPhysicsTypes(Registry& reg) {
  // The strings are given apart from the C++ members: renaming a member does not rename its field
  // in the registry.
  collider<BoxCollider>(reg, "BoxCollider").field("size", &BoxCollider::size);
  collider<SphereCollider>(reg, "SphereCollider").field("radius", &SphereCollider::radius);
  collider<CapsuleCollider>(reg, "CapsuleCollider")
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
  reg.define<Rigidbody>("Rigidbody")
      .field("mass", &Rigidbody::mass)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("useGravity", &Rigidbody::useGravity)
      .field("freezeRotationX", &Rigidbody::freezeRotationX)
      .field("freezeRotationY", &Rigidbody::freezeRotationY)
      .field("freezeRotationZ", &Rigidbody::freezeRotationZ)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .method("setKinematic", &Rigidbody::setKinematic);
  joint<HingeJoint>(reg, "HingeJoint")
      .field("useLimits", &HingeJoint::useLimits)
      .field("lowLimit", &HingeJoint::lowLimit)
      .field("highLimit", &HingeJoint::highLimit);
  joint<ConeTwistJoint>(reg, "ConeTwistJoint")
      .field("swingAxis", &ConeTwistJoint::swingAxis)
      .field("twistLimit", &ConeTwistJoint::twistLimit)
      .field("swingLimit1", &ConeTwistJoint::swingLimit1)
      .field("swingLimit2", &ConeTwistJoint::swingLimit2);
}

}  // namespace eng

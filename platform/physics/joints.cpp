// Joints, the hinges and cones that ragdolls are made of: a Bullet constraint between a
// body and its connected body (or the world), built once both are in Bullet.
#include <cstdio>
#include <memory>

#include "platform/physics/components.h"
#include "platform/physics/physics_impl.h"
#include "platform/scene/scene.h"

namespace eng {

void Physics::Impl::removeJointsOf(const BodyRec& b) {
  // The world keeps a bare pointer to the constraint, so it is removed there before being freed.
  // The record stays, and syncJoint() can build the joint again.
  for (auto& j : joints)
    if (j->constraint && (j->a == &b || j->b == &b)) {
      dyn.removeConstraint(j->constraint.get());
      j->constraint.reset();
    }
}

void Physics::Impl::syncJoint(JointRec& jr) {
  Joint& j = *jr.j;
  const bool want = j.isActiveAndEnabled();
  if (!want) {
    if (jr.constraint) {
      dyn.removeConstraint(jr.constraint.get());
      jr.constraint.reset();
    }
    return;
  }
  // A built constraint is left alone: a new anchor, axis or limit counts only once it has been
  // dropped and rebuilt.
  if (jr.constraint) return;
  Rigidbody* own = j.gameObject().getComponent<Rigidbody>();
  Rigidbody* other = j.connectedBody.get();
  // Settled at the first enabled try, so that a partner lost later is not mistaken for a joint to
  // the world.
  if (!jr.tried) jr.wantsConnected = other != nullptr;
  jr.tried = true;
  if (!own || !own->backend || own == other) {
    if (!jr.warned)
      std::fprintf(stderr, "physics: joint on \"%s\" has %s; it does nothing\n", j.gameObject().path().c_str(),
                   own == other && own ? "its own body as connectedBody" : "no Rigidbody on its object");
    jr.warned = true;
    return;
  }
  if (jr.wantsConnected && !other) return;  // its partner is gone
  BodyRec* a = static_cast<BodyRec*>(own->backend);
  BodyRec* b = other ? static_cast<BodyRec*>(other->backend) : nullptr;
  // Not an error: the joint stays unbuilt, and a later call tries again.
  if (!a->inWorld || (other && (!b || !b->inWorld))) return;

  const Transform& t = j.transform();
  const Quaternion r = t.rotation();
  // The anchor is local to the object: at position (0,2,0) with scale 2 and no rotation, (0,0.5,0)
  // becomes (0,3,0) in the world.
  const btVector3 anchor = toBt(t.position() + r * scale(t.lossyScale(), j.anchor));
  btVector3 ax = toBt((r * j.axis).normalized());
  if (ax.fuzzyZero()) ax = toBt(r * Vector3::right());
  btVector3 x, y, z;
  const bool cone = dynamic_cast<const ConeTwistJoint*>(&j) != nullptr;
  if (cone) {
    // Bullet twists about the frame's X and swings toward Y and Z.
    x = ax;
    const btVector3 s = toBt(r * static_cast<const ConeTwistJoint&>(j).swingAxis);
    // Takes out the part of the swing axis along the twist axis: x (1,0,0) and s (1,1,0) leave
    // (0,1,0). If the two are parallel almost nothing is left to normalize, so any perpendicular
    // serves.
    y = s - x * x.dot(s);
    if (y.length2() < 1e-8f)
      btPlaneSpace1(x, y, z);
    else
      y.normalize();
    z = x.cross(y);
  } else {
    // Bullet hinges about the frame's Z.
    z = ax;
    btPlaneSpace1(z, x, y);
  }
  // The constructor takes rows, so this order puts the axes in the columns.
  const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  const btTransform frame(basis, anchor);
  // Both frames describe the same world frame, so the bodies' pose at building time is the joint's
  // zero angle. fb is used only when there is a second body.
  const btTransform fa = a->body->getWorldTransform().inverse() * frame;
  const btTransform fb = b ? b->body->getWorldTransform().inverse() * frame : frame;

  constexpr float d2r = kDeg2Rad;
  if (cone) {
    const auto& cj = static_cast<const ConeTwistJoint&>(j);
    auto c = b ? std::make_unique<btConeTwistConstraint>(*a->body, *b->body, fa, fb)
               : std::make_unique<btConeTwistConstraint>(*a->body, fa);
    // Limits are half-angles either way from zero, so the sign is dropped: -30 degrees gives about
    // 0.524 radians.
    c->setLimit(std::fabs(cj.swingLimit1) * d2r, std::fabs(cj.swingLimit2) * d2r, std::fabs(cj.twistLimit) * d2r);
    jr.constraint = std::move(c);
  } else {
    const auto& hj = static_cast<const HingeJoint&>(j);
    auto h = b ? std::make_unique<btHingeConstraint>(*a->body, *b->body, fa, fb)
               : std::make_unique<btHingeConstraint>(*a->body, fa);
    // Without this call Bullet's hinge turns freely.
    if (hj.useLimits) h->setLimit(hj.lowLimit * d2r, hj.highLimit * d2r);
    jr.constraint = std::move(h);
  }
  jr.a = a;
  jr.b = b;
  // Bullet's flag disables collision between the linked bodies, hence the negation.
  dyn.addConstraint(jr.constraint.get(), !j.enableCollision);
}

void Physics::add(Joint& j) {
  auto r = std::make_unique<JointRec>();
  r->j = &j;
  // Only the record is made here; syncJoint() builds the constraint later.
  j.backend = r.get();
  impl_->joints.push_back(std::move(r));
}

void Physics::remove(Joint& j) {
  Impl& m = *impl_;
  auto* r = static_cast<JointRec*>(j.backend);
  if (!r) return;
  // Must come before eraseRec(), which frees the constraint along with its record.
  if (r->constraint) m.dyn.removeConstraint(r->constraint.get());
  Impl::eraseRec(m.joints, r);
  j.backend = nullptr;
}

void Joint::awake() { scene().physics().add(*this); }
void Joint::onDestroy() { scene().physics().remove(*this); }

}  // namespace eng

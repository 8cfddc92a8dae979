// The reference of the physics benchmarks: a bare Bullet world holding copies of the
// bodies, collision objects and joints the physics module has built, stepped with
// nothing around it (no comparing with the scene, no writing back, no contacts read).
//
// The copies share the module's shapes (so compounds and their children are the same
// objects), take over every setting a step reads (mass, inertia, damping, factors,
// friction, flags, activation, sleeping thresholds, gravity, continuous detection,
// broadphase groups) and the module's overlap filter together with the user pointers it
// reads, so that the same pairs are considered; the world gets the same solver settings.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/physics/physics.h"

namespace bench {

class BarePhysics {
 public:
  explicit BarePhysics(const eng::Physics& physics)
      : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
    const btDiscreteDynamicsWorld& from = physics.bulletWorld();
    btOverlappingPairCache* pairs = const_cast<btDiscreteDynamicsWorld&>(from).getPairCache();
    broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(pairs->getOverlapFilterCallback());
    world_.setGravity(from.getGravity());
    world_.getSolverInfo() = const_cast<btDiscreteDynamicsWorld&>(from).getSolverInfo();
    world_.setSynchronizeAllMotionStates(from.getSynchronizeAllMotionStates());

    const btCollisionObjectArray& objects = from.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      const btCollisionObject* o = objects[i];
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      const int group = proxy ? proxy->m_collisionFilterGroup : btBroadphaseProxy::DefaultFilter;
      const int mask = proxy ? proxy->m_collisionFilterMask : btBroadphaseProxy::AllFilter;
      if (const btRigidBody* b = btRigidBody::upcast(o)) {
        btRigidBody& copy = copyBody(*b);
        world_.addRigidBody(&copy, group, mask);
        copy.setGravity(b->getGravity());  // addRigidBody gives the world's unless disabled
        copyOf_[o] = &copy;
      } else {
        auto copy = std::make_unique<btCollisionObject>();
        copy->setCollisionShape(const_cast<btCollisionShape*>(o->getCollisionShape()));
        copyCommon(*o, *copy);
        world_.addCollisionObject(copy.get(), group, mask);
        copyOf_[o] = copy.get();
        objects_.push_back(std::move(copy));
      }
    }
    for (int i = 0; i < from.getNumConstraints(); ++i) copyConstraint(*from.getConstraint(i));
  }

  ~BarePhysics() {
    for (auto& c : constraints_) world_.removeConstraint(c.get());
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }
  BarePhysics(const BarePhysics&) = delete;
  BarePhysics& operator=(const BarePhysics&) = delete;

  // One fixed step, as the module steps: no substeps.
  void step(float dt) { world_.stepSimulation(dt, 0); }

  btDiscreteDynamicsWorld& world() { return world_; }
  // The copy of one of the module's objects.
  const btCollisionObject* copyOf(const btCollisionObject* original) const {
    auto it = copyOf_.find(original);
    return it == copyOf_.end() ? nullptr : it->second;
  }
  int bodies() const { return static_cast<int>(bodies_.size()); }
  int objects() const { return static_cast<int>(objects_.size()); }
  int joints() const { return static_cast<int>(constraints_.size()); }

 private:
  // As the module's bodies: kinematic ones are moved through their motion state, the
  // pose Bullet writes back is ignored (read from the body instead).
  struct Motion : btMotionState {
    explicit Motion(const btTransform& p) : pose(p) {}
    void getWorldTransform(btTransform& t) const override { t = pose; }
    void setWorldTransform(const btTransform&) override {}
    btTransform pose;
  };

  static void copyCommon(const btCollisionObject& o, btCollisionObject& c) {
    c.setWorldTransform(o.getWorldTransform());
    c.setInterpolationWorldTransform(o.getInterpolationWorldTransform());
    c.setInterpolationLinearVelocity(o.getInterpolationLinearVelocity());
    c.setInterpolationAngularVelocity(o.getInterpolationAngularVelocity());
    c.setCollisionFlags(o.getCollisionFlags());
    c.setUserPointer(o.getUserPointer());
    c.setFriction(o.getFriction());
    c.setRollingFriction(o.getRollingFriction());
    c.setSpinningFriction(o.getSpinningFriction());
    c.setRestitution(o.getRestitution());
    c.setContactProcessingThreshold(o.getContactProcessingThreshold());
    c.setCcdMotionThreshold(o.getCcdMotionThreshold());
    c.setCcdSweptSphereRadius(o.getCcdSweptSphereRadius());
    c.setDeactivationTime(o.getDeactivationTime());
    c.forceActivationState(o.getActivationState());
  }

  btRigidBody& copyBody(const btRigidBody& b) {
    const btScalar inverseMass = b.getInvMass();
    const btScalar mass = inverseMass > 0 ? 1 / inverseMass : 0;
    const btVector3 inv = b.getInvInertiaDiagLocal();
    const btVector3 inertia(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0,
                            inv.z() > 0 ? 1 / inv.z() : 0);
    btTransform pose = b.getWorldTransform();
    if (const btMotionState* m = b.getMotionState()) m->getWorldTransform(pose);
    motions_.push_back(std::make_unique<Motion>(pose));
    btRigidBody::btRigidBodyConstructionInfo info(mass, b.getMotionState() ? motions_.back().get() : nullptr,
                                                  const_cast<btCollisionShape*>(b.getCollisionShape()), inertia);
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody& c = *bodies_.back();
    copyCommon(b, c);
    c.setFlags(b.getFlags());
    c.setDamping(b.getLinearDamping(), b.getAngularDamping());
    c.setSleepingThresholds(b.getLinearSleepingThreshold(), b.getAngularSleepingThreshold());
    c.setLinearFactor(b.getLinearFactor());
    c.setAngularFactor(b.getAngularFactor());
    c.setLinearVelocity(b.getLinearVelocity());
    c.setAngularVelocity(b.getAngularVelocity());
    c.updateInertiaTensor();
    return c;
  }

  btRigidBody& bodyFor(const btRigidBody& original) {
    if (&original == &btTypedConstraint::getFixedBody()) return btTypedConstraint::getFixedBody();
    auto it = copyOf_.find(&original);
    if (it == copyOf_.end()) throw std::runtime_error("a joint holds a body that is not in the world");
    return *btRigidBody::upcast(const_cast<btCollisionObject*>(it->second));
  }

  void copyConstraint(const btTypedConstraint& j) {
    btRigidBody& a = bodyFor(j.getRigidBodyA());
    btRigidBody& b = bodyFor(j.getRigidBodyB());
    const bool alone = &b == &btTypedConstraint::getFixedBody();
    std::unique_ptr<btTypedConstraint> copy;
    switch (j.getConstraintType()) {
      case HINGE_CONSTRAINT_TYPE: {
        const auto& h = static_cast<const btHingeConstraint&>(j);
        auto c = alone ? std::make_unique<btHingeConstraint>(a, h.getAFrame())
                       : std::make_unique<btHingeConstraint>(a, b, h.getAFrame(), h.getBFrame());
        if (h.hasLimit())
          c->setLimit(h.getLowerLimit(), h.getUpperLimit(), h.getLimitSoftness(), h.getLimitBiasFactor(),
                      h.getLimitRelaxationFactor());
        copy = std::move(c);
        break;
      }
      case CONETWIST_CONSTRAINT_TYPE: {
        const auto& k = static_cast<const btConeTwistConstraint&>(j);
        auto c = alone ? std::make_unique<btConeTwistConstraint>(a, k.getAFrame())
                       : std::make_unique<btConeTwistConstraint>(a, b, k.getAFrame(), k.getBFrame());
        c->setLimit(k.getSwingSpan1(), k.getSwingSpan2(), k.getTwistSpan(), k.getLimitSoftness(), k.getBiasFactor(),
                    k.getRelaxationFactor());
        c->setDamping(k.getDamping());
        copy = std::move(c);
        break;
      }
      default:
        throw std::runtime_error("the bare world cannot copy a joint of Bullet type " +
                                 std::to_string(static_cast<int>(j.getConstraintType())));
    }
    copy->setEnabled(j.isEnabled());
    copy->setBreakingImpulseThreshold(j.getBreakingImpulseThreshold());
    // The module asks Bullet to skip contacts between the joined bodies unless the
    // joint says otherwise; Bullet records that on the bodies.
    const bool skipContacts = !alone && !j.getRigidBodyA().checkCollideWith(&j.getRigidBodyB());
    world_.addConstraint(copy.get(), skipContacts);
    constraints_.push_back(std::move(copy));
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  std::vector<std::unique_ptr<Motion>> motions_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints_;
  std::unordered_map<const btCollisionObject*, btCollisionObject*> copyOf_;
};

}  // namespace bench

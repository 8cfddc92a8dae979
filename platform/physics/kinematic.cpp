// Kinematic bodies' velocities and static colliders' boxes before a step.
//
// Bullet works each kinematic body's velocities out from the body's
// last two poses (btRigidBody::saveKinematicState); a body standing still, whose velocities
// are still what the last working-out from that same pose gave, would get the very same
// bits again, so it is left as it is. Everything is compared as bytes: what is skipped
// is exactly what the call would have written.
#include <cstring>

#include "platform/physics/physics_impl.h"

namespace eng {

namespace {

template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

btTransform motionPose(const btRigidBody& b) {
  btTransform t = b.getWorldTransform();
  if (const btMotionState* m = b.getMotionState()) m->getWorldTransform(t);
  return t;
}

bool atRest(const btRigidBody& b, const KinematicRest& r, btScalar step, const btTransform& pose) {
  return r.valid && sameBits(r.step, step) && sameBits(r.pose, pose) && sameBits(b.getWorldTransform(), pose) &&
         sameBits(b.getInterpolationWorldTransform(), pose) && sameBits(b.getLinearVelocity(), r.linear) &&
         sameBits(b.getAngularVelocity(), r.angular) && sameBits(b.getInterpolationLinearVelocity(), r.linear) &&
         sameBits(b.getInterpolationAngularVelocity(), r.angular);
}

}  // namespace

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  // Bullet's tests. Bullet walks every collision object, in case a body turned kinematic
  // after it joined as static; here a body that changes kind joins again, so every
  // kinematic body is among the non-static ones. Each body's working-out touches only
  // that body, so the order is free.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
    const Proxy* p = proxyOf(body);
    BodyRec* rec = p ? p->body : nullptr;
    if (!rec) {
      body->saveKinematicState(timeStep);
      continue;
    }
    const btTransform pose = motionPose(*body);
    if (atRest(*body, rec->rest, timeStep, pose)) continue;
    const bool still = sameBits(body->getInterpolationWorldTransform(), pose);
    body->saveKinematicState(timeStep);
    rec->rest = {pose, body->getLinearVelocity(), body->getAngularVelocity(), timeStep, still && timeStep != 0};
  }
}

void DynamicsWorld::updateBodyAabb(BodyRec& b) {
  btRigidBody& body = *b.body;
  updateSingleAabb(&body);
  b.boxPose = body.getWorldTransform();
  b.boxShape = body.getCollisionShape();
  b.boxMoves = b.childMoves;
  // A box too large to be sane takes the body out of the simulation instead of reaching the broadphase.
  b.boxKnown = body.getActivationState() != DISABLE_SIMULATION;
}

void DynamicsWorld::updateOwnAabb(ColliderRec& r) {
  updateSingleAabb(r.own.get());
  r.boxPose = r.own->getWorldTransform();
  r.boxKnown = true;
}

// Every step Bullet works out the box of every object afresh and hands it to the
// broadphase. A static collider's box is a function of its pose and shape alone; its
// shape stays as built and only a sync moves it (and notes the box then), so while its
// pose is bit for bit the one of the box the broadphase holds, that box is handed over
// again as it is: the broadphase gets the same call with the same bytes.
void DynamicsWorld::updateAabbs() {
  // The module's broadphase (physics.cpp).
  auto* broadphase = static_cast<btDbvtBroadphase*>(getBroadphase());
  for (int i = 0; i < m_collisionObjects.size(); i++) {
    btCollisionObject* o = m_collisionObjects[i];
    if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
    const Proxy* p = proxyOf(o);
    ColliderRec* r = p && !p->body ? p->single : nullptr;
    if (r && r->boxKnown && o->isStaticObject() && sameBits(o->getWorldTransform(), r->boxPose)) {
      btBroadphaseProxy* h = o->getBroadphaseHandle();
      if (handBoxAgain(*broadphase, h)) continue;
      const btVector3 min = h->m_aabbMin, max = h->m_aabbMax;
      broadphase->setAabb(h, min, max, m_dispatcher1);
    } else if (r) {
      updateOwnAabb(*r);
    } else if (BodyRec* b = p && !p->single ? p->body : nullptr) {
      // A kinematic body's box, likewise, while its pose, its shape and the poses of its
      // colliders within it are as they were.
      if (b->boxKnown && o->isKinematicObject() && sameBits(o->getWorldTransform(), b->boxPose) &&
          o->getCollisionShape() == b->boxShape && b->childMoves == b->boxMoves) {
        btBroadphaseProxy* h = o->getBroadphaseHandle();
        if (handBoxAgain(*broadphase, h)) continue;
        const btVector3 min = h->m_aabbMin, max = h->m_aabbMax;
        broadphase->setAabb(h, min, max, m_dispatcher1);
      } else {
        updateBodyAabb(*b);
      }
    } else {
      updateSingleAabb(o);
    }
  }
}

}  // namespace eng

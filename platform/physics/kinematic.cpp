// Kinematic bodies' velocities before a step. Bullet works each one out from the body's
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
  // Bullet's own loop and tests, in its order.
  for (int i = 0; i < m_collisionObjects.size(); i++) {
    btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
    if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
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

}  // namespace eng

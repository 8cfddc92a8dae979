// Continuous detection: fast small bodies sweep a sphere along their path, and the
// contacts Bullet predicts for them are dropped before the touching pairs are read.
#include "platform/physics/physics_impl.h"

namespace eng {

void DynamicsWorld::dropPredictiveContacts() { releasePredictiveContacts(); }

void sweepWhenFast(btRigidBody& body, int shapes, float smallestExtent) {
  body.setCcdMotionThreshold(shapes > 0 ? smallestExtent * 0.5f : 0);
  body.setCcdSweptSphereRadius(shapes > 0 ? smallestExtent * 0.5f : 0);
}

}  // namespace eng

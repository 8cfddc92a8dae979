// Which collider pairs Bullet may consider (the broadphase filter and the compounds'
// child filter), and which of them touch after a step: read from the contact manifolds
// and handed to the ContactTracker, which sends the messages.
#include "platform/physics/components.h"
#include "platform/physics/physics_impl.h"

namespace eng {

namespace {

// A manifold point counts as touching up to this separation (metres).
constexpr float kTouchDistance = 0.01f;

bool proxiesMeet(const Proxy& x, const Proxy& y) {
  if (!x.layerBits || !y.layerBits) return false;
  if (x.body && x.body == y.body) return false;
  if (!x.body && !y.body) return false;  // static never meets static
  if (!x.trigger && !y.trigger && !x.dynamic && !y.dynamic) return false;
  return (x.meetMask & y.layerBits) != 0;
}

}  // namespace

bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const Proxy* x = proxyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const Proxy* y = proxyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  return x && y && proxiesMeet(*x, *y);
}

bool childShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* a = static_cast<const ColliderRec*>(s0->getUserPointer());
  const auto* b = static_cast<const ColliderRec*>(s1->getUserPointer());
  return !a || !b || layersMeet(*a, *b);
}

ContactSide Physics::Impl::sideOf(ColliderRec& r) {
  return {r.c, r.body ? &r.body->rb->gameObject() : nullptr};
}

void Physics::Impl::collectPairs() {
  contacts.beginStep();
  std::uint64_t lastA = 0, lastB = 0;
  for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const Proxy* p0 = proxyOf(m->getBody0());
    const Proxy* p1 = proxyOf(m->getBody1());
    if (!p0 || !p1) continue;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > kTouchDistance) continue;
      ColliderRec* a = colliderAt(*p0, pt.m_index0);
      ColliderRec* b = colliderAt(*p1, pt.m_index1);
      if (!a || !b || a == b) continue;
      if (a->id > b->id) std::swap(a, b);
      if (a->id == lastA && b->id == lastB) continue;
      if (!mayPair(*a, *b)) continue;
      contacts.add(ContactPair{a->id, b->id, a->trigger || b->trigger, sideOf(*a), sideOf(*b)});
      lastA = a->id;
      lastB = b->id;
    }
  }
  contacts.holdGaps([](const ContactPair& p) {
    const auto* a = static_cast<const ColliderRec*>(p.a.collider->backend);
    const auto* b = static_cast<const ColliderRec*>(p.b.collider->backend);
    btVector3 aMin, aMax, bMin, bMax;
    return a && b && !a->trigger && !b->trigger && mayPair(*a, *b) && heldAabb(*a, aMin, aMax) &&
           heldAabb(*b, bMin, bMax) && TestAabbAgainstAabb2(aMin, aMax, bMin, bMax);
  });
}

// Whether the two colliders, as Bullet holds them, may form a touching pair.
bool Physics::Impl::mayPair(const ColliderRec& a, const ColliderRec& b) {
  if (!layersMeet(a, b)) return false;
  if (a.body && a.body == b.body) return false;
  if (a.trigger || b.trigger) return a.body || b.body;
  return (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
}

// The box of the collider's shape where Bullet has it; false when it is not in Bullet.
bool Physics::Impl::heldAabb(const ColliderRec& r, btVector3& min, btVector3& max) {
  if (r.slot == Slot::Own) {
    if (!r.inWorld) return false;
    r.own->getCollisionShape()->getAabb(r.own->getWorldTransform(), min, max);
    return true;
  }
  if (r.slot != Slot::BodyChild || !r.body || !r.body->inWorld || r.childIndex < 0) return false;
  const btRigidBody& body = *r.body->body;
  if (r.body->compound) {
    if (r.childIndex >= r.body->compound->getNumChildShapes()) return false;
    r.body->compound->getChildShape(r.childIndex)
        ->getAabb(body.getWorldTransform() * r.body->compound->getChildTransform(r.childIndex), min, max);
  } else {
    body.getCollisionShape()->getAabb(body.getWorldTransform(), min, max);
  }
  return true;
}

}  // namespace eng

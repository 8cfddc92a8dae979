// Line casts against what Bullet holds, brought up to date first.
#include "platform/physics/components.h"
#include "platform/physics/physics_impl.h"

namespace eng {

namespace {

// Keeps the nearest accepted hit of one cast. Bullet asks needsCollision per object, then reports
// shape hits to addSingleResult; m_closestHitFraction shortens the ray, so a later hit counts only
// if it is nearer.
struct LineCallback : btCollisionWorld::RayResultCallback {
  LineCallback(const btVector3& f, const btVector3& t, std::uint32_t m) : from(f), to(t), mask(m) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Proxy* p = proxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // layerBits joins the layers of a whole compound, so this is only a coarse test; the child's
    // own layer is checked once it is hit.
    return p && !p->trigger && (p->layerBits & mask);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const Proxy* p = proxyOf(r.m_collisionObject);
    // For a compound, Bullet passes the child's index as m_triangleIndex; a body with a single
    // plain shape has no shape info, and 0 finds its only child.
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    ColliderRec* c = p ? colliderAt(*p, index) : nullptr;
    // Leaving the fraction as it was keeps a collider on an unwanted layer from hiding one behind
    // it.
    if (!c || !((mask >> c->layer) & 1u)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    best = c;
    normal = r.m_hitNormalLocal;
    if (!normalInWorldSpace) normal = r.m_collisionObject->getWorldTransform().getBasis() * normal;
    point.setInterpolate3(from, to, r.m_hitFraction);
    return r.m_hitFraction;
  }

  btVector3 from, to;
  std::uint32_t mask;
  ColliderRec* best = nullptr;
  btVector3 normal{0, 0, 0}, point{0, 0, 0};
};

}  // namespace

bool Physics::lineCast(Vector3 from, Vector3 to, std::uint32_t layerMask, RaycastHit* hit) {
  Impl& m = *impl_;
  // Colliders moved since the last step are then hit where they stand now.
  m.sync();
  const btVector3 f = toBt(from), t = toBt(to);
  // Segments shorter than 1e-6 have no usable direction and hit nothing.
  if ((t - f).length2() < 1e-12f) return false;
  LineCallback cb(f, t, layerMask);
  m.dyn.rayTest(f, t, cb);
  if (!cb.best) return false;
  if (hit) {
    hit->point = fromBt(cb.point);
    hit->normal = fromBt(cb.normal.normalized());
    hit->distance = cb.m_closestHitFraction * (t - f).length();
    hit->collider = cb.best->c;
  }
  return true;
}

}  // namespace eng

// Which collider pairs Bullet may consider (the broadphase filter and the compounds'
// child filter), and which of them touch after a step: read from the contact manifolds
// and handed to the ContactTracker, which sends the messages.
#include <new>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "platform/physics/components.h"
#include "platform/physics/physics_impl.h"
#include "platform/scene/registry.h"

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

bool hearsTriggers(const GameObject& o) {
  for (const auto& c : o.components()) {
    const TypeInfo* t = c->typeInfo();
    if (!t || t->hearsTriggers) return true;
  }
  return false;
}

// Whether a trigger message about this collision object would reach a component: on the
// objects of its colliders or of their body.
bool heard(const Proxy& p) {
  if (p.single) {
    if (hearsTriggers(p.single->c->gameObject())) return true;
    return p.single->body && hearsTriggers(p.single->body->rb->gameObject());
  }
  if (!p.body) return true;
  if (hearsTriggers(p.body->rb->gameObject())) return true;
  for (const ColliderRec* c : p.body->children)
    if (hearsTriggers(c->c->gameObject())) return true;
  return false;
}

bool quiet(btDispatcher& d, const btCollisionObject* o0, const btCollisionObject* o1) {
  if (d.needsResponse(o0, o1)) return false;
  const Proxy* p0 = proxyOf(o0);
  const Proxy* p1 = proxyOf(o1);
  return p0 && p1 && !heard(*p0) && !heard(*p1);
}

// Whether the centre of a shape posed at `other` lies inside the box's core (the box less
// its margin): the centre of a box, sphere or capsule is a point of it, so the two overlap.
bool centreInBox(const btCollisionShape& box, const btTransform& at, const btTransform& other) {
  if (box.getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  const btVector3 p = at.invXform(other.getOrigin());
  const btVector3& core = static_cast<const btBoxShape&>(box).getImplicitShapeDimensions();
  return std::fabs(p.x()) <= core.x() && std::fabs(p.y()) <= core.y() && std::fabs(p.z()) <= core.z();
}

// Whether two convex shapes, margins included, come within kTouchDistance of each other.
// Bullet's shapes are a core (a box less its margin, a capsule's segment, a sphere's
// centre) grown by the margin, so this is the cores' distance against the two margins;
// cores that overlap touch at any depth, which is not worked out.
bool touching(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
  if (centreInBox(a, ta, tb) || centreInBox(b, tb, ta)) return true;
  const btVector3 guess = (ta.getOrigin() - tb.getOrigin()) * ta.getBasis();  // in a's axes
  btGjkEpaSolver2::sResults r;
  if (btGjkEpaSolver2::Distance(&a, ta, &b, tb, guess, r)) return r.distance <= a.getMargin() + b.getMargin() + kTouchDistance;
  if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
  return btGjkEpaSolver2::Penetration(&a, ta, &b, tb, guess, r);  // the distance search failed: the full test
}

// A convex pair without contact response. Its points are read only to know whether the
// two touch (collectPairs), so instead of Bullet's point search, whose depth search for a
// body well inside a trigger was most of a crowded step, it holds one point while they
// touch. Its manifold comes and goes as the one of Bullet's algorithm would: made at the
// first test, released with the algorithm; the solver's manifold order depends on that.
class TouchAlgorithm : public btCollisionAlgorithm {
 public:
  explicit TouchAlgorithm(const btCollisionAlgorithmConstructionInfo& ci)
      : btCollisionAlgorithm(ci), manifold_(ci.m_manifold) {}
  ~TouchAlgorithm() override {
    if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
  }
  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo&, btManifoldResult* out) override {
    if (!manifold_) {
      manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
      own_ = true;
    }
    out->setPersistentManifold(manifold_);
    if (own_) manifold_->clearManifold();
    const auto& sa = *static_cast<const btConvexShape*>(a->getCollisionShape());
    const auto& sb = *static_cast<const btConvexShape*>(b->getCollisionShape());
    if (touching(sa, a->getWorldTransform(), sb, b->getWorldTransform()))
      out->addContactPoint(btVector3(0, 1, 0), b->getWorldTransform().getOrigin(), 0);
  }
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (own_ && manifold_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_;
  bool own_ = false;
};

// Two spheres or two boxes: Bullet's own algorithms for them are closed-form and cheap
// already, so such pairs keep them and touch exactly as they always have.
bool closedForm(int shape0, int shape1) {
  return shape0 == shape1 && (shape0 == SPHERE_SHAPE_PROXYTYPE || shape0 == BOX_SHAPE_PROXYTYPE);
}

// Bullet's algorithm for a pair, run only when `due` says so; it owns the algorithm.
template <class Due>
class GatedAlgorithm : public btCollisionAlgorithm {
 public:
  GatedAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, btCollisionAlgorithm* inner)
      : btCollisionAlgorithm(ci), inner_(inner) {}
  ~GatedAlgorithm() override {
    inner_->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(inner_);
  }
  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    if (due_(*m_dispatcher, *a, *b)) inner_->processCollision(a, b, info, out);
  }
  btScalar calculateTimeOfImpact(btCollisionObject* a, btCollisionObject* b, const btDispatcherInfo& info,
                                 btManifoldResult* out) override {
    return inner_->calculateTimeOfImpact(a, b, info, out);
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override { inner_->getAllContactManifolds(manifolds); }

 private:
  btCollisionAlgorithm* inner_;
  Due due_;
};

// A quiet pair: the first time, and then while it is heard.
struct WhileHeard {
  bool ran = false;
  bool operator()(btDispatcher& d, const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b) {
    if (ran && quiet(d, a.getCollisionObject(), b.getCollisionObject())) return false;
    ran = true;
    return true;
  }
};

// Where one side of a pair stood when its contacts were last worked out.
struct SideState {
  btTransform pose;
  const btCollisionShape* shape = nullptr;
  std::uint64_t childMoves = 0;  // a body's: its colliders moved within it

  static SideState of(const btCollisionObjectWrapper& w) {
    const Proxy* p = proxyOf(w.getCollisionObject());
    return {w.getWorldTransform(), w.getCollisionShape(), p && p->body ? p->body->childMoves : 0};
  }
  bool operator==(const SideState& o) const {
    return shape == o.shape && childMoves == o.childMoves && pose.getOrigin() == o.pose.getOrigin() &&
           pose.getBasis() == o.pose.getBasis();
  }
};

// A pair run only when a side has moved or changed shape since it last ran, or when
// `Still` says that running it again could find something else.
template <class Still>
struct WhenMoved {
  bool ran = false;
  SideState a, b;
  bool operator()(btDispatcher& d, const btCollisionObjectWrapper& wa, const btCollisionObjectWrapper& wb) {
    const SideState sa = SideState::of(wa), sb = SideState::of(wb);
    if (ran && sa == a && sb == b && Still{}(d, wa, wb)) return false;
    ran = true;
    a = sa;
    b = sb;
    return true;
  }
};

// A pair without contact response: unmoved, it would find what it found then (no child
// algorithm comes or goes, and its points are not the solver's).
struct WithoutResponse {
  bool operator()(btDispatcher& d, const btCollisionObjectWrapper& wa, const btCollisionObjectWrapper& wb) const {
    return !d.needsResponse(wa.getCollisionObject(), wb.getCollisionObject());
  }
};

// A dynamic body and a static collider, with contact response, while the body sleeps:
// unmoved, it would find what it found then. The body fell asleep in the step whose
// points the manifold holds (Bullet puts an island to sleep after the step's contacts and
// before its solve and moves), and nothing writes a sleeping island's points since.
// Bullet skips two sleeping bodies itself, but a static collider counts as awake.
struct BodyAsleep {
  bool operator()(btDispatcher&, const btCollisionObjectWrapper& wa, const btCollisionObjectWrapper& wb) const {
    const btCollisionObject* body =
        wa.getCollisionObject()->isStaticObject() ? wb.getCollisionObject() : wa.getCollisionObject();
    return body->getActivationState() == ISLAND_SLEEPING;
  }
};

bool staticAndDynamic(const btCollisionObject* o0, const btCollisionObject* o1) {
  return o0->isStaticObject() ? !o1->isStaticOrKinematicObject()
                              : o1->isStaticObject() && !o0->isStaticOrKinematicObject();
}

}  // namespace

// Outside Bullet's algorithm pool, whose blocks are sized for Bullet's own algorithms:
// freeCollisionAlgorithm gives back either kind.
template <class Wrapper>
btCollisionAlgorithm* Dispatcher::wrap(btCollisionAlgorithm* inner) {
  btCollisionAlgorithmConstructionInfo ci;
  ci.m_dispatcher1 = this;
  return new (btAlignedAlloc(sizeof(Wrapper), 16)) Wrapper(ci, inner);
}

btCollisionAlgorithm* Dispatcher::findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                                btPersistentManifold* shared, ebtDispatcherQueryType type) {
  const btCollisionObject* o0 = a->getCollisionObject();
  const btCollisionObject* o1 = b->getCollisionObject();
  const bool convex = a->getCollisionShape()->isConvex() && b->getCollisionShape()->isConvex();
  btCollisionAlgorithm* algorithm = nullptr;
  if (convex && type == BT_CONTACT_POINT_ALGORITHMS && !needsResponse(o0, o1) &&
      !closedForm(a->getCollisionShape()->getShapeType(), b->getCollisionShape()->getShapeType())) {
    btCollisionAlgorithmConstructionInfo ci;
    ci.m_dispatcher1 = this;
    ci.m_manifold = shared;
    algorithm = new (allocateCollisionAlgorithm(sizeof(TouchAlgorithm))) TouchAlgorithm(ci);
  } else {
    algorithm = btCollisionDispatcher::findAlgorithm(a, b, shared, type);
  }
  if (!algorithm) return nullptr;
  if (convex && quiet(*this, o0, o1))
    algorithm = wrap<GatedAlgorithm<WhileHeard>>(algorithm);
  // The pair's own algorithm (not one for two children of it).
  const bool whole = a->getCollisionShape() == o0->getCollisionShape() && b->getCollisionShape() == o1->getCollisionShape();
  if (whole && !needsResponse(o0, o1))
    algorithm = wrap<GatedAlgorithm<WhenMoved<WithoutResponse>>>(algorithm);
  else if (whole && staticAndDynamic(o0, o1))
    algorithm = wrap<GatedAlgorithm<WhenMoved<BodyAsleep>>>(algorithm);
  return algorithm;
}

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

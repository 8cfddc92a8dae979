// Bullet kept in step with the scene: before every step and cast the scene is compared
// with what Bullet holds and Bullet is brought up to date; after a step, dynamic bodies
// write their poses back.
#include <algorithm>

#include "platform/physics/components.h"
#include "platform/physics/physics_impl.h"
#include "platform/scene/scene.h"

namespace eng {

namespace {

ColliderFields fieldsOf(ShapeKind kind, const Collider& c) {
  ColliderFields f;
  f.enabled = c.enabled();
  f.destroying = c.gameObject().destroying();
  f.trigger = c.isTrigger;
  f.layer = c.gameObject().layer;
  f.center = c.center;
  switch (kind) {
    case ShapeKind::Box:
      f.size = static_cast<const BoxCollider&>(c).size;
      break;
    case ShapeKind::Sphere:
      f.radius = static_cast<const SphereCollider&>(c).radius;
      break;
    case ShapeKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      f.radius = cap.radius;
      f.height = cap.height;
      f.direction = cap.direction;
      break;
    }
    case ShapeKind::None:
      break;
  }
  return f;
}

int depthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

void Physics::Impl::readLayers() {
  // Runs before every step and cast: one compare of the whole matrix.
  const std::array<std::uint32_t, 32>& m = scene.layers().matrix();
  if (m != meets) {
    meets = m;
    refreshAll = true;
  }
}

void Physics::Impl::sync() {
  readLayers();
  for (auto& b : bodies) syncBodySwitches(*b);
  for (auto& c : colliders)
    if (c->kind != ShapeKind::None && !unchanged(*c)) syncCollider(*c);
  for (auto& b : bodies)
    if (b->dirty) rebuild(*b);
  for (auto& b : bodies)
    if (b->inWorld) follow(*b);
  for (auto& j : joints) syncJoint(*j);
  refreshAll = false;
}

// Bodies resting on something that goes away must notice.
void Physics::Impl::wakeTouching(const btCollisionObject* o) {
  for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* other = m->getBody0() == o ? m->getBody1() : nullptr;
    if (m->getBody1() == o) other = m->getBody0();
    if (other) const_cast<btCollisionObject*>(other)->activate(true);
  }
}

// Takes the body out of Bullet until the next rebuild.
void Physics::Impl::detach(BodyRec& b) {
  removeJointsOf(b);
  if (b.inWorld) {
    wakeTouching(b.body.get());
    dyn.removeRigidBody(b.body.get());
    b.inWorld = false;
  }
  b.dirty = true;
}

void Physics::Impl::leaveSlot(ColliderRec& r) {
  if (r.slot == Slot::BodyChild && r.body) detach(*r.body);
  if (r.slot == Slot::Own && r.inWorld) {
    wakeTouching(r.own.get());
    dyn.removeCollisionObject(r.own.get());
    r.inWorld = false;
  }
  r.slot = Slot::None;
  r.childIndex = -1;
}

void Physics::Impl::applySwitches(BodyRec& b, bool force) {
  const Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  bool wake = false;
  if (force || rb.useGravity != b.gravity) {
    b.gravity = rb.useGravity;
    int flags = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(b.gravity ? flags : flags | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(b.gravity ? dyn.getGravity() : btVector3(0, 0, 0));
    wake = true;
  }
  if (force || rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    body.setDamping(std::clamp(b.drag, 0.0f, 1.0f), std::clamp(b.angularDrag, 0.0f, 1.0f));
  }
  if (force || rb.freezeRotationX != b.fx || rb.freezeRotationY != b.fy || rb.freezeRotationZ != b.fz) {
    b.fx = rb.freezeRotationX;
    b.fy = rb.freezeRotationY;
    b.fz = rb.freezeRotationZ;
    body.setAngularFactor(btVector3(b.fx ? 0 : 1, b.fy ? 0 : 1, b.fz ? 0 : 1));
    if (b.fx || b.fy || b.fz) {
      btVector3 w = body.getAngularVelocity() * body.getAngularFactor();
      body.setAngularVelocity(w);
    }
    wake = true;
  }
  if (force || rb.mass != b.mass) {
    b.mass = rb.mass;
    if (!b.kinematic) {
      const float m = std::max(b.mass, kMinMass);
      body.setMassProps(m, b.unitInertia * m);
      body.updateInertiaTensor();
      wake = true;
    }
  }
  if (wake && b.inWorld && !b.kinematic) body.activate(true);
}

inline void Physics::Impl::syncBodySwitches(BodyRec& b) {
  // Shown and being destroyed change only with the hierarchy epoch.
  const std::uint64_t epoch = scene.hierarchyEpoch();
  if (b.presentEpoch != epoch) {
    const GameObject& o = b.rb->gameObject();
    b.presentNow = o.shown() && !o.destroying();
    b.presentEpoch = epoch;
  }
  if (refreshAll || b.presentNow != b.present || b.rb->isKinematic != b.kinematic) detach(b);
  if (b.dirty) return;
  // applySwitches changes nothing while every switch is as applied.
  const Rigidbody& rb = *b.rb;
  if (rb.useGravity != b.gravity || rb.drag != b.drag || rb.angularDrag != b.angularDrag ||
      rb.freezeRotationX != b.fx || rb.freezeRotationY != b.fy || rb.freezeRotationZ != b.fz || rb.mass != b.mass)
    applySwitches(b, false);
}

// The collider object's pose in its body object's unscaled frame, composed along the
// local chain so that it does not wobble as the body turns.
void Physics::Impl::relativePose(const ColliderRec& r, const BodyRec& b, Vector3& pos, Quaternion& rot) {
  const Transform& bodyT = b.rb->transform();
  Vector3 p = r.c->center;
  Quaternion q = Quaternion::identity();
  for (const Transform* t = &r.c->transform(); t && t != &bodyT; t = t->parent()) {
    p = t->localPosition() + t->localRotation() * scale(t->localScale(), p);
    q = t->localRotation() * q;
  }
  pos = scale(bodyT.lossyScale(), p);
  rot = q.normalized();
}

// Most colliders, most of the time: nothing a sync reads has changed since the last.
inline bool Physics::Impl::unchanged(ColliderRec& r) {
  if (refreshAll || r.seenVersion != bodiesVersion) return false;
  const Collider& c = *r.c;
  return r.seenChain.same(c.transform(), scene.hierarchyEpoch()) &&
         ColliderFields::same(fieldsOf(r.kind, c), r.seenFields, r.seenNaN);
}

void Physics::Impl::syncCollider(ColliderRec& r) {
  Collider& c = *r.c;
  const ColliderFields fields = fieldsOf(r.kind, c);
  const std::uint64_t epoch = scene.hierarchyEpoch();
  r.seenFields = fields;
  r.seenNaN = fields.hasNaN();
  r.seenVersion = bodiesVersion;
  r.seenChain.take(c.transform(), epoch);
  const bool active = c.isActiveAndEnabled();
  // Out of Bullet and staying out: nothing Bullet holds can be out of date.
  if (!active && r.slot == Slot::None) return;
  BodyRec* body = active ? bodyOf(r) : nullptr;
  const Transform& t = c.transform();
  const ShapeKey key = keyOf(r.kind, c, t.lossyScale());
  const Slot slot = !active ? Slot::None : (body && !c.isTrigger ? Slot::BodyChild : Slot::Own);
  const bool changed =
      body != r.body || c.isTrigger != r.trigger || c.gameObject().layer != r.layer || !(key == r.key);
  const bool structural = refreshAll || slot != r.slot || (slot != Slot::None && changed);
  if (structural) {
    leaveSlot(r);
    r.slot = slot;
    r.body = body;
    r.trigger = c.isTrigger;
    r.layer = c.gameObject().layer;
    if (slot == Slot::None) return;
    if (!r.shape || !(key == r.key)) {
      r.key = key;
      r.shape = makeShape(key);
      r.shape->setUserPointer(&r);
    }
    if (slot == Slot::BodyChild) {
      relativePose(r, *body, r.relPos, r.relRot);
      detach(*body);
    } else {
      buildOwn(r);
    }
    return;
  }
  // Only the pose may have changed.
  if (slot == Slot::BodyChild) {
    Vector3 p;
    Quaternion q;
    relativePose(r, *body, p, q);
    if (p == r.relPos && q == r.relRot) return;
    r.relPos = p;
    r.relRot = q;
    if (body->dirty || r.childIndex < 0) return;
    if (body->compound) {
      const btTransform local = body->offset.inverse() * btTransform(toBt(q), toBt(p));
      body->compound->updateChildTransform(r.childIndex, local, true);
      ++body->childMoves;
    } else {
      // The body is framed on its one collider: move the frame, the object stays.
      body->offset = btTransform(toBt(q), toBt(p));
      body->followed.forget();
      const btTransform pose = poseOf(body->rb->transform()) * body->offset;
      body->motion->pose = pose;
      body->body->setWorldTransform(pose);
      body->body->setInterpolationWorldTransform(pose);
      dyn.updateBodyAabb(*body);
    }
    body->body->activate(true);
  } else if (slot == Slot::Own) {
    const btTransform pose = poseOf(t);
    if (pose == r.ownPose) return;
    r.ownPose = pose;
    r.own->setWorldTransform(pose);
    r.own->setInterpolationWorldTransform(pose);
    dyn.updateOwnAabb(r);
    // Bullet wakes bodies for a kinematic object that moves, not for a static one: a body
    // asleep on a static collider moved from under it would hang in the air.
    if (!r.body) wakeTouching(r.own.get());
  }
}

// The collider's attachedRigidbody(), as a record; null when it has none (or it has
// not joined yet).
BodyRec* Physics::Impl::bodyOf(ColliderRec& r) const {
  BodyLookup& l = r.lookup;
  if (l.length > 0 && l.version == bodiesVersion) {
    const Transform* t = &r.c->transform();
    int i = 0;
    for (; i < l.length && t == l.chain[i] && t->gameObject().components().size() == l.components[i]; ++i)
      t = t->parent();
    if (i == l.length && (!l.toRoot || !t)) return l.body;
  }
  l = BodyLookup{};
  l.version = bodiesVersion;
  bool fits = true;
  for (const Transform* t = &r.c->transform(); t; t = t->parent()) {
    const GameObject& o = t->gameObject();
    if (l.length == BodyLookup::kMaxChain) {
      fits = false;
    } else if (fits) {
      l.chain[l.length] = t;
      l.components[l.length] = o.components().size();
      ++l.length;
    }
    if (const Rigidbody* rb = o.getComponent<Rigidbody>()) {
      l.body = static_cast<BodyRec*>(rb->backend);
      if (!fits) l.length = 0;
      return l.body;
    }
  }
  l.toRoot = true;
  if (!fits) l.length = 0;
  return nullptr;
}

void Physics::Impl::buildOwn(ColliderRec& r) {
  r.ownCompound = std::make_unique<btCompoundShape>();
  r.ownCompound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(r.key.offset)), r.shape.get());
  r.childIndex = 0;
  if (!r.own) r.own = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *r.own;
  o.setCollisionShape(r.ownCompound.get());
  int flags = r.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  flags |= r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  o.setCollisionFlags(flags);
  if (r.body)
    o.forceActivationState(DISABLE_DEACTIVATION);
  else
    o.forceActivationState(ACTIVE_TAG);
  r.proxy = Proxy{r.body, &r, r.trigger, false, 1u << r.layer, meets[r.layer]};
  o.setUserPointer(&r.proxy);
  r.ownPose = poseOf(r.c->transform());
  o.setWorldTransform(r.ownPose);
  o.setInterpolationWorldTransform(r.ownPose);
  dyn.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  r.inWorld = true;
  r.boxKnown = false;  // Bullet's first box leaves out the contact margin
}

void Physics::Impl::rebuild(BodyRec& b) {
  b.dirty = false;
  b.followed.forget();
  Rigidbody& rb = *b.rb;
  Transform& t = rb.transform();
  const GameObject& o = rb.gameObject();
  b.present = o.shown() && !o.destroying();
  b.kinematic = rb.isKinematic;
  b.children.clear();
  b.proxy = Proxy{&b, nullptr, false, !b.kinematic, 0, 0};
  if (!b.present) return;

  for (auto& c : colliders)
    if (c->slot == Slot::BodyChild && c->body == &b) b.children.push_back(c.get());
  const int n = static_cast<int>(b.children.size());
  float smallest = 0;
  for (int i = 0; i < n; ++i) {
    ColliderRec& c = *b.children[i];
    c.childIndex = i;
    const float e = smallestExtent(c.key);
    smallest = i == 0 ? e : std::min(smallest, e);
    b.proxy.layerBits |= 1u << c.layer;
    b.proxy.meetMask |= meets[c.layer];
  }
  btRigidBody& body = *b.body;
  btTransform principal = btTransform::getIdentity();
  btVector3 inertia(0, 0, 0);  // for a unit mass
  if (n == 1) {
    // One collider: the body is its shape, framed on it. Bullet sweeps only convex
    // shapes, so this keeps fast single-shape bodies (thrown items) from tunnelling.
    ColliderRec& c = *b.children[0];
    principal = btTransform(toBt(c.relRot), toBt(c.relPos));
    c.shape->calculateLocalInertia(1, inertia);
    body.setCollisionShape(c.shape.get());
    b.compound.reset();
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, n);
    massScratch.clear();
    float total = 0;
    for (ColliderRec* c : b.children) {
      compound->addChildShape(btTransform(toBt(c->relRot), toBt(c->relPos)), c->shape.get());
      const float v = std::max(volumeOf(c->key), 1e-9f);
      massScratch.push_back(v);
      total += v;
    }
    // Centre of mass and principal axes, the mass spread by volume.
    if (n > 0) {
      for (btScalar& m : massScratch) m /= total;
      compound->calculatePrincipalAxisTransform(massScratch.data(), principal, inertia);
      const btTransform inv = principal.inverse();
      for (int i = 0; i < n; ++i) compound->updateChildTransform(i, inv * compound->getChildTransform(i), false);
      compound->recalculateLocalAabb();
    }
    body.setCollisionShape(compound.get());
    b.compound = std::move(compound);
  }
  b.offset = principal;
  b.unitInertia = inertia;

  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(body.getCollisionFlags() &
                           ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
    sweepWhenFast(body, n, smallest);
  }
  const btTransform pose = poseOf(t) * b.offset;
  b.motion->pose = pose;
  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  dyn.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.boxKnown = false;  // Bullet's first box leaves out the contact margin
  b.inWorld = true;
  applySwitches(b, true);
  body.updateInertiaTensor();
  b.writtenPos = t.position();
  b.writtenRot = t.rotation();
}

// Kinematic bodies go where their transforms are; dynamic ones only when code moved them.
void Physics::Impl::follow(BodyRec& b) {
  const Transform& t = b.rb->transform();
  if (b.followed.same(t, scene.hierarchyEpoch())) return;
  followNow(b, t);
  b.followed.take(t, scene.hierarchyEpoch());
}

void Physics::Impl::followNow(BodyRec& b, const Transform& t) {
  btRigidBody& body = *b.body;
  if (b.kinematic) {
    const btTransform pose = poseOf(t) * b.offset;
    if (pose == b.motion->pose) return;
    b.motion->pose = pose;
    body.setWorldTransform(pose);
    dyn.updateBodyAabb(b);
    return;
  }
  const Vector3 p = t.position();
  const Quaternion q = t.rotation();
  if (p == b.writtenPos && q == b.writtenRot) return;
  teleport(b, p, q);
}

void Physics::Impl::teleport(BodyRec& b, Vector3 p, Quaternion q) {
  btRigidBody& body = *b.body;
  const btTransform pose = btTransform(toBt(q), toBt(p)) * b.offset;
  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  body.updateInertiaTensor();
  body.activate(true);
  dyn.updateBodyAabb(b);
  b.writtenPos = p;
  b.writtenRot = q;
  b.followed.forget();
}

void Physics::Impl::writeBack() {
  writeOrder.clear();
  for (auto& b : bodies)
    if (b->inWorld && !b->kinematic) {
      b->depth = depthOf(b->rb->transform());
      writeOrder.push_back(b.get());
    }
  // Parents first, so that a child's world pose is final when it is recorded.
  std::sort(writeOrder.begin(), writeOrder.end(), [](const BodyRec* x, const BodyRec* y) {
    return x->depth != y->depth ? x->depth < y->depth : x->id < y->id;
  });
  for (BodyRec* b : writeOrder) {
    const btTransform pose = b->body->getWorldTransform() * b->offset.inverse();
    Transform& t = b->rb->transform();
    t.setPosition(fromBt(pose.getOrigin()));
    t.setRotation(fromBt(pose.getRotation()));
  }
  for (BodyRec* b : writeOrder) {
    const Transform& t = b->rb->transform();
    b->writtenPos = t.position();
    b->writtenRot = t.rotation();
    b->followed.take(t, scene.hierarchyEpoch());
  }
}

}  // namespace eng

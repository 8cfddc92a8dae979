// The Bullet side of the physics module.
//
// Each step the scene is compared with what Bullet holds (sync), Bullet steps, dynamic
// bodies write their poses back, and the touching collider pairs are read from the
// contact manifolds and handed to the ContactTracker, which sends the messages.
//
// Bullet objects:
// - a Rigidbody is one btRigidBody whose shape is a compound of the solid colliders
//   that belong to it (on its object or on children without a body of their own), or
//   that collider's own shape when there is just one;
// - every other collider (static ones, and triggers whether or not they belong to a
//   body) has a btCollisionObject of its own, a compound with that one child;
// - every btCollisionObject carries a Proxy as user pointer, which the broadphase
//   filter and the contact reader use; every child shape carries its ColliderRec.
#include "platform/physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/physics/bullet_heap.h"
#include "platform/physics/components.h"
#include "platform/physics/contacts.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace eng {

namespace {

// A manifold point counts as touching up to this separation (metres).
constexpr float kTouchDistance = 0.01f;
constexpr float kMinExtent = 0.005f;
constexpr float kMinMass = 1e-4f;
constexpr int kSolverIterations = 10;
constexpr float kGravity = -9.81f;
// The largest block Bullet asks for when a pair of bounding boxes starts to overlap.
constexpr std::size_t kPairBlockBytes = 1024;
// Room kept for touching pairs: the office at its busiest has one for every four colliders.
constexpr std::size_t kPairsPerCollider = 2;

btVector3 toBt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion toBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
Vector3 absV(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

btTransform poseOf(const Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

struct BodyRec;
struct ColliderRec;

// What the broadphase filter and the contact reader know of a collision object.
struct Proxy {
  BodyRec* body = nullptr;        // null: static
  ColliderRec* single = nullptr;  // the collider of an own object; null for a body's compound
  bool trigger = false;
  bool dynamic = false;
  std::uint32_t layerBits = 0;  // layers of the colliders in it
  std::uint32_t meetMask = 0;   // layers any of them meets
};

enum class ShapeKind : std::uint8_t { None, Box, Sphere, Capsule };

// A collider's shape in world units: what decides whether it must be rebuilt.
struct ShapeKey {
  ShapeKind kind = ShapeKind::None;
  float a = 0, b = 0, c = 0;  // box: half extents; sphere: radius in a; capsule: radius a, straight length b
  int dir = 1;
  Vector3 offset;  // the centre, scaled, in the collider object's axes
  bool operator==(const ShapeKey&) const = default;
};

enum class Slot : std::uint8_t { None, BodyChild, Own };

// The local poses, active flags and component counts of a transform and its parents
// as a sync last read them. World poses and scales, the shown flag and a collider's
// body are functions of these alone: while the chain compares equal, none of them
// needs working out again.
class ChainState {
 public:
  bool same(const Transform& from) const {
    if (length_ == 0) return false;
    const Transform* t = &from;
    for (int i = 0; i < length_; ++i, t = t->parent()) {
      const Level& l = levels_[i];
      if (t != l.t) return false;
      const GameObject& o = t->gameObject();
      if (!(t->localPosition() == l.position) || !(t->localRotation() == l.rotation) ||
          !(t->localScale() == l.scale) || o.activeSelf() != l.active || o.components().size() != l.components)
        return false;
    }
    return t == nullptr;  // and no new parent above the old root
  }
  void take(const Transform& from) {
    length_ = 0;
    for (const Transform* t = &from; t; t = t->parent()) {
      if (length_ == kMaxDepth) {
        length_ = 0;  // too deep to keep: read afresh every time
        return;
      }
      const GameObject& o = t->gameObject();
      levels_[length_++] = {t, t->localPosition(), t->localRotation(), t->localScale(), o.activeSelf(),
                            o.components().size()};
    }
  }
  void forget() { length_ = 0; }

 private:
  static constexpr int kMaxDepth = 16;
  struct Level {
    const Transform* t;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    bool active;
    std::size_t components;
  };
  std::array<Level, kMaxDepth> levels_;
  int length_ = 0;
};

// A collider's own fields that a sync reads.
struct ColliderFields {
  bool enabled = false, destroying = false, trigger = false;
  int layer = 0;
  Vector3 center, size;
  float radius = 0, height = 0;
  int direction = 0;
  bool operator==(const ColliderFields&) const = default;
};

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

// How a collider's body was last found, so that the search (a dynamic_cast per
// component per object up the chain) runs again only when its answer can have changed:
// a body added or removed anywhere (the version), a component added to an object of
// the chain, or the chain itself changed by re-parenting.
struct BodyLookup {
  static constexpr int kMaxChain = 16;  // deeper chains are searched every time
  std::array<const Transform*, kMaxChain> chain{};  // the collider's object up to the body's, or to the root
  std::array<std::size_t, kMaxChain> components{};
  int length = 0;  // 0: nothing kept
  bool toRoot = false;  // no body found: the chain must still end at the root
  std::uint64_t version = 0;
  BodyRec* body = nullptr;
};

struct ColliderRec {
  Collider* c = nullptr;
  std::uint64_t id = 0;
  ShapeKind kind = ShapeKind::None;
  const std::array<std::uint32_t, 32>* meets = nullptr;
  BodyLookup lookup;
  // What the last sync read: while all of it is the same, a sync changes nothing.
  ChainState seenChain;
  ColliderFields seenFields;
  std::uint64_t seenVersion = 0;

  // What Bullet holds now.
  Slot slot = Slot::None;
  BodyRec* body = nullptr;
  bool trigger = false;
  int layer = 0;
  ShapeKey key;
  std::unique_ptr<btCollisionShape> shape;
  // BodyChild: pose in the body object's (unscaled) space, and the index in its compound.
  Vector3 relPos;
  Quaternion relRot;
  int childIndex = -1;
  // Own: its own collision object.
  std::unique_ptr<btCompoundShape> ownCompound;
  std::unique_ptr<btCollisionObject> own;
  Proxy proxy;
  btTransform ownPose;
  bool inWorld = false;
};

// Kinematic bodies are moved through their motion state so that Bullet derives their
// velocity; dynamic poses are read from the body itself.
class BodyMotion : public btMotionState {
 public:
  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform&) override {}
  btTransform pose = btTransform::getIdentity();
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  std::uint64_t id = 0;
  std::unique_ptr<BodyMotion> motion;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderRec*> children;  // by compound index
  Proxy proxy;
  // The body frame (centre of mass, principal axes) in the object's frame.
  btTransform offset = btTransform::getIdentity();
  btVector3 unitInertia{0, 0, 0};

  bool inWorld = false, dirty = true, present = false;
  // Switches as applied.
  bool kinematic = false, gravity = true, fx = false, fy = false, fz = false;
  float mass = -1, drag = -1, angularDrag = -1;
  // The transform's world pose as last written or followed: a difference means code moved it.
  Vector3 writtenPos;
  Quaternion writtenRot;
  // The transform's chain when Bullet's pose (kinematic) or the recording (dynamic)
  // last matched it: while it is the same, following changes nothing.
  ChainState followed;
  int depth = 0;
};

struct JointRec {
  Joint* j = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
  bool tried = false, wantsConnected = false, warned = false;
};

// The collider behind a contact point or ray hit: `index` is the child of a compound.
ColliderRec* colliderAt(const Proxy& p, int index) {
  if (p.single) return p.single;
  if (!p.body) return nullptr;
  const auto& ch = p.body->children;
  if (index >= 0 && index < static_cast<int>(ch.size())) return ch[index];
  return ch.size() == 1 ? ch[0] : nullptr;
}

bool layersMeet(const ColliderRec& a, const ColliderRec& b) { return ((*a.meets)[a.layer] >> b.layer) & 1u; }

bool proxiesMeet(const Proxy& x, const Proxy& y) {
  if (!x.layerBits || !y.layerBits) return false;
  if (x.body && x.body == y.body) return false;
  if (!x.body && !y.body) return false;  // static never meets static
  if (!x.trigger && !y.trigger && !x.dynamic && !y.dynamic) return false;
  return (x.meetMask & y.layerBits) != 0;
}

const Proxy* proxyOf(const btCollisionObject* o) {
  return o ? static_cast<const Proxy*>(o->getUserPointer()) : nullptr;
}

// Layers through our own filter: Bullet's filter groups stay as Bullet means them.
struct LayerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Proxy* x = proxyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Proxy* y = proxyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    return x && y && proxiesMeet(*x, *y);
  }
};

// Children of one body may sit on different layers: filter them pair by pair too.
bool childShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* a = static_cast<const ColliderRec*>(s0->getUserPointer());
  const auto* b = static_cast<const ColliderRec*>(s1->getUserPointer());
  return !a || !b || layersMeet(*a, *b);
}

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // Predicted contacts of fast bodies are not touches; drop them before reading.
  void dropPredictiveContacts() { releasePredictiveContacts(); }
};

ShapeKind kindOf(const Collider& c) {
  if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
  if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
  if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
  return ShapeKind::None;
}

ShapeKey keyOf(ShapeKind kind, const Collider& c, Vector3 lossy) {
  ShapeKey s;
  s.kind = kind;
  s.offset = scale(lossy, c.center);
  const Vector3 k = absV(lossy);
  switch (kind) {
    case ShapeKind::Box: {
      const Vector3 size = absV(static_cast<const BoxCollider&>(c).size);
      s.a = std::max(size.x * k.x * 0.5f, kMinExtent);
      s.b = std::max(size.y * k.y * 0.5f, kMinExtent);
      s.c = std::max(size.z * k.z * 0.5f, kMinExtent);
      break;
    }
    case ShapeKind::Sphere:
      s.a = std::max(std::fabs(static_cast<const SphereCollider&>(c).radius) * std::max({k.x, k.y, k.z}), kMinExtent);
      break;
    case ShapeKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      s.dir = std::clamp(cap.direction, 0, 2);
      const float along = s.dir == 0 ? k.x : (s.dir == 1 ? k.y : k.z);
      const float across = s.dir == 0 ? std::max(k.y, k.z) : (s.dir == 1 ? std::max(k.x, k.z) : std::max(k.x, k.y));
      s.a = std::max(std::fabs(cap.radius) * across, kMinExtent);
      s.b = std::max(std::fabs(cap.height) * along - 2 * s.a, 0.0f);
      break;
    }
    case ShapeKind::None:
      break;
  }
  return s;
}

std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& s) {
  switch (s.kind) {
    case ShapeKind::Box: {
      auto box = std::make_unique<btBoxShape>(btVector3(s.a, s.b, s.c));
      // The margin lies inside the box; small boxes need a smaller one.
      box->setMargin(std::min(0.04f, 0.5f * std::min({s.a, s.b, s.c})));
      return box;
    }
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(s.a);
    case ShapeKind::Capsule:
      if (s.dir == 0) return std::make_unique<btCapsuleShapeX>(s.a, s.b);
      if (s.dir == 2) return std::make_unique<btCapsuleShapeZ>(s.a, s.b);
      return std::make_unique<btCapsuleShape>(s.a, s.b);
    case ShapeKind::None:
      break;
  }
  return nullptr;
}

float volumeOf(const ShapeKey& s) {
  switch (s.kind) {
    case ShapeKind::Box:
      return 8 * s.a * s.b * s.c;
    case ShapeKind::Sphere:
      return 4.0f / 3.0f * kPi * s.a * s.a * s.a;
    case ShapeKind::Capsule:
      return kPi * s.a * s.a * s.b + 4.0f / 3.0f * kPi * s.a * s.a * s.a;
    case ShapeKind::None:
      break;
  }
  return 0;
}

float smallestExtent(const ShapeKey& s) {
  switch (s.kind) {
    case ShapeKind::Box:
      return std::min({s.a, s.b, s.c});
    case ShapeKind::Sphere:
    case ShapeKind::Capsule:
      return s.a;
    case ShapeKind::None:
      break;
  }
  return 0;
}

int depthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

struct Physics::Impl {
  explicit Impl(World& w) : world(w), dispatcher(&config), dyn(&dispatcher, &broadphase, &solver, &config) {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    dyn.setGravity(btVector3(0, kGravity, 0));
    dyn.getSolverInfo().m_numIterations = kSolverIterations;
    gCompoundCompoundChildShapePairCallback = childShapesMeet;
    gCompoundChildShapePairCallback = childShapesMeet;
    meets.fill(~0u);
  }

  ~Impl() {
    for (auto& j : joints)
      if (j->constraint) dyn.removeConstraint(j->constraint.get());
    for (auto& b : bodies)
      if (b->inWorld) dyn.removeRigidBody(b->body.get());
    for (auto& c : colliders)
      if (c->inWorld) dyn.removeCollisionObject(c->own.get());
    joints.clear();
    bodies.clear();
    colliders.clear();
  }

  // Before the first Bullet object: everything Bullet allocates comes from the pools.
  struct HeapInstaller {
    HeapInstaller() { bullet_heap::install(); }
  } heapInstaller;
  World& world;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld dyn;
  LayerFilter filter;
  std::array<std::uint32_t, 32> meets{};
  bool refreshAll = false;
  std::uint64_t nextId = 1;
  std::uint64_t bodiesVersion = 1;  // counts bodies joining and leaving

  std::vector<std::unique_ptr<ColliderRec>> colliders;  // id order
  std::vector<std::unique_ptr<BodyRec>> bodies;         // id order
  std::vector<std::unique_ptr<JointRec>> joints;
  std::vector<BodyRec*> writeOrder;
  std::vector<btScalar> massScratch;
  ContactTracker contacts;

  // --- keeping Bullet in step with the scene ---

  void readLayers() {
    // Runs before every step and cast: one compare of the whole matrix.
    const std::array<std::uint32_t, 32>& m = world.layers().matrix();
    if (m != meets) {
      meets = m;
      refreshAll = true;
    }
  }

  void sync() {
    readLayers();
    for (auto& b : bodies) syncBodySwitches(*b);
    for (auto& c : colliders) syncCollider(*c);
    for (auto& b : bodies)
      if (b->dirty) rebuild(*b);
    for (auto& b : bodies)
      if (b->inWorld) follow(*b);
    for (auto& j : joints) syncJoint(*j);
    refreshAll = false;
  }

  // Bodies resting on something that goes away must notice.
  void wakeTouching(const btCollisionObject* o) {
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const btCollisionObject* other = m->getBody0() == o ? m->getBody1() : nullptr;
      if (m->getBody1() == o) other = m->getBody0();
      if (other) const_cast<btCollisionObject*>(other)->activate(true);
    }
  }

  void removeJointsOf(const BodyRec& b) {
    for (auto& j : joints)
      if (j->constraint && (j->a == &b || j->b == &b)) {
        dyn.removeConstraint(j->constraint.get());
        j->constraint.reset();
      }
  }

  // Takes the body out of Bullet until the next rebuild.
  void detach(BodyRec& b) {
    removeJointsOf(b);
    if (b.inWorld) {
      wakeTouching(b.body.get());
      dyn.removeRigidBody(b.body.get());
      b.inWorld = false;
    }
    b.dirty = true;
  }

  void leaveSlot(ColliderRec& r) {
    if (r.slot == Slot::BodyChild && r.body) detach(*r.body);
    if (r.slot == Slot::Own && r.inWorld) {
      wakeTouching(r.own.get());
      dyn.removeCollisionObject(r.own.get());
      r.inWorld = false;
    }
    r.slot = Slot::None;
    r.childIndex = -1;
  }

  void applySwitches(BodyRec& b, bool force) {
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

  void syncBodySwitches(BodyRec& b) {
    const GameObject& o = b.rb->gameObject();
    const bool present = o.shown() && !o.destroying();
    if (refreshAll || present != b.present || b.rb->isKinematic != b.kinematic) detach(b);
    if (!b.dirty) applySwitches(b, false);
  }

  // The collider object's pose in its body object's unscaled frame, composed along the
  // local chain so that it does not wobble as the body turns.
  static void relativePose(const ColliderRec& r, const BodyRec& b, Vector3& pos, Quaternion& rot) {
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

  void syncCollider(ColliderRec& r) {
    if (r.kind == ShapeKind::None) return;
    Collider& c = *r.c;
    const ColliderFields fields = fieldsOf(r.kind, c);
    if (!refreshAll && r.seenVersion == bodiesVersion && fields == r.seenFields && r.seenChain.same(c.transform()))
      return;
    r.seenFields = fields;
    r.seenVersion = bodiesVersion;
    r.seenChain.take(c.transform());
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
      } else {
        // The body is framed on its one collider: move the frame, the object stays.
        body->offset = btTransform(toBt(q), toBt(p));
        body->followed.forget();
        const btTransform pose = poseOf(body->rb->transform()) * body->offset;
        body->motion->pose = pose;
        body->body->setWorldTransform(pose);
        body->body->setInterpolationWorldTransform(pose);
        dyn.updateSingleAabb(body->body.get());
      }
      body->body->activate(true);
    } else if (slot == Slot::Own) {
      const btTransform pose = poseOf(t);
      if (pose == r.ownPose) return;
      r.ownPose = pose;
      r.own->setWorldTransform(pose);
      r.own->setInterpolationWorldTransform(pose);
      dyn.updateSingleAabb(r.own.get());
    }
  }

  // The collider's attachedRigidbody(), as a record; null when it has none (or it has
  // not joined yet).
  BodyRec* bodyOf(ColliderRec& r) const {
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

  void buildOwn(ColliderRec& r) {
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
  }

  void rebuild(BodyRec& b) {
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
      // Fast small bodies sweep their path instead of stepping through walls.
      body.setCcdMotionThreshold(n > 0 ? smallest * 0.5f : 0);
      body.setCcdSweptSphereRadius(n > 0 ? smallest * 0.5f : 0);
    }
    const btTransform pose = poseOf(t) * b.offset;
    b.motion->pose = pose;
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    dyn.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    applySwitches(b, true);
    body.updateInertiaTensor();
    b.writtenPos = t.position();
    b.writtenRot = t.rotation();
  }

  // Kinematic bodies go where their transforms are; dynamic ones only when code moved them.
  void follow(BodyRec& b) {
    const Transform& t = b.rb->transform();
    if (b.followed.same(t)) return;
    followNow(b, t);
    b.followed.take(t);
  }

  void followNow(BodyRec& b, const Transform& t) {
    btRigidBody& body = *b.body;
    if (b.kinematic) {
      const btTransform pose = poseOf(t) * b.offset;
      if (pose == b.motion->pose) return;
      b.motion->pose = pose;
      body.setWorldTransform(pose);
      dyn.updateSingleAabb(&body);
      return;
    }
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    if (p == b.writtenPos && q == b.writtenRot) return;
    teleport(b, p, q);
  }

  void teleport(BodyRec& b, Vector3 p, Quaternion q) {
    btRigidBody& body = *b.body;
    const btTransform pose = btTransform(toBt(q), toBt(p)) * b.offset;
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    body.updateInertiaTensor();
    body.activate(true);
    dyn.updateSingleAabb(&body);
    b.writtenPos = p;
    b.writtenRot = q;
    b.followed.forget();
  }

  void syncJoint(JointRec& jr) {
    Joint& j = *jr.j;
    const bool want = j.isActiveAndEnabled();
    if (!want) {
      if (jr.constraint) {
        dyn.removeConstraint(jr.constraint.get());
        jr.constraint.reset();
      }
      return;
    }
    if (jr.constraint) return;
    Rigidbody* own = j.gameObject().getComponent<Rigidbody>();
    Rigidbody* other = j.connectedBody.get();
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
    if (!a->inWorld || (other && (!b || !b->inWorld))) return;

    const Transform& t = j.transform();
    const Quaternion r = t.rotation();
    const btVector3 anchor = toBt(t.position() + r * scale(t.lossyScale(), j.anchor));
    btVector3 ax = toBt((r * j.axis).normalized());
    if (ax.fuzzyZero()) ax = toBt(r * Vector3::right());
    btVector3 x, y, z;
    const bool cone = dynamic_cast<const ConeTwistJoint*>(&j) != nullptr;
    if (cone) {
      // Bullet twists about the frame's X and swings toward Y and Z.
      x = ax;
      const btVector3 s = toBt(r * static_cast<const ConeTwistJoint&>(j).swingAxis);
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
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    const btTransform frame(basis, anchor);
    const btTransform fa = a->body->getWorldTransform().inverse() * frame;
    const btTransform fb = b ? b->body->getWorldTransform().inverse() * frame : frame;

    constexpr float d2r = kDeg2Rad;
    if (cone) {
      const auto& cj = static_cast<const ConeTwistJoint&>(j);
      auto c = b ? std::make_unique<btConeTwistConstraint>(*a->body, *b->body, fa, fb)
                 : std::make_unique<btConeTwistConstraint>(*a->body, fa);
      c->setLimit(std::fabs(cj.swingLimit1) * d2r, std::fabs(cj.swingLimit2) * d2r, std::fabs(cj.twistLimit) * d2r);
      jr.constraint = std::move(c);
    } else {
      const auto& hj = static_cast<const HingeJoint&>(j);
      auto h = b ? std::make_unique<btHingeConstraint>(*a->body, *b->body, fa, fb)
                 : std::make_unique<btHingeConstraint>(*a->body, fa);
      if (hj.useLimits) h->setLimit(hj.lowLimit * d2r, hj.highLimit * d2r);
      jr.constraint = std::move(h);
    }
    jr.a = a;
    jr.b = b;
    dyn.addConstraint(jr.constraint.get(), !j.enableCollision);
  }

  // --- after the step ---

  void writeBack() {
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
      b->followed.take(t);
    }
  }

  static ContactSide sideOf(ColliderRec& r) {
    return {r.c, r.body ? &r.body->rb->gameObject() : nullptr};
  }

  void collectPairs() {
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
  static bool mayPair(const ColliderRec& a, const ColliderRec& b) {
    if (!layersMeet(a, b)) return false;
    if (a.body && a.body == b.body) return false;
    if (a.trigger || b.trigger) return a.body || b.body;
    return (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
  }

  // The box of the collider's shape where Bullet has it; false when it is not in Bullet.
  static bool heldAabb(const ColliderRec& r, btVector3& min, btVector3& max) {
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

  // --- records ---

  template <class Rec>
  static void eraseRec(std::vector<std::unique_ptr<Rec>>& v, const Rec* r) {
    v.erase(std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == r; }));
  }
};

// --- Physics ---

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}
Physics::~Physics() = default;

void Physics::fixedStep(float dt) {
  Impl& m = *impl_;
  m.sync();
  m.dyn.stepSimulation(dt, 0);
  m.dyn.dropPredictiveContacts();
  m.writeBack();
  m.collectPairs();
  m.contacts.dispatch();
}

void Physics::sceneLoaded() {
  Impl& m = *impl_;
  m.readLayers();
  // Room for as many more pairs as there are colliders: the arrays and tables Bullet
  // makes for a pair are of these sizes.
  bullet_heap::reserve(m.colliders.size(), kPairBlockBytes);
  m.contacts.reserve(kPairsPerCollider * m.colliders.size());
}

namespace {

struct LineCallback : btCollisionWorld::RayResultCallback {
  LineCallback(const btVector3& f, const btVector3& t, std::uint32_t m) : from(f), to(t), mask(m) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Proxy* p = proxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return p && !p->trigger && (p->layerBits & mask);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const Proxy* p = proxyOf(r.m_collisionObject);
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    ColliderRec* c = p ? colliderAt(*p, index) : nullptr;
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
  m.sync();
  const btVector3 f = toBt(from), t = toBt(to);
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

Vector3 Physics::gravity() const { return fromBt(impl_->dyn.getGravity()); }

const btDiscreteDynamicsWorld& Physics::bulletWorld() const { return impl_->dyn; }

void Physics::setGravity(Vector3 g) {
  Impl& m = *impl_;
  m.dyn.setGravity(toBt(g));
  for (auto& b : m.bodies)
    if (b->gravity) {
      b->body->setGravity(toBt(g));
      if (b->inWorld && !b->kinematic) b->body->activate(true);
    }
}

void Physics::add(Collider& c) {
  Impl& m = *impl_;
  auto r = std::make_unique<ColliderRec>();
  r->c = &c;
  r->id = m.nextId++;
  r->kind = kindOf(c);
  r->meets = &m.meets;
  c.backend = r.get();
  m.colliders.push_back(std::move(r));
}

void Physics::remove(Collider& c) {
  Impl& m = *impl_;
  auto* r = static_cast<ColliderRec*>(c.backend);
  if (!r) return;
  // A body that held it is detached and rebuilt without it before Bullet looks again.
  m.leaveSlot(*r);
  const std::uint64_t id = r->id;
  Impl::eraseRec(m.colliders, r);
  c.backend = nullptr;
  // Destroyed by the scene: the other side hears the end while this object still stands.
  // Torn down with the world: nobody is listening.
  m.contacts.endPairsOf(id, c.gameObject().destroying());
}

void Physics::add(Rigidbody& rb) {
  Impl& m = *impl_;
  auto b = std::make_unique<BodyRec>();
  b->rb = &rb;
  b->id = m.nextId++;
  b->motion = std::make_unique<BodyMotion>();
  b->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, b->motion.get(), b->compound.get(), btVector3(0, 0, 0));
  b->body = std::make_unique<btRigidBody>(info);
  b->proxy.body = b.get();
  b->body->setUserPointer(&b->proxy);
  rb.backend = b.get();
  m.bodies.push_back(std::move(b));
  ++m.bodiesVersion;
}

void Physics::remove(Rigidbody& rb) {
  Impl& m = *impl_;
  auto* b = static_cast<BodyRec*>(rb.backend);
  if (!b) return;
  m.detach(*b);
  for (auto& c : m.colliders)
    if (c->body == b) {
      m.leaveSlot(*c);
      c->body = nullptr;
    }
  for (auto& j : m.joints) {
    if (j->a == b) j->a = nullptr;
    if (j->b == b) j->b = nullptr;
  }
  m.contacts.forgetBodyObject(&rb.gameObject());
  Impl::eraseRec(m.bodies, b);
  rb.backend = nullptr;
  ++m.bodiesVersion;
}

void Physics::add(Joint& j) {
  auto r = std::make_unique<JointRec>();
  r->j = &j;
  j.backend = r.get();
  impl_->joints.push_back(std::move(r));
}

void Physics::remove(Joint& j) {
  Impl& m = *impl_;
  auto* r = static_cast<JointRec*>(j.backend);
  if (!r) return;
  if (r->constraint) m.dyn.removeConstraint(r->constraint.get());
  Impl::eraseRec(m.joints, r);
  j.backend = nullptr;
}

namespace {
BodyRec* recOf(const Rigidbody& b) { return static_cast<BodyRec*>(b.backend); }
}  // namespace

Vector3 Physics::velocity(const Rigidbody& b) const {
  const BodyRec* r = recOf(b);
  return r ? fromBt(r->body->getLinearVelocity()) : Vector3{};
}

void Physics::setVelocity(Rigidbody& b, Vector3 v) {
  BodyRec* r = recOf(b);
  if (!r || b.isKinematic) return;
  r->body->setLinearVelocity(toBt(v));
  r->body->activate(true);
}

Vector3 Physics::angularVelocity(const Rigidbody& b) const {
  const BodyRec* r = recOf(b);
  return r ? fromBt(r->body->getAngularVelocity()) : Vector3{};
}

void Physics::setAngularVelocity(Rigidbody& b, Vector3 w) {
  BodyRec* r = recOf(b);
  if (!r || b.isKinematic) return;
  r->body->setAngularVelocity(toBt(w) * r->body->getAngularFactor());
  r->body->activate(true);
}

void Physics::addImpulse(Rigidbody& b, Vector3 impulse) {
  BodyRec* r = recOf(b);
  if (!r || b.isKinematic) return;
  // From the component's own mass: right even before the body is first built.
  const float mass = std::max(b.mass, kMinMass);
  r->body->setLinearVelocity(r->body->getLinearVelocity() + toBt(impulse / mass));
  r->body->activate(true);
}

void Physics::setRotation(Rigidbody& b, Quaternion q) {
  Transform& t = b.transform();
  t.setRotation(q);
  BodyRec* r = recOf(b);
  if (!r || !r->inWorld) return;
  Impl& m = *impl_;
  if (r->kinematic) {
    m.follow(*r);
  } else {
    m.teleport(*r, t.position(), t.rotation());
  }
}

// --- the components' side ---

Rigidbody* Collider::attachedRigidbody() const { return gameObject().getComponentInParent<Rigidbody>(); }
void Collider::awake() { world().physics().add(*this); }
void Collider::onDestroy() { world().physics().remove(*this); }

Vector3 Rigidbody::velocity() const { return backend ? world().physics().velocity(*this) : Vector3{}; }
void Rigidbody::setVelocity(Vector3 v) {
  if (backend) world().physics().setVelocity(*this, v);
}
Vector3 Rigidbody::angularVelocity() const { return backend ? world().physics().angularVelocity(*this) : Vector3{}; }
void Rigidbody::setAngularVelocity(Vector3 w) {
  if (backend) world().physics().setAngularVelocity(*this, w);
}
void Rigidbody::addImpulse(Vector3 impulse) {
  if (backend) world().physics().addImpulse(*this, impulse);
}
void Rigidbody::setRotation(Quaternion q) {
  if (backend)
    world().physics().setRotation(*this, q);
  else
    transform().setRotation(q);
}
void Rigidbody::awake() { world().physics().add(*this); }
void Rigidbody::onDestroy() { world().physics().remove(*this); }

void Joint::awake() { world().physics().add(*this); }
void Joint::onDestroy() { world().physics().remove(*this); }

}  // namespace eng

// The Bullet side of the physics module, shared by its files:
// - physics.cpp: the Bullet world, and the records joining and leaving it;
// - sync.cpp: Bullet kept in step with the scene before a step or cast, poses written back after;
// - shapes.cpp: a collider's shape in world units, and Bullet's shape for it;
// - pairs.cpp: which collider pairs Bullet may consider, and which of them touch;
// - queries.cpp: line casts;
// - joints.cpp: the joints ragdolls are made of;
// - ccd.cpp: how fast small bodies sweep their path;
// - kinematic.cpp: kinematic bodies' velocities and static colliders' boxes before a step.
//
// Bullet objects:
// - a Rigidbody is one btRigidBody whose shape is a compound of the solid colliders
//   that belong to it (on its object or on children without a body of their own), or
//   that collider's own shape when there is just one;
// - every other collider (static ones, and triggers whether or not they belong to a
//   body) has a btCollisionObject of its own, a compound with that one child;
// - every btCollisionObject carries a Proxy as user pointer, which the broadphase
//   filter and the contact reader use; every child shape carries its ColliderRec.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/math.h"
#include "platform/physics/bullet_heap.h"
#include "platform/physics/contacts.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"

namespace eng {

class Scene;
class Collider;
class Rigidbody;
class Joint;

constexpr float kMinMass = 1e-4f;

inline btVector3 toBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Vector3 absV(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

inline btTransform poseOf(const Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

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
// needs working out again. While the world's hierarchy epoch is the one of the last
// reading and no transform of the chain counts a write since, it is equal without
// comparing; otherwise it is compared as read.
class ChainState {
 public:
  bool same(const Transform& from, std::uint64_t epoch) {
    if (length_ == 0 || unequal_) return false;
    if (epoch == epoch_ && levels_[0].t == &from) {
      int i = 0;
      while (i < length_ && levels_[i].t->writes() == levels_[i].writes) ++i;
      if (i == length_) return true;
    }
    if (!sameAsRead(from)) return false;
    epoch_ = epoch;
    for (int i = 0; i < length_; ++i) levels_[i].writes = levels_[i].t->writes();
    return true;
  }
  void take(const Transform& from, std::uint64_t epoch) {
    length_ = 0;
    unequal_ = false;
    epoch_ = epoch;
    for (const Transform* t = &from; t; t = t->parent()) {
      if (length_ == kMaxDepth) {
        length_ = 0;  // too deep to keep: read afresh every time
        return;
      }
      const GameObject& o = t->gameObject();
      const Level l{t, t->localPosition(), t->localRotation(), t->localScale(), o.activeSelf(),
                    o.components().size(), t->writes()};
      // A value that is not equal to itself (NaN) never compares equal: read afresh every time.
      if (!(l.position == l.position) || !(l.rotation == l.rotation) || !(l.scale == l.scale)) unequal_ = true;
      levels_[length_++] = l;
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
    std::uint64_t writes;
  };
  bool sameAsRead(const Transform& from) const {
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
  std::array<Level, kMaxDepth> levels_;
  int length_ = 0;
  bool unequal_ = false;
  std::uint64_t epoch_ = 0;
};

// A collider's own fields that a sync reads, without padding, so that two readings
// compare bit for bit: one read again unchanged is equal; a zero that changed its sign
// is not, and reading afresh then finds nothing to do. Readings holding a NaN (never
// equal to itself) are never equal.
struct ColliderFields {
  std::uint8_t enabled = 0, destroying = 0, trigger = 0, unused = 0;
  int layer = 0;
  Vector3 center, size;
  float radius = 0, height = 0;
  int direction = 0;
  bool hasNaN() const {
    return !(center == center) || !(size == size) || !(radius == radius) || !(height == height);
  }
  static bool same(const ColliderFields& now, const ColliderFields& seen, bool seenNaN) {
    return std::memcmp(&now, &seen, sizeof now) == 0 && !seenNaN;
  }
};
static_assert(sizeof(ColliderFields) == 11 * 4, "no padding: readings are compared bit for bit");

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
  bool seenNaN = false;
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
  // The pose at which Bullet last worked out the box of `own` (false: not since it joined).
  btTransform boxPose;
  bool boxKnown = false;
};

// Kinematic bodies are moved through their motion state so that Bullet derives their
// velocity; dynamic poses are read from the body itself.
class BodyMotion : public btMotionState {
 public:
  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform&) override {}
  btTransform pose = btTransform::getIdentity();
};

// Hands Bullet's broadphase a proxy's own box again, doing exactly what setAabb with that
// box does when the proxy is in the moving set and its fattened node holds the box: the
// update is counted and the proxy goes to the head of the current stage's list (the tree
// and the pairs stay). False, with nothing done, in every other case.
// Inline: the step hands back most of the office's boxes this way.
inline bool handBoxAgain(btDbvtBroadphase& broadphase, btBroadphaseProxy* handle) {
  auto* p = static_cast<btDbvtProxy*>(handle);
  if (!p->leaf || p->stage == btDbvtBroadphase::STAGECOUNT) return false;
  if (!p->leaf->volume.Contain(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax))) return false;
  ++broadphase.m_updates_call;
  btDbvtProxy*& from = broadphase.m_stageRoots[p->stage];
  if (p->links[0])
    p->links[0]->links[1] = p->links[1];
  else
    from = p->links[1];
  if (p->links[1]) p->links[1]->links[0] = p->links[0];
  btDbvtProxy*& to = broadphase.m_stageRoots[broadphase.m_stageCurrent];
  p->stage = broadphase.m_stageCurrent;
  p->links[0] = nullptr;
  p->links[1] = to;
  if (to) to->links[0] = p;
  to = p;
  return true;
}

// A kinematic body's velocities as Bullet last worked them out from two equal poses:
// while the body stands at that pose with those velocities and the step is the same,
// working them out again gives them again.
struct KinematicRest {
  btTransform pose;
  btVector3 linear, angular;
  btScalar step = 0;
  bool valid = false;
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
  // Whether it should be in Bullet (shown, not being destroyed), as of a hierarchy epoch.
  bool presentNow = false;
  std::uint64_t presentEpoch = 0;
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
  // Counts moves of its colliders within it (the compound's child poses): a pair that saw
  // the same count and the same world pose saw the same shape.
  std::uint64_t childMoves = 0;
  KinematicRest rest;
  // The pose, shape and child moves Bullet last worked out its box from (false: not
  // since it joined, or Bullet took it out of the simulation).
  btTransform boxPose;
  const btCollisionShape* boxShape = nullptr;
  std::uint64_t boxMoves = 0;
  bool boxKnown = false;
};

struct JointRec {
  Joint* j = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
  bool tried = false, wantsConnected = false, warned = false;
};

// The collider behind a contact point or ray hit: `index` is the child of a compound.
inline ColliderRec* colliderAt(const Proxy& p, int index) {
  if (p.single) return p.single;
  if (!p.body) return nullptr;
  const auto& ch = p.body->children;
  if (index >= 0 && index < static_cast<int>(ch.size())) return ch[index];
  return ch.size() == 1 ? ch[0] : nullptr;
}

inline bool layersMeet(const ColliderRec& a, const ColliderRec& b) {
  return ((*a.meets)[a.layer] >> b.layer) & 1u;
}

inline const Proxy* proxyOf(const btCollisionObject* o) {
  return o ? static_cast<const Proxy*>(o->getUserPointer()) : nullptr;
}

// Layers through our own filter: Bullet's filter groups stay as Bullet means them.
struct LayerFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Children of one body may sit on different layers: filter them pair by pair too.
bool childShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1);

// Bullet's dispatcher, with less work for pairs that cannot push (no contact response:
// a trigger, or nothing dynamic): a pair of convex shapes that no component hears (none
// on either side has a trigger handler) gets its contact points worked out once, when
// Bullet makes its algorithm, and then only while someone hears it; and a pair whose
// sides have not moved since its contacts were last worked out is not worked out again.
// Such a pair of convex shapes is only tested for touching, not for its contact points
// (two spheres or two boxes excepted). Its algorithms and manifolds still come and go
// exactly when Bullet's own would: the order of the manifolds the solver gets depends on that.
class Dispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                      btPersistentManifold* shared, ebtDispatcherQueryType type) override;

 private:
  template <class Wrapper>
  btCollisionAlgorithm* wrap(btCollisionAlgorithm* inner);
};

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // Predicted contacts of fast bodies are not touches; drop them before reading.
  void dropPredictiveContacts();
  // Bullet's, less the kinematic bodies it would leave bit for bit as they are.
  void saveKinematicState(btScalar timeStep) override;
  // Bullet's, less working out again the box of a static collider or a kinematic body
  // that has not moved.
  void updateAabbs() override;
  // Bullet's box of a collision object of a collider, noted as the one of its pose.
  void updateOwnAabb(ColliderRec& r);
  // Bullet's box of a body, noted with the pose and shape it was worked out from.
  void updateBodyAabb(BodyRec& b);
};


// Fast small bodies sweep their path instead of stepping through walls.
void sweepWhenFast(btRigidBody& body, int shapes, float smallestExtent);

ShapeKind kindOf(const Collider& c);
ShapeKey keyOf(ShapeKind kind, const Collider& c, Vector3 lossy);
std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& s);
float volumeOf(const ShapeKey& s);
float smallestExtent(const ShapeKey& s);

struct Physics::Impl {
  // Bullet's manifold and algorithm pools, a quarter of its default 4096 each (which it
  // links through at once, every page of them): the office with 15 walkers holds about
  // 30 manifolds. Past a pool Bullet takes its blocks from the heap, which bullet_heap
  // pools as well.
  static btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
  }

  explicit Impl(Scene& s);
  ~Impl();

  // Before the first Bullet object: everything Bullet allocates comes from the pools.
  struct HeapInstaller {
    HeapInstaller() { bullet_heap::install(); }
  } heapInstaller;
  Scene& scene;
  btDefaultCollisionConfiguration config{poolSizes()};
  Dispatcher dispatcher;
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

  // --- keeping Bullet in step with the scene (sync.cpp) ---
  void readLayers();
  void sync();
  void wakeTouching(const btCollisionObject* o);
  void detach(BodyRec& b);
  void leaveSlot(ColliderRec& r);
  void applySwitches(BodyRec& b, bool force);
  void syncBodySwitches(BodyRec& b);
  static void relativePose(const ColliderRec& r, const BodyRec& b, Vector3& pos, Quaternion& rot);
  bool unchanged(ColliderRec& r);
  void syncCollider(ColliderRec& r);
  BodyRec* bodyOf(ColliderRec& r) const;
  void buildOwn(ColliderRec& r);
  void rebuild(BodyRec& b);
  void follow(BodyRec& b);
  void followNow(BodyRec& b, const Transform& t);
  void teleport(BodyRec& b, Vector3 p, Quaternion q);
  // after the step
  void writeBack();

  // --- joints (joints.cpp) ---
  void removeJointsOf(const BodyRec& b);
  void syncJoint(JointRec& jr);

  // --- touching pairs (pairs.cpp) ---
  static ContactSide sideOf(ColliderRec& r);
  void collectPairs();
  static bool mayPair(const ColliderRec& a, const ColliderRec& b);
  static bool heldAabb(const ColliderRec& r, btVector3& min, btVector3& max);

  // --- records ---

  template <class Rec>
  static void eraseRec(std::vector<std::unique_ptr<Rec>>& v, const Rec* r) {
    v.erase(std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == r; }));
  }
};

}  // namespace eng

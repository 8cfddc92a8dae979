// The physics module's Bullet world, and the records of colliders, bodies and joints
// as they join and leave it (physics_impl.h: how the module's files divide the work).
#include "platform/physics/physics.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>

#include "platform/physics/bullet_heap.h"
#include "platform/physics/components.h"
#include "platform/physics/physics_impl.h"
#include "platform/scene/scene.h"

namespace eng {

namespace {

constexpr int kSolverIterations = 10;
constexpr float kGravity = -9.81f;
// The largest block Bullet asks for when a pair of bounding boxes starts to overlap.
constexpr std::size_t kPairBlockBytes = 1024;
// Room kept for touching pairs: the office at its busiest has one for every four colliders.
constexpr std::size_t kPairsPerCollider = 2;

}  // namespace

Physics::Impl::Impl(Scene& s) : scene(s), dispatcher(&config), dyn(&dispatcher, &broadphase, &solver, &config) {
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  dyn.setGravity(btVector3(0, kGravity, 0));
  dyn.getSolverInfo().m_numIterations = kSolverIterations;
  gCompoundCompoundChildShapePairCallback = childShapesMeet;
  gCompoundChildShapePairCallback = childShapesMeet;
  meets.fill(~0u);
}

Physics::Impl::~Impl() {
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

// --- Physics ---

Physics::Physics(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}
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
void Collider::awake() { scene().physics().add(*this); }
void Collider::onDestroy() { scene().physics().remove(*this); }

Vector3 Rigidbody::velocity() const { return backend ? scene().physics().velocity(*this) : Vector3{}; }
void Rigidbody::setVelocity(Vector3 v) {
  if (backend) scene().physics().setVelocity(*this, v);
}
Vector3 Rigidbody::angularVelocity() const { return backend ? scene().physics().angularVelocity(*this) : Vector3{}; }
void Rigidbody::setAngularVelocity(Vector3 w) {
  if (backend) scene().physics().setAngularVelocity(*this, w);
}
void Rigidbody::addImpulse(Vector3 impulse) {
  if (backend) scene().physics().addImpulse(*this, impulse);
}
void Rigidbody::setRotation(Quaternion q) {
  if (backend)
    scene().physics().setRotation(*this, q);
  else
    transform().setRotation(q);
}
void Rigidbody::awake() { scene().physics().add(*this); }
void Rigidbody::onDestroy() { scene().physics().remove(*this); }

}  // namespace eng

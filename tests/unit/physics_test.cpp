#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/bullet_heap.h"
#include "platform/physics/components.h"
#include "platform/physics/physics.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

using namespace eng;

namespace {

constexpr float kStep = 0.02f;

// Writes down every contact message it hears, as "collide+other", "trigger-other"...
// `copyTo` keeps a copy that outlives the object.
class ContactLog : public Component {
 public:
  std::vector<std::string> events;
  std::vector<std::string>* copyTo = nullptr;
  void onCollisionEnter(const Collision& c) override { note("collide+" + c.gameObject->name); }
  void onCollisionExit(const Collision& c) override { note("collide-" + c.gameObject->name); }
  void onTriggerEnter(Collider& o) override { note("trigger+" + o.gameObject().name); }
  void onTriggerExit(Collider& o) override { note("trigger-" + o.gameObject().name); }
  std::vector<std::string> take() { return std::exchange(events, {}); }

 private:
  void note(std::string e) {
    if (copyTo) copyTo->push_back(e);
    events.push_back(std::move(e));
  }
};

// Destroys its own object in update once armed: after the frame's physics step.
class SelfDestruct : public Component {
 public:
  bool armed = false;
  void update() override {
    if (armed) world().destroy(gameObject());
  }
};

// Casts a line in awake, as a camera placing itself at load might.
class AwakeCaster : public Component {
 public:
  void awake() override { world().physics().lineCast({0, 10, 0}, {0, -10, 0}, ~0u); }
};

void registerTestTypes() {
  static const bool once = [] {
    Registry::instance().define<ContactLog>("PhysicsTestContactLog");
    Registry::instance().define<SelfDestruct>("PhysicsTestSelfDestruct");
    Registry::instance().define<AwakeCaster>("PhysicsTestAwakeCaster");
    return true;
  }();
  (void)once;
}

using Log = std::vector<std::string>;

enum class Body { None, Kinematic, Dynamic };

struct Thing {
  Body body = Body::None;
  bool trigger = false;
  int layer = 0;
  bool onChild = false;  // the collider sits on a child of the body's object
  bool sphere = false;   // a sphere of radius 0.5 instead of the unit box
};

// A unit box with a ContactLog on its object (and on the collider's child object).
GameObject& makeThing(World& w, const std::string& name, Vector3 pos, const Thing& t) {
  GameObject& o = w.createObject(name);
  o.transform().setPosition(pos);
  o.layer = t.layer;
  o.addComponent<ContactLog>();
  GameObject* holder = &o;
  if (t.onChild) {
    holder = &w.createObject(name + "part", &o.transform());
    holder->layer = t.layer;
    holder->addComponent<ContactLog>();
  }
  if (t.sphere)
    holder->addComponent<SphereCollider>().isTrigger = t.trigger;
  else
    holder->addComponent<BoxCollider>().isTrigger = t.trigger;
  if (t.body != Body::None) {
    auto& rb = o.addComponent<Rigidbody>();
    rb.isKinematic = t.body == Body::Kinematic;
    rb.useGravity = false;
  }
  return o;
}

Log logOf(GameObject& o) { return o.getComponent<ContactLog>()->take(); }

Log expect(const std::string& kind, char sign, const std::string& other) {
  if (kind.empty()) return {};
  return {kind + sign + other};
}

std::shared_ptr<const SceneFile> readFixture(const char* name) {
  return SceneFile::read(std::string(OB_FIXTURES_DIR) + "/physics/" + name);
}

}  // namespace

TEST(PhysicsContacts, DispatchRules) {
  registerTestTypes();
  struct Case {
    const char* name;
    Thing a, b;
    bool ignoreLayers34;
    std::string kind;  // what both sides hear: "collide", "trigger" or nothing
    Vector3 bAt{0, 0.9f, 0};
  } cases[] = {
      {"dynamic vs static", {Body::Dynamic}, {Body::None}, false, "collide"},
      {"dynamic vs kinematic", {Body::Dynamic}, {Body::Kinematic}, false, "collide"},
      {"dynamic vs dynamic", {Body::Dynamic}, {Body::Dynamic}, false, "collide"},
      {"kinematic vs kinematic", {Body::Kinematic}, {Body::Kinematic}, false, ""},
      {"kinematic vs static", {Body::Kinematic}, {Body::None}, false, ""},
      {"static vs static", {Body::None}, {Body::None}, false, ""},
      {"kinematic trigger vs static", {Body::Kinematic, true}, {Body::None}, false, "trigger"},
      {"static trigger vs kinematic", {Body::None, true}, {Body::Kinematic}, false, "trigger"},
      {"static trigger vs dynamic", {Body::None, true}, {Body::Dynamic}, false, "trigger"},
      {"kinematic trigger vs kinematic trigger", {Body::Kinematic, true}, {Body::Kinematic, true}, false, "trigger"},
      {"static trigger vs static", {Body::None, true}, {Body::None}, false, ""},
      {"dynamic body, collider on a child", {Body::Dynamic, false, 0, true}, {Body::None}, false, "collide"},
      {"kinematic body, trigger on a child", {Body::Kinematic, true, 0, true}, {Body::None}, false, "trigger"},
      {"layer matrix blocks a solid pair", {Body::Dynamic, false, 3}, {Body::None, false, 4}, true, ""},
      {"layer matrix blocks a trigger pair", {Body::Kinematic, true, 4}, {Body::Dynamic, false, 3}, true, ""},
      {"other layers still meet", {Body::Dynamic, false, 3}, {Body::None, false, 5}, true, "collide"},
      // 15 mm apart, inside Bullet's contact threshold: the manifold holds a point, but a
      // point apart is no touch.
      {"a near miss is no contact", {Body::Dynamic, false, 0, false, true}, {Body::Dynamic}, false, "",
       {0, 1.015f, 0}},
      // The sphere's box overlaps the cube's corner, the sphere itself does not.
      {"bounding boxes overlap, shapes do not", {Body::Kinematic, true, 0, false, true}, {Body::None}, false, "",
       {0.9f, 0.9f, 0}},
      {"sphere into the cube's corner", {Body::Kinematic, true, 0, false, true}, {Body::None}, false, "trigger",
       {0.8f, 0.8f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineWorld w;
    if (c.ignoreLayers34) w.layers().setMeet(3, 4, false);
    GameObject& a = makeThing(w, "A", {0, 0, 0}, c.a);
    GameObject& b = makeThing(w, "B", c.bAt, c.b);
    const std::string aName = c.a.onChild ? "Apart" : "A";

    w.frame(kStep);
    EXPECT_EQ(logOf(a), expect(c.kind, '+', "B"));
    EXPECT_EQ(logOf(b), expect(c.kind, '+', aName));
    if (c.a.onChild) {
      EXPECT_EQ(logOf(*w.findPath("A/Apart")), expect(c.kind, '+', "B"));
    }

    w.frame(kStep);  // still touching: nothing new
    EXPECT_EQ(logOf(a), Log{});

    b.transform().setPosition({0, 50, 0});
    w.frame(kStep);
    EXPECT_EQ(logOf(a), expect(c.kind, '-', "B"));
    EXPECT_EQ(logOf(b), expect(c.kind, '-', aName));
    if (c.a.onChild) {
      EXPECT_EQ(logOf(*w.findPath("A/Apart")), expect(c.kind, '-', "B"));
    }
  }
}

// Pairs that cannot push get their contact points only while a component hears them,
// and only when a side has moved: a listener on any side still hears the pair start and
// end, also while the bounding boxes overlap throughout (the pair's contact algorithm
// lives as long as they do) and when a collider moves within a body that stands still.
TEST(PhysicsContacts, TriggerPairsReachAListenerOnAnySide) {
  registerTestTypes();
  enum class Ear { Trigger, BodyObject, ColliderChild, None };
  for (Ear ear : {Ear::Trigger, Ear::BodyObject, Ear::ColliderChild, Ear::None}) {
    SCOPED_TRACE(static_cast<int>(ear));
    EngineWorld w;
    GameObject& zone = w.createObject("Zone");
    zone.addComponent<BoxCollider>().isTrigger = true;
    // A kinematic body whose collider sits on a child, like a walker's bone; its own box
    // stays clear of the zone.
    GameObject& body = w.createObject("Body");
    body.addComponent<BoxCollider>();
    GameObject& part = w.createObject("Part", &body.transform());
    part.transform().setLocalPosition({0, -2, 0});
    part.addComponent<SphereCollider>().radius = 0.5f;
    body.addComponent<Rigidbody>().isKinematic = true;
    GameObject* listener = ear == Ear::Trigger      ? &zone
                           : ear == Ear::BodyObject ? &body
                           : ear == Ear::ColliderChild ? &part
                                                       : nullptr;
    if (listener) listener->addComponent<ContactLog>();
    const std::string other = ear == Ear::Trigger ? "Part" : "Zone";
    auto heard = [&] { return listener ? logOf(*listener) : Log{}; };
    auto sphereAt = [&](float xy) {
      body.transform().setPosition({xy, xy + 2, 0});
      for (int i = 0; i < 3; ++i) w.frame(kStep);
    };
    sphereAt(0.9f);  // the boxes overlap at the zone's corner, the shapes do not
    EXPECT_EQ(heard(), Log{});
    sphereAt(0.8f);
    EXPECT_EQ(heard(), listener ? Log{"trigger+" + other} : Log{});
    sphereAt(0.9f);
    EXPECT_EQ(heard(), listener ? Log{"trigger-" + other} : Log{});
    // The collider moves within its body while the body stands still.
    part.transform().setLocalPosition({-0.1f, -2.1f, 0});
    for (int i = 0; i < 3; ++i) w.frame(kStep);
    EXPECT_EQ(heard(), listener ? Log{"trigger+" + other} : Log{});
  }
}

// A trigger pair touches while the shapes (Bullet's margins included) meet, however deep
// one is in the other: walked in and out through a turned room-sized zone's side, a
// capsule, a box and a sphere on a child of the body start and end at the same gaps.
TEST(PhysicsContacts, ATriggerTouchesWithinACentimetreAtAnyDepth) {
  registerTestTypes();
  enum class Shape { Capsule, Box, ChildSphere };
  for (Shape shape : {Shape::Capsule, Shape::Box, Shape::ChildSphere}) {
    SCOPED_TRACE(static_cast<int>(shape));
    EngineWorld w;
    const Quaternion turn = Quaternion::angleAxis(30, Vector3::up());
    GameObject& zone = w.createObject("Zone");
    zone.transform().setRotation(turn);
    auto& box = zone.addComponent<BoxCollider>();
    box.size = {8, 2, 8};
    box.isTrigger = true;
    zone.addComponent<ContactLog>();
    GameObject& visitor = w.createObject("Visitor");
    visitor.transform().setRotation(turn);
    float halfWidth = 0;  // of the visitor along the zone's x
    switch (shape) {
      case Shape::Capsule: {
        auto& c = visitor.addComponent<CapsuleCollider>();
        c.radius = halfWidth = 0.3f;
        c.height = 1.8f;
        break;
      }
      case Shape::Box:
        visitor.addComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
        halfWidth = 0.25f;
        break;
      case Shape::ChildSphere: {
        GameObject& part = w.createObject("Part", &visitor.transform());
        part.transform().setLocalPosition({0, 0.5f, 0});
        part.addComponent<SphereCollider>().radius = halfWidth = 0.35f;
        break;
      }
    }
    visitor.addComponent<Rigidbody>().isKinematic = true;
    // Where the visitor stands with this gap between its side and the zone's +x side.
    auto gap = [&](float g) {
      visitor.transform().setPosition(turn * Vector3{4 + halfWidth + g, shape == Shape::ChildSphere ? -0.5f : 0, 0});
      w.frame(kStep);
      w.frame(kStep);
      return logOf(zone);
    };
    const std::string name = shape == Shape::ChildSphere ? "Part" : "Visitor";
    EXPECT_EQ(gap(0.03f), Log{});  // the turned zone's bounding box overlaps, the shapes do not
    EXPECT_EQ(gap(-0.005f), Log{"trigger+" + name});
    EXPECT_EQ(gap(-0.26f), Log{});  // partly in: the shapes' cores overlap, the centre is outside
    EXPECT_EQ(gap(-4 - halfWidth), Log{});  // at the zone's centre
    EXPECT_EQ(gap(-0.005f), Log{});
    EXPECT_EQ(gap(0.03f), Log{"trigger-" + name});
  }
}

TEST(PhysicsContacts, TurningIntoATriggerEndsTheContactAndStartsATriggerPair) {
  registerTestTypes();
  EngineWorld w;
  GameObject& a = makeThing(w, "A", {0, 0, 0}, {Body::Dynamic});
  GameObject& seat = makeThing(w, "seat", {0, 0.9f, 0}, {Body::None});
  w.frame(kStep);
  EXPECT_EQ(logOf(a), Log{"collide+seat"});
  EXPECT_EQ(logOf(seat), Log{"collide+A"});

  seat.getComponent<Collider>()->isTrigger = true;
  w.frame(kStep);
  EXPECT_EQ(logOf(a), (Log{"collide-seat", "trigger+seat"}));
  EXPECT_EQ(logOf(seat), (Log{"collide-A", "trigger+A"}));

  seat.getComponent<Collider>()->isTrigger = false;
  a.transform().setPosition({0, 0, 0});  // back into the seat, wherever the solver put it
  w.frame(kStep);
  EXPECT_EQ(logOf(a), (Log{"trigger-seat", "collide+seat"}));
}

TEST(PhysicsContacts, LeavingATriggerEndsThePairAndTheDestroyedHearNothing) {
  registerTestTypes();
  enum class Act { Disable, Hide, DestroyBeforeStep, DestroyAfterStep, DisableTheZone };
  struct Case {
    const char* name;
    Act act;
    Log zoneHears;    // the trigger zone's object
    Log visitorHears;  // the visitor's own object
  } cases[] = {
      {"visitor's collider disabled", Act::Disable, {"trigger-visitor"}, {"trigger-zone"}},
      {"visitor hidden", Act::Hide, {"trigger-visitor"}, {}},
      {"visitor destroyed before the step", Act::DestroyBeforeStep, {"trigger-visitor"}, {}},
      {"visitor destroyed after the step", Act::DestroyAfterStep, {"trigger-visitor"}, {}},
      {"zone's collider disabled", Act::DisableTheZone, {"trigger-visitor"}, {"trigger-zone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineWorld w;
    GameObject& zone = makeThing(w, "zone", {0, 0, 0}, {Body::None, true});
    zone.transform().setLocalScale({3, 3, 3});
    GameObject& visitor = makeThing(w, "visitor", {0.5f, 0, 0}, {Body::Kinematic});
    auto& destruct = visitor.addComponent<SelfDestruct>();
    w.frame(kStep);
    ASSERT_EQ(logOf(zone), Log{"trigger+visitor"});
    ASSERT_EQ(logOf(visitor), Log{"trigger+zone"});

    Log visitorHeard;
    visitor.getComponent<ContactLog>()->copyTo = &visitorHeard;
    switch (c.act) {
      case Act::Disable:
        visitor.getComponent<Collider>()->setEnabled(false);
        break;
      case Act::Hide:
        visitor.setActive(false);
        break;
      case Act::DestroyBeforeStep:
        w.destroy(visitor);
        break;
      case Act::DestroyAfterStep:
        destruct.armed = true;
        break;
      case Act::DisableTheZone:
        zone.getComponent<Collider>()->setEnabled(false);
        break;
    }
    Ref<GameObject> visitorRef(visitor);
    w.frame(kStep);
    const bool destroyed = c.act == Act::DestroyBeforeStep || c.act == Act::DestroyAfterStep;
    EXPECT_EQ(static_cast<bool>(visitorRef), !destroyed);
    EXPECT_EQ(logOf(zone), c.zoneHears);
    EXPECT_EQ(visitorHeard, c.visitorHears);
    w.frame(kStep);
    EXPECT_EQ(logOf(zone), Log{});
  }
}

TEST(PhysicsContacts, DestroyedBodyEndsItsSolidAndTriggerPairs) {
  registerTestTypes();
  for (bool afterStep : {false, true}) {
    SCOPED_TRACE(afterStep ? "destroyed after the step" : "destroyed before the step");
    EngineWorld w;
    GameObject& zone = makeThing(w, "zone", {0, 0, 0}, {Body::None, true});
    GameObject& floor = makeThing(w, "floor", {0, -0.9f, 0}, {Body::None});
    GameObject& visitor = makeThing(w, "visitor", {0, 0, 0}, {Body::Dynamic});
    Log visitorHeard;
    visitor.getComponent<ContactLog>()->copyTo = &visitorHeard;
    auto& destruct = visitor.addComponent<SelfDestruct>();
    w.frame(kStep);
    ASSERT_EQ(logOf(zone), Log{"trigger+visitor"});
    ASSERT_EQ(logOf(floor), Log{"collide+visitor"});
    visitorHeard.clear();
    if (afterStep)
      destruct.armed = true;
    else
      w.destroy(visitor);
    w.frame(kStep);
    EXPECT_EQ(logOf(zone), Log{"trigger-visitor"});
    EXPECT_EQ(logOf(floor), Log{"collide-visitor"});
    EXPECT_EQ(visitorHeard, Log{});
  }
}

TEST(PhysicsContacts, PairsStartAndEndOnceEachWhateverTheirOrder) {
  registerTestTypes();
  EngineWorld w;
  // Visitors walk in last-made first, so Bullet finds the pairs against id order.
  std::vector<GameObject*> visitors;
  for (int i = 0; i < 5; ++i) visitors.push_back(&makeThing(w, "v" + std::to_string(i), {20, 0, 0}, {Body::Kinematic}));
  GameObject& zone = makeThing(w, "zone", {0, 0, 0}, {Body::None, true});
  zone.transform().setLocalScale({4, 4, 4});
  for (int i = 4; i >= 0; --i) {
    visitors[i]->transform().setPosition({i * 0.3f - 0.6f, 0, 0});
    w.frame(kStep);
    EXPECT_EQ(logOf(zone), Log{"trigger+v" + std::to_string(i)});
  }
  for (int i = 0; i < 3; ++i) w.frame(kStep);
  EXPECT_EQ(logOf(zone), Log{});
  visitors[2]->transform().setPosition({20, 0, 0});
  visitors[0]->transform().setPosition({20, 5, 0});
  w.frame(kStep);
  EXPECT_EQ(logOf(zone), (Log{"trigger-v0", "trigger-v2"}));
}

// A collider belongs to the nearest body up its chain, however the chain changes:
// here a loose box sits in a trigger zone, which only a body's collider can enter.
TEST(PhysicsContacts, ColliderFollowsTheBodyItIsParentedUnder) {
  registerTestTypes();
  EngineWorld w;
  GameObject& zone = makeThing(w, "zone", {0, 0, 0}, {Body::None, true});
  zone.transform().setLocalScale({4, 4, 4});
  GameObject& part = makeThing(w, "part", {0.5f, 0, 0}, {Body::None});
  GameObject& carrier = makeThing(w, "carrier", {20, 0, 0}, {Body::Kinematic});
  GameObject& holder = w.createObject("holder");
  holder.addComponent<ContactLog>();
  GameObject& mid = w.createObject("mid", &holder.transform());
  w.frame(kStep);
  EXPECT_EQ(logOf(zone), Log{}) << "static against static";

  part.transform().setParent(&carrier.transform());
  w.frame(kStep);
  EXPECT_EQ(logOf(zone), Log{"trigger+part"});
  EXPECT_EQ(logOf(carrier), Log{"trigger+zone"}) << "the body's object hears its collider's pairs";

  part.transform().setParent(&mid.transform());
  w.frame(kStep);
  EXPECT_EQ(logOf(zone), Log{"trigger-part"}) << "under an object without a body: static again";
  EXPECT_EQ(logOf(carrier), Log{"trigger-zone"});

  // A body joins the chain: first on the top, then a nearer one in between.
  holder.addComponent<Rigidbody>().isKinematic = true;
  w.frame(kStep);
  EXPECT_EQ(logOf(zone), Log{"trigger+part"});
  EXPECT_EQ(logOf(holder), Log{"trigger+zone"});
  mid.addComponent<ContactLog>();
  mid.addComponent<Rigidbody>().isKinematic = true;
  w.frame(kStep);
  // The pair stays, now with the nearer body.
  EXPECT_EQ(logOf(zone), Log{});
  EXPECT_EQ(logOf(holder), Log{});
  part.transform().setPosition({20, 20, 20});
  w.frame(kStep);
  EXPECT_EQ(logOf(mid), Log{"trigger-zone"});
  EXPECT_EQ(logOf(holder), Log{}) << "no longer its body";
}

// A cast during the scene's awakes finds the box's Rigidbody there but not yet
// joined; once it joins, the box is its collider.
TEST(PhysicsContacts, BodyJoiningAfterACastAtLoadOwnsItsCollider) {
  registerTestTypes();
  const char* scene = R"({"objects": [
    {"name": "zone", "scale": [4, 4, 4], "components": [{"type": "BoxCollider", "isTrigger": true},
                                                         {"type": "PhysicsTestContactLog"}]},
    {"name": "box", "components": [{"type": "BoxCollider"}, {"type": "PhysicsTestAwakeCaster"},
                                   {"type": "Rigidbody", "isKinematic": true}]}]})";
  EngineWorld w;
  SceneFile::parse(scene, "cast at load")->build(w);
  w.runStarts();
  w.frame(kStep);
  EXPECT_EQ(logOf(*w.findPath("zone")), Log{"trigger+box"});
}

TEST(PhysicsContacts, TriggersDoNotStopBodies) {
  registerTestTypes();
  EngineWorld w;
  GameObject& floor = makeThing(w, "floor", {0, -0.5f, 0}, {Body::None});
  floor.transform().setLocalScale({10, 1, 10});
  GameObject& slab = makeThing(w, "slab", {0, 1.5f, 0}, {Body::None, true});
  slab.transform().setLocalScale({10, 0.2f, 10});
  GameObject& ball = makeThing(w, "ball", {0, 3, 0}, {Body::Dynamic, false, 0, false, true});
  ball.getComponent<Rigidbody>()->useGravity = true;
  for (int i = 0; i < 100; ++i) w.frame(kStep);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
  EXPECT_EQ(logOf(slab), (Log{"trigger+ball", "trigger-ball"}));
  EXPECT_EQ(logOf(ball), (Log{"trigger+slab", "trigger-slab", "collide+floor"}));
}

// A capsule sliding on a floor: now and then Bullet drops the pair's manifold and makes
// it again, and the contact must hold through that, while a real jump still ends it.
TEST(PhysicsContacts, SlidingContactHoldsAndLiftOffEndsIt) {
  registerTestTypes();
  for (const float speed : {0.6f, 3.0f}) {
    SCOPED_TRACE(speed);
    EngineWorld w;
    GameObject& floor = w.createObject("floor");
    floor.transform().setPosition({0, -0.1f, 0});
    floor.addComponent<BoxCollider>().size = {20, 0.2f, 20};
    GameObject& boss = w.createObject("boss");
    boss.transform().setPosition({-4, 0.875f, 0});
    auto& log = boss.addComponent<ContactLog>();
    auto& capsule = boss.addComponent<CapsuleCollider>();
    capsule.radius = 0.3f;
    capsule.height = 1.75f;
    auto& rb = boss.addComponent<Rigidbody>();
    rb.mass = 60;
    rb.freezeRotationX = rb.freezeRotationY = rb.freezeRotationZ = true;
    constexpr float kFrame = 1.0f / 60;
    for (int i = 0; i < 60; ++i) w.frame(kFrame);
    EXPECT_EQ(log.take(), Log{"collide+floor"});

    // Back and forth across the floor, so that 3 m/s stays on it.
    for (int i = 0; i < 600; ++i) {
      const float dir = (i / 120) % 2 == 0 ? 1.0f : -1.0f;
      rb.setVelocity({dir * speed, rb.velocity().y, 0});
      w.frame(kFrame);
      ASSERT_EQ(log.take(), Log{}) << "frame " << i;
    }
    EXPECT_NEAR(boss.transform().position().y, 0.875f, 0.003f);

    rb.setVelocity({0, 3, 0});
    for (int i = 0; i < 10; ++i) w.frame(kFrame);
    EXPECT_EQ(log.take(), Log{"collide-floor"}) << "in the air";
    for (int i = 0; i < 60; ++i) w.frame(kFrame);
    EXPECT_EQ(log.take(), Log{"collide+floor"}) << "landed";
  }
}

// A body asleep on a static collider keeps its contact without the pair being worked out
// again, and when the collider moves away from under it, hears the contact end and falls
// after it.
TEST(PhysicsContacts, ABodyAsleepOnAStaticColliderTouchesItUntilTheColliderMoves) {
  registerTestTypes();
  EngineWorld w;
  GameObject& floor = w.createObject("floor");
  floor.transform().setPosition({0, -0.1f, 0});
  floor.addComponent<BoxCollider>().size = {20, 0.2f, 20};
  GameObject& box = w.createObject("box");
  box.transform().setPosition({0, 0.6f, 0});
  auto& log = box.addComponent<ContactLog>();
  box.addComponent<BoxCollider>();
  box.addComponent<Rigidbody>().mass = 5;
  constexpr float kFrame = 1.0f / 60;
  for (int i = 0; i < 60; ++i) w.frame(kFrame);
  EXPECT_EQ(log.take(), Log{"collide+floor"});
  for (int i = 0; i < 600; ++i) w.frame(kFrame);  // long enough to fall asleep
  EXPECT_EQ(log.take(), Log{}) << "asleep on the floor";
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.01f);

  // Five centimetres down: their boxes still overlap, so the pair stays in Bullet's broadphase.
  floor.transform().setPosition({0, -0.15f, 0});
  for (int i = 0; i < 2; ++i) w.frame(kFrame);  // one physics step at least
  EXPECT_EQ(log.take(), Log{"collide-floor"}) << "the floor went down";
  for (int i = 0; i < 60; ++i) w.frame(kFrame);
  EXPECT_EQ(log.take(), Log{"collide+floor"}) << "the box fell after it";
  EXPECT_NEAR(box.transform().position().y, 0.45f, 0.01f);
}

TEST(PhysicsContacts, SceneLoadEndsThePairsOfWhatItDestroys) {
  registerTestTypes();
  auto file = readFixture("ragdoll.json");
  EngineWorld w;
  int builds = 0;
  w.setSceneBuilder([&](World& world) {
    ++builds;
    file->build(world);
    makeThing(world, "crate", {0, 3, 0}, {Body::Kinematic});
  });
  w.buildScene();
  // Kept across loads: a trigger the crate sits in.
  GameObject& zone = makeThing(w, "zone", {0, 3, 0}, {Body::None, true});
  w.keepAcrossLoads(zone);
  w.frame(kStep);
  EXPECT_EQ(logOf(zone), Log{"trigger+crate"});
  w.instantiate(file->prefab("ragdoll"), {0, 1.5f, 0}, Quaternion::identity());
  for (int i = 0; i < 20; ++i) w.frame(kStep);

  w.loadScene(0);
  w.frame(kStep);  // unloaded and rebuilt at the end of this frame
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(logOf(zone), Log{"trigger-crate"});
  EXPECT_EQ(w.findPath("ragdoll"), nullptr);
  w.frame(kStep);
  EXPECT_EQ(logOf(zone), Log{"trigger+crate"}) << "the new crate";
}

// A visitor passing in and out of a zone again and again: each time Bullet makes the
// pair's compound algorithm and drops it, and the memory must come back to the pools.
TEST(PhysicsHeap, PairsThatComeAndGoReuseThePools) {
  registerTestTypes();
  EngineWorld w;
  GameObject& zone = makeThing(w, "zone", {0, 0, 0}, {Body::None, true});
  GameObject& visitor = makeThing(w, "visitor", {5, 0, 0}, {Body::Kinematic});
  auto passThrough = [&] {
    visitor.transform().setPosition({0.5f, 0, 0});
    w.frame(kStep);
    visitor.transform().setPosition({5, 0, 0});
    w.frame(kStep);
  };
  passThrough();
  ASSERT_EQ(logOf(zone), (Log{"trigger+visitor", "trigger-visitor"}));
  const bullet_heap::Stats before = bullet_heap::stats();
  EXPECT_GT(before.inUse, 0u) << "Bullet's memory does not come from the pools";
  // More passes than one slab of the largest pair block holds.
  for (int i = 0; i < 200; ++i) passThrough();
  const bullet_heap::Stats after = bullet_heap::stats();
  EXPECT_EQ(logOf(zone).size(), 400u);
  EXPECT_EQ(after.slabs, before.slabs);
  EXPECT_EQ(after.inUse, before.inUse);
}

TEST(PhysicsLineCast, HitsTheNearestSolidColliderOnMaskedLayers) {
  EngineWorld w;
  auto box = [&](const char* name, float x, int layer, bool trigger = false) -> GameObject& {
    GameObject& o = w.createObject(name);
    o.layer = layer;
    o.transform().setPosition({x, 0, 0});
    o.addComponent<BoxCollider>().isTrigger = trigger;
    return o;
  };
  box("trigger1", 1, 1, true);
  box("hidden1", 1.5f, 1).setActive(false);
  box("box1", 2, 1);
  box("box2", 4, 2);
  box("box3", 6, 3);
  // A body whose child collider sits on another layer.
  GameObject& body = box("body4", 8, 4);
  body.addComponent<Rigidbody>().useGravity = false;
  GameObject& part = w.createObject("part5", &body.transform());
  part.layer = 5;
  part.transform().setLocalPosition({2, 0, 0});
  part.addComponent<SphereCollider>();

  struct Case {
    std::uint32_t mask;
    const char* hit;  // null: no hit
    float distance;
  } cases[] = {
      {~0u, "box1", 1.5f},
      {1u << 1, "box1", 1.5f},
      {1u << 2, "box2", 3.5f},
      {(1u << 3) | (1u << 5), "box3", 5.5f},
      {1u << 4, "body4", 7.5f},
      {1u << 5, "part5", 9.5f},
      {1u << 6, nullptr, 0},
      {0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << std::hex << c.mask);
    RaycastHit hit;
    const bool any = w.physics().lineCast({-1, 0, 0}, {20, 0, 0}, c.mask, &hit);
    ASSERT_EQ(any, c.hit != nullptr);
    if (!c.hit) continue;
    EXPECT_EQ(hit.collider->gameObject().name, c.hit);
    EXPECT_NEAR(hit.distance, c.distance + 1, 1e-3f);
    EXPECT_NEAR(hit.point.x, c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
  }
  EXPECT_FALSE(w.physics().lineCast({-1, 0, 0}, {0.5f, 0, 0}, ~0u, nullptr)) << "stops short of everything";
}

// A cast after the step sees every change made since, as the transforms and fields
// stand now, and so does the next cast.
TEST(PhysicsLineCast, SeesWhatChangedSinceTheStep) {
  enum class On { None, Target, Holder };  // where the Rigidbody is
  struct Case {
    const char* name;
    On body;
    bool kinematic;
    std::function<void(GameObject& holder, GameObject& target)> change;
    float hitX;  // NaN: no hit
  };
  const float miss = std::nanf("");
  auto box = [](GameObject& o) -> BoxCollider& { return *o.getComponent<BoxCollider>(); };
  using G = GameObject;
  const Case cases[] = {
      {"static box moved", On::None, false, [](G&, G& t) { t.transform().setPosition({7, 0, 0}); }, 6.5f},
      {"its parent moved", On::None, false, [](G& h, G&) { h.transform().setPosition({2, 0, 0}); }, 6.5f},
      {"its parent stretched", On::None, false, [](G& h, G&) { h.transform().setLocalScale({2, 1, 1}); }, 9},
      {"its parent turned", On::None, false,
       [](G& h, G&) { h.transform().setLocalRotation(Quaternion::euler(0, 180, 0)); }, -5.5f},
      {"box resized", On::None, false, [&](G&, G& t) { box(t).size = {3, 1, 1}; }, 3.5f},
      {"centre moved", On::None, false, [&](G&, G& t) { box(t).center = {1, 0, 0}; }, 5.5f},
      {"collider disabled", On::None, false, [&](G&, G& t) { box(t).setEnabled(false); }, miss},
      {"parent hidden", On::None, false, [](G& h, G&) { h.setActive(false); }, miss},
      {"parent put on a hidden shelf", On::None, false,
       [](G& h, G&) {
         G& shelf = h.world().createObject("shelf");
         shelf.setActive(false);
         h.transform().setParent(&shelf.transform());
       },
       miss},
      {"layer left the mask", On::None, false, [](G&, G& t) { t.layer = 2; }, miss},
      {"made a trigger", On::None, false, [&](G&, G& t) { box(t).isTrigger = true; }, miss},
      {"kinematic body carried", On::Target, true, [](G& h, G&) { h.transform().setPosition({2, 0, 0}); }, 6.5f},
      {"dynamic body placed", On::Target, false, [](G&, G& t) { t.transform().setPosition({7, 0, 0}); }, 6.5f},
      {"kinematic body's collider moved on it", On::Holder, true,
       [](G&, G& t) { t.transform().setLocalPosition({7, 0, 0}); }, 6.5f},
      {"dynamic body's collider moved on it", On::Holder, false,
       [](G&, G& t) { t.transform().setLocalPosition({7, 0, 0}); }, 6.5f},
      {"dynamic body turned", On::Holder, false,
       [](G& h, G&) { h.getComponent<Rigidbody>()->setRotation(Quaternion::euler(0, 180, 0)); }, -5.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineWorld w;
    GameObject& holder = w.createObject("holder");
    GameObject& target = w.createObject("target", &holder.transform());
    target.transform().setLocalPosition({5, 0, 0});
    target.layer = 1;
    target.addComponent<BoxCollider>();
    if (c.body != On::None) {
      auto& rb = (c.body == On::Target ? target : holder).addComponent<Rigidbody>();
      rb.isKinematic = c.kinematic;
      rb.useGravity = false;
    }
    auto cast = [&] {
      RaycastHit hit;
      return w.physics().lineCast({-10, 0, 0}, {20, 0, 0}, 1u << 1, &hit) ? hit.point.x : miss;
    };
    w.frame(kStep);
    EXPECT_NEAR(cast(), 4.5f, 1e-3f);
    c.change(holder, target);
    for (int again = 0; again < 2; ++again) {
      const float x = cast();
      if (std::isnan(c.hitX))
        EXPECT_TRUE(std::isnan(x)) << x;
      else
        EXPECT_NEAR(x, c.hitX, 1e-3f);
    }
  }
}

TEST(PhysicsBodies, ImpulseAndVelocity) {
  struct Case {
    float mass;
    Vector3 impulse, velocityChange;
  } cases[] = {
      {1, {2, 0, 0}, {2, 0, 0}},
      {2, {4, -2, 1}, {2, -1, 0.5f}},
      {0.5f, {0, 0, -1}, {0, 0, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mass " << c.mass);
    EngineWorld w;
    GameObject& o = w.createObject("ball");
    o.addComponent<SphereCollider>();
    auto& rb = o.addComponent<Rigidbody>();
    rb.mass = c.mass;
    rb.useGravity = false;
    const Vector3 v0{0.5f, 1, -1.5f};
    rb.setVelocity(v0);
    EXPECT_EQ(rb.velocity(), v0);
    rb.addImpulse(c.impulse);
    const Vector3 v1 = v0 + c.velocityChange;
    EXPECT_NEAR(rb.velocity().x, v1.x, 1e-5f);
    EXPECT_NEAR(rb.velocity().y, v1.y, 1e-5f);
    EXPECT_NEAR(rb.velocity().z, v1.z, 1e-5f);
    w.frame(kStep);  // no gravity, no drag: it keeps the velocity and moves with it
    EXPECT_NEAR(rb.velocity().x, v1.x, 1e-5f);
    EXPECT_NEAR(o.transform().position().x, v1.x * kStep, 1e-5f);
    EXPECT_NEAR(o.transform().position().z, v1.z * kStep, 1e-5f);
  }
  // Kinematic bodies go where their transform says, whatever is pushed at them.
  EngineWorld w;
  GameObject& k = w.createObject("k");
  k.addComponent<BoxCollider>();
  auto& kb = k.addComponent<Rigidbody>();
  kb.isKinematic = true;
  kb.addImpulse({5, 0, 0});
  w.frame(kStep);
  EXPECT_EQ(k.transform().position(), Vector3{});
}

TEST(PhysicsBodies, AngularVelocityFrozenAxesAndSetRotation) {
  EngineWorld w;
  GameObject& o = w.createObject("spinner");
  o.addComponent<BoxCollider>();
  auto& rb = o.addComponent<Rigidbody>();
  rb.useGravity = false;
  rb.angularDrag = 0;
  rb.freezeRotationX = true;
  w.frame(kStep);
  rb.setAngularVelocity({3, 2, 0});
  EXPECT_NEAR(rb.angularVelocity().x, 0, 1e-6f) << "frozen about X";
  EXPECT_NEAR(rb.angularVelocity().y, 2, 1e-6f);
  for (int i = 0; i < 10; ++i) w.frame(kStep);
  // 2 rad/s about Y for 0.2 s.
  EXPECT_NEAR(o.transform().eulerAngles().y, 0.4f * kRad2Deg, 0.5f);
  EXPECT_NEAR(o.transform().eulerAngles().x, 0, 1e-3f);

  rb.setAngularVelocity({});
  rb.setRotation(Quaternion::euler(0, 90, 0));
  EXPECT_LT(angle(o.transform().rotation(), Quaternion::euler(0, 90, 0)), 1e-3f);
  w.frame(kStep);
  EXPECT_LT(angle(o.transform().rotation(), Quaternion::euler(0, 90, 0)), 0.01f) << "the body turned with it";
}

TEST(PhysicsBodies, KinematicBodyCarriedByItsParentFollowsIt) {
  registerTestTypes();
  EngineWorld w;
  GameObject& zone = makeThing(w, "zone", {5, 0, 0}, {Body::None, true});
  GameObject& carrier = w.createObject("carrier");
  GameObject& item = w.createObject("item", &carrier.transform());
  item.transform().setLocalPosition({0, 0, 1});
  item.addComponent<ContactLog>();
  item.addComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  item.addComponent<Rigidbody>().isKinematic = true;
  w.frame(kStep);
  EXPECT_EQ(logOf(zone), Log{});

  // Carried round to the zone: the item ends up at (5, 0, 0).
  carrier.transform().setPosition({4, 0, 0});
  carrier.transform().setRotation(Quaternion::euler(0, 90, 0));
  w.frame(kStep);
  EXPECT_EQ(logOf(zone), Log{"trigger+item"});
  RaycastHit hit;
  ASSERT_TRUE(w.physics().lineCast({5, 5, 0}, {5, -5, 0}, 1u, &hit));
  EXPECT_EQ(hit.collider->gameObject().name, "item");
  EXPECT_NEAR(hit.point.y, 0.25f, 1e-3f);
}

TEST(PhysicsBodies, MovedDynamicBodyIsTeleportedAndKeepsItsVelocity) {
  EngineWorld w;
  GameObject& o = w.createObject("boss");
  o.addComponent<CapsuleCollider>();
  auto& rb = o.addComponent<Rigidbody>();
  rb.useGravity = false;
  rb.setVelocity({1, 0, 0});
  w.frame(kStep);
  EXPECT_NEAR(o.transform().position().x, 0.02f, 1e-5f);

  o.transform().setPosition({10, 0, 3});
  w.frame(kStep);
  EXPECT_NEAR(o.transform().position().x, 10.02f, 1e-5f);
  EXPECT_NEAR(o.transform().position().z, 3, 1e-5f);
  EXPECT_NEAR(rb.velocity().x, 1, 1e-5f);
}

TEST(PhysicsBodies, SwitchesChangeAtRunTime) {
  registerTestTypes();
  EngineWorld w;
  GameObject& floor = makeThing(w, "floor", {0, -0.5f, 0}, {Body::None});
  floor.transform().setLocalScale({10, 1, 10});
  GameObject& crate = makeThing(w, "crate", {0, 2, 0}, {Body::Kinematic});
  auto& rb = *crate.getComponent<Rigidbody>();
  rb.useGravity = true;
  for (int i = 0; i < 10; ++i) w.frame(kStep);
  EXPECT_EQ(crate.transform().position().y, 2) << "kinematic: stays put";

  rb.setKinematic(false);  // the day starts
  for (int i = 0; i < 10; ++i) w.frame(kStep);
  EXPECT_LT(crate.transform().position().y, 1.9f);
  EXPECT_LT(rb.velocity().y, -1);

  rb.useGravity = false;
  rb.setVelocity({});
  const float y = crate.transform().position().y;
  for (int i = 0; i < 10; ++i) w.frame(kStep);
  EXPECT_NEAR(crate.transform().position().y, y, 1e-5f) << "no gravity: it floats";

  rb.useGravity = true;
  for (int i = 0; i < 100; ++i) w.frame(kStep);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f) << "rests on the floor";
  EXPECT_EQ(logOf(crate), Log{"collide+floor"});
}

TEST(PhysicsBodies, RestingHeightFollowsCentreScaleAndChildColliders) {
  struct Case {
    const char* name;
    const char* collider;  // the collider component, as in a scene file
    Vector3 scale;
    Vector3 childAt;  // where the collider's child object sits; zero: on the body's object
    float restY;      // of the body's object
  } cases[] = {
      {"unit box", R"({"type": "BoxCollider"})", {1, 1, 1}, {}, 0.5f},
      {"box with its centre raised", R"({"type": "BoxCollider", "center": [0, 1, 0]})", {1, 1, 1}, {}, -0.5f},
      {"flattened box, centre scales too", R"({"type": "BoxCollider", "center": [0, 1, 0]})", {1, 0.5f, 1}, {},
       -0.25f},
      {"scaled sphere", R"({"type": "SphereCollider", "radius": 0.5})", {2, 2, 2}, {}, 1},
      {"upright capsule", R"({"type": "CapsuleCollider", "radius": 0.25, "height": 2})", {1, 1, 1}, {}, 1},
      {"lying capsule", R"({"type": "CapsuleCollider", "radius": 0.25, "height": 2, "direction": 2})", {1, 1, 1},
       {}, 0.25f},
      {"collider on a raised child", R"({"type": "BoxCollider"})", {1, 1, 1}, {0, 2, 0}, -1.5f},
  };
  auto vec = [](Vector3 v) { return Json::array({v.x, v.y, v.z}); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json collider = Json::parse(c.collider);
    Json thing = {{"name", "thing"},
                  {"position", {0, 3, 0}},
                  {"scale", vec(c.scale)},
                  {"components", Json::array({{{"type", "Rigidbody"},
                                               {"freezeRotationX", true},
                                               {"freezeRotationY", true},
                                               {"freezeRotationZ", true}}})}};
    if (c.childAt == Vector3{})
      thing["components"].push_back(collider);
    else
      thing["children"] = Json::array({{{"name", "part"}, {"position", vec(c.childAt)}, {"components", {collider}}}});
    const Json floor = {{"name", "floor"},
                        {"position", {0, -0.5, 0}},
                        {"components", Json::array({{{"type", "BoxCollider"}, {"size", {10, 1, 10}}}})}};
    const Json scene = {{"objects", {floor, thing}}};
    EngineWorld w;
    auto file = SceneFile::parse(scene.dump(), c.name);
    file->build(w);
    w.runStarts();
    for (int i = 0; i < 150; ++i) w.frame(kStep);
    EXPECT_NEAR(w.findPath("thing")->transform().position().y, c.restY, 0.02f);
  }
}

TEST(PhysicsBodies, NestedDynamicBodiesWriteBackParentsFirst) {
  EngineWorld w;
  GameObject& parent = w.createObject("parent");
  parent.transform().setPosition({0, 10, 0});
  parent.addComponent<BoxCollider>();
  parent.addComponent<Rigidbody>();
  GameObject& child = w.createObject("child", &parent.transform());
  child.transform().setLocalPosition({3, 0, 0});
  child.addComponent<BoxCollider>();
  child.addComponent<Rigidbody>().setVelocity({0, 0, 1});
  for (int i = 0; i < 20; ++i) w.frame(kStep);
  // Both fell alike; the child also drifted along Z on its own.
  const float fall = 10 - parent.transform().position().y;
  EXPECT_GT(fall, 0.5f);
  EXPECT_NEAR(child.transform().position().y, 10 - fall, 1e-4f);
  EXPECT_NEAR(child.transform().position().x, 3, 1e-4f);
  EXPECT_NEAR(child.transform().position().z, 20 * kStep, 1e-4f);
}

TEST(PhysicsBodies, IgnoredLayersPassThroughEachOther) {
  // The body stands on its foot unless the foot's layer may not meet the floor's.
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "foot ignores the floor" : "all layers meet");
    EngineWorld w;
    if (ignore) w.layers().setMeet(3, 4, false);
    GameObject& floor = w.createObject("floor");
    floor.layer = 4;
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().size = {10, 1, 10};
    GameObject& thing = w.createObject("thing");
    thing.transform().setPosition({0, 2, 0});
    thing.addComponent<BoxCollider>();
    auto& rb = thing.addComponent<Rigidbody>();
    rb.freezeRotationX = rb.freezeRotationY = rb.freezeRotationZ = true;
    GameObject& foot = w.createObject("foot", &thing.transform());
    foot.layer = 3;
    foot.transform().setLocalPosition({0, -1, 0});
    foot.addComponent<BoxCollider>();
    for (int i = 0; i < 100; ++i) w.frame(kStep);
    EXPECT_NEAR(thing.transform().position().y, ignore ? 0.5f : 1.5f, 0.02f);
  }
}

TEST(PhysicsBodies, FastSmallBodyDoesNotPassThroughAThinWall) {
  EngineWorld w;
  GameObject& wall = w.createObject("wall");
  wall.transform().setPosition({2, 0, 0});
  wall.addComponent<BoxCollider>().size = {0.1f, 4, 4};
  GameObject& ball = w.createObject("ball");
  ball.addComponent<SphereCollider>().radius = 0.05f;
  auto& rb = ball.addComponent<Rigidbody>();
  rb.useGravity = false;
  rb.mass = 0.2f;
  rb.addImpulse({0.2f * 40, 0, 0});  // 40 m/s: 0.8 m a step
  for (int i = 0; i < 10; ++i) w.frame(kStep);
  EXPECT_LT(ball.transform().position().x, 1.95f);
}

namespace {

struct Pose {
  Vector3 p;
  Quaternion q;
};

std::vector<Pose> posesOf(World& w) {
  std::vector<Pose> out;
  for (const auto& o : w.objects()) out.push_back({o->transform().position(), o->transform().rotation()});
  return out;
}

// Room, ragdoll dropped with a tilt, and a few boxes thrown in.
void dropRagdoll(World& w, const SceneFile& file) {
  file.build(w);
  w.runStarts();
  w.instantiate(file.prefab("ragdoll"), {0.3f, 2.2f, -0.2f}, Quaternion::euler(25, 40, 10));
}

}  // namespace

TEST(PhysicsRagdoll, SettlesOnTheFloorInsideTheRoom) {
  auto file = readFixture("ragdoll.json");
  EngineWorld w;
  dropRagdoll(w, *file);
  std::vector<Rigidbody*> parts;
  for (const auto& o : w.objects())
    if (auto* rb = o->getComponent<Rigidbody>()) parts.push_back(rb);
  ASSERT_GE(parts.size(), 7u);
  GameObject* pelvis = w.findPath("ragdoll/pelvis");
  ASSERT_NE(pelvis, nullptr);

  float fastest = 0;
  for (int i = 0; i < 150; ++i) {
    w.frame(kStep);
    for (Rigidbody* rb : parts) fastest = std::max(fastest, rb->velocity().length());
  }
  // Free fall from this height reaches about 5.5 m/s; anything much faster is an explosion.
  EXPECT_LT(fastest, 7.0f);
  for (Rigidbody* rb : parts) {
    SCOPED_TRACE(rb->gameObject().name);
    const Vector3 p = rb->transform().position();
    EXPECT_LT(rb->velocity().length(), 0.1f) << "still moving after 3 s";
    EXPECT_LT(rb->angularVelocity().length(), 0.5f);
    EXPECT_GT(p.y, -0.01f) << "under the floor";
    EXPECT_LT(p.y, 0.6f) << "not lying on the floor";
    EXPECT_LT(std::fabs(p.x), 3.8f);
    EXPECT_LT(std::fabs(p.z), 3.8f);
    EXPECT_LT(distance(p, pelvis->transform().position()), 1.1f) << "torn off the ragdoll";
  }
}

TEST(PhysicsRagdoll, SameInputsGiveBitIdenticalPoses) {
  auto file = readFixture("ragdoll.json");
  EngineWorld a, b;
  dropRagdoll(a, *file);
  dropRagdoll(b, *file);
  for (int i = 0; i < 120; ++i) {
    // Mid-run disturbances, the same in both.
    if (i == 40)
      for (World* w : {&a, &b}) w->findPath("ragdoll/pelvis/chest")->getComponent<Rigidbody>()->addImpulse({3, 4, 1});
    a.frame(kStep);
    b.frame(kStep);
  }
  const std::vector<Pose> pa = posesOf(a), pb = posesOf(b);
  ASSERT_EQ(pa.size(), pb.size());
  ASSERT_EQ(std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(Pose)), 0);
  // And the run did move things: the comparison is not of two still scenes.
  EXPECT_GT(distance(a.findPath("ragdoll/pelvis")->transform().position(), {0.3f, 2.2f, -0.2f}), 1.0f);
}

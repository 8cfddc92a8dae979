#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/nav/nav.h"
#include "platform/nav/nav_build.h"
#include "platform/physics/components.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

namespace {

using eng::NavAgent;
using eng::Vector3;
using Json = nlohmann::json;

constexpr float kDt = 1.0f / 60.0f;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(OB_FIXTURES_DIR) + "/nav/" + name);
  EXPECT_TRUE(in) << name;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A small world built from scene text the way the game builds its scene.
struct NavWorld {
  eng::EngineWorld world;
  std::shared_ptr<const eng::SceneFile> file;

  explicit NavWorld(const std::string& text) : file(eng::SceneFile::parse(text, "nav fixture")) {
    eng::openScene(world, file);
  }

  NavAgent& spawn(Vector3 at, float speed = 3, float acceleration = 10) {
    eng::GameObject& o = world.createObject("agent");
    o.transform().setPosition(at);
    NavAgent& a = o.addComponent<NavAgent>();
    a.speed = speed;
    a.acceleration = acceleration;
    return a;
  }
  NavAgent& agent(const char* name) { return *world.find(name)->getComponent<NavAgent>(); }
  // Frames until the agent stands at the end of its path (or the limit runs out).
  int walk(NavAgent& a, int limit = 1200) {
    int n = 0;
    do {
      world.frame(kDt);
      ++n;
    } while (n < limit && (a.pathPending() || a.remainingDistance() > a.stoppingDistance + 1e-3f ||
                           a.velocity().sqrLength() > 0));
    return n;
  }
};

Vector3 pos(const NavAgent& a) { return a.transform().position(); }
float flatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The wall of wall.json spans x in [-0.2, 0.2], z in [-6, 4]; the gap is at z in [4, 6].
bool inWallClearance(Vector3 p, float clearance) {
  return std::fabs(p.x) < 0.2f + clearance && p.z < 4 + clearance;
}

TEST(NavAgent, WalksAroundAWallAlongAShrinkingPath) {
  NavWorld w(fixture("wall.json"));
  ASSERT_TRUE(w.world.nav().hasMesh());
  NavAgent& a = w.spawn({-5, 0, 0});
  const Vector3 goal{5, 0, 0};
  a.setDestination(goal);
  EXPECT_TRUE(a.pathPending());
  EXPECT_EQ(a.remainingDistance(), 0);  // nothing computed yet

  w.world.frame(kDt);
  EXPECT_FALSE(a.pathPending());
  // Around the wall's end at z = 4: well over the straight 10 m.
  float first = a.remainingDistance();
  EXPECT_GT(first, 13.0f);
  EXPECT_LT(first, 15.0f);
  EXPECT_LE(a.velocity().length(), a.acceleration * kDt + 1e-4f);  // starts from rest

  float last = first, maxZ = -100;
  int frames = 0;
  while (frames++ < 1200 && a.remainingDistance() > 0) {
    w.world.frame(kDt);
    Vector3 p = pos(a);
    ASSERT_FALSE(inWallClearance(p, 0.15f)) << "frame " << frames << " at " << p;
    EXPECT_LE(a.remainingDistance(), last + 1e-3f) << "frame " << frames;
    EXPECT_LE(a.velocity().length(), a.speed + 1e-3f);
    EXPECT_NEAR(p.y, 0, 0.005f);  // on the floor's surface
    last = a.remainingDistance();
    maxZ = std::max(maxZ, p.z);
  }
  EXPECT_GT(maxZ, 4.0f);
  EXPECT_EQ(a.remainingDistance(), 0);
  EXPECT_LT(distance(pos(a), goal), 0.02f);
  // Walking about 14 m at 3 m/s.
  EXPECT_GT(frames, 4.5f * 60);
  EXPECT_LT(frames, 6.0f * 60);

  w.world.frame(kDt);
  EXPECT_EQ(a.velocity(), Vector3::zero());
  EXPECT_EQ(a.remainingDistance(), 0);
}

TEST(NavAgent, RenewingTheSameDestinationEachFrameWalksTheSameWay) {
  NavWorld once(fixture("wall.json")), renewed(fixture("wall.json"));
  NavAgent& a = once.spawn({-5, 0, 0});
  NavAgent& b = renewed.spawn({-5, 0, 0});
  a.setDestination({5, 0, 0});
  for (int i = 0; i < 400; ++i) {
    b.setDestination({5, 0, 0});
    EXPECT_TRUE(b.pathPending());
    once.world.frame(kDt);
    renewed.world.frame(kDt);
    ASSERT_EQ(pos(a), pos(b)) << "frame " << i;
    EXPECT_FALSE(b.pathPending());
    EXPECT_EQ(a.remainingDistance(), b.remainingDistance());
  }
}

TEST(NavAgent, FollowsAMovingDestination) {
  NavWorld w(fixture("wall.json"));
  NavAgent& follower = w.spawn({-8, 0, -3});
  Vector3 target{-2, 0, -5};
  for (int i = 0; i < 300; ++i) {
    target.z += 0.02f;  // walks north at 1.2 m/s
    follower.setDestination(target);
    w.world.frame(kDt);
  }
  EXPECT_LT(flatDistance(pos(follower), target), 0.1f);
}

TEST(NavAgent, TurnsTowardItsWalkAtAngularSpeed) {
  NavWorld w(fixture("wall.json"));
  NavAgent& a = w.spawn({-8, 0, -3});
  a.angularSpeed = 90;
  a.setDestination({-2, 0, -3});  // along +X; it faces +Z
  Vector3 before = a.transform().forward();
  for (int i = 0; i < 30; ++i) {
    w.world.frame(kDt);
    Vector3 now = a.transform().forward();
    float turned = std::acos(std::clamp(dot(before, now), -1.0f, 1.0f)) * eng::kRad2Deg;
    EXPECT_NEAR(turned, 90 * kDt, 0.05f) << "frame " << i;
    EXPECT_NEAR(now.y, 0, 1e-4f);
    before = now;
  }
  for (int i = 0; i < 40; ++i) w.world.frame(kDt);
  EXPECT_GT(dot(a.transform().forward(), Vector3::right()), 0.9995f);
}

TEST(NavAgent, StopsWithinItsStoppingDistance) {
  NavWorld w(fixture("wall.json"));
  NavAgent& a = w.spawn({-8, 0, -3});
  a.stoppingDistance = 1.5f;
  a.setDestination({-2, 0, -3});
  w.walk(a);
  EXPECT_NEAR(a.remainingDistance(), 1.5f, 0.01f);
  EXPECT_NEAR(pos(a).x, -3.5f, 0.01f);
  for (int i = 0; i < 30; ++i) w.world.frame(kDt);
  EXPECT_NEAR(pos(a).x, -3.5f, 0.01f);
}

TEST(NavAgent, StandsStillWhileStoppedAndWalksOnWhenReleased) {
  NavWorld w(fixture("wall.json"));
  NavAgent& a = w.spawn({-5, 0, 0});
  a.setDestination({5, 0, 0});
  for (int i = 0; i < 60; ++i) w.world.frame(kDt);
  a.setStopped(true);
  EXPECT_TRUE(a.stopped());
  Vector3 held = pos(a);
  float remaining = a.remainingDistance();
  for (int i = 0; i < 60; ++i) {
    w.world.frame(kDt);
    ASSERT_EQ(pos(a), held);
    EXPECT_EQ(a.velocity(), Vector3::zero());
  }
  EXPECT_FLOAT_EQ(a.remainingDistance(), remaining);
  // A new destination while stopped is found but not walked.
  a.setDestination({5, 0, 1});
  w.world.frame(kDt);
  EXPECT_FALSE(a.pathPending());
  EXPECT_EQ(pos(a), held);

  a.setStopped(false);
  w.walk(a);
  EXPECT_LT(distance(pos(a), {5, 0, 1}), 0.02f);
}

TEST(NavAgent, HiddenOrDisabledAgentsStandStill) {
  struct Case {
    const char* name;
    void (*pause)(NavAgent&, bool paused);
  };
  const Case cases[] = {
      {"hidden object", [](NavAgent& a, bool p) { a.gameObject().setActive(!p); }},
      {"disabled agent", [](NavAgent& a, bool p) { a.setEnabled(!p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavWorld w(fixture("wall.json"));
    NavAgent& a = w.spawn({-8, 0, -3});
    a.setDestination({-2, 0, -3});
    for (int i = 0; i < 20; ++i) w.world.frame(kDt);
    c.pause(a, true);
    Vector3 held = pos(a);
    for (int i = 0; i < 30; ++i) w.world.frame(kDt);
    EXPECT_EQ(pos(a), held);
    c.pause(a, false);
    w.walk(a);
    EXPECT_LT(distance(pos(a), {-2, 0, -3}), 0.02f);
  }
}

TEST(NavAgent, UnreachableGoalsEndAtTheNearestReachablePoint) {
  struct Case {
    const char* name;
    Vector3 goal;
    Vector3 expected;  // the closest point the agent can get to, from the fixture's layout
    float tolerance;
  };
  // rooms.json: the room's walls enclose x in [4, 8], z in [-2, 2] (0.2 thick); the crate covers
  // x in [-6, -4], z in [-5, -1]; the floor ends at x = ±10, z = ±6; the agent keeps 0.3 off.
  const Case cases[] = {
      {"inside a closed room", {5, 0, 0}, {3.6f, 0, 0}, 0.1f},
      {"under a solid crate", {-4.5f, 0, -3}, {-3.7f, 0, -3}, 0.1f},
      {"off the floor", {15, 0, 1}, {9.7f, 0, 1}, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavWorld w(fixture("rooms.json"));
    NavAgent& a = w.spawn({-2, 0, 2});
    a.setDestination(c.goal);
    w.walk(a);
    Vector3 end = pos(a);
    EXPECT_LT(flatDistance(end, c.expected), c.tolerance) << end;
    EXPECT_NEAR(end.y, 0, 0.02f);
    EXPECT_LT(distance(a.destination(), end), 0.02f);  // the path's end is where it stands
    EXPECT_EQ(a.remainingDistance(), 0);
    for (int i = 0; i < 30; ++i) w.world.frame(kDt);
    EXPECT_EQ(pos(a), end);
  }
}

TEST(NavAgent, FollowsItsObjectWhenTheGameMovesIt) {
  NavWorld w(fixture("wall.json"));
  NavAgent& a = w.spawn({-8, 0, -3});
  a.setDestination({-2, 0, -3});
  for (int i = 0; i < 20; ++i) w.world.frame(kDt);
  // Set down elsewhere, as a seated employee is: it walks on from there, not from where it was.
  a.transform().setPosition({-6, 0, 2});
  w.world.frame(kDt);
  EXPECT_LT(distance(pos(a), {-6, 0, 2}), a.speed * kDt + 1e-3f);
  w.walk(a);
  EXPECT_LT(distance(pos(a), {-2, 0, -3}), 0.02f);

  // Warping lands on the mesh: next to the wall means at the wall's clearance.
  EXPECT_TRUE(a.warp({-0.25f, 0, -2}));
  EXPECT_NEAR(pos(a).x, -0.5f, 0.16f);
  EXPECT_EQ(a.velocity(), Vector3::zero());
  EXPECT_FALSE(a.warp({40, 0, 0}));
  EXPECT_EQ(pos(a), Vector3(40, 0, 0));
}

TEST(NavAgent, PrefabCopiesWalkOnKinematicBodiesAndLeaveWhenDestroyed) {
  NavWorld w(fixture("walkers.json"));
  NavAgent& resident = w.agent("Resident");
  // A body's collider is not part of the map: the mesh is whole where the resident stands.
  Vector3 under;
  ASSERT_TRUE(w.world.nav().samplePosition({-5, 0, 0}, 0.5f, under));
  EXPECT_LT(flatDistance(under, {-5, 0, 0}), 0.01f);
  EXPECT_TRUE(resident.gameObject().getComponent<eng::Rigidbody>()->isKinematic);

  eng::GameObject& copy = w.world.instantiate(w.file->prefab("man"), {-5, 0, 3}, eng::Quaternion::identity());
  NavAgent& man = *copy.getComponent<NavAgent>();
  EXPECT_TRUE(copy.getComponent<eng::Rigidbody>()->isKinematic);
  EXPECT_EQ(w.world.nav().agentCount(), 2);
  man.setDestination({5, 0, 3});
  resident.setDestination({5, 0, -3});
  w.walk(man);
  EXPECT_LT(distance(pos(man), {5, 0, 3}), 0.02f);

  man.setDestination({-5, 0, 3});
  for (int i = 0; i < 30; ++i) w.world.frame(kDt);
  w.world.destroy(copy);
  w.world.frame(kDt);
  EXPECT_EQ(w.world.nav().agentCount(), 1);
  w.walk(resident);
  EXPECT_LT(distance(pos(resident), {5, 0, -3}), 0.02f);
}

TEST(Navigation, SceneReloadBuildsAFreshMeshForFreshAgents) {
  NavWorld w(fixture("walkers.json"));
  w.agent("Resident").setDestination({5, 0, 3});
  for (int i = 0; i < 100; ++i) w.world.frame(kDt);
  w.world.loadScene(0);
  w.world.frame(kDt);
  ASSERT_TRUE(w.world.nav().hasMesh());
  EXPECT_EQ(w.world.nav().agentCount(), 1);
  NavAgent& again = w.agent("Resident");
  EXPECT_EQ(pos(again), Vector3(-5, 0, 0));
  again.setDestination({5, 0, 3});
  w.walk(again);
  EXPECT_LT(distance(pos(again), {5, 0, 3}), 0.02f);
}

// A rebuild from the same colliders may reuse the last mesh; one from moved colliders
// must not.
TEST(NavMesh, RebuildsFollowTheCollidersAsTheyAreNow) {
  Json scene = Json::parse(fixture("wall.json"));
  scene["objects"].push_back({{"name", "Probe"}, {"layer", "field"}, {"position", {-5, 0.5, 3}},
                              {"components", {{{"type", "BoxCollider"}, {"size", {2, 1, 2}}}}}});
  NavWorld w(scene.dump());
  eng::Transform& probe = w.world.findPath("Probe")->transform();
  auto offAt = [&](Vector3 p) {
    Vector3 at;
    EXPECT_TRUE(w.world.nav().samplePosition(p, 3, at));
    return flatDistance(at, p);
  };
  const int polygons = w.world.nav().polygonCount();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_GT(offAt({-5, 0, 3}), 1.1f);
    EXPECT_LT(offAt({-5, 0, -3}), 0.01f);
    probe.setPosition({-5, 0.5, -3});
    w.world.nav().sceneLoaded();
    EXPECT_LT(offAt({-5, 0, 3}), 0.01f);
    EXPECT_GT(offAt({-5, 0, -3}), 1.1f);
    probe.setPosition({-5, 0.5, 3});
    w.world.nav().sceneLoaded();
    EXPECT_EQ(w.world.nav().polygonCount(), polygons);
  }
}

TEST(NavMesh, WhichCollidersShapeIt) {
  struct Case {
    const char* name;
    Json probe;          // the object put on the floor at (-5, ., 3)
    float agentRadius;
    float clearance;     // how far the mesh keeps from the probe's centre; 0 = not an obstacle
  };
  auto box = [](Json extra = Json::object()) {
    Json c = {{"type", "BoxCollider"}, {"size", {2, 1, 2}}};
    c.update(extra);
    return c;
  };
  const Case cases[] = {
      {"static box", {{"components", {box()}}}, 0.3f, 1.3f},
      {"wider agents", {{"components", {box()}}}, 0.6f, 1.6f},
      {"partition thinner than a cell", {{"components", {box({{"size", {4, 2, 0.04}}})}}}, 0.3f, 0.4f},
      {"sphere", {{"components", {{{"type", "SphereCollider"}, {"radius", 1}}}}}, 0.3f, 1.3f},
      {"lying capsule", {{"components", {{{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 3}, {"direction", 0}}}}},
       0.3f, 0.8f},
      {"trigger", {{"components", {box({{"isTrigger", true}})}}}, 0.3f, 0},
      {"disabled collider", {{"components", {box({{"enabled", false}})}}}, 0.3f, 0},
      {"hidden object", {{"active", false}, {"components", {box()}}}, 0.3f, 0},
      {"with a body", {{"components", {box(), {{"type", "Rigidbody"}}}}}, 0.3f, 0},
      {"child of a body",
       {{"components", {{{"type", "Rigidbody"}}}}, {"children", {{{"name", "part"}, {"components", {box()}}}}}},
       0.3f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json scene = Json::parse(fixture("wall.json"));
    scene["objects"][0]["components"][0]["agentRadius"] = c.agentRadius;
    Json probe = c.probe;
    probe["name"] = "Probe";
    probe["layer"] = "field";
    probe["position"] = {-5, 0.5, 3};
    scene["objects"].push_back(probe);
    NavWorld w(scene.dump());
    Vector3 at;
    ASSERT_TRUE(w.world.nav().samplePosition({-5, 0, 3}, 3, at));
    if (c.clearance == 0) {
      EXPECT_LT(flatDistance(at, {-5, 0, 3}), 0.01f) << at;
    } else {
      // Give or take a cell, and the outline's simplification (1.3 cells) on curved outlines.
      float off = flatDistance(at, {-5, 0, 3});
      EXPECT_GT(off, c.clearance - 0.2f) << at;
      EXPECT_LT(off, c.clearance + 0.2f) << at;
    }
  }
}

TEST(NavMesh, WalkableLayersGiveSurfacesAtTheirHeight) {
  Json scene = Json::parse(fixture("wall.json"));
  // A platform 1 m up on the walkable layer (too high to climb) and a ramp-free step of 0.3 m.
  scene["objects"].push_back({{"name", "Platform"}, {"layer", "floor"}, {"position", {-5, 0.5, 3}},
                              {"components", {{{"type", "BoxCollider"}, {"size", {3, 1, 3}}}}}});
  scene["objects"].push_back({{"name", "Step"}, {"layer", 8}, {"position", {-5, 0.15, -3}},
                              {"components", {{{"type", "BoxCollider"}, {"size", {3, 0.3, 2}}}}}});
  NavWorld w(scene.dump());
  Vector3 at;
  ASSERT_TRUE(w.world.nav().samplePosition({-5, 1, 3}, 0.3f, at));
  EXPECT_NEAR(at.y, 1, 0.005f);
  // The step is climbed onto; the platform is not.
  NavAgent& a = w.spawn({-8, 0, -3});
  a.setDestination({-5, 0.3f, -3});
  w.walk(a);
  EXPECT_LT(distance(pos(a), {-5, 0.3f, -3}), 0.005f) << pos(a);
  a.setDestination({-5, 1, 3});
  w.walk(a);
  EXPECT_LT(pos(a).y, 0.5f);
}

TEST(NavMesh, SettingsThatCannotWorkAreNamed) {
  struct Case {
    Json settings;
    const char* mentions;
  };
  const Case cases[] = {
      {{{"walkableLayers", "floor, flor"}}, "no layer named \"flor\""},
      {{{"walkableLayers", "40"}}, "40 is not a layer"},
      {{{"cellSize", 0}}, "\"cellSize\""},
      {{{"agentHeight", -1}}, "\"agentHeight\""},
      {{{"agentMaxSlope", 90}}, "\"agentMaxSlope\""},
  };
  for (const Case& c : cases) {
    Json scene = Json::parse(fixture("wall.json"));
    scene["objects"][0]["components"][0].update(c.settings);
    try {
      NavWorld w(scene.dump());
      ADD_FAILURE() << "no error for " << c.settings;
    } catch (const eng::SceneLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("\"Nav\""), std::string::npos) << e.what();
    }
  }
  // Numbers and names mix.
  Json scene = Json::parse(fixture("wall.json"));
  scene["objects"][0]["components"][0]["walkableLayers"] = " 3 ,floor";
  EXPECT_TRUE(NavWorld(scene.dump()).world.nav().hasMesh());
}

TEST(Navigation, SameInputsGiveTheSameWalks) {
  auto run = [](std::vector<Vector3>& trace, std::vector<Vector3>& mesh) {
    NavWorld w(fixture("rooms.json"));
    w.world.nav().meshTriangles(mesh);
    NavAgent* agents[] = {&w.spawn({-8, 0, 0}), &w.spawn({0, 0, 5}, 2, 4), &w.spawn({9, 0, -5}, 4, 20)};
    const Vector3 goals[] = {{9, 0, 5}, {-5, 0, -3}, {6, 0, 0}};
    for (int f = 0; f < 400; ++f) {
      for (int i = 0; i < 3; ++i)
        if (f % 150 == i) agents[i]->setDestination(goals[(i + f / 150) % 3]);
      w.world.frame(kDt);
      for (NavAgent* a : agents) trace.push_back(pos(*a));
    }
  };
  std::vector<Vector3> t1, t2, m1, m2;
  run(t1, m1);
  run(t2, m2);
  ASSERT_FALSE(m1.empty());
  EXPECT_EQ(m1, m2);
  EXPECT_EQ(t1, t2);
  EXPECT_NE(t1.front(), t1.back());
}


// --- local avoidance: agents keep clear of each other and of obstacles ---

TEST(NavAvoidance, TwoAgentsHeadOnInACorridorPassWithoutOverlapping) {
  NavWorld w(fixture("corridor.json"));
  NavAgent& a = w.spawn({-8, 0, 0}, 2.2f, 8);
  NavAgent& b = w.spawn({8, 0, 0}, 2.2f, 8);
  const Vector3 goalA{8, 0, 0}, goalB{-8, 0, 0};
  a.setDestination(goalA);
  b.setDestination(goalB);
  float closest = 1e9f;
  int f = 0;
  for (; f < 1200; ++f) {
    w.world.frame(kDt);
    closest = std::min(closest, flatDistance(pos(a), pos(b)));
    if (f > 10 && a.remainingDistance() == 0 && b.remainingDistance() == 0) break;
  }
  EXPECT_GE(closest, a.radius + b.radius - 0.02f);
  EXPECT_LT(f, 1200);
  EXPECT_LT(flatDistance(pos(a), goalA), 0.01f);
  EXPECT_LT(flatDistance(pos(b), goalB), 0.01f);
}

TEST(NavAvoidance, AnAgentWalksAroundAStandingObstacle) {
  NavWorld w(fixture("corridor.json"));
  eng::GameObject& boss = w.world.createObject("boss");
  boss.transform().setPosition({0, 0, 0});
  boss.addComponent<eng::NavObstacle>().radius = 0.3f;
  NavAgent& a = w.spawn({-6, 0, 0}, 2.2f, 8);
  const Vector3 goal{6, 0, 0};
  a.setDestination(goal);
  float closest = 1e9f;
  for (int f = 0; f < 900; ++f) {
    w.world.frame(kDt);
    closest = std::min(closest, flatDistance(pos(a), boss.transform().position()));
  }
  EXPECT_GE(closest, a.radius + 0.3f - 0.02f);
  EXPECT_LT(flatDistance(pos(a), goal), 0.01f);
  EXPECT_EQ(boss.transform().position(), (Vector3{0, 0, 0}));  // obstacles are not pushed
}

TEST(NavAvoidance, AgentsOutOfEachOthersWayWalkExactlyAsAlone) {
  // Path, braking and end point of a lone agent, bit for bit, beside another that walks
  // and stands elsewhere.
  auto walk = [](bool company, std::vector<Vector3>& trace) {
    NavWorld w(fixture("rooms.json"));
    NavAgent& a = w.spawn({-8, 0, 0});
    a.stoppingDistance = 0.5f;
    a.setDestination({9, 0, 5});
    if (company) w.spawn({9, 0, -5}, 4, 20).setDestination({6, 0, -2});
    for (int f = 0; f < 400; ++f) {
      w.world.frame(kDt);
      trace.push_back(pos(a));
    }
  };
  std::vector<Vector3> alone, beside;
  walk(false, alone);
  walk(true, beside);
  EXPECT_EQ(alone, beside);
}

// Four sent to one point: the first takes it, the others stand in a queue around it,
// apart and still; when the first walks off, the queue moves up and the point is taken
// again (a queue hangs on whoever stands at the end, never only on itself).
TEST(NavAvoidance, AgentsSentToOnePointQueueApartAndMoveUp) {
  NavWorld w(fixture("corridor.json"));
  const Vector3 point{5, 0, 0};
  std::vector<NavAgent*> agents = {&w.spawn({-6, 0, 0.3f}, 2.2f, 8), &w.spawn({-7, 0, -0.3f}, 2.2f, 8),
                                   &w.spawn({-8, 0, 0.3f}, 2.2f, 8), &w.spawn({-9, 0, -0.3f}, 2.2f, 8)};
  for (NavAgent* a : agents) a->setDestination(point);
  float closest = 1e9f;
  auto run = [&](int frames) {
    for (int f = 0; f < frames; ++f) {
      w.world.frame(kDt);
      for (std::size_t i = 0; i < agents.size(); ++i)
        for (std::size_t j = i + 1; j < agents.size(); ++j)
          closest = std::min(closest, flatDistance(pos(*agents[i]), pos(*agents[j])));
    }
  };
  run(600);
  EXPECT_GE(closest, 2 * agents[0]->radius - 0.02f);
  EXPECT_LT(flatDistance(pos(*agents[0]), point), 0.01f);
  EXPECT_FALSE(agents[0]->inQueue());
  std::vector<Vector3> standing;
  for (std::size_t i = 1; i < agents.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(agents[i]->inQueue());
    EXPECT_EQ(agents[i]->velocity(), Vector3{});
    EXPECT_LT(flatDistance(pos(*agents[i]), point), 2.0f);
    standing.push_back(pos(*agents[i]));
  }
  run(60);
  for (std::size_t i = 1; i < agents.size(); ++i)
    EXPECT_EQ(pos(*agents[i]), standing[i - 1]) << i;  // a queue stands, and nobody pushes it

  agents[0]->setDestination({-8, 0, 0});
  run(900);
  EXPECT_GE(closest, 2 * agents[0]->radius - 0.02f);
  int atPoint = 0, queued = 0;
  for (std::size_t i = 1; i < agents.size(); ++i) {
    atPoint += flatDistance(pos(*agents[i]), point) < 0.01f;
    queued += agents[i]->inQueue();
  }
  EXPECT_EQ(atPoint, 1);
  EXPECT_EQ(queued, 2);
}

// Two blocks of agents walk through each other, more of them at once in each other's
// way than steer in one step: the others hold their last steering until their turn.
// Nobody walks into another or gets shoved along faster than it walks, nobody is stuck
// for good: everyone stops at its own end.
TEST(NavAvoidance, ACrowdOverTheSteeringBudgetPassesThroughItself) {
  Json scene = Json::parse(fixture("wall.json"));
  scene["objects"].erase(2);  // no wall: an open floor, 20 x 12 m
  NavWorld w(scene.dump());
  struct Walker {
    NavAgent* agent;
    Vector3 end;
  };
  std::vector<Walker> crowd;
  for (int side : {-1, 1})
    for (int column = 0; column < 4; ++column)
      for (int row = 0; row < 6; ++row) {
        const auto c = static_cast<float>(column), r = static_cast<float>(row);
        const Vector3 start{side * (4 + 0.9f * c), 0, r - 2.5f + 0.25f * side};
        // The ends far enough apart to walk between those standing at theirs.
        const Vector3 end{-side * (3.5f + 1.5f * c), 0, 1.6f * (r - 2.5f)};
        crowd.push_back({&w.spawn(start, 2.2f, 8), end});
        crowd.back().agent->setDestination(end);
      }
  auto arrived = [&] {
    for (const Walker& c : crowd)
      if (flatDistance(pos(*c.agent), c.end) > 0.01f) return false;
    return true;
  };
  float closest = 1e9f, overSpeed = 0;
  int bound = 0, f = 0;
  for (; f < 1800 && !(f > 10 && arrived()); ++f) {
    w.world.frame(kDt);
    const eng::Navigation::Steering steering = w.world.nav().lastSteering();
    ASSERT_EQ(steering.steered, std::min(steering.blocked, eng::Navigation::kSteeringBudget)) << f;
    bound += steering.steered < steering.blocked;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      const NavAgent& a = *crowd[i].agent;
      overSpeed = std::max(overSpeed, std::hypot(a.velocity().x, a.velocity().z) - a.speed);
      for (std::size_t j = i + 1; j < crowd.size(); ++j)
        closest = std::min(closest, flatDistance(pos(a), pos(*crowd[j].agent)));
    }
  }
  EXPECT_GT(bound, 60);  // the budget binds for a second and more
  EXPECT_LT(f, 1800);
  EXPECT_GE(closest, 2 * crowd[0].agent->radius - 0.01f);
  EXPECT_LT(overSpeed, 1e-3f);
}

// --- the mesh kept in a file between runs: loaded only when it is whole and made from
// the same inputs, rebuilt and written again otherwise ---

namespace fs = std::filesystem;
using eng::navbuild::Cache;
using Source = eng::navbuild::Result::Source;

std::vector<char> bytes(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& f, const std::vector<char>& b) {
  std::ofstream out(f, std::ios::binary | std::ios::trunc);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
}

struct CacheFile : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("ob-navcache-" + std::to_string(::getpid()));
  fs::path file = dir / "navmesh.cache";
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // A build as a fresh run makes it: no mesh kept in memory.
  static eng::navbuild::Result run(const std::string& scene, const fs::path& f, Cache* kept = nullptr,
                                   const fs::path* shipped = nullptr) {
    eng::EngineWorld world;
    eng::openScene(world, eng::SceneFile::parse(scene, "nav fixture"));
    Cache fresh;
    const auto* settings = world.find("Nav")->getComponent<eng::NavMeshSettings>();
    return eng::navbuild::build(world, settings, kept ? kept : &fresh, &f, shipped);
  }
};

TEST_F(CacheFile, AFirstRunBuildsAndWritesALaterRunLoadsTheSameMesh) {
  const std::string scene = fixture("rooms.json");
  Cache built, loaded;
  const auto first = run(scene, file, &built);
  EXPECT_EQ(first.source, Source::Built);
  ASSERT_GT(first.polygons, 0);
  ASSERT_TRUE(fs::exists(file));
  const auto written = bytes(file);

  const auto second = run(scene, file, &loaded);
  EXPECT_EQ(second.source, Source::File);
  EXPECT_EQ(second.polygons, first.polygons);
  EXPECT_EQ(second.bmin, first.bmin);
  EXPECT_EQ(second.bmax, first.bmax);
  EXPECT_EQ(loaded.data, built.data);  // the very tile Detour made
  EXPECT_EQ(bytes(file), written);      // loading leaves the file as it was
  ASSERT_NE(second.mesh, nullptr);
  EXPECT_EQ(second.mesh->getMaxTiles(), first.mesh->getMaxTiles());
}

// Whatever is wrong with the file, the run builds the mesh and writes a good file over it.
TEST_F(CacheFile, AnythingButAWholeMatchingFileMeansABuild) {
  const std::string scene = fixture("rooms.json");
  run(scene, file);
  const auto good = bytes(file);
  ASSERT_GT(good.size(), 200u);
  // The file of another scene: whole, but made from other inputs.
  const fs::path otherFile = dir / "other.cache";
  run(fixture("wall.json"), otherFile);
  const auto other = bytes(otherFile);

  struct Case {
    const char* what;
    std::function<std::vector<char>()> make;
  };
  const std::vector<Case> cases = {
      {"empty", [] { return std::vector<char>{}; }},
      {"cut short", [&] { return std::vector<char>(good.begin(), good.begin() + good.size() / 2); }},
      {"one byte of the tile changed", [&] { auto b = good; b[b.size() - 100] ^= 0x10; return b; }},
      {"one byte of the key changed", [&] { auto b = good; b[30] ^= 0x01; return b; }},
      {"a byte more", [&] { auto b = good; b.push_back(0); return b; }},
      {"not a cache at all", [] { return std::vector<char>(4096, 'x'); }},
      {"another scene's mesh", [&] { return other; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(file, c.make());
    EXPECT_EQ(run(scene, file).source, Source::Built);
    EXPECT_EQ(bytes(file), good);
    EXPECT_EQ(run(scene, file).source, Source::File);
  }
  // A directory where the file should be: built every time, and nothing breaks.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(run(scene, file).source, Source::Built);
  EXPECT_EQ(run(scene, file).source, Source::Built);
}

// A file made ahead (the game's data) is read first, under the same checks, and never
// written: one that does not match leaves the kept file, or a build, to make the mesh.
TEST_F(CacheFile, AShippedFileIsUsedOnlyWhenItMatchesAndIsNeverWritten) {
  const std::string scene = fixture("rooms.json");
  const fs::path shipped = dir / "shipped.cache";
  Cache built, loaded;
  run(scene, shipped, &built);
  const auto good = bytes(shipped);
  const auto fromShipped = run(scene, file, &loaded, &shipped);
  EXPECT_EQ(fromShipped.source, Source::Shipped);
  EXPECT_EQ(loaded.data, built.data);
  EXPECT_FALSE(fs::exists(file));  // nothing to keep: the next run finds the shipped file again
  EXPECT_EQ(bytes(shipped), good);

  const fs::path otherFile = dir / "other.cache";
  run(fixture("wall.json"), otherFile);
  const auto other = bytes(otherFile);
  for (const auto& [what, content] : {std::pair{"another scene's mesh", other},
                                      std::pair{"cut short", std::vector<char>(good.begin(), good.end() - 9)}}) {
    SCOPED_TRACE(what);
    write(shipped, content);
    fs::remove(file);
    EXPECT_EQ(run(scene, file, nullptr, &shipped).source, Source::Built);
    EXPECT_EQ(bytes(file), good);  // the kept file is written as ever
    EXPECT_EQ(run(scene, file, nullptr, &shipped).source, Source::File);
    EXPECT_EQ(bytes(shipped), content);
  }
}

// The game keeps its mesh beside its settings: the walks of a run that loaded it are
// the walks of the run that built it.
TEST_F(CacheFile, AgentsWalkTheSameOnALoadedMesh) {
  const std::string scene = fixture("walkers.json");
  auto walk = [&] {
    eng::EngineWorld world;
    world.nav().setCacheFile(file);
    eng::openScene(world, eng::SceneFile::parse(scene, "nav fixture"));
    auto& a = *world.find("Resident")->getComponent<eng::NavAgent>();
    a.setDestination({5, 0, 3});
    std::vector<eng::Vector3> path;
    for (int i = 0; i < 240; ++i) {
      world.frame(1.0f / 60.0f);
      path.push_back(a.transform().position());
    }
    return path;
  };
  const auto built = walk();
  ASSERT_TRUE(fs::exists(file));
  const auto loaded = walk();
  ASSERT_EQ(built.size(), loaded.size());
  for (std::size_t i = 0; i < built.size(); ++i) EXPECT_EQ(built[i], loaded[i]) << "frame " << i;
}

}  // namespace

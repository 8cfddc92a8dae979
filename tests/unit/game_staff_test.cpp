// Desk employees, walking staff, chairs and doors on a small office: a floor with a
// navigation mesh, a disabled game manager (its boss of the day, sound and walker
// count), the boss with its volumes (disabled: the tests deliver the contacts), two
// employees with their seat markers and chairs, the walkers' places and a door.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/boss/player.h"
#include "game/manager/camera.h"
#include "game/scenario.h"
#include "game/staff/door.h"
#include "game/staff/enemy.h"
#include "game/staff/human_sc.h"
#include "game/staff/joy.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/nav/nav.h"
#include "platform/physics/components.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace {

using eng::Json;
using eng::Vector3;

// Frame counts in the tests convert through this step: 60 frames are one second and 30 are half a
// second.
constexpr float kFrame = 1.0f / 60.0f;

// Read on first use and then shared by all the tests; it is const, so no test can change the scene
// for the next one.
const std::shared_ptr<const eng::SceneFile>& officeScene() {
  static const auto scene = eng::SceneFile::read(OB_FIXTURES_DIR "/game/staff/office.json");
  return scene;
}

// Height is left out, so a difference in y between a body, its marker and an agent's destination
// cannot fail a distance check.
float flatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
// Heading in (-180, 180].
float signedYaw(const eng::Transform& t) {
  // Lets a heading just below zero compare as near zero: 350 becomes -10, while 180 stays 180.
  const float y = t.eulerAngles().y;
  return y > 180.0f ? y - 360.0f : y;
}

class StaffTest : public ::testing::Test {
 protected:
  // Both scores start at 50, so a test can expect plain totals such as 47. The null checks come
  // first because the score lines dereference the boss.
  void SetUp() override {
    manager = obj("Main Camera").getComponent<game::camera>();
    boss = obj("boss").getComponent<game::player>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(boss, nullptr);
    boss->PoiKib = 50;
    boss->PoiYum = 50;
  }

  // Throws instead of returning null, so a wrong path fails the test with its name. The reference
  // must not be used once the object has been destroyed; use exists() to check for that.
  eng::GameObject& obj(std::string_view path) {
    eng::GameObject* o = world.findPath(path);
    if (!o) throw std::runtime_error("fixture has no " + std::string(path));
    return *o;
  }
  bool exists(std::string_view path) { return world.findPath(path) != nullptr; }
  eng::Collider& collider(std::string_view path) { return *obj(path).getComponent<eng::Collider>(); }
  game::enemy& employee(std::string_view name) { return *obj(name).getComponent<game::enemy>(); }
  eng::NavAgent& agentOf(eng::GameObject& o) { return *o.getComponent<eng::NavAgent>(); }
  bool flag(eng::GameObject& o, const char* name) { return o.getComponent<eng::Animator>()->getBool(name); }
  int clicks() { return obj("Main Camera").getComponent<eng::AudioSource>()->playCount(); }
  // Objects already marked for destruction may still be in the list, so they are skipped. Only
  // exact names match, and instantiated copies carry their template's name.
  int copiesOf(std::string_view name) {
    int n = 0;
    for (const auto& o : world.objects())
      if (o->name == name && !o->destroying()) ++n;
    return n;
  }

  // A walker's working state, through the table the driver reads.
  static Json state(const game::HumanSc& w, const char* field) {
    // The field must be registered under exactly this name, since the lookup is dereferenced
    // unchecked. It gives access to values the tests cannot read as members.
    return eng::Registry::instance().of(w)->field(field)->get(w);
  }

  // A copy of the walker template; its start draws its first place in the next frame.
  eng::GameObject& spawnWalker(Vector3 at = {0, 0, -3}) {
    return world.instantiate(officeScene()->prefab("man"), at, eng::Quaternion());
  }
  game::HumanSc& walkerOf(eng::GameObject& o) { return *o.getComponent<game::HumanSc>(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kFrame);
  }
  void run(float seconds) {
    // The small margin absorbs rounding in the summed frame times. A run of 0.3 seconds is 18
    // frames; without the margin, a sum landing just short would add a nineteenth.
    const double until = world.time().time + seconds - 1e-6;
    while (world.time().time < until) world.frame(kFrame);
  }

  // Must stay declared before world, which is bound to it during construction. The manager and
  // boss pointers also point into this world.
  game::Scenario scenario{officeScene()};
  eng::World& world = scenario.world();
  game::camera* manager = nullptr;
  game::player* boss = nullptr;
};

// --- chairs ---

TEST_F(StaffTest, ChairIgnoresEverythingButTheBerserkBoss) {
  struct Case {
    const char* toucher;
    bool berserk;
  };
  // The first case has the right toucher without the berserk mode; the other two have the mode but
  // the wrong toucher. Each must leave the sound, the seat and both scores alone.
  const Case cases[] = {{"boss", false}, {"e1", true}, {"thrown", true}};
  eng::Rigidbody& body = *obj("chair1").getComponent<eng::Rigidbody>();
  ASSERT_TRUE(body.isKinematic) << "start makes the seat stand still";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toucher);
    boss->HakMode = c.berserk;
    eng::GameObject& toucher = obj(c.toucher);
    obj("chair1").getComponent<game::joy>()->onCollisionEnter({toucher.getComponent<eng::Collider>(), &toucher});
    EXPECT_EQ(clicks(), 0);
    EXPECT_TRUE(body.isKinematic);
    EXPECT_EQ(boss->PoiKib, 50);
    EXPECT_EQ(boss->PoiYum, 50);
  }
}

// A contact costs one PoiKib and two PoiYum, so three of them take 50 to 47 and 50 to 44. The loss
// falls on the manager's boss, not on the one that touched the chair. The seat is already loose
// after the first contact, yet the later ones still score.
TEST_F(StaffTest, EachBerserkContactScoresOnTheBossOfTheDay) {
  game::joy& chair = *obj("chair1").getComponent<game::joy>();
  eng::GameObject& other = obj("honoka");  // a berserk boss that is not the one being played
  game::player& honoka = *other.getComponent<game::player>();
  honoka.HakMode = true;
  honoka.PoiKib = honoka.PoiYum = 50;
  for (int i = 0; i < 3; ++i) chair.onCollisionEnter({other.getComponent<eng::Collider>(), &other});
  EXPECT_EQ(clicks(), 3);
  EXPECT_FALSE(obj("chair1").getComponent<eng::Rigidbody>()->isKinematic);
  EXPECT_EQ(boss->PoiKib, 47);
  EXPECT_EQ(boss->PoiYum, 44);
  EXPECT_EQ(honoka.PoiKib, 50);
}

TEST(SeatRotation, ChairZeroTurnsTheHeadingBackNinetyExceptAtZero) {
  struct Case {
    float yaw;
    int chair;
    float expected;
  };
  // With chair 0 a heading of 45 becomes -45, which the fmod below folds to 315, and 180 becomes
  // 90. Zero is exempt, and other chair numbers keep the heading unchanged.
  const Case cases[] = {{180, 0, 90}, {0, 0, 0}, {45, 0, 315}, {180, 1, 180}, {270, 2, 270}};
  eng::EngineWorld world;
  eng::GameObject& seat = world.createObject("seat");
  for (const Case& c : cases) {
    seat.transform().setEulerAngles({0, c.yaw, 0});
    const float yaw = game::joy::seatRotation(seat.transform(), c.chair).eulerAngles().y;
    EXPECT_NEAR(std::fmod(yaw + 360.0f, 360.0f), c.expected, 0.01f) << "yaw " << c.yaw << " chair " << c.chair;
  }
}

// --- doors ---

TEST_F(StaffTest, DoorTurnsOverOnEveryEntryAndIgnoresLeaving) {
  // The door holds one shared state and does not count who is inside, so e2 entering after e1
  // closes it. Both animator flags are checked after each step, because they must stay opposites
  // even when someone leaves.
  game::Door& door = *obj("door").getComponent<game::Door>();
  eng::GameObject& d = obj("door");
  struct Step {
    bool enter;
    const char* who;
    bool open;
  };
  // One walker in, out and in again; then two walkers one after the other.
  const Step steps[] = {{true, "e1", true}, {false, "e1", true}, {true, "e1", false},
                        {true, "e1", true}, {true, "e2", false}};
  for (const Step& s : steps) {
    if (s.enter) door.onTriggerEnter(collider(s.who));
    else door.onTriggerExit(collider(s.who));
    EXPECT_EQ(flag(d, "open"), s.open);
    EXPECT_EQ(flag(d, "close"), !s.open);
  }
}

// --- desk employees ---

TEST_F(StaffTest, CalledEmployeeWalksToTheBossesOldSpotWaitsReturnsAndSits) {
  frames(2);
  eng::GameObject& e = obj("e1");
  game::enemy& emp = employee("e1");
  eng::NavAgent& agent = agentOf(e);
  EXPECT_TRUE(flag(e, "sit"));

  const Vector3 calledAt = obj("boss").transform().position();
  emp.onTriggerEnter(collider("boss/call"));
  frames(2);
  // Sitting is 0 at the desk, 1 on the way to the boss and 2 while waiting there; the chair
  // contact at the end brings it back to 0.
  EXPECT_EQ(emp.Sitting, 1);
  EXPECT_TRUE(flag(e, "walk"));
  EXPECT_FALSE(flag(e, "sit"));
  EXPECT_LT(flatDistance(agent.destination(), calledAt), 0.3f);

  // The boss walks off; the employee keeps heading for where it stood.
  obj("boss").transform().setPosition({-3, 0, 6});
  const float before = flatDistance(e.transform().position(), calledAt);
  frames(60);
  EXPECT_LT(flatDistance(agent.destination(), calledAt), 0.3f);
  EXPECT_LT(flatDistance(e.transform().position(), calledAt), before - 1.0f);

  // The handler changes Sitting and stops the agent at once, but the animator flags follow in the
  // next frame, hence the single frame before they are checked.
  emp.onTriggerEnter(collider("boss/near"));
  EXPECT_EQ(emp.Sitting, 2);
  EXPECT_TRUE(agent.stopped());
  frames(1);
  EXPECT_TRUE(flag(e, "wait"));
  EXPECT_FALSE(flag(e, "walk"));
  const Vector3 waiting = e.transform().position();
  frames(30);
  EXPECT_LT(flatDistance(e.transform().position(), waiting), 0.01f);

  // A second call sends it back to its seat marker, released every frame.
  emp.onTriggerEnter(collider("boss/call"));
  EXPECT_FALSE(emp.Oide);
  frames(2);
  EXPECT_FALSE(agent.stopped());
  EXPECT_TRUE(flag(e, "walk"));
  EXPECT_LT(flatDistance(agent.destination(), obj("seat1").transform().position()), 0.3f);
  // 45 frames are 0.75 seconds, enough to show that the employee really leaves its waiting spot
  // before the chair contact moves it.
  frames(45);
  EXPECT_GT(flatDistance(e.transform().position(), waiting), 0.5f);

  // Any chair sits it down at its own marker (turned 45), taking the chair's heading
  // instead: chair2 stands at 0 with chair 1.
  emp.onTriggerEnter(collider("chair2"));
  // Position and heading are checked before another frame runs, because the handler itself places
  // the employee. A heading of 0 tells the chair from the marker, which would give 45.
  EXPECT_EQ(emp.Sitting, 0);
  EXPECT_LT(flatDistance(e.transform().position(), obj("seat1").transform().position()), 0.01f);
  EXPECT_NEAR(signedYaw(e.transform()), 0.0f, 0.01f);
  // Further frames show that the employee stays seated and that no leftover destination walks it
  // away again.
  frames(5);
  EXPECT_EQ(emp.Sitting, 0);
  EXPECT_TRUE(flag(e, "sit"));
  EXPECT_FALSE(flag(e, "walk"));
}

// The same two contacts have strong effects on an employee who is up: a chair moves it to its
// marker and the near volume stops its agent. With Sitting at 0 neither may happen.
TEST_F(StaffTest, ChairOrProximityDoNothingToASeatedEmployee) {
  frames(2);
  game::enemy& emp = employee("e1");
  const Vector3 at = obj("e1").transform().position();
  emp.onTriggerEnter(collider("chair1"));
  emp.onTriggerEnter(collider("boss/near"));
  frames(5);
  EXPECT_EQ(emp.Sitting, 0);
  EXPECT_FALSE(agentOf(obj("e1")).stopped());
  EXPECT_LT(flatDistance(obj("e1").transform().position(), at), 0.01f);
}

TEST_F(StaffTest, NoddingFollowsTheSwitchAndSeatedEmployeesNeverNod) {
  frames(2);
  eng::GameObject& seated = obj("e1");
  eng::GameObject& waiting = obj("e2");
  // The call has to come before the near contact, since a seated employee ignores the latter. e1
  // is never called and serves as the seated comparison.
  employee("e2").onTriggerEnter(collider("boss/call"));
  frames(2);
  employee("e2").onTriggerEnter(collider("boss/near"));
  frames(2);
  ASSERT_EQ(employee("e2").Sitting, 2);

  boss->MawarigaUnazukuSwith = true;
  frames(1);
  EXPECT_TRUE(flag(waiting, "unazu"));
  EXPECT_EQ(employee("e2").stance, 1);
  frames(3);
  EXPECT_TRUE(flag(waiting, "unazu"));
  EXPECT_FALSE(flag(seated, "unazu"));
  EXPECT_TRUE(flag(seated, "sit"));

  // The reset that clears the nod comes one step after the switch is seen clear.
  boss->MawarigaUnazukuSwith = false;
  frames(1);
  EXPECT_TRUE(flag(waiting, "unazu"));
  frames(1);
  EXPECT_FALSE(flag(waiting, "unazu"));
  EXPECT_TRUE(flag(waiting, "wait"));
}

TEST_F(StaffTest, HeadTracksTheBossesNeckWhileNotNodding) {
  // The boss moves before the frame because the head is turned during it. The dot product of two
  // unit vectors above 0.999 allows an error of about 2.5 degrees.
  obj("boss").transform().setPosition({-2, 0, 7});
  frames(1);
  const Vector3 neck = obj("e1/neck").transform().position();
  const Vector3 toBoss = (obj("boss/neck").transform().position() - neck).normalized();
  EXPECT_GT(eng::dot(obj("e1/neck").transform().forward(), toBoss), 0.999f);
}

TEST_F(StaffTest, StruckEmployeeLeavesARagdollThatStays) {
  for (const char* by : {"boss/strike", "thrown"}) {
    SCOPED_TRACE(by);
    // A strike destroys the employee, so each kind of blow needs its own. The counts are saved
    // anew on each pass because dolls, scores and sounds carry over from the first.
    const std::string name = std::string(by) == "thrown" ? "e2" : "e1";
    frames(1);
    const Vector3 at = obj(name).transform().position();
    const int dolls = copiesOf("deskDoll");
    const int kib = boss->PoiKib, yum = boss->PoiYum, sounds = clicks();
    // An arbitrary value that must survive the strike: desk employees are not part of the walker
    // count, whereas a struck walker lowers it by one.
    manager->HumanCount = 5;
    employee(name).onTriggerEnter(collider(by));
    frames(1);
    EXPECT_FALSE(exists(name));
    ASSERT_EQ(copiesOf("deskDoll"), dolls + 1);
    EXPECT_EQ(boss->PoiKib, kib - 3);
    EXPECT_EQ(boss->PoiYum, yum - 14);
    EXPECT_EQ(clicks(), sounds + 1);
    EXPECT_EQ(manager->HumanCount, 5);
    // Relies on new objects being appended to the list, so the doll must be the last thing created
    // in this frame.
    const eng::GameObject& doll = *world.objects().back();
    EXPECT_EQ(doll.name, "deskDoll");
    EXPECT_LT(eng::distance(doll.transform().position(), at + Vector3{0, 1.1f, 0}), 0.01f);
  }
  // Desk dolls have no lifetime, unlike walker dolls, which vanish after the boss's DeathTime.
  run(30);
  EXPECT_EQ(copiesOf("deskDoll"), 2);
}

// --- walking staff ---

TEST_F(StaffTest, PlaceDrawsFavourUujinTwiceOverTheTwelvePlaces) {
  // All fourteen draws at once: the walkers start in creation order, one draw each.
  std::vector<int> draws;
  for (int r = 0; r < 14; ++r) draws.push_back(r);
  world.random().force(draws);
  std::vector<eng::GameObject*> walkers;
  for (int r = 0; r < 14; ++r) walkers.push_back(&spawnWalker());
  frames(1);
  EXPECT_EQ(manager->HumanCount, 14);
  int uujin = 0;
  for (int r = 0; r < 14; ++r) {
    const std::string place = state(walkerOf(*walkers[r]), "g1").get<std::string>();
    // Draws 1 to 12 map to table entries 0 to 11, so draw 5 gives entry 4, while 0 and 13 both
    // fall to uujin. The final count of two would also fail if the table itself contained uujin.
    const std::string expected = (r >= 1 && r <= 12) ? game::HumanSc::kPlaces[r - 1] : "uujin";
    EXPECT_EQ(place, expected) << "draw " << r;
    if (place == "uujin") ++uujin;
  }
  EXPECT_EQ(uujin, 2);
}

TEST_F(StaffTest, UncalledWalkerStopsForTheBossAndWalksOnWhenItLeaves) {
  // Queued before the first frame, because that is when the walker draws its place.
  world.random().force({5});  // q3
  eng::GameObject& w = spawnWalker();
  frames(3);
  game::HumanSc& walker = walkerOf(w);
  eng::NavAgent& agent = agentOf(w);
  EXPECT_FALSE(obj("Canvas/TalkBt").activeSelf());

  walker.onTriggerEnter(collider("boss/near"));
  EXPECT_TRUE(obj("Canvas/TalkBt").activeSelf());
  EXPECT_TRUE(agent.stopped());
  // Read this field against its name: it is true while the walker is held by the boss and false
  // once it moves on. All these checks precede the next frame, so the handler alone must have
  // stopped and turned the walker.
  EXPECT_TRUE(state(walker, "walking").get<bool>());
  EXPECT_TRUE(flag(w, "wait"));
  EXPECT_FALSE(flag(w, "walk"));
  const Vector3 toBoss = (obj("boss").transform().position() - w.transform().position()).normalized();
  EXPECT_GT(eng::dot(w.transform().forward(), toBoss), 0.999f);
  const Vector3 held = w.transform().position();
  frames(30);
  EXPECT_LT(flatDistance(w.transform().position(), held), 0.01f);

  walker.onTriggerExit(collider("boss/near"));
  EXPECT_FALSE(agent.stopped());
  EXPECT_FALSE(state(walker, "walking").get<bool>());
  EXPECT_TRUE(flag(w, "walk"));
  EXPECT_FALSE(flag(w, "wait"));
  frames(60);
  // The walker keeps its earlier place after the interruption instead of drawing a new one.
  EXPECT_EQ(state(walker, "g1"), "q3");
  EXPECT_LT(flatDistance(w.transform().position(), obj("q3").transform().position()),
            flatDistance(held, obj("q3").transform().position()) - 1.0f);
}

TEST_F(StaffTest, CalledWalkerFollowsTheBossFromTheStepAfterTheCall) {
  world.random().force({5});
  eng::GameObject& w = spawnWalker();
  frames(3);
  game::HumanSc& walker = walkerOf(w);
  eng::NavAgent& agent = agentOf(w);
  walker.onTriggerEnter(collider("boss/call"));
  frames(1);  // the call's step is skipped
  EXPECT_LT(flatDistance(agent.destination(), obj("q3").transform().position()), 0.3f);
  frames(2);
  EXPECT_LT(flatDistance(agent.destination(), obj("boss").transform().position()), 0.3f);
  // The destination must move along with the boss, unlike that of a desk employee, who keeps
  // heading for the spot where the boss stood when calling.
  obj("boss").transform().setPosition({-3, 0, 6});
  frames(2);
  EXPECT_LT(flatDistance(agent.destination(), Vector3{-3, 0, 6}), 0.3f);

  // A second call lets it wander again.
  walker.onTriggerEnter(collider("boss/call"));
  EXPECT_FALSE(state(walker, "Oide").get<bool>());
  obj("boss").transform().setPosition({3, 0, 6});
  frames(3);
  EXPECT_GT(flatDistance(agent.destination(), Vector3{3, 0, 6}), 1.0f);
}

TEST_F(StaffTest, NodSwitchNodsEverySecondStep) {
  eng::GameObject& w = spawnWalker();
  frames(3);
  game::HumanSc& walker = walkerOf(w);
  boss->MawarigaUnazukuSwith = true;
  for (int i = 0; i < 4; ++i) {
    frames(1);
    // The stance alternates, true on steps 0 and 2 and false on 1 and 3, while the animator flag
    // stays on throughout.
    EXPECT_EQ(state(walker, "stance").get<bool>(), i % 2 == 0) << "step " << i;
    EXPECT_TRUE(flag(w, "unazu"));
  }
  boss->MawarigaUnazukuSwith = false;
  frames(5);
  EXPECT_TRUE(flag(w, "unazu")) << "only a reset by the proximity volume clears the nod";
  walker.onTriggerEnter(collider("boss/near"));
  EXPECT_FALSE(flag(w, "unazu"));
}

TEST_F(StaffTest, StrikeVolumeClosesTheQuestionAThrownItemDoesNot) {
  struct Case {
    const char* by;
    bool closes;
  };
  for (const Case& c : {Case{"boss/strike", true}, Case{"thrown", false}}) {
    SCOPED_TRACE(c.by);
    // Switched on again for each case, since the strike volume leaves all five off and the thrown
    // item must be seen to leave them on.
    for (const char* control : {"Canvas/TalkBt", "Canvas/situgi", "Canvas/a1", "Canvas/a2", "Canvas/a3"})
      obj(control).setActive(true);
    eng::GameObject& w = spawnWalker();
    // The walker has to start first, because starting is what adds it to HumanCount; the saved
    // count then includes it.
    frames(2);
    const int count = manager->HumanCount, dolls = copiesOf("walkerDoll");
    const int kib = boss->PoiKib, yum = boss->PoiYum, sounds = clicks();
    const Vector3 at = w.transform().position();
    walkerOf(w).onTriggerEnter(collider(c.by));
    frames(1);
    EXPECT_EQ(manager->HumanCount, count - 1);
    EXPECT_EQ(copiesOf("man"), 0);
    ASSERT_EQ(copiesOf("walkerDoll"), dolls + 1);
    EXPECT_LT(eng::distance(world.objects().back()->transform().position(), at + Vector3{0, 1.1f, 0}), 0.01f);
    EXPECT_EQ(boss->PoiKib, kib - 3);
    EXPECT_EQ(boss->PoiYum, yum - 14);
    EXPECT_EQ(clicks(), sounds + 1);
    for (const char* control : {"Canvas/TalkBt", "Canvas/situgi", "Canvas/a1", "Canvas/a2", "Canvas/a3"})
      EXPECT_EQ(obj(control).activeSelf(), !c.closes) << control;
  }
}

TEST_F(StaffTest, RagdollLifetimeIsReadAtTheStrike) {
  eng::GameObject& first = spawnWalker({0, 0, -3});
  eng::GameObject& second = spawnWalker({2, 0, -3});
  frames(2);
  boss->DeathTime = 3;
  walkerOf(first).onTriggerEnter(collider("thrown"));
  frames(1);
  boss->DeathTime = 10;  // the slider moves after the first strike
  walkerOf(second).onTriggerEnter(collider("thrown"));
  frames(1);
  EXPECT_EQ(copiesOf("walkerDoll"), 2);
  // The first doll is now about 2.83 seconds old, under its 3. The next run takes it past 3.1 and
  // it goes, though DeathTime now reads 10. The second is about 9.92 seconds old after the 6.8
  // second run and goes in the last one.
  run(2.8f);
  EXPECT_EQ(copiesOf("walkerDoll"), 2);
  run(0.3f);
  EXPECT_EQ(copiesOf("walkerDoll"), 1);
  run(6.8f);
  EXPECT_EQ(copiesOf("walkerDoll"), 1);
  run(0.3f);
  EXPECT_EQ(copiesOf("walkerDoll"), 0);
}

// --- contacts as the physics engine delivers them ---

TEST_F(StaffTest, VolumesReachStaffThroughThePhysicsStep) {
  frames(2);
  // The boss is moved before its volume is enabled, so the overlap begins at the new spot. Staying
  // inside must not count as another call, because a second one would switch Oide off again.
  obj("boss").transform().setPosition({2, 0, 3});
  collider("boss/call").setEnabled(true);
  frames(2);
  EXPECT_TRUE(employee("e1").Oide) << "e1 is inside the call-over volume";
  EXPECT_FALSE(employee("e2").Oide) << "e2 is outside it";
  collider("boss/call").setEnabled(false);
  frames(2);
  EXPECT_TRUE(employee("e1").Oide) << "the volume going away changes nothing";

  collider("boss/near").setEnabled(true);
  // Placed one unit from the boss, inside the near volume. Disabling that volume then has to
  // release the walker as if the boss had left, whereas losing the call volume changed nothing for
  // e1.
  eng::GameObject& w = spawnWalker({2, 0, 4});
  frames(3);
  EXPECT_TRUE(state(walkerOf(w), "walking").get<bool>());
  EXPECT_TRUE(obj("Canvas/TalkBt").activeSelf());
  collider("boss/near").setEnabled(false);
  frames(2);
  EXPECT_FALSE(state(walkerOf(w), "walking").get<bool>());
}

}  // namespace

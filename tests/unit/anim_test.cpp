/*
 * Runs pose animation inside a real EngineWorld and reads the result back as pose weights and bone
 * rotations. The fixture builds one character with a controller on the root and two outfits below
 * it, each with its own rig, bones and controller. Tests set named flags on a controller, step the
 * world in fixed frames and look at the bones of the outfit that is active. The last test builds
 * its controllers from scene JSON instead, to cover how flags are declared and which declarations
 * are refused.
 */
#include <gtest/gtest.h>

#include "platform/anim/anim.h"
#include "platform/scene/scene_file.h"
#include "platform/engine/engine_world.h"
#include "platform/scene/world.h"

namespace {

using namespace eng;

constexpr float kDt = 1.0f / 60;

// A character as the office has them: the body's controller on the root, and one
// outfit per look, each with its own rig (bones found by name) and controller.
class AnimTest : public ::testing::Test {
 protected:
  struct Outfit {
    GameObject* object;
    Rig* rig;
    Animator* anim;
    Transform *leg, *neck;
  };

  // The root has to exist before outfit() runs, because outfit() parents each look to its
  // transform. One look starts active and the other inactive, so a test changes outfits by
  // flipping both.
  AnimTest() {
    root = &world.createObject("honoka");
    body = &controllerOn(*root, "manim");
    blazer = outfit("blazer", true);
    school = outfit("sch", false);
  }

  // Awake is deferred around the set-up so that the controller's name and its four flags are in
  // place before it runs.
  Animator& controllerOn(GameObject& o, const char* name) {
    world.deferAwake(true);
    auto& a = o.addComponent<Animator>();
    a.controller = name;
    a.parameters.list = {{"wait", false}, {"walk", false}, {"run", false}, {"sit", false}};
    world.deferAwake(false);
    return a;
  }

  // The rig is added before its bones exist, so it has to find them by name later than
  // addComponent. Torso and leg both hang from the pelvis, which keeps the neck out of the leg's
  // branch.
  Outfit outfit(const char* name, bool shown) {
    GameObject& o = world.createObject(name, &root->transform());
    o.setActive(shown);
    Rig& rig = o.addComponent<Rig>();
    GameObject& pelvis = world.createObject("pelvis", &o.transform());
    Transform& torso = world.createObject("torso", &pelvis.transform()).transform();
    Transform& neck = world.createObject("neck", &torso).transform();
    Transform& leg = world.createObject("upperLegL", &pelvis.transform()).transform();
    return {&o, &rig, &controllerOn(o, name), &leg, &neck};
  }

  // Steps whole frames until `seconds` have passed. The 1e-6 slack keeps rounding in the summed t
  // from adding a frame: run(0.5f) is 30 frames of 1/60 s.
  void run(float seconds) {
    for (float t = 0; t < seconds - 1e-6f; t += kDt) world.frame(kDt);
  }
  // Degrees away from the identity rotation about whatever axis, so a bone at rest reads 0 and a
  // seated leg about 90.
  static float turned(const Transform* t) { return angle(t->localRotation(), Quaternion::identity()); }

  EngineWorld world;
  GameObject* root;
  Animator* body;
  Outfit blazer, school;
};

TEST_F(AnimTest, UndeclaredFlagsAreIgnored) {
  body->setBool("unazu", true);
  EXPECT_FALSE(body->hasFlag("unazu"));
  EXPECT_FALSE(body->getBool("unazu"));
  EXPECT_EQ(body->flags().size(), 4u);

  body->setBool("sit", true);
  EXPECT_TRUE(body->getBool("sit"));
  body->setBool("sit", false);
  EXPECT_FALSE(body->getBool("sit"));
}

TEST_F(AnimTest, CurrentControllersAreTheShownEnabledOnesAndPoseTheWornOutfit) {
  // Vector equality also fixes the order: the root's controller comes before the outfit's.
  EXPECT_EQ(currentAnimators(*root), (std::vector<Animator*>{body, blazer.anim}));
  EXPECT_EQ(body->posedRig(), blazer.rig);
  blazer.object->setActive(false);
  school.object->setActive(true);
  EXPECT_EQ(currentAnimators(*root), (std::vector<Animator*>{body, school.anim}));
  EXPECT_EQ(body->posedRig(), school.rig);
  body->setEnabled(false);
  EXPECT_EQ(currentAnimators(*root), (std::vector<Animator*>{school.anim}));
  school.object->setActive(false);
  blazer.object->setActive(true);

  // A controller that is not current poses nothing.
  body->setBool("sit", true);
  run(0.5f);
  EXPECT_EQ(blazer.rig->weight(Pose::Sit), 0);
  EXPECT_LT(turned(blazer.leg), 1e-3f);
  // The sit flag was set while the body was disabled and is not set again, so this also shows that
  // a flag is kept until its controller becomes current.
  body->setEnabled(true);
  run(0.5f);
  EXPECT_EQ(blazer.rig->weight(Pose::Sit), 1);
  EXPECT_NEAR(turned(blazer.leg), 90, 0.1f);

  // Changing outfits: the body's flags now pose the other look.
  blazer.object->setActive(false);
  school.object->setActive(true);
  run(0.5f);
  EXPECT_NEAR(turned(school.leg), 90, 0.1f);
}

TEST_F(AnimTest, WalkSwingsTheLegOverTimeAndBlendsBackToRest) {
  Transform* leg = blazer.leg;
  body->setBool("walk", true);
  world.frame(kDt);
  EXPECT_NEAR(blazer.rig->weight(Pose::Walk), kDt / blazer.rig->blendTime, 1e-4f);  // eases in, no jump

  // Turned by game code while posing goes on (a head tracking the boss); no pose moves it.
  blazer.neck->setLocalEulerAngles({0, 40, 0});
  const Quaternion neckTurn = blazer.neck->localRotation();

  // Both limits start far outside any angle, so the first sample replaces them.
  float lo = 1e9f, hi = -1e9f;
  Quaternion prev = leg->localRotation();
  int changes = 0;
  for (int i = 0; i < 120; ++i) {  // two seconds: two strides
    world.frame(kDt);
    float a = leg->localEulerAngles().x;
    // Angles above 180 are folded to negative ones, so 335 counts as -25. Without this a swing
    // below zero would raise hi and never lower lo.
    if (a > 180) a -= 360;
    lo = std::min(lo, a);
    hi = std::max(hi, a);
    if (angle(prev, leg->localRotation()) > 1e-3f) ++changes;
    prev = leg->localRotation();
  }
  EXPECT_LT(lo, -20);  // swings forward
  EXPECT_GT(hi, 20);   // and back
  // More than 100 of the 120 frames must move the leg, which a swing made of a few jumps would
  // fail.
  EXPECT_GT(changes, 100);
  EXPECT_EQ(angle(blazer.neck->localRotation(), neckTurn), 0);

  body->setBool("walk", false);
  // The extra 0.05 s lets the blend run out completely, since the weight is then compared with
  // exactly 0.
  run(blazer.rig->blendTime + 0.05f);
  EXPECT_EQ(blazer.rig->weight(Pose::Walk), 0);
  EXPECT_LT(turned(leg), 1e-3f);
}

// A pose that holds still (sitting) leaves its bones as they are between steps, but a
// posed bone that game code turned is posed back at the next step.
TEST_F(AnimTest, AHeldPoseStillOverridesABoneTurnedByCode) {
  body->setBool("sit", true);
  run(0.5f);
  const Quaternion sitting = blazer.leg->localRotation();
  EXPECT_NEAR(turned(blazer.leg), 90, 0.1f);
  world.frame(kDt);
  // Compared exactly, without a tolerance: a settled pose may not drift from frame to frame.
  EXPECT_EQ(blazer.leg->localRotation(), sitting);

  blazer.leg->setLocalEulerAngles({0, 0, 30});
  world.frame(kDt);
  EXPECT_EQ(blazer.leg->localRotation(), sitting);
}

TEST(AnimFields, FlagsFromTheSceneAndBadValues) {
  // Shows both forms of `parameters`: an object gives each flag a starting value, a list gives
  // only names. "unazu" is listed here, so it counts among the four flags of e1.
  const char* scene = R"({"objects": [
    {"name": "Door", "components": [{"type": "Rig", "hinge": "Door/Panel"},
                                    {"type": "Animator", "parameters": {"open": true, "close": false}}],
     "children": [{"name": "Panel"}]},
    {"name": "e1", "components": [{"type": "Animator", "controller": "staff", "parameters": ["sit", "wait", "walk", "unazu"]}]}
  ]})";
  EngineWorld w;
  SceneFile::parse(scene, "anim.json")->build(w);
  auto* door = w.find("Door")->getComponent<Animator>();
  EXPECT_TRUE(door->getBool("open"));
  EXPECT_TRUE(door->hasFlag("close"));
  EXPECT_EQ(w.find("e1")->getComponent<Animator>()->flags().size(), 4u);
  // Half a second of frames is enough for the panel to turn its full 90 degrees, as "open" is true
  // from the start.
  for (int i = 0; i < 30; ++i) w.frame(kDt);
  EXPECT_NEAR(w.findPath("Door/Panel")->transform().localEulerAngles().y, 90, 0.01f);

  // Refused in turn: a value that is not a boolean, a name listed twice, and something that is
  // neither an object nor a list.
  for (const char* bad : {R"({"walk": 1})", R"(["walk", "walk"])", R"("walk")"}) {
    std::string text = std::string(R"({"objects": [{"name": "o", "components": [{"type": "Animator", "parameters": )") +
                       bad + "}]}]}";
    EngineWorld bw;
    EXPECT_THROW(SceneFile::parse(text, "bad.json")->build(bw), SceneLoadError) << bad;
  }
}

}  // namespace

// The boss on a small office: one boss with its controls and figure sliders, a
// disabled game manager (only its day state and result board are used), two
// items, a question seat and a rest seat.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "game/boss/bank.h"
#include "game/boss/player.h"
#include "game/manager/camera.h"
#include "game/scenario.h"
#include "platform/anim/anim.h"
#include "platform/physics/components.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"

namespace {

using eng::Json;

constexpr float kFrame = 1.0f / 60.0f;

// The static is set on first use, so office.json is read once and shared by the tests; it is const
// because each SetUp builds its own world from it.
const std::shared_ptr<const eng::SceneFile>& officeScene() {
  static const auto scene = eng::SceneFile::read(OB_FIXTURES_DIR "/game/boss/office.json");
  return scene;
}

// Lets setState turn an object path inside a value into an object of the test's world. It keeps a
// reference to that world, so it must not outlive it; setState therefore makes one for each call.
// Prefab names resolve to an empty prefab.
class WorldResolver : public eng::Resolver {
 public:
  explicit WorldResolver(const eng::World& w) : world_(w) {}
  eng::GameObject* object(std::string_view path) const override { return world_.findPath(path); }
  eng::Prefab prefab(std::string_view) const override { return {}; }

 private:
  const eng::World& world_;
};

// Drives the boss on "taichi" together with the manager on "Main Camera". Tests call handlers and
// button methods directly, or run whole frames, and then read labels, sliders, animator flags and
// the store. The raw pointers belong to the current scenario only.
class BossTest : public ::testing::Test {
 protected:
  // A fresh office; rows of a table that need their own office call it again.
  void SetUp() override {
    // The new scenario is built before the old one is destroyed by this assignment. A reference
    // taken from the previous office (a box, a label, a store) dangles afterwards, so tests that
    // call SetUp in a loop fetch theirs again for each row.
    scenario_ = std::make_unique<game::Scenario>(officeScene());
    boss = obj("taichi").getComponent<game::player>();
    manager = obj("Main Camera").getComponent<game::camera>();
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(manager, nullptr);
  }

  eng::World& world() { return scenario_->world(); }
  eng::GameObject& obj(std::string_view path) {
    eng::GameObject* o = world().findPath(path);
    // Throwing makes gtest fail the test with the path in the message, where a null pointer would
    // crash the whole run. Callers can therefore use the reference without a check.
    if (!o) throw std::runtime_error("fixture has no " + std::string(path));
    return *o;
  }
  // The path may name a slider or a button as well as a plain text: labelOf finds the text that
  // goes with the object. The result is dereferenced unchecked, so the object must have a label.
  eng::Text& label(std::string_view path) { return *eng::labelOf(obj(path)); }
  eng::Rigidbody& body(std::string_view path) { return *obj(path).getComponent<eng::Rigidbody>(); }
  eng::Joystick& stick() { return *obj("Canvas/Fixed Joystick").getComponent<eng::Joystick>(); }
  eng::Animator& animOf(std::string_view path) { return *obj(path).getComponent<eng::Animator>(); }

  // The boss's working state, through the same table the driver uses.
  Json state(const char* name) const {
    const eng::FieldInfo* f = eng::Registry::instance().of(*boss)->field(name);
    // A renamed or unregistered field stops the test here instead of comparing against an empty
    // value.
    if (!f) throw std::runtime_error(std::string("player has no field ") + name);
    return f->get(*boss);
  }
  void setState(const char* name, const Json& value) {
    const eng::FieldInfo* f = eng::Registry::instance().of(*boss)->field(name);
    if (!f) throw std::runtime_error(std::string("player has no field ") + name);
    // The temporary resolver lives until the end of this statement, which covers the whole set
    // call.
    f->set(*boss, value, WorldResolver(world()));
  }
  // The boss's busy timer. It is 1 when a question opens or the boss takes a rest seat, runs down
  // to 0.05 and stays there, and is 0 once the boss has walked off.
  float sittime() const { return state("sittime").get<float>(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world().frame(kFrame);
  }
  // Frames until `seconds` of game time have passed.
  void run(float seconds) {
    // The small allowance keeps rounding in the summed frame times from costing an extra frame.
    // Callers wait 0.05 s, three frames, longer than the delay under test, so 2.05 is used for a
    // call that is due after 2 s.
    const double until = world().time().time + seconds - 1e-6;
    while (world().time().time < until) world().frame(kFrame);
  }

  void touch(std::string_view path) {
    // Calls the handler without the physics step, so the boss need not be moved into contact and
    // no game time passes.
    eng::GameObject& o = obj(path);
    boss->onCollisionEnter(eng::Collision{o.getComponent<eng::Collider>(), &o});
  }
  // Bumps into an item and picks it up.
  void carry(std::string_view path) {
    // The bump comes first because it makes the item the candidate, and LayUp acts on the
    // candidate. LayUp is a toggle: calling it again puts the item down.
    touch(path);
    boss->LayUp();
  }
  void setFigures(int sales, int trust, int stress) {
    // Writes the bare fields. Labels and sliders keep their old contents until a scoring or the
    // refresh f() repaints them.
    boss->PoiSei = sales;
    boss->PoiKib = trust;
    boss->PoiYum = stress;
  }
  // Opens a desk question of category -1 on its default entry.
  void openDefaultDeskQuestion() {
    // Forced draws are used up in order. The first, 5, lies in the 4 to 6 range that gives
    // category -1, and the second, 0, picks the default entry.
    world().random().force({5, 0});
    boss->mondaii(0);
  }

  static bool sameColor(const eng::Color& a, const eng::Color& b) {
    // Exact comparison is fine here because the colours are assigned constants, not computed
    // values.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  }

  std::unique_ptr<game::Scenario> scenario_;
  game::player* boss = nullptr;
  game::camera* manager = nullptr;
};

// White is a label at rest. Green marks a change for the better and red one for the worse, so a
// rise in stress is red while a rise in sales or trust is green.
const eng::Color kWhite{1, 1, 1, 1}, kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1};

// --- start-up ---

TEST_F(BossTest, StartUpReadsOptionsWithTheirDefaultsAndHidesTheHandAndQuestion) {
  EXPECT_FLOAT_EQ(boss->speed, 3.0f);
  EXPECT_FLOAT_EQ(boss->DeathTime, 8.0f);  // not the constructor's 5
  // The sliders must start at the same values as the fields, or the first touch of a control would
  // make the setting jump.
  EXPECT_FLOAT_EQ(obj("Canvas/walksli").getComponent<eng::Slider>()->value, 3.0f);
  EXPECT_FLOAT_EQ(obj("Canvas/deathsli").getComponent<eng::Slider>()->value, 8.0f);
  // Only the collider is off; kick() switches it on for a moment when the boss calls over.
  EXPECT_FALSE(obj("taichi/CallOver").getComponent<eng::Collider>()->enabled());
  for (const char* hidden : {"taichi/Hand/wep", "taichi/Hand/wep3", "Canvas/situgi", "Canvas/a1", "Canvas/a3", "Canvas/TalkBt"})
    EXPECT_FALSE(obj(hidden).activeSelf()) << hidden;
}

TEST_F(BossTest, OptionSlidersStoreTheirValues) {
  // drag() stands for a whole gesture, so the value has reached both the field and the store when
  // it returns.
  obj("Canvas/walksli").getComponent<eng::Slider>()->drag(5.5f);
  obj("Canvas/deathsli").getComponent<eng::Slider>()->drag(12.0f);
  EXPECT_FLOAT_EQ(boss->speed, 5.5f);
  EXPECT_FLOAT_EQ(boss->DeathTime, 12.0f);
  // The fallback 0 differs from the dragged values, so a key that was never written would fail
  // here.
  EXPECT_FLOAT_EQ(world().store().getFloat("walkspeed", 0), 5.5f);
  EXPECT_FLOAT_EQ(world().store().getFloat("deathtime", 0), 12.0f);
}

// --- questions and answers ---

TEST_F(BossTest, CategoryDrawsOfDeskAndConversationQuestions) {
  struct Case {
    int aa, draw, category;
  };
  // With argument 0 one draw picks the category: 0 to 3 gives 1, 4 to 6 gives -1, 7 to 9 gives 0,
  // and the rows test both ends of each range. With argument 1 the draw is the category itself, so
  // 9 gives 9.
  const Case cases[] = {{0, 0, 1}, {0, 3, 1}, {0, 4, -1}, {0, 6, -1}, {0, 7, 0}, {0, 9, 0}, {1, 2, 2}, {1, 9, 9}};
  for (const Case& c : cases) {
    // Each call takes two draws, the category and then the variant, which is 1 throughout.
    world().random().force({c.draw, 1});
    boss->mondaii(c.aa);
    EXPECT_EQ(state("situmonkaisuu"), c.category) << "aa " << c.aa << " draw " << c.draw;
  }
  // Any other argument keeps the category and draws only the variant.
  world().random().force({3});
  // The category is still 9 from the last row above. If the call drew a category first, it would
  // use up the forced 3 and the question would not be entry (9, 3).
  boss->mondaii(2);
  EXPECT_EQ(state("situmonkaisuu"), 9);
  EXPECT_EQ(label("Canvas/situgi").text, game::findEntry(9, 3)->question);
  EXPECT_EQ(world().random().forcedLeft(), 0u);
}

TEST_F(BossTest, VariantDrawsZeroAndTenShowTheDefaultEntry) {
  const game::BankEntry& def = *game::findEntry(-1, 0);
  const game::BankEntry& first = *game::findEntry(-1, 1);
  for (int draw : {0, 10, 1}) {
    // Draws 0 and 10 both lead to the default entry; only draw 1 of the three reaches an entry of
    // its own.
    const game::BankEntry& want = draw == 1 ? first : def;
    world().random().force({5, draw});
    boss->mondaii(0);
    EXPECT_EQ(label("Canvas/situgi").text, want.question) << draw;
    EXPECT_EQ(label("Canvas/a1").text, want.answers[0]) << draw;
    EXPECT_EQ(label("Canvas/a3").text, want.answers[2]) << draw;
    // The fields hold the effects of the open question: a for sales, b for trust, c for stress,
    // with the answer number as the digit. The bank's arrays count from 0, so b2 is trust[1].
    EXPECT_EQ(state("a1"), want.sales[0]) << draw;
    EXPECT_EQ(state("b2"), want.trust[1]) << draw;
    EXPECT_EQ(state("c3"), want.stress[2]) << draw;
  }
  EXPECT_TRUE(obj("Canvas/situgi").activeSelf());
  EXPECT_TRUE(obj("Canvas/a2").activeSelf());
  // No frame has run since the question opened, so the timer is still at its full value.
  EXPECT_FLOAT_EQ(sittime(), 1.0f);
  EXPECT_TRUE(boss->MawarigaUnazukuSwith);
}

// The stress penalty and trust bonus at each band edge, seen through answer 1 with
// effects (10, 10, 10): sales move by 10 + bonus - penalty, trust by 10 - penalty,
// stress by 10 + penalty.
TEST_F(BossTest, AnswerAdjustsByStressAndTrustBands) {
  struct Case {
    int stress, trust, penalty, bonus;
  };
  // The first eight rows hold trust at 50 and move stress across its band edges, the others hold
  // stress at 10 and move trust. For stress 41 and trust 50 the penalty is 2 and the bonus 1, so
  // sales change by 10 + 1 - 2 = 9, trust by 8 and stress by 12. The top trust band jumps from 2
  // to 4.
  const Case cases[] = {
      {20, 50, 0, 1}, {21, 50, 1, 1}, {40, 50, 1, 1}, {41, 50, 2, 1}, {60, 50, 2, 1}, {61, 50, 3, 1},
      {80, 50, 3, 1}, {81, 50, 4, 1}, {10, 20, 0, -1}, {10, 21, 0, 0}, {10, 40, 0, 0}, {10, 41, 0, 1},
      {10, 60, 0, 1}, {10, 61, 0, 2}, {10, 80, 0, 2}, {10, 81, 0, 4},
  };
  for (const Case& c : cases) {
    setFigures(100, c.trust, c.stress);
    // The effects are written again for each row because an answer leaves its adjusted values in
    // these fields.
    setState("a1", 10);
    setState("b1", 10);
    setState("c1", 10);
    boss->A1();
    // Both bands are those from before the answer. In the first row stress goes from 20 to 30,
    // which is the next band, yet the penalty is still 0.
    const int sales = 10 + c.bonus - c.penalty, trust = 10 - c.penalty, stress = 10 + c.penalty;
    EXPECT_EQ(boss->PoiSei, 100 + sales) << "stress " << c.stress << " trust " << c.trust;
    EXPECT_EQ(boss->PoiKib, c.trust + trust) << "stress " << c.stress << " trust " << c.trust;
    EXPECT_EQ(boss->PoiYum, c.stress + stress) << "stress " << c.stress << " trust " << c.trust;
    // The adjusted effects stay in the fields.
    EXPECT_EQ(state("a1"), sales);
    EXPECT_EQ(state("b1"), trust);
    EXPECT_EQ(state("c1"), stress);
  }
}

TEST_F(BossTest, WorkedAnswerShowsTheChangesAndSchedulesTheRefresh) {
  // Stress 45 gives a penalty of 2 and trust 65 a bonus of 2. Sales move by 5 + 2 - 2 = 5, trust
  // by 5 - 2 = 3 and stress by 5 + 2 = 7, giving 35, 68 and 52.
  setFigures(30, 65, 45);
  openDefaultDeskQuestion();  // answer 1 is (5, 5, 5)
  boss->A1();

  EXPECT_EQ(boss->PoiSei, 35);
  EXPECT_EQ(boss->PoiKib, 68);
  EXPECT_EQ(boss->PoiYum, 52);
  EXPECT_EQ(label("Canvas/Slider").text, "売上高 35 +5");
  EXPECT_TRUE(sameColor(label("Canvas/Slider").color, kGreen));
  EXPECT_EQ(label("Canvas/Slider1").text, "信頼度 68 +3");
  EXPECT_TRUE(sameColor(label("Canvas/Slider1").color, kGreen));
  EXPECT_EQ(label("Canvas/Slider2").text, "ストレス 52 +7");
  // Stress went up, so its positive change is shown in red.
  EXPECT_TRUE(sameColor(label("Canvas/Slider2").color, kRed));
  EXPECT_FLOAT_EQ(obj("Canvas/Slider1").getComponent<eng::Slider>()->value, 68.0f);
  for (const char* hidden : {"Canvas/situgi", "Canvas/a1", "Canvas/a2", "Canvas/a3"})
    EXPECT_FALSE(obj(hidden).activeSelf()) << hidden;
  EXPECT_TRUE(animOf("taichi").getBool("job"));
  EXPECT_TRUE(animOf("taichi/outfit").getBool("job"));
  // One call of f is waiting. It will take the changes off the labels again and, for a seated
  // boss, open the next question.
  EXPECT_EQ(world().pendingInvokes(*boss, "f"), 1);
}

TEST_F(BossTest, AnswerClampsAtZeroButShowsTheFullChangeAndLeavesZeroEffectsAlone) {
  // Stress 10 carries no penalty, so trust changes by the full -5: 2 - 5 would be -3 and stops at
  // 0, while the label still tells of -5.
  setFigures(10, 2, 10);
  openDefaultDeskQuestion();
  // Trust 2 gives a bonus of -1, so a sales effect of 1 becomes 0.
  setState("a2", 1);
  setState("b2", -5);
  setState("c2", -3);
  eng::Text& sales = label("Canvas/Slider");
  // Marker values: a sales effect of 0 must leave both the text and the colour of this label as
  // they are.
  sales.text = "untouched";
  sales.color = {0.2f, 0.3f, 0.4f, 1};
  boss->A2();

  EXPECT_EQ(boss->PoiKib, 0);
  // The slider follows the clamped figure, not the unclamped sum.
  EXPECT_FLOAT_EQ(obj("Canvas/Slider1").getComponent<eng::Slider>()->value, 0.0f);
  EXPECT_EQ(label("Canvas/Slider1").text, "信頼度 0 -5");
  EXPECT_TRUE(sameColor(label("Canvas/Slider1").color, kRed));
  EXPECT_EQ(label("Canvas/Slider2").text, "ストレス 7 -3");
  EXPECT_TRUE(sameColor(label("Canvas/Slider2").color, kGreen));
  EXPECT_EQ(boss->PoiSei, 10);
  EXPECT_EQ(sales.text, "untouched");
  EXPECT_TRUE(sameColor(sales.color, {0.2f, 0.3f, 0.4f, 1}));
}

TEST_F(BossTest, AnswerWithoutAShownQuestionOnlyMovesTheFigures) {
  setFigures(10, 30, 30);
  // The question object is active, but the timer has not been started. The answer goes by the
  // timer, so it moves figures and sliders without hiding the question, writing labels or
  // scheduling f.
  obj("Canvas/situgi").setActive(true);
  setState("a3", 4);
  setState("b3", -2);
  setState("c3", 6);
  label("Canvas/Slider").text = "kept";
  ASSERT_LT(sittime(), 0.05f);
  boss->A3();

  EXPECT_EQ(boss->PoiSei, 13);  // 4 + 0 - 1
  // Stress 30 costs a penalty of 1: trust moves by -2 - 1 = -3 and stress by 6 + 1 = 7.
  EXPECT_EQ(boss->PoiKib, 27);
  EXPECT_EQ(boss->PoiYum, 37);
  EXPECT_FLOAT_EQ(obj("Canvas/Slider2").getComponent<eng::Slider>()->value, 37.0f);
  EXPECT_TRUE(obj("Canvas/situgi").activeSelf());
  EXPECT_EQ(label("Canvas/Slider").text, "kept");
  EXPECT_EQ(world().pendingInvokes(*boss, "f"), 0);
}

TEST_F(BossTest, RefreshResetsTheLabelsAndContinuesTheSeatChainOnlyWhenSeatedAndOpen) {
  struct Case {
    bool seated;
    float timer;
    bool nextQuestion;
  };
  // The chain goes on only for a seated boss whose timer is at least 0.05. The resting value 0.05
  // itself still counts as open; 0 does not.
  const Case cases[] = {{true, 0.05f, true}, {true, 0.5f, true}, {false, 0.05f, false}, {true, 0.0f, false}};
  for (const Case& c : cases) {
    setFigures(7, 8, 9);
    // Hidden beforehand, so an active question after f() can only have been opened by it.
    obj("Canvas/situgi").setActive(false);
    label("Canvas/Slider1").color = kRed;
    setState("SitMode", c.seated);
    setState("sittime", c.timer);
    // A probe: opening a question clears the animator flags, so "run" survives exactly in the rows
    // where none opens.
    animOf("taichi").setBool("run", true);
    if (c.nextQuestion) world().random().force({7, 0});  // category 0, default entry
    // Called directly instead of waiting for the scheduled call, which lets each row set seat and
    // timer freely.
    boss->f();

    EXPECT_EQ(label("Canvas/Slider").text, "売上高 7");
    EXPECT_EQ(label("Canvas/Slider1").text, "信頼度 8");
    EXPECT_EQ(label("Canvas/Slider2").text, "ストレス 9");
    EXPECT_TRUE(sameColor(label("Canvas/Slider1").color, kWhite));
    EXPECT_EQ(obj("Canvas/situgi").activeSelf(), c.nextQuestion) << c.seated << " " << c.timer;
    // A new question starts the timer at 1 again; otherwise f() leaves it alone.
    EXPECT_FLOAT_EQ(sittime(), c.nextQuestion ? 1.0f : c.timer);
    // The next question comes with the flags cleared.
    EXPECT_EQ(animOf("taichi").getBool("run"), !c.nextQuestion);
    if (c.nextQuestion) {
      EXPECT_EQ(label("Canvas/situgi").text, game::findEntry(0, 0)->question);
    }
    EXPECT_EQ(world().random().forcedLeft(), 0u);
  }
}

// --- walking ---

TEST_F(BossTest, HalfDeflectionWalksAtHalfSpeedTowardTheCameraFrame) {
  struct Case {
    float h, v;
    eng::Vector3 velocity;
  };
  // Camera facing +Z: forward is +Z, right is +X.
  const Case cases[] = {{0, 0.5f, {0, 0, 1.5f}}, {0.5f, 0, {1.5f, 0, 0}}, {-1, 0, {-3, 0, 0}}};
  for (const Case& c : cases) {
    // The deflection scales the walking speed of 3: 0.5 gives 1.5 and a full push to the left
    // gives -3 along X. The stick stays held until the next row changes it.
    stick().setHeld(c.h, c.v);
    frames(1);
    const eng::Vector3 v = body("taichi").velocity();
    EXPECT_NEAR(v.x, c.velocity.x, 1e-4f) << c.h << "," << c.v;
    EXPECT_NEAR(v.y, c.velocity.y, 1e-4f) << c.h << "," << c.v;
    EXPECT_NEAR(v.z, c.velocity.z, 1e-4f) << c.h << "," << c.v;
    const eng::Vector3 facing = obj("taichi").transform().forward();
    // The dot product of two unit vectors is 1 only when they agree, so the boss has turned fully
    // into the walking direction within this one frame.
    EXPECT_NEAR(eng::dot(facing, c.velocity.normalized()), 1.0f, 1e-4f);
  }
  EXPECT_TRUE(animOf("taichi").getBool("run"));
  EXPECT_TRUE(animOf("taichi/outfit").getBool("run"));
  EXPECT_FALSE(boss->MawarigaUnazukuSwith);
}

TEST_F(BossTest, CameraLookingStraightDownSteersByItsRightVectorOnly) {
  // With a pitch of 90 the camera's forward vector has no horizontal part left, while its right
  // vector is still level and turned by the yaw of 30.
  obj("Main Camera").transform().setRotation(eng::Quaternion::euler(90, 30, 0));
  const eng::Vector3 right = obj("Main Camera").transform().right();
  // Both axes are pushed fully, so any leftover forward part would show up in the velocity, which
  // must be exactly right times 3.
  stick().setHeld(1, 1);
  frames(1);
  const eng::Vector3 v = body("taichi").velocity();
  EXPECT_NEAR(v.x, right.x * 3, 1e-4f);
  EXPECT_NEAR(v.y, right.y * 3, 1e-4f);
  EXPECT_NEAR(v.z, right.z * 3, 1e-4f);
  EXPECT_EQ(state("cameraForward"), Json::array({0.0f, 0.0f, 0.0f}));
}

TEST_F(BossTest, StickDoesNothingWhileBusyAndIdlePoseReturnsOnlyAfterAWalk) {
  frames(1);
  EXPECT_TRUE(animOf("taichi").getBool("wait"));  // free and at rest: the idle pose
  // An open question starts the timer at 1, and until it has run down the stick is ignored.
  openDefaultDeskQuestion();
  stick().setHeld(0, 1);
  frames(10);
  EXPECT_NEAR(body("taichi").velocity().length(), 0.0f, 1e-6f);
  EXPECT_TRUE(obj("Canvas/situgi").activeSelf());
  EXPECT_TRUE(boss->MawarigaUnazukuSwith);
  EXPECT_LT(sittime(), 1.0f);
  EXPECT_GT(sittime(), 0.05f);

  // The timer rests at 0.05; a resting stick then leaves the flags as they are.
  stick().setHeld(0, 0);
  // With the 10 frames before, 80 frames or 1.33 s have passed, more than enough to get from 1 to
  // 0.05. The question stays up: time alone does not close it.
  frames(70);
  EXPECT_FLOAT_EQ(sittime(), 0.05f);
  EXPECT_TRUE(obj("Canvas/situgi").activeSelf());
  boss->refresh();
  // The stick is at rest, but the timer stands at 0.05 and not at 0, so these frames do not raise
  // the idle flag.
  frames(5);
  EXPECT_FALSE(animOf("taichi").getBool("wait"));

  // At 0.05 the boss may walk again. The first step sets the timer to 0, hides question and
  // answers and lowers the flag that was raised with them; after that a resting stick brings back
  // the idle pose.
  stick().setHeld(0, 1);
  frames(1);
  EXPECT_GT(body("taichi").velocity().length(), 1.0f);
  EXPECT_FLOAT_EQ(sittime(), 0.0f);
  EXPECT_FALSE(obj("Canvas/situgi").activeSelf());
  EXPECT_FALSE(obj("Canvas/a2").activeSelf());
  EXPECT_FALSE(boss->MawarigaUnazukuSwith);

  stick().setHeld(0, 0);
  frames(1);
  EXPECT_TRUE(animOf("taichi").getBool("wait"));
  EXPECT_TRUE(animOf("taichi/outfit").getBool("wait"));
  EXPECT_FALSE(animOf("taichi").getBool("run"));
}

TEST_F(BossTest, NoWalkingOutsideAWorkingDay) {
  // The day state is 0 while a day runs and 1 otherwise; the boss's step checks it before reading
  // the stick.
  manager->gamestance = 1;
  stick().setHeld(0, 1);
  frames(3);
  EXPECT_NEAR(body("taichi").velocity().length(), 0.0f, 1e-6f);
  EXPECT_FALSE(animOf("taichi").getBool("run"));
}

// --- attack scoring ---

TEST_F(BossTest, VentingAppliesTheModifierOfTheItemInHand) {
  struct Case {
    std::string item;  // "" nothing in hand, "box" the box, else the axe object under that name
    int trustLost, stressRelieved;
  };
  // The attack itself costs 3 trust and relieves 14 stress, as the empty hand and the box show.
  // With "axe" the loss is one smaller and the relief two larger, so 50 and 50 become 48 and 34.
  const Case cases[] = {{"", 3, 14}, {"box", 3, 14}, {"axe", 2, 16}, {"axe1", 3, 15}, {"axe2", 3, 19}, {"axe3", 2, 19}};
  for (const Case& c : cases) {
    SetUp();  // a fresh office for each row
    setFigures(40, 50, 50);
    if (!c.item.empty()) {
      // The modifier goes by the name of the object, so renaming the fixture's single axe is
      // enough to test all four kinds.
      if (c.item != "box") obj("axe").name = c.item;
      carry(c.item);
    }
    boss->HakyoAttack(3, 14);
    EXPECT_EQ(boss->PoiKib, 50 - c.trustLost) << c.item;
    EXPECT_EQ(boss->PoiYum, 50 - c.stressRelieved) << c.item;
    EXPECT_EQ(boss->PoiSei, 40);
    EXPECT_EQ(label("Canvas/Slider1").text, "信頼度 " + std::to_string(50 - c.trustLost) + " -" + std::to_string(c.trustLost));
    EXPECT_EQ(label("Canvas/Slider2").text,
              "ストレス " + std::to_string(50 - c.stressRelieved) + " -" + std::to_string(c.stressRelieved));
    // Venting leaves sales alone, and the sales label is painted plain and white.
    EXPECT_EQ(label("Canvas/Slider").text, "売上高 40");
    EXPECT_TRUE(sameColor(label("Canvas/Slider").color, kWhite));
    EXPECT_TRUE(sameColor(label("Canvas/Slider1").color, kRed));
    EXPECT_TRUE(sameColor(label("Canvas/Slider2").color, kGreen));
  }
}

TEST_F(BossTest, PutDownAxeStillModifiesAndAThrownObjectNeverDoes) {
  setFigures(0, 50, 50);
  carry("axe");
  boss->LayUp();  // put down; GetItem still names it
  ASSERT_EQ(state("ItemGet"), false);
  // The item on the ground still counts through its name: trust loses 3 - 1 = 2 and stress 14 + 2
  // = 16.
  boss->HakyoAttack(3, 14);
  EXPECT_EQ(boss->PoiKib, 48);
  EXPECT_EQ(boss->PoiYum, 34);

  boss->LayUp();  // picked up again: an axe once more
  // wepo is 2 with an axe in hand, 1 with a throwable item and 0 with an empty hand.
  EXPECT_EQ(state("wepo"), 2);
  // The reference has to be taken before the throw: nageru() empties the object's name, and
  // obj("axe") would throw afterwards.
  eng::GameObject& axe = obj("axe");
  boss->nageru();  // as if thrown: the name is gone
  EXPECT_EQ(axe.name, "");
  setFigures(0, 50, 50);
  boss->HakyoAttack(3, 14);
  // With the name gone the plain values apply again: 50 - 3 and 50 - 14.
  EXPECT_EQ(boss->PoiKib, 47);
  EXPECT_EQ(boss->PoiYum, 36);
}

TEST_F(BossTest, StrikeOnLowTrustShowsTheUnclampedValueUntilTheRefresh) {
  // Trust 1 - 3 is -2. The label is written before the clamp, while the field and the slider
  // already hold 0.
  setFigures(5, 1, 30);
  boss->HakyoAttack(3, 14);
  EXPECT_EQ(label("Canvas/Slider1").text, "信頼度 -2 -3");
  EXPECT_EQ(boss->PoiKib, 0);
  EXPECT_FLOAT_EQ(obj("Canvas/Slider1").getComponent<eng::Slider>()->value, 0.0f);
  // The refresh comes 2 s after the strike and rewrites the label from the clamped field.
  run(2.05f);
  EXPECT_EQ(label("Canvas/Slider1").text, "信頼度 0");
  EXPECT_TRUE(sameColor(label("Canvas/Slider1").color, kWhite));
}

TEST_F(BossTest, RestSeatWithAnAxeRaisesTrust) {
  setFigures(0, 50, 50);
  carry("axe");
  touch("sofa");
  // With the axe the trust loss of this seat is -1, so trust rises by 1. The label puts a minus
  // sign in front of the loss, which gives "--1".
  EXPECT_EQ(boss->PoiKib, 51);
  EXPECT_EQ(boss->PoiYum, 44);
  EXPECT_EQ(label("Canvas/Slider1").text, "信頼度 51 --1");
  EXPECT_EQ(label("Canvas/Slider2").text, "ストレス 44 -6");
  // Seated: the timer runs, the seat lets the boss in, no question opens.
  EXPECT_FLOAT_EQ(sittime(), 1.0f);
  EXPECT_TRUE(obj("sofa").getComponent<eng::Collider>()->isTrigger);
  EXPECT_TRUE(animOf("taichi").getBool("sit"));
  EXPECT_FALSE(obj("Canvas/situgi").activeSelf());
  // SitMode belongs to the question seat. It stays off here, so the refresh after the rest will
  // not open a question.
  EXPECT_EQ(state("SitMode"), false);
}

TEST_F(BossTest, TwoScoringsEachRunTheirOwnRefresh) {
  setFigures(0, 50, 50);
  // Each scoring schedules its own f; a later one does not replace or postpone an earlier one.
  boss->HakyoAttack(1, 2);
  run(1.0f);
  boss->HakyoAttack(1, 2);
  EXPECT_EQ(world().pendingInvokes(*boss, "f"), 2);
  // This is 2.05 s after the first scoring and 1.05 s after the second, so only the first refresh
  // has run.
  run(1.05f);
  // The first refresh turns the second scoring's colours white early.
  EXPECT_EQ(world().pendingInvokes(*boss, "f"), 1);
  EXPECT_TRUE(sameColor(label("Canvas/Slider1").color, kWhite));
  EXPECT_EQ(label("Canvas/Slider1").text, "信頼度 48");
  // Painted red by hand, so that white at the end can come only from the second refresh, due at 3
  // s.
  label("Canvas/Slider1").color = kRed;
  run(1.0f);
  EXPECT_EQ(world().pendingInvokes(*boss, "f"), 0);
  EXPECT_TRUE(sameColor(label("Canvas/Slider1").color, kWhite));
}

TEST_F(BossTest, BerserkSignLastsAsLongAsTheMode) {
  // The sign is brought up to date by the frame step, so a frame must run before it is read.
  const auto sign = [&] {
    frames(1);
    return obj("Berserk/sign").activeSelf();
  };
  EXPECT_FALSE(sign());
  boss->HakyoBtPush();
  EXPECT_TRUE(sign());
  boss->HakyoBtPush();
  EXPECT_FALSE(sign());
  // However the mode is set, and only while a day runs.
  setState("HakMode", true);
  EXPECT_TRUE(sign());
  manager->gamestance = 1;
  EXPECT_FALSE(sign());
}

// --- day result ---

TEST_F(BossTest, DayResultBooksTheGainsWithFloorsOnTheStoredTotals) {
  struct Case {
    int sales, trust, stress;
    int storedGold, storedTrust, storedPopularity;
    // The gains need more than an int: a trust of kMin gives kMin - 50 = -2147483698.
    long long gainTrust, gainPopularity;
    int gold, sinrai, ninki;
    bool floored;  // the board says a total stopped at 0
  };
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  // Sales are booked as they are, trust as trust - 50 and popularity as 50 - stress. In the first
  // row 62 gives +12 and 71 gives -21, so the totals become 100 + 37, 5 + 12 and 10 - 21, the last
  // of which stops at 0.
  const Case cases[] = {
      {37, 62, 71, 100, 5, 10, 12, -21, 137, 17, 0, true},  // the worked example
      {0, 50, 50, 3, 4, 5, 0, 0, 3, 4, 5, false},             // neutral day
      {0, 0, 0, 0, 30, 0, -50, 50, 0, 0, 50, true},          // trust floored, the board shows -50
      {9, 80, 20, -20, 0, 100, 30, 30, -11, 30, 130, false},  // sales has no floor
      // Sums held at the int's limits instead of wrapping.
      {100, 50, 50, 2147483600, 0, 0, 0, 0, kMax, 0, 0, false},
      {0, 100, 0, 0, kMax - 10, kMax, 50, 50, 0, kMax, kMax, false},
      {-100, 50, 50, kMin + 10, 0, 0, 0, 0, kMin, 0, 0, false},
      // Figures at their own limits: the gains are worked out without wrapping too.
      {0, kMin, kMin, 0, kMax, 0, -2147483698LL, 2147483698LL, 0, 0, kMax, true},
  };
  for (const Case& c : cases) {
    // Booking works once for each boss, so every row needs a new office and also a new reference
    // to its store.
    SetUp();
    eng::Store& store = world().store();
    store.setInt("gold", c.storedGold);
    store.setInt("sinrai", c.storedTrust);
    store.setInt("ninki", c.storedPopularity);
    setFigures(c.sales, c.trust, c.stress);
    boss->kekka();

    // The board shows the gains in full, even where the stored total was stopped at 0 or at a
    // limit.
    const std::string board = "今日の売上げ " + std::to_string(c.sales) + " 獲得\n今日の信頼度 " +
                              std::to_string(c.gainTrust) + " 獲得\n今日の人気度 " +
                              std::to_string(c.gainPopularity) + " 獲得";
    EXPECT_EQ(label("Canvas/Kekka").text, board);
    EXPECT_TRUE(obj("Canvas/Kekka").activeSelf());
    // Booking also ends the day, which stops the boss's step.
    EXPECT_EQ(manager->gamestance, 1);
    EXPECT_EQ(state("gameover"), true);
    EXPECT_EQ(store.getInt("gold", -1), c.gold);
    EXPECT_EQ(store.getInt("sinrai", -1), c.sinrai);
    EXPECT_EQ(store.getInt("ninki", -1), c.ninki);
    // Beside the gains, the totals as stored after the booking, and the way back to the title.
    for (const char* part : {"Canvas/Kekka/heading", "Canvas/Kekka/totals", "Canvas/Kekka/next"})
      EXPECT_TRUE(obj(part).activeSelf()) << part;
    EXPECT_EQ(label("Canvas/Kekka/totals").text, "→ 計 " + std::to_string(c.gold) + "\n→ 計 " +
                                                    std::to_string(c.sinrai) + "\n→ 計 " + std::to_string(c.ninki));
    // The note has text only when a floor was applied; a total held at an int limit does not
    // count.
    EXPECT_EQ(label("Canvas/Kekka/note").text.empty(), !c.floored) << c.storedTrust << " " << c.gainTrust;

    // Booked once: pressing the exit control again changes nothing.
    manager->gamestance = 0;
    // Day state and text are set to values that a second booking would overwrite.
    label("Canvas/Kekka").text = "after";
    boss->kekka();
    EXPECT_EQ(store.getInt("gold", -1), c.gold);
    EXPECT_EQ(store.getInt("sinrai", -1), c.sinrai);
    EXPECT_EQ(store.getInt("ninki", -1), c.ninki);
    EXPECT_EQ(manager->gamestance, 0);
    EXPECT_EQ(label("Canvas/Kekka").text, "after");
  }
}

TEST_F(BossTest, DayResultWithoutAManagerDoesNothing) {
  setState("ca", nullptr);
  setFigures(10, 60, 40);
  boss->kekka();
  // The fallback -1 comes back, so the key was never written; a booking would have stored 10.
  EXPECT_EQ(world().store().getInt("gold", -1), -1);
  EXPECT_EQ(state("gameover"), false);
}

TEST_F(BossTest, WalkingAfterTheDayEndsLeavesTheQuestionUp) {
  openDefaultDeskQuestion();
  boss->kekka();
  manager->gamestance = 0;  // the step only runs during a day
  // At 0.05 the stick would normally walk the boss off and close the question. After the booking
  // gameover is set, and neither the question nor the timer changes.
  setState("sittime", 0.05f);
  stick().setHeld(1, 0);
  frames(1);
  EXPECT_TRUE(obj("Canvas/situgi").activeSelf());
  EXPECT_FLOAT_EQ(sittime(), 0.05f);
}

// --- modes, seats, carrying and throwing ---

TEST_F(BossTest, ModeButtonAndActionLabels) {
  boss->HakyoBtPush();
  EXPECT_TRUE(boss->HakMode);
  EXPECT_EQ(label("Canvas/HakyoBt").text, "発狂\nモード");
  // The attack label depends on mode and item. In berserk mode it reads 攻撃 with an empty hand or
  // an axe and 投げる with a throwable item; in work mode it is おーい whatever is held.
  EXPECT_EQ(label("Canvas/Attack").text, "攻撃");
  carry("box");
  EXPECT_EQ(label("Canvas/Attack").text, "投げる");
  EXPECT_EQ(label("Canvas/LayUpBt").text, "置く");
  boss->HakyoBtPush();
  EXPECT_FALSE(boss->HakMode);
  EXPECT_EQ(label("Canvas/HakyoBt").text, "お仕事\nモード");
  EXPECT_EQ(label("Canvas/Attack").text, "おーい");
  // The box is still in hand, so switching back must bring the throw label and not the one for an
  // empty hand.
  boss->HakyoBtPush();
  EXPECT_EQ(label("Canvas/Attack").text, "投げる");
}

TEST_F(BossTest, AnAxeShowsItsModelAndIsNeverThrown) {
  carry("axe");
  EXPECT_EQ(state("wepo"), 2);
  EXPECT_TRUE(obj("taichi/Hand/wep").activeSelf());
  // The axe object itself is hidden and a model in the hand stands in for it. The box, by
  // contrast, is attached to the hand.
  EXPECT_FALSE(obj("axe").activeSelf());
  EXPECT_EQ(label("Canvas/Attack").text, "おーい");  // work mode
  boss->HakyoBtPush();
  EXPECT_EQ(label("Canvas/Attack").text, "攻撃");
  boss->kick();
  EXPECT_TRUE(animOf("taichi").getBool("wepon"));
  // An axe is swung: kick() raises the same flag as for a throw but schedules no release.
  EXPECT_EQ(world().pendingInvokes(*boss, "nageru"), 0);
  run(1.05f);
  EXPECT_FALSE(animOf("taichi").getBool("wepon"));
  boss->LayUp();
  EXPECT_TRUE(obj("axe").activeSelf());
  EXPECT_FALSE(obj("taichi/Hand/wep").activeSelf());
  // No parent means that the axe is back at the root of the scene, not left hanging on the boss.
  EXPECT_EQ(obj("axe").transform().parent(), nullptr);
}

TEST_F(BossTest, CallingOverOpensTheVolumeForAMoment) {
  // In work mode the attack button calls over. The volume is opened at once by this press and
  // closed by a delayed call within 0.45 s.
  boss->kick();
  eng::Collider& volume = *obj("taichi/CallOver").getComponent<eng::Collider>();
  EXPECT_TRUE(volume.enabled());
  EXPECT_TRUE(animOf("taichi").getBool("oi"));
  run(0.45f);
  EXPECT_FALSE(volume.enabled());
}

TEST_F(BossTest, AttackPressWhileWalkingDoesNothingInBerserkMode) {
  boss->HakyoBtPush();
  // No frame runs in this test, so kick() must read the stick itself and cannot rely on the boss's
  // velocity.
  stick().setHeld(0.3f, 0);
  boss->kick();
  EXPECT_FALSE(animOf("taichi").getBool("at"));
  stick().setHeld(0, 0);
  boss->kick();
  EXPECT_TRUE(animOf("taichi").getBool("at"));
}

TEST_F(BossTest, QuestionSeatSeatsTheBossAndStandingUpEndsTheChain) {
  // The seat asks with the desk rule: draw 0 gives category 1, and the second 0 takes the default
  // entry.
  world().random().force({0, 0});
  touch("deskchair");
  EXPECT_EQ(state("SitMode"), true);
  EXPECT_TRUE(obj("Canvas/situgi").activeSelf());
  EXPECT_EQ(state("situmonkaisuu"), 1);
  const eng::Vector3 p = obj("taichi").transform().position();
  EXPECT_NEAR(eng::distance(p, obj("deskchair").transform().position()), 0.0f, 1e-4f);
  // chair 0 with heading 180: the boss faces 90.
  EXPECT_NEAR(obj("taichi").transform().eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_TRUE(animOf("taichi/outfit").getBool("sit"));
  eng::Collider& seat = *obj("deskchair").getComponent<eng::Collider>();
  // As a trigger the seat no longer pushes the boss out, who now stands at the seat's own
  // position.
  EXPECT_TRUE(seat.isTrigger);

  // Leaving undoes the seating: the chair is solid again, its body is kinematic and the sitting
  // flag falls. With SitMode off, a refresh still waiting opens no further question.
  boss->onTriggerExit(seat);
  EXPECT_EQ(state("SitMode"), false);
  EXPECT_FALSE(seat.isTrigger);
  EXPECT_TRUE(body("deskchair").isKinematic);
  EXPECT_FALSE(animOf("taichi").getBool("sit"));
}

TEST_F(BossTest, BerserkBossDoesNotSit) {
  boss->HakyoBtPush();
  touch("deskchair");
  EXPECT_EQ(state("SitMode"), false);
  EXPECT_FALSE(obj("Canvas/situgi").activeSelf());
  // The seat must stay solid, since the boss only bumped into it.
  EXPECT_FALSE(obj("deskchair").getComponent<eng::Collider>()->isTrigger);
}

TEST_F(BossTest, ItemButtonFollowsCandidatesAndTalkButtonHidesOnLayer15) {
  touch("box");
  EXPECT_TRUE(obj("Canvas/LayUpBt").activeSelf());
  EXPECT_EQ(state("GetItem"), "box");
  // An empty collision is enough, because hiding the button does not depend on which object was
  // left.
  boss->onCollisionExit(eng::Collision{});
  EXPECT_FALSE(obj("Canvas/LayUpBt").activeSelf());
  boss->onTriggerExit(*obj("box").getComponent<eng::Collider>());
  EXPECT_EQ(state("GetItem"), nullptr);
  boss->LayUp();  // no candidate: nothing happens
  EXPECT_EQ(state("ItemGet"), false);

  // Hidden since start-up, so it is shown first to make the hiding visible.
  obj("Canvas/TalkBt").setActive(true);
  boss->onTriggerExit(*obj("talkoff").getComponent<eng::Collider>());
  EXPECT_FALSE(obj("Canvas/TalkBt").activeSelf());
}

TEST_F(BossTest, ThrowLaunchesAlongTheFacingTurnedAboutWorldX) {
  const float s = std::sin(22.0f * eng::kDeg2Rad), c = std::cos(22.0f * eng::kDeg2Rad);
  struct Case {
    float yaw;
    eng::Vector3 direction;
  };
  // The facing is turned by 22 degrees about the world's X axis, not the boss's own right. Facing
  // +Z the throw therefore dips (y = -0.375), and facing -Z it rises (y = +0.375).
  const Case cases[] = {{0, {0, -s, c}}, {180, {0, s, -c}}};
  for (const Case& k : cases) {
    SetUp();
    body("taichi").setRotation(eng::Quaternion::euler(0, k.yaw, 0));
    // Only in berserk mode does kick() throw the box.
    boss->HakyoBtPush();
    carry("box");
    EXPECT_EQ(state("wepo"), 1);
    // While carried, the box is kinematic and a child of the hand, so it follows the hand and is
    // not moved by forces.
    EXPECT_TRUE(body("box").isKinematic);
    EXPECT_EQ(obj("box").transform().parent(), &obj("taichi/Hand").transform());

    // Kept as a reference because the throw empties the name and the path "box" stops working.
    eng::GameObject& box = obj("box");
    EXPECT_NEAR(eng::distance(box.transform().position(), obj("taichi/Hand").transform().position()), 0, 1e-4f);

    boss->kick();
    EXPECT_TRUE(animOf("taichi").getBool("wepon"));
    EXPECT_EQ(world().pendingInvokes(*boss, "nageru"), 1);
    run(0.45f);
    // The throw is delayed so that the arm can swing first; the layer shows that the box has not
    // been released yet.
    EXPECT_EQ(box.layer, 0);
    while (world().pendingInvokes(*boss, "nageru") > 0) frames(1);

    // Layer 17 marks an object in flight; the name is cleared with it, so the item no longer
    // counts as the one it was.
    EXPECT_EQ(box.layer, 17);
    EXPECT_EQ(box.name, "");
    EXPECT_EQ(box.transform().parent(), nullptr);
    EXPECT_FALSE(box.getComponent<eng::Rigidbody>()->isKinematic);
    EXPECT_TRUE(box.getComponent<eng::Rigidbody>()->useGravity);
    EXPECT_FALSE(box.getComponent<eng::Collider>()->isTrigger);
    // Impulse 20 on a body of mass 2.
    const eng::Vector3 v = box.getComponent<eng::Rigidbody>()->velocity();
    // Impulse 20 divided by mass 2 gives a speed of 10 along the direction: about (0, -3.75, 9.27)
    // for yaw 0.
    EXPECT_NEAR(v.x, k.direction.x * 10, 1e-3f) << k.yaw;
    EXPECT_NEAR(v.y, k.direction.y * 10, 1e-3f) << k.yaw;
    EXPECT_NEAR(v.z, k.direction.z * 10, 1e-3f) << k.yaw;
    EXPECT_EQ(state("ItemGet"), false);
    EXPECT_EQ(state("wepo"), 0);
    EXPECT_FALSE(obj("Canvas/LayUpBt").activeSelf());
    EXPECT_EQ(label("Canvas/LayUpBt").text, "拾う");
    EXPECT_EQ(label("Canvas/Attack").text, "攻撃");

    // Back among the carriable items two seconds after the throw.
    run(1.9f);
    // The time counts from the frame of the release: still in flight at 1.9 s, back on layer 0 at
    // 2.05 s.
    EXPECT_EQ(box.layer, 17);
    run(0.15f);
    EXPECT_EQ(box.layer, 0);
  }
}

}  // namespace

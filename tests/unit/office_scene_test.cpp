/*
 * Loads the whole office scene and drives it through its UI buttons and fixed 1/60 s frames, then
 * checks where staff end up. GoogleTest constructs the fixture anew for each test, so a moved boss
 * or pressed button never carries over to the next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "game/scenario.h"
#include "game/staff/enemy.h"
#include "platform/anim/anim.h"
#include "platform/nav/nav.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace {

class OfficeScene : public ::testing::Test {
 protected:
  game::Scenario scenario{OB_ASSETS_DIR "/scenes/office.json"};
  // Bound from scenario, so it must stay declared after it: members initialize in declaration
  // order.
  eng::World& world = scenario.world();

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(1 / 60.f);
  }
  void press(std::string_view path) { scenario.component<eng::Button>(path).press(); }
};

TEST_F(OfficeScene, LoadsAndRunsFrames) {
  frames(120);
  EXPECT_NE(world.findPath("Main Camera"), nullptr);
}

// The boss calls from where it stands: the four desk employees in reach walk over; those
// the boss's proximity volume takes wait there, the rest queue behind them, and none
// stands inside another.
TEST_F(OfficeScene, StaffCalledTogetherStandApart) {
  press("playbt");
  eng::Transform& boss = world.findPath("taichi")->transform();
  boss.setPosition({5, -4.3f, -1});
  boss.setEulerAngles({0, 180, 0});
  frames(30);
  press("Canvas/Attack");
  // 480 frames, or 8 s of simulated time, for the walks to finish before positions are sampled.
  frames(8 * 60);
  std::vector<eng::Vector3> at;
  int queued = 0;
  for (const char* name : {"e2", "e1", "e5", "enemy2"}) {
    SCOPED_TRACE(name);
    auto& employee = scenario.component<game::enemy>(name);
    auto& agent = scenario.component<eng::NavAgent>(name);
    ASSERT_TRUE(employee.Oide);
    EXPECT_TRUE(employee.Sitting == 2 || agent.inQueue()) << "neither waiting nor queued: " << employee.Sitting;
    queued += agent.inQueue();
    if (agent.inQueue()) {
      EXPECT_FALSE(scenario.component<eng::Animator>(name).getBool("walk")) << "walks on the spot in the queue";
    }
    at.push_back(employee.transform().position());
  }
  // Without this, a run where nobody queued would skip the walk animation check and still pass.
  EXPECT_GE(queued, 1);
  // Compares each pair once, on x and z only, so a height difference cannot pass for separation.
  for (std::size_t i = 0; i < at.size(); ++i)
    for (std::size_t j = i + 1; j < at.size(); ++j)
      EXPECT_GE(std::hypot(at[i].x - at[j].x, at[i].z - at[j].z), 0.58f) << i << " and " << j;
  frames(60);
  // The names must keep the order of the first loop, since at is matched by index.
  int i = 0;
  for (const char* name : {"e2", "e1", "e5", "enemy2"})
    EXPECT_EQ(scenario.component<game::enemy>(name).transform().position(), at[i++]) << name << " moved";
}

}  // namespace

#include <gtest/gtest.h>

#include "game/scenario.h"

namespace {

class OfficeScene : public ::testing::Test {
 protected:
  game::Scenario scenario{OB_ASSETS_DIR "/scenes/office.json"};
  eng::World& world = scenario.world();
};

TEST_F(OfficeScene, LoadsAndRunsFrames) {
  for (int i = 0; i < 120; ++i) world.frame(1 / 60.f);
  EXPECT_NE(world.findPath("Main Camera"), nullptr);
}

}  // namespace

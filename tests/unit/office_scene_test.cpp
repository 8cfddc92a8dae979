#include <gtest/gtest.h>

#include "game/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace {

class OfficeScene : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameTypes();
    world.setStore(std::make_shared<eng::Store>(eng::Store::inMemory()));
    world.setSystem(std::make_shared<eng::System>(true));
    file = eng::SceneFile::read(OB_ASSETS_DIR "/scenes/office.json");
    eng::openScene(world, file);
  }
  std::shared_ptr<const eng::SceneFile> file;
  eng::World world;
};

TEST_F(OfficeScene, LoadsAndRunsFrames) {
  for (int i = 0; i < 120; ++i) world.frame(1 / 60.f);
  EXPECT_NE(world.findPath("Main Camera"), nullptr);
}

}  // namespace

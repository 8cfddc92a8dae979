#include <gtest/gtest.h>

#include <string>

#include "build_settings.h"
#include "game/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"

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

// The label is written by tools/make_office.py from CMakeLists.txt: a version changed there
// without the scene written again shows here.
TEST_F(OfficeScene, VersionLabelShowsTheBuildsNameAndVersion) {
  auto* label = world.findPath("Canvas/version");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getComponent<eng::Text>()->text, std::string(settings::kGameName) + " " + settings::kVersion);
}

}  // namespace

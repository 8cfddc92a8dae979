#include "driver/session.h"

#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace driver {

Session::Session(const Options& options, eng::Backends backends) : options_(options) {
  auto scene = eng::SceneFile::read(options_.scene);

  eng::WorldOptions wo;
  wo.screenWidth = options_.screenWidth;
  wo.screenHeight = options_.screenHeight;
  wo.nominalFrameTime = options_.frameTime;
  wo.seed = options_.seed.value_or(1);

  if (!backends.store && options_.dataDir) backends.store = std::make_shared<eng::Store>(*options_.dataDir);
  scenario_ = std::make_unique<game::Scenario>(std::move(scene), wo, std::move(backends));
}

Session::~Session() = default;

}  // namespace driver

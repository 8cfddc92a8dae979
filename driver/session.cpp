#include "driver/session.h"

#include "game/manager/options.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace driver {

Session::Session(const Options& options, eng::Backends backends) : options_(options) {
  auto scene = eng::SceneFile::read(options_.scene);

  eng::WorldOptions wo;
  wo.screenWidth = options_.screenWidth;
  wo.screenHeight = options_.screenHeight;
  wo.nominalFrameTime = options_.frameTime;
  wo.seed = options_.seed.value_or(1);

  if (!backends.store && options_.dataDir) backends.store = std::make_shared<eng::Store>(*options_.dataDir);
  // Before the scene starts: the controls are placed at their start.
  auto scaleUi = [this](eng::World& world) {
    world.ui().setScale(options_.uiScale ? static_cast<float>(*options_.uiScale) / 100
                                         : world.store().getFloat(game::kUiScaleKey, 1));
  };
  scenario_ = std::make_unique<game::Scenario>(std::move(scene), wo, std::move(backends), scaleUi);
}

float Session::uiScale() const { return scenario_->world().ui().scale(); }

Session::~Session() = default;

}  // namespace driver

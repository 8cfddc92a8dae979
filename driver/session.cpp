#include "driver/session.h"

#include <iostream>

#include "game/key_bindings.h"
#include "game/manager/options.h"
#include "platform/audio/audio.h"
#include "platform/audio/score.h"
#include "platform/nav/nav.h"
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
  wo.guide = options_.guide;
  wo.seed = options_.seed.value_or(1);

  if (!backends.store && options_.dataDir) backends.store = std::make_shared<eng::Store>(*options_.dataDir);
  std::shared_ptr<const eng::Score> score;
  if (options_.score) score = std::make_shared<eng::Score>(eng::loadScore(*options_.score));
  auto prepare = [this, score](eng::World& world) {
    // Before the scene starts: the controls are placed at their start.
    world.input().setInsets(options_.insets);
    world.ui().setScale(options_.uiScale ? static_cast<float>(*options_.uiScale) / 100
                                         : world.store().getFloat(game::kUiScaleKey, 1));
    // Before the scene is built: its labels take their texts as they awake.
    const int stored = options_.languageFromSettings ? world.store().getInt(game::kLanguageKey, -1) : 0;
    game::setLanguage(options_.language ? *options_.language
                      : stored == 0     ? game::Language::Japanese
                      : stored == 1     ? game::Language::English
                                        : game::systemLanguage());
    world.audio().setScore(score);
    if (options_.navMesh) world.nav().setShippedFile(*options_.navMesh);
    // The stored key and pad bindings; a bad one is named on stderr and the default used.
    game::setBindings(game::loadBindings(world.store(), std::cerr));
  };
  scenario_ = std::make_unique<game::Scenario>(std::move(scene), wo, std::move(backends), prepare);
}

float Session::uiScale() const { return scenario_->world().ui().scale(); }

Session::~Session() = default;

}  // namespace driver

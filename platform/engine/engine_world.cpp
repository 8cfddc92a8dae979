/*
 * Builds the engine's subsystems around a World, steps them and takes them down. The own members
 * hold the subsystems, and the plain pointers set beside them refer to the same objects.
 */
#include "platform/engine/engine_world.h"

#include "platform/ads/ads.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace eng {

EngineWorld::EngineWorld(WorldOptions options, Backends backends) : World(options) {
  store_ = std::move(backends.store);
  system_ = std::move(backends.system);
  ownPhysics_ = std::make_unique<Physics>(*this);
  ownNav_ = std::make_unique<Navigation>(*this);
  ownAnim_ = std::make_unique<Animation>();
  ownAudio_ = std::make_unique<Audio>();
  ownUi_ = std::make_unique<Ui>(*this);
  ownInput_ = std::make_unique<Input>(options.screenWidth, options.screenHeight);
  // The check runs when Ads calls it, not here, and reads system_ afresh; without a system backend
  // the network counts as unreachable.
  ownAds_ = std::make_unique<Ads>(backends.adNetwork, [this] {
    return system_ && system_->reachability() != Reachability::NotReachable;
  });
  // These do not own anything; they hold good only while the own members keep their objects.
  physics_ = ownPhysics_.get();
  nav_ = ownNav_.get();
  anim_ = ownAnim_.get();
  audio_ = ownAudio_.get();
  ui_ = ownUi_.get();
  input_ = ownInput_.get();
  ads_ = ownAds_.get();
}

EngineWorld::~EngineWorld() {
  // Components leave their subsystems while those still stand.
  teardown();
  ownAds_.reset();  // joins the network's worker before the rest goes
}

void EngineWorld::beginFrame() {
  // Input opens the frame before the ads queue and the queued UI deliveries run.
  ownInput_->beginFrame();
  ownAds_->queue.drain();
  ownUi_->deliverQueued();
}

void EngineWorld::fixedStep(float dt) { ownPhysics_->fixedStep(dt); }

void EngineWorld::stepSubsystems(float dt) {
  ownNav_->step(dt);
  ownAnim_->step(dt);
}

void EngineWorld::sceneBuilt() {
  ownPhysics_->sceneLoaded();
  ownNav_->sceneLoaded();
}

}  // namespace eng

// The world with the engine's subsystems: physics, navigation, animation, the
// audio mixer, the UI, input and the ad platform, over the backends its
// composer picked. It builds them, runs their share of each frame in the
// frame's order, and lets them go after the objects.
#pragma once

#include <memory>

#include "platform/ads/ad_network.h"
#include "platform/scene/world.h"

namespace eng {

// The services that differ between the window, headless runs and the browser,
// picked by whoever composes the program. Without a store or a system,
// World::store() and system() throw; without an ad network factory the network
// is the scripted one. Sound output is attached by the front end that has a
// device (Audio::setOutput); until then sounds are counted and dropped.
struct Backends {
  std::shared_ptr<Store> store;
  std::shared_ptr<System> system;
  AdNetworkFactory adNetwork;
};

class EngineWorld final : public World {
 public:
  explicit EngineWorld(WorldOptions options = {}, Backends backends = {});
  ~EngineWorld() override;

 private:
  void beginFrame() override;
  void fixedStep(float dt) override;
  void stepSubsystems(float dt) override;
  void sceneBuilt() override;

  std::unique_ptr<Physics> ownPhysics_;
  std::unique_ptr<Navigation> ownNav_;
  std::unique_ptr<Animation> ownAnim_;
  std::unique_ptr<Audio> ownAudio_;
  std::unique_ptr<Ui> ownUi_;
  std::unique_ptr<Input> ownInput_;
  std::unique_ptr<Ads> ownAds_;
};

}  // namespace eng

#include "game/scenario.h"

#include "game/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

Scenario::Scenario(const std::filesystem::path& scene, eng::WorldOptions options, eng::Backends backends)
    : Scenario(eng::SceneFile::read(scene), options, std::move(backends)) {}

Scenario::Scenario(std::shared_ptr<const eng::SceneFile> scene, eng::WorldOptions options, eng::Backends backends)
    : scene_(std::move(scene)) {
  registerGameTypes();
  if (!backends.store) backends.store = std::make_shared<eng::Store>(eng::Store::inMemory());
  if (!backends.system) backends.system = std::make_shared<eng::RecordingSystem>();
  world_ = std::make_unique<eng::EngineWorld>(options, std::move(backends));
  eng::openScene(*world_, scene_);
}

Scenario::~Scenario() = default;

}  // namespace game

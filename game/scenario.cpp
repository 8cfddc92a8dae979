#include "game/scenario.h"

#include "game/registry.h"
#include "platform/nav/nav.h"
#include "platform/scene/scene_file.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

Scenario::Scenario(const std::filesystem::path& scene, eng::WorldOptions options, eng::Backends backends,
                   const std::function<void(eng::World&)>& prepare)
    : Scenario(eng::SceneFile::read(scene), options, std::move(backends), prepare) {}

Scenario::Scenario(std::shared_ptr<const eng::SceneFile> scene, eng::WorldOptions options, eng::Backends backends,
                   const std::function<void(eng::World&)>& prepare)
    : scene_(std::move(scene)) {
  registerGameTypes();
  if (!backends.store) backends.store = std::make_shared<eng::Store>(eng::Store::inMemory());
  if (!backends.system) backends.system = std::make_shared<eng::RecordingSystem>();
  const std::filesystem::path settingsFile = backends.store->file();
  world_ = std::make_unique<eng::EngineWorld>(options, std::move(backends));
  // Beside the settings: the office's mesh is built on the first launch only. A store in
  // memory has no directory to keep it in.
  if (!settingsFile.empty()) world_->nav().setCacheFile(settingsFile.parent_path() / "navmesh.cache");
  if (prepare) prepare(*world_);
  eng::openScene(*world_, scene_);
}

Scenario::~Scenario() = default;

}  // namespace game

// A world with the game's classes and a scene file built and started, over the
// backends given: the one set-up behind the driver's session, the tests, the
// benchmarks and the fuzzers, whether the scene is the office or a small fixture.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/engine_world.h"

namespace eng {
class SceneFile;
}

namespace game {

class Scenario {
 public:
  // The backends the caller leaves empty are those of a headless run: a store in
  // memory and a system that records and opens nothing (the ad network is then the
  // scripted one). A store in a file keeps the navigation mesh beside it
  // (navmesh.cache). Reading the file and building the scene throw
  // eng::SceneLoadError; on return the scene is loaded and started and no frame
  // has run.
  // `prepare`, when given, sets the world up after it is made and before the scene is built.
  explicit Scenario(const std::filesystem::path& scene, eng::WorldOptions options = {}, eng::Backends backends = {},
                    const std::function<void(eng::World&)>& prepare = {});
  explicit Scenario(std::shared_ptr<const eng::SceneFile> scene, eng::WorldOptions options = {},
                    eng::Backends backends = {}, const std::function<void(eng::World&)>& prepare = {});
  ~Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  eng::World& world() { return *world_; }
  const eng::SceneFile& scene() const { return *scene_; }
  const std::shared_ptr<const eng::SceneFile>& sceneFile() const { return scene_; }

  // The component on the object at `path` (a name or "a/b/c"); throws naming the
  // path when there is no such object or it has none.
  template <class T>
  T& component(std::string_view path) {
    eng::GameObject* o = world_->findPath(path);
    if (!o) throw std::runtime_error("the scene has no object " + std::string(path));
    T* c = o->getComponent<T>();
    if (!c) throw std::runtime_error("the scene has no such component on " + std::string(path));
    return *c;
  }

 private:
  // Declared before the world: prefab copies and the scene builder refer to the file.
  std::shared_ptr<const eng::SceneFile> scene_;
  std::unique_ptr<eng::World> world_;
};

}  // namespace game

// The scene file: objects, components with field values, references by path,
// bindings, layer names and matrix, and prefabs.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/prefab.h"

namespace eng {

class World;

// How deep a scene file may nest, far beyond any real scene: objects (a top-level object
// or prefab is level 1), and any other value below the object, or the file, it belongs
// to. Every reading of the file, copies of prefabs included, stays clear of deep recursion.
inline constexpr std::size_t kMaxObjectDepth = 256;
inline constexpr std::size_t kMaxValueDepth = 32;

// Names the file, and where it applies the object and the field, of what is wrong.
struct SceneLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SceneFile {
 public:
  // Reads and checks the file's overall shape; throws SceneLoadError.
  static std::shared_ptr<const SceneFile> read(const std::filesystem::path& file);
  static std::shared_ptr<const SceneFile> parse(const std::string& text, std::string displayName);

  // Fills the world with the scene's objects; throws SceneLoadError.
  void build(World& world) const;
  const std::string& displayName() const { return name_; }
  Prefab prefab(std::string_view name) const {
    auto it = prefabs_.find(name);
    return it == prefabs_.end() ? Prefab() : it->second;
  }

 private:
  struct Private {};

 public:
  SceneFile(Private, nlohmann::json doc, std::string name) : doc_(std::move(doc)), name_(std::move(name)) {}

 private:
  void makePrefabs();
  nlohmann::json doc_;
  std::string name_;
  std::map<std::string, Prefab, std::less<>> prefabs_;
};

// Makes the file the world's scene 0 (a later loadScene(0) builds it afresh), builds it and
// runs the start steps, so that the scene stands as before its first frame.
void openScene(World& world, std::shared_ptr<const SceneFile> file);

}  // namespace eng

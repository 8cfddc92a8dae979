// A template of objects that the scene file declares and copies are made from.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/math/math.h"

namespace eng {

class GameObject;
class World;

struct PrefabDef {
  std::string name;
  // Builds a copy at the given world pose; every component's awake has run when it returns.
  std::function<GameObject&(World&, Vector3, Quaternion)> build;
};

class Prefab {
 public:
  Prefab() = default;
  explicit Prefab(std::shared_ptr<const PrefabDef> def) : def_(std::move(def)) {}
  explicit operator bool() const { return def_ != nullptr; }
  const std::string& name() const;
  const PrefabDef* def() const { return def_.get(); }

 private:
  std::shared_ptr<const PrefabDef> def_;
};

}  // namespace eng

// Navigation mesh and agents (Recast and Detour behind it).
#pragma once

namespace eng {

class World;

class Navigation {
 public:
  explicit Navigation(World& world);
  ~Navigation();
  // The scene was (re)built: rebuild the mesh from its static walkable geometry.
  void sceneLoaded();
  // Agents move along their paths.
  void step(float dt);

 private:
  World& world_;
};

}  // namespace eng

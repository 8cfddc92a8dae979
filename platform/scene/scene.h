// What the engine's subsystems and their components work on: the objects in scene
// order, the layers, the game clock and the subsystems themselves. eng::World
// (world.h) is a Scene that also runs the frame, loads scenes, destroys objects and
// keeps the delayed calls and routines. The subsystems include only this header,
// so that the world's module and theirs do not know each other.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/layers.h"
#include "platform/time/clock.h"

namespace eng {

class GameObject;
class Physics;
class Navigation;
class Animation;
class Audio;
class Ui;
class Input;
class Ads;

class Scene {
 public:
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const Time& time() const { return time_; }
  Layers& layers() { return layers_; }
  const Layers& layers() const { return layers_; }
  // Objects in scene order (creation order; the file's objects depth-first, copies after).
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // Moves on at every change of parents, active flags, components, enabled flags and
  // objects being destroyed (World::hierarchyChanged): while it stands still, all of
  // those are as they were.
  std::uint64_t hierarchyEpoch() const { return hierarchyEpoch_; }

  Physics& physics() { return *physics_; }
  Navigation& nav() { return *nav_; }
  Animation& anim() { return *anim_; }
  Audio& audio() { return *audio_; }
  Ui& ui() { return *ui_; }
  Input& input() { return *input_; }
  Ads& ads() { return *ads_; }

 protected:
  Scene() = default;
  ~Scene() = default;

  Time time_;
  Layers layers_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::uint64_t hierarchyEpoch_ = 1;

  // Set by the composer; owned by it.
  Physics* physics_ = nullptr;
  Navigation* nav_ = nullptr;
  Animation* anim_ = nullptr;
  Audio* audio_ = nullptr;
  Ui* ui_ = nullptr;
  Input* input_ = nullptr;
  Ads* ads_ = nullptr;
};

}  // namespace eng

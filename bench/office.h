// The office as the benchmarks load it: the game's types registered, an in-memory
// settings store, a headless system facility, the scene file built and started.
#pragma once

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "game/manager/camera.h"
#include "game/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"

namespace bench {

inline constexpr const char* kOfficeScene = OB_ASSETS_DIR "/scenes/office.json";
inline constexpr float kFrame = 1.0f / 60.0f;

// Everything but reading the file: a fresh world filled with the scene and started.
inline void buildAndStart(eng::World& world, std::shared_ptr<const eng::SceneFile> file) {
  game::registerGameTypes();
  world.setStore(std::make_shared<eng::Store>(eng::Store::inMemory()));
  world.setSystem(std::make_shared<eng::System>(true));
  eng::openScene(world, std::move(file));
}

template <class T>
T& componentOn(eng::World& world, const char* path) {
  eng::GameObject* o = world.findPath(path);
  T* c = o ? o->getComponent<T>() : nullptr;
  if (!c) throw std::runtime_error(std::string("the office has no such component on ") + path);
  return *c;
}

struct Office {
  Office() : file(eng::SceneFile::read(kOfficeScene)) { buildAndStart(world, file); }

  game::camera& manager() {
    if (!manager_) manager_ = &componentOn<game::camera>(world, "Main Camera");
    return *manager_;
  }

  // The start button on the default character, after a few title frames.
  void startDay() {
    for (int f = 0; f < 30; ++f) world.frame(kFrame);
    manager().play();
    if (manager().gamestance != 0) throw std::runtime_error("the start button did not start a day");
  }

  // A day frame with the stick held and turning slowly, so the boss walks in wide
  // circles through the office rather than into a wall.
  void dayFrame() {
    // The spawner adds a walker while at most 14 are alive: reading 15 holds it back.
    if (holdSpawner) manager().HumanCount = 15;
    const float a = static_cast<float>(dayFrames_++) * 0.01f;
    stick().setHeld(std::sin(a), std::cos(a));
    world.frame(kFrame);
  }

  std::shared_ptr<const eng::SceneFile> file;
  eng::World world;
  bool holdSpawner = false;  // keep the walkers there are

 private:
  game::camera* manager_ = nullptr;
  eng::Joystick& stick() {
    if (!stick_) stick_ = &componentOn<eng::Joystick>(world, "Fixed Joystick");
    return *stick_;
  }
  eng::Joystick* stick_ = nullptr;
  int dayFrames_ = 0;
};

}  // namespace bench

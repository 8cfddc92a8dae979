// The office as the benchmarks load it (game::Scenario with the headless
// backends), and the day the benchmarks play on it.
#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "game/manager/camera.h"
#include "game/scenario.h"
#include "platform/nav/nav.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace bench {

inline constexpr const char* kOfficeScene = OB_ASSETS_DIR "/scenes/office.json";
inline constexpr float kFrame = 1.0f / 60.0f;

struct Office {
  game::camera& manager() {
    if (!manager_) manager_ = &scenario.component<game::camera>("Main Camera");
    return *manager_;
  }

  // The start button on the default character, after a few title frames.
  void startDay() {
    for (int f = 0; f < 30; ++f) world.frame(kFrame);
    manager().play();
    if (manager().gamestance != 0) throw std::runtime_error("the start button did not start a day");
  }

  // A day frame with the stick held and turning slowly, so the boss walks in wide
  // circles through the office rather than into a wall. With a walker count set, the
  // benchmark spawns too: before each frame it tops the walking staff up to that
  // count, as the game's spawner would with a higher limit. (The game's own adds one
  // only while at most 14 are alive, at most once in 501 frames.)
  void dayFrame() {
    if (walkers > 0) topUpWalkers();
    const float a = static_cast<float>(dayFrames_++) * 0.01f;
    if (stickHeld)
      stick().setHeld(std::sin(a), std::cos(a));
    else
      stick().setHeld(0, 0);
    world.frame(kFrame);
  }

  // Live walking staff, as the game counts them (a walker counts from its start
  // until it is struck).
  int liveWalkers() { return manager().HumanCount; }

  game::Scenario scenario{kOfficeScene};
  eng::World& world = scenario.world();
  int walkers = 0;  // 0: the game's own spawner (a walker every 501 frames, up to 15)
  bool stickHeld = true;  // false: the boss stands

 private:
  // New walkers stand on random points of the navigation mesh, so that a full office
  // does not start as a crowd at the door; each is one of the game's four templates.
  void topUpWalkers() {
    game::camera& m = manager();
    const eng::Prefab* templates[] = {&m.man, &m.man1, &m.man2, &m.man3};
    std::uniform_real_distribution<float> x(-29, 11), z(-14, 12);
    std::uniform_int_distribution<int> which(0, 3);
    // Walkers made now start at the next frame: until then HumanCount leaves them out.
    for (int n = m.HumanCount, misses = 0; n < walkers;) {
      eng::Vector3 at;
      if (!world.nav().samplePosition({x(spawnRandom_), -4.3f, z(spawnRandom_)}, 1.0f, at)) {
        if (++misses > 10000) throw std::runtime_error("no point of the navigation mesh to put a walker on");
        continue;
      }
      world.instantiate(*templates[which(spawnRandom_)], at, eng::Quaternion::identity());
      ++n;
    }
  }

  game::camera* manager_ = nullptr;
  eng::Joystick& stick() {
    if (!stick_) stick_ = &scenario.component<eng::Joystick>("Fixed Joystick");
    return *stick_;
  }
  eng::Joystick* stick_ = nullptr;
  int dayFrames_ = 0;
  std::mt19937 spawnRandom_{11};  // the benchmark's own draws leave the game's sequence alone
};

// A day with `walkers` walkers in the office, kept at that count by the benchmark's
// spawner, after enough frames for the new ones to be walking their paths.
inline void dayWithWalkers(Office& office, int walkers) {
  office.startDay();
  for (int f = 0; f < 600; ++f) office.dayFrame();  // the game's first walkers come in
  office.walkers = walkers;
  for (int f = 0; f < 300; ++f) office.dayFrame();
  if (office.liveWalkers() < walkers - 2)
    throw std::runtime_error("the office keeps " + std::to_string(office.liveWalkers()) + " walkers, not " +
                             std::to_string(walkers));
}

}  // namespace bench

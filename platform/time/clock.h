// The game clock: this frame's time, the game time since the scene first loaded and
// the frames run, with the fixed step the physics runs at.
#pragma once

#include <cstdint>

namespace eng {

struct Time {
  float deltaTime = 1.0f / 60.0f;   // this frame's time; never 0
  double time = 0;                  // game seconds since the scene first loaded
  std::int64_t frameCount = 0;      // frames run so far
  static constexpr float fixedDeltaTime = 0.02f;
  static constexpr int maxFixedSteps = 5;
};

}  // namespace eng

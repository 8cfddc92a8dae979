// Animation controllers with named bool flags, and the procedural poses they drive.
#pragma once

namespace eng {

class World;

class Animation {
 public:
  explicit Animation(World& world);
  ~Animation();
  // Controllers pose their rigs for this frame.
  void step(float dt);

 private:
  World& world_;
};

}  // namespace eng

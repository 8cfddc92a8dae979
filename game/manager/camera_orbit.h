// The game manager's camera during a working day: it follows the boss at a fixed
// distance, orbits on drags over the upper right of the screen, and pulls in when a
// wall of the layer "field" hides the boss.
#pragma once

#include <cstdint>

#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/scene/prefab.h"
#include "platform/scene/ref.h"
#include "platform/scene/transform.h"

namespace eng {
class Camera;
class World;
}  // namespace eng

namespace game {

class Orbit {
 public:
  // Start-up: the frame time, the drag sensitivity for the screen, the camera to move.
  void startUp(eng::World& world, eng::Transform& own);
  // Day start: the boss to follow from where it stands.
  void follow(eng::Transform& boss);
  // One frame of the day.
  void step(eng::World& world, const eng::Ref<eng::GameObject>& boss);

  // --- state, under the names the driver reads ---
  eng::Vector3 targetPos;
  eng::Vector3 lookAt;
  float distance = 5.0f;
  float kando = 0;  // drag sensitivity, degrees per pixel
  float tim = 0;    // the frame time read once at start-up
  eng::RaycastHit hit;
  eng::Vector3 firstmouseposition;
  eng::Vector3 ftp;
  std::int32_t ftNo = 0;
  std::int32_t i = 0;
  float rotX = 0, rotY = 0, bb = 0;
  eng::Ref<eng::Transform> tr;    // the followed boss
  eng::Ref<eng::Transform> tran;  // the manager's own transform
  eng::Ref<eng::Camera> ca;       // the main camera
  eng::Touch t;
  // --- kept for their names (the driver reads them); no rule uses them ---
  float time = 0;
  eng::Vector3 defpos;
  eng::Quaternion defrot;

 private:
  void drag(const eng::Input& input);
};

// Brings a walker in through the office door every so often during a working day.
class WalkerSpawner {
 public:
  // One frame of the day: a walker from one of the templates, drawn at random, when due.
  void step(eng::World& world, const eng::Prefab* const (&templates)[4], std::int32_t walkers);

  std::int32_t timer = 0;  // frames toward the next walker
};

}  // namespace game

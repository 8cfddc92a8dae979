/*
 * Runs the frame of a working day: the spawner may add a walker, then the camera moves; neither
 * happens while gamestance is 1. The orbit needs startUp for the transform it moves and follow for
 * the boss's first position. Each step turns touches into rotX and rotY, shifts and turns the
 * camera, and last pulls it in at a wall. The turn amounts and the boss's last position carry over
 * between frames.
 */
#include "game/manager/camera_orbit.h"

#include "game/manager/camera.h"

#include "platform/scene/visuals.h"
#include "platform/scene/world.h"

namespace game {

namespace {

const eng::Vector3 kWalkerSpawn{-1.28f, -4.3f, 3.59f};
constexpr int kSpawnFrames = 501;
constexpr int kMaxWalkersBeforeSpawn = 14;  // a walker is added while at most this many are alive

}  // namespace

// A working day's frame: a walker when one is due, then the camera.
void camera::lateUpdate() {
  if (gamestance == 1) return;
  const eng::Prefab* const templates[] = {&man, &man1, &man2, &man3};
  spawner_.step(world(), templates, HumanCount);
  orbit_.step(world(), targetObj);
}

void WalkerSpawner::step(eng::World& world, const eng::Prefab* const (&templates)[4], std::int32_t walkers) {
  ++timer;
  // The timer runs on while too many walkers are alive, so the next one comes in the first frame
  // the count is back at 14.
  if (timer >= kSpawnFrames && walkers <= kMaxWalkersBeforeSpawn) {
    timer = 0;
    const int r = world.random().range(0, 4);
    if (const eng::Prefab& walker = *templates[r]) world.instantiate(walker, kWalkerSpawn, eng::Quaternion::identity());
  }
}

void Orbit::startUp(eng::World& world, eng::Transform& own) {
  tim = world.time().deltaTime;
  tran = &own;
  ca = eng::mainCamera(world);
  // Wider screens turn less per pixel: a width of 1920 gives -0.192 + 0.44 = 0.248.
  kando = static_cast<float>(world.input().screenWidth()) * -0.0001f + 0.14f + 0.3f;
}

void Orbit::follow(eng::Transform& boss) {
  tr = &boss;
  targetPos = boss.position();
}

void Orbit::drag(const eng::Input& input) {
  if (input.pointerReleased()) {
    rotX = 0;
    rotY = 0;
  }
  // Drags count only on the upper right: the screen thirds in integer pixels.
  const int thirdW = input.screenWidth() / 3;
  const int thirdH = input.screenHeight() / 3;
  for (i = 0; i < input.touchCount(); ++i) {
    t = input.touch(i);
    if (t.phase == eng::TouchPhase::Began) {
      if (t.x > thirdW && t.y > thirdH) {
        firstmouseposition = {t.x, t.y, 0};
        ftp = {t.x, t.y, 0};
        ftNo = i;
      }
    } else if (t.phase == eng::TouchPhase::Moved && ftNo == i) {
      // ftp keeps where the drag began, so it still counts after leaving the area;
      // firstmouseposition moves along, so each turn measures only the latest move.
      if (ftp.x > thirdW && ftp.y > thirdH) {
        rotX = -(kando * (firstmouseposition.x - t.x));
        rotY = kando * (firstmouseposition.y - t.y);
        firstmouseposition = {t.x, t.y, 0};
      }
    } else if (t.phase == eng::TouchPhase::Ended && ftNo == i) {
      rotX = 0;
      rotY = 0;
      firstmouseposition = {};
      ftp = {};
      ftNo = 0;
    }
  }
}

void Orbit::step(eng::World& world, const eng::Ref<eng::GameObject>& boss) {
  drag(world.input());

  if (!tran) return;
  eng::Transform& cam = *tran;
  const eng::Vector3 up = eng::Vector3::up();

  if (tr) {
    cam.setPosition(cam.position() + (tr->position() - targetPos));
    targetPos = tr->position();
  }
  if (boss) tr = &boss->transform();
  bb = 1.6f;
  if (tr) lookAt = tr->position() + up * bb;

  if (rotX != 0 && rotY != 0) {
    cam.rotateAround(lookAt, up, cam.localRotation().z + rotX);
    const float fy = cam.forward().y;
    // 0.95 is the sine of about 72 degrees: beyond that pitch a steeper turn is dropped, while one
    // back toward level passes.
    if (fy > 0.95f && rotY < 0) rotY = 0;
    if (fy < -0.95f && rotY > 0) rotY = 0;
    cam.rotateAround(lookAt, cam.right(), cam.localRotation().z + rotY);
  }

  cam.setPosition(lookAt - cam.forward() * distance);
  cam.lookAt(lookAt);

  // Tested anew: a pitch stopped at the limit above cancels this one.
  if (rotX != 0 && rotY != 0) {
    cam.rotateAround(targetPos, up, tim * rotX);
    cam.rotateAround(targetPos, cam.right(), rotY * tim);
  }

  // Set after its use above, so the first step still takes the initial 5.
  distance = 4.0f;
  if (ca) ca->fieldOfView = 50;

  if (tr) {
    const eng::Vector3 from = tr->position() + up * 1.0f;
    if (world.physics().lineCast(from, cam.position(), world.layers().mask("field"), &hit)) {
      const eng::Vector3 p = cam.position();
      // With tim at 1/60 the factor 1.5 is clamped to 1 and the camera lands on the hit point; at
      // 0.005 it covers 45 % of the way.
      cam.setPosition(p + (hit.point - p) * eng::clamp01(tim * 90));
    }
  }
}

}  // namespace game

// Walking on the stick, the animation flags, the figure sliders and the two
// option sliders.
#include "game/boss/player_controller.h"

#include "game/boss/player.h"

#include "game/boss/player_detail.h"
#include "game/manager/camera.h"
#include "platform/anim/anim.h"
#include "platform/physics/components.h"
#include "platform/scene/visuals.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/ui/controls.h"

namespace game {

using boss_detail::show;

void Walk::startUp(eng::World& world, eng::Transform& own) {
  cam = eng::mainCamera(world);
  tr = &own;
}

// Flattens the camera's forward onto the ground and restores its length to 1, so a tilted camera
// does not slow the walk: (0, -0.8, 0.6) becomes (0, 0, 0.6), then (0, 0, 1).
eng::Vector3 Walk::direction(float h, float v) {
  eng::Vector3 camForward, camRight;
  if (cam) {
    camForward = cam->transform().forward();
    camRight = cam->transform().right();
  }
  cameraForward = eng::scale(camForward, {1, 0, 1}).normalized();
  moveForward = cameraForward * v + camRight * h;
  return moveForward;
}

void player::start() {
  eng::Store& store = world().store();
  speed = store.getFloat("walkspeed", 3.0f);
  if (walksli) walksli->setValue(speed);
  // With nothing stored the ragdoll time is 8 seconds; the 5 in the field's initialiser does not
  // outlive this call.
  DeathTime = store.getFloat("deathtime", 8.0f);
  if (deathsli) deathsli->setValue(DeathTime);
  if (oidecol) oidecol->setEnabled(false);
  ADS = world().find("ADS");
  deltatime = world().time().deltaTime;
  rb = gameObject().getComponent<eng::Rigidbody>();
  show(TalkBt, false);
  col = gameObject().getComponent<eng::Collider>();
  walk_.startUp(world(), transform());
  for (const auto* o : {&wep, &wep1, &wep2, &wep3, &situgi, &an1, &an2, &an3}) show(*o, false);
  sli();
}

void player::update() {
  if (!ca || ca->gamestance != 0) return;

  // The timer steps by the start-up frame time and rests at 0.05, never below.
  if (sittime > 0.1f) {
    // sittime has three readings: 0 when the boss is free, 0.05 when a question stands or he has
    // settled, more while he is busy. From 1.0 in steps of 0.02 it takes about 45 updates to reach
    // the snap to 0.05.
    sittime -= deltatime;
    if (sittime < 0.1f) sittime = 0.05f;
  }

  const float h = joystick ? joystick->Horizontal() : 0.0f;
  const float v = joystick ? joystick->Vertical() : 0.0f;
  // Idling needs sittime at exactly 0; at 0.05 the boss may be seated, and wait would be raised
  // over sit.
  if (h == 0 && v == 0 && sittime == 0) {
    if (anim) anim->setBool("run", false);
    if (manim) manim->setBool("run", false);
    if (anim) anim->setBool("wait", true);
    if (manim) manim->setBool("wait", true);
  }
  if (sittime > 0.05f) return;  // busy: a question opens or the boss settles on a seat
  if (h == 0 && v == 0) return;

  MawarigaUnazukuSwith = false;
  const eng::Vector3 moveForward = walk_.direction(h, v);
  if (rb) {
    rb->setVelocity(moveForward * speed);
    rb->setRotation(eng::Quaternion::lookRotation(moveForward));
  }
  // Clears sit and the action flags, so walking off breaks a pose; run is cleared too and raised
  // again on each walking frame.
  refresh();
  if (anim) anim->setBool("run", true);
  if (manim) manim->setBool("run", true);
  if (!result_.gameover) {
    // Zero marks the question as dropped: answer() then leaves the labels alone and f() draws no
    // follow-up.
    sittime = 0;
    for (const auto* o : {&situgi, &an1, &an2, &an3}) show(*o, false);
  }
}

void player::refresh() {
  static constexpr std::string_view kFlags[] = {"wait", "run", "sit", "at", "wepon", "oi"};
  for (const auto* c : {&anim, &manim})
    if (*c)
      for (std::string_view flag : kFlags) (*c)->setBool(flag, false);
  if (anim) anim->setBool("job", false);
  if (manim) manim->setBool("job", false);
}

void player::setFlag(std::string_view name, bool value) {
  if (anim) anim->setBool(name, value);
  if (manim) manim->setBool(name, value);
}

// The floor is written back to the fields, so an excess loss is forgotten: trust 3 less 5 becomes
// 0, and a later gain of 2 gives 2.
void player::sli() {
  if (PoiSei < 0) PoiSei = 0;
  if (PoiKib < 0) PoiKib = 0;
  if (PoiYum < 0) PoiYum = 0;
  if (sei) sei->setValue(static_cast<float>(PoiSei));
  if (kib) kib->setValue(static_cast<float>(PoiKib));
  if (yum) yum->setValue(static_cast<float>(PoiYum));
}

void player::WalkSpeed() {
  if (!walksli) return;
  speed = walksli->value;
  // Stored once the drag ends, as the volumes are.
  if (!walksli->dragging()) world().store().setFloat("walkspeed", speed);
}

void player::DeathTimee() {
  if (!deathsli) return;
  DeathTime = deathsli->value;
  if (!deathsli->dragging()) world().store().setFloat("deathtime", DeathTime);
}

void player::restart() { world().loadScene(0); }

}  // namespace game

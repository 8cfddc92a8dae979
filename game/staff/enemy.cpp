#include "game/staff/enemy.h"

#include "game/boss/player.h"
#include "game/feel/cues.h"
#include "game/layers.h"
#include "game/manager/camera.h"
#include "game/staff/joy.h"
#include "game/staff/staff_detail.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/nav/nav.h"
#include "platform/physics/components.h"
#include "platform/scene/world.h"

namespace game {

using namespace staff_detail;

void enemy::start() {
  anim = gameObject().getComponentInChildren<eng::Animator>();
  deltime = world().time().deltaTime;
  agent = gameObject().getComponent<eng::NavAgent>();
}

void enemy::setFlag(const char* name, bool value) {
  if (anim) anim->setBool(name, value);
}

void enemy::refre() {
  setFlag("unazu", false);
  setFlag("sit", false);
  setFlag("wait", false);
  setFlag("walk", false);
  if (Sitting == 1) setFlag("walk", true);
  stance = 0;
}

void enemy::Restart() {
  if (!ca) return;
  target = ca->targetObj;
  Pl = target ? target->getComponent<player>() : nullptr;
  TargetNeck = Pl ? Pl->neck : eng::Ref<eng::GameObject>();
}

void enemy::lateUpdate() {
  if (Sitting == 2 && stance == 0) {
    refre();
    setFlag("wait", true);
  }

  if (Oide) {
    // The destination is where the boss stood when called; it is not followed.
    if (Sitting == 0) {
      Sitting = 1;
      refre();
      setFlag("walk", true);
      if (agent && target) agent->setDestination(target->transform().position());
    }
  } else if (Sitting >= 1) {
    // Sent back: renewed every frame until a chair is entered.
    if (agent) agent->setStopped(false);
    refre();
    setFlag("walk", true);
    if (agent && mychar) agent->setDestination(mychar->transform().position());
  }

  stance = (Pl && Pl->MawarigaUnazukuSwith) ? 1 : 0;

  // Runs after the animation step, so the pose does not undo the head's turn.
  if (stance == 0 && neck && TargetNeck) neck->transform().lookAt(TargetNeck->transform().position());

  if (Sitting >= 1) {
    // One standing in the queue for the spot stands still rather than walking on the spot.
    if (Sitting == 1 && agent) {
      const bool queued = agent->inQueue();
      setFlag("walk", !queued);
      setFlag("wait", queued);
    }
    if (stance == 1) setFlag("unazu", true);
    return;
  }
  refre();
  setFlag("sit", true);
}

void enemy::onTriggerEnter(eng::Collider& other) {
  const int layer = other.gameObject().layer;
  // The tests do not stop after a match: a struck employee still runs the rest this frame.
  if (layer == layers::kCall) Oide = !Oide;
  if (layer == layers::kStrike || layer == layers::kThrown) {
    feel::staffHit(world(), other.gameObject(), transform().position());
    struck();
  }
  if (layer == layers::kChair && Sitting > 0) sitDown(other);
  if (layer == layers::kProximity && Sitting == 1) {
    Sitting = 2;
    if (agent) agent->setStopped(true);
    refre();
    setFlag("wait", true);
  }
}

void enemy::struck() {
  scoreStrike(ca);
  const eng::Vector3 at = transform().position() + eng::Vector3::up() * kRagdollLift;
  const eng::Quaternion facing = transform().rotation();
  world().destroy(gameObject());
  // The desk employee's ragdoll stays until the next scene load.
  if (ragdoll) world().instantiate(ragdoll, at, facing);
}

void enemy::sitDown(eng::Collider& chair) {
  refre();
  setFlag("sit", true);
  Sitting = 0;
  if (mychar) {
    transform().setRotation(mychar->transform().rotation());
    transform().setPosition(mychar->transform().position());
  }
  const joy* seat = chair.gameObject().getComponentInParent<joy>();
  transform().setRotation(joy::seatRotation(chair.transform(), seat ? seat->chair : 1));
}

}  // namespace game

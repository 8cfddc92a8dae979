#include "game/staff/human_sc.h"

#include "game/boss/player.h"
#include "game/controls.h"
#include "game/feel/cues.h"
#include "game/layers.h"
#include "game/manager/camera.h"
#include "game/staff/staff_detail.h"
#include "platform/anim/anim.h"
#include "platform/nav/nav.h"
#include "platform/physics/components.h"
#include "platform/scene/visuals.h"
#include "platform/scene/world.h"

namespace game {

using namespace staff_detail;
using game::show;

namespace {

// The boss owns the volumes that touch a walker, so it is found above the volume.
player* bossAbove(eng::Collider& volume) { return volume.gameObject().getComponentInParent<player>(); }

}  // namespace

void HumanSc::start() {
  anim = gameObject().getComponentInChildren<eng::Animator>();
  agent = gameObject().getComponent<eng::NavAgent>();
  if (eng::Camera* main = eng::mainCamera(world())) ca = main->gameObject().getComponent<camera>();
  Pl = bossOfDay(ca);
  if (ca) {
    ++ca->HumanCount;
    target = ca->targetObj;
  }
  placeChoice();
  setFlag("walk", true);
  if (agent && g1) agent->setDestination(g1->transform().position());
}

void HumanSc::setFlag(const char* name, bool value) {
  if (anim) anim->setBool(name, value);
}

void HumanSc::refre() {
  setFlag("unazu", false);
  setFlag("sit", false);
  setFlag("wait", false);
  setFlag("walk", false);
}

void HumanSc::placeChoice() {
  // Draws 0 and 13 fall back to "uujin", which is thus picked twice as often as each place.
  const int r = world().random().range(0, 14);
  eng::GameObject* place = world().find(kFallbackPlace);
  if (r >= 1 && r <= 12) place = world().find(kPlaces[r - 1]);
  g1 = place;
}

void HumanSc::update() {
  if (agent && !agent->pathPending() && agent->remainingDistance() < 1.0f && !Oide && !stance) {
    placeChoice();
    setFlag("walk", true);
    if (g1) agent->setDestination(g1->transform().position());
  }
  if (Oide && !walking && !stance) {
    // Renewed every frame: a called walker follows the moving boss.
    setFlag("walk", true);
    if (agent && target) agent->setDestination(target->transform().position());
  }
  // While the nod switch is on, every second step nods and the one after skips the rules above.
  if (Pl && Pl->MawarigaUnazukuSwith && !stance) {
    stance = true;
    setFlag("unazu", true);
    return;
  }
  stance = false;
}

void HumanSc::onTriggerEnter(eng::Collider& other) {
  const int layer = other.gameObject().layer;
  if (layer == layers::kCall) {
    if (Oide) {
      Oide = false;
      stance = false;
      if (agent) agent->setStopped(false);
    } else {
      Oide = true;
      stance = true;
    }
  }
  if (layer == layers::kThrown || layer == layers::kStrike) feel::staffHit(world(), other.gameObject(), transform().position());
  if (layer == layers::kThrown) {
    struck();
    return;
  }
  if (layer == layers::kStrike) {
    struck();
    // A strike ends any open question of the boss who struck.
    if (player* boss = bossAbove(other)) {
      show(boss->TalkBt, false);
      show(boss->situgi, false);
      show(boss->an1, false);
      show(boss->an2, false);
      show(boss->an3, false);
    }
    return;
  }
  if (layer == layers::kProximity) {
    refre();
    setFlag("walk", false);
    setFlag("wait", true);
    if (agent) agent->setStopped(true);
    walking = true;
    transform().lookAt(other.transform().position());
    if (player* boss = bossAbove(other)) show(boss->TalkBt, true);
  }
}

void HumanSc::onTriggerExit(eng::Collider& other) {
  if (other.gameObject().layer != layers::kProximity) return;
  refre();
  setFlag("walk", true);
  setFlag("wait", false);
  if (agent) agent->setStopped(false);
  walking = false;
}

void HumanSc::struck() {
  scoreStrike(ca);
  if (ca) --ca->HumanCount;
  const eng::Vector3 at = transform().position() + eng::Vector3::up() * kRagdollLift;
  const eng::Quaternion facing = transform().rotation();
  world().destroy(gameObject());
  if (!ragdoll) return;
  eng::GameObject& body = world().instantiate(ragdoll, at, facing);
  // The lifetime is read now: a later change of the setting leaves this ragdoll alone.
  if (Pl) world().destroy(body, Pl->DeathTime);
}

}  // namespace game

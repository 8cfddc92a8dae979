/*
 * A seat holds still as a kinematic body until a player in HakMode on the boss layer runs into it,
 * then becomes dynamic so physics can carry it off. start must have filled ca and rb first; either
 * may be null, and its step is then skipped.
 */
#include "game/staff/joy.h"

#include "game/boss/player.h"
#include "game/feel/cues.h"
#include "game/layers.h"
#include "game/manager/camera.h"
#include "game/staff/staff_detail.h"
#include "platform/audio/audio.h"
#include "platform/physics/components.h"
#include "platform/scene/visuals.h"
#include "platform/scene/world.h"

namespace game {

eng::Quaternion joy::seatRotation(const eng::Transform& seat, int chair) {
  const eng::Quaternion q = seat.rotation();
  float yaw = q.eulerAngles().y;
  // A heading of 270 becomes 180 and one of 45 becomes -45, while with chair 1 both stay as they
  // are.
  if (chair == 0 && yaw > 0) yaw -= 90.0f;
  return eng::Quaternion::euler(q.x, yaw, q.z);
}

void joy::start() {
  if (eng::Camera* main = eng::mainCamera(world())) ca = main->gameObject().getComponent<camera>();
  rb = gameObject().getComponent<eng::Rigidbody>();
  // Stands still until the berserk boss knocks it loose.
  if (rb) rb->setKinematic(true);
}

void joy::onCollisionEnter(const eng::Collision& c) {
  const eng::GameObject* other = c.gameObject;
  // Both layer and tag must match before the component lookup, so other contacts leave early.
  if (!other || other->layer != layers::kBoss || other->tag != "Player") return;
  const player* toucher = other->getComponent<player>();
  if (!toucher || !toucher->HakMode) return;
  if (ca && ca->Audio) ca->Audio->play();
  feel::cue(world(), "chair.knock", transform().position());
  if (rb) rb->setKinematic(false);
  // Scored on the boss of the day, whichever boss touched the seat.
  if (player* boss = staff_detail::bossOfDay(ca)) boss->HakyoAttack(1, 2);
}

}  // namespace game

/*
 * Both helpers accept an unset manager; without a targetObj, scoring is skipped but the manager's
 * Audio, if there is one, still plays.
 */
#include "game/staff/staff_detail.h"

#include "game/boss/player.h"
#include "game/manager/camera.h"
#include "platform/audio/audio.h"

namespace game::staff_detail {

player* bossOfDay(const eng::Ref<camera>& ca) {
  if (!ca || !ca->targetObj) return nullptr;
  return ca->targetObj->getComponent<player>();
}

void scoreStrike(const eng::Ref<camera>& ca) {
  if (player* boss = bossOfDay(ca)) boss->HakyoAttack(3, 14);
  if (ca && ca->Audio) ca->Audio->play();
}

}  // namespace game::staff_detail

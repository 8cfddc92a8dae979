#include "game/boss/berserk_sign.h"

#include "game/boss/player.h"
#include "game/manager/camera.h"

namespace game {

void BerserkSign::update() {
  if (!sign) return;
  const player* boss = manager && manager->targetObj ? manager->targetObj->getComponent<player>() : nullptr;
  // Only in a running day: the board at its end takes the screen.
  const bool on = boss && boss->HakMode && manager->gamestance == 0;
  if (sign->activeSelf() != on) sign->setActive(on);
}

}  // namespace game

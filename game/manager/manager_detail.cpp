/*
 * Finds a character's player component and uses it to aim an enemy at that character.
 */
#include "game/manager/manager_detail.h"

#include "game/boss/player.h"
#include "game/staff/enemy.h"

namespace game::manager_detail {

player* bossOf(const eng::Ref<eng::GameObject>& character) {
  return character ? character->getComponent<player>() : nullptr;
}

void pointAt(const eng::Ref<enemy>& e, const eng::Ref<eng::GameObject>& character) {
  if (!e) return;
  e->target = character;
  player* boss = bossOf(character);
  // Without a player component the neck is cleared, so that no earlier character's neck stays
  // behind.
  e->TargetNeck = boss ? boss->neck : eng::Ref<eng::GameObject>();
}

}  // namespace game::manager_detail

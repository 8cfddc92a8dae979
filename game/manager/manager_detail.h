// Small helpers shared by the game manager's split source files; not part of its interface.
#pragma once

#include "game/controls.h"
#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"

namespace game {

class player;
class enemy;

namespace manager_detail {

using game::figureText;
using game::setLabel;
using game::show;

// The boss component of a character, or null when the character is gone.
player* bossOf(const eng::Ref<eng::GameObject>& character);

// Points a desk employee at a character: its target and the character's neck.
void pointAt(const eng::Ref<enemy>& e, const eng::Ref<eng::GameObject>& character);

}  // namespace manager_detail
}  // namespace game

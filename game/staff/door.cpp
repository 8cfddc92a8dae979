#include "game/staff/door.h"

#include "game/feel/cues.h"
#include "platform/anim/anim.h"

namespace game {

void Door::onTriggerEnter(eng::Collider&) {
  // Whoever enters, the door turns over: open if closed, closed if open.
  const bool opening = !open;
  if (anim) {
    anim->setBool("open", opening);
    anim->setBool("close", !opening);
  }
  open = opening;
  feel::cue(world(), "door", transform().position());
}

void Door::onTriggerExit(eng::Collider&) {}

}  // namespace game

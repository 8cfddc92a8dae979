/*
 * Speed is sampled every frame because a velocity read inside the collision callback may already
 * be changed by the contact.
 */
#include "game/staff/rig.h"

#include "game/feel/cues.h"
#include "platform/physics/components.h"
#include "platform/scene/world.h"

namespace game {

void rig::start() { body_ = gameObject().getComponent<eng::Rigidbody>(); }

void rig::update() {
  if (body_) speed_ = body_->velocity().length();
}

void rig::onCollisionEnter(const eng::Collision&) {
  if (body_) feel::impact(world(), transform().position(), speed_);
}

}  // namespace game

// Declares the office staff and props to the registry: every field by its name
// (scene fields and working state) and every method called by name.
#include "game/boss/player.h"
#include "game/manager/camera.h"
#include "game/staff/door.h"
#include "game/staff/enemy.h"
#include "game/staff/human_sc.h"
#include "game/staff/joy.h"
#include "game/staff/rig.h"
#include "platform/anim/anim.h"
#include "platform/nav/nav.h"
#include "platform/physics/components.h"
#include "platform/scene/registry.h"

namespace game {

// Being a static member, describe may take the address of the private agent, anim and ca. Here ca
// and Pl are scene fields, unlike in HumanSc, and the private helpers setFlag, struck and sitDown
// are not registered.
void enemy::describe(eng::TypeBuilder<enemy>& t) {
  t.field("neck", &enemy::neck)
      .field("ragdoll", &enemy::ragdoll)
      .field("target", &enemy::target)
      .field("mychar", &enemy::mychar)
      .field("roomchar", &enemy::roomchar)
      .field("TargetNeck", &enemy::TargetNeck)
      .state("deltime", &enemy::deltime)
      .state("time", &enemy::time)
      .field("Sitting", &enemy::Sitting)
      .state("stance", &enemy::stance)
      .state("atumaru", &enemy::atumaru)
      .state("Oide", &enemy::Oide)
      .state("agent", &enemy::agent)
      .state("anim", &enemy::anim)
      .field("ca", &enemy::ca)
      .field("Pl", &enemy::Pl)
      .method("Restart", &enemy::Restart)
      .method("refre", &enemy::refre);
}

// Only ragdoll comes from the scene. The references are working state because start and
// placeChoice fill them at run time, and the three flags change as the walker moves and is
// touched.
void HumanSc::describe(eng::TypeBuilder<HumanSc>& t) {
  t.state("agent", &HumanSc::agent)
      .state("anim", &HumanSc::anim)
      .field("ragdoll", &HumanSc::ragdoll)
      .state("target", &HumanSc::target)
      .state("g1", &HumanSc::g1)
      .state("Oide", &HumanSc::Oide)
      .state("stance", &HumanSc::stance)
      .state("walking", &HumanSc::walking)
      .state("ca", &HumanSc::ca)
      .state("Pl", &HumanSc::Pl)
      .method("refre", &HumanSc::refre);
}

void joy::describe(eng::TypeBuilder<joy>& t) {
  // The chair number is set for each seat in the scene, while start looks up rb and ca.
  t.state("rb", &joy::rb).field("chair", &joy::chair).state("ca", &joy::ca);
}

void Door::describe(eng::TypeBuilder<Door>& t) { t.field("anim", &Door::anim).state("open", &Door::open); }

// Nothing is listed: body_ is found again in start and speed_ is refreshed on each update.
void rig::describe(eng::TypeBuilder<rig>&) {}

void registerStaffTypes(eng::Registry& reg) {
  {
    // The builder needs a name because describe takes it by non-const reference, and the braces
    // let each type reuse that name and end its builder before the next one begins.
    auto t = reg.define<enemy>("enemy");
    enemy::describe(t);
  }
  {
    auto t = reg.define<HumanSc>("HumanSc");
    HumanSc::describe(t);
  }
  {
    auto t = reg.define<joy>("joy");
    joy::describe(t);
  }
  {
    auto t = reg.define<Door>("Door");
    Door::describe(t);
  }
  {
    auto t = reg.define<rig>("rig");
    rig::describe(t);
  }
}

}  // namespace game

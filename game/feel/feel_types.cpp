// Declares the feel area's components to the registry.
#include "game/feel/cheer.h"
#include "game/feel/guide.h"
#include "game/feel/music.h"
#include "game/manager/camera.h"
#include "platform/scene/registry.h"

namespace game {

void music::describe(eng::TypeBuilder<music>& t) { t.field("manager", &music::manager); }

// The scene references are registered as fields and the countdowns as state, following the two
// groups in the class. The strings are separate from the member names, so renaming a member does
// not rename its entry.
void Cheer::describe(eng::TypeBuilder<Cheer>& t) {
  t.field("banner", &Cheer::banner)
      .field("glow", &Cheer::glow)
      .field("popGold", &Cheer::popGold)
      .field("popSinrai", &Cheer::popSinrai)
      .field("popNinki", &Cheer::popNinki)
      .state("bannerLeft", &Cheer::bannerLeft)
      .state("glowLeft", &Cheer::glowLeft)
      .state("popLeft", &Cheer::popLeft);
}

// The private members stay out of the registry; start and begin set them again.
void Guide::describe(eng::TypeBuilder<Guide>& t) {
  t.field("manager", &Guide::manager)
      .field("plate", &Guide::plate)
      .field("resetBt", &Guide::resetBt)
      .state("step", &Guide::step)
      .state("decided", &Guide::decided)
      .state("held", &Guide::held)
      .method("Skip", &Guide::Skip)
      .method("Reset", &Guide::Reset);
}

// describe takes its builder by non-const reference, so each builder is given a name first.
void registerFeelTypes(eng::Registry& reg) {
  auto t = reg.define<music>("music");
  music::describe(t);
  auto c = reg.define<Cheer>("Cheer");
  Cheer::describe(c);
  auto g = reg.define<Guide>("Guide");
  Guide::describe(g);
}

}  // namespace game

// The watch-video button and the bonus a watched video grants.
#include "game/ads/ads.h"
#include "game/feel/cheer.h"
#include "game/feel/cues.h"
#include "game/manager/camera.h"
#include "game/manager/manager_detail.h"
#include "game/text/texts.h"
#include "platform/scene/world.h"

namespace game {

using manager_detail::show;

void camera::watchAds() {
  if (!ads::instance) return;
  // The service outlives scene loads; a reward that arrives after this manager is
  // gone (the scene was reloaded meanwhile) finds no one to pay.
  eng::Ref<camera> self(this);
  ads::instance->Show([self] {
    if (camera* c = self.get()) c->adBonus();
  });
}

void camera::adBonus() {
  const Totals before{gold, sinrai, ninki};
  takeTotals(progress().grant(before, 70));
  if (cheer) cheer->changed(before, progress().totals());
  feel::cue(world(), "bonus");
  show(situgi, true);
  manager_detail::setLabel(situgi, text("ads.bonus"));
  world().invoke(*this, "we", 4.0f);
}

void camera::we() { show(situgi, false); }

}  // namespace game

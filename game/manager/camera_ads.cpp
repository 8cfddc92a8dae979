#include "game/manager/camera_ads.h"

#include "game/ads/ads.h"
#include "game/feel/cheer.h"
#include "game/feel/cues.h"
#include "game/manager/camera.h"
#include "game/manager/manager_detail.h"
#include "game/text/texts.h"
#include "platform/scene/world.h"

namespace game {

using manager_detail::show;

void VideoBonus::watch() {
  if (!ads::instance) return;
  // The service outlives scene loads; a reward that arrives after this manager is
  // gone (the scene was reloaded meanwhile) finds no one to pay.
  eng::Ref<camera> self(&m_);
  ads::instance->Show([self] {
    if (camera* c = self.get()) c->bonus_.grant();
  });
}

void VideoBonus::grant() {
  camera& m = m_;
  const Totals before{m.gold, m.sinrai, m.ninki};
  m.takeTotals(m.progress().grant(before, 70));
  if (m.cheer) m.cheer->changed(before, m.progress().totals());
  feel::cue(m.world(), "bonus");
  show(m.situgi, true);
  manager_detail::setLabel(m.situgi, text("ads.bonus"));
  m.world().invoke(m, "we", 4.0f);
}

void VideoBonus::hideMessage() { show(m_.situgi, false); }

}  // namespace game

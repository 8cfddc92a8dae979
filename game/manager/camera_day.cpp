#include "game/manager/camera_day.h"

#include "game/feel/cheer.h"
#include "game/feel/cues.h"
#include "game/manager/camera.h"
#include "game/manager/entries.h"
#include "game/manager/manager_detail.h"
#include "game/staff/enemy.h"
#include "game/text/texts.h"
#include "platform/audio/audio.h"
#include "platform/physics/components.h"
#include "platform/scene/world.h"

namespace game {

using manager_detail::show;

void DayStart::press() {
  if (m_.Audio) m_.Audio->play();
  if (buy()) return;  // a press that buys never starts the day
  begin();
}

bool DayStart::buy() {
  camera& m = m_;
  const int male = m.male;
  // Purchase: affordable, for sale (every entry but the default one) and not owned yet.
  if (!m.purchases_.wouldBuy(male, {m.gold, m.sinrai, m.ninki})) return false;
  // Paid from the totals as stored now: another game on the same data
  // directory may have booked a day or spent them meanwhile.
  const Totals before{m.gold, m.sinrai, m.ninki};
  const bool bought = m.progress().buy(carouselEntry(male).key, before, m.purchases_.price());
  m.takeTotals(m.progress().totals());
  if (!bought) return true;
  feel::cue(m.world(), "purchase");
  if (m.cheer) {
    m.cheer->changed(before, m.progress().totals());
    m.cheer->bought(purchaseLine(male));
  }
  *m.purchases_.ownedFlag(male) = true;
  if (male >= kFirstAxeEntry) {
    const int k = male - kFirstAxeEntry;
    if (eng::Ref<eng::GameObject>& a = m.axeObject(k)) a->transform().setPosition(ownedAxePosition(k));
  }
  m.setPlayLabel(text(male >= kFirstAxeEntry ? "title.stocked" : "title.interview"));
  return true;
}

void DayStart::begin() {
  camera& m = m_;
  const int male = m.male;
  // Only an owned character entry; axes never start a day.
  if (male < 0 || male >= kFirstAxeEntry) return;
  if (const bool* flag = m.purchases_.ownedFlag(male); flag && !*flag) return;

  eng::Ref<eng::GameObject> chosen, gone1, gone2;
  if (male == 0) {
    chosen = m.sibu, gone1 = m.honoka, gone2 = m.taichi;
  } else if (male <= 8) {
    chosen = m.honoka, gone1 = m.taichi, gone2 = m.sibu;
  } else {
    chosen = m.taichi, gone1 = m.honoka, gone2 = m.sibu;
  }

  eng::Ref<eng::GameObject>& targetObj = m.targetObj;
  targetObj = chosen;
  if (targetObj)
    if (auto* body = targetObj->getComponent<eng::Rigidbody>()) body->setKinematic(false);
  if (m.enemy1) m.enemy1->target = chosen;
  if (m.enemy2) m.enemy2->target = chosen;
  if (m.enemy1) m.enemy1->Restart();
  if (m.enemy2) m.enemy2->Restart();
  for (const eng::Ref<enemy>* e : {&m.e1, &m.e2, &m.e3, &m.e4, &m.e5}) {
    if (!*e) continue;
    (*e)->target = chosen;
    (*e)->Restart();
  }
  if (gone1) m.world().destroy(*gone1);
  if (gone2) m.world().destroy(*gone2);

  for (int k = 0; k < 4; ++k) show(m.axeObject(k), true);

  m.transform().setRotation(eng::Quaternion::euler(30, 90, 0));
  if (targetObj) {
    targetObj->transform().setPosition({-1, -4.27f, 4});
    targetObj->transform().setRotation(eng::Quaternion::euler(0, 90, 0));
    m.orbit_.follow(targetObj->transform());
  }
  m.gamestance = 0;

  show(m.chamgebtup, false);
  show(m.playbt, false);
  show(m.changebtdown, false);
  show(m.score, false);
  show(m.atbt, true);
  show(m.watchads, false);
  show(m.priv, false);
  show(m.othe, false);
  show(m.score1, false);
  show(m.score2, false);
  show(m.exitBt, true);
  show(m.hackBt, true);
  show(m.infobt, false);
  show(m.ReviewBt, false);
  // The promotion is the title's: it does not stay over the day.
  show(m.senden, false);
}

}  // namespace game

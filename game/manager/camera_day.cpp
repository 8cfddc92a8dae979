// The start button (buy the shown entry, or start a working day with it) and
// the small buttons: back to the title, the board, the click.
#include <array>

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

void camera::play() {
  if (Audio) Audio->play();

  // Purchase: affordable, for sale (every entry but the default one) and not owned yet.
  bool* flag = purchases_.ownedFlag(male);
  if (purchases_.wouldBuy(male, {gold, sinrai, ninki})) {
    // Paid from the totals as stored now: another game on the same data
    // directory may have booked a day or spent them meanwhile.
    const Totals before{gold, sinrai, ninki};
    const bool bought = progress().buy(carouselEntry(male).key, before, purchases_.price());
    takeTotals(progress().totals());
    if (!bought) return;
    feel::cue(world(), "purchase");
    if (cheer) {
      cheer->changed(before, progress().totals());
      cheer->bought(purchaseLine(male));
    }
    *flag = true;
    if (male >= kFirstAxeEntry) {
      const int k = male - kFirstAxeEntry;
      if (eng::Ref<eng::GameObject>& a = axeObject(k)) a->transform().setPosition(ownedAxePosition(k));
    }
    setPlayLabel(text(male >= kFirstAxeEntry ? "title.stocked" : "title.interview"));
    return;  // a press that buys never starts the day
  }

  // Day start: only an owned character entry; axes never start a day.
  if (male < 0 || male >= kFirstAxeEntry) return;
  if (flag && !*flag) return;

  eng::Ref<eng::GameObject> chosen, gone1, gone2;
  if (male == 0) {
    chosen = sibu, gone1 = honoka, gone2 = taichi;
  } else if (male <= 8) {
    chosen = honoka, gone1 = taichi, gone2 = sibu;
  } else {
    chosen = taichi, gone1 = honoka, gone2 = sibu;
  }

  targetObj = chosen;
  if (targetObj)
    if (auto* body = targetObj->getComponent<eng::Rigidbody>()) body->setKinematic(false);
  if (enemy1) enemy1->target = chosen;
  if (enemy2) enemy2->target = chosen;
  if (enemy1) enemy1->Restart();
  if (enemy2) enemy2->Restart();
  for (const eng::Ref<enemy>* e : {&e1, &e2, &e3, &e4, &e5}) {
    if (!*e) continue;
    (*e)->target = chosen;
    (*e)->Restart();
  }
  if (gone1) world().destroy(*gone1);
  if (gone2) world().destroy(*gone2);

  for (int k = 0; k < 4; ++k) show(axeObject(k), true);

  transform().setRotation(eng::Quaternion::euler(30, 90, 0));
  if (targetObj) {
    targetObj->transform().setPosition({-1, -4.27f, 4});
    targetObj->transform().setRotation(eng::Quaternion::euler(0, 90, 0));
    orbit_.follow(targetObj->transform());
  }
  gamestance = 0;

  show(chamgebtup, false);
  show(playbt, false);
  show(changebtdown, false);
  show(score, false);
  show(atbt, true);
  show(watchads, false);
  show(priv, false);
  show(othe, false);
  show(score1, false);
  show(score2, false);
  show(exitBt, true);
  show(hackBt, true);
  show(infobt, false);
  show(ReviewBt, false);
  // The promotion is the title's: it does not stay over the day.
  show(senden, false);
}

void camera::kekkapush() { world().loadScene(0); }

void camera::infopush() { show(kekkaboard, true); }

void camera::pun() {
  if (Audio) Audio->play();
}

}  // namespace game

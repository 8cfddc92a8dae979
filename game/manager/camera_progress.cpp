// Start-up of the game manager (progress, volumes, ownership, the scoreboard) and
// the totals it shows.
#include "game/boss/player.h"
#include "game/manager/camera.h"
#include "game/manager/entries.h"
#include "game/manager/manager_detail.h"
#include "game/manager/panels.h"
#include "game/text/texts.h"
#include "platform/audio/audio.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/ui/controls.h"

namespace game {

using manager_detail::bossOf;
using manager_detail::figureText;
using manager_detail::show;

void camera::start() {
  eng::Store& store = world().store();
  progress_.emplace(store);

  male = kDefaultEntry;

  // A stored volume outside its slider's range (edited by hand, say) is taken at
  // the range's nearest end; the stored value stays until the slider moves.
  auto volume = [](const eng::Ref<eng::Slider>& slider, float stored) {
    if (!slider) return stored;
    slider->setValue(stored);
    return slider->value;
  };
  const float bgm = volume(bgms, store.getFloat("bgm", 0.0f));
  const float se = volume(ses, store.getFloat("se", 0.0f));
  if (AudioMixer) {
    AudioMixer->setFloat("BGM", bgm);
    AudioMixer->setFloat("SE", se);
  }

  show(SettingBar, false);
  show(ReviewBt, false);
  registerPanels(world());

  pointTitleEmployeesAt(taichi);

  show(kekkaboard, false);
  show(exitBt, false);
  show(hackBt, false);
  show(atbt, false);

  // Owning any of honoka's outfits shows the review button.
  if (purchases_.readOwnership(*progress_)) show(ReviewBt, true);
  for (int k = 0; k < 4; ++k)
    if (eng::Ref<eng::GameObject>& a = axeObject(k)) {
      const bool owned = *purchases_.ownedFlag(kFirstAxeEntry + k);
      a->transform().setPosition(owned ? ownedAxePosition(k) : displayAxePosition(k));
    }

  show(sibu, false);
  show(honoka, false);

  gamestance = 1;

  orbit_.startUp(world(), transform());

  // The totals as read when the view was made, which the volumes' reads do not change.
  takeTotals(progress_->totals());
  show(score, true);
  show(score1, true);
  show(score2, true);

  if (player* boss = bossOf(taichi)) boss->f();
}

void camera::writeScoreboard() {
  // The scoreboard labels are the text components of the objects themselves.
  auto write = [](const eng::Ref<eng::GameObject>& obj, std::string_view prefix, int value) {
    if (!obj) return;
    if (auto* label = obj->getComponent<eng::Text>()) label->text = figureText(prefix, value);
  };
  write(score, text("figure.sales"), gold);
  write(score1, text("figure.trust"), sinrai);
  write(score2, text("figure.popularity"), ninki);
}

Progress& camera::progress() {
  if (!progress_) progress_.emplace(world().store());
  return *progress_;
}

void camera::takeTotals(const Totals& t) {
  gold = t.gold;
  sinrai = t.sinrai;
  ninki = t.ninki;
  writeScoreboard();
}

void camera::goldset() {
  // The three amounts are stored together, onto what is stored at the moment.
  takeTotals(progress().save({gold, sinrai, ninki}));
}

}  // namespace game

// Start-up of the game manager: progress, volumes, ownership and the scoreboard.
#include "game/boss/player.h"
#include "game/manager/camera.h"
#include "game/manager/entries.h"
#include "game/manager/manager_detail.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/scene/visuals.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"
#include "platform/ui/controls.h"

namespace game {

using manager_detail::bossOf;
using manager_detail::figureText;
using manager_detail::pointAt;
using manager_detail::show;

bool* camera::ownedFlag(int entry) {
  switch (entry) {
    case 0: return &Sibu;
    case 1: return &blazer;
    case 2: return &sch;
    case 3: return &blu;
    case 4: return &leo;
    case 5: return &bath;
    case 6: return &swim;
    case 7: return &hadaka;
    case 8: return &casu;
    case 10: return &Tcasu2;
    case 11: return &Thada;
    case 12: return &Ax;
    case 13: return &Ax1;
    case 14: return &Ax2;
    case 15: return &Ax3;
    default: return nullptr;
  }
}

eng::Ref<eng::GameObject>& camera::axeObject(int k) {
  eng::Ref<eng::GameObject>* axes[] = {&axe, &axe1, &axe2, &axe3};
  return *axes[k];
}

void camera::pointTitleEmployeesAt(const eng::Ref<eng::GameObject>& character) {
  pointAt(enemy1, character);
  pointAt(enemy2, character);
}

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

  pointTitleEmployeesAt(taichi);

  show(kekkaboard, false);
  show(exitBt, false);
  show(hackBt, false);
  show(atbt, false);

  // Outfits of honoka, entries 1 to 8 in the order of their keys; any of them shows the review button.
  for (int entry = 1; entry <= 8; ++entry) {
    bool& flag = *ownedFlag(entry);
    flag = progress_->owns(carouselEntry(entry).key);
    if (flag) show(ReviewBt, true);
  }
  for (int entry : {0, 10, 11}) *ownedFlag(entry) = progress_->owns(carouselEntry(entry).key);

  for (int k = 0; k < 4; ++k) {
    bool& flag = *ownedFlag(kFirstAxeEntry + k);
    flag = progress_->owns(carouselEntry(kFirstAxeEntry + k).key);
    if (eng::Ref<eng::GameObject>& a = axeObject(k))
      a->transform().setPosition(flag ? ownedAxePosition(k) : displayAxePosition(k));
  }

  show(sibu, false);
  show(honoka, false);

  gamestance = 1;

  tim = world().time().deltaTime;
  tran = &transform();
  ca = eng::mainCamera(world());

  kando = static_cast<float>(world().input().screenWidth()) * -0.0001f + 0.14f + 0.3f;

  // The totals as read when the view was made, which the volumes' reads do not change.
  takeTotals(progress_->totals());
  show(score, true);
  show(score1, true);
  show(score2, true);

  if (player* boss = bossOf(taichi)) boss->f();
}

void camera::writeScoreboard() {
  // The scoreboard labels are the text components of the objects themselves.
  auto write = [](const eng::Ref<eng::GameObject>& obj, const char* prefix, int value) {
    if (!obj) return;
    if (auto* text = obj->getComponent<eng::Text>()) text->text = figureText(prefix, value);
  };
  write(score, "総売上 ", gold);
  write(score1, "信頼度 ", sinrai);
  write(score2, "人気度 ", ninki);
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

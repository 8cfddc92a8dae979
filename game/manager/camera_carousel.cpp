// The title carousel: the arrows step through the sixteen entries; the shown
// entry dresses its character (or shows its axe), sets the starting figures and
// the price, and writes the start button's label.
#include <array>
#include <string>

#include "game/boss/player.h"
#include "game/manager/camera.h"
#include "game/manager/entries.h"
#include "game/manager/manager_detail.h"
#include "game/text/texts.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/ui/controls.h"

namespace game {

using manager_detail::bossOf;
using manager_detail::figureText;
using manager_detail::show;

namespace {

using Outfit = eng::Ref<eng::GameObject> player::*;
using Controller = eng::Ref<eng::Animator> player::*;

struct Look {
  Outfit outfit;
  Controller controller;
};

// honoka's looks, entries 1 to 8.
constexpr std::array<Look, 8> kHonokaLooks = {{
    {&player::blazer, &player::bleani},
    {&player::sch, &player::schani},
    {&player::bul, &player::bulani},
    {&player::leo, &player::leoani},
    {&player::bat, &player::batani},
    {&player::swim, &player::swiani},
    {&player::hada, &player::hadakaanim},
    {&player::cas, &player::casuanim},
}};

// taichi's looks, entries 9 to 11; its fourth outfit Tcasu1 is never chosen.
constexpr std::array<Look, 3> kTaichiLooks = {{
    {&player::Tble, &player::Tbleanim},
    {&player::Tcasu2, &player::Tcasu2anim},
    {&player::Thada, &player::Thadaanim},
}};
constexpr std::array<Outfit, 4> kTaichiOutfits = {&player::Tble, &player::Tcasu1, &player::Tcasu2, &player::Thada};

// Shows the chosen look among the given outfits and makes its controller current.
template <std::size_t N, std::size_t M>
void dress(player& boss, const std::array<Outfit, N>& outfits, const std::array<Look, M>& looks, std::size_t chosen) {
  for (Outfit o : outfits) show(boss.*o, o == looks[chosen].outfit);
  boss.anim = boss.*looks[chosen].controller;
}

constexpr std::array<Outfit, 8> honokaOutfits() {
  std::array<Outfit, 8> out{};
  for (std::size_t k = 0; k < 8; ++k) out[k] = kHonokaLooks[k].outfit;
  return out;
}

std::string priceLabel(int gold, int sinrai, int ninki) {
  return format("price.character", {std::to_string(gold), std::to_string(sinrai), std::to_string(ninki)});
}

}  // namespace

void camera::setPlayLabel(const std::string& text) { manager_detail::setLabel(playbt, text); }

void camera::chup() {
  male = male + 1 > 15 ? 0 : male + 1;
  change();
}

void camera::chdown() {
  male = male - 1 < 0 ? 15 : male - 1;
  change();
}

void camera::change() {
  if (Audio) Audio->play();

  if (male >= 0 && male < kFirstAxeEntry) {
    const CarouselEntry& entry = carouselEntry(male);
    // Entry 9 is never sold and keeps whatever price was shown before it.
    if (male != kDefaultEntry) {
      purchases_.setPrice(entry.gold, entry.sinrai, entry.ninki);
    }
    const bool* flag = purchases_.ownedFlag(male);
    const Totals price = purchases_.price();
    setPlayLabel(!flag || *flag ? text("title.start") : priceLabel(price.gold, price.sinrai, price.ninki));

    if (male == 0) show(sibu, true);

    const eng::Ref<eng::GameObject>& character = male == 0 ? sibu : male <= 8 ? honoka : taichi;
    if (player* boss = bossOf(character)) {
      boss->PoiSei = entry.sei;
      boss->PoiKib = entry.kib;
      boss->PoiYum = entry.yum;
      boss->sli();
      if (male == 0 || male >= kDefaultEntry) boss->f();
      if (male >= 1 && male <= 8)
        dress(*boss, honokaOutfits(), kHonokaLooks, static_cast<std::size_t>(male - 1));
      else if (male >= kDefaultEntry)
        dress(*boss, kTaichiOutfits, kTaichiLooks, static_cast<std::size_t>(male - kDefaultEntry));
    }
  }

  if (male >= 1 && male <= 8) {
    show(taichi, false);
    show(honoka, true);
    show(sibu, false);
    if (player* boss = bossOf(honoka)) boss->f();
    pointTitleEmployeesAt(honoka);
  }
  if (male >= kDefaultEntry) {
    show(taichi, true);
    show(honoka, false);
    show(sibu, false);
    if (player* boss = bossOf(taichi)) boss->f();
    pointTitleEmployeesAt(taichi);
  }
  if (male == 0) {
    show(sibu, true);
    show(honoka, false);
    show(taichi, false);
    if (player* boss = bossOf(sibu)) boss->f();
    pointTitleEmployeesAt(sibu);
  }
  if (male >= kFirstAxeEntry && male <= 15) {
    show(sibu, false);
    show(honoka, false);
    show(taichi, false);
    const int k = male - kFirstAxeEntry;
    for (int j = 0; j < 4; ++j) show(axeObject(j), j == k);
    const CarouselEntry& entry = carouselEntry(male);
    purchases_.setPrice(entry.gold, 0, 0);
    setPlayLabel(*purchases_.ownedFlag(male) ? text(entry.ownedLabel)
                                              : format("price.axe", {std::to_string(entry.gold)}) + text(entry.priceLine));
  }
  if (male <= 11)
    for (int j = 0; j < 4; ++j) show(axeObject(j), false);
}

}  // namespace game

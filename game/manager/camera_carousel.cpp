// The title carousel: the arrows step through the sixteen entries; the shown
// entry dresses its character (or shows its axe), sets the starting figures and
// the price, and writes the start button's label.
#include <array>
#include <string>

#include "game/manager/camera_carousel.h"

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

// Member pointers, not objects, so one constant table serves whichever player is being dressed.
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
// Tcasu1 is listed although no look uses it, so that dress hides it with the other unchosen
// outfits.
constexpr std::array<Outfit, 4> kTaichiOutfits = {&player::Tble, &player::Tcasu1, &player::Tcasu2, &player::Thada};

// Shows the chosen look among the given outfits and makes its controller current.
template <std::size_t N, std::size_t M>
void dress(player& boss, const std::array<Outfit, N>& outfits, const std::array<Look, M>& looks, std::size_t chosen) {
  // The pass that shows the chosen outfit also hides the rest, so no earlier look stays on; chosen
  // must be below M.
  for (Outfit o : outfits) show(boss.*o, o == looks[chosen].outfit);
  boss.anim = boss.*looks[chosen].controller;
}

// Taken from kHonokaLooks so that the outfits to hide cannot differ from those that can be chosen.
constexpr std::array<Outfit, 8> honokaOutfits() {
  std::array<Outfit, 8> out{};
  for (std::size_t k = 0; k < 8; ++k) out[k] = kHonokaLooks[k].outfit;
  return out;
}

std::string priceLabel(int gold, int sinrai, int ninki) {
  return format("price.character", {std::to_string(gold), std::to_string(sinrai), std::to_string(ninki)});
}

}  // namespace

void Carousel::up() {
  int& male = m_.male;
  // From 15 the next would be 16, past the end, so it wraps to 0.
  male = male + 1 > 15 ? 0 : male + 1;
  showSelected();
}

void Carousel::down() {
  int& male = m_.male;
  // From 0 the previous would be -1, so it wraps to 15.
  male = male - 1 < 0 ? 15 : male - 1;
  showSelected();
}

// For a character, the price, label, figures and outfit are set first, then the blocks below
// choose who is visible. Axe entries skip that first part and get their price and label near the
// end. The price left in purchases_ is what a later press of the start button charges.
void Carousel::showSelected() {
  camera& m = m_;
  const int male = m.male;
  if (m.Audio) m.Audio->play();

  if (male >= 0 && male < kFirstAxeEntry) {
    const CarouselEntry& entry = carouselEntry(male);
    // Entry 9 is never sold and keeps whatever price was shown before it.
    if (male != kDefaultEntry) {
      m.purchases_.setPrice(entry.gold, entry.sinrai, entry.ninki);
    }
    const bool* flag = m.purchases_.ownedFlag(male);
    const Totals price = m.purchases_.price();
    // A null flag means there is nothing to buy, so the entry reads as ready to start, just as
    // DayStart::begin treats it.
    m.setPlayLabel(!flag || *flag ? text("title.start") : priceLabel(price.gold, price.sinrai, price.ninki));

    if (male == 0) show(m.sibu, true);

    const eng::Ref<eng::GameObject>& character = male == 0 ? m.sibu : male <= 8 ? m.honoka : m.taichi;
    // When bossOf finds no player, only the figures and outfit are skipped; price, label and
    // visibility are still set.
    if (player* boss = bossOf(character)) {
      boss->PoiSei = entry.sei;
      boss->PoiKib = entry.kib;
      boss->PoiYum = entry.yum;
      boss->sli();
      if (male == 0 || male >= kDefaultEntry) boss->f();
      // Looks count from 0: entry 1 takes look 0 and entry 8 look 7; below, entry 9 takes taichi's
      // look 0.
      if (male >= 1 && male <= 8)
        dress(*boss, honokaOutfits(), kHonokaLooks, static_cast<std::size_t>(male - 1));
      else if (male >= kDefaultEntry)
        dress(*boss, kTaichiOutfits, kTaichiLooks, static_cast<std::size_t>(male - kDefaultEntry));
    }
  }

  if (male >= 1 && male <= 8) {
    show(m.taichi, false);
    show(m.honoka, true);
    show(m.sibu, false);
    if (player* boss = bossOf(m.honoka)) boss->f();
    m.pointTitleEmployeesAt(m.honoka);
  }
  // This also holds for axe entries: taichi is shown here and hidden again by the axe block, which
  // must therefore come later. The title employees stay pointed at taichi.
  if (male >= kDefaultEntry) {
    show(m.taichi, true);
    show(m.honoka, false);
    show(m.sibu, false);
    if (player* boss = bossOf(m.taichi)) boss->f();
    m.pointTitleEmployeesAt(m.taichi);
  }
  if (male == 0) {
    show(m.sibu, true);
    show(m.honoka, false);
    show(m.taichi, false);
    if (player* boss = bossOf(m.sibu)) boss->f();
    m.pointTitleEmployeesAt(m.sibu);
  }
  if (male >= kFirstAxeEntry && male <= 15) {
    show(m.sibu, false);
    show(m.honoka, false);
    show(m.taichi, false);
    const int k = male - kFirstAxeEntry;
    for (int j = 0; j < 4; ++j) show(m.axeObject(j), j == k);
    const CarouselEntry& entry = carouselEntry(male);
    m.purchases_.setPrice(entry.gold, 0, 0);
    m.setPlayLabel(*m.purchases_.ownedFlag(male) ? text(entry.ownedLabel)
                                                : format("price.axe", {std::to_string(entry.gold)}) + text(entry.priceLine));
  }
  // Stepping from an axe to a character, such as from 15 up to 0, must clear the axe left on show.
  if (male <= 11)
    for (int j = 0; j < 4; ++j) show(m.axeObject(j), false);
}

}  // namespace game

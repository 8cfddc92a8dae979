/*
 * Maps carousel entries to ownership flags, fills the flags from stored progress and tests a
 * purchase against the price last set. wouldBuy reads both kinds of state, so readOwnership and
 * setPrice have to come first, with the price belonging to the entry asked about.
 */
#include "game/manager/camera_purchases.h"

#include "game/manager/entries.h"

namespace game {

bool* Purchases::ownedFlag(int entry) {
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
    // Entry 9 has no case and lands here with the numbers outside 0 to 15; callers test for null
    // before they dereference.
    default: return nullptr;
  }
}

bool Purchases::readOwnership(const Progress& progress) {
  bool anyOutfit = false;
  for (int entry = 0; entry < kEntryCount; ++entry)
    if (bool* flag = ownedFlag(entry)) {
      *flag = progress.owns(carouselEntry(entry).key);
      if (entry >= 1 && entry <= 8 && *flag) anyOutfit = true;
    }
  return anyOutfit;
}

void Purchases::setPrice(std::int32_t gold, std::int32_t sinrai, std::int32_t ninki) {
  Hgold = gold;
  Hsinrai = sinrai;
  Hninki = ninki;
}

bool Purchases::wouldBuy(int entry, const Totals& mine) {
  const bool* flag = ownedFlag(entry);
  // Totals equal to the price are enough, and one short total refuses the purchase.
  return mine.gold >= Hgold && mine.sinrai >= Hsinrai && mine.ninki >= Hninki && flag && !*flag;
}

}  // namespace game

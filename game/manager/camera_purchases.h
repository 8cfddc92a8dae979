// What the player owns of the carousel's entries and what the shown entry costs:
// the game manager's part that decides whether a press of the start button buys.
#pragma once

#include <cstdint>

#include "game/progress/progress.h"

namespace game {

class Purchases {
 public:
  // The ownership flag of a carousel entry; null for the default entry, which has none.
  bool* ownedFlag(int entry);
  // Reads every entry's flag from the stored progress; true when any of honoka's outfits
  // (entries 1 to 8) is owned.
  bool readOwnership(const Progress& progress);
  void setPrice(std::int32_t gold, std::int32_t sinrai, std::int32_t ninki);
  Totals price() const { return {Hgold, Hsinrai, Hninki}; }
  // A press buys the entry: it is for sale, not owned yet and the totals cover its price.
  bool wouldBuy(int entry, const Totals& mine);

  // --- state, under the names the driver reads; only a stored 1 reads as owned ---
  bool blu = false;
  bool swim = false;
  bool bath = false;
  bool leo = false;
  bool blazer = false;
  bool sch = false;
  bool hadaka = false;
  bool casu = false;
  bool Tcasu2 = false;
  bool Thada = false;
  bool Sibu = false;
  bool Ax = false;
  bool Ax1 = false;
  bool Ax2 = false;
  bool Ax3 = false;
  std::int32_t Hgold = 0, Hsinrai = 0, Hninki = 0;  // price of the shown entry
};

}  // namespace game

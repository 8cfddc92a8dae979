// The fixed data of the title carousel: sixteen entries, characters in their
// looks (0 to 11) and axes (12 to 15), with their stored ownership keys, prices
// and starting day figures.
#pragma once

#include "platform/math/math.h"

namespace game {

inline constexpr int kEntryCount = 16;
inline constexpr int kFirstAxeEntry = 12;
// Entry 9, taichi in its first look, has no key: it is always owned and never sold.
inline constexpr int kDefaultEntry = 9;

struct CarouselEntry {
  const char* key;  // stored ownership key; null for the default entry
  int gold, sinrai, ninki;  // price: required total sales, trust, popularity
  int sei, kib, yum;        // starting day figures of a character entry
  const char* ownedLabel;   // an axe's label once owned
  const char* priceLine;    // an axe's line behind its price
};

// Throws std::out_of_range outside 0..15.
const CarouselEntry& carouselEntry(int entry);

// Where axe k (0..3) stands once bought, and where it hangs until then.
eng::Vector3 ownedAxePosition(int k);
eng::Vector3 displayAxePosition(int k);

}  // namespace game

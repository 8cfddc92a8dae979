/*
 * Holds the carousel's constant tables and hands out their rows and the axes' positions by index.
 * Each lookup checks its range and throws std::out_of_range rather than read past a table.
 */
#include "game/manager/entries.h"

#include <array>
#include <stdexcept>
#include <string>

namespace game {

namespace {

// A row's place is its entry number, which the cases of Purchases::ownedFlag repeat, so moving a
// row means renumbering there. Row 3, blu, costs 400 gold, 220 sinrai and 250 ninki and starts
// with 24, 67 and 35.
constexpr std::array<CarouselEntry, kEntryCount> kEntries = {{
    {"sibu", 600, 500, 700, 60, 80, 10, nullptr, nullptr},
    {"blazer", 130, 80, 70, 0, 60, 40, nullptr, nullptr},
    {"sch", 110, 80, 80, 2, 65, 45, nullptr, nullptr},
    {"blu", 400, 220, 250, 24, 67, 35, nullptr, nullptr},
    {"leo", 230, 140, 155, 20, 45, 45, nullptr, nullptr},
    {"bath", 500, 330, 350, 18, 70, 20, nullptr, nullptr},
    {"swim", 800, 600, 602, 55, 90, 3, nullptr, nullptr},
    {"hadaka", 760, 450, 450, 35, 78, 2, nullptr, nullptr},
    {"casu", 110, 100, 90, 2, 55, 38, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, 50, 50, nullptr, nullptr},
    {"Tcasu2", 50, 50, 40, 2, 55, 50, nullptr, nullptr},
    {"Thada", 114, 194, 514, 100, 0, 100, nullptr, nullptr},
    {"axe", 100, 0, 0, 0, 0, 0, "axe.0.owned", "axe.0.effect"},
    {"axe1", 250, 0, 0, 0, 0, 0, "axe.1.owned", "axe.1.effect"},
    {"axe2", 400, 0, 0, 0, 0, 0, "axe.2.owned", "axe.2.effect"},
    {"axe3", 700, 0, 0, 0, 0, 0, "axe.3.owned", "axe.3.effect"},
}};

// Bought axes stand in a row, 2 apart along z.
constexpr std::array<eng::Vector3, 4> kOwnedAxe = {{{-27, -3.6f, -9}, {-27, -3.6f, -7}, {-27, -3.6f, -5}, {-27, -3.6f, -3}}};
constexpr std::array<eng::Vector3, 4> kDisplayAxe = {
    {{4.76f, 7.48f, 2.83f}, {4.76f, 7.2f, 2.83f}, {4.76f, 7.0f, 2.83f}, {4.76f, 7.0f, 2.83f}}};

}  // namespace

const CarouselEntry& carouselEntry(int entry) {
  if (entry < 0 || entry >= kEntryCount)
    throw std::out_of_range("carousel entry " + std::to_string(entry) + " is outside 0..15");
  return kEntries[entry];
}

// A negative k turns into a huge unsigned index, so at() throws for it too.
eng::Vector3 ownedAxePosition(int k) { return kOwnedAxe.at(k); }
eng::Vector3 displayAxePosition(int k) { return kDisplayAxe.at(k); }

}  // namespace game

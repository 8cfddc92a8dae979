#pragma once

// The question bank: every desk and conversation question the boss can be asked,
// with the three answers and what each answer does to the day figures. Constant
// data compiled into the game; nothing is loaded, stored or allocated for it.

#include <array>
#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace game {

// Categories -1, 0 and 1 are desk questions, 2 to 9 conversation questions;
// the value is what `situmonkaisuu` holds.
inline constexpr int kFirstCategory = -1;
inline constexpr int kLastDeskCategory = 1;
inline constexpr int kLastCategory = 9;
inline constexpr int kCategoryCount = kLastCategory - kFirstCategory + 1;

// Entry 0 of a category is its default entry, entries 1 to 9 its variants.
inline constexpr int kCategoryDefaultEntry = 0;
inline constexpr int kEntriesPerCategory = 10;

struct BankEntry {
  int category;  // -1 to 9
  int entry;     // 0 to 9 within the category
  std::string_view question;
  std::array<std::string_view, 3> answers;
  // Raw effects of answers 1, 2, 3 on the day sales, trust and stress; they are
  // loaded into a1..a3, b1..b3, c1..c3 and adjusted when the answer is given.
  std::array<int, 3> sales;
  std::array<int, 3> trust;
  std::array<int, 3> stress;
};

// Every entry, ordered by category and then entry number.
std::span<const BankEntry> questionBank();

// The entry at (category, entry), or nullptr when the bank has none there.
const BankEntry* findEntry(int category, int entry);

// The entry shown for a variant draw (uniform in [0, 11) when a question opens).
// Draws 1 to 9 pick that variant; every other draw, 0 and 10 being the ones the
// draw produces, falls back to the default entry, which thus shows twice as often
// as any variant. Throws std::out_of_range for a category outside -1..9.
const BankEntry& selectEntry(int category, int variantDraw);

// The whole bank as a list of
// {"category", "entry", "question", "answers": [3], "sales": [3], "trust": [3], "stress": [3]}.
nlohmann::json bankToJson();

}  // namespace game

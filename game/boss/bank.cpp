#include "game/boss/bank.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace game {

const BankEntry* findEntry(int category, int entry) {
  if (category < kFirstCategory || category > kLastCategory || entry < 0 ||
      entry >= kEntriesPerCategory)
    return nullptr;
  // Rows are stored densely in category then entry order (checked at compile time).
  return &questionBank()[static_cast<std::size_t>((category - kFirstCategory) * kEntriesPerCategory +
                                                  entry)];
}

const BankEntry& selectEntry(int category, int variantDraw) {
  // Anything but 1..9 is the default entry: the draw's upper end (10) as well as 0,
  // which is what makes the default entry twice as likely as a variant.
  const int entry = variantDraw >= 1 && variantDraw < kEntriesPerCategory ? variantDraw : kCategoryDefaultEntry;
  const BankEntry* found = findEntry(category, entry);
  if (found == nullptr)
    throw std::out_of_range("question bank has no category " + std::to_string(category) +
                            " (categories are " + std::to_string(kFirstCategory) + " to " +
                            std::to_string(kLastCategory) + ")");
  return *found;
}

nlohmann::json bankToJson() {
  nlohmann::json list = nlohmann::json::array();
  for (const BankEntry& e : questionBank()) {
    nlohmann::json answers = nlohmann::json::array();
    for (std::string_view text : e.answers) answers.push_back(std::string(text));
    list.push_back({{"category", e.category},
                    {"entry", e.entry},
                    {"question", std::string(e.question)},
                    {"answers", std::move(answers)},
                    {"sales", e.sales},
                    {"trust", e.trust},
                    {"stress", e.stress}});
  }
  return list;
}

}  // namespace game

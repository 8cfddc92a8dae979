// The player's progress as stored: the three totals and the bought items. Every
// change of them goes through here, each in one transaction of the store, so a
// crash leaves a booking whole or not at all.
#pragma once

#include <cstdint>
#include <string_view>

namespace eng {
class Store;
}

namespace game {

struct Totals {
  std::int32_t gold = 0;    // total sales
  std::int32_t sinrai = 0;  // trust
  std::int32_t ninki = 0;   // popularity
  bool operator==(const Totals&) const = default;
};

// The title screen's view of the progress. It remembers the totals it read or
// wrote last, so that a write books only the changes made through this view
// onto the totals stored at that moment: a day or a purchase booked meanwhile by
// another game on the same data directory is kept. Sums are held at the int's
// limits instead of wrapping.
class Progress {
 public:
  // Reads the stored totals. The store must outlive the view.
  explicit Progress(eng::Store& store);

  // The totals as last read or written through this view.
  const Totals& totals() const { return seen_; }
  // Only a stored 1 means owned.
  bool owns(std::string_view key) const;

  // Stores `mine`: each stored total gains what mine differs from totals().
  const Totals& save(const Totals& mine);
  // The video bonus: `each` onto each of mine, then saved.
  const Totals& grant(const Totals& mine, std::int32_t each);
  // A purchase in one transaction, on the totals as stored now (with mine's
  // changes): when they cover the price and the item is not owned yet, the item
  // is marked owned and the price taken off. False when they no longer cover it
  // (another game spent them); mine's changes are saved all the same. An item
  // another game bought meanwhile is owned without being paid twice.
  bool buy(std::string_view key, const Totals& mine, const Totals& price);

  // The day's result in one transaction: sales onto total sales; trust and
  // popularity onto theirs, never below 0.
  static void bookDay(eng::Store& store, long long sales, long long trust, long long popularity);

 private:
  const Totals& book(const Totals& mine, const Totals& cost);

  eng::Store& store_;
  Totals seen_;
};

}  // namespace game

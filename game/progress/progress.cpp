/*
 * Keeps three stored totals and the item flags in step with a caller's own copy by writing
 * differences rather than values. save, grant and buy work inside a store transaction and go
 * through book, which adds the changes and refreshes seen_, the baseline for the next difference.
 * bookDay has no baseline and adds straight to the store.
 */
#include "game/progress/progress.h"

#include <algorithm>
#include <limits>

#include "platform/store/store.h"

namespace game {

namespace {

constexpr const char* kGold = "gold";
constexpr const char* kSinrai = "sinrai";
constexpr const char* kNinki = "ninki";

std::int32_t saturated(long long v) {
  return static_cast<std::int32_t>(std::clamp<long long>(v, std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Progress::Progress(eng::Store& store)
    : store_(store), seen_{store.getInt(kGold, 0), store.getInt(kSinrai, 0), store.getInt(kNinki, 0)} {}

bool Progress::owns(std::string_view key) const { return store_.getInt(key, 0) == 1; }

// Opens no transaction itself; save and buy hold one around it. With 100 seen, 130 in mine and 150
// now stored, a cost of 50 adds -20 and returns 130. Callers must carry on from the returned
// totals, since an old mine would be booked as a new difference.
const Totals& Progress::book(const Totals& mine, const Totals& cost) {
  // Differences, not values: what the file holds when the commit lands (also
  // after waiting for another game's lock) keeps that game's bookings.
  auto change = [](std::int32_t now, std::int32_t seen, std::int32_t paid) {
    return static_cast<long long>(now) - seen - paid;
  };
  seen_.gold = store_.addInt(kGold, change(mine.gold, seen_.gold, cost.gold));
  seen_.sinrai = store_.addInt(kSinrai, change(mine.sinrai, seen_.sinrai, cost.sinrai));
  seen_.ninki = store_.addInt(kNinki, change(mine.ninki, seen_.ninki, cost.ninki));
  return seen_;
}

const Totals& Progress::save(const Totals& mine) {
  eng::Store::Transaction together(store_);
  return book(mine, {});
}

const Totals& Progress::grant(const Totals& mine, std::int32_t each) {
  // Widened before adding, so a sum past the int range is cut to the limit instead of overflowing.
  return save({saturated(static_cast<long long>(mine.gold) + each), saturated(static_cast<long long>(mine.sinrai) + each),
               saturated(static_cast<long long>(mine.ninki) + each)});
}

bool Progress::buy(std::string_view key, const Totals& mine, const Totals& price) {
  // The flag and the payment are one booking: never the item without the
  // payment, nor the payment without the item.
  eng::Store::Transaction purchase(store_);
  if (owns(key)) {
    book(mine, {});
    return true;
  }
  // The total as it would stand with mine's changes: 150 stored and 130 against 100 seen give 180
  // to hold against the price.
  auto now = [&](const char* total, std::int32_t m, std::int32_t seen) {
    return static_cast<long long>(store_.getInt(total, 0)) + m - seen;
  };
  const bool covered = now(kGold, mine.gold, seen_.gold) >= price.gold &&
                       now(kSinrai, mine.sinrai, seen_.sinrai) >= price.sinrai &&
                       now(kNinki, mine.ninki, seen_.ninki) >= price.ninki;
  if (!covered) {
    book(mine, {});
    return false;
  }
  store_.setInt(key, 1);
  book(mine, price);
  return true;
}

void Progress::bookDay(eng::Store& store, long long sales, long long trust, long long popularity) {
  eng::Store::Transaction booking(store);
  store.addInt(kGold, sales);
  store.addInt(kSinrai, trust, 0);
  store.addInt(kNinki, popularity, 0);
}

}  // namespace game

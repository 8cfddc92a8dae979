// The progress service over one store shared by two views, as two games on one
// data directory share the file: what each view writes lands on the totals as
// stored at that moment.
#include <gtest/gtest.h>

#include "game/progress/progress.h"
#include "platform/store/store.h"

namespace {

using game::Progress;
using game::Totals;

struct Stored {
  int gold, sinrai, ninki;
  bool axe2;
};

Stored read(const eng::Store& s) {
  return {s.getInt("gold", -1), s.getInt("sinrai", -1), s.getInt("ninki", -1), s.getInt("axe2", 0) == 1};
}

}  // namespace

TEST(Progress, APurchasePaysFromTheTotalsStoredAtThatMoment) {
  struct Case {
    const char* name;
    void (*other)(eng::Store& s, Progress& b);  // what the other game does after both read 1000 each
    bool bought;
    Stored after;
  } cases[] = {
      {"nothing", [](eng::Store&, Progress&) {}, true, {600, 1000, 1000, true}},
      {"books a day", [](eng::Store& s, Progress&) { Progress::bookDay(s, 37, 12, -21); }, true, {637, 1012, 979, true}},
      // 700 of 1000 spent on another axe: 300 no longer pays 400; nothing is bought.
      {"spends the amounts",
       [](eng::Store&, Progress& b) { ASSERT_TRUE(b.buy("axe3", b.totals(), {700, 0, 0})); }, false,
       {300, 1000, 1000, false}},
      // The same axe: owned, and not paid twice.
      {"buys the same item",
       [](eng::Store&, Progress& b) { ASSERT_TRUE(b.buy("axe2", b.totals(), {400, 0, 0})); }, true,
       {600, 1000, 1000, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Store s = eng::Store::inMemory();
    for (const char* k : {"gold", "sinrai", "ninki"}) s.setInt(k, 1000);
    Progress a(s), b(s);
    c.other(s, b);
    EXPECT_EQ(a.buy("axe2", a.totals(), {400, 0, 0}), c.bought);
    const Stored got = read(s);
    EXPECT_EQ(got.gold, c.after.gold);
    EXPECT_EQ(got.sinrai, c.after.sinrai);
    EXPECT_EQ(got.ninki, c.after.ninki);
    EXPECT_EQ(got.axe2, c.after.axe2);
    // The view shows what is stored now.
    EXPECT_EQ(a.totals(), (Totals{got.gold, got.sinrai, got.ninki}));
  }
}

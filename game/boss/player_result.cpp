// The end of the day: the day figures become gains of the stored totals.
#include "game/boss/player_result.h"

#include <string>

#include "game/boss/player.h"
#include "game/boss/player_detail.h"
#include "game/boss/result_board.h"
#include "game/manager/camera.h"
#include "game/progress/progress.h"
#include "game/text/texts.h"
#include "platform/scene/world.h"

namespace game {

DayResult::Gains DayResult::of(int sales, int trust, int stress) {
  return {sales, static_cast<long long>(trust) - 50, 50 - static_cast<long long>(stress)};
}

std::string DayResult::boardText(const Gains& g) {
  return format("result.board", {std::to_string(g.sales), std::to_string(g.trust), std::to_string(g.popularity)});
}

void player::kekka() {
  // A day is booked once: a second press of the exit control must not add the
  // gains again.
  if (result_.gameover || !ca) return;

  const DayResult::Gains gains = DayResult::of(PoiSei, PoiKib, PoiYum);
  boss_detail::show(ca->kekkaboard, true);
  result_.gameover = true;
  boss_detail::setLabel(ca->kekkaboard, DayResult::boardText(gains));
  ca->gamestance = 1;

  // The three totals are booked together: a crash leaves all of them or none.
  const Totals before = Progress(world().store()).totals();
  Progress::bookDay(world().store(), gains.sales, gains.trust, gains.popularity);
  if (ca->kekkaboard) result_board::show(*ca->kekkaboard, before, gains, Progress(world().store()).totals());
}

}  // namespace game

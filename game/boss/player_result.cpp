// The end of the day: the day figures become gains of the stored totals.
#include <string>

#include "game/boss/player.h"
#include "game/boss/player_detail.h"
#include "game/manager/camera.h"
#include "game/progress/progress.h"
#include "platform/scene/world.h"

namespace game {

void player::kekka() {
  // A day is booked once: a second press of the exit control must not add the
  // gains again. Nothing clears gameover before the scene is loaded afresh.
  if (gameover || !ca) return;

  // Wide enough that no figure wraps on the way.
  const long long sales = PoiSei;
  const long long trust = static_cast<long long>(PoiKib) - 50;
  const long long popularity = 50 - static_cast<long long>(PoiYum);

  boss_detail::show(ca->kekkaboard, true);
  gameover = true;
  // The board shows the gains as they are; only the stored totals are floored.
  boss_detail::setLabel(ca->kekkaboard, "今日の売上げ " + std::to_string(sales) + " 獲得\n今日の信頼度 " +
                                            std::to_string(trust) + " 獲得\n今日の人気度 " +
                                            std::to_string(popularity) + " 獲得");
  ca->gamestance = 1;

  // The three totals are booked together: a crash leaves all of them or none.
  Progress::bookDay(world().store(), sales, trust, popularity);
}

}  // namespace game

#include "game/progress/save_notice.h"

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace game {

const char* SaveNotice::text(eng::Store::Saving saving) {
  switch (saving) {
    case eng::Store::Saving::Durable: return "";
    case eng::Store::Saving::Waiting: return "保存待ち（ほかのプログラムが使用中）";
    case eng::Store::Saving::Unavailable: return "保存できません（この回の進み具合は残りません）";
  }
  return "";
}

void SaveNotice::update() {
  const eng::Store::Saving now = world().store().saving();
  if (shown_ == now) return;
  shown_ = now;
  if (eng::Text* label = eng::labelOf(gameObject())) label->text = text(now);
}

}  // namespace game

/*
 * Polls the store's saving state on every update and rewrites the label only when the state
 * differs from the last one handled.
 */
#include "game/progress/save_notice.h"

#include "game/text/texts.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace game {

const char* SaveNotice::text(eng::Store::Saving saving) {
  switch (saving) {
    case eng::Store::Saving::Durable: return "";
    case eng::Store::Saving::Waiting: return game::text("save.waiting").c_str();
    case eng::Store::Saving::Unavailable: return game::text("save.off").c_str();
  }
  return "";
}

void SaveNotice::update() {
  const eng::Store::Saving now = world().store().saving();
  // shown_ starts empty, so the first update gets past this whatever the state is.
  if (shown_ == now) return;
  shown_ = now;
  if (eng::Text* label = eng::labelOf(gameObject())) label->text = text(now);
}

}  // namespace game

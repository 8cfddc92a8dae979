/*
 * Null-tolerant wrappers over setActive and eng::labelOf, so that callers with optional scene
 * references need no checks themselves.
 */
#include "game/controls.h"

#include "platform/ui/controls.h"

namespace game {

void show(const eng::Ref<eng::GameObject>& obj, bool shown) {
  if (obj) obj->setActive(shown);
}

void setLabel(const eng::Ref<eng::GameObject>& obj, std::string_view text) {
  if (!obj) return;
  if (eng::Text* label = eng::labelOf(*obj)) label->text = text;
}

}  // namespace game

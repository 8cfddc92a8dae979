/*
 * Next changes the language in memory and in the store before loading scene 0, since labels read
 * their text as they awake.
 */
#include "game/text/languages.h"

#include "game/text/texts.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

namespace game {

void languages::Next() {
  const Language next = language() == Language::Japanese ? Language::English : Language::Japanese;
  setLanguage(next);
  world().store().setInt(kLanguageKey, next == Language::English ? 1 : 0);
  world().loadScene(0);
}

}  // namespace game

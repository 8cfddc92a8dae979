#include "game/manager/pause.h"

#include "game/controls.h"
#include "game/manager/camera.h"
#include "platform/scene/world.h"

namespace game {

void pause::Pause() {
  if (!manager || manager->gamestance != 0 || world().paused()) return;
  world().setPaused(true);
  show(eng::Ref<eng::GameObject>(gameObject()), true);
}

void pause::Resume() {
  show(eng::Ref<eng::GameObject>(gameObject()), false);
  world().setPaused(false);
}

void pause::Toggle() {
  if (world().paused())
    Resume();
  else
    Pause();
}

// A scene load from the pause (the board's return to the title) does not leave the new scene paused.
void pause::onDestroy() { world().setPaused(false); }

}  // namespace game

// The game manager's small buttons and the helpers its parts share.
#include "game/manager/camera.h"

#include "game/manager/manager_detail.h"
#include "platform/audio/audio.h"
#include "platform/scene/world.h"

namespace game {

using manager_detail::pointAt;
using manager_detail::show;

void camera::kekkapush() { world().loadScene(0); }

// Start-up hides this board, so it stays hidden until the button shows it.
void camera::infopush() { show(kekkaboard, true); }

void camera::pun() {
  if (Audio) Audio->play();
}

// k indexes the array unchecked, so it must be 0 to 3. The manager's own reference comes back, not
// a copy, and callers test it for null before use.
eng::Ref<eng::GameObject>& camera::axeObject(int k) {
  eng::Ref<eng::GameObject>* axes[] = {&axe, &axe1, &axe2, &axe3};
  return *axes[k];
}

void camera::pointTitleEmployeesAt(const eng::Ref<eng::GameObject>& character) {
  pointAt(enemy1, character);
  pointAt(enemy2, character);
}

void camera::setPlayLabel(const std::string& text) { manager_detail::setLabel(playbt, text); }

}  // namespace game

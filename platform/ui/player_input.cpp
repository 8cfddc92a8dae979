/*
 * Feeds a touch to the UI first and to the game's input only when no panel holds it, and finds the
 * joystick for input that has no pointer of its own.
 */
#include "platform/ui/player_input.h"

#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"

namespace eng {

void feedTouch(eng::Scene& scene, const eng::Touch& t) {
  eng::Ui& ui = scene.ui();
  // A pointer that went down on a panel belongs to the panel, not to the game beneath it.
  bool toPanel = ui.pointerHeldByPanel(t.fingerId);
  // pointerUp and pointerCancel forget the panel's hold, so it is read before routing; otherwise
  // the last touch of a panel's pointer would reach the game. Only a Began touch is asked about
  // again afterwards.
  switch (t.phase) {
    case eng::TouchPhase::Began: ui.pointerDown(t.x, t.y, t.fingerId); break;
    case eng::TouchPhase::Moved: ui.pointerMove(t.x, t.y, t.fingerId); break;
    case eng::TouchPhase::Ended: ui.pointerUp(t.x, t.y, t.fingerId); break;
    case eng::TouchPhase::Canceled: ui.pointerCancel(t.fingerId); break;
    case eng::TouchPhase::Stationary: break;
  }
  if (t.phase == eng::TouchPhase::Began) toPanel = ui.pointerHeldByPanel(t.fingerId);
  if (!toPanel) scene.input().queueTouch(t);
}

eng::Joystick* playerJoystick(eng::Scene& scene, std::vector<eng::GameObject*>& scratch) {
  scene.ui().drawOrder(scratch);
  for (eng::GameObject* obj : scratch)
    if (auto* stick = obj->getComponent<eng::Joystick>(); stick && stick->isActiveAndEnabled()) return stick;
  // This fallback takes hidden or disabled joysticks too.
  for (const auto& obj : scene.objects()) {
    if (obj->destroying()) continue;
    if (auto* stick = obj->getComponent<eng::Joystick>()) return stick;
  }
  return nullptr;
}

}  // namespace eng

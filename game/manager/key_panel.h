// The settings panel's controls panel: one row an action, its key and its pad button.
// Pressing a row's key (or pad) button waits for the next key (or pad button), which
// becomes the action's binding and is stored; Escape, or the other device (a pad button
// while a key is awaited, a key while a button is), lets the wait go. A key another
// action had swaps over to it. The reset puts back the defaults.
#pragma once

#include <string_view>

#include "game/key_bindings.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace eng {
class GameObject;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class keybinds : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<keybinds>& t);

  eng::Ref<eng::GameObject> panel;   // the rows' panel; this component sits on the button that opens it
  eng::Ref<eng::GameObject> status;  // the line that asks for the key

  // --- state, under the names the driver reads ---
  int waiting = -1;     // the action waiting for its key or button, -1: none
  bool forPad = false;  // the wait is for a pad button

  void start() override;

  void Open();
  void Close();
  void PickKey(int action);
  void PickPad(int action);
  void Reset();

  // A key or pad button while a wait is on: taken as the binding (or Escape lets the
  // wait go). False when no wait is on: the key goes its usual way.
  bool take(std::string_view name, bool pad);

  // The panel of the world's scene, or null.
  static keybinds* of(eng::World& world);

 private:
  void pick(int action, bool pad);
  void showBindings();
};

}  // namespace game

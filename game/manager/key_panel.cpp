/*
 * Runs the rebinding of keys and pad buttons. PickKey and PickPad start a wait, take consumes the
 * next input while it lasts, and showBindings redraws the rows from the current bindings and the
 * wait. The wait is held in waiting and forPad alone, and a changed binding goes both to the live
 * bindings and to the store.
 */
#include "game/manager/key_panel.h"

#include <string>

#include "game/controls.h"
#include "game/text/texts.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

namespace game {

namespace {

constexpr std::string_view kOpener = "Canvas/Setting/keys";
constexpr std::string_view kRows = "Canvas/Keys/";

// Rows are found by the action's name, so the scene objects under kRows must be named as
// actionName spells them.
eng::Ref<eng::GameObject> row(eng::World& world, Action a, std::string_view which) {
  eng::GameObject* o = world.findPath(std::string(kRows) + std::string(actionName(a)) + "/" + std::string(which));
  return eng::Ref<eng::GameObject>(o);
}

}  // namespace

keybinds* keybinds::of(eng::World& world) {
  eng::GameObject* o = world.findPath(kOpener);
  return o ? o->getComponent<keybinds>() : nullptr;
}

void keybinds::start() { showBindings(); }

void keybinds::Open() {
  waiting = -1;
  showBindings();
  show(panel, true);
}

void keybinds::Close() {
  // The labels may still show a wait here; Open redraws them before the panel is shown again.
  waiting = -1;
  show(panel, false);
}

void keybinds::PickKey(int action) { pick(action, false); }
void keybinds::PickPad(int action) {
  // The walk actions come first in Action, up to WalkRight, and have no pad button to pick, as the
  // stick does their work.
  if (action > static_cast<int>(Action::WalkRight)) pick(action, true);
}

void keybinds::pick(int action, bool pad) {
  // An action number out of range is ignored and leaves a running wait as it was.
  if (action < 0 || action >= static_cast<int>(kActionCount)) return;
  waiting = action;
  forPad = pad;
  showBindings();
}

void keybinds::Reset() {
  waiting = -1;
  const Bindings defaults = Bindings::defaults();
  setBindings(defaults);
  // The transaction lives to the end of the method, so it spans the writes of all the actions.
  eng::Store::Transaction t(world().store());
  for (std::size_t i = 0; i < kActionCount; ++i) storeBinding(world().store(), defaults, static_cast<Action>(i));
  showBindings();
}

bool keybinds::take(std::string_view name, bool pad) {
  // A wait does not swallow input while this component is inactive or disabled.
  if (waiting < 0 || !isActiveAndEnabled()) return false;
  // Escape always lets the wait go, so that no binding can lock the player in.
  if (!pad && name == "escape") {
    waiting = -1;
    showBindings();
    return true;
  }
  // The other device lets the wait go too, so that a pad alone never waits on a key.
  if (pad != forPad) {
    waiting = -1;
    showBindings();
    return true;
  }
  // The change is tried on a copy: when the name is refused, the live bindings stay as they were,
  // the input is still consumed and the wait goes on.
  Bindings b = bindings();
  const auto a = static_cast<Action>(waiting);
  std::optional<Action> swapped;
  if (!(pad ? b.bindPad(a, name, &swapped) : b.bindKey(a, name, &swapped))) return true;  // a key no action takes
  setBindings(b);
  eng::Store::Transaction t(world().store());
  storeBinding(world().store(), b, a);
  // A swap changes two actions, so both are stored; otherwise the stored bindings would differ
  // from the live ones.
  if (swapped) storeBinding(world().store(), b, *swapped);
  waiting = -1;
  showBindings();
  return true;
}

void keybinds::showBindings() {
  const Bindings& b = bindings();
  for (std::size_t i = 0; i < kActionCount; ++i) {
    const auto a = static_cast<Action>(i);
    const bool waitKey = waiting == static_cast<int>(i) && !forPad, waitPad = waiting == static_cast<int>(i) && forPad;
    setLabel(row(world(), a, "key"), waitKey ? "…" : keyLabel(b.keyOf(a)));
    // The pad walks with its left stick.
    const bool walk = a <= Action::WalkRight;
    setLabel(row(world(), a, "pad"), waitPad ? "…" : walk ? text("pad.stick") : padLabel(b.padOf(a)));
  }
  setLabel(status, waiting < 0 ? text("keys.hint") : text(forPad ? "keys.waitPad" : "keys.waitKey"));
}

}  // namespace game

/*
 * Keeps which key and pad button each action answers to, with the live set in a function-local
 * static. bindKey and bindPad edit a Bindings value, swapping with the action that held the name;
 * setBindings makes a value live and bumps a counter by which others notice the change.
 * storeBinding saves an action as positions in the name lists, and loadBindings checks those
 * numbers, falling back to the defaults. The label functions turn names into text for the player.
 */
#include "game/key_bindings.h"

#include <cctype>
#include <cmath>
#include <ostream>

#include "game/text/texts.h"
#include "platform/store/store.h"

namespace game {

namespace {

// Indexed by Action, so the order must match the enum. The names also form the store keys:
// changing one loses the binding saved under it.
constexpr std::string_view kActionNames[kActionCount] = {
    "walkforward", "walkback", "walkleft", "walkright", "confirm", "back", "pause",
    "attack",      "pickup",   "berserk",  "talk",      "answer1", "answer2", "answer3",
};

// A saved binding is a position in this list ("space" is stored as 5), so new names belong at the
// end; inserting or reordering would change what saved numbers mean.
constexpr std::string_view kKeyNames[] = {
    "up", "down", "left", "right", "return", "space", "escape", "tab", "backspace",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f12",
    "lshift", "rshift", "lctrl", "rctrl", "lalt", "ralt", "minus", "equals", "comma", "period", "slash", "semicolon",
};

// Saved by position too, so the order matters as it does for the keys.
constexpr std::string_view kPadNames[] = {"a", "b", "x", "y", "start", "up", "down", "left", "right",
                                          "lb", "rb", "back", "ls", "rs"};

// Confirm and back work menus; every other action but the pause works the day.
bool menuAction(Action a) { return a == Action::Confirm || a == Action::Back; }
// The pad walks with its left stick, never with buttons.
bool walkAction(Action a) { return a <= Action::WalkRight; }

std::size_t at(Action a) { return static_cast<std::size_t>(a); }

// The list's own copy of a name, so that a binding never points into a caller's string.
std::string_view canonical(std::span<const std::string_view> names, std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return n;
  // Empty tells bindKey and bindPad that the list lacks the name, and they refuse it.
  return {};
}

Bindings& current() {
  static Bindings b = Bindings::defaults();
  return b;
}

}  // namespace

std::string_view actionName(Action action) { return kActionNames[at(action)]; }

std::span<const std::string_view> keyNames() { return kKeyNames; }
std::span<const std::string_view> padButtonNames() { return kPadNames; }

bool isFixedKey(std::string_view key) { return key == "up" || key == "down" || key == "left" || key == "right"; }
bool isDpad(std::string_view button) { return isFixedKey(button); }

Bindings Bindings::defaults() {
  Bindings b;
  // Both lists are in Action order. On the pad, "a" and "b" appear twice because a menu action and
  // a day action may share a button.
  b.key = {"w", "s", "a", "d", "return", "escape", "p", "space", "e", "q", "t", "1", "2", "3"};
  b.pad = {"", "", "", "", "a", "b", "start", "a", "b", "x", "y", "lb", "up", "rb"};
  return b;
}

std::optional<Action> Bindings::keyAction(std::string_view name) const {
  for (std::size_t i = 0; i < kActionCount; ++i)
    if (!name.empty() && key[i] == name) return static_cast<Action>(i);
  return std::nullopt;
}

std::optional<Action> Bindings::padAction(std::string_view name, bool menu) const {
  for (std::size_t i = 0; i < kActionCount; ++i) {
    const auto a = static_cast<Action>(i);
    // With the defaults, "a" gives Confirm in a menu and Attack in the day, while "start" gives
    // Pause in both. The empty check keeps an empty name from matching an unbound action.
    if (!name.empty() && pad[i] == name && (a == Action::Pause || menuAction(a) == menu)) return a;
  }
  return std::nullopt;
}

bool Bindings::bindKey(Action a, std::string_view name, std::optional<Action>* swapped) {
  name = canonical(kKeyNames, name);
  if (name.empty() || isFixedKey(name)) return false;
  std::optional<Action> other = keyAction(name);
  // Choosing the key the action already has is no swap, so none is reported.
  if (other == a) other.reset();
  // The other action takes over this one's old key, so this must come before the overwrite below:
  // giving Attack "e" by default leaves PickUp with "space".
  if (other) key[at(*other)] = key[at(a)];
  key[at(a)] = name;
  if (swapped) *swapped = other;
  return true;
}

bool Bindings::bindPad(Action a, std::string_view name, std::optional<Action>* swapped) {
  name = canonical(kPadNames, name);
  if (name.empty() || walkAction(a) || (menuAction(a) && isDpad(name))) return false;
  // The pause shares with neither side; the other actions with their own side only.
  std::optional<Action> other;
  // Giving PickUp "x" by default finds Berserk, which then gets "b"; Back keeps its own "b", being
  // on the menu side.
  for (std::size_t i = 0; i < kActionCount && !other; ++i) {
    const auto b = static_cast<Action>(i);
    if (b != a && pad[i] == name && (a == Action::Pause || b == Action::Pause || menuAction(a) == menuAction(b))) other = b;
  }
  // The old button may not suit the other action (a d-pad direction for a menu action): it goes unbound.
  if (other) pad[at(*other)] = menuAction(*other) && isDpad(pad[at(a)]) ? std::string_view{} : pad[at(a)];
  // Written last, since the swap above reads the action's old button from this slot.
  pad[at(a)] = name;
  if (swapped) *swapped = other;
  return true;
}

unsigned& changes() {
  static unsigned n = 0;
  return n;
}

const Bindings& bindings() { return current(); }
// Setting an equal value leaves the counter alone, so the guide does not rewrite its hint for
// nothing. Bindings hold views, so the names passed in must point at lasting text, as those from
// the bind functions and loadBindings do.
void setBindings(const Bindings& b) {
  if (current() == b) return;
  current() = b;
  ++changes();
}
unsigned bindingsChanges() { return changes(); }

// Starts from the defaults and replaces a slot only when its stored number passes the checks, so
// one bad entry does not affect the others. The result is not live until it is given to
// setBindings.
Bindings loadBindings(const eng::Store& store, std::ostream& report) {
  Bindings b = Bindings::defaults();
  const Bindings defaults = b;
  for (std::size_t i = 0; i < kActionCount; ++i) {
    const auto a = static_cast<Action>(i);
    for (const bool pad : {false, true}) {
      const std::string key = std::string(pad ? kPadStorePrefix : kKeyStorePrefix) + std::string(kActionNames[i]);
      const std::span<const std::string_view> names = pad ? padButtonNames() : keyNames();
      const std::string_view fallback = pad ? defaults.pad[i] : defaults.key[i];
      const std::string shownDefault = fallback.empty() ? "none" : std::string(fallback);
      // Two different defaults tell an int stored under the key from none (or a float).
      const int v = store.getInt(key, -2);
      if (v != store.getInt(key, -3)) {
        // NAN comes back when nothing is stored, which is the ordinary case and goes unreported.
        if (!std::isnan(store.getFloat(key, NAN)))
          report << "office-boss: stored binding \"" << key << "\" holds a number with a point, not a "
                 << (pad ? "button" : "key") << "; the default (" << shownDefault << ") is used\n";
        continue;
      }
      std::string_view name;
      bool good = v >= 0 && static_cast<std::size_t>(v) < names.size();
      if (good) name = names[static_cast<std::size_t>(v)];
      // storeBinding writes -1 for an empty name. That is accepted for the pad, leaving `name`
      // empty, but a key must be a real one.
      if (v == -1 && pad) good = true;  // no button
      // A walk action has no pad button, so -1 is the one value it can load.
      if (good && pad && walkAction(a) && v != -1) good = false;
      if (good && !pad && isFixedKey(name)) good = false;
      if (good && pad && menuAction(a) && isDpad(name)) good = false;
      if (!good) {
        report << "office-boss: stored binding \"" << key << "\" is " << v << ", which names no "
               << (pad ? "button" : "key") << " that action can take; the default (" << shownDefault << ") is used\n";
        continue;
      }
      (pad ? b.pad : b.key)[i] = name;
    }
  }
  return b;
}

// Saves a single action; after a swap, the action reported in `swapped` needs a call of its own.
void storeBinding(eng::Store& store, const Bindings& b, Action a) {
  const auto place = [](std::span<const std::string_view> names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  };
  const std::string name(kActionNames[at(a)]);
  eng::Store::Transaction t(store);
  store.setInt(std::string(kKeyStorePrefix) + name, place(keyNames(), b.keyOf(a)));
  store.setInt(std::string(kPadStorePrefix) + name, place(padButtonNames(), b.padOf(a)));
}

std::string keyLabel(std::string_view key) {
  if (key == "space") return text("key.space");
  if (key == "return") return "Enter";
  if (key == "escape") return "Esc";
  if (key.empty()) return text("key.none");
  constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"up", "Up"},         {"down", "Down"},     {"left", "Left"},       {"right", "Right"},  {"tab", "Tab"},
      {"backspace", "BS"},  {"lshift", "LShift"}, {"rshift", "RShift"},   {"lctrl", "LCtrl"},  {"rctrl", "RCtrl"},
      {"lalt", "LAlt"},     {"ralt", "RAlt"},     {"minus", "-"},         {"equals", "="},     {"comma", ","},
      {"period", "."},      {"slash", "/"},       {"semicolon", ";"},
  };
  for (const auto& [n, l] : kNamed)
    if (n == key) return std::string(l);
  // What remains is shown in capitals: "f1" becomes "F1", and digits stay as they are.
  std::string out(key);
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string keyPhrase(std::string_view key) {
  if (key == "space") return text("key.spacePhrase");
  return format("key.phrase", {keyLabel(key)});
}

std::string padLabel(std::string_view button) {
  if (button.empty()) return text("key.none");
  // Tested before the fallback to keyLabel, which would name these as the arrow keys.
  if (isDpad(button)) return text("pad." + std::string(button));
  constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"start", "Start"}, {"back", "Back"}, {"lb", "LB"}, {"rb", "RB"}, {"ls", "LS"}, {"rs", "RS"}};
  for (const auto& [n, l] : kNamed)
    if (n == button) return std::string(l);
  // Of the listed buttons, just a, b, x and y get this far, and keyLabel capitalises them.
  return keyLabel(button);
}

}  // namespace game

// Which key and which pad button work each of the player's actions: the defaults,
// the player's changes (the settings panel's controls panel) and their stored form.
// Keys and buttons are named as game::pressKey and pressPadButton take them.
//
// Fixed, whatever the bindings: the arrow keys and the d-pad move the focus in a
// menu, the arrows also walk in a day, the left stick walks and the right stick
// turns the camera, and a menu's focused control is also pressed by the attack key.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace eng {
class Store;
}

namespace game {

enum class Action {
  WalkForward,
  WalkBack,
  WalkLeft,
  WalkRight,
  Confirm,  // a menu's focused control
  Back,     // closes the topmost panel; the key opens the settings panel when none is up
  Pause,
  Attack,   // kick, call, throw
  PickUp,
  Berserk,
  Talk,
  Answer1,
  Answer2,
  Answer3,
};
inline constexpr std::size_t kActionCount = 14;

// "walkforward", "attack", ...: the stored keys' last part and the controls panel's rows.
std::string_view actionName(Action action);

// Every key and pad button the game knows, in their stored order (a stored binding is
// the name's place in its list, so the lists only ever grow at the end).
std::span<const std::string_view> keyNames();
std::span<const std::string_view> padButtonNames();

// The keys that are fixed to the focus (the arrows); no action takes them.
bool isFixedKey(std::string_view key);
bool isDpad(std::string_view button);

struct Bindings {
  // Empty: no key or button works the action.
  std::array<std::string_view, kActionCount> key{}, pad{};

  static Bindings defaults();
  std::string_view keyOf(Action a) const { return key[static_cast<std::size_t>(a)]; }
  std::string_view padOf(Action a) const { return pad[static_cast<std::size_t>(a)]; }

  // The action a key or button works; a menu action (confirm, back) and a day action
  // may share a pad button, so the pad asks with the menu's or the day's side.
  std::optional<Action> keyAction(std::string_view name) const;
  std::optional<Action> padAction(std::string_view name, bool menu) const;

  // Binds and answers the action whose binding moved to the old place (a swap: two
  // actions never share a key, nor two of one side a button), or none. A fixed key, a
  // d-pad direction for a menu action, a pad button for walking (the stick walks) or an
  // unknown name is refused (false).
  bool bindKey(Action a, std::string_view name, std::optional<Action>* swapped = nullptr);
  bool bindPad(Action a, std::string_view name, std::optional<Action>* swapped = nullptr);
  bool operator==(const Bindings&) const = default;
};

// The bindings in force for the whole process (the defaults until set).
const Bindings& bindings();
void setBindings(const Bindings& b);
// Counts the changes, so that a hint naming keys knows to write itself again.
unsigned bindingsChanges();

// Stored under "bindkey.NAME" and "bindpad.NAME" (an int: the place in keyNames() or
// padButtonNames(), -1 for no button). Missing entries are the defaults. A stored value
// that names nothing is reported on `report` and the default used; the store is left as
// it is.
inline constexpr std::string_view kKeyStorePrefix = "bindkey.";
inline constexpr std::string_view kPadStorePrefix = "bindpad.";
Bindings loadBindings(const eng::Store& store, std::ostream& report);
void storeBinding(eng::Store& store, const Bindings& b, Action a);

// What the screen shows for a key or button: "W", "Enter", "スペース"; `phrase` the
// way a sentence names a key ("Q キー", "スペースキー").
std::string keyLabel(std::string_view key);
std::string keyPhrase(std::string_view key);
std::string padLabel(std::string_view button);

}  // namespace game

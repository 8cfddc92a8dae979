// Key and pad bindings: the defaults are the keys the game always had, a new binding
// swaps with the action that held the key, and a rebinding made in the controls panel
// is in force after a restart.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "game/key_bindings.h"
#include "tests/support/temp_dir.h"

namespace {

using game::Action;
using game::Bindings;

TEST(KeyBindings, DefaultsAreTheGamesKeys) {
  const Bindings b = Bindings::defaults();
  struct Case {
    Action action;
    std::string_view key, pad;
  };
  const Case cases[] = {
      {Action::WalkForward, "w", ""}, {Action::WalkLeft, "a", ""},   {Action::Confirm, "return", "a"},
      {Action::Back, "escape", "b"},  {Action::Pause, "p", "start"}, {Action::Attack, "space", "a"},
      {Action::PickUp, "e", "b"},     {Action::Berserk, "q", "x"},   {Action::Talk, "t", "y"},
      {Action::Answer1, "1", "lb"},   {Action::Answer2, "2", "up"},  {Action::Answer3, "3", "rb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.keyOf(c.action), c.key) << game::actionName(c.action);
    EXPECT_EQ(b.padOf(c.action), c.pad) << game::actionName(c.action);
  }
  // The pad's A confirms in a menu and attacks in a day.
  EXPECT_EQ(b.padAction("a", true), Action::Confirm);
  EXPECT_EQ(b.padAction("a", false), Action::Attack);
  EXPECT_EQ(b.padAction("start", true), Action::Pause);
}

TEST(KeyBindings, ANewBindingSwapsAndFixedKeysAreRefused) {
  Bindings b = Bindings::defaults();
  std::optional<Action> swapped;
  // Q is the berserk's: it gets the attack's Space.
  ASSERT_TRUE(b.bindKey(Action::Attack, "q", &swapped));
  EXPECT_EQ(swapped, Action::Berserk);
  EXPECT_EQ(b.keyOf(Action::Attack), "q");
  EXPECT_EQ(b.keyOf(Action::Berserk), "space");
  // A free key swaps with nothing.
  ASSERT_TRUE(b.bindKey(Action::Talk, "f1", &swapped));
  EXPECT_FALSE(swapped);
  // The arrows stay with the focus; unknown names and walking on pad buttons are refused.
  EXPECT_FALSE(b.bindKey(Action::Attack, "up"));
  EXPECT_FALSE(b.bindKey(Action::Attack, "capslock"));
  EXPECT_FALSE(b.bindPad(Action::WalkForward, "x"));
  // A menu action takes no d-pad direction; the pad's B for the talk swaps with the pick-up
  // (the day's side) and leaves the back (the menu's side) on B too.
  EXPECT_FALSE(b.bindPad(Action::Confirm, "left"));
  ASSERT_TRUE(b.bindPad(Action::Talk, "b", &swapped));
  EXPECT_EQ(swapped, Action::PickUp);
  EXPECT_EQ(b.padOf(Action::PickUp), "y");
  EXPECT_EQ(b.padOf(Action::Back), "b");
}

std::string run(const std::filesystem::path& dir, std::initializer_list<const char*> commands) {
  driver::Options o;
  o.scene = OB_SOURCE_DIR "/assets/scenes/office.json";
  o.dataDir = dir;
  driver::Session session(o);
  driver::HeadlessFrontEnd headless;
  driver::Driver d(session, headless);
  std::string replies;
  for (const char* c : commands) replies += d.execute(c).dump() + "\n";
  return replies;
}

TEST(KeyBindings, ARebindingSurvivesARestart) {
  testing_support::TempDir dir("ob-keys");
  run(dir.path(), {"step 1", "press Canvas/senden/sendenexit", "press SettingBt", "press Canvas/Setting/keys",
                   "press Canvas/Keys/attack/key", "key f", "press Canvas/Keys/pause/pad", "pad back"});
  // The last run's bindings are back in force for the next one.
  game::setBindings(Bindings::defaults());
  const std::string after = run(dir.path(), {"step 1", "press Canvas/senden/sendenexit", "press playbt", "step 5",
                                             "key space", "key f", "pad start", "pad back"});
  EXPECT_EQ(game::bindings().keyOf(Action::Attack), "f");
  EXPECT_EQ(game::bindings().padOf(Action::Pause), "back");
  std::istringstream lines(after);
  std::string replies[8];
  for (std::string& r : replies) std::getline(lines, r);
  EXPECT_NE(replies[4].find("\"used\":false"), std::string::npos) << replies[4];  // Space attacks no more
  EXPECT_NE(replies[5].find("\"used\":true"), std::string::npos) << replies[5];   // F does
  EXPECT_NE(replies[7].find("\"used\":true"), std::string::npos) << replies[7];   // Back pauses the day
  game::setBindings(Bindings::defaults());
}

}  // namespace

// The start button: a press buys the shown entry when it is for sale and the
// totals cover its price; otherwise an owned character entry starts a working day
// with that character as the boss.
#pragma once

namespace game {

class camera;

class DayStart {
 public:
  explicit DayStart(camera& manager) : m_(manager) {}

  // A press of the start button.
  void press();

 private:
  // Pays for the shown entry from the stored totals; false when the press does not buy.
  bool buy();
  // The chosen character becomes the day's boss; the title goes, the day's controls come.
  void begin();

  camera& m_;
};

}  // namespace game

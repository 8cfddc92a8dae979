// The end of the day: what the day figures gain, booked once.
#pragma once

#include <string>

namespace game {

class DayResult {
 public:
  struct Gains {
    long long sales, trust, popularity;  // wide enough that no figure wraps on the way
  };
  static Gains of(int sales, int trust, int stress);
  // The board's text: the gains as they are (only the stored totals are floored).
  static std::string boardText(const Gains& g);

  // --- state, under the names the driver reads ---
  // The day is booked. Nothing clears it before the scene is loaded afresh.
  bool gameover = false;
  int AddGold = 0;  // kept for its name (the driver reads it); no rule uses it
};

}  // namespace game

// The day's result board: the three gains as the board has always shown them, with a
// heading, the stored totals they were booked onto and the way back to the title.
#pragma once

#include "game/boss/player_result.h"
#include "game/progress/progress.h"
#include "platform/scene/game_object.h"

namespace game::result_board {

// The totals column, one line per gain: what the store holds after the booking.
std::string totalsText(const Totals& after);
// True when trust or popularity would have gone below 0 and stopped there.
bool floored(const Totals& before, const DayResult::Gains& g);

// Shows the board's day-only parts (the board's own text is set by the caller).
void show(eng::GameObject& board, const Totals& before, const DayResult::Gains& g, const Totals& after);

}  // namespace game::result_board

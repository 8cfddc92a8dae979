// The office's layers as the game's rules test them: one table, numbered as
// tools/make_office.py numbers them in the scene file.
#pragma once

namespace game::layers {

inline constexpr int kItem = 0;           // things to pick up
inline constexpr int kProximity = 7;      // the boss's proximity volume
inline constexpr int kBoss = 10;
inline constexpr int kQuestionSeat = 11;
inline constexpr int kStrike = 12;        // the boss's strike volumes
inline constexpr int kTalkEnd = 15;
inline constexpr int kChair = 16;
inline constexpr int kThrown = 17;
inline constexpr int kCall = 18;          // the call-over volume
inline constexpr int kRestSeat = 19;

}  // namespace game::layers

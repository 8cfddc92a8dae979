// The one random generator behind every draw of the game; seedable, and the
// driver and tests can force the next integer draws.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <random>
#include <vector>

namespace eng {

class Random {
 public:
  explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
  void seed(std::uint32_t s) { gen_.seed(s); }

  // Uniform integer in [min, max); min when the range is empty.
  int range(int min, int max);
  // Uniform float in [min, max].
  float range(float min, float max);

  // The next integer draws return these, clamped into the asked range.
  void force(const std::vector<int>& values) { forced_.insert(forced_.end(), values.begin(), values.end()); }
  std::size_t forcedLeft() const { return forced_.size(); }
  // The generator's whole state (in the standard library's text form) and the forced draws left.
  void writeState(std::ostream& out) const;

 private:
  std::mt19937 gen_;
  std::deque<int> forced_;
};

}  // namespace eng

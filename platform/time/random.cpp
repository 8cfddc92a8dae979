/*
 * Integer draws take queued forced values first and turn to the Mersenne Twister once the queue is
 * empty; float draws ignore the queue.
 */
#include "platform/time/random.h"

#include <algorithm>
#include <ostream>

namespace eng {

int Random::range(int min, int max) {
  if (!forced_.empty()) {
    int v = forced_.front();
    forced_.pop_front();
    // An empty range still uses up a forced value.
    return max <= min ? min : std::clamp(v, min, max - 1);
  }
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(gen_);
}

float Random::range(float min, float max) {
  if (max <= min) return min;
  return std::uniform_real_distribution<float>(min, max)(gen_);
}

void Random::writeState(std::ostream& out) const {
  out << gen_;
  for (int v : forced_) out << ' ' << v;
}

}  // namespace eng

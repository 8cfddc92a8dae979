/*
 * Hands out and takes back slots of the handle table. Freed slots form a list linked through
 * nextFree, the last freed reused first; the table grows only when that list is empty.
 */
#include "platform/scene/ref.h"

#include <limits>
#include <stdexcept>

namespace eng {

Handle Handles::acquire(Object& object) {
  if (slots_.empty()) slots_.emplace_back();  // slot 0 stays free: the empty handle
  std::uint32_t index = freeHead_;
  if (index != 0) {
    freeHead_ = slots_[index].nextFree;
  } else {
    if (slots_.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("handle table full");
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({nullptr, 1, 0});
  }
  Slot& s = slots_[index];
  s.object = &object;
  s.nextFree = 0;
  ++live_;
  return {index, s.generation};
}

void Handles::release(Handle h) {
  if (!h) return;
  Slot& s = slots_[h.index];
  assert(s.generation == h.generation && s.object);
  s.object = nullptr;
  // Slot 5 released at generation 1 moves to 2, so an old {5, 1} no longer resolves.
  if (++s.generation == 0) s.generation = 1;  // generation 0 belongs to the empty handle
  s.nextFree = freeHead_;
  freeHead_ = h.index;
  --live_;
}

std::size_t Handles::live() { return live_; }

}  // namespace eng

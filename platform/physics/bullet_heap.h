// Bullet's heap: every allocation Bullet makes goes through size-class pools that
// keep what Bullet frees. Bullet allocates and frees small arrays whenever two
// bounding boxes begin or stop overlapping (its compound algorithms size their
// child arrays and pair tables then); from the pools that costs no malloc.
#pragma once

#include <cstddef>

namespace eng::bullet_heap {

// Routes Bullet's allocations here. Once per process, before the first Bullet object;
// blocks Bullet took from malloc before that are still freed correctly.
void install();

// At least `blocks` free blocks in each pool size up to `largest` bytes, so that what
// the scene asks for later finds its memory ready.
void reserve(std::size_t blocks, std::size_t largest);

struct Stats {
  std::size_t slabs = 0;  // runs of blocks taken from malloc, never given back
  std::size_t slabBytes = 0;
  std::size_t inUse = 0;  // blocks handed out and not yet back
};
Stats stats();

}  // namespace eng::bullet_heap

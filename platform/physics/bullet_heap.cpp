#include "platform/physics/bullet_heap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace eng::bullet_heap {

namespace {

// Block sizes 32, 64, ... 4096 bytes. Bullet asks for its size plus room to align,
// so even a one-pointer array lands in the 32-byte pool.
constexpr int kPools = 8;
constexpr std::size_t kSmallest = 32;
constexpr std::size_t kLargest = kSmallest << (kPools - 1);
constexpr std::size_t kSlabBytes = 64 * 1024;

int poolOf(std::size_t n) {
  int p = 0;
  for (std::size_t size = kSmallest; size < n; size <<= 1) ++p;
  return p;
}
std::size_t blockSize(int pool) { return kSmallest << pool; }

struct FreeBlock {
  FreeBlock* next;
};

// A run of blocks of one pool, taken from malloc at once and never given back.
struct Slab {
  char* begin;
  char* end;
  int pool;
};

class Heap {
 public:
  void* allocate(std::size_t n) {
    if (n > kLargest) return std::malloc(n);
    const int pool = poolOf(n);
    std::lock_guard lock(mutex_);
    if (!free_[pool] && !grow(pool, 1)) return nullptr;
    FreeBlock* b = free_[pool];
    free_[pool] = b->next;
    --freeCount_[pool];
    ++inUse_;
    return b;
  }

  void release(void* p) {
    if (!p) return;
    {
      std::lock_guard lock(mutex_);
      const char* c = static_cast<const char*>(p);
      auto it = std::upper_bound(slabs_.begin(), slabs_.end(), c,
                                 [](const char* x, const Slab& s) { return x < s.begin; });
      if (it != slabs_.begin() && c < (--it)->end) {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = free_[it->pool];
        free_[it->pool] = b;
        ++freeCount_[it->pool];
        --inUse_;
        return;
      }
    }
    // Too large for a pool, or taken before the pools were installed.
    std::free(p);
  }

  void reserve(std::size_t blocks, std::size_t largest) {
    std::lock_guard lock(mutex_);
    const int last = poolOf(std::min(largest, kLargest));
    for (int pool = 0; pool <= last; ++pool)
      if (freeCount_[pool] < blocks) grow(pool, blocks - freeCount_[pool]);
  }

  Stats stats() {
    std::lock_guard lock(mutex_);
    Stats s;
    s.slabs = slabs_.size();
    for (const Slab& slab : slabs_) s.slabBytes += static_cast<std::size_t>(slab.end - slab.begin);
    s.inUse = inUse_;
    return s;
  }

 private:
  // At least `blocks` more free blocks in the pool, in one slab.
  bool grow(int pool, std::size_t blocks) {
    const std::size_t size = blockSize(pool);
    const std::size_t count = std::max(blocks, kSlabBytes / size);
    char* begin = static_cast<char*>(std::malloc(count * size));
    if (!begin) return false;
    const Slab slab{begin, begin + count * size, pool};
    slabs_.insert(std::upper_bound(slabs_.begin(), slabs_.end(), begin,
                                   [](const char* x, const Slab& s) { return x < s.begin; }),
                  slab);
    for (std::size_t i = count; i-- > 0;) {
      auto* b = reinterpret_cast<FreeBlock*>(begin + i * size);
      b->next = free_[pool];
      free_[pool] = b;
    }
    freeCount_[pool] += count;
    return true;
  }

  std::mutex mutex_;
  std::array<FreeBlock*, kPools> free_{};
  std::array<std::size_t, kPools> freeCount_{};
  std::vector<Slab> slabs_;  // by address
  std::size_t inUse_ = 0;
};

// Never destroyed: Bullet objects may still be freed while the process winds down.
Heap& heap() {
  static Heap* h = new Heap;
  return *h;
}

void* allocate(std::size_t n) { return heap().allocate(n); }
void release(void* p) { heap().release(p); }

}  // namespace

void install() {
  static const bool once = [] {
    heap();
    btAlignedAllocSetCustom(allocate, release);
    return true;
  }();
  (void)once;
}

void reserve(std::size_t blocks, std::size_t largest) { heap().reserve(blocks, largest); }

Stats stats() { return heap().stats(); }

}  // namespace eng::bullet_heap

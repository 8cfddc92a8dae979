#pragma once
// Replaces every form of the global operator new and delete with three functions that
// the including file defines (before this include, at namespace scope), so a test
// binary can count what is allocated. Include it from exactly one file of a binary.
//
//   void* countedNew(std::size_t n);                          // throws std::bad_alloc
//   void* countedNewAligned(std::size_t n, std::align_val_t a);
//   void countedDelete(void* p) noexcept;
#include <cstddef>
#include <new>

void* operator new(std::size_t n) { return countedNew(n); }
void* operator new[](std::size_t n) { return countedNew(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return countedNew(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return countedNew(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a) { return countedNewAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedNewAligned(n, a); }
void operator delete(void* p) noexcept { countedDelete(p); }
void operator delete[](void* p) noexcept { countedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { countedDelete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { countedDelete(p); }

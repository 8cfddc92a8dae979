// Non-owning handles to scene objects and components. The scene owns everything;
// a handle is a slot number and the slot's generation, and reads as empty once its
// target has been destroyed.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace eng {

class Object;

// Index 0 is never handed out: the zero handle is the empty one.
struct Handle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  explicit operator bool() const { return index != 0; }
  friend bool operator==(Handle, Handle) = default;
};

// The table behind every handle, one for the process (objects are made and read on
// the main thread). A slot's generation moves on when its object dies, so the handles
// taken before read empty even after the slot is given to a new object.
class Handles {
 public:
  static Handle acquire(Object& object);
  // The slot's handles read empty from now on; the zero handle is ignored.
  static void release(Handle h);
  static Object* resolve(Handle h) {
    if (h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return s.generation == h.generation ? s.object : nullptr;
  }
  // Slots in use: for tests that check nothing is left behind.
  static std::size_t live();

 private:
  struct Slot {
    Object* object = nullptr;  // null while free
    std::uint32_t generation = 0;
    std::uint32_t nextFree = 0;  // while free: the next free slot, 0 at the end
  };
  static inline std::vector<Slot> slots_;
  static inline std::uint32_t freeHead_ = 0;
  static inline std::size_t live_ = 0;
};

// Base of everything a handle can point at: holds its slot in the table.
class Object {
 public:
  Object() : handle_(Handles::acquire(*this)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { Handles::release(handle_); }

  Handle handle() const { return handle_; }

 private:
  friend class World;
  // Called when the scene really destroys the object; handles go empty at once.
  void markDead() {
    Handles::release(handle_);
    handle_ = {};
  }

  Handle handle_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : handle_(p ? static_cast<const Object*>(p)->handle() : Handle{}) {}
  Ref(T& r) : Ref(&r) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : handle_(o.handle()) {}

  bool alive() const { return Handles::resolve(handle_) != nullptr; }
  explicit operator bool() const { return alive(); }
  // Null when empty: the checked way in.
  T* get() const { return static_cast<T*>(Handles::resolve(handle_)); }
  T* operator->() const {
    assert(alive() && "dereferencing an empty handle");
    return get();
  }
  T& operator*() const {
    assert(alive() && "dereferencing an empty handle");
    return *get();
  }
  void reset() { handle_ = {}; }
  Handle handle() const { return handle_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  Handle handle_;
};

}  // namespace eng

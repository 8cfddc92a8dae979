// Non-owning handles to scene objects and components. The scene owns everything;
// a handle reads as empty once its target has been destroyed.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace eng {

// Base of everything a handle can point at: carries the token that handles watch.
class Object {
 public:
  Object() : alive_(std::make_shared<bool>(true)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { *alive_ = false; }

  const std::shared_ptr<const bool>& lifeToken() const { return aliveView_; }

 private:
  friend class World;
  // Called when the scene really destroys the object; handles go empty at once.
  void markDead() { *alive_ = false; }

  std::shared_ptr<bool> alive_;
  std::shared_ptr<const bool> aliveView_{alive_};
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), alive_(p ? static_cast<const Object*>(p)->lifeToken() : nullptr) {}
  Ref(T& r) : Ref(&r) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) : ptr_(o.get()), alive_(o.get() ? static_cast<const Object*>(o.get())->lifeToken() : nullptr) {}

  bool alive() const { return ptr_ && *alive_; }
  explicit operator bool() const { return alive(); }
  // Null when empty: the checked way in.
  T* get() const { return alive() ? ptr_ : nullptr; }
  T* operator->() const {
    assert(alive() && "dereferencing an empty handle");
    return ptr_;
  }
  T& operator*() const {
    assert(alive() && "dereferencing an empty handle");
    return *ptr_;
  }
  void reset() {
    ptr_ = nullptr;
    alive_.reset();
  }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<const bool> alive_;
};

}  // namespace eng

// A scene object: name, tag, layer, an active flag, a transform and components.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace eng {

class GameObject : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  bool activeSelf() const { return active_; }
  void setActive(bool active);
  // Shown in the hierarchy: it and all its parents are active.
  inline bool shown() const;
  // destroy() was called on it or an ancestor; it gets no more steps or messages.
  bool destroying() const { return destroying_; }

  // Creates the component; `awake` runs at once unless the scene loader defers it.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  Component& addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // This object first, then its ancestors.
  template <class T>
  T* getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
  }
  // This object first, then its shown children depth-first.
  template <class T>
  T* getComponentInChildren() const {
    if (!shown()) return nullptr;
    if (T* c = getComponent<T>()) return c;
    for (const Transform* child : transform_.children())
      if (T* c = child->gameObject().getComponentInChildren<T>()) return c;
    return nullptr;
  }
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeHidden = false) const {
    if (!includeHidden && !shown()) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const Transform* child : transform_.children())
      child->gameObject().getComponentsInChildren<T>(out, includeHidden);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Path of names from the root, joined by '/'.
  std::string path() const;

 private:
  friend class World;
  Component& attach(std::unique_ptr<Component> c);

  World* world_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool destroying_ = false;
  bool kept_ = false;
};

bool GameObject::shown() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().active_) return false;
  return true;
}

bool Component::isActiveAndEnabled() const { return enabled_ && !owner_->destroying() && owner_->shown(); }

Transform& Component::transform() const { return owner_->transform(); }

}  // namespace eng

/*
 * Links components to their owning object and tells the world when an active or enabled flag
 * really changes. A component reaches its world and scene only through its owner, so both need it
 * attached first.
 */
#include "platform/scene/game_object.h"

#include "platform/scene/world.h"

namespace eng {

World& Component::world() const { return owner_->world(); }
Scene& Component::scene() const { return owner_->world(); }

void Component::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  // Before attach there is no owner, hence no world to tell; only the flag is kept.
  if (owner_) owner_->world().hierarchyChanged();
}

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(&world), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  world_->hierarchyChanged();
}

std::string GameObject::path() const {
  // Names gathered first and joined once: prepending each would copy the path at every level.
  std::vector<const std::string*> names{&name};
  for (const Transform* t = transform_.parent(); t; t = t->parent()) names.push_back(&t->gameObject().name);
  std::string p;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it != names.rbegin()) p += '/';
    p += **it;
  }
  return p;
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref.owner_ = this;
  components_.push_back(std::move(c));
  // Adopted last, when the owner is set and the list already holds the component.
  world_->adopt(ref);
  return ref;
}

}  // namespace eng

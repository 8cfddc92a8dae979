// The base of every component, the engine's and the game's.
#pragma once

#include "platform/scene/ref.h"

namespace eng {

class GameObject;
class Transform;
class World;
class Scene;
class Collider;
struct TypeInfo;

// What one side of a solid contact learns about the other.
struct Collision {
  Collider* collider = nullptr;  // the other collider
  GameObject* gameObject = nullptr;  // the other collider's object
};

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  // Inline (defined with GameObject): the subsystems ask it of every component they step.
  inline Transform& transform() const;
  World& world() const;
  // The same world as the engine's subsystems see it.
  Scene& scene() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  // Shown, enabled and not on its way out: gets steps and messages. Inline (defined
  // with GameObject, below): the subsystems ask it of every component they step.
  inline bool isActiveAndEnabled() const;
  bool started() const { return started_; }
  const TypeInfo* typeInfo() const { return type_; }

  // Steps, run by the world in the order of its frame.
  virtual void awake() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  // Contact messages, sent after the physics step.
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  // The scene is about to destroy this component (end of frame or scene unload).
  virtual void onDestroy() {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool awoken_ = false;
};

}  // namespace eng

// The inline definitions above need the object; either header may come first.
#include "platform/scene/game_object.h"

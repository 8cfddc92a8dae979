// Position, rotation and scale of a scene object in its parent's space.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/ref.h"

namespace eng {

class GameObject;

class Transform : public Object {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }

  // Keeps the world pose unless told otherwise.
  void setParent(Transform* parent, bool worldPositionStays = true);

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  void setLocalPosition(Vector3 p) {
    localPosition_ = p;
    ++writes_;
  }
  void setLocalRotation(Quaternion q) {
    localRotation_ = q.normalized();
    ++writes_;
  }
  void setLocalScale(Vector3 s) {
    localScale_ = s;
    ++writes_;
  }
  // Counts the writes to the local pose and the parent (whether or not they changed
  // anything): while it stands still, none of them was written.
  std::uint64_t writes() const { return writes_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::euler(e)); }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  void setPosition(Vector3 p);
  void setRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vector3 e) { setRotation(Quaternion::euler(e)); }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  // A point of this object's space in world space, and back.
  Vector3 transformPoint(Vector3 local) const;
  Vector3 inverseTransformPoint(Vector3 world) const;

  void translate(Vector3 worldDelta) { setPosition(position() + worldDelta); }
  // Turns forward toward the point, keeping `worldUp` as up.
  void lookAt(Vector3 point, Vector3 worldUp = Vector3::up());
  // Turns position and orientation about an axis through a point.
  void rotateAround(Vector3 point, Vector3 axis, float degrees);

  bool isChildOf(const Transform& other) const;

 private:
  friend class World;
  void detachFromParent();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  std::uint64_t writes_ = 0;
};

}  // namespace eng

/*
 * Works out poses along the parent chain. Only the local position, rotation and scale are stored;
 * world values are computed on each call by recursing to the root, so a read costs more the deeper
 * the object sits. The world setters convert into the parent's space and then store. Each write
 * bumps writes_, and a change of parent is also reported to the world.
 */
#include "platform/scene/transform.h"

#include <algorithm>

#include "platform/scene/world.h"

namespace eng {

Vector3 Transform::position() const {
  return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

Vector3 Transform::lossyScale() const {
  return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_;
}

// Through the whole chain of parents, so that their scales apply as well as ours.
Vector3 Transform::transformPoint(Vector3 local) const {
  Vector3 inParent = localPosition_ + localRotation_ * scale(localScale_, local);
  return parent_ ? parent_->transformPoint(inParent) : inParent;
}

// Undoes transformPoint in reverse order: the ancestors first, then our own offset, rotation and
// scale. For an unrotated root with x offset 1 and scale 2, local 3 maps to 1 + 2 * 3 = 7, and
// back to (7 - 1) / 2 = 3. An axis scaled to zero gives 0.
Vector3 Transform::inverseTransformPoint(Vector3 world) const {
  Vector3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
  Vector3 v = localRotation_.inverse() * (inParent - localPosition_);
  auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safeDiv(v.x, localScale_.x), safeDiv(v.y, localScale_.y), safeDiv(v.z, localScale_.z)};
}

void Transform::setPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  ++writes_;
}

void Transform::setRotation(Quaternion q) {
  localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
  ++writes_;
}

void Transform::detachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  ++writes_;
  owner_->world().hierarchyChanged();
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
  // Refusing ourselves and our descendants keeps the chain free of loops, on which the recursive
  // reads would never end.
  if (parent == parent_ || parent == this || (parent && parent->isChildOf(*this))) return;
  // The world pose must be read before the detach, while the old parent still counts.
  Vector3 p = position();
  Quaternion r = rotation();
  Vector3 s = lossyScale();
  detachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  ++writes_;
  owner_->world().hierarchyChanged();
  if (worldPositionStays) {
    setPosition(p);
    setRotation(r);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // World scale 6 under a parent scaled 2 becomes local 3; under a zero scale the world value is
    // stored as it is.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {safeDiv(s.x, ps.x), safeDiv(s.y, ps.y), safeDiv(s.z, ps.z)};
    ++writes_;
  }
}

bool Transform::isChildOf(const Transform& other) const {
  for (const Transform* t = parent_; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

void Transform::lookAt(Vector3 point, Vector3 worldUp) {
  Vector3 d = point - position();
  if (d.sqrLength() < 1e-12f) return;
  setRotation(Quaternion::lookRotation(d, worldUp));
}

void Transform::rotateAround(Vector3 point, Vector3 axis, float degrees) {
  Quaternion q = Quaternion::angleAxis(degrees, axis);
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

}  // namespace eng

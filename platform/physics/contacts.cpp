/*
 * Turns the difference between two lists of touching pairs, the previous step's and this step's,
 * into enter and exit messages. dispatch() walks both lists in key order, collects what ended and
 * what started, makes the new list the remembered one, and only then calls handlers. A message
 * goes to both sides of a pair: to the collider's own object and to its body's object when that is
 * a different one. endPairsOf() uses the same delivery between steps.
 */
#include "platform/physics/contacts.h"

#include <algorithm>

#include "platform/physics/components.h"
#include "platform/scene/game_object.h"

namespace eng {

namespace {

void sendTo(GameObject& to, bool trigger, bool start, Collider& other) {
  const Collision collision{&other, &other.gameObject()};
  // Handlers may add components; those hear from the next pair on.
  const auto& comps = to.components();
  // The live size is tested again because a handler may shorten the list below n.
  for (std::size_t i = 0, n = comps.size(); i < n && i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (!c->isActiveAndEnabled()) continue;
    if (trigger) {
      if (start)
        c->onTriggerEnter(other);
      else
        c->onTriggerExit(other);
    } else {
      if (start)
        c->onCollisionEnter(collision);
      else
        c->onCollisionExit(collision);
    }
  }
}

void sendSide(const ContactSide& self, Collider& other, bool trigger, bool start) {
  GameObject& own = self.collider->gameObject();
  sendTo(own, trigger, start, other);
  // A body on the collider's own object is skipped, or its components would hear the message
  // twice.
  if (self.bodyObject && self.bodyObject != &own) sendTo(*self.bodyObject, trigger, start, other);
}

}  // namespace

void ContactTracker::deliver(const ContactPair& p, bool start) {
  sendSide(p.a, *p.b.collider, p.trigger, start);
  sendSide(p.b, *p.a.collider, p.trigger, start);
}

void ContactTracker::normalize() {
  std::sort(current_.begin(), current_.end(), [](const ContactPair& x, const ContactPair& y) { return keyLess(x, y); });
  current_.erase(std::unique(current_.begin(), current_.end(),
                             [](const ContactPair& x, const ContactPair& y) { return keyEqual(x, y); }),
                 current_.end());
}

void ContactTracker::dispatch() {
  // holdGaps() appends held pairs behind the sorted ones, and the merge below needs one sorted
  // run.
  normalize();

  ended_.clear();
  started_.clear();
  auto p = previous_.begin(), c = current_.begin();
  while (p != previous_.end() || c != current_.end()) {
    // With previous {1-2, 1-4} and current {1-2, 2-3}, 1-2 is passed over, 1-4 ends and 2-3
    // starts. The trigger flag is part of the key, so a pair that changes it ends and starts.
    if (c == current_.end() || (p != previous_.end() && keyLess(*p, *c))) {
      ended_.push_back(*p++);
    } else if (p == previous_.end() || keyLess(*c, *p)) {
      started_.push_back(*c++);
    } else {
      ++p;
      ++c;
    }
  }
  previous_.swap(current_);

  // Handlers run on copies: they may change colliders, but not these lists.
  for (const ContactPair& e : ended_) deliver(e, false);
  for (const ContactPair& s : started_) deliver(s, true);
}

void ContactTracker::reserve(std::size_t pairs) {
  for (std::vector<ContactPair>* list : {&previous_, &current_, &ended_, &started_, &dropped_}) list->reserve(pairs);
}

void ContactTracker::endPairsOf(std::uint64_t id, bool notify) {
  dropped_.clear();
  // Pairs leave previous_ before any handler runs, so the next dispatch() cannot end them again.
  std::erase_if(previous_, [&](const ContactPair& p) {
    if (p.idA != id && p.idB != id) return false;
    dropped_.push_back(p);
    return true;
  });
  if (!notify) return;
  for (const ContactPair& e : dropped_) deliver(e, false);
}

void ContactTracker::forgetBodyObject(const GameObject* obj) {
  for (std::vector<ContactPair>* set : {&previous_, &current_})
    for (ContactPair& p : *set) {
      // The pair itself stays; sendSide() then reaches only the collider's object.
      if (p.a.bodyObject == obj) p.a.bodyObject = nullptr;
      if (p.b.bodyObject == obj) p.b.bodyObject = nullptr;
    }
}

}  // namespace eng

// The set of touching collider pairs, step by step, and the messages its changes
// send. Knows nothing of Bullet: the backend fills in this step's pairs.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

class Collider;
class GameObject;

struct ContactSide {
  Collider* collider = nullptr;
  GameObject* bodyObject = nullptr;  // the object of the collider's body, if any
};

struct ContactPair {
  std::uint64_t idA = 0, idB = 0;  // collider ids, idA < idB
  bool trigger = false;
  ContactSide a, b;
  bool held = false;  // kept through a step without a manifold point (see holdGaps)
};

class ContactTracker {
 public:
  // Starts this step's set; the backend then adds every touching pair (in any order,
  // repeats allowed).
  void beginStep() { current_.clear(); }
  void add(const ContactPair& p) { current_.push_back(p); }
  // Bullet drops and remakes a sliding pair's manifold now and then, leaving it without
  // a point for a step. A solid pair that touched at the previous step, went missing
  // from this one and was not held at the previous step stays for this step when
  // `near(pair)` says its colliders are still there and close.
  template <class Near>
  void holdGaps(Near near) {
    normalize();
    const std::size_t found = current_.size();
    std::size_t c = 0;
    for (const ContactPair& p : previous_) {
      while (c < found && keyLess(current_[c], p)) ++c;
      if (c < found && keyEqual(current_[c], p)) continue;
      if (p.trigger || p.held || !near(p)) continue;
      current_.push_back(p);
      current_.back().held = true;
    }
  }
  // Compares with the previous step and sends end messages, then start messages.
  void dispatch();

  // The collider leaves for good: its pairs end now, with the end messages to the
  // components still listening when `notify` is set.
  void endPairsOf(std::uint64_t colliderId, bool notify);
  // The body's object goes away: no pair may name it any more.
  void forgetBodyObject(const GameObject* obj);

  std::size_t size() const { return previous_.size(); }
  // Room for `pairs` touching pairs in every list, so that a step with more pairs
  // starting or ending than ever before does not have to grow them.
  void reserve(std::size_t pairs);

 private:
  static void deliver(const ContactPair& p, bool start);
  static bool keyLess(const ContactPair& x, const ContactPair& y) {
    if (x.idA != y.idA) return x.idA < y.idA;
    if (x.idB != y.idB) return x.idB < y.idB;
    return x.trigger < y.trigger;
  }
  static bool keyEqual(const ContactPair& x, const ContactPair& y) {
    return x.idA == y.idA && x.idB == y.idB && x.trigger == y.trigger;
  }
  // Sorts this step's set by key, one entry per key.
  void normalize();

  std::vector<ContactPair> previous_, current_, ended_, started_, dropped_;
};

}  // namespace eng

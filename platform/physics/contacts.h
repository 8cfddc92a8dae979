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
};

class ContactTracker {
 public:
  // Starts this step's set; the backend then adds every touching pair (in any order,
  // repeats allowed).
  void beginStep() { current_.clear(); }
  void add(const ContactPair& p) { current_.push_back(p); }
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

  std::vector<ContactPair> previous_, current_, ended_, started_, dropped_;
};

}  // namespace eng

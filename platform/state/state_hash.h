// A fingerprint of the whole running state: two worlds that hash alike behave alike
// from here on. Used by the driver's `hash` and the determinism tests.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

class World;

// Built from values only, in scene order: never from addresses, handle slots or the
// order things were allocated in, so that a second run, or a run after a reload,
// hashes the same when it is in the same state.
std::uint64_t stateHash(World& world);
// The hash as 16 hex digits (JSON numbers do not hold 64 bits everywhere).
std::string stateHashText(World& world);

}  // namespace eng

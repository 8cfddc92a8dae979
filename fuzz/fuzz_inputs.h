// What each fuzz target does with one input, shared by the libFuzzer binaries and
// the unit test that replays the crash fixtures. Each returns what came of the
// input (empty when it was accepted, else the error the game reported) and aborts
// with a message when the code under test breaks a promise it makes for bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace fuzz {

// The scene file's text: parsed and built into a fresh world with every game type
// registered, its start steps run.
std::string sceneInput(std::span<const std::uint8_t> bytes);

// Driver command lines against the small title scene at `scene`, one session per
// input. Steps and waits are capped so that a script asking for a billion frames is
// no hang; `replies`, when given, receives one reply per line as the protocol writes it.
struct DriverLimits {
  int maxStep = 20;          // frames per `step`
  double maxWait = 0.5;      // seconds per `wait`
  int maxFrames = 120;       // frames per input; later lines are not run
  std::size_t maxLines = 200;
};
std::string driverInput(std::span<const std::uint8_t> bytes, const std::filesystem::path& scene,
                        const std::filesystem::path& dataDir, std::string* replies = nullptr,
                        const DriverLimits& limits = {});

// The bytes as the settings store's file in `dataDir` (emptied first): the store opens
// it, reads and writes keys. A file the store cannot use must be moved aside and
// replaced by a working store.
std::string storeInput(std::span<const std::uint8_t> bytes, const std::filesystem::path& dataDir);

// A directory of this process for the inputs' files, removed at exit: in memory
// (/dev/shm) where there is one, so that the store's syncs cost nothing.
const std::filesystem::path& scratchDir();

}  // namespace fuzz

// libFuzzer target: bytes as a scene file, read and built with the game's types.
#include "fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::sceneInput({data, size});
  return 0;
}

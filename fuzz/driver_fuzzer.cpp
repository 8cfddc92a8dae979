// libFuzzer target: bytes as driver command lines against the small title scene.
#include "fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::driverInput({data, size}, OB_FIXTURES_DIR "/game/manager/title.json", fuzz::scratchDir() / "data");
  return 0;
}

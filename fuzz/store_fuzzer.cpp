// libFuzzer target: bytes as the settings store's file.
#include "fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::storeInput({data, size}, fuzz::scratchDir() / "data");
  return 0;
}

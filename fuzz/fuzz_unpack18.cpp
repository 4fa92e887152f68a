// libFuzzer target: the packed-data decoder unpacktype18 on any input.
#include "fuzz_common_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzOneDecoder(unpacktype18, data, size);
  return 0;
}

// libFuzzer target: the packed-data decoder unpacktype30 on any input.
#include "fuzz_common_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzOneDecoder(unpacktype30, data, size);
  return 0;
}

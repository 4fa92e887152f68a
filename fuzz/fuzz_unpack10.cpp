// libFuzzer target: the packed-data decoder unpacktype10 on any input.
#include "fuzz_common_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzOneDecoder(unpacktype10, data, size);
  return 0;
}

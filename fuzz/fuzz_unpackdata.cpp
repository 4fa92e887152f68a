// libFuzzer target: the packed-data dispatcher (header recognition and every
// decoder behind it) on any input.
#include "fuzz_common_unpack.h"

namespace {
uint32_t Dispatch(const uint8_t *s, size_t n, uint8_t *d, size_t cap, bool decode) {
  return decode ? unpackdata(s, n, d, cap) : unpackedsize(s, n);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzOneDecoder(Dispatch, data, size);
  return 0;
}

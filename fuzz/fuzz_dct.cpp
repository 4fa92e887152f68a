// libFuzzer target: a ".dct" picture file.
#include "gfx/movie/mad.h"
#include "sys/cora/cora_error.h"
#include "sys/jw/jw_mem.h"

namespace {
void Quiet(const char *, ...) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ERROR_hook = Quiet;  // a wrong tag is reported, not fatal here
  if (uint32_t *picture = UnpackDctChunk(data, size)) JW_MemFreePtr(picture);
  return 0;
}

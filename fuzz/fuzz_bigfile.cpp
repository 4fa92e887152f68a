// libFuzzer target: the archive directory walk, lookups by number and by
// name, and the chunk table search, on any input. Seeds (one archive of each
// form) are in fuzz/corpus/bigfile.
#include <cstddef>
#include <cstdint>

#include "sys/archive/bigfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  BIG_reporterrors = 0;
  const uint32_t count = BIG_count(data, size) < 256 ? BIG_count(data, size) : 256;
  volatile uint32_t sum = 0;
  for (uint32_t i = 0; i <= count; ++i) {
    uint32_t length = 0;
    const uint8_t *member = BIG_locatenumber(data, size, static_cast<int32_t>(i), &length);
    if (member == nullptr) continue;
    for (uint32_t k = 0; k < length; ++k) sum = sum + member[k];
    char name[64];
    BIG_entryname(data, size, static_cast<int32_t>(i), name, sizeof name);
    BIG_locatedata(data, size, name);
  }
  BIG_findentry(data, size, "hole1.inf", 0, nullptr, nullptr);
  findchunk(data, size, BIG_chunkid("!pal"));
  return 0;
}

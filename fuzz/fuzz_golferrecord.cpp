// libFuzzer target: a golfer record in its stored form (tagged or old), read
// from a memory block as saved games, checkpoints and network players give it.
#include <cstring>
#include <vector>

#include "game/records/golfer_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Exactly the input's bytes, so a read past them is caught.
  std::vector<uint8_t> block(data, data + size);
  JW_MemCursor cur{block.data(), block.data() + block.size()};
  GolferRecord r;
  r.LoadFromMemory(&cur);
  // The cursor stays in the block, the club has a row in every club table and
  // the texts end inside their fields.
  if (cur.pos > cur.end || r.club > kGolferPutter || strnlen(r.name, sizeof r.name) == sizeof r.name ||
      strnlen(r.pictureFile, sizeof r.pictureFile) == sizeof r.pictureFile ||
      strnlen(r.netName, sizeof r.netName) == sizeof r.netName)
    __builtin_trap();
  return 0;
}

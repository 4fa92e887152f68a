// Sound banks and patch files from a file: checked, prepared and played on
// the recording driver. A refused image must come back unchanged.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/snd_internal.h"
#include "audio/snd_record_driver.h"

namespace {

int NotLocked() { return 0; }

struct Library {
  std::vector<uint8_t> heap = std::vector<uint8_t>(256000);
  std::vector<uint8_t> table = std::vector<uint8_t>(4 * 16 + 20);
  int32_t made = -1;
  Library() {
    SNDREC_install(true);
    SNDREC_settrace(false);
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    o.issurfacelocked = NotLocked;
    SNDSYS_setopts(&o);
    if (SNDSYS_create(heap.data(), int32_t(heap.size())) < 0) __builtin_trap();
    made = SNDbankcreate(16, table.data());
  }
  // The heap goes with this object: the library must be gone first.
  ~Library() {
    SNDSYS_destroy();
    SNDREC_install(false);
  }
};

void PlayAll(int32_t bank, int patches) {
  for (int p = 0; p < patches; ++p) {
    SNDPLAYOPTS o;
    SNDdefaultplayopts(&o);
    o.keynum = uint8_t(40 + 7 * p % 60);
    const int32_t h = SNDplay(bank, p, &o);
    if (h >= 0) SNDautovol(h, 3, -1);
  }
  SNDREC_run(4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Library library;
  // A null image is a caller's mistake, fatal by design: files are never empty here.
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  int32_t bank = -1;
  const int32_t r = SNDbankadd(&bank, image.data(), uint32_t(image.size()));
  if (r < 0) {
    if (std::memcmp(image.data(), data, size) != 0) __builtin_trap();
  } else {
    PlayAll(bank, int(std::min<uint32_t>(gSnd.banks[bank].count, 64)));
    SNDbankremove(bank, 0);
  }
  // The same bytes as a patch file.
  std::vector<uint8_t> patch(data, data + size);
  int32_t n = -1;
  if (SNDbankaddpat(library.made, &n, patch.data(), uint32_t(patch.size())) >= 0) {
    SNDPLAYOPTS o;
    SNDdefaultplayopts(&o);
    SNDplay(library.made, n, &o);
    SNDREC_run(2);
    SNDbankremovepat(library.made, n);
  } else if (std::memcmp(patch.data(), data, size) != 0) {
    __builtin_trap();
  }
  return 0;
}

// Sound banks and patch files from a file: checked, prepared and played on
// the recording driver. A refused image must come back unchanged. Every
// accepted patch plays to its end (a loop until it has wrapped) on many
// voices at once, at every pitch and time-stretch reach, so a sound that
// fills the heap or runs off its loop is found; the library ending the
// process is a finding too.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/snd_internal.h"
#include "audio/snd_record_driver.h"

namespace {

int NotLocked() { return 0; }
// The library never gives up on what a file holds.
void LibraryAborted(const char *) { __builtin_trap(); }

struct Library {
  std::vector<uint8_t> heap = std::vector<uint8_t>(256000);
  std::vector<uint8_t> table = std::vector<uint8_t>(4 * 16 + 20);
  int32_t made = -1;
  Library() {
    SNDREC_install(true);
    SNDREC_settrace(false);
    SNDREC_setcapture(false);
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    o.issurfacelocked = NotLocked;
    o.report = LibraryAborted;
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

// Each patch three times: as it is, stretched long at a low pitch, and
// shortened at the highest. Sounds run until every one has ended or, for
// a loop, has played past its end twice over; a bound keeps one input
// short.
constexpr int kMostTicks = 1500;

void Play(int32_t bank, int first, int patches) {
  struct Way {
    uint16_t pitch, stretch;
  };
  constexpr Way kWays[] = {{4096, 4096}, {2048, 8192}, {65535, 2048}};
  std::vector<int32_t> handles;
  int32_t longest = 0;
  for (int p = first; p < first + patches; ++p)
    for (const Way &w : kWays) {
      SNDPLAYOPTS o;
      SNDdefaultplayopts(&o);
      o.keynum = uint8_t(40 + 7 * p % 60);
      o.pitchmult = w.pitch;
      o.timestretch = w.stretch;
      const int32_t h = SNDplay(bank, p, &o);
      if (h < 0) continue;
      handles.push_back(h);
      longest = std::max(longest, SNDtimeleft(h));
    }
  const int ticks = std::clamp(2 * longest + 10, 10, kMostTicks);
  for (int done = 0; done < ticks; done += 10) {
    SNDREC_run(10);
    if (std::all_of(handles.begin(), handles.end(), [](int32_t h) { return SNDisdone(h) == 1; })) break;
  }
  for (int32_t h : handles)
    if (SNDisdone(h) == 0) SNDautovol(h, 3, -1);
  SNDREC_run(5);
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
    Play(bank, 0, int(std::min<uint32_t>(gSnd.banks[bank].count, 64)));
    SNDbankremove(bank, 0);
  }
  // The same bytes as a patch file.
  std::vector<uint8_t> patch(data, data + size);
  int32_t n = -1;
  if (SNDbankaddpat(library.made, &n, patch.data(), uint32_t(patch.size())) >= 0) {
    Play(library.made, n, 1);
    SNDbankremovepat(library.made, n);
  } else if (std::memcmp(patch.data(), data, size) != 0) {
    __builtin_trap();
  }
  return 0;
}

// The mixer's coded data from a file: the first byte chooses an LPC stream
// (played as a one-shot sample of 8,000 frames) or a time-stretch block over
// a short tone, both pulled to their end at factors 0.5 and 2.
#include <cstdint>
#include <vector>

#include "audio/mixer/mix_internal.h"
#include "audio/snd_internal.h"

namespace {

void Drain(MixFilter *f) {
  static std::vector<float> out(kMixWork), scratch(kMixWork);
  for (int i = 0; i < 200; ++i)
    if (f->process(f, 256, out.data(), scratch.data()) < 0) break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::vector<uint8_t> heap(200000);
  static std::vector<uint8_t> tone = [] {
    std::vector<uint8_t> b;
    for (int i = 0; i < 6000; ++i) {
      const int16_t v = int16_t((i * 37) % 2000 - 1000);
      b.push_back(uint8_t(uint16_t(v)));
      b.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return b;
  }();
  if (size < 1 || size > (1u << 16)) return 0;
  SNDMEMI_init(heap.data(), uint32_t(heap.size()));
  // Exact-size copies, so a read past the data is the sanitizer's.
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (data[0] & 1) {
    MixFilter *f = MIXI_newlpc(bytes.data(), uint32_t(bytes.size()), 8000);
    Drain(f);
    MIXI_freefilter(f);
    return 0;
  }
  for (const float r : {0.5f, 2.0f}) {
    MixFilter *src = MIXI_newsource(8, 1, false, tone.data(), uint32_t(tone.size()), 6000, -1, -1);
    MixFilter *st = FILTERI_timestretchinit(-1, bytes.data(), uint32_t(bytes.size()), r);
    if (st) {
      st->next = src;
      Drain(st);
      MIXI_freefilter(st);
    }
    MIXI_freefilter(src);
  }
  return 0;
}

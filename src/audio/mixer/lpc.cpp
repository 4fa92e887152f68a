// The LPC decoder and the one-shot source that plays an LPC-coded sample.
#include "audio/mixer/lpc.h"

#include <algorithm>
#include <cstring>

#include "audio/mixer/mix_internal.h"
#include "audio/snd_internal.h"

namespace {

// Reads an LPC bit stream, lowest bit of each byte first, and rebuilds it frame by frame into
// float samples. LPC_start reads the stream's set-up and LPC_continue points the same decoder at
// more data; LPC_decodeframe then works on the state they leave. Reading past the end gives zeros
// and sets short_, which LPC_start and LPC_decodeframe test once their reads are done. MIXI_newlpc
// wraps a decoder in a filter that plays one sample once.
int Bit(LpcDecoder &d) {
  if (d.left == 0) {
    if (d.next >= d.end) {
      d.short_ = true;
      return 0;
    }
    d.cur = *d.next++;
    d.left = 8;
  }
  const int b = int(d.cur & 1);
  d.cur >>= 1;
  --d.left;
  return b;
}

// The next 8 bits without taking them (zeros past the end).
uint32_t Peek8(const LpcDecoder &d) {
  // Working on a copy leaves d's place and its short_ flag alone, so looking past the end is no
  // error until the bits are taken.
  LpcDecoder copy = d;
  uint32_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint32_t(Bit(copy)) << i;
  return v;
}

}  // namespace

// The first bit read becomes the lowest: 1, 0, 1, 1 gives 13.
uint32_t LPC_bits(LpcDecoder &d, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(Bit(d)) << i;
  return v;
}

LpcDecoder *LPC_new() {
  auto *d = static_cast<LpcDecoder *>(MIXI_alloc(sizeof(LpcDecoder)));
  if (d) std::memset(d, 0, sizeof *d);
  return d;
}

bool LPC_start(LpcDecoder &d, const uint8_t *data, const uint8_t *end) {
  std::memset(&d, 0, sizeof d);
  LPC_continue(d, data, end);
  LPC_bits(d, 1);
  // With the bit skipped above, the set-up takes 15 bits, and the order of these reads is the
  // order in the stream. A k of 5 gives a threshold of 27.
  const int k = int(LPC_bits(d, 4)), g = int(LPC_bits(d, 4)), q = int(LPC_bits(d, 6));
  if (d.short_) return false;
  d.threshold = 32 - k;
  LpcScales(g, q, d.scales);
  return true;
}

// Only the bit reader is reset; scales, threshold and the sound history stay, so frames go on from
// the last one. Unread bits of the earlier data are dropped.
void LPC_continue(LpcDecoder &d, const uint8_t *data, const uint8_t *end) {
  d.cur = 0;
  d.left = 0;
  d.next = data;
  d.end = end;
  d.short_ = false;
}

void LPC_pulses(LpcDecoder &d, bool entropy, float pulses[kLpcPulses]) {
  int j = 0;
  if (!entropy) {
    for (; j < kLpcPulses; ++j) pulses[j] = Bit(d) ? (Bit(d) ? 2.0f : -2.0f) : 0.0f;
    return;
  }
  int state = 0;
  while (j < kLpcPulses && !d.short_) {
    const uint8_t symbol = kLpcPulseTable[size_t(state)][Peek8(d)];
    const LpcSymbol &s = kLpcSymbols[symbol];
    // Only the symbol's own bits are taken; the other peeked bits are seen again for the next
    // symbol.
    LPC_bits(d, s.bits);
    state = s.next;
    if (s.kind == kLpcEscape) {
      // The magnitude is 7 plus the number of ones before a zero, then comes a sign bit: 1, 1, 0,
      // 1 gives 9.
      int magnitude = 7;
      // A run of ones no writer makes is cut short by the data's end.
      while (Bit(d) && !d.short_) ++magnitude;
      pulses[j++] = Bit(d) ? float(magnitude) : -float(magnitude);
    } else if (s.kind == kLpcRun) {
      const int run = 7 + int(LPC_bits(d, 6));
      for (int r = 0; r < run && j < kLpcPulses; ++r) pulses[j++] = 0.0f;
    } else {
      pulses[j++] = s.value;
    }
  }
  for (; j < kLpcPulses; ++j) pulses[j] = 0.0f;
}

bool LPC_decodeframe(LpcDecoder &d, float out[kLpcFrame]) {
  float knew[kLpcOrder];
  int first = 0;
  for (int i = 0; i < 4; ++i) {
    const int index = int(LPC_bits(d, 6));
    if (i == 0) first = index;
    knew[i] = kLpcTableA[index];
  }
  for (int i = 4; i < kLpcOrder; ++i) knew[i] = kLpcTableB[LPC_bits(d, 5)];
  const bool entropy = first < d.threshold;
  float w[kLpcHistory + kLpcFrame];
  std::memcpy(w, d.exc, sizeof d.exc);
  for (int s = 0; s < 4; ++s) {
    const int lag = int(LPC_bits(d, 8)), gain = int(LPC_bits(d, 4)), scale = int(LPC_bits(d, 6));
    const int grid = int(LPC_bits(d, 1)), mode = int(LPC_bits(d, 1));
    float pulses[kLpcPulses], train[kLpcSub];
    LPC_pulses(d, entropy, pulses);
    const float half = LpcPulseTrain(pulses, grid, mode, train);
    LpcExcite(w, kLpcHistory + s * kLpcSub, lag, gain, d.scales[scale] * half, train);
  }
  // The test comes before exc is updated and the synthesis runs, so a frame cut off by the data's
  // end leaves that state as it was.
  if (d.short_) return false;
  std::memcpy(d.exc, w + kLpcFrame, sizeof d.exc);
  LpcSynthFrame(d.k, knew, d.hist, w + kLpcHistory, out);
  return true;
}

// ---- the one-shot source ------------------------------------------------------------------

namespace {

struct LpcSource : MixFilter {
  LpcDecoder *dec;
  float *frame;
  int32_t framepos, pos, length;
  bool ended;
};

int32_t LpcProcess(MixFilter *f, int32_t frames, float *out, float *) {
  LpcSource &s = *static_cast<LpcSource *>(f);
  if (s.ended || s.pos >= s.length) return -1;
  int32_t done = 0;
  while (done < frames && s.pos < s.length) {
    if (s.framepos >= kLpcFrame) {
      if (!LPC_decodeframe(*s.dec, s.frame)) {
        // Data that ends inside a frame ends the sound there.
        s.ended = true;
        break;
      }
      s.framepos = 0;
    }
    const int32_t k = std::min({frames - done, kLpcFrame - s.framepos, s.length - s.pos});
    std::memcpy(out + done, s.frame + s.framepos, sizeof(float) * size_t(k));
    s.framepos += k;
    s.pos += k;
    done += k;
  }
  // When this call decoded nothing, the end is reported now instead of after a block of pure
  // silence.
  if (done == 0) return -1;
  if (done < frames) {
    std::memset(out + done, 0, sizeof(float) * size_t(frames - done));
    s.pos = s.length;
  }
  return frames;
}

int32_t LpcPosition(const MixFilter *f) { return static_cast<const LpcSource *>(f)->pos; }

void LpcRelease(MixFilter *f) {
  LpcSource &s = *static_cast<LpcSource *>(f);
  MIXI_free(s.frame);
  MIXI_free(s.dec);
}

}  // namespace

MixFilter *MIXI_newlpc(const uint8_t *data, uint32_t bytes, int32_t length) {
  auto *s = static_cast<LpcSource *>(MIXI_newfilter(sizeof(LpcSource), 4));
  if (!s) return nullptr;
  s->process = LpcProcess;
  s->position = LpcPosition;
  s->release = LpcRelease;
  s->dec = LPC_new();
  s->frame = static_cast<float *>(MIXI_alloc(sizeof(float) * kLpcFrame));
  if (!s->dec || !s->frame) {
    MIXI_freefilter(s);
    return nullptr;
  }
  // A full framepos means no frame is held, so the first call decodes one.
  s->framepos = kLpcFrame;
  s->length = std::max(length, 0);
  // Null data or a cut-off set-up still gives a filter, one that returns -1 on its first call.
  s->ended = !data || !LPC_start(*s->dec, data, data + bytes);
  return s;
}

uint32_t MIXI_lpcsourcebytes() {
  return MIXI_allocbytes(sizeof(LpcSource)) + MIXI_allocbytes(sizeof(LpcDecoder)) +
         MIXI_allocbytes(sizeof(float) * kLpcFrame);
}

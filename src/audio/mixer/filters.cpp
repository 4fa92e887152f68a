// The pitch resampler (linear or 4-point cubic), the Butterworth high-pass
// and the one-pole low-pass.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/mixer/mix_internal.h"

namespace {

constexpr int kKeep = 4;  // history kept before the read position

struct Resampler : MixFilter {
  uint64_t step;  // 32.32
  uint64_t pos;   // 32.32, from the first sample after the history
  // hist[0..kKeep) are the samples before pos's sample 0; ahead[0..nahead)
  // were pulled already and follow them.
  float hist[kKeep];
  float ahead[4];
  int nahead;
  bool ended;
};

int32_t Resample(MixFilter *f, int32_t frames, float *out, float *scratch) {
  Resampler &r = *static_cast<Resampler *>(f);
  if (r.ended) return -1;
  // The input of this call, from kKeep samples before the read position.
  float *in = scratch;
  std::memcpy(in, r.hist, sizeof r.hist);
  std::memcpy(in + kKeep, r.ahead, sizeof(float) * size_t(r.nahead));
  const uint64_t last = r.pos + r.step * uint64_t(frames - 1);
  // Cubic reads one ahead of linear's pair; a step above 3 also skips
  // input the next call must find already read.
  const int32_t need = std::max(int32_t(last >> 32) + 3, int32_t((last + r.step) >> 32));
  int32_t have = r.nahead;
  if (need > have) {
    const int32_t got = r.next->process(r.next, need - have, in + kKeep + have, scratch + kMixWork / 2);
    if (got < 0) {
      // The source ended: play out what is held, then end.
      std::memset(in + kKeep + have, 0, sizeof(float) * size_t(need - have));
      r.ended = true;
    } else if (got == 0) {
      return 0;  // a packet source has nothing yet
    } else if (got < need - have) {
      std::memset(in + kKeep + have + got, 0, sizeof(float) * size_t(need - have - got));
    }
    have = need;
  }
  const float *x = in + kKeep;
  uint64_t p = r.pos;
  if (gMixKernels.cubic) {
    for (int32_t i = 0; i < frames; ++i, p += r.step) {
      const int64_t j = int64_t(p >> 32);
      const float t = float(uint32_t(p) >> 8) * (1.0f / 16777216.0f);
      out[i] = MIXI_cubic(x[j - 1], x[j], x[j + 1], x[j + 2], t);
    }
  } else {
    for (int32_t i = 0; i < frames; ++i, p += r.step) {
      const int64_t j = int64_t(p >> 32);
      const float t = float(uint32_t(p) >> 8) * (1.0f / 16777216.0f);
      out[i] = MIXI_linear(x[j], x[j + 1], t);
    }
  }
  // Keep the history before the new read position and what lies ahead.
  const int64_t base = int64_t(p >> 32);
  for (int k = 0; k < kKeep; ++k) r.hist[k] = x[base - kKeep + k];
  r.nahead = int(std::max<int64_t>(0, std::min<int64_t>(have - base, 4)));
  for (int k = 0; k < r.nahead; ++k) r.ahead[k] = x[base + k];
  r.pos = p & 0xFFFFFFFFu;
  return frames;
}

struct LowPass : MixFilter {
  float factor, y;
};

int32_t LowProcess(MixFilter *f, int32_t frames, float *out, float *scratch) {
  LowPass &l = *static_cast<LowPass *>(f);
  const int32_t n = l.next->process(l.next, frames, out, scratch);
  for (int32_t i = 0; i < n; ++i) out[i] = l.y = (1.0f - l.factor) * l.y + l.factor * out[i];
  return n;
}

struct HighPass : MixFilter {
  float cutoff, target;
  float b0, b1, b2, a1, a2;
  float x1, x2, y1, y2;
};

void Coefficients(HighPass &h) {
  const float c = std::tan(float(M_PI) * h.cutoff);
  const float k = 1.0f / (1.0f + float(M_SQRT2) * c + c * c);
  h.b0 = k;
  h.b1 = -2.0f * k;
  h.b2 = k;
  h.a1 = 2.0f * (c * c - 1.0f) * k;
  h.a2 = (1.0f - float(M_SQRT2) * c + c * c) * k;
}

int32_t HighProcess(MixFilter *f, int32_t frames, float *out, float *scratch) {
  HighPass &h = *static_cast<HighPass *>(f);
  const int32_t n = h.next->process(h.next, frames, out, scratch);
  if (n <= 0) return n;
  // The cut-off glides to its target a tenth per block, so a sweep never
  // jumps.
  if (h.cutoff != h.target) {
    h.cutoff = h.cutoff < h.target ? std::min(h.cutoff + 0.1f, h.target) : std::max(h.cutoff - 0.1f, h.target);
    Coefficients(h);
  }
  for (int32_t i = 0; i < n; ++i) {
    const float x = out[i];
    const float y = h.b0 * x + h.b1 * h.x1 + h.b2 * h.x2 - h.a1 * h.y1 - h.a2 * h.y2;
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    out[i] = y;
  }
  return n;
}

}  // namespace

float MIXI_linear(float x0, float x1, float t) { return x0 + (x1 - x0) * t; }

float MIXI_cubic(float xm1, float x0, float x1, float x2, float t) {
  const float a = (3.0f * (x0 - x1) - xm1 + x2) * 0.5f;
  const float b = 2.0f * x1 + xm1 - (5.0f * x0 + x2) * 0.5f;
  const float c = (x1 - xm1) * 0.5f;
  return ((a * t + b) * t + c) * t + x0;
}

MixFilter *MIXI_newresampler() {
  auto *r = static_cast<Resampler *>(MIXI_newfilter(sizeof(Resampler), 2));
  if (!r) return nullptr;
  r->process = Resample;
  r->step = uint64_t(1) << 32;
  return r;
}

void MIXI_setstep(MixFilter *f, uint32_t step) {
  static_cast<Resampler *>(f)->step = uint64_t(std::clamp<uint32_t>(step, 1, 8u << 16)) << 16;
}

MixFilter *MIXI_newlowpass() {
  auto *l = static_cast<LowPass *>(MIXI_newfilter(sizeof(LowPass), 0));
  if (!l) return nullptr;
  l->process = LowProcess;
  l->factor = 1.0f;
  return l;
}

void MIXI_setlowfactor(MixFilter *f, float factor) { static_cast<LowPass *>(f)->factor = factor; }

MixFilter *MIXI_newhighpass() {
  auto *h = static_cast<HighPass *>(MIXI_newfilter(sizeof(HighPass), 1));
  if (!h) return nullptr;
  h->process = HighProcess;
  Coefficients(*h);
  return h;
}

void MIXI_sethighcutoff(MixFilter *f, float target) { static_cast<HighPass *>(f)->target = std::clamp(target, 0.0f, 0.49f); }

float MIXI_highcutoff(const MixFilter *f, float coef[5]) {
  const HighPass &h = *static_cast<const HighPass *>(f);
  coef[0] = h.b0;
  coef[1] = h.b1;
  coef[2] = h.b2;
  coef[3] = h.a1;
  coef[4] = h.a2;
  return h.cutoff;
}

uint32_t MIXI_filterbytes() {
  return MIXI_allocbytes(sizeof(Resampler)) + MIXI_allocbytes(sizeof(LowPass)) + MIXI_allocbytes(sizeof(HighPass));
}

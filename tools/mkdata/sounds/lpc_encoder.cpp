/*
 * Turns 16-bit samples into a bit-packed LPC stream and, separately, picks a splice length for
 * each segment of a time-stretch block. LpcEncode takes a frame through Analyse, rounds its
 * coefficients to table entries, then codes four subframes, each as a lag, a gain and a pulse
 * train. Filter memory and past excitation carry over between subframes and frames, and both come
 * from the rebuilt signal, not the input, so quantising errors are seen by the next target. Fields
 * have no markers between them, so their order and widths are the format.
 */
#include "sounds/lpc_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/mixer/lpc_tables.h"

namespace {

// The header's choices: every frame whose first coefficient leans low (a
// voiced, tonal frame) is entropy coded; scales from 16 rising 9 % a step.
constexpr int kK = 0, kG = 1, kQ = 50;
constexpr int kMaxPulse = 37;

// Fills each byte from its low bit up: on a fresh writer Put(6, 4) sends 0, 1, 1, 0 and leaves the
// byte 0x06. Code sends its string left to right. Unused high bits of the last byte stay zero.
class BitWriter {
 public:
  void Put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) Bit(int(value >> i & 1));
  }
  void Bit(int b) {
    if (used_ == 0) bytes_.push_back(0);
    if (b) bytes_.back() = uint8_t(bytes_.back() | 1 << used_);
    used_ = (used_ + 1) % 8;
  }
  void Code(const char *bits) {
    for (; *bits; ++bits) Bit(*bits == '1');
  }
  std::vector<uint8_t> &bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 0;
};

int Nearest(const float *table, int n, float v) {
  int best = 0;
  for (int i = 1; i < n; ++i)
    if (std::fabs(table[i] - v) < std::fabs(table[best] - v)) best = i;
  return best;
}

// Reflection coefficients of a frame (Levinson-Durbin on the windowed
// autocorrelation), in the synthesis filter's sign.
void Analyse(const float *x, float k[kLpcOrder]) {
  double w[kLpcFrame], r[kLpcOrder + 1] = {};
  for (int i = 0; i < kLpcFrame; ++i) w[i] = x[i] * (0.54 - 0.46 * std::cos(2 * M_PI * i / (kLpcFrame - 1)));
  for (int lag = 0; lag <= kLpcOrder; ++lag)
    for (int i = lag; i < kLpcFrame; ++i) r[lag] += w[i] * w[i - lag];
  for (int i = 0; i < kLpcOrder; ++i) k[i] = 0.0f;
  // A silent frame keeps all coefficients zero; going on would divide by an energy near zero.
  if (r[0] <= 1e-3) return;
  // Lifting lag zero a little acts like faint white noise and keeps the recursion well conditioned
  // on nearly pure tones.
  r[0] *= 1.0001;
  double a[kLpcOrder] = {}, e = r[0];
  for (int m = 0; m < kLpcOrder; ++m) {
    double acc = r[m + 1];
    for (int i = 0; i < m; ++i) acc += a[i] * r[m - i];
    // Keeping the magnitude below 1 keeps the filter stable and e positive: at the limit e still
    // shrinks only by 1 - 0.995², about 0.01.
    const double km = std::clamp(-acc / e, -0.995, 0.995);
    double prev[kLpcOrder];
    // Each new a[i] mixes the old a[i] with its old mirror a[m - 1 - i], so updating without a
    // copy would read values already changed.
    std::copy(a, a + m, prev);
    for (int i = 0; i < m; ++i) a[i] = prev[i] + km * prev[m - 1 - i];
    a[m] = km;
    e *= 1 - km * km;
    k[m] = float(km);
  }
}

// Finds the first code usable in this state. The value counts only for kLpcValue; runs and escapes
// match by kind alone. Null means the state has no such code, which EntropyCode uses as a test.
const LpcCode *CodeOf(int state, float value, LpcSymbolKind kind) {
  for (const LpcCode &c : kLpcCodes) {
    const LpcSymbol &s = kLpcSymbols[c.symbol];
    if (c.state == state && s.kind == kind && (kind != kLpcValue || s.value == value)) return &c;
  }
  return nullptr;
}

// Writes 54 pulses with the entropy code, adjusting those it cannot code
// as they are (the decoder hears the adjusted ones).
void EntropyCode(BitWriter &out, float q[kLpcPulses]) {
  int state = 0;
  for (int j = 0; j < kLpcPulses;) {
    if (q[j] == 0.0f) {
      int z = 0;
      while (j + z < kLpcPulses && q[j + z] == 0.0f) ++z;
      const bool toEnd = j + z == kLpcPulses;
      // A run stands for 7 + count zeros: ten zeros give count 3. At the end five or six will do,
      // since the position is capped at kLpcPulses. Shorter runs are coded zero by zero.
      if (z >= 7 || (toEnd && z >= 5)) {
        const int count = std::clamp(z - 7, 0, 63);
        out.Code(CodeOf(state, 0, kLpcRun)->bits);
        out.Put(uint32_t(count), 6);
        j = std::min(j + 7 + count, kLpcPulses);
        state = 1;
        continue;
      }
      const LpcCode *c = CodeOf(state, 0.0f, kLpcValue);
      out.Code(c->bits);
      state = kLpcSymbols[c->symbol].next;
      ++j;
      continue;
    }
    const float sign = q[j] < 0 ? -1.0f : 1.0f;
    float m = std::min(std::fabs(q[j]), float(kMaxPulse));
    // The step down is taken once, so the tables must code the next smaller magnitude in that
    // state. A 1 may become 0 here.
    if (m < 7.0f && !CodeOf(state, sign * m, kLpcValue)) m -= 1.0f;  // no code for it here
    q[j] = sign * m;
    if (m >= 7.0f) {
      out.Code(CodeOf(state, 0, kLpcEscape)->bits);
      // Magnitudes from 7 up are unary: 9 sends 1, 1, 0 and then the sign bit, 1 for positive.
      for (int i = 7; i < int(m); ++i) out.Bit(1);
      out.Bit(0);
      out.Bit(sign > 0);
      state = 0;
    } else {
      const LpcCode *c = CodeOf(state, q[j], kLpcValue);
      out.Code(c->bits);
      state = kLpcSymbols[c->symbol].next;
    }
    ++j;
  }
}

void SimpleCode(BitWriter &out, const float q[kLpcPulses]) {
  for (int j = 0; j < kLpcPulses; ++j) {
    out.Bit(q[j] != 0.0f);
    if (q[j] != 0.0f) out.Bit(q[j] > 0);
  }
}

float Quantise(float v, bool entropy) {
  // SimpleCode stores only zero or a sign, so its pulses have the single magnitude 2.
  if (!entropy) return std::fabs(v) < 1.0f ? 0.0f : v < 0 ? -2.0f : 2.0f;
  return std::clamp(std::round(v), -float(kMaxPulse), float(kMaxPulse));
}

}  // namespace

LpcClip LpcEncode(const int16_t *pcm, size_t n) {
  LpcClip clip;
  BitWriter out;
  out.Put(0, 1);
  out.Put(kK, 4);
  out.Put(kG, 4);
  out.Put(kQ, 6);
  float scales[64];
  LpcScales(kG, kQ, scales);
  const int threshold = 32 - kK;
  float kcur[kLpcOrder] = {}, hist[kLpcOrder] = {}, excHist[kLpcHistory] = {};
  const size_t frames = (n + kLpcFrame - 1) / kLpcFrame;
  for (size_t f = 0; f < frames; ++f) {
    float x[kLpcFrame] = {};
    for (int i = 0; i < kLpcFrame && f * kLpcFrame + size_t(i) < n; ++i) x[i] = pcm[f * kLpcFrame + size_t(i)];
    float k[kLpcOrder], knew[kLpcOrder];
    Analyse(x, k);
    int idx[kLpcOrder];
    for (int i = 0; i < kLpcOrder; ++i) {
      idx[i] = i < 4 ? Nearest(kLpcTableA, 64, k[i]) : Nearest(kLpcTableB, 32, k[i]);
      knew[i] = i < 4 ? kLpcTableA[idx[i]] : kLpcTableB[idx[i]];
      out.Put(uint32_t(idx[i]), i < 4 ? 6 : 5);
    }
    // The choice follows from an index already written, so it costs no bit of its own.
    const bool entropy = idx[0] < threshold;
    // The direct-form sets the decoder steps through, exactly as it does.
    float aset[4][kLpcOrder], kk[kLpcOrder], step[kLpcOrder];
    std::copy(kcur, kcur + kLpcOrder, kk);
    for (int i = 0; i < kLpcOrder; ++i) step[i] = (knew[i] - kk[i]) / 4.0f;
    for (int s = 0; s < 4; ++s) {
      for (int i = 0; i < kLpcOrder; ++i) kk[i] += step[i];
      // Copying the end point removes the rounding error left by four additions.
      if (s == 3) std::copy(knew, knew + kLpcOrder, kk);
      LpcStepUp(kk, aset[s]);
    }
    auto phase = [](int i) { return i < 36 ? i / 12 : 3; };
    float w[kLpcHistory + kLpcFrame];
    std::copy(excHist, excHist + kLpcHistory, w);
    for (int s = 0; s < 4; ++s) {
      const int n0 = s * kLpcSub;
      // What the filter rings on with by itself, and the excitation that
      // would make up the rest exactly.
      float h2[kLpcOrder], d[kLpcSub], target[kLpcSub];
      std::copy(hist, hist + kLpcOrder, h2);
      for (int i = 0; i < kLpcSub; ++i) d[i] = x[n0 + i] - LpcSynthSample(aset[phase(n0 + i)], h2, 0.0f);
      for (int i = 0; i < kLpcSub; ++i) {
        // Runs the difference through the inverse filter, starting from zero memory because the
        // ringing is already subtracted.
        float e = d[i];
        for (int j = 0; j < kLpcOrder && i - 1 - j >= 0; ++j) e += aset[phase(n0 + i)][j] * d[i - 1 - j];
        target[i] = e;
      }
      const int at = kLpcHistory + n0;
      int lag = 0, gain = 0;
      double bestGain = 0;
      // Lags start at a whole subframe so that only finished excitation is read, and stop at 255
      // to fit 8 bits.
      for (int l = kLpcSub; l < 256; ++l) {
        double c = 0, en = 0;
        for (int i = 0; i < kLpcSub; ++i) {
          c += double(target[i]) * w[at + i - l];
          en += double(w[at + i - l]) * w[at + i - l];
        }
        if (en <= 0) continue;
        // The best gain c / en is rounded to fifteenths: 0.5 becomes 8/15. A gain of 0 saves
        // nothing and cannot win, so lag 0 means no prediction.
        const int g = std::clamp(int(std::lround(c / en * 15)), 0, 15);
        const double gain_ = 2 * g / 15.0 * c - (g / 15.0) * (g / 15.0) * en;
        if (gain_ > bestGain) {
          bestGain = gain_;
          lag = l;
          gain = g;
        }
      }
      float residual[kLpcSub];
      // Without a lag, w must not be read: this subframe's part is not yet filled.
      for (int i = 0; i < kLpcSub; ++i) residual[i] = target[i] - float(gain) / 15.0f * (lag ? w[at + i - lag] : 0.0f);
      int bestGrid = 0, bestMode = 1, bestScale = 0;
      double bestErr = -1;
      float q[kLpcPulses], train[kLpcSub];
      for (int grid = 0; grid < 2; ++grid)
        for (int mode = 0; mode < 2; ++mode)
          for (int sc = 0; sc < 64; ++sc) {
            const float eff = scales[sc] * (mode == 0 ? 0.5f : 1.0f);
            for (int j = 0; j < kLpcPulses; ++j) q[j] = Quantise(residual[grid + 2 * j] / eff, entropy);
            LpcPulseTrain(q, grid, mode, train);
            double err = 0;
            for (int i = 0; i < kLpcSub; ++i) err += double(residual[i] - eff * train[i]) * (residual[i] - eff * train[i]);
            if (bestErr < 0 || err < bestErr) {
              bestErr = err;
              bestGrid = grid;
              bestMode = mode;
              bestScale = sc;
            }
          }
      const float eff = scales[bestScale] * (bestMode == 0 ? 0.5f : 1.0f);
      for (int j = 0; j < kLpcPulses; ++j) q[j] = Quantise(residual[bestGrid + 2 * j] / eff, entropy);
      out.Put(uint32_t(lag), 8);
      out.Put(uint32_t(gain), 4);
      out.Put(uint32_t(bestScale), 6);
      out.Put(uint32_t(bestGrid), 1);
      out.Put(uint32_t(bestMode), 1);
      if (entropy)
        EntropyCode(out, q);
      else
        SimpleCode(out, q);
      // EntropyCode may have changed q, so the train is built again from the pulses actually
      // written.
      const float half = LpcPulseTrain(q, bestGrid, bestMode, train);
      LpcExcite(w, at, lag, gain, scales[bestScale] * half, train);
      for (int i = 0; i < kLpcSub; ++i) {
        const float y = LpcSynthSample(aset[phase(n0 + i)], hist, w[at + i]);
        // The padding of the last frame is synthesised too but not kept, leaving exactly n
        // samples.
        if (f * kLpcFrame + size_t(n0 + i) < n) clip.rebuilt.push_back(y);
      }
    }
    std::copy(knew, knew + kLpcOrder, kcur);
    // The newest kLpcHistory excitation values become the past that the next frame's lags reach
    // into.
    std::copy(w + kLpcFrame, w + kLpcFrame + kLpcHistory, excHist);
  }
  clip.bytes = std::move(out.bytes());
  return clip;
}

// The block is a zero byte, half, n in four bytes low first, then one byte per segment. Both half
// and the splice offset must fit a byte, and half must not be 0, as it sets the divisor.
std::vector<uint8_t> StretchBlock(const int16_t *pcm, size_t n, int half) {
  const size_t seg = size_t(2 * half);
  const size_t segments = (n + seg - 1) / seg;
  std::vector<uint8_t> b = {0, uint8_t(half), uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  auto at = [&](size_t i) { return i < n ? double(pcm[i]) : 0.0; };
  for (size_t s = 0; s < segments; ++s) {
    // The longest splice at which the segment matches the sound L later
    // nearly as well as anywhere: a whole number of periods, so the
    // cross-fade does not beat, and as long as can be, so the widest range
    // of factors is reached.
    std::vector<double> score(size_t(half) + 1);
    double top = -2;
    for (int o = 0; o <= half; ++o) {
      const size_t l = size_t(half + o);
      double c = 0, e0 = 0, e1 = 0;
      for (size_t j = 0; j < seg; ++j) {
        const double u = at(s * seg + j), v = at(s * seg + j + l);
        c += u * v;
        e0 += u * u;
        e1 += v * v;
      }
      score[size_t(o)] = e0 > 0 && e1 > 0 ? c / std::sqrt(e0 * e1) : 0;
      top = std::max(top, score[size_t(o)]);
    }
    // Searching down from the longest, 0.95 at offset 80 beats 0.96 at 30. In a silent segment all
    // scores are 0 and half is kept.
    int best = half;
    while (best > 0 && score[size_t(best)] < top - 0.02) --best;
    b.push_back(uint8_t(best));
  }
  return b;
}

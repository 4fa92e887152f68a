// The LPC codec's tables and the arithmetic its decoder and the data tool's
// encoder must do alike: the reflection-coefficient tables, the pulse codes
// of the two coder states, the half-band interpolator and the synthesis
// filter. Shared so that what the encoder hears is what the player plays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kLpcFrame = 432;
inline constexpr int kLpcSub = 108;
inline constexpr int kLpcPulses = 54;
inline constexpr int kLpcOrder = 12;
inline constexpr int kLpcHistory = 324;

// Reflection coefficients 1..4 (6-bit indices): 0, then sine-spaced from
// -0.9968 to 0.9968 so the steep first coefficients keep their detail.
inline constexpr float kLpcTableA[64] = {
    0.000000f,  -0.996800f, -0.995521f, -0.991686f, -0.985305f, -0.976395f, -0.964979f, -0.951086f,
    -0.934751f, -0.916017f, -0.894932f, -0.871549f, -0.845929f, -0.818137f, -0.788245f, -0.756330f,
    -0.722473f, -0.686762f, -0.649288f, -0.610147f, -0.569440f, -0.527271f, -0.483749f, -0.438985f,
    -0.393094f, -0.346194f, -0.298405f, -0.249850f, -0.200654f, -0.150943f, -0.100845f, -0.050487f,
    0.000000f,  0.050487f,  0.100845f,  0.150943f,  0.200654f,  0.249850f,  0.298405f,  0.346194f,
    0.393094f,  0.438985f,  0.483749f,  0.527271f,  0.569440f,  0.610147f,  0.649288f,  0.686762f,
    0.722473f,  0.756330f,  0.788245f,  0.818137f,  0.845929f,  0.871549f,  0.894932f,  0.916017f,
    0.934751f,  0.951086f,  0.964979f,  0.976395f,  0.985305f,  0.991686f,  0.995521f,  0.996800f};
// Reflection coefficients 5..12 (5-bit indices), evenly spaced.
inline constexpr float kLpcTableB[32] = {
    -0.750200f, -0.702632f, -0.655065f, -0.607497f, -0.559929f, -0.512361f, -0.464794f, -0.417226f,
    -0.369658f, -0.322090f, -0.274523f, -0.226955f, -0.179387f, -0.131819f, -0.084252f, -0.036684f,
    0.010884f,  0.058452f,  0.106019f,  0.153587f,  0.201155f,  0.248723f,  0.296290f,  0.343858f,
    0.391426f,  0.438994f,  0.486561f,  0.534129f,  0.581697f,  0.629265f,  0.676832f,  0.724400f};

// The half-band interpolator's taps at distances 1, 3 and 5.
inline constexpr float kLpcHalfBand[3] = {0.59738594f, -0.11459156f, 0.01803268f};

// ---- pulse codes --------------------------------------------------------------------------

enum LpcSymbolKind : uint8_t { kLpcValue, kLpcEscape, kLpcRun };
struct LpcSymbol {
  uint8_t next;  // the coder state after it
  uint8_t bits;
  float value;
  LpcSymbolKind kind;
};
// State 0 codes zeros and small pulses; a run of zeros moves to state 1,
// where the pulse that ends the run is likely.
inline constexpr LpcSymbol kLpcSymbols[29] = {
    {0, 8, 0, kLpcEscape},  {0, 6, 0, kLpcEscape},  {1, 8, 0, kLpcRun},      {1, 7, 0, kLpcRun},
    {0, 2, 0.0f, kLpcValue}, {0, 2, -1.0f, kLpcValue}, {0, 2, 1.0f, kLpcValue}, {0, 4, -2.0f, kLpcValue},
    {0, 4, 2.0f, kLpcValue}, {0, 5, -3.0f, kLpcValue}, {0, 5, 3.0f, kLpcValue}, {1, 7, 0.0f, kLpcValue},
    {0, 2, -1.0f, kLpcValue}, {0, 2, 1.0f, kLpcValue}, {0, 4, -2.0f, kLpcValue}, {0, 4, 2.0f, kLpcValue},
    {0, 4, -3.0f, kLpcValue}, {0, 4, 3.0f, kLpcValue}, {0, 5, -4.0f, kLpcValue}, {0, 5, 4.0f, kLpcValue},
    {0, 6, -4.0f, kLpcValue}, {0, 6, 4.0f, kLpcValue}, {0, 7, -5.0f, kLpcValue}, {0, 7, 5.0f, kLpcValue},
    {0, 8, -6.0f, kLpcValue}, {0, 8, 6.0f, kLpcValue}, {0, 6, -5.0f, kLpcValue}, {0, 6, 5.0f, kLpcValue},
    {0, 3, 0.0f, kLpcValue}};

// The code of each symbol in its state, bits in stream order.
struct LpcCode {
  uint8_t state, symbol;
  const char *bits;
};
inline constexpr LpcCode kLpcCodes[] = {
    {0, 4, "00"},         {0, 5, "01"},         {0, 6, "10"},         {0, 7, "1100"},       {0, 8, "1101"},
    {0, 9, "11100"},      {0, 10, "11101"},     {0, 20, "111100"},    {0, 21, "111101"},    {0, 22, "1111100"},
    {0, 23, "1111101"},   {0, 24, "11111100"},  {0, 25, "11111101"},  {0, 0, "11111110"},   {0, 2, "11111111"},
    {1, 12, "00"},        {1, 13, "01"},        {1, 28, "100"},       {1, 14, "1010"},      {1, 15, "1011"},
    {1, 16, "1100"},      {1, 17, "1101"},      {1, 18, "11100"},     {1, 19, "11101"},     {1, 26, "111100"},
    {1, 27, "111101"},    {1, 1, "111110"},     {1, 3, "1111110"},    {1, 11, "1111111"}};

// The pulse decoding table: the symbol of the next 8 bits (the first bit in
// the lowest place) in each state.
inline constexpr std::array<std::array<uint8_t, 256>, 2> kLpcPulseTable = [] {
  std::array<std::array<uint8_t, 256>, 2> t{};
  for (const LpcCode &c : kLpcCodes) {
    int len = 0, code = 0;
    for (; c.bits[len]; ++len) code |= (c.bits[len] == '1') << len;
    for (int rest = 0; rest < (1 << (8 - len)); ++rest) t[c.state][std::size_t(code | rest << len)] = c.symbol;
  }
  return t;
}();

// ---- the arithmetic both sides share ----------------------------------------------------

// Direct-form coefficients of the synthesis filter from reflection
// coefficients (the step-up recursion): y = e - sum a[i] y[n-1-i].
inline void LpcStepUp(const float k[kLpcOrder], float a[kLpcOrder]) {
  float prev[kLpcOrder];
  for (int m = 0; m < kLpcOrder; ++m) {
    for (int i = 0; i < m; ++i) prev[i] = a[i];
    for (int i = 0; i < m; ++i) a[i] = prev[i] + k[m] * prev[m - 1 - i];
    a[m] = k[m];
  }
}

// One output sample; hist holds the last 12 outputs, newest first.
inline float LpcSynthSample(const float a[kLpcOrder], float hist[kLpcOrder], float e) {
  float y = e;
  for (int i = 0; i < kLpcOrder; ++i) y -= a[i] * hist[i];
  for (int i = kLpcOrder - 1; i > 0; --i) hist[i] = hist[i - 1];
  hist[0] = y;
  return y;
}

// The frame's synthesis: the reflection coefficients k move to knew in four
// steps, one per 12 samples, then hold for the remaining 396.
inline void LpcSynthFrame(float k[kLpcOrder], const float knew[kLpcOrder], float hist[kLpcOrder],
                          const float *exc, float *out) {
  float step[kLpcOrder], a[kLpcOrder];
  for (int i = 0; i < kLpcOrder; ++i) step[i] = (knew[i] - k[i]) / 4.0f;
  int n = 0;
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < kLpcOrder; ++i) k[i] += step[i];
    if (s == 3)
      for (int i = 0; i < kLpcOrder; ++i) k[i] = knew[i];
    LpcStepUp(k, a);
    const int end = s < 3 ? n + 12 : kLpcFrame;
    for (; n < end; ++n) out[n] = LpcSynthSample(a, hist, exc[n]);
  }
}

// The excitation scales of a stream header.
inline void LpcScales(int g, int q, float scales[64]) {
  scales[0] = float(g + 1) * 8.0f;
  const float f = 1.04f + 0.001f * float(q);
  for (int i = 1; i < 64; ++i) scales[i] = scales[i - 1] * f;
}

// The pulse train of a sub-frame: pulses at grid, grid + 2, ...; in mode 0
// the other places are interpolated from them and the scale is halved.
inline float LpcPulseTrain(const float pulses[kLpcPulses], int grid, int mode, float train[kLpcSub]) {
  for (int i = 0; i < kLpcSub; ++i) train[i] = 0.0f;
  for (int j = 0; j < kLpcPulses; ++j) train[grid + 2 * j] = pulses[j];
  if (mode != 0) return 1.0f;
  auto at = [&](int i) { return i >= 0 && i < kLpcSub ? train[i] : 0.0f; };
  for (int i = 1 - grid; i < kLpcSub; i += 2)
    train[i] = kLpcHalfBand[0] * (at(i - 1) + at(i + 1)) + kLpcHalfBand[1] * (at(i - 3) + at(i + 3)) +
               kLpcHalfBand[2] * (at(i - 5) + at(i + 5));
  return 0.5f;
}

// A sub-frame's excitation into w[at .. at + 108), where w holds the
// earlier excitation before at: gain G of the sample lag places earlier
// (none at lag 0) plus the scaled pulse train.
inline void LpcExcite(float *w, int at, int lag, int gain, float scale, const float train[kLpcSub]) {
  const float g = float(gain) / 15.0f;
  for (int i = 0; i < kLpcSub; ++i) {
    const float past = lag > 0 ? w[at + i - lag] : 0.0f;
    w[at + i] = g * past + scale * train[i];
  }
}

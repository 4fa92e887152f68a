// The inner loops the processor variants supply: the mix-add, the 16-bit
// decoder and the 16-bit output. The SSE set does the same arithmetic in the
// same order four samples at a time, so both give the same samples.
#include <algorithm>
#include <cstring>

#include "audio/mixer/mix_internal.h"
#include "audio/snd_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void MixAddPlain(float *out, const float *in, int n, float g) {
  for (int i = 0; i < n; ++i) out[i] += in[i] * g;
}

// Rounds to the nearest integer (halves to even) the way the float adder
// does: 1.5 × 2^23 pushes the fraction out of the mantissa.
inline int16_t ToInt16(float x) {
  x = std::clamp(x, -32768.0f, 32767.0f);
  const float shifted = x + 12582912.0f;
  int32_t bits;
  std::memcpy(&bits, &shifted, 4);
  return int16_t((bits & 0x7FFFFF) - 0x400000);
}

void ToInt16Plain(const float *in, int n, int16_t *out, int stride) {
  for (int i = 0; i < n; ++i) out[i * stride] = ToInt16(in[i]);
}

const MixKernels kPlain = {MixAddPlain, SNDDEC_pcm16, ToInt16Plain, false, "plain"};

#if defined(__SSE2__)
void MixAddSse(float *out, const float *in, int n, float g) {
  const __m128 gain = _mm_set1_ps(g);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128 a = _mm_loadu_ps(out + i), b = _mm_loadu_ps(out + i + 4);
    a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(in + i), gain));
    b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(in + i + 4), gain));
    _mm_storeu_ps(out + i, a);
    _mm_storeu_ps(out + i + 4, b);
  }
  for (; i < n; ++i) out[i] += in[i] * g;
}

void Pcm16Sse(const uint8_t *src, uint32_t samples, float *out) {
  uint32_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * i));
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
    _mm_storeu_ps(out + i, _mm_cvtepi32_ps(lo));
    _mm_storeu_ps(out + i + 4, _mm_cvtepi32_ps(hi));
  }
  if (i < samples) SNDDEC_pcm16(src + 2 * i, samples - i, out + i);
}

void ToInt16Sse(const float *in, int n, int16_t *out, int stride) {
  const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
  int i = 0;
  if (stride == 1) {
    for (; i + 8 <= n; i += 8) {
      // Round-to-nearest-even conversion, as the adder trick rounds.
      const __m128i a = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i), lo), hi));
      const __m128i b = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i + 4), lo), hi));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(a, b));
    }
  }
  ToInt16Plain(in + i, n - i, out + i * stride, stride);
}

const MixKernels kSse = {MixAddSse, Pcm16Sse, ToInt16Sse, false, "sse"};
#endif

}  // namespace

const MixKernels &MIXI_plainkernels() { return kPlain; }

const MixKernels *MIXI_ssekernels() {
#if defined(__SSE2__)
  return &kSse;
#else
  return nullptr;
#endif
}

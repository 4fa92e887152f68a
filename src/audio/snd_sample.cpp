// Sample forms: the representation numbers, splitting two-channel data
// stored interleaved, the PCM and ADPCM decoders and the conversion into a
// 16-bit buffer.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "audio/snd_internal.h"

namespace {

constexpr float kCoef1[4] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
constexpr float kCoef2[4] = {0.0f, 0.0f, -0.8125f, -0.859375f};

// Scratch of n bytes: from the library's heap while the library runs and it
// fits, else from the system, so a long sample can still be split.
class Scratch {
 public:
  explicit Scratch(uint32_t n) {
    if (gSnd.created && uint64_t(n) + 16 <= SNDMEMI_room()) {
      heap_ = static_cast<uint8_t *>(SNDMEMI_alloc(n));
    } else {
      own_ = std::make_unique<uint8_t[]>(n);
    }
  }
  ~Scratch() {
    if (heap_) SNDMEMI_free(heap_);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  uint8_t *get() { return heap_ ? heap_ : own_.get(); }

 private:
  uint8_t *heap_ = nullptr;
  std::unique_ptr<uint8_t[]> own_;
};

// Splits size bytes of byte-wise interleaved nibbles into the two halves.
void SplitNibbles(uint8_t *data, uint32_t half) {
  Scratch tmp(half);
  uint8_t *ch1 = tmp.get();
  for (uint32_t j = 0; j < half; ++j) {
    const uint8_t a = data[2 * j], b = data[2 * j + 1];
    ch1[j] = uint8_t((a & 0xF0) | (b >> 4));
    data[j] = uint8_t((a << 4) | (b & 0x0F));  // j <= 2j: already read
  }
  std::memcpy(data + half, ch1, half);
}

// Splits frames of two width-byte samples into two halves.
void SplitFrames(uint8_t *data, uint32_t frames, uint32_t width) {
  const uint32_t half = frames * width;
  Scratch tmp(half);
  uint8_t *ch1 = tmp.get();
  for (uint32_t j = 0; j < frames; ++j) {
    std::memcpy(ch1 + j * width, data + (2 * j + 1) * width, width);
    std::memmove(data + j * width, data + 2 * j * width, width);
  }
  std::memcpy(data + half, ch1, half);
}

}  // namespace

int iSNDgetsamplerep(int compression, int bits) {
  switch (compression) {
    case 0:
      return bits == 16 ? 0 : bits == 8 ? 2 : -1;
    case 5:
      return 6;
    case 7:
      return 3;
    case 9:
      return 4;
    default:
      return -1;
  }
}

uint64_t iSNDchannelbytes(int rep, uint32_t length) {
  switch (rep) {
    case 3:
    case 10:
      return (uint64_t(length) + 27) / 28 * 15;
    case 0:
    case 7:
    case 8:
      return uint64_t(length) * 2;
    default:
      return length;
  }
}

void SNDDRV_deinterleave(uint8_t *data, uint32_t samples, int rep) {
  switch (rep) {
    case 0:
      SplitFrames(data, samples, 2);
      break;
    case 2:
      SplitFrames(data, samples, 1);
      break;
    case 3:
      SplitNibbles(data, uint32_t(iSNDchannelbytes(3, samples)));
      break;
    default:
      SND_ABORT("SNDDRV_deinterleave - UNSUPPORTED SAMPLE FORMAT.\n");
  }
}

int32_t SNDSTRMI_deinterleave(uint8_t *data, uint32_t frames, int channels, int rep) {
  if (rep == 3 || rep == 10) {
    const uint32_t blocks = uint32_t(iSNDchannelbytes(3, frames));
    if (channels == 1) {
      std::memmove(data + 4, data + 8, blocks);
    } else {
      // Both start states lead: keep channel 1's while channel 0's block
      // is laid out, then put it at the head of the second half.
      uint8_t state1[4];
      std::memcpy(state1, data + 4, 4);
      std::memmove(data + 4, data + 8, 2 * blocks);
      SplitNibbles(data + 4, blocks);
      std::memmove(data + 4 + blocks + 4, data + 4 + blocks, blocks);
      std::memcpy(data + 4 + blocks, state1, 4);
    }
    return int32_t(blocks + 4);
  }
  if (channels == 1) return 0;
  const uint32_t width = (rep == 0 || rep == 8) ? 2 : 1;
  SplitFrames(data, frames, width);
  return int32_t(frames * width);
}

void SNDDEC_pcm16(const uint8_t *src, uint32_t samples, float *out) {
  for (uint32_t i = 0; i < samples; ++i) out[i] = float(int16_t(uint16_t(src[2 * i] | src[2 * i + 1] << 8)));
}

void SNDDEC_pcm8(const uint8_t *src, uint32_t samples, float *out) {
  static const auto table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = float(int8_t(uint8_t(i)) * 256);
    return t;
  }();
  for (uint32_t i = 0; i < samples; ++i) out[i] = table[src[i]];
}

void SNDDEC_adpcm(const uint8_t *src, uint32_t blocks, float *out, float prev[2]) {
  static const auto dequant = [] {
    std::array<std::array<float, 16>, 13> t{};
    for (int s = 0; s < 13; ++s)
      for (int c = 0; c < 16; ++c) t[s][c] = float(((c ^ 8) - 8) * 4096) / float(1 << s);
    return t;
  }();
  for (uint32_t b = 0; b < blocks; ++b, src += 15, out += 28) {
    const int f = src[0] >> 4, s = src[0] & 15;
    if (f > 3 || s > 12) {
      // No writer makes such a block: it stays silent rather than reading
      // past the filter and step tables.
      std::fill(out, out + 28, 0.0f);
      prev[0] = prev[1] = 0.0f;
      continue;
    }
    const float c1 = kCoef1[f], c2 = kCoef2[f];
    for (int k = 0; k < 28; ++k) {
      const uint8_t byte = src[1 + k / 2];
      const int code = (k & 1) ? (byte & 15) : (byte >> 4);
      const float x = dequant[s][code] + c1 * prev[0] + c2 * prev[1];
      prev[1] = prev[0];
      prev[0] = x;
      out[k] = x;
    }
  }
}

void SNDDRV_convertsample(const uint8_t *src, int srcrep, int32_t loopstart, int32_t loopend, uint32_t samples,
                          int16_t *dst, int dstrep) {
  const uint32_t blocks = (samples + 27) / 28;
  const uint64_t bytes = uint64_t(blocks) * 28 * 4 + 20000;
  Scratch tmp(uint32_t(std::min<uint64_t>(bytes, UINT32_MAX)));
  auto *f = reinterpret_cast<float *>(tmp.get());
  switch (srcrep) {
    case 0:
    case 8:
      SNDDEC_pcm16(src, samples, f);
      break;
    case 2:
    case 9:
      SNDDEC_pcm8(src, samples, f);
      break;
    case 3:
    case 10: {
      float prev[2] = {0, 0};
      SNDDEC_adpcm(src, blocks, f, prev);
      break;
    }
    default:
      SND_ABORT("SNDDRV_convertsample - CAN'T HANDLE srcsamplerep %i\n", srcrep);
  }
  uint32_t first = 0, count = samples;
  if (loopend > 0) {
    first = uint32_t(std::max(loopstart, 0));
    count = uint32_t(loopend) >= first ? uint32_t(loopend) - first + 1 : 0;
    count = std::min(count, samples > first ? samples - first : 0);
  }
  if (dstrep != 8) SND_ABORT("SNDDRV_convertsample - CAN'T HANDLE dstsamplerep %i\n", dstrep);
  for (uint32_t i = 0; i < count; ++i)
    dst[i] = int16_t(std::clamp(f[first + i], -32768.0f, 32767.0f));
}

// The LPC encoder: 12 reflection coefficients per 432-sample frame and a
// pulse excitation chosen against what the decoder will rebuild, so that the
// encoder knows the exact sound it wrote. And the time-stretch blocks: the
// splice point of every segment where the sound best matches itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct LpcClip {
  std::vector<uint8_t> bytes;  // a stream header, then the frames
  std::vector<float> rebuilt;  // what the decoder makes of them, n samples
};
LpcClip LpcEncode(const int16_t *pcm, size_t n);

// A time-stretch block for n samples in segments of 2 × half frames.
std::vector<uint8_t> StretchBlock(const int16_t *pcm, size_t n, int half);

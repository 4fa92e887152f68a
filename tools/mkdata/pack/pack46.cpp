// Packer for method 0x46: byte-pair substitution. The most frequent pair of
// neighbours is replaced by a byte value the data never use, over and over
// (pairs of codes nest), while that still saves bytes. One more unused value
// is the escape: escape + b writes b as it is (for data bytes equal to the
// escape), escape + 0 ends the data.
//
// Header: 0x46 0xFB, unpacked size (3 bytes), escape, pair count, then
// (code, first, second) per pair, then the coded bytes.
#include <algorithm>
#include <array>
#include <vector>

#include "pack/pack.h"

std::vector<uint8_t> PackType46(std::span<const uint8_t> input) {
  const size_t n = input.size();
  if (n > 0xFFFFFF) {
    return {};
  }
  std::array<size_t, 256> count{};
  for (const uint8_t b : input) ++count[b];

  // Neither the escape nor a code may be 0: escape + 0 is the end.
  std::vector<uint8_t> free;
  for (int v = 1; v < 256; ++v) {
    if (count[v] == 0) free.push_back(static_cast<uint8_t>(v));
  }
  uint8_t escape = 0;
  if (!free.empty()) {
    escape = free.back();
    free.pop_back();
  } else {
    escape = static_cast<uint8_t>(std::min_element(count.begin() + 1, count.end()) - count.begin());
  }

  std::vector<uint8_t> seq(input.begin(), input.end());
  std::vector<std::array<uint8_t, 3>> pairs;
  std::vector<uint32_t> pairCount(65536);
  while (!free.empty() && pairs.size() < 255) {
    std::fill(pairCount.begin(), pairCount.end(), 0);
    for (size_t i = 0; i + 1 < seq.size(); ++i) {
      ++pairCount[(size_t{seq[i]} << 8) | seq[i + 1]];
    }
    const auto best = std::max_element(pairCount.begin(), pairCount.end());
    // A pair costs three table bytes; each use saves one.
    if (*best < 4) break;
    const size_t pair = static_cast<size_t>(best - pairCount.begin());
    const uint8_t a = static_cast<uint8_t>(pair >> 8), b = static_cast<uint8_t>(pair);
    const uint8_t code = free.back();
    free.pop_back();
    size_t out = 0;
    size_t uses = 0;
    for (size_t i = 0; i < seq.size();) {
      if (i + 1 < seq.size() && seq[i] == a && seq[i + 1] == b) {
        seq[out++] = code;
        i += 2;
        ++uses;
      } else {
        seq[out++] = seq[i++];
      }
    }
    seq.resize(out);
    pairs.push_back({code, a, b});
    if (uses < 4) break;  // overlapping runs were counted twice; stop here
  }

  std::vector<uint8_t> out{0x46,
                           0xFB,
                           static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(n),
                           escape,
                           static_cast<uint8_t>(pairs.size())};
  for (const auto &p : pairs) out.insert(out.end(), p.begin(), p.end());
  out.reserve(out.size() + seq.size() + 2);
  for (const uint8_t c : seq) {
    if (c == escape) out.push_back(escape);
    out.push_back(c);
  }
  out.push_back(escape);
  out.push_back(0);
  return out;
}

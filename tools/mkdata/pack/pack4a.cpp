// Packer for method 0x4A. Control byte c, n = c & 0x3F (at most 63):
//   00: n literal bytes follow
//   01: a new fill byte follows; n copies of it
//   10: n copies of the current fill byte (0 at the start)
//   11: a byte h, then n - 1 bytes sharing h's high nibble, their low
//       nibbles two to a byte (high nibble first)
// Each control stands for n output bytes.
#include <algorithm>
#include <vector>

#include "pack/pack.h"

namespace {

constexpr size_t kMaxCount = 63;

size_t RunLength(std::span<const uint8_t> d, size_t i) {
  size_t r = 1;
  while (i + r < d.size() && d[i + r] == d[i] && r < kMaxCount) ++r;
  return r;
}

size_t NibbleLength(std::span<const uint8_t> d, size_t i) {
  size_t r = 1;
  while (i + r < d.size() && (d[i + r] & 0xF0) == (d[i] & 0xF0) && r < kMaxCount) ++r;
  return r;
}

}  // namespace

std::vector<uint8_t> PackType4a(std::span<const uint8_t> data) {
  const size_t n = data.size();
  if (n > 0xFFFFFF) {
    return {};
  }
  std::vector<uint8_t> out{0x4A, 0xFB, static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  uint8_t fill = 0;
  size_t literalsFrom = 0;
  auto flush = [&](size_t to) {
    while (literalsFrom < to) {
      const size_t k = std::min(kMaxCount, to - literalsFrom);
      out.push_back(static_cast<uint8_t>(k));
      out.insert(out.end(), data.begin() + literalsFrom, data.begin() + literalsFrom + k);
      literalsFrom += k;
    }
  };
  size_t i = 0;
  while (i < n) {
    const size_t run = RunLength(data, i);
    if (run >= 3 || (run == 2 && data[i] == fill)) {
      flush(i);
      if (data[i] == fill) {
        out.push_back(static_cast<uint8_t>(0x80 | run));
      } else {
        fill = data[i];
        out.push_back(static_cast<uint8_t>(0x40 | run));
        out.push_back(fill);
      }
      i += run;
      literalsFrom = i;
      continue;
    }
    const size_t group = NibbleLength(data, i);
    if (group >= 4) {
      flush(i);
      out.push_back(static_cast<uint8_t>(0xC0 | group));
      out.push_back(data[i]);
      for (size_t k = 1; k < group; k += 2) {
        const uint8_t hi = data[i + k] & 0x0F;
        const uint8_t lo = k + 1 < group ? (data[i + k + 1] & 0x0F) : 0;
        out.push_back(static_cast<uint8_t>((hi << 4) | lo));
      }
      i += group;
      literalsFrom = i;
      continue;
    }
    ++i;
  }
  flush(n);
  return out;
}

std::vector<uint8_t> PackData(uint8_t method, std::span<const uint8_t> data) {
  switch (method) {
    case 0x10:
      return PackType10(data);
    case 0x30:
      return PackType30(data, 0);
    case 0x32:
      return PackType30(data, 1);
    case 0x34:
      return PackType30(data, 2);
    case 0x46:
      return PackType46(data);
    case 0x4A:
      return PackType4a(data);
    default:
      return {};
  }
}

// Packer for method 0x10: greedy LZ77 over hash chains.
//
// Commands (b0 first):
//   0xxxxxxx  2 bytes: 0-3 literals, copy 3-10 bytes from 1-1024 back
//   10xxxxxx  3 bytes: 0-3 literals, copy 4-67 bytes from 1-16384 back
//   110xxxxx  4 bytes: 0-3 literals, copy 5-1028 bytes from 1-131072 back
//   111xxxxx  below 0xFC: 4-112 literals (a multiple of 4)
//   111111ll  0-3 literals, then the end
#include <algorithm>
#include <vector>

#include "pack/pack.h"

namespace {

constexpr size_t kWindow = 131072;
constexpr size_t kMaxLength = 1028;
constexpr size_t kHashBits = 16;
constexpr int kChainDepth = 48;

uint32_t Hash3(const uint8_t *p) {
  const uint32_t v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

bool Usable(size_t length, size_t distance) {
  return (length >= 3 && distance <= 1024) || (length >= 4 && distance <= 16384) ||
         (length >= 5 && distance <= kWindow);
}

class Writer {
 public:
  explicit Writer(std::vector<uint8_t> &out) : out_(out) {}

  // Literal runs of multiples of 4 until at most 3 literals are pending.
  void FlushRuns(const uint8_t *data, size_t &from, size_t to) {
    while (to - from > 3) {
      const size_t n = std::min<size_t>(112, (to - from) & ~size_t{3});
      out_.push_back(static_cast<uint8_t>(0xE0 | ((n - 4) >> 2)));
      out_.insert(out_.end(), data + from, data + from + n);
      from += n;
    }
  }

  void Copy(const uint8_t *literals, size_t lit, size_t length, size_t distance) {
    const size_t d = distance - 1;
    if (length <= 10 && distance <= 1024) {
      out_.push_back(static_cast<uint8_t>(((d >> 8) << 5) | ((length - 3) << 2) | lit));
      out_.push_back(static_cast<uint8_t>(d));
    } else if (length >= 4 && length <= 67 && distance <= 16384) {
      out_.push_back(static_cast<uint8_t>(0x80 | (length - 4)));
      out_.push_back(static_cast<uint8_t>((lit << 6) | (d >> 8)));
      out_.push_back(static_cast<uint8_t>(d));
    } else {
      const size_t l = length - 5;
      out_.push_back(static_cast<uint8_t>(0xC0 | ((d >> 16) << 4) | ((l >> 8) << 2) | lit));
      out_.push_back(static_cast<uint8_t>(d >> 8));
      out_.push_back(static_cast<uint8_t>(d));
      out_.push_back(static_cast<uint8_t>(l));
    }
    out_.insert(out_.end(), literals, literals + lit);
  }

 private:
  std::vector<uint8_t> &out_;
};

}  // namespace

std::vector<uint8_t> PackType10(std::span<const uint8_t> input) {
  const size_t n = input.size();
  if (n > 0xFFFFFF) {
    return {};
  }
  const uint8_t *data = input.data();
  std::vector<uint8_t> out{0x10, 0xFB, static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  out.reserve(n / 2 + 64);
  Writer w(out);

  // Positions fit 24 bits; the chain table is no longer than the input, so
  // the many small images the data tool packs do not each fill a whole
  // window's table.
  const size_t window = std::min(kWindow, std::max<size_t>(n, 1));
  std::vector<int32_t> head(size_t{1} << kHashBits, -1);
  std::vector<int32_t> prev(window, -1);
  auto insert = [&](size_t i) {
    if (i + 3 > n) return;
    const uint32_t h = Hash3(data + i);
    prev[i % window] = head[h];
    head[h] = static_cast<int32_t>(i);
  };

  size_t pending = 0;  // first literal not yet written
  size_t i = 0;
  while (i < n) {
    size_t bestLength = 0;
    size_t bestDistance = 0;
    if (i + 3 <= n) {
      const size_t limit = std::min(kMaxLength, n - i);
      int32_t candidate = head[Hash3(data + i)];
      for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
        const size_t c = static_cast<size_t>(candidate);
        const size_t distance = i - c;
        if (distance > kWindow) break;
        size_t length = 0;
        while (length < limit && data[c + length] == data[i + length]) ++length;
        if (length > bestLength && Usable(length, distance)) {
          bestLength = length;
          bestDistance = distance;
          if (length == limit) break;
        }
        const int32_t next = prev[c % window];
        if (next >= candidate) break;  // slot reused by a newer position
        candidate = next;
      }
    }
    if (bestLength == 0) {
      insert(i);
      ++i;
      continue;
    }
    w.FlushRuns(data, pending, i);
    w.Copy(data + pending, i - pending, bestLength, bestDistance);
    for (size_t k = 0; k < bestLength; ++k) insert(i + k);
    i += bestLength;
    pending = i;
  }
  w.FlushRuns(data, pending, n);
  out.push_back(static_cast<uint8_t>(0xFC | (n - pending)));
  out.insert(out.end(), data + pending, data + n);
  return out;
}

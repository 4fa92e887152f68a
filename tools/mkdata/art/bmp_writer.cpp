#include "art/bmp_writer.h"

#include <algorithm>
#include <cmath>

namespace {

void Put(std::vector<uint8_t> &b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// One row of RLE8: repeated runs, absolute runs of 3 or more differing
// bytes, then the end-of-line escape.
void RunRow(std::vector<uint8_t> &out, const std::vector<uint8_t> &row) {
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && row[i + run] == row[i] && run < 255) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    size_t lit = 1;
    while (i + lit < row.size() && lit < 255 && !(i + lit + 1 < row.size() && row[i + lit] == row[i + lit + 1]))
      ++lit;
    if (lit < 3) {
      for (size_t k = 0; k < lit; ++k) out.insert(out.end(), {1, row[i + k]});
    } else {
      out.insert(out.end(), {0, uint8_t(lit)});
      out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + lit));
      if (lit & 1) out.push_back(0);
    }
    i += lit;
  }
  out.insert(out.end(), {0, 0});
}

}  // namespace

std::vector<uint8_t> WriteBmp(const BmpSpec &s) {
  const bool core = s.header == 12;
  const uint32_t colours = s.bits <= 8 ? uint32_t(s.palette.size()) : 0;
  const uint32_t entry = core ? 3 : 4;
  const bool masksAfter = s.header == 40 && s.bitFields;
  const uint32_t offBits = 14 + uint32_t(s.header) + (masksAfter ? 12 : 0) + colours * entry;
  std::vector<uint8_t> b = {'B', 'M'};
  Put(b, 0, 4);  // file size, set below
  Put(b, 0, 4);
  Put(b, offBits, 4);
  Put(b, uint32_t(s.header), 4);
  if (core) {
    Put(b, uint32_t(s.width), 2);
    Put(b, uint32_t(s.height), 2);
    Put(b, 1, 2);
    Put(b, uint32_t(s.bits), 2);
  } else {
    Put(b, uint32_t(s.width), 4);
    Put(b, uint32_t(s.topDown ? -s.height : s.height), 4);
    Put(b, 1, 2);
    Put(b, uint32_t(s.bits), 2);
    Put(b, s.rle ? 1 : s.bitFields ? 3 : 0, 4);
    Put(b, 0, 4);  // image size, set below
    Put(b, 2835, 4);
    Put(b, 2835, 4);
    Put(b, colours, 4);
    Put(b, 0, 4);
    if (s.header == 108 || masksAfter) {
      Put(b, s.redMask, 4);
      Put(b, s.greenMask, 4);
      Put(b, s.blueMask, 4);
    }
    if (s.header == 108) {
      Put(b, s.alphaMask, 4);
      Put(b, 0x73524742, 4);  // "sRGB"
      b.resize(14 + 108, 0);  // end points and gamma
    }
  }
  for (uint32_t c : s.palette) Put(b, c, int(entry));
  const size_t start = b.size();
  for (int r = 0; r < s.height; ++r) {
    const int y = s.topDown ? r : s.height - 1 - r;
    const uint32_t *row = s.pixels.data() + size_t(y) * s.width;
    if (s.rle) {
      RunRow(b, std::vector<uint8_t>(row, row + s.width));
      continue;
    }
    const size_t rowStart = b.size();
    for (int x = 0; x < s.width; ++x) Put(b, row[x], s.bits / 8);
    while ((b.size() - rowStart) % 4) b.push_back(0);
  }
  if (s.rle) b.insert(b.end(), {0, 1});
  Set32(b, 2, uint32_t(b.size()));
  if (!core) Set32(b, 34, uint32_t(b.size() - start));
  return b;
}

std::vector<uint8_t> AlphaMaskBmp() {
  BmpSpec s;
  s.width = s.height = 105;
  s.bits = 8;
  for (uint32_t i = 0; i < 256; ++i) s.palette.push_back(i << 16 | i << 8 | i);
  // A rounded rectangle: opaque inside, a soft edge, 0 at the corners.
  for (int y = 0; y < 105; ++y)
    for (int x = 0; x < 105; ++x) {
      const double dx = std::max(0.0, std::abs(x - 52.0) - 32.0), dy = std::max(0.0, std::abs(y - 52.0) - 32.0);
      const double d = std::sqrt(dx * dx + dy * dy);
      s.pixels.push_back(d >= 20 ? 0u : d <= 10 ? 255u : uint32_t(255 * (20 - d) / 10));
    }
  return WriteBmp(s);
}

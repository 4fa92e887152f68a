/*
 * Builds BMP files in memory from a BmpSpec, and the sample pictures that go with them. WriteBmp
 * appends the headers, the colour table and the rows in file order, then goes back to fill in the
 * sizes, which are known only at the end. Run-length coded rows pass through RunRow, which appends
 * to the same buffer. The alpha mask and the sample set only fill in specs and call WriteBmp; each
 * sample also carries the colours a reader should get, worked out from the picture and not from
 * the bytes.
 */
#include "art/bmp_writer.h"

#include <algorithm>
#include <cmath>

namespace {

// Appends the low bytes of v, lowest first: 0x1234 in 2 bytes gives 34 12. Higher bytes are
// dropped.
void Put(std::vector<uint8_t> &b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Overwrites in place, so all four bytes must already exist.
void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// One row of RLE8 or RLE4: repeated runs, absolute runs of 3 or more
// differing values, then the end-of-line escape. With skip >= 0, pixels of
// that index are left out through the offset escape (a row of nothing else
// moves one row up with it; a skip to the row's end is the end of line).
void RunRow(std::vector<uint8_t> &out, const std::vector<uint8_t> &row, int bits, int skip) {
  // An encoded RLE4 run alternates between the two halves of its byte, so one colour goes in both:
  // 5 becomes 0x55.
  auto value = [&](uint8_t v) { return bits == 4 ? uint8_t(v << 4 | v) : v; };
  size_t i = 0;
  const size_t n = row.size();
  // The escape moves 0 right and 1 row on. An end of line after it would move a second row, hence
  // the early return.
  if (skip >= 0 && std::all_of(row.begin(), row.end(), [&](uint8_t v) { return v == skip; })) {
    out.insert(out.end(), {0, 2, 0, 1});
    return;
  }
  while (i < n) {
    if (skip >= 0 && row[i] == skip) {
      size_t gap = 1;
      while (i + gap < n && row[i + gap] == skip && gap < 255) ++gap;
      // A gap that reaches the row's end needs no offset, since the end of line below moves on
      // anyway.
      if (i + gap == n) break;
      out.insert(out.end(), {0, 2, uint8_t(gap), 0});
      i += gap;
      continue;
    }
    // The count is one byte, so 300 equal pixels become runs of 255 and 45.
    size_t run = 1;
    while (i + run < n && row[i + run] == row[i] && run < 255) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(run));
      out.push_back(value(row[i]));
      i += run;
      continue;
    }
    // Collects pixels until a repeat or a skipped pixel begins. In 8 bits, the row 1 2 3 4 4 gives
    // 0 3 1 2 3 0, then 2 4, then 0 0.
    size_t lit = 1;
    while (i + lit < n && lit < 255 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1]) &&
           !(skip >= 0 && row[i + lit] == skip))
      ++lit;
    // After a zero byte, 0, 1 and 2 are escape codes, so one or two pixels cannot form an absolute
    // run and go out as runs of length 1.
    if (lit < 3) {
      for (size_t k = 0; k < lit; ++k) out.insert(out.end(), {1, value(row[i + k])});
    } else {
      out.insert(out.end(), {0, uint8_t(lit)});
      const size_t start = out.size();
      for (size_t k = 0; k < lit; ++k) {
        if (bits == 8)
          out.push_back(row[i + k]);
        else if (k % 2 == 0)
          out.push_back(uint8_t(row[i + k] << 4));
        else
          out.back() |= row[i + k];
      }
      // Absolute data must fill whole 16-bit words: five RLE4 pixels take 3 bytes and one of
      // padding.
      if ((out.size() - start) & 1) out.push_back(0);
    }
    i += lit;
  }
  out.insert(out.end(), {0, 0});
}

}  // namespace

std::vector<uint8_t> WriteBmp(const BmpSpec &s) {
  const bool core = s.header == 12;
  // The 12-byte header has no field for this count, so its palette must hold all 1 << bits
  // entries.
  const uint32_t colours = s.bits <= 8 ? uint32_t(s.palette.size()) : 0;
  const uint32_t entry = core ? 3 : 4;
  // The larger headers hold the masks inside themselves; after a 40-byte header they are 12 extra
  // bytes that move the pixels back.
  const bool masksAfter = s.header == 40 && s.bitFields;
  // For 8 bits with 256 colours: 14 + 40 + 1024 = 1078, or 14 + 12 + 768 = 794 with the 12-byte
  // header.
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
    Put(b, s.rle ? (s.bits == 4 ? 2 : 1) : s.bitFields ? 3 : 0, 4);
    Put(b, 0, 4);  // image size, set below
    Put(b, 2835, 4);
    Put(b, 2835, 4);
    Put(b, colours, 4);
    Put(b, 0, 4);
    if (s.header >= 108 || masksAfter) {
      Put(b, s.redMask, 4);
      Put(b, s.greenMask, 4);
      Put(b, s.blueMask, 4);
    }
    if (s.header >= 108) {
      Put(b, s.alphaMask, 4);
      Put(b, 0x73524742, 4);  // "sRGB"
      // Extends the buffer to the header's full length, 122 bytes with the file header, so the
      // colour table starts where offBits assumes.
      b.resize(14 + 108, 0);  // end points and gamma
    }
    if (s.header == 124) {
      Put(b, 4, 4);  // rendering intent: pictures
      b.resize(14 + 124, 0);  // no colour profile
    }
  }
  // Lowest byte first turns 0xAARRGGBB into blue, green, red; 3-byte entries lose the top byte.
  // Above 8 bits the palette must be empty, as offBits counts no entries then.
  for (uint32_t c : s.palette) Put(b, c, int(entry));
  const size_t start = b.size();
  for (int r = 0; r < s.height; ++r) {
    // Pixels are held top row first, so a bottom-up file of 5 rows begins with row 4.
    const int y = s.topDown ? r : s.height - 1 - r;
    const uint32_t *row = s.pixels.data() + size_t(y) * s.width;
    if (s.rle) {
      RunRow(b, std::vector<uint8_t>(row, row + s.width), s.bits, s.skipIndex);
      continue;
    }
    // Rows are padded to 4 bytes from their own start, because the headers need not end on a
    // multiple of 4.
    const size_t rowStart = b.size();
    if (s.bits < 8) {
      // Pixels packed from the high bits of each byte.
      const int perByte = 8 / s.bits;
      for (int x = 0; x < s.width; ++x) {
        if (x % perByte == 0) b.push_back(0);
        // With 4 bits, pixel 0 shifts by 4 and pixel 1 by 0. The mask keeps an oversized index out
        // of its neighbours.
        b.back() |= uint8_t((row[x] & ((1u << s.bits) - 1)) << (8 - s.bits * (x % perByte + 1)));
      }
    } else {
      for (int x = 0; x < s.width; ++x) Put(b, row[x], s.bits / 8);
    }
    while ((b.size() - rowStart) % 4) b.push_back(0);
  }
  if (s.rle) b.insert(b.end(), {0, 1});
  Set32(b, 2, uint32_t(b.size()));
  // The 12-byte header has no image size, and offset 34 would fall in its colour table or pixels.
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
      // Distance is measured from the square 20 to 84. At x = 0 dx is 20, giving alpha 0; a
      // distance of 15 gives 127.
      const double dx = std::max(0.0, std::abs(x - 52.0) - 32.0), dy = std::max(0.0, std::abs(y - 52.0) - 32.0);
      const double d = std::sqrt(dx * dx + dy * dy);
      s.pixels.push_back(d >= 20 ? 0u : d <= 10 ? 255u : uint32_t(255 * (20 - d) / 10));
    }
  return WriteBmp(s);
}

std::vector<BmpSample> BmpSampleSet() {
  // A width of 13 needs row padding at every depth used here: 2, 7, 13 and 39 bytes.
  constexpr int kWidth = 13, kHeight = 5;
  // Colours of the picture: a gradient with a diagonal, so rows and columns
  // cannot be swapped or mirrored unnoticed.
  auto colour = [](int x, int y) { return uint32_t(20 * x) << 16 | uint32_t(50 * y) << 8 | uint32_t((x + y) % 2 ? 200 : 30); };
  auto index = [](int x, int y, int colours) { return uint32_t((x + 3 * y + (x == y ? 5 : 0)) % colours); };
  auto paletteOf = [](int colours) {
    std::vector<uint32_t> p;
    for (int i = 0; i < colours; ++i)
      p.push_back(uint32_t(i * 255 / std::max(colours - 1, 1)) << 16 | uint32_t((i * 97) % 256) << 8 | uint32_t(255 - i));
    return p;
  };
  std::vector<BmpSample> set;
  auto add = [&](const std::string &name, int bits, int header, bool topDown, bool rle, int skip = -1) {
    BmpSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.bits = bits;
    s.header = header;
    s.topDown = topDown;
    s.rle = rle;
    s.skipIndex = skip;
    BmpSample sample{name, {}, kWidth, kHeight, {}};
    if (bits <= 8) s.palette = paletteOf(1 << bits);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (bits <= 8) {
          const uint32_t i = index(x, y, 1 << bits);
          s.pixels.push_back(i);
          // A skipped pixel is never written by the file, so its expected value is 0 and not its
          // palette colour.
          sample.argb.push_back(int(i) == skip ? 0u : 0xFF000000u | s.palette[i]);
        } else {
          s.pixels.push_back(colour(x, y));
          sample.argb.push_back(0xFF000000u | colour(x, y));
        }
      }
    sample.bytes = WriteBmp(s);
    set.push_back(std::move(sample));
  };
  // The 12-byte header comes only bottom-up, as it has no sign to mark the other order.
  for (int bits : {1, 4, 8, 24}) {
    const std::string b = std::to_string(bits);
    add("bmp" + b + "os2.bmp", bits, 12, false, false);
    add("bmp" + b + "win.bmp", bits, 40, false, false);
    add("bmp" + b + "wintop.bmp", bits, 40, true, false);
    add("bmp" + b + "v4.bmp", bits, 108, false, false);
    add("bmp" + b + "v5.bmp", bits, 124, false, false);
    add("bmp" + b + "v5top.bmp", bits, 124, true, false);
  }
  for (int bits : {4, 8}) {
    const std::string b = std::to_string(bits);
    add("bmp" + b + "rle.bmp", bits, 40, false, true);
    add("bmp" + b + "rlev5.bmp", bits, 124, false, true);
    // Index 1 is skipped. In the 8-bit file row 0 is 5, 1, 2 to 12: a single pixel, an offset of
    // 1, then an absolute run of 11 with padding.
    add("bmp" + b + "rleskip.bmp", bits, 40, false, true, 1);
  }
  return set;
}

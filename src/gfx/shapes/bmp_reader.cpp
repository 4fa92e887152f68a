// BMP reader.
#include "gfx/shapes/bmp_reader.h"

#include <bit>
#include <cstring>

#include "gfx/cora/shape.h"
#include "gfx/shapes/shape_file.h"

namespace {

// The loaded mask picture (one conversion at a time, main thread only).
JW_Handle sMask = 0;

constexpr uint32_t kMaskPixels = 1078;  // 14 + 40 + 256 x 4
constexpr uint32_t kMaskPitch = 108;    // 105 rounded up to whole words
constexpr uint32_t kMaskBytes = kMaskPixels + kMaskPitch * (kBmpMaskSize - 1) + kBmpMaskSize;

enum HeaderKind { kPlain = 0, kCore = 1, kV4 = 2, kBitFields = 3 };

// Bounded little-endian reads over the file's bytes.
struct Bytes {
  const uint8_t *p;
  uint32_t size;
  bool has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  uint32_t u16(uint32_t at) const { return p[at] | uint32_t(p[at + 1]) << 8; }
  uint32_t u32(uint32_t at) const { return u16(at) | u16(at + 2) << 16; }
};

struct Masks {
  uint32_t red, green, blue, alpha;
};

// Shift and width of a channel mask: the trailing zero bits, and the one
// bits above them.
int MaskShift(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
int MaskBits(uint32_t mask) { return mask ? std::countr_one(mask >> MaskShift(mask)) : 0; }

uint32_t Channel(uint32_t word, uint32_t mask) {
  const int bits = MaskBits(mask);
  if (bits == 0) return 0;
  const uint64_t v = (word & mask) >> MaskShift(mask);
  const uint64_t top = (uint64_t{1} << bits) - 1;
  return uint32_t((v * 255 + (uint64_t{1} << (bits - 1))) / top);
}

struct Decoder {
  Bytes file;
  int width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  uint32_t compression = 0;
  bool runs = false;  // run-length coded: RLE4, RLE8 or RLE24
  HeaderKind kind = kPlain;
  Masks masks{};
  uint8_t table[256][4] = {};  // blue, green, red, alpha
  uint32_t pos = 0;            // read position in the pixel data
  uint8_t *out = nullptr;      // the output pixels

  void put(int x, int y, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    uint8_t *px = out + (size_t(y) * width + x) * 4;
    px[0] = b;
    px[1] = g;
    px[2] = r;
    px[3] = a;
  }
  void putIndex(int x, int y, uint8_t i) { put(x, y, table[i][0], table[i][1], table[i][2], 255); }
  // The output row of the n-th stored row.
  int OutRow(int n) const { return topDown ? n : height - 1 - n; }

  bool Row(int y);
  bool Runs();
};

bool Decoder::Row(int y) {
  const int stored = bits == 15 ? 16 : bits;
  const uint64_t rowBytes = (uint64_t(width) * stored + 31) / 32 * 4;
  if (!file.has(pos, rowBytes)) return false;
  const uint8_t *row = file.p + pos;
  pos += uint32_t(rowBytes);
  switch (bits) {
    case 1:
      for (int x = 0; x < width; ++x) putIndex(x, y, (row[x / 8] >> (7 - x % 8)) & 1);
      break;
    case 4:
      for (int x = 0; x < width; ++x) putIndex(x, y, x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
      break;
    case 8:
      for (int x = 0; x < width; ++x) putIndex(x, y, row[x]);
      break;
    case 24:
      for (int x = 0; x < width; ++x) put(x, y, row[3 * x], row[3 * x + 1], row[3 * x + 2], 255);
      break;
    default: {  // 15, 16 and 32 bits
      const int step = bits == 32 ? 4 : 2;
      const uint8_t *end = file.p + file.size;
      for (int x = 0; x < width; ++x) {
        // Each pixel is read as a 32-bit word; at the file's end only the
        // bytes that are there.
        const uint8_t *at = row + size_t(x) * step;
        uint32_t word = 0;
        for (int i = 0; i < 4 && at + i < end; ++i) word |= uint32_t(at[i]) << (8 * i);
        put(x, y, uint8_t(Channel(word, masks.blue)), uint8_t(Channel(word, masks.green)),
            uint8_t(Channel(word, masks.red)), masks.alpha ? uint8_t(Channel(word, masks.alpha)) : 255);
      }
      break;
    }
  }
  return true;
}

// The whole run-length coded picture. A run or literal past its row's end is
// cut there; the offset escape moves right and up (rows further on in the
// file) and leaves what it skips transparent; the end escape leaves the rows
// not reached transparent. Data that stop before every row has ended are
// refused.
bool Decoder::Runs() {
  int x = 0, n = 0;  // column and stored row
  auto pixel = [&](uint32_t at, uint32_t i) {
    if (x < width && n < height) {
      const int y = OutRow(n);
      if (bits == 24)
        put(x, y, file.p[at], file.p[at + 1], file.p[at + 2], 255);
      else if (bits == 4)
        putIndex(x, y, i % 2 ? file.p[at] & 15 : file.p[at] >> 4);
      else
        putIndex(x, y, file.p[at]);
    }
    ++x;
  };
  const uint32_t pixelBytes = bits == 24 ? 3 : 1;
  while (n < height) {
    if (!file.has(pos, 2)) return false;
    const uint32_t count = file.p[pos], second = file.p[pos + 1];
    pos += 2;
    if (count > 0) {
      // A run repeats one value (RLE4: two alternating indices).
      uint32_t at = pos - 1;
      if (bits == 24) {
        if (!file.has(pos - 1, 3)) return false;
        pos += 2;
      }
      for (uint32_t i = 0; i < count && x < width; ++i) pixel(at, i);
      continue;
    }
    if (second == 0) {  // end of the row
      x = 0;
      ++n;
    } else if (second == 1) {  // end of the picture
      return true;
    } else if (second == 2) {  // offset: right, then rows up
      if (!file.has(pos, 2)) return false;
      x += file.p[pos];
      n += file.p[pos + 1];
      pos += 2;
    } else {  // a literal of `second` values, padded to a whole word
      const uint32_t bytes = bits == 4 ? (second + 3) / 4 * 2 : (second * pixelBytes + 1) / 2 * 2;
      if (!file.has(pos, bytes)) return false;
      for (uint32_t i = 0; i < second; ++i)
        pixel(bits == 4 ? pos + i / 2 : pos + i * pixelBytes, i);
      pos += bytes;
    }
  }
  return true;
}

void ApplyMask(uint8_t *pixels, int width, int height, const uint8_t *mask) {
  for (int i = 0; i < height; ++i) {
    const uint8_t *maskRow = mask + kMaskPixels + size_t(kBmpMaskSize * i / height) * kMaskPitch;
    uint8_t *row = pixels + size_t(height - 1 - i) * width * 4;
    for (int x = 0; x < width; ++x) row[4 * x + 3] = maskRow[kBmpMaskSize * x / width];
  }
}

JW_Handle Decode(const Bytes &file) {
  if (file.size < 26 || file.p[0] != 'B' || file.p[1] != 'M') return 0;
  Decoder d;
  d.file = file;
  const uint32_t headerSize = file.u32(14);
  if (headerSize != 12 && file.size < 54) return 0;
  uint32_t coloursUsed = 0;
  int64_t height;
  if (headerSize == 12) {
    d.kind = kCore;
    d.width = int(file.u16(18));
    height = file.u16(20);
    d.bits = int(file.u16(24));
  } else {
    d.width = int32_t(file.u32(18));
    height = int32_t(file.u32(22));
    d.bits = int(file.u16(28));
    d.compression = file.u32(30);
    coloursUsed = file.u32(46);
    // The 108- and 124-byte headers carry all four masks themselves.
    d.kind = headerSize == 108 || headerSize == 124 ? kV4 : d.compression == 3 ? kBitFields : kPlain;
  }
  // A negative height marks rows stored top first.
  d.topDown = height < 0;
  if (height < 0) height = -height;
  d.height = int(height);
  if (d.width <= 0 || d.width > SHAPE_MAXWIDTH || height <= 0 || height > SHAPE_MAXHEIGHT) return 0;
  if (d.bits == 0) d.bits = 8;
  // The depths and codings that are read; anything else (JPEG or PNG
  // inside, unknown depths) is refused rather than shown as nothing.
  switch (d.bits) {
    case 1: if (d.compression != 0) return 0; break;
    case 4: if (d.compression != 0 && d.compression != 2) return 0; break;
    case 8: if (d.compression != 0 && d.compression != 1) return 0; break;
    case 16: case 32: if (d.compression != 0 && d.compression != 3) return 0; break;
    case 24: if (d.compression != 0 && d.compression != 1 && d.compression != 4) return 0; break;
    default: return 0;
  }
  d.runs = d.compression != 0 && d.compression != 3;

  if (d.bits > 8) {
    if (d.compression == 3) {
      if (!file.has(54, 16)) return 0;
      d.masks = {file.u32(54), file.u32(58), file.u32(62), 0};
      if (d.bits == 32 && d.kind == kV4) d.masks.alpha = file.u32(66);
    } else if (d.bits == 32) {
      d.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    } else {
      if (d.bits == 16) d.bits = 15;
      d.masks = {0x7C00, 0x3E0, 0x1F, 0};
    }
  }
  uint32_t colours = 0;
  if (d.bits <= 8) {
    colours = coloursUsed ? coloursUsed : 1u << d.bits;
    if (colours > 256) colours = 256;
    const uint32_t entry = d.kind == kCore ? 3 : 4;
    const uint64_t at = 14 + uint64_t(headerSize);
    if (!file.has(at, uint64_t(colours) * entry)) return 0;
    bool anyAlpha = false;
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t *e = file.p + at + i * entry;
      std::memcpy(d.table[i], e, entry);
      if (entry == 4 && e[3]) anyAlpha = true;
    }
    if (entry == 4 && !anyAlpha)
      for (uint32_t i = 0; i < colours; ++i) d.table[i][3] = 255;
  }

  uint32_t offset = file.u32(10);
  if (offset == 0) {
    const uint32_t table = d.bits > 8 ? 0 : colours;
    switch (d.kind) {
      case kCore: offset = 26 + 3 * table; break;
      case kV4: offset = 14 + headerSize; break;
      case kBitFields: offset = 66; break;
      default: offset = 54 + 4 * table; break;
    }
  }
  d.pos = offset;
  // The pixel data must be in the file before anything is made: every row
  // of an uncompressed picture, and for run lengths at least one run (a
  // count and a value) per 255 pixels of every row, so a few bytes cannot
  // ask for a picture of hundreds of megabytes.
  if (!d.runs) {
    const int stored = d.bits == 15 ? 16 : d.bits;
    if (!file.has(offset, (uint64_t(d.width) * stored + 31) / 32 * 4 * uint64_t(d.height))) return 0;
  } else {
    const uint64_t run = d.bits == 24 ? 4 : 2;
    if (!file.has(offset, (uint64_t(d.width) + 254) / 255 * run * uint64_t(d.height))) return 0;
  }

  const uint64_t bytes = SHAPE_HEADERSIZE + uint64_t(4) * d.width * d.height;
  JW_Handle shape = JW_MemNewHandle(uint32_t(bytes), 24);
  auto *s = shape ? static_cast<SHAPE *>(JW_MemLockHandle(shape)) : nullptr;
  if (s == nullptr) {
    if (shape) JW_MemDisposeHandle(shape);
    return 0;
  }
  std::memset(s->b, 0, SHAPE_HEADERSIZE);  // the pixels of a new block read as zero
  s->settype(SHAPE_TYPE_8888);
  s->setwidth(d.width);
  s->setheight(d.height);
  d.out = s->data();
  bool ok = true;
  if (d.runs)
    ok = d.Runs();
  else
    for (int r = 0; r < d.height && ok; ++r) ok = d.Row(d.OutRow(r));
  if (!ok) {
    JW_MemUnlockHandle(shape);
    JW_MemDisposeHandle(shape);
    return 0;
  }
  if (sMask != 0 && JW_MemGetHandleSize(sMask) >= kMaskBytes) {
    if (const auto *mask = static_cast<const uint8_t *>(JW_MemLockHandle(sMask))) {
      ApplyMask(d.out, d.width, d.height, mask);
      JW_MemUnlockHandle(sMask);
    }
  }
  JW_MemUnlockHandle(shape);
  return shape;
}

}  // namespace

JW_Handle BmpDecode(JW_Handle file) {
  if (file == 0) return 0;
  const auto *p = static_cast<const uint8_t *>(JW_MemLockHandle(file));
  JW_Handle shape = p ? Decode(Bytes{p, JW_MemGetHandleSize(file)}) : 0;
  if (p) JW_MemUnlockHandle(file);
  JW_MemDisposeHandle(file);
  return shape;
}

JW_Handle LoadBmpShape(JW_FileSpec *archive, const char *name, uint32_t handleFlags, const char *maskName) {
  if (maskName && sMask == 0) sMask = LoadWholeFile(archive, maskName, 0);
  JW_Handle shape = BmpDecode(LoadWholeFile(archive, name, handleFlags));
  if (sMask) JW_MemDisposeHandle(sMask);
  sMask = 0;
  return shape;
}

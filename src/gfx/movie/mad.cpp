/*
 * Decodes movie frames and still pictures, built from 16 x 16 macroblocks, into 32-bit words that
 * each hold two luma samples and one chroma pair. For a movie, MadFrameStart prepares the state
 * and MadDecodeFrame walks the macroblocks in rows, taking blocks from the bit stream or from the
 * reference frame. For a picture, UnpackDctChunk first expands the codes to 16-bit symbols and
 * then decodes those in columns. Both paths share the code tables, the bit reader, the inverse
 * transform and MadPackRow. The reader holds the only stream position, so blocks must be decoded
 * in coded order.
 */
#include "gfx/movie/mad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "gfx/cora/gfx_report.h"
#include "sys/cora/cora_print.h"
#include "sys/jw/jw_mem.h"

// Set by UnpackDctChunk as soon as it has read the header, so they also hold the size of a picture
// that is then refused.
int32_t gDctWidth = 0, gDctHeight = 0;

// The decoders write whole macroblocks, so a width such as 24 has to be refused: its second
// macroblock would run past the row.
bool MadSizeValid(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width % 16 == 0 && height % 16 == 0 && width <= kMadMaxWidth &&
         height <= kMadMaxHeight;
}

// ---- tables ---------------------------------------------------------------------------

const MadCode kMadCodes[kMadCodeCount] = {
    {0x3, 2, 0, 1},    {0x3, 3, 1, 1},    {0x4, 4, 0, 2},    {0x5, 4, 2, 1},    {0x5, 5, 0, 3},    {0x7, 5, 3, 1},
    {0x6, 5, 4, 1},    {0x6, 6, 1, 2},    {0x7, 6, 5, 1},    {0x5, 6, 6, 1},    {0x4, 6, 7, 1},    {0x6, 7, 0, 4},
    {0x4, 7, 2, 2},    {0x7, 7, 8, 1},    {0x5, 7, 9, 1},    {0x26, 8, 0, 5},   {0x21, 8, 0, 6},   {0x25, 8, 1, 3},
    {0x24, 8, 3, 2},   {0x27, 8, 10, 1},  {0x23, 8, 11, 1},  {0x22, 8, 12, 1},  {0x20, 8, 13, 1},  {0xA, 10, 0, 7},
    {0xC, 10, 1, 4},   {0xB, 10, 2, 3},   {0xF, 10, 4, 2},   {0x9, 10, 5, 2},   {0xE, 10, 14, 1},  {0xD, 10, 15, 1},
    {0x8, 10, 16, 1},  {0x1D, 12, 0, 8},  {0x18, 12, 0, 9},  {0x13, 12, 0, 10}, {0x10, 12, 0, 11}, {0x1B, 12, 1, 5},
    {0x14, 12, 2, 4},  {0x1C, 12, 3, 3},  {0x12, 12, 4, 3},  {0x1E, 12, 6, 2},  {0x15, 12, 7, 2},  {0x11, 12, 8, 2},
    {0x1F, 12, 17, 1}, {0x1A, 12, 18, 1}, {0x19, 12, 19, 1}, {0x17, 12, 20, 1}, {0x16, 12, 21, 1}, {0x1A, 13, 0, 12},
    {0x19, 13, 0, 13}, {0x18, 13, 0, 14}, {0x17, 13, 0, 15}, {0x16, 13, 1, 6},  {0x15, 13, 1, 7},  {0x14, 13, 2, 5},
    {0x13, 13, 3, 4},  {0x12, 13, 5, 3},  {0x11, 13, 9, 2},  {0x10, 13, 10, 2}, {0x1F, 13, 22, 1}, {0x1E, 13, 23, 1},
    {0x1D, 13, 24, 1}, {0x1C, 13, 25, 1}, {0x1B, 13, 26, 1}, {0x1F, 14, 0, 16}, {0x1E, 14, 0, 17}, {0x1D, 14, 0, 18},
    {0x1C, 14, 0, 19}, {0x1B, 14, 0, 20}, {0x1A, 14, 0, 21}, {0x19, 14, 0, 22}, {0x18, 14, 0, 23}, {0x17, 14, 0, 24},
    {0x16, 14, 0, 25}, {0x15, 14, 0, 26}, {0x14, 14, 0, 27}, {0x13, 14, 0, 28}, {0x12, 14, 0, 29}, {0x11, 14, 0, 30},
    {0x10, 14, 0, 31}, {0x18, 15, 0, 32}, {0x17, 15, 0, 33}, {0x16, 15, 0, 34}, {0x15, 15, 0, 35}, {0x14, 15, 0, 36},
    {0x13, 15, 0, 37}, {0x12, 15, 0, 38}, {0x11, 15, 0, 39}, {0x10, 15, 0, 40}, {0x1F, 15, 1, 8},  {0x1E, 15, 1, 9},
    {0x1D, 15, 1, 10}, {0x1C, 15, 1, 11}, {0x1B, 15, 1, 12}, {0x1A, 15, 1, 13}, {0x19, 15, 1, 14}, {0x13, 16, 1, 15},
    {0x12, 16, 1, 16}, {0x11, 16, 1, 17}, {0x10, 16, 1, 18}, {0x14, 16, 6, 3},  {0x1A, 16, 11, 2}, {0x19, 16, 12, 2},
    {0x18, 16, 13, 2}, {0x17, 16, 14, 2}, {0x16, 16, 15, 2}, {0x15, 16, 16, 2}, {0x1F, 16, 27, 1}, {0x1E, 16, 28, 1},
    {0x1D, 16, 29, 1}, {0x1C, 16, 30, 1}, {0x1B, 16, 31, 1},
};

// Maps the coded position to the index in a block, low frequencies first. Blocks are stored
// transposed, with the row as horizontal frequency, so the second coefficient goes to index 8; the
// first pass of MadInverseDct turns them back.
const uint8_t kMadScan[64] = {0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 26, 19, 12, 5,  6,
                              13, 20, 27, 34, 41, 48, 56, 49, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58,
                              51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};

// Step sizes, coarser towards high frequencies. They are indexed by place in the block, like the q
// built from them, and not by coded position.
const uint8_t kMadBaseQuant[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                   19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                   22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                   26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

namespace {


// Lookup entries: bits 0-7 the bits to consume (or the kind), 16-21 the run,
// 22-31 the level as a signed 10-bit number.
enum : uint32_t { kKindLong = 16, kKindEscape = 32, kKindEnd = 48, kKindInvalid = 64 };

// Real bit counts reach 11 at most, so they cannot be mistaken for the kinds, which start at 16.
// The level sits in the top bits so that an arithmetic shift right by 22 restores its sign.
constexpr uint32_t Entry(uint32_t bits, uint32_t run, int32_t level) {
  return bits | (run << 16) | ((static_cast<uint32_t>(level) & 0x3FF) << 22);
}

// First table by the top 9 bits; codes that begin with six zeros go on in
// the second table by the 11 bits after them.
struct CodeTables {
  uint32_t first[512];
  uint32_t second[2048];
  CodeTables() {
    // Patterns that no code claims stay invalid, which lets ReadCode reject them.
    std::fill(std::begin(first), std::end(first), uint32_t{kKindInvalid});
    std::fill(std::begin(second), std::end(second), uint32_t{kKindInvalid});
    for (uint32_t i = 0; i < 512; ++i) {
      // The marks go by the leading bits of the index: six for the long prefix and the escape, two
      // for the end code. ReadCode consumes the same numbers of bits.
      if ((i >> 3) == 0) first[i] = kKindLong;
      if ((i >> 3) == kMadEscapeCode) first[i] = kKindEscape;
      if ((i >> 7) == kMadEndCode) first[i] = kKindEnd;
    }
    for (const MadCode &c : kMadCodes) {
      const uint32_t bits = c.bits + 1u;  // with the sign
      for (uint32_t sign = 0; sign < 2; ++sign) {
        const uint32_t code = (static_cast<uint32_t>(c.code) << 1) | sign;
        const int32_t level = sign ? -int32_t{c.level} : int32_t{c.level};
        if (bits <= 9) {
          const uint32_t shift = 9 - bits;
          // Every index that begins with the code gets its entry. Code 011 with sign 0 is 0110,
          // which leaves 5 free bits and fills entries 192 to 223.
          for (uint32_t k = 0; k < (1u << shift); ++k) first[(code << shift) | k] = Entry(bits, c.run, level);
        } else {
          // The six leading zeros are already consumed when the second table is used, so the entry
          // counts only the rest. A 10-bit code plus sign leaves 5 bits and fills 64 entries; the
          // longest, 17 bits with the sign, fills one.
          const uint32_t rest = bits - 6;
          const uint32_t shift = 11 - rest;
          for (uint32_t k = 0; k < (1u << shift); ++k)
            second[((code & ((1u << rest) - 1)) << shift) | k] = Entry(rest, c.run, level);
        }
      }
    }
  }
};

const CodeTables &Tables() {
  // Built on the first call and shared by all later ones.
  static const CodeTables tables;
  return tables;
}

// Far beyond any sample (127 << 16), small enough that no step of the
// transform overflows on damaged data.
constexpr int32_t kEntryLimit = 1 << 28;

// Takes 64 bits so that a product can be formed in full before it is cut to the limit.
int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kEntryLimit, kEntryLimit)); }

struct ClampTable {
  uint8_t v[256] = {};
  constexpr ClampTable() {
    for (int i = 0; i < 256; ++i) {
      // The index is the integer byte of a sample, read as signed. Values are held to -64..63 and
      // moved to 0..127: index 0 gives 64, and index 200, meaning -56, gives 8.
      const int s = i < 128 ? i : i - 256;
      v[i] = static_cast<uint8_t>(std::min(std::max(s, -64), 63) + 64);
    }
  }
};
constexpr ClampTable kClamp;

uint16_t Word16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The result of one code: run and level, or the end / a failure.
enum class Code { kCoefficient, kEnd, kBad };

// Reads one run/level code; escapes hand their 16-bit payload to `escape`.
template <typename Escape>
Code ReadCode(MadBits &bits, int32_t &run, int32_t &level, Escape escape) {
  const CodeTables &t = Tables();
  // Peeking does not move the reader; how many bits to consume is known only after the lookup.
  uint32_t e = t.first[MadBitsPeek(bits, 9)];
  const uint32_t kind = e & 0xFF;
  if (kind == kKindEnd) {
    MadBitsConsume(bits, 2);
    return bits.overrun ? Code::kBad : Code::kEnd;
  }
  if (kind == kKindEscape) {
    MadBitsConsume(bits, 6);
    // Movies and pictures pack run and level in a different order in the 16 bits, so the caller's
    // function takes them apart.
    escape(MadBitsPeek(bits, 16), run, level);
    MadBitsConsume(bits, 16);
    return bits.overrun ? Code::kBad : Code::kCoefficient;
  }
  if (kind == kKindLong) {
    MadBitsConsume(bits, 6);
    e = t.second[MadBitsPeek(bits, 11)];
    if ((e & 0xFF) == kKindInvalid) return Code::kBad;
  } else if (kind == kKindInvalid) {
    return Code::kBad;
  }
  run = static_cast<int32_t>((e >> 16) & 63);
  level = static_cast<int32_t>(e) >> 22;
  MadBitsConsume(bits, static_cast<int32_t>(e & 0xFF));
  // Past the end the reader supplies zeros, which can still look like a code, so the overrun flag
  // has the last word.
  return bits.overrun ? Code::kBad : Code::kCoefficient;
}

// Flipping the sign bit and subtracting its weight extends the sign: 0x3FF becomes -1 and 0x200
// becomes -512.
int32_t SignExtend10(uint32_t v) { return static_cast<int32_t>((v & 0x3FF) ^ 0x200) - 0x200; }

}  // namespace


void MadBuildQ(int32_t q[64], int32_t scale, bool picture) {
  // The first coefficient ignores scale. A movie's base step of 8 gives exactly four times the
  // prescale here, while a picture uses the prescale alone.
  q[0] = picture ? kMadPrescale[0]
                 : static_cast<int32_t>(((int64_t{kMadBaseQuant[0]} << 15) * kMadPrescale[0] + 32768) >> 16);
  for (int i = 1; i < 64; ++i) {
    // Amounts to base step times scale times prescale over 16, rounded to nearest. Folding the
    // transform's scale factors into q spares Idct1 those multiplications.
    const int64_t v = ((int64_t{kMadBaseQuant[i]} * scale) << 12) * kMadPrescale[i];
    q[i] = Saturate((v + 32768) >> 16);
  }
}

// ---- bit reader -------------------------------------------------------------------------

void MadBitsStart(MadBits &bits, const uint8_t *data, size_t size) {
  // The reader refills two bytes at a time, so an odd last byte is dropped. The data is not copied
  // and must stay valid while bits are read.
  size &= ~size_t{1};
  bits = MadBits{};
  bits.next = data;
  bits.end = data + size;
  bits.left = static_cast<int64_t>(size) * 8;
  for (int i = 0; i < 2; ++i) {
    uint32_t w = 0;
    if (bits.next < bits.end) {
      w = Word16(bits.next);
      bits.next += 2;
    }
    // The first word fills the upper half of the window and the second the lower half, because
    // bits are taken from the top.
    bits.window |= w << (16 - 16 * i);
  }
  bits.count = 32;
}

void MadBitsConsume(MadBits &bits, int32_t n) {
  // Shifting a 32-bit value by 32 is undefined in C++, hence the separate case.
  bits.window = n >= 32 ? 0 : bits.window << n;
  bits.count -= n;
  bits.left -= n;
  // Only left counts the real bits, because count also includes the zeros that pad the window
  // after the end.
  if (bits.left < 0) bits.overrun = true;
  // Keeps at least 16 bits ready, the largest amount a caller peeks at. If 11 bits remain, the new
  // word is shifted by 5 to sit directly below them and count becomes 27.
  while (bits.count < 16) {
    uint32_t w = 0;
    if (bits.next < bits.end) {
      w = Word16(bits.next);
      bits.next += 2;
    }
    bits.window |= w << (16 - bits.count);
    bits.count += 16;
  }
}

int32_t MadReadValue(MadBits &bits) {
  if (MadBitsPeek(bits, 1) == 0) {
    MadBitsConsume(bits, 1);
    return 0;
  }
  // The long form is a 1, a sign bit and four value bits, covering 1..16 and -16..-1. Thus 100000
  // is 1, 110000 is -16 and 111111 is -1; zero has the one-bit form.
  const uint32_t v = MadBitsPeek(bits, 6);
  MadBitsConsume(bits, 6);
  const int32_t b = static_cast<int32_t>(v & 15);
  return (v & 16) ? b - 16 : b + 1;
}

// ---- blocks ------------------------------------------------------------------------------

uint8_t MadClampSample(int32_t entry) { return kClamp.v[(static_cast<uint32_t>(entry) >> 16) & 0xFF]; }

int32_t unpackcoefs(MadBits &bits, const int32_t q[64], int32_t block[64]) {
  // The first coefficient is a plain signed byte, outside the run/level codes. The function
  // returns the position after the last coefficient, so 1 means a flat block, and -1 marks damaged
  // data.
  block[0] = static_cast<int8_t>(MadBitsPeek(bits, 8)) * q[0];
  MadBitsConsume(bits, 8);
  std::fill(block + 1, block + 64, 0);
  int32_t p = 1;
  for (;;) {
    int32_t run = 0, level = 0;
    const Code c = ReadCode(bits, run, level, [](uint32_t payload, int32_t &r, int32_t &l) {
      l = SignExtend10(payload >> 6);
      r = static_cast<int32_t>(payload & 63);
    });
    if (c == Code::kEnd) return p;
    if (c == Code::kBad) return -1;
    // The run skips coefficients that stay zero. At position 1 a run of 2 puts the level at
    // position 3, index 2 of the block, and leaves p at 4.
    p += run;
    // Tested before the scan table is read. After the last place p is 64, so only the end code can
    // follow.
    if (p > 63) return -1;
    const int idx = kMadScan[p];
    block[idx] = Saturate(int64_t{level} * q[idx]);
    ++p;
  }
}

void MadFillDC(int32_t value, int32_t *out, int32_t stride) {
  for (int r = 0; r < 8; ++r) std::fill(out + r * stride, out + r * stride + 8, value);
}

namespace {

constexpr int64_t kHalfRoot2 = 0x5A82799A;  // sqrt(2) / 2, 31 fraction bits

// The product fits 64 bits: Idct1 passes sums of at most four values limited to 2^28, so it stays
// within 2^61.
int64_t MulHalfRoot2(int64_t x) { return (x * kHalfRoot2) >> 31; }
int64_t Mul(int64_t x, double c) { return std::llround(static_cast<double>(x) * c); }

// One dimension of the inverse: the transposed flow graph of the AAN
// forward transform, taking prescaled coefficients to samples.
void Idct1(const int64_t e[8], int64_t d[8]) {
  // The odd inputs produce gt4 to gt7 and the even ones gt0 to gt3. Sums and differences of the
  // two halves then give mirrored outputs, such as d[0] and d[7].
  const int64_t gz13 = e[5] + e[3], gz2 = e[5] - e[3];
  const int64_t gz11 = e[1] + e[7], gz4 = e[1] - e[7];
  int64_t gt7 = gz11 + gz13;
  const int64_t gz3 = gz11 - gz13;
  const int64_t gb11 = MulHalfRoot2(gz3);
  const int64_t z5 = Mul(gz2 + gz4, 0.3826834);
  const int64_t gb10 = Mul(gz2, 0.5411961) + z5;
  const int64_t gb12 = Mul(gz4, 1.3065630) - z5;
  const int64_t gt4 = gb10, gt5 = gb10 + gb11, gt6 = gb11 + gb12;
  gt7 += gb12;
  const int64_t t = MulHalfRoot2(e[2] - e[6]);
  const int64_t ga13 = e[2] + e[6] + t, ga12 = t;
  const int64_t ga10 = e[0] + e[4], ga11 = e[0] - e[4];
  const int64_t gt0 = ga10 + ga13, gt3 = ga10 - ga13, gt1 = ga11 + ga12, gt2 = ga11 - ga12;
  d[0] = gt0 + gt7;
  d[7] = gt0 - gt7;
  d[1] = gt1 + gt6;
  d[6] = gt1 - gt6;
  d[2] = gt2 + gt5;
  d[5] = gt2 - gt5;
  d[3] = gt3 + gt4;
  d[4] = gt3 - gt4;
}

}  // namespace

void MadInverseDct(const int32_t block[64], int32_t *out, int32_t stride) {
  bool dcOnly = true;
  // With only the first coefficient set, both passes would just copy it to every sample, so a
  // plain fill gives the same result.
  for (int i = 1; i < 64 && dcOnly; ++i) dcOnly = block[i] == 0;
  if (dcOnly) {
    MadFillDC(block[0], out, stride);
    return;
  }
  int64_t scratch[8 * 9];
  for (int r = 0; r < 8; ++r) {
    const int32_t *row = block + r * 8;
    int64_t d[8];
    if (std::all_of(row + 1, row + 8, [](int32_t v) { return v == 0; })) {
      std::fill(d, d + 8, int64_t{row[0]});
    } else {
      const int64_t e[8] = {row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7]};
      Idct1(e, d);
    }
    // Results are stored by column, which transposes the block for the second pass, and are
    // limited again so that this pass starts within the same range.
    for (int t = 0; t < 8; ++t) scratch[t * 9 + r] = Saturate(d[t]);
  }
  for (int t = 0; t < 8; ++t) {
    int64_t d[8];
    Idct1(scratch + t * 9, d);
    for (int x = 0; x < 8; ++x) out[t * stride + x] = Saturate(d[x]);
  }
}

void MadPackRow(const int32_t *luma, const int32_t *cb, const int32_t *cr, uint32_t *out) {
  for (int j = 0; j < 8; ++j) {
    // From the top byte down the word holds the left luma, the right luma, cb and cr, each 0..127.
    // Samples that are all zero give 0x40404040.
    out[j] = uint32_t{MadClampSample(luma[2 * j])} << 24 | uint32_t{MadClampSample(luma[2 * j + 1])} << 16 |
             uint32_t{MadClampSample(cb[j])} << 8 | MadClampSample(cr[j]);
  }
}

// ---- movie frames -----------------------------------------------------------------------

void MadFrameStart(MadFrame &frame, const uint8_t *coded, size_t size, int32_t scale, bool key, int32_t width,
                   int32_t height, uint32_t *out, const uint32_t *reference) {
  MadBitsStart(frame.bits, coded, size);
  MadBuildQ(frame.q, scale, false);
  frame.key = key;
  frame.width = width;
  frame.height = height;
  frame.out = out;
  frame.reference = reference;
  // Bad arguments are only recorded here and make the later decode calls return false. A key frame
  // needs no reference; a predicted one does.
  frame.failed = !out || !MadSizeValid(width, height) || (!key && !reference);
}

namespace {

// A predicted block: reference samples at the macroblock's place moved by
// (mx, my), each with v added. Source positions are held inside the frame.
void PredictLuma(const MadFrame &f, int32_t x0, int32_t y0, int32_t mx, int32_t my, int32_t v, int32_t *out) {
  const int32_t words = f.width / 2;
  for (int y = 0; y < 8; ++y) {
    // Vectors may point outside the frame, where the nearest edge sample is repeated.
    const int32_t sy = std::clamp(y0 + y + my, 0, f.height - 1);
    for (int x = 0; x < 8; ++x) {
      const int32_t sx = std::clamp(x0 + x + mx, 0, f.width - 1);
      const uint32_t w = f.reference[sy * words + sx / 2];
      // Even columns lie in the top byte and odd ones in the next. Taking off 64 undoes the
      // packing offset: a stored 70 with v 3 becomes 9, which is packed again as 73.
      const int32_t s = static_cast<int32_t>((sx & 1) ? (w >> 16) & 0xFF : w >> 24) - 64;
      out[y * 16 + x] = (s + v) * 65536;
    }
  }
}

void PredictChroma(const MadFrame &f, int32_t word0, int32_t y0, int32_t mx, int32_t my, int32_t v, int shift,
                   int32_t *out) {
  const int32_t words = f.width / 2;
  for (int r = 0; r < 8; ++r) {
    // Chroma is stored on every row but has half the height, so the source steps two rows per
    // sample and my is used whole. Across, a word spans two pixels, so mx is halved: 5 moves 2
    // words.
    const int32_t sy = std::clamp(y0 + 2 * r + my, 0, f.height - 1);
    for (int j = 0; j < 8; ++j) {
      const int32_t sw = std::clamp(word0 + j + (mx >> 1), 0, words - 1);
      const int32_t s = static_cast<int32_t>((f.reference[sy * words + sw] >> shift) & 0xFF) - 64;
      out[r * 8 + j] = (s + v) * 65536;
    }
  }
}

bool IntraBlock(MadBits &bits, const int32_t q[64], int32_t *out, int32_t stride) {
  int32_t block[64];
  const int32_t p = unpackcoefs(bits, q, block);
  if (p < 0) return false;
  // An end position of 1 shows that no further coefficient was coded, so the transform can be
  // skipped.
  if (p == 1)
    MadFillDC(block[0], out, stride);
  else
    MadInverseDct(block, out, stride);
  return true;
}

}  // namespace

bool MadDecodeMacroblock(MadFrame &f, int32_t mbx, int32_t mby) {
  // A failure is final for the frame, since the start of the next macroblock in the stream is then
  // unknown.
  if (f.failed) return false;
  MadBits &bits = f.bits;
  bool predicted[6] = {};
  bool vector = false;
  if (!f.key) {
    // The prefix 00 codes all six blocks, and a leading 1 predicts all six. The prefix 01 is
    // followed by a six-bit mask whose lowest bit is block 0, so 01000011 predicts the two upper
    // luma blocks.
    const uint32_t top = MadBitsPeek(bits, 2);
    if (top == 0) {
      MadBitsConsume(bits, 2);
    } else if (top & 2) {
      MadBitsConsume(bits, 1);
      std::fill(predicted, predicted + 6, true);
      vector = true;
    } else {
      const uint32_t mask = MadBitsPeek(bits, 8) & 63;
      MadBitsConsume(bits, 8);
      for (int b = 0; b < 6; ++b) predicted[b] = (mask >> b) & 1;
      vector = true;
    }
  }
  int32_t mx = 0, my = 0;
  if (vector) {
    mx = MadReadValue(bits);
    my = MadReadValue(bits);
  }
  int32_t luma[256], first[64], second[64];
  const int32_t x0 = mbx * 16, y0 = mby * 16;
  for (int b = 0; b < 6 && !f.failed; ++b) {
    // Blocks 0 to 3 are the quarters of the 16 x 16 luma area: block 3 starts at element 136, row
    // 8 and column 8. Blocks 4 and 5 are chroma with rows of 8.
    int32_t *out = b < 4 ? luma + (b >> 1) * 8 * 16 + (b & 1) * 8 : (b == 4 ? first : second);
    const int32_t stride = b < 4 ? 16 : 8;
    if (predicted[b]) {
      const int32_t v = MadReadValue(bits);
      if (b < 4)
        PredictLuma(f, x0 + (b & 1) * 8, y0 + (b >> 1) * 8, mx, my, v, out);
      else
        PredictChroma(f, mbx * 8, y0, mx, my, v, b == 4 ? 8 : 0, out);
    } else if (!IntraBlock(bits, f.q, out, stride)) {
      f.failed = true;
    }
  }
  // Predicted blocks read values without any check of their own, so this test catches a stream
  // that ended in them. The output is written only after it, so a failed macroblock leaves the old
  // pixels.
  if (bits.overrun) f.failed = true;
  if (f.failed) return false;
  const int32_t words = f.width / 2;
  for (int r = 0; r < 16; ++r)
    MadPackRow(luma + r * 16, first + (r / 2) * 8, second + (r / 2) * 8, f.out + (y0 + r) * words + mbx * 8);
  return true;
}

bool MadDecodeFrame(MadFrame &f, void (*midway)(void *), void *context) {
  const int32_t across = f.width / 16, down = f.height / 16;
  // The callback runs once, after half of the macroblocks: 320 x 240 has 300, so it follows the
  // 150th. A single macroblock gives a half of 0 and no callback.
  const int32_t half = across * down / 2;
  int32_t n = 0;
  for (int32_t y = 0; y < down && !f.failed; ++y) {
    for (int32_t x = 0; x < across && !f.failed; ++x) {
      MadDecodeMacroblock(f, x, y);
      if (++n == half && midway) midway(context);
    }
  }
  return !f.failed;
}

bool MadReadFrameHeader(const uint8_t *chunk, size_t available, MadFrameHeader &h) {
  if (!chunk || available < kMadFrameHeaderSize) return false;
  auto u32 = [&](size_t at) {
    return uint32_t{chunk[at]} | uint32_t{chunk[at + 1]} << 8 | uint32_t{chunk[at + 2]} << 16 |
           uint32_t{chunk[at + 3]} << 24;
  };
  h.id = u32(0);
  h.size = u32(4) & 0xFFFFFF;
  // The size counts the header too, and it must fit the bytes at hand. Width and height are passed
  // on unchecked, because MadFrameStart judges them.
  if (h.size < kMadFrameHeaderSize || h.size > available) return false;
  h.duration = u32(12);
  h.width = static_cast<int16_t>(Word16(chunk + 16));
  h.height = static_cast<int16_t>(Word16(chunk + 18));
  h.scale = chunk[21];
  return true;
}

// ---- pictures -----------------------------------------------------------------------------

int32_t DctUnpackSymbols(const uint8_t *data, size_t size, uint16_t *symbols, int32_t capacity) {
  MadBits bits;
  MadBitsStart(bits, data, size);
  int32_t n = 0;
  auto push = [&](uint32_t s) {
    if (n >= capacity) return false;
    symbols[n++] = static_cast<uint16_t>(s);
    return true;
  };
  for (;;) {
    const int32_t dc = SignExtend10(MadBitsPeek(bits, 10));
    MadBitsConsume(bits, 10);
    if (bits.overrun || !push(static_cast<uint16_t>(static_cast<int16_t>(dc)))) return -1;
    // The end mark takes the place of a block's first coefficient. It has already been stored, so
    // the returned count includes it.
    if (dc == kDctEndOfPicture) return n;
    for (;;) {
      int32_t run = 0, level = 0;
      const Code c = ReadCode(bits, run, level, [](uint32_t payload, int32_t &r, int32_t &l) {
        // This payload has the run in the upper 6 bits and the level in the lower 10, the same
        // layout as the symbols.
        r = static_cast<int32_t>(payload >> 10);
        l = SignExtend10(payload);
      });
      if (c == Code::kBad) return -1;
      if (c == Code::kEnd) {
        if (!push(kDctEndOfBlock)) return -1;
        break;
      }
      // A run of 2 with level -1 is stored as 0x0BFF.
      if (!push(static_cast<uint32_t>(run) << 10 | (static_cast<uint32_t>(level) & 0x3FF))) return -1;
    }
  }
}

bool DctDecodeSymbols(const uint16_t *symbols, int32_t count, int32_t quality, int32_t width, int32_t height,
                      uint32_t *out) {
  if (!MadSizeValid(width, height)) return false;
  int32_t q[64];
  MadBuildQ(q, quality, true);
  int32_t i = 0;
  int32_t luma[256], first[64], second[64];
  const int32_t words = width / 2;
  for (int32_t x = 0; x < width; x += 16) {
    // Pictures run down each column of macroblocks before moving right, unlike the rows of a movie
    // frame.
    for (int32_t y = 0; y < height; y += 16) {
      for (int b = 0; b < 6; ++b) {
        // The two chroma blocks come first here, then the four luma quarters.
        int32_t *dst = b == 0 ? first : b == 1 ? second : luma + ((b - 2) >> 1) * 128 + ((b - 2) & 1) * 8;
        const int32_t stride = b < 2 ? 8 : 16;
        if (i >= count) return false;
        const int32_t dc = static_cast<int16_t>(symbols[i++]);
        // An end mark at this point means the picture stops before all its macroblocks are filled.
        if (dc == kDctEndOfPicture) return false;
        int32_t block[64] = {};
        block[0] = dc * q[0];
        int32_t p = 1;
        for (;;) {
          if (i >= count) return false;
          const uint16_t s = symbols[i++];
          // Must be tested before the symbol is split, since the end-of-block mark is an ordinary
          // 16-bit value too.
          if (s == kDctEndOfBlock) break;
          p += s >> 10;
          if (p > 63) return false;
          const int idx = kMadScan[p];
          block[idx] = Saturate(int64_t{SignExtend10(s)} * q[idx]);
          ++p;
        }
        MadInverseDct(block, dst, stride);
      }
      // Pictures carry Cr in their first chrominance block.
      for (int r = 0; r < 16; ++r)
        MadPackRow(luma + r * 16, second + (r / 2) * 8, first + (r / 2) * 8, out + (y + r) * words + x / 2);
    }
  }
  return true;
}

uint32_t *UnpackDctChunk(const uint8_t *data, size_t size) {
  auto u16 = [&](size_t at) { return Word16(data + at); };
  if (!data || size < kDctHeaderSize || (uint32_t{u16(0)} | uint32_t{u16(2)} << 16) != kDctTag) {
    GFX_REPORT("\\cora\\movie\\unpackdct", "unpackdct - source data is not a DCT chunk\n");
    return nullptr;
  }
  const int32_t width = static_cast<int16_t>(u16(12)), height = static_cast<int16_t>(u16(14));
  const int32_t quality = u16(20);
  // A stated length beyond the chunk is cut to the bytes present.
  const size_t length = std::min<size_t>(u16(22), size - kDctHeaderSize);
  gDctWidth = width;
  gDctHeight = height;
  if (width < 1) return nullptr;
  if (!MadSizeValid(width, height)) {
    debugprint(PRINT_ALERT, "unpackdct - picture size %d x %d refused\n", width, height);
    return nullptr;
  }
  const uint32_t pixels = static_cast<uint32_t>(width * height);
  // Two pixels share a 4-byte word, so the output needs two bytes per pixel. The work buffer of
  // one byte per pixel holds pixels / 2 symbols, the capacity passed below: 38400 for 320 x 240.
  auto *out = static_cast<uint32_t *>(JW_MemTryAllocPtr(pixels * 2, 0));
  auto *work = static_cast<uint16_t *>(JW_MemTryAllocPtr(pixels, 0));
  bool ok = out && work;
  if (ok) {
    const int32_t n = DctUnpackSymbols(data + kDctHeaderSize, length, work, static_cast<int32_t>(pixels / 2));
    ok = n > 0 && DctDecodeSymbols(work, n, quality, width, height, out);
    if (!ok) debugprint(PRINT_ALERT, "unpackdct - damaged picture data\n");
  }
  if (work) JW_MemFreePtr(work);
  // The work buffer is freed in either case, the output only on failure. On success the caller
  // owns the returned block.
  if (!ok && out) {
    JW_MemFreePtr(out);
    out = nullptr;
  }
  return out;
}

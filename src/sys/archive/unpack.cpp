// Decoders for the game's packed data. See unpack.h for the header and the
// safety rules every decoder keeps.
#include "sys/archive/unpack.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t Be24(const uint8_t *p) {
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
}

bool IsMarker(uint8_t b) { return b == UNPACK_MARK || b == UNPACK_MARK_ALT; }

bool IsMethod(uint8_t method) {
  switch (method) {
    case UNPACK_LZ:
    case UNPACK_BLOCKS:
    case UNPACK_HUFF:
    case UNPACK_HUFF_D1:
    case UNPACK_HUFF_D2:
    case UNPACK_PAIRS:
    case UNPACK_RUNS:
      return true;
    default:
      return false;
  }
}

// Offset of the unpacked size in a header whose first two bytes were already
// recognised.
size_t SizeOffset(const uint8_t *s) {
  const uint8_t method = s[0] & 0xFE;
  const bool flag = (s[0] & 1) != 0;
  switch (method) {
    case UNPACK_LZ:
    case UNPACK_HUFF:
    case UNPACK_HUFF_D1:
    case UNPACK_HUFF_D2:
      return flag ? 5 : 2;
    case UNPACK_PAIRS:
      return (s[0] == 0x47 && s[1] == UNPACK_MARK) ? 5 : 2;
    default:
      return 2;
  }
}

// Reads the header: the unpacked size and where the stream starts. False
// when the block is not packed or too short for its header.
bool ReadHeader(const uint8_t *s, size_t length, uint32_t &size, size_t &stream) {
  if (s == nullptr || length < 5 || !IsMarker(s[1]) || !IsMethod(s[0] & 0xFE)) {
    return false;
  }
  const size_t at = SizeOffset(s);
  if (length < at + 3) {
    return false;
  }
  size = Be24(s + at);
  stream = at + 3;
  return true;
}

// ---- method 0x10 -----------------------------------------------------------

// Overlapping copy as if byte by byte: a distance shorter than the length
// repeats the last `distance` bytes.
void CopyMatch(uint8_t *out, size_t at, size_t distance, size_t count) {
  uint8_t *d = out + at;
  const uint8_t *s = d - distance;
  if (distance >= count) {
    std::memcpy(d, s, count);
  } else if (distance == 1) {
    std::memset(d, *s, count);
  } else {
    for (size_t i = 0; i < count; ++i) {
      d[i] = s[i];
    }
  }
}

// The opening every decoder shares: reads the header; a size-only call ends
// with the unpacked size, and a decode needs an output that holds it. Returns
// true when decoding goes on; otherwise `answer` is the call's result.
bool BeginDecode(const uint8_t *s, size_t length, uint8_t *out, size_t capacity, bool decode,
                 uint32_t &size, size_t &pos, uint32_t &answer) {
  answer = 0;
  if (!ReadHeader(s, length, size, pos)) {
    return false;
  }
  if (!decode) {
    answer = size;
    return false;
  }
  return out != nullptr && capacity >= size;
}

}  // namespace

uint32_t unpackedsize(const void *source, size_t sourceLength) {
  uint32_t size = 0;
  size_t stream = 0;
  if (!ReadHeader(static_cast<const uint8_t *>(source), sourceLength, size, stream)) {
    return 0;
  }
  return size;
}

uint32_t unpacktype10(const uint8_t *s, size_t length, uint8_t *out, size_t capacity,
                      bool decode) {
  uint32_t size = 0;
  size_t pos = 0;
  if (uint32_t answer = 0; !BeginDecode(s, length, out, capacity, decode, size, pos, answer)) {
    return answer;
  }
  size_t at = 0;
  for (;;) {
    if (pos >= length) {
      return 0;  // no end command
    }
    const uint8_t b0 = s[pos];
    size_t literals = 0;
    size_t count = 0;
    size_t distance = 0;
    bool end = false;
    if ((b0 & 0x80) == 0) {
      if (length - pos < 2) return 0;
      const uint8_t b1 = s[pos + 1];
      literals = b0 & 3;
      count = ((b0 >> 2) & 7) + 3;
      distance = ((size_t{b0} & 0x60) << 3) + b1 + 1;
      pos += 2;
    } else if ((b0 & 0x40) == 0) {
      if (length - pos < 3) return 0;
      const uint8_t b1 = s[pos + 1];
      const uint8_t b2 = s[pos + 2];
      literals = (b1 >> 6) & 3;
      count = (b0 & 0x3F) + 4;
      distance = ((size_t{b1} & 0x3F) << 8) + b2 + 1;
      pos += 3;
    } else if ((b0 & 0x20) == 0) {
      if (length - pos < 4) return 0;
      const uint8_t b1 = s[pos + 1];
      const uint8_t b2 = s[pos + 2];
      const uint8_t b3 = s[pos + 3];
      literals = b0 & 3;
      count = ((size_t{b0} & 0x0C) << 6) + b3 + 5;
      distance = ((size_t{b0} & 0x10) << 12) + (size_t{b1} << 8) + b2 + 1;
      pos += 4;
    } else if (b0 < 0xFC) {
      literals = ((size_t{b0} & 0x1F) << 2) + 4;
      pos += 1;
    } else {
      literals = b0 & 3;
      end = true;
      pos += 1;
    }
    if (literals > length - pos || literals > size - at) {
      return 0;
    }
    std::memcpy(out + at, s + pos, literals);
    pos += literals;
    at += literals;
    if (end) {
      break;
    }
    if (count != 0) {
      if (distance > at || count > size - at) {
        return 0;
      }
      CopyMatch(out, at, distance, count);
      at += count;
    }
  }
  // An end code before the whole size leaves the rest of the output unset.
  return at == size ? size : 0;
}

// ---- method 0x18 -----------------------------------------------------------

namespace {

// The four colours of a block from its two stored colours.
void BlockColours(uint16_t c0, uint16_t c1, uint16_t colours[4]) {
  colours[0] = c0;
  colours[1] = c1;
  if (c0 > c1) {
    auto mix = [](uint32_t a, uint32_t b) { return (43690u * a + 21846u * b) >> 16; };
    const uint32_t r0 = c0 >> 11, g0 = (c0 >> 5) & 0x3F, b0 = c0 & 0x1F;
    const uint32_t r1 = c1 >> 11, g1 = (c1 >> 5) & 0x3F, b1 = c1 & 0x1F;
    colours[2] = static_cast<uint16_t>((mix(r0, r1) << 11) | (mix(g0, g1) << 5) | mix(b0, b1));
    colours[3] = static_cast<uint16_t>((mix(r1, r0) << 11) | (mix(g1, g0) << 5) | mix(b1, b0));
  } else {
    const uint32_t r = ((c0 >> 11) + (c1 >> 11)) >> 1;
    const uint32_t g = (((c0 >> 5) & 0x3F) + ((c1 >> 5) & 0x3F)) >> 1;
    const uint32_t b = ((c0 & 0x1F) + (c1 & 0x1F)) >> 1;
    colours[2] = static_cast<uint16_t>((r << 11) | (g << 5) | b);
    colours[3] = 0;
  }
}

}  // namespace

uint32_t unpacktype18(const uint8_t *s, size_t length, uint8_t *out, size_t capacity,
                      bool decode) {
  uint32_t size = 0;
  size_t pos = 0;
  if (uint32_t answer = 0; !BeginDecode(s, length, out, capacity, decode, size, pos, answer)) {
    return answer;
  }
  if (length < 8) {
    return 0;
  }
  const size_t width = (size_t{s[6]} << 8) | s[7];
  if (width == 0) {
    return 0;
  }
  // One block row starts (width + 3) / 4 * 4 + 3 * width pixels after the
  // last: four rows exactly when the width is a multiple of 4, which the
  // images of the game always have. Other widths decode the same way,
  // clipped to the unpacked size.
  const size_t perRow = (width + 3) / 4;
  const size_t advance = perRow * 4 + 3 * width;
  const size_t rows = (size_t{size} + advance * 2 - 1) / (advance * 2);
  const size_t blocks = rows * perRow;
  if (blocks > (length - 8) / 8) {
    return 0;
  }
  const uint8_t *block = s + 8;
  size_t base = 0;
  for (size_t row = 0; row < rows; ++row, base += advance) {
    for (size_t j = 0; j < perRow; ++j, block += 8) {
      uint16_t colours[4];
      BlockColours(static_cast<uint16_t>(block[0] | (block[1] << 8)),
                   static_cast<uint16_t>(block[2] | (block[3] << 8)), colours);
      const size_t first = base + 4 * j;
      const bool whole = (first + 3 * width + 4) * 2 <= size;
      for (size_t r = 0; r < 4; ++r) {
        const uint8_t bits = block[4 + r];
        for (size_t c = 0; c < 4; ++c) {
          const uint16_t v = colours[(bits >> (2 * c)) & 3];
          const size_t at = (first + r * width + c) * 2;
          if (whole) {
            out[at] = static_cast<uint8_t>(v);
            out[at + 1] = static_cast<uint8_t>(v >> 8);
          } else {
            if (at < size) out[at] = static_cast<uint8_t>(v);
            if (at + 1 < size) out[at + 1] = static_cast<uint8_t>(v >> 8);
          }
        }
      }
    }
  }
  return size;
}

// ---- methods 0x30, 0x32, 0x34 ----------------------------------------------

namespace {

// Bit stream read most significant bit first through a 64-bit buffer. Every
// read refills first, so a peek sees the next bits of the stream, zeros past
// its end, and taking bits past the end fails.
class BitReader {
 public:
  BitReader(const uint8_t *data, size_t length) : p_(data), end_(data + length) {}

  // At least 8 bytes ahead: the buffer can be filled with one load.
  bool Roomy() const { return end_ - p_ >= 8; }

  // Fills the buffer to 56 bits or more; only when Roomy().
  void RefillFast() {
    uint64_t next = 0;
    std::memcpy(&next, p_, 8);
    if constexpr (std::endian::native == std::endian::little) next = __builtin_bswap64(next);
    buf_ |= next >> count_;
    p_ += (63 - count_) >> 3;
    count_ |= 56;
  }

  // Fills the buffer to 56 bits or more, or with what is left of the stream.
  void Refill() {
    if (Roomy()) {
      RefillFast();
      return;
    }
    while (count_ <= 56 && p_ < end_) {
      buf_ |= uint64_t{*p_++} << (56 - count_);
      count_ += 8;
    }
  }

  // The next n bits (1 <= n <= 32) of a filled buffer, without taking them.
  uint32_t Top(unsigned n) const { return static_cast<uint32_t>(buf_ >> (64 - n)); }
  // The n bits (1 <= n <= 32) that start skip bits into a filled buffer
  // (skip + n <= 64), without taking them.
  uint32_t At(unsigned skip, unsigned n) const { return static_cast<uint32_t>((buf_ << skip) >> (64 - n)); }
  // Takes the bits an entry of the fast table names (bits 0-3; bits 4 and 5
  // are clear, so the shift needs no mask).
  void DropEntry(uint32_t e) {
    buf_ <<= (e & 63);
    count_ -= e & 0xF;
  }
  // Whether the buffer holds n bits.
  bool Holds(unsigned n) const { return n <= count_; }
  // Takes n bits a filled buffer holds for sure.
  void Drop(unsigned n) {
    buf_ <<= n;
    count_ -= n;
  }

  // The next n bits (n <= 24) without consuming them.
  uint32_t Peek(unsigned n) {
    Refill();
    return n == 0 ? 0 : Top(n);
  }

  bool Skip(unsigned n) {
    Refill();
    if (n > count_) {
      return false;
    }
    Drop(n);
    return true;
  }

  bool Take(unsigned n, uint32_t &value) {
    value = Peek(n);
    return Skip(n);
  }

  // The number that starts skip bits into a filled buffer, when the buffer
  // holds it whole; bits receives skip plus its length. Takes nothing.
  bool PeekNumber(unsigned skip, uint32_t &value, unsigned &bits) const {
    const uint64_t rest = buf_ << skip;
    if (rest == 0) return false;
    const unsigned zeros = static_cast<unsigned>(std::countl_zero(rest));
    if (zeros > 22 || skip + 2 * zeros + 3 > count_) return false;
    const uint32_t v = static_cast<uint32_t>((rest << (zeros + 1)) >> (64 - (zeros + 2)));
    value = v + (1u << (zeros + 2)) - 4;
    bits = skip + 2 * zeros + 3;
    return true;
  }

  // The stream's variable-length number: k zero bits, a 1, then k + 2 bits v
  // give v + 2^(k+2) - 4.
  bool Number(uint32_t &value) {
    Refill();
    if (unsigned bits = 0; PeekNumber(0, value, bits)) {
      Drop(bits);
      return true;
    }
    // Too long for the buffer, or cut short: bit by bit, as the stream says.
    unsigned k = 0;
    for (;;) {
      uint32_t bit = 0;
      if (!Take(1, bit)) return false;
      if (bit) break;
      if (++k > 22) return false;  // beyond any size a header can give
    }
    uint32_t v = 0;
    if (!Take(k + 2, v)) return false;
    value = v + (1u << (k + 2)) - 4;
    return true;
  }

 private:
  const uint8_t *p_;    // next byte to load
  const uint8_t *end_;
  uint64_t buf_ = 0;    // the next bits, left-aligned; zeros behind them
  unsigned count_ = 0;  // bits in buf_
};

constexpr unsigned kMaxCodeLength = 16;

// A stream's canonical code as its header gives it.
struct HuffmanCode {
  std::array<int32_t, kMaxCodeLength + 1> offset{};  // code minus list index, per length
  std::array<uint32_t, kMaxCodeLength + 1> limit{};   // first code past each length, 16 bits
  std::array<uint32_t, kMaxCodeLength + 1> count{};   // codes of each length
  std::array<uint32_t, kMaxCodeLength + 2> start{};   // first list index of each length
  std::array<uint8_t, 256> symbols{};                 // in code order
  unsigned maxLength = 0;
  uint32_t escape = 0;
};

// Two tables are looked up by the next kTableBits bits of the stream.
// The code table holds every code of up to kTableBits bits: its symbol
// (bits 8-15) and length (bits 0-4 and 24-28); kSlow marks the escape symbol
// and a longer code (length 0). The fast table holds up to three codes that
// end within the pattern when none is the escape: the bits to take (bits
// 0-3) and the symbols (bits 8-31); or, with kRun, an escape and its whole
// run count: a run of the last byte, or with kOwnFill of a code before the
// escape (bits 8-15) and so the code's own byte too; anything else is kSlow.
// Beside it, the advance table holds the bytes each pattern gives (1 to 8).
constexpr uint32_t kRun = 1u << 6;
constexpr uint32_t kSlow = 1u << 7;
constexpr uint32_t kOwnFill = 1u << 20;
template <unsigned kTableBits>
using DecodeTable = std::array<uint32_t, 1u << kTableBits>;
template <unsigned kTableBits>
using AdvanceTable = std::array<uint8_t, 1u << kTableBits>;

uint32_t FirstLength(uint32_t e) { return (e >> 24) & 0x1F; }

// Nearly every code of a nearly flat code (incompressible bytes give one)
// has the same length, so the next several codes most likely sit at known
// places in the buffer: they are looked up together, not one after another,
// and kept when all are plain codes of that length. `symbols` maps each
// pattern of that length to its symbol, or to kNotFlat.
struct FlatCode {
  static constexpr unsigned kMaxLength = 8;
  static constexpr uint16_t kNotFlat = 0x100;
  static constexpr unsigned kPerLoad = 56 / kMaxLength;  // codes a refill surely holds
  unsigned length = 0;  // 0: the code is not flat enough to gain
  std::array<uint16_t, 1u << kMaxLength> symbols{};
};

// The flat code of a code whose table is kTableBits wide. It is used when
// codes of one length fill at least 31/32 of the code space, so that the
// codes a refill holds are mostly all of that length.
template <unsigned kTableBits>
FlatCode MakeFlatCode(const std::array<uint32_t, 1u << kTableBits> &codes, const HuffmanCode &h) {
  FlatCode flat;
  for (unsigned len = 1; len <= FlatCode::kMaxLength && len <= kTableBits; ++len) {
    if (h.count[len] * 32 >= (31u << len)) flat.length = len;
  }
  if (flat.length == 0) return flat;
  for (uint32_t p = 0; p < (1u << flat.length); ++p) {
    const uint32_t e = codes[p << (kTableBits - flat.length)];
    const bool plain = FirstLength(e) == flat.length && (e & kSlow) == 0;
    flat.symbols[p] = plain ? static_cast<uint16_t>((e >> 8) & 0xFF) : FlatCode::kNotFlat;
  }
  return flat;
}

// Stores eight bytes, the lowest first.
void Store8(uint8_t *at, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(at, &v, 8);
}

// The codes of a filled buffer's first 56 bits when every one is a plain
// code of the flat length `length` (the bits taken then never wait for the
// look-ups): their bytes stored at `to`, their bits taken, and the last kept
// in `last`. False, with nothing taken, when one is not; the bytes stored
// then lie past what is decoded, and the patterns overwrite them. Inlined
// where it is called with a constant length, the codes' places in the
// buffer are constants too.
[[gnu::always_inline]] inline bool TakeFlat(BitReader &in, const FlatCode &flat, unsigned length,
                                            uint8_t *to, uint64_t &last) {
  uint32_t notFlat = 0;
  uint32_t symbol = 0;
  for (unsigned k = 0; k < FlatCode::kPerLoad; ++k) {
    symbol = flat.symbols[in.At(k * length, length)];
    notFlat |= symbol;
    to[k] = static_cast<uint8_t>(symbol);
  }
  if ((notFlat & FlatCode::kNotFlat) != 0) return false;
  in.Drop(FlatCode::kPerLoad * length);
  last = symbol;
  return true;
}

// The run count behind an escape code that ends `used` bits into a pattern,
// when the count ends within the pattern too: the count (0 when it does not)
// and, in total, the bits of the pattern taken up to its end.
template <unsigned kTableBits>
uint32_t RunInPattern(uint32_t pattern, uint32_t used, uint32_t &total) {
  constexpr uint32_t kTableMask = (1u << kTableBits) - 1;
  const uint32_t rest = (pattern << used) & kTableMask;
  if (rest == 0) return 0;
  const uint32_t zeros = static_cast<uint32_t>(std::countl_zero(rest)) - (32 - kTableBits);
  total = used + 2 * zeros + 3;
  if (total > kTableBits) return 0;
  const uint32_t v = (rest >> (kTableBits - total + used)) & ((1u << (zeros + 2)) - 1);
  return v + (1u << (zeros + 2)) - 4;
}

// The fast table from the code table. Returns how many of its patterns are
// runs.
template <unsigned kTableBits>
size_t BuildFastTable(const DecodeTable<kTableBits> &codes, DecodeTable<kTableBits> &fast,
                      AdvanceTable<kTableBits> &advance) {
  constexpr uint32_t kTableMask = (1u << kTableBits) - 1;
  size_t runs = 0;
  for (uint32_t pattern = 0; pattern <= kTableMask; ++pattern) {
    const uint32_t e = codes[pattern];
    const uint32_t len = FirstLength(e);
    fast[pattern] = kSlow;
    if (len == 0) continue;
    uint32_t total = 0;
    if (e & kSlow) {
      // The escape and its run of the last byte.
      const uint32_t n = RunInPattern<kTableBits>(pattern, len, total);
      if (n != 0 && n <= 8) {
        fast[pattern] = total | kRun;
        advance[pattern] = static_cast<uint8_t>(n);
        ++runs;
      }
      continue;
    }
    // A code and a run of its own symbol: the symbol n + 1 times.
    const uint32_t next = codes[(pattern << len) & kTableMask];
    if ((next & kSlow) && FirstLength(next) != 0 && len + FirstLength(next) < kTableBits) {
      const uint32_t n = RunInPattern<kTableBits>(pattern, len + FirstLength(next), total);
      if (n != 0 && n < 8) {
        fast[pattern] = total | kRun | kOwnFill | (e & 0xFF00);
        advance[pattern] = static_cast<uint8_t>(n + 1);
        ++runs;
        continue;
      }
    }
    uint32_t symbols = (e >> 8) & 0xFF;
    uint32_t taken = 1;
    total = len;
    while (taken < 3 && total < kTableBits) {
      const uint32_t following = codes[(pattern << total) & kTableMask];
      const uint32_t len2 = FirstLength(following);
      if (len2 == 0 || (following & kSlow) || total + len2 > kTableBits) break;
      symbols |= ((following >> 8) & 0xFF) << (8 * taken);
      total += len2;
      ++taken;
    }
    fast[pattern] = total | (symbols << 8);
    advance[pattern] = static_cast<uint8_t>(taken);
  }
  return runs;
}

// Undoes one or two levels of byte differences with running sums, in one pass.
// With SSE2, sixteen bytes at a time: a running sum inside a block is four
// shifted adds, and the sum carried in from the blocks before is added whole.
#if defined(__SSE2__)
__m128i SumsInBlock(__m128i x) {
  x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
  x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
  x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
  return _mm_add_epi8(x, _mm_slli_si128(x, 8));
}
// Every byte set to the block's last byte.
__m128i LastByteEverywhere(__m128i x) {
  const __m128i high = _mm_shufflehi_epi16(_mm_unpackhi_epi8(x, x), 0xFF);
  return _mm_unpackhi_epi64(high, high);
}
#endif

void RunningSums(uint8_t *out, size_t size, int passes) {
  if (passes == 0) return;
  size_t i = 0;
  uint8_t first = 0;
  uint8_t second = 0;
#if defined(__SSE2__)
  __m128i carry1 = _mm_setzero_si128();
  __m128i carry2 = _mm_setzero_si128();
  for (; size - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + i));
    __m128i x = _mm_add_epi8(SumsInBlock(block), carry1);
    carry1 = LastByteEverywhere(x);
    if (passes == 2) {
      x = _mm_add_epi8(SumsInBlock(x), carry2);
      carry2 = LastByteEverywhere(x);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), x);
  }
  first = static_cast<uint8_t>(_mm_cvtsi128_si32(carry1));
  second = static_cast<uint8_t>(_mm_cvtsi128_si32(carry2));
#endif
  for (; i < size; ++i) {
    first = static_cast<uint8_t>(first + out[i]);
    second = static_cast<uint8_t>(second + first);
    out[i] = passes == 2 ? second : first;
  }
}

// The decoding loop over made tables. kMixed picks between runs and codes
// without a branch, which pays where they mix unpredictably.
template <unsigned kTableBits, bool kMixed>
bool RunCodes(BitReader in, const DecodeTable<kTableBits> &codes,
              const DecodeTable<kTableBits> &fast, const AdvanceTable<kTableBits> &advance,
              const FlatCode &flat, const HuffmanCode &h, uint8_t *out, size_t size) {
  const auto &[offset, limit, count, start, symbols, maxLength, escape] = h;
  size_t at = 0;
  for (;;) {
    // Plain codes and short runs while the input and the output have room:
    // one refill gives 56 bits, enough for four patterns of the table's
    // width. Each pattern stores eight bytes (its symbols, or the last byte
    // repeated for a run) and keeps those of its codes; the rest are
    // overwritten next.
    if (at != 0) {
      uint64_t last = out[at - 1];
      while (in.Roomy() && size - at >= 32) {
        in.RefillFast();
        // The codes of one refill at once, kept when every one is a plain
        // code of the flat length; else the patterns below take them. Eight
        // bits, what incompressible bytes give, has its own copy, whose
        // places in the buffer are constants.
        if (flat.length == 8 ? TakeFlat(in, flat, 8, out + at, last)
                             : flat.length != 0 && TakeFlat(in, flat, flat.length, out + at, last)) {
          at += FlatCode::kPerLoad;
          continue;
        }
        for (int k = 0; k < 4; ++k) {
          const uint32_t pattern = in.Top(kTableBits);
          const uint32_t e = fast[pattern];
          if (e & kSlow) {
            // An escape whose run count the buffer holds whole after a
            // refill is taken here; anything else goes the careful way.
            const uint32_t code = codes[pattern];
            uint32_t n = 0;
            unsigned bits = 0;
            if (FirstLength(code) == 0 || !(code & kSlow) || !in.Roomy()) goto careful;
            in.RefillFast();
            if (!in.PeekNumber(FirstLength(code), n, bits)) goto careful;
            if (n == 0) {
              // A raw byte (a 0 bit, then the byte), as the escape's own
              // value comes when the data use all 256; a 1 bit ends the
              // stream, which the careful way checks.
              if (!in.Holds(bits + 9)) goto careful;
              const uint32_t raw = in.At(bits, 9);
              if (raw > 0xFF) goto careful;
              in.Drop(bits + 9);
              out[at++] = static_cast<uint8_t>(raw);
              last = raw;
              break;  // its bits came from a refill of its own
            }
            if (n > size - at) goto careful;
            in.Drop(bits);
            std::memset(out + at, static_cast<int>(last), n);
            at += n;
            break;  // the run's bits came from a refill of its own
          }
          in.DropEntry(e);
          const uint32_t bytes = advance[pattern];
          if constexpr (!kMixed) {
            if (e & kRun) {
              last = (e & kOwnFill) ? (e >> 8) & 0xFF : last;
              Store8(out + at, last * 0x0101010101010101ull);
              at += bytes;
              continue;
            }
          }
          // Both worked out, the entry's kind picks one.
          const uint64_t run = 0 - uint64_t{(e & kRun) != 0};
          const uint64_t ownFill = run & (0 - uint64_t{(e & kOwnFill) != 0});
          const uint64_t fill = (((e >> 8) & 0xFF) & ownFill) | (last & ~ownFill);
          const uint64_t codeBytes = e >> 8;
          const uint64_t lastCode = (codeBytes >> (8 * (bytes - 1))) & 0xFF;
          Store8(out + at, ((fill * 0x0101010101010101ull) & run) | (codeBytes & ~run));
          at += bytes;
          last = (fill & run) | (lastCode & ~run);
        }
      }
    }
  careful:
    // One code with every check: the escape, a long code, the ends.
    unsigned len = 0;
    uint8_t symbol = 0;
    const uint32_t e = codes[in.Peek(kTableBits)];
    if (FirstLength(e) != 0) {
      len = FirstLength(e);
      symbol = static_cast<uint8_t>(e >> 8);
    } else {
      const uint32_t next = in.Peek(16);
      len = maxLength;
      for (unsigned l = kTableBits + 1; l < maxLength; ++l) {
        if (next < limit[l]) {
          len = l;
          break;
        }
      }
      if (len <= kTableBits) return false;
      const int64_t index = int64_t{next >> (kMaxCodeLength - len)} - offset[len];
      if (index < start[len] || index >= start[len] + count[len]) return false;
      symbol = symbols[static_cast<size_t>(index)];
    }
    if (!in.Skip(len)) return false;
    if (symbol != escape) {
      if (at >= size) return false;
      out[at++] = symbol;
      continue;
    }
    uint32_t n = 0;
    if (!in.Number(n)) return false;
    if (n > 0) {
      if (at == 0 || n > size - at) return false;
      std::memset(out + at, out[at - 1], n);
      at += n;
      continue;
    }
    uint32_t bit = 0;
    if (!in.Take(1, bit)) return false;
    if (bit) {
      return at == size;  // ended early: the rest would be left unset
    }
    uint32_t byte = 0;
    if (!in.Take(8, byte) || at >= size) return false;
    out[at++] = static_cast<uint8_t>(byte);
  }
}


// Decodes the symbols of a stream whose code is read, with first-level
// tables kTableBits wide. False when the stream is damaged or ends early.
// The reader comes by value: a local one stays in registers, where stores to
// the output cannot touch it.
template <unsigned kTableBits>
bool DecodeCodes(BitReader in, const HuffmanCode &h, uint8_t *out, size_t size) {
  const auto &[offset, limit, count, start, symbols, maxLength, escape] = h;
  // The code space is full, so every pattern of the table's width either is
  // a whole code or begins a longer one.
  DecodeTable<kTableBits> codes;
  codes.fill(kSlow);
  for (unsigned len = 1; len <= kTableBits && len <= maxLength; ++len) {
    for (uint32_t i = start[len]; i < start[len] + count[len]; ++i) {
      const uint32_t c = static_cast<uint32_t>(offset[len] + static_cast<int32_t>(i));
      const uint32_t first = c << (kTableBits - len);
      const uint32_t entry =
          (symbols[i] << 8) | len | (len << 24) | (symbols[i] == escape ? kSlow : 0);
      std::fill(codes.begin() + first, codes.begin() + first + (1u << (kTableBits - len)), entry);
    }
  }
  DecodeTable<kTableBits> fast;
  AdvanceTable<kTableBits> advance{};
  // Pictures mix runs and codes unpredictably; text has no runs.
  const bool mixed = BuildFastTable<kTableBits>(codes, fast, advance) * 16 >= fast.size();
  const FlatCode flat = MakeFlatCode<kTableBits>(codes, h);
  return mixed ? RunCodes<kTableBits, true>(in, codes, fast, advance, flat, h, out, size)
               : RunCodes<kTableBits, false>(in, codes, fast, advance, flat, h, out, size);
}

}  // namespace

uint32_t unpacktype30(const uint8_t *s, size_t length, uint8_t *out, size_t capacity,
                      bool decode) {
  uint32_t size = 0;
  size_t pos = 0;
  if (uint32_t answer = 0; !BeginDecode(s, length, out, capacity, decode, size, pos, answer)) {
    return answer;
  }
  BitReader in(s + pos, length - pos);

  HuffmanCode code;
  auto &[offset, limit, count, start, symbols, maxLength, escape] = code;
  if (!in.Take(8, escape)) return 0;

  // Code-length counts until the code space is full.
  uint32_t next = 0;
  uint32_t total = 0;
  for (unsigned len = 1; len <= kMaxCodeLength && maxLength == 0; ++len) {
    uint32_t n = 0;
    if (!in.Number(n) || n > 256) return 0;
    next <<= 1;
    offset[len] = static_cast<int32_t>(next) - static_cast<int32_t>(total);
    start[len] = total;
    next += n;
    total += n;
    if (total > 256 || next > (1u << len)) return 0;  // too many symbols or codes
    count[len] = n;
    limit[len] = n != 0 ? (next << (kMaxCodeLength - len)) & 0xFFFF : 0;
    if (n != 0 && limit[len] == 0) maxLength = len;
  }
  if (maxLength == 0) return 0;  // the code space never filled
  start[maxLength + 1] = total;

  // Symbol list: each entry moves a marker forward over unused byte values.
  std::array<bool, 256> used{};
  unsigned unused = 256;
  unsigned marker = 0xFF;
  for (uint32_t i = 0; i < total; ++i) {
    uint32_t step = 0;
    if (!in.Number(step) || unused == 0) return 0;
    step = step % unused + 1;
    while (step != 0) {
      marker = (marker + 1) & 0xFF;
      if (!used[marker]) --step;
    }
    used[marker] = true;
    --unused;
    symbols[i] = static_cast<uint8_t>(marker);
  }

  // Members of a few bytes would spend longer making a wide table than
  // decoding with it.
  const bool whole = size >= (256u << 10) ? DecodeCodes<13>(in, code, out, size)
                     : size >= (16u << 10) ? DecodeCodes<10>(in, code, out, size)
                                           : DecodeCodes<8>(in, code, out, size);
  if (!whole) return 0;

  // Byte differences are undone by running sums (only with the 0xFB marker).
  const int passes = (s[1] != UNPACK_MARK) ? 0 : s[0] == UNPACK_HUFF_D1 ? 1 : s[0] == UNPACK_HUFF_D2 ? 2 : 0;
  RunningSums(out, size, passes);
  return size;
}

// ---- method 0x46 -----------------------------------------------------------

namespace {

// The expansion of one byte value when it is at most 16 bytes long; length 0
// when it is longer or never ends (a cyclic table).
struct Expansion {
  std::array<uint8_t, 16> bytes{};
  uint8_t length = 0;
};

void ExpandShortPairs(const std::array<bool, 256> &isPair, const std::array<uint8_t, 256> &first,
                      const std::array<uint8_t, 256> &second, std::array<Expansion, 256> &expansion) {
  for (unsigned v = 0; v < 256; ++v) {
    if (!isPair[v]) {
      expansion[v].bytes[0] = static_cast<uint8_t>(v);
      expansion[v].length = 1;
    }
  }
  // Each round settles the pairs whose halves are settled; a pair nested n
  // deep settles in round n, and a round that settles nothing ends it.
  for (bool changed = true; changed;) {
    changed = false;
    for (unsigned v = 0; v < 256; ++v) {
      if (!isPair[v] || expansion[v].length != 0) continue;
      const Expansion &a = expansion[first[v]];
      const Expansion &b = expansion[second[v]];
      // Left at 0 when a half is unsettled or long, or the whole too long.
      if (a.length == 0 || b.length == 0 || a.length + b.length > 16) continue;
      Expansion &x = expansion[v];
      std::memcpy(x.bytes.data(), a.bytes.data(), a.length);
      std::memcpy(x.bytes.data() + a.length, b.bytes.data(), b.length);
      x.length = static_cast<uint8_t>(a.length + b.length);
      changed = true;
    }
  }
}

// Copies 1 to 16 bytes exactly, in at most two overlapping moves.
inline void CopyShort(uint8_t *d, const uint8_t *s, size_t n) {
  if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else {
    d[0] = s[0];
    d[n - 1] = s[n - 1];
    d[n / 2] = s[n / 2];
  }
}

}  // namespace

uint32_t unpacktype46(const uint8_t *s, size_t length, uint8_t *out, size_t capacity,
                      bool decode) {
  uint32_t size = 0;
  size_t pos = 0;
  if (uint32_t answer = 0; !BeginDecode(s, length, out, capacity, decode, size, pos, answer)) {
    return answer;
  }
  if (length - pos < 2) {
    return 0;
  }
  const uint8_t escape = s[pos];
  const size_t pairs = s[pos + 1];
  pos += 2;
  if (pairs * 3 > length - pos) {
    return 0;
  }
  std::array<bool, 256> isPair{};
  std::array<uint8_t, 256> first{};
  std::array<uint8_t, 256> second{};
  for (size_t i = 0; i < pairs; ++i, pos += 3) {
    const uint8_t code = s[pos];
    isPair[code] = true;
    first[code] = s[pos + 1];
    second[code] = s[pos + 2];
  }
  // Every byte value whose whole expansion is short (a plain byte is its own
  // expansion of one) is expanded once, here, unless the data are too few
  // to repay it; the rest expand as they come.
  std::array<Expansion, 256> expansion{};
  if (size >= (4u << 10)) ExpandShortPairs(isPair, first, second, expansion);
  std::array<uint8_t, 256> plain{};  // 1: the byte stands for itself
  for (unsigned v = 0; v < 256; ++v) plain[v] = !isPair[v] && v != escape;

  // Nested pairs expand depth-first through a bounded stack: a well-formed
  // table nests at most 255 deep, a cyclic one fails here or on the output
  // limit.
  constexpr size_t kStack = 512;
  std::array<uint8_t, kStack> stack{};
  size_t at = 0;
  while (at < size) {
    if (pos >= length) return 0;
    const uint8_t c = s[pos++];
    if (c == escape) {
      if (pos >= length) return 0;
      const uint8_t next = s[pos++];
      if (next == 0) break;
      out[at++] = next;
      continue;
    }
    if (plain[c]) {
      // Plain bytes come in stretches where no pair applies (all of them in
      // data that use every byte value): copied eight at a time.
      out[at++] = c;
      while (length - pos >= 8 && size - at >= 8) {
        const uint8_t *p = s + pos;
        if (!(plain[p[0]] & plain[p[1]] & plain[p[2]] & plain[p[3]] & plain[p[4]] & plain[p[5]] &
              plain[p[6]] & plain[p[7]])) {
          break;
        }
        std::memcpy(out + at, p, 8);
        pos += 8;
        at += 8;
      }
      continue;
    }
    const Expansion &x = expansion[c];
    if (x.length != 0 && x.length <= size - at) {
      CopyShort(out + at, x.bytes.data(), x.length);
      at += x.length;
      continue;
    }
    size_t depth = 0;
    stack[depth++] = c;
    while (depth != 0) {
      const uint8_t v = stack[--depth];
      if (isPair[v]) {
        if (depth + 2 > kStack) return 0;
        stack[depth++] = second[v];
        stack[depth++] = first[v];
      } else {
        if (at >= size) return 0;
        out[at++] = v;
      }
    }
  }
  return size;
}

// ---- method 0x4A -----------------------------------------------------------

uint32_t unpacktype4a(const uint8_t *s, size_t length, uint8_t *out, size_t capacity,
                      bool decode) {
  uint32_t size = 0;
  size_t pos = 0;
  if (!ReadHeader(s, length, size, pos)) {
    return 0;
  }
  pos = 5;  // this method keeps its size at offset 2 whatever the flag
  size = Be24(s + 2);
  if (!decode) {
    return size;
  }
  if (out == nullptr || capacity < size) {
    return 0;
  }
  uint8_t fill = 0;
  size_t accounted = 0;
  size_t at = 0;
  while (accounted < size) {
    if (pos >= length) return 0;
    const uint8_t c = s[pos++];
    const size_t n = c & 0x3F;
    switch (c >> 6) {
      case 0:
        if (n > length - pos || n > capacity - at) return 0;
        std::memcpy(out + at, s + pos, n);
        pos += n;
        at += n;
        break;
      case 1:
        if (pos >= length) return 0;
        fill = s[pos++];
        [[fallthrough]];
      case 2:
        if (n > capacity - at) return 0;
        std::memset(out + at, fill, n);
        at += n;
        break;
      default: {
        if (pos >= length || at >= capacity) return 0;
        const uint8_t h = s[pos++];
        out[at++] = h;
        const uint8_t high = h & 0xF0;
        size_t rest = n == 0 ? 0 : n - 1;
        if ((rest + 1) / 2 > length - pos || rest > capacity - at) return 0;
        while (rest != 0) {
          const uint8_t b = s[pos++];
          out[at++] = static_cast<uint8_t>(high | (b >> 4));
          if (--rest == 0) break;
          out[at++] = static_cast<uint8_t>(high | (b & 0x0F));
          --rest;
        }
        break;
      }
    }
    accounted += n;
  }
  return size;
}

uint32_t unpackdata(const void *source, size_t sourceLength, void *destination,
                    size_t capacity) {
  const auto *s = static_cast<const uint8_t *>(source);
  auto *d = static_cast<uint8_t *>(destination);
  if (unpackedsize(s, sourceLength) == 0) {
    return 0;
  }
  switch (s[0] & 0xFE) {
    case UNPACK_LZ:
      return unpacktype10(s, sourceLength, d, capacity, true);
    case UNPACK_BLOCKS:
      return unpacktype18(s, sourceLength, d, capacity, true);
    case UNPACK_HUFF:
    case UNPACK_HUFF_D1:
    case UNPACK_HUFF_D2:
      return unpacktype30(s, sourceLength, d, capacity, true);
    case UNPACK_PAIRS:
      return unpacktype46(s, sourceLength, d, capacity, true);
    case UNPACK_RUNS:
      return unpacktype4a(s, sourceLength, d, capacity, true);
    default:
      return 0;
  }
}

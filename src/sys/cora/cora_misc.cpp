/*
 * Fills and moves memory, reads and writes short integers one byte at a time, does 64-bit
 * arithmetic on pairs of 32-bit halves, and sorts integer keys. The fill functions widen their
 * value to a 32-bit pattern and share one routine. Most of the half-pair functions join the halves
 * into a native 64-bit value, work there and split the result, while division builds its quotient
 * bit by bit. Signed division runs the unsigned one on magnitudes, and remainders are rebuilt from
 * the quotient. No state is kept between calls.
 */
#include "sys/cora/cora_misc.h"

#include <cstring>

// ---- block fill and move ---------------------------------------------------

namespace {
void FillPattern(void *address, size_t bytes, uint32_t pattern) {
  if (address == nullptr || bytes == 0) return;
  auto *p = static_cast<uint8_t *>(address);
  // The pattern is split by shifts, so its low byte comes first in memory whatever the host's byte
  // order.
  uint8_t b[4] = {uint8_t(pattern), uint8_t(pattern >> 8), uint8_t(pattern >> 16),
                  uint8_t(pattern >> 24)};
  if (b[0] == b[1] && b[0] == b[2] && b[0] == b[3]) {
    std::memset(p, b[0], bytes);
    return;
  }
  // With 10 bytes, whole is 8 and the last two bytes take b[0] and b[1].
  size_t whole = bytes & ~size_t{3};
  for (size_t i = 0; i < whole; i += 4) std::memcpy(p + i, b, 4);
  for (size_t i = whole; i < bytes; ++i) p[i] = b[i & 3];
}
}  // namespace

// The multiplication copies the byte into all four places without carries: 0xAB becomes
// 0xABABABAB.
void MEM_fill(void *address, size_t bytes, uint8_t byte) { FillPattern(address, bytes, byte * 0x01010101u); }

void MEM_fill16(void *address, size_t bytes, uint16_t value) {
  FillPattern(address, bytes, uint32_t{value} | (uint32_t{value} << 16));
}

void MEM_filldword(void *address, size_t bytes, uint32_t value) { FillPattern(address, bytes, value); }

void MEM_clear(void *address, size_t bytes) { FillPattern(address, bytes, 0); }

void MEM_copy(void *destination, const void *source, size_t bytes) {
  if (bytes == 0 || destination == source) return;
  // A destination inside the source range above its start is copied from the
  // back, any other from the front: in every case the bytes arrive as they
  // stood in the source, which is what memmove gives.
  std::memmove(destination, source, bytes);
}

void MEM_move(const void *source, void *destination, size_t bytes) { MEM_copy(destination, source, bytes); }

// ---- byte order --------------------------------------------------------------

namespace {
// Only the upper end is limited; a negative count passes through and the callers' loops then run
// zero times.
int ClampCount(int n) { return n > 4 ? 4 : n; }
}  // namespace

uint32_t getbigendian(const void *address, int n) {
  n = ClampCount(n);
  const auto *p = static_cast<const uint8_t *>(address);
  uint32_t v = 0;
  // Bytes 12 34 (hex) with n = 2 give 0x1234 here and 0x3412 in getlittleendian.
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

uint32_t getlittleendian(const void *address, int n) {
  n = ClampCount(n);
  const auto *p = static_cast<const uint8_t *>(address);
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint8_t *putbigendian(void *address, uint32_t value, int n) {
  auto *p = static_cast<uint8_t *>(address);
  n = ClampCount(n);
  // Runs from the last byte to the first because value gives up its low byte first: 0x123456 with
  // n = 2 stores 34 56.
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
  // A negative n must not move the returned pointer backwards.
  return n > 0 ? p + n : p;
}

uint8_t *putlittleendian(void *address, uint32_t value, int n) {
  auto *p = static_cast<uint8_t *>(address);
  n = ClampCount(n);
  for (int i = 0; i < n; ++i) {
    p[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
  return n > 0 ? p + n : p;
}

// ---- 64-bit arithmetic on halves -----------------------------------------------

namespace {
uint64_t Join(INT64HALVES v) { return (uint64_t{v.high} << 32) | v.low; }
INT64HALVES Split(uint64_t v) { return {static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}; }
bool IsNegative(INT64HALVES v) { return (v.high & 0x80000000u) != 0; }
// Negating in unsigned arithmetic lets INT32_MIN yield 0x80000000 without signed overflow.
uint32_t Magnitude32(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }
}  // namespace

INT64HALVES umul64(uint32_t a, uint32_t b) { return Split(uint64_t{a} * b); }

INT64HALVES smul64(int32_t a, int32_t b) { return Split(static_cast<uint64_t>(int64_t{a} * b)); }

uint32_t udiv64(INT64HALVES dividend, uint32_t divisor) {
  // Restoring division: the high half is the running remainder, the low
  // half's bits are brought down one per step.
  uint64_t rest = dividend.high;
  uint32_t q = 0;
  for (int i = 31; i >= 0; --i) {
    // While the high half is below the divisor, rest stays below it too, so the shifted value
    // needs at most 33 bits; that is why rest is 64 bits wide. Dividing 2^32 by 2 starts with rest
    // 1, reaches 2 in the first step and sets bit 31.
    rest = (rest << 1) | ((dividend.low >> i) & 1u);
    if (rest >= divisor) {
      rest -= divisor;
      q |= 1u << i;
    }
  }
  return q;
}

int32_t sdiv64(INT64HALVES dividend, int32_t divisor) {
  bool negative = IsNegative(dividend) != (divisor < 0);
  // For -7 / 2 the magnitudes give 3, which is then negated to -3.
  INT64HALVES magnitude = IsNegative(dividend) ? neg64(dividend) : dividend;
  uint32_t q = udiv64(magnitude, Magnitude32(divisor));
  return static_cast<int32_t>(negative ? 0u - q : q);
}

uint32_t umod64(INT64HALVES dividend, uint32_t divisor) {
  // Low halves suffice: the arithmetic wraps modulo 2^32 and a remainder under the divisor fits in
  // 32 bits.
  return dividend.low - udiv64(dividend, divisor) * divisor;
}

int32_t smod64(INT64HALVES dividend, int32_t divisor) {
  uint32_t q = static_cast<uint32_t>(sdiv64(dividend, divisor));
  // The remainder takes the dividend's sign: -7 by 2 has quotient -3 and leaves -7 + 6 = -1.
  return static_cast<int32_t>(dividend.low - q * static_cast<uint32_t>(divisor));
}

INT64HALVES add64(INT64HALVES a, INT64HALVES b) { return Split(Join(a) + Join(b)); }

INT64HALVES shl64b(INT64HALVES a, uint8_t bits) { return shl64(a, bits); }

INT64HALVES shl64(INT64HALVES a, int bits) {
  if (bits <= 0) return a;
  // C++ leaves a shift by the full width or more undefined, so these counts are answered
  // separately.
  if (bits >= 64) return {0, 0};
  return Split(Join(a) << bits);
}

INT64HALVES shr64(INT64HALVES a, int bits) {
  if (bits <= 0) return a;
  if (bits >= 64) return {0, 0};
  return Split(Join(a) >> bits);
}

INT64HALVES sar64(INT64HALVES a, int bits) {
  if (bits <= 0) return a;
  // A shift by 63 already fills every bit with the sign.
  if (bits > 63) bits = 63;
  return Split(static_cast<uint64_t>(static_cast<int64_t>(Join(a)) >> bits));
}

INT64HALVES neg64(INT64HALVES a) { return Split(0 - Join(a)); }

int32_t muldiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  int64_t p = int64_t{a} * b;
  // INT64_MIN / -1 cannot arise: |a x b| is at most 2^62.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p / c)));
}

int32_t fixdivmod(int32_t a, int32_t b, int32_t *remainder) {
  if (b == 0) {
    if (remainder) *remainder = 0;
    return 0;
  }
  // The shift is done unsigned to avoid shifting a negative signed value. For a = 1, b = 3 the
  // scaled value 65536 gives quotient 21845 and remainder 1.
  int64_t n = static_cast<int64_t>(static_cast<uint64_t>(int64_t{a}) << 16);
  int64_t q = n / b;
  if (remainder) *remainder = static_cast<int32_t>(n - q * b);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(q)));
}

int32_t lerp16(int32_t a, int32_t b, int32_t t) {
  int64_t p = (int64_t{b} - a) * t;
  // Adding bit 15 rounds to the nearest, halves upward: a = 0, b = 3, t = 0x8000 gives 1.5,
  // returned as 2.
  int64_t r = a + (p >> 16) + ((p >> 15) & 1);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(r)));
}

// ---- sorting -------------------------------------------------------------------

void shellsort(int n, int32_t *keys, int32_t *values) {
  // Each gap is three times the one before plus 1. The closing 0x7FFFFFFF is never below n, so the
  // search for the starting gap stops inside the table.
  static constexpr int32_t kGaps[] = {1,    4,     13,    40,     121,    364,    1093,
                                      3280, 9841, 29524, 88573, 265720, 797161, 0x7FFFFFFF};
  if (n < 2 || keys == nullptr) return;
  // Starts from the largest gap below n: 100 keys begin with gap 40.
  int top = 0;
  while (kGaps[top + 1] < n) ++top;
  for (int g = top; g >= 0; --g) {
    int h = kGaps[g];
    for (int i = h; i < n; ++i) {
      int32_t k = keys[i];
      int32_t v = values ? values[i] : 0;
      int j = i;
      // Only strictly smaller keys move back, which gives descending order and leaves equal keys
      // unswapped within a pass.
      while (j >= h && keys[j - h] < k) {
        keys[j] = keys[j - h];
        if (values) values[j] = values[j - h];
        j -= h;
      }
      keys[j] = k;
      if (values) values[j] = v;
    }
  }
}

/*
 * Enciphers and deciphers a caller's buffer in place, using sixteen DES rounds driven by lookup
 * tables. A text key becomes 8 bytes, and those become sixteen subkeys through the permuted choice
 * passed in. Each whole block then goes through the initial permutation, the rounds and the
 * inverse permutation. Deciphering takes the same path with the subkeys in reverse order. The
 * tables are built on first use and only read afterwards, so no call depends on an earlier one.
 */
#include "sys/util/des.h"

#include <array>
#include <cstring>

// The first 28 entries fill the C half of the schedule and the last 28 the D half. No multiple of
// 8 appears, so the lowest bit of each key byte has no effect.
const uint8_t kDesStandardPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,  //
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,  //
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,  //
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

// The game's own table: the last entry takes key bit 12 a second time in
// place of key bit 4. Files and messages written by the game depend on it.
const uint8_t kDesProgramPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,  //
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,  //
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,  //
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 12,
};

namespace {

// Entry o names the input bit, counted from 1 at the most significant end, that becomes output bit
// o + 1. The first output bit is therefore input bit 58.
constexpr uint8_t kIp[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,  //
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,  //
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,  //
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

constexpr uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,  //
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// The first 24 entries draw only on the C half (bits 1 to 28) and the last 24 only on D (29 to
// 56).
constexpr uint8_t kPc2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  //
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,  //
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

// The steps add up to 28, so C and D are back at their starting position after the last round.
constexpr uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Row = outer bits of the six, column = inner four.
constexpr uint8_t kSbox[8][64] = {
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7, 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8, 4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0, 15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10, 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5, 0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15, 13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8, 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1, 13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7, 1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15, 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9, 10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4, 3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9, 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6, 4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14, 11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11, 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8, 9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6, 4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1, 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6, 1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2, 6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2, 7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8, 2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11},
};

// Lookup tables built once: the two 64-bit permutations by byte, and the
// S-boxes merged with permutation P.
struct Tables {
  uint64_t ip[8][256];
  uint64_t fp[8][256];
  // Indexed by box and six-bit input. The result bits already stand where P puts them, so a round
  // needs no separate permutation.
  uint32_t sp[8][64];
};

// Each entry holds the output bits that one input byte contributes when it has the value v. With
// kIp, perm[0] = 58 gives in = 57, which is byte 7 under mask 0x40, so out[7][0x40] has bit 63
// set.
void BuildBytePermutation(const uint8_t (&perm)[64], uint64_t (&out)[8][256]) {
  for (int j = 0; j < 8; ++j) {
    for (int v = 0; v < 256; ++v) {
      uint64_t r = 0;
      for (int o = 0; o < 64; ++o) {
        int in = perm[o] - 1;
        if (in / 8 == j && (v >> (7 - in % 8)) & 1) r |= uint64_t{1} << (63 - o);
      }
      out[j][v] = r;
    }
  }
}

Tables BuildTables() {
  Tables t{};
  uint8_t fp[64];
  // Turns the permutation round: kIp[0] is 58, so fp[57] becomes 1 and bit 58 gets the first bit
  // back.
  for (int o = 0; o < 64; ++o) fp[kIp[o] - 1] = static_cast<uint8_t>(o + 1);
  BuildBytePermutation(kIp, t.ip);
  BuildBytePermutation(fp, t.fp);
  for (int box = 0; box < 8; ++box) {
    for (int six = 0; six < 64; ++six) {
      // For six = 45 (binary 101101) the row is 3 and the column 6, which in the first box holds
      // 1.
      int row = ((six >> 4) & 2) | (six & 1);
      int col = (six >> 1) & 0xF;
      uint32_t s = uint32_t{kSbox[box][row * 16 + col]} << (28 - 4 * box);
      uint32_t p = 0;
      for (int o = 0; o < 32; ++o) {
        if ((s >> (32 - kP[o])) & 1) p |= 1u << (31 - o);
      }
      t.sp[box][six] = p;
    }
  }
  return t;
}

const Tables &GetTables() {
  // A function-local static is initialised once, even if several threads arrive here together.
  static const Tables tables = BuildTables();
  return tables;
}

uint64_t Permute(const uint64_t (&table)[8][256], uint64_t v) {
  uint64_t r = 0;
  for (int j = 0; j < 8; ++j) r |= table[j][(v >> (56 - 8 * j)) & 0xFF];
  return r;
}

// Subkeys as eight 6-bit groups each, first group first.
using Schedule = std::array<std::array<uint8_t, 8>, 16>;

Schedule MakeSchedule(const uint8_t *pc1, const uint8_t key[8]) {
  // Bit 12, for example, is in key[1] under mask 0x10.
  auto keyBit = [&](int n) { return (key[(n - 1) / 8] >> (7 - (n - 1) % 8)) & 1; };
  uint32_t c = 0, d = 0;
  for (int i = 0; i < 28; ++i) c = (c << 1) | keyBit(pc1[i]);
  for (int i = 28; i < 56; ++i) d = (d << 1) | keyBit(pc1[i]);
  Schedule ks{};
  for (int round = 0; round < 16; ++round) {
    for (int r = 0; r < kRotations[round]; ++r) {
      // The halves are 28 bits wide in 32-bit words. The mask drops the bit that has wrapped to
      // the bottom; left in place, it would spoil the next c >> 27.
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    uint64_t cd = (uint64_t{c} << 28) | d;  // bit 1 of the 56 is bit 55 here
    for (int g = 0; g < 8; ++g) {
      uint8_t six = 0;
      for (int b = 0; b < 6; ++b) six = static_cast<uint8_t>((six << 1) | ((cd >> (56 - kPc2[g * 6 + b])) & 1));
      ks[round][g] = six;
    }
  }
  return ks;
}

// A count of 0 is answered apart because shifting a 32-bit value by 32 is undefined.
inline uint32_t Rotr(uint32_t x, int n) { return n == 0 ? x : (x >> n) | (x << (32 - n)); }

uint32_t Feistel(const Tables &t, uint32_t r, const std::array<uint8_t, 8> &k) {
  uint32_t out = 0;
  // The rotation runs 27, 23 and so on down to 3, then -1, which the mask turns into 31. The last
  // group thereby wraps round to take bits 28 to 32 followed by bit 1.
  for (int g = 0; g < 8; ++g) {
    // Expansion: group g is bits 4g .. 4g+5 of R (bit 0 meaning bit 32).
    uint32_t six = Rotr(r, (27 - 4 * g) & 31) & 0x3F;
    // The eight boxes feed separate output bits, so OR joins them without loss.
    out |= t.sp[g][six ^ k[g]];
  }
  return out;
}

}  // namespace

void DesKeyFromText(const char *text, uint8_t key[8]) {
  std::memset(key, 0, 8);
  if (text == nullptr) return;
  for (int i = 0; i < 8 && text[i] != '\0'; ++i) key[i] = static_cast<uint8_t>(text[i]);
}

void DesCryptBlocks(const uint8_t *pc1, const uint8_t key[8], void *buffer, size_t length, bool decipher) {
  if (pc1 == nullptr || key == nullptr || buffer == nullptr || length == 0) return;
  const Tables &t = GetTables();
  Schedule ks = MakeSchedule(pc1, key);
  auto *p = static_cast<uint8_t *>(buffer);
  for (size_t off = 0; off + 8 <= length; off += 8) {
    uint64_t block = 0;
    // Bytes are read most significant first, whatever the byte order of the machine.
    for (int i = 0; i < 8; ++i) block = (block << 8) | p[off + i];
    block = Permute(t.ip, block);
    uint32_t l = static_cast<uint32_t>(block >> 32);
    uint32_t r = static_cast<uint32_t>(block);
    for (int round = 0; round < 16; ++round) {
      uint32_t next = l ^ Feistel(t, r, ks[decipher ? 15 - round : round]);
      l = r;
      r = next;
    }
    // The final swap: R16 L16 goes into the inverse permutation.
    block = Permute(t.fp, (uint64_t{r} << 32) | l);
    // Stores the lowest byte last, mirroring the read above.
    for (int i = 7; i >= 0; --i) {
      p[off + i] = static_cast<uint8_t>(block);
      block >>= 8;
    }
  }
}

void DesEncrypt(const char *key, void *buffer, size_t length) {
  if (key == nullptr) return;
  uint8_t k[8];
  DesKeyFromText(key, k);
  DesCryptBlocks(kDesProgramPc1, k, buffer, length, false);
}

void DesDecrypt(const char *key, void *buffer, size_t length) {
  if (key == nullptr) return;
  uint8_t k[8];
  DesKeyFromText(key, k);
  DesCryptBlocks(kDesProgramPc1, k, buffer, length, true);
}

/*
 * Computes MD4 digests over data that may arrive in pieces. The context carries the chaining
 * state, the total bit count and up to 63 bytes of an unfinished block between calls. Init must
 * come first, then any number of updates, then final, which runs its padding through the same
 * update path. The folding function does the whole sequence on a local context.
 */
#include "sys/util/md4.h"

#include <cstring>

namespace {
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }

void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    // Assembling the words byte by byte makes the result independent of the machine's byte order
    // and of the block's alignment.
    x[i] = uint32_t{block[i * 4]} | (uint32_t{block[i * 4 + 1]} << 8) | (uint32_t{block[i * 4 + 2]} << 16) |
           (uint32_t{block[i * 4 + 3]} << 24);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  static constexpr int kR1[4] = {3, 7, 11, 19};
  for (int i = 0; i < 16; ++i) {
    uint32_t t = a + F(b, c, d) + x[i];
    t = Rotl(t, kR1[i & 3]);
    // The registers change places after each step, so one line serves all sixteen. After every
    // four steps each name is back in its original role, as the next round and the final additions
    // need.
    a = d; d = c; c = b; b = t;
  }
  static constexpr int kR2[4] = {3, 5, 9, 13};
  static constexpr int kOrder2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  for (int i = 0; i < 16; ++i) {
    uint32_t t = a + G(b, c, d) + x[kOrder2[i]] + 0x5A827999u;
    t = Rotl(t, kR2[i & 3]);
    a = d; d = c; c = b; b = t;
  }
  static constexpr int kR3[4] = {3, 9, 11, 15};
  static constexpr int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int i = 0; i < 16; ++i) {
    uint32_t t = a + H(b, c, d) + x[kOrder3[i]] + 0x6ED9EBA1u;
    t = Rotl(t, kR3[i & 3]);
    a = d; d = c; c = b; b = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void PutLe32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
}  // namespace

void Md4Init(MD4_CTX *context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301u;
  context->state[1] = 0xEFCDAB89u;
  context->state[2] = 0x98BADCFEu;
  context->state[3] = 0x10325476u;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void Md4Update(MD4_CTX *context, const void *bytes, size_t length) {
  if (length == 0) return;
  const auto *input = static_cast<const uint8_t *>(bytes);
  // Bytes already waiting in the buffer, from 0 to 63. It must be taken before the count moves on.
  size_t index = (context->count[0] >> 3) & 0x3F;
  // The bit count is 64 bits kept as two words.
  uint64_t bits = (uint64_t{context->count[1]} << 32) | context->count[0];
  bits += uint64_t{length} << 3;
  context->count[0] = static_cast<uint32_t>(bits);
  context->count[1] = static_cast<uint32_t>(bits >> 32);

  size_t partLen = 64 - index;
  size_t i = 0;
  // With 10 bytes waiting and 120 arriving, 54 complete the first block, 64 are transformed
  // straight from the input and the last 2 stay in the buffer.
  if (length >= partLen) {
    std::memcpy(context->buffer + index, input, partLen);
    Transform(context->state, context->buffer);
    for (i = partLen; i + 63 < length; i += 64) Transform(context->state, input + i);
    index = 0;
  }
  std::memcpy(context->buffer + index, input + i, length - i);
}

void Md4Final(uint8_t digest[16], MD4_CTX *context) {
  uint8_t bits[8];
  // The count is saved first because the padding below goes through Md4Update, which would add to
  // it.
  PutLe32(bits, context->count[0]);
  PutLe32(bits + 4, context->count[1]);
  static const uint8_t kPadding[64] = {0x80};
  size_t index = (context->count[0] >> 3) & 0x3F;
  // Padding ends 8 bytes short of a block boundary and is 1 to 64 bytes long. At index 60 the bit
  // count no longer fits, so 60 bytes fill this block and 56 of the next.
  size_t padLen = (index < 56) ? (56 - index) : (120 - index);
  Md4Update(context, kPadding, padLen);
  Md4Update(context, bits, 8);
  for (int i = 0; i < 4; ++i) PutLe32(digest + i * 4, context->state[i]);
  std::memset(context, 0, sizeof *context);
}

uint32_t Md4Fold32(const void *bytes, size_t length) {
  MD4_CTX ctx;
  Md4Init(&ctx);
  Md4Update(&ctx, bytes, length);
  uint8_t digest[16];
  Md4Final(digest, &ctx);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v ^= uint32_t{digest[i * 4]} | (uint32_t{digest[i * 4 + 1]} << 8) | (uint32_t{digest[i * 4 + 2]} << 16) |
         (uint32_t{digest[i * 4 + 3]} << 24);
  }
  return v;
}

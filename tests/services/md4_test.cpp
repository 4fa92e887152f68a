/*
 * Checks the MD4 routines against known digests, then the clearing of the context and the folding
 * of a digest into 32 bits. DigestInPieces runs the calls in the order they need, Md4Init,
 * Md4Update per piece, then Md4Final, and Hex turns the 16 bytes into lowercase text for
 * comparison.
 */
#include "sys/util/md4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const uint8_t *d, size_t n) {
  std::string s;
  // Room for two hex digits and the terminator that snprintf writes.
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    s += b;
  }
  return s;
}

std::string DigestInPieces(const std::string &text, size_t piece) {
  MD4_CTX ctx;
  Md4Init(&ctx);
  // Empty text makes no Md4Update call, so its digest comes from Md4Final on a fresh context. The
  // min call trims the last piece to what is left.
  for (size_t off = 0; off < text.size(); off += piece)
    Md4Update(&ctx, text.data() + off, std::min(piece, text.size() - off));
  uint8_t digest[16];
  Md4Final(digest, &ctx);
  return Hex(digest, 16);
}

TEST(Md4, ReferenceSuite) {
  struct Case {
    const char *text, *digest;
  };
  const Case cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  for (const Case &c : cases) {
    // Whole, and fed in pieces that straddle the 64-byte blocks.
    for (size_t piece : {size_t{1000}, size_t{1}, size_t{7}, size_t{63}})
      EXPECT_EQ(DigestInPieces(c.text, piece), c.digest) << c.text << " piece " << piece;
  }
}

TEST(Md4, FinalClearsTheContext) {
  MD4_CTX ctx;
  Md4Init(&ctx);
  Md4Update(&ctx, "abc", 3);
  uint8_t digest[16];
  Md4Final(digest, &ctx);
  const auto *raw = reinterpret_cast<const uint8_t *>(&ctx);
  for (size_t i = 0; i < sizeof ctx; ++i) ASSERT_EQ(raw[i], 0) << i;
}

TEST(Md4, Fold32) {
  // The empty text's digest as four little-endian words, exclusive-or'd.
  EXPECT_EQ(Md4Fold32("", 0), 0xe0cfd631u ^ 0x31e96ad1u ^ 0xd7593cb7u ^ 0xc089c0e0u);
  // A null pointer is accepted when the length is 0 and counts as empty text.
  EXPECT_EQ(Md4Fold32(nullptr, 0), Md4Fold32("", 0));
  // "abc": a448017a af21d852 5fc10ae8 7aa6729d
  EXPECT_EQ(Md4Fold32("abc", 3), 0x7a0148a4u ^ 0x52d821afu ^ 0xe80ac15fu ^ 0x9d72a67au);
}

}  // namespace

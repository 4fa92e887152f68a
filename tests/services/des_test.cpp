#include "sys/util/des.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const char *hex) {
  Bytes out;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    auto nib = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    out.push_back(static_cast<uint8_t>(nib(hex[i]) << 4 | nib(hex[i + 1])));
  }
  return out;
}

struct Vector {
  const char *key, *plain, *cipher;
};

void CheckVectors(const uint8_t *pc1, const Vector *vectors, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Vector &v = vectors[i];
    Bytes key = FromHex(v.key), buf = FromHex(v.plain);
    DesCryptBlocks(pc1, key.data(), buf.data(), buf.size(), false);
    EXPECT_EQ(buf, FromHex(v.cipher)) << v.key << " " << v.plain;
    DesCryptBlocks(pc1, key.data(), buf.data(), buf.size(), true);
    EXPECT_EQ(buf, FromHex(v.plain)) << v.key << " " << v.plain;
  }
}

TEST(Des, PublishedAnswersWithTheStandardTable) {
  const Vector vectors[] = {
      // "Now is the time for all " under 0123456789ABCDEF.
      {"0123456789abcdef", "4e6f77206973207468652074696d6520666f7220616c6c20",
       "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53"},
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
  };
  CheckVectors(kDesStandardPc1, vectors, std::size(vectors));
}

TEST(Des, TheGamesTable) {
  // Pinned: files and messages written by the game must keep deciphering.
  const Vector vectors[] = {
      {"576b37237051327a", "0000000000000000ffffffffffffffff", "4953033a518bce250e5808ca6887dbce"},
      {"7177657274797569", "0000000000000000ffffffffffffffff", "9474e65d15720532fcc9a348613fda51"},
      // Differs from 0123456789abcdef only in key bit 4, so it matches that
      // key's standard answer.
      {"1123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
  };
  CheckVectors(kDesProgramPc1, vectors, std::size(vectors));

  int differing = 0;
  for (int i = 0; i < 56; ++i) differing += kDesProgramPc1[i] != kDesStandardPc1[i];
  EXPECT_EQ(differing, 1);

  // The same key under the standard table gives another answer.
  Bytes key = FromHex("576b37237051327a"), buf = FromHex("0000000000000000ffffffffffffffff");
  DesCryptBlocks(kDesStandardPc1, key.data(), buf.data(), buf.size(), false);
  EXPECT_EQ(buf, FromHex("ae80bff29194d0e1b9da539606f11cfe"));

  // Key bit 4 (0x10 of the first byte) never reaches the schedule; the
  // standard table does use it. Parity bits matter to neither.
  const uint8_t *tables[] = {kDesProgramPc1, kDesStandardPc1};
  for (int t = 0; t < 2; ++t) {
    Bytes key = FromHex("0123456789abcdef");
    Bytes a = FromHex("4e6f772069732074"), b = a, c = a;
    DesCryptBlocks(tables[t], key.data(), a.data(), 8, false);
    key[0] ^= 0x10;
    DesCryptBlocks(tables[t], key.data(), b.data(), 8, false);
    key[0] ^= 0x10;
    for (auto &k : key) k ^= 0x01;
    DesCryptBlocks(tables[t], key.data(), c.data(), 8, false);
    EXPECT_EQ(a == b, t == 0);
    EXPECT_EQ(a, c);
  }
}

TEST(Des, TextKeysAndBuffers) {
  const char *plain = "The quick brown fox jumps";  // 25 bytes: 3 blocks and a tail of 1
  for (size_t length : {size_t{13}, size_t{25}, size_t{8}, size_t{7}}) {
    Bytes buf(plain, plain + 25);
    DesEncrypt("qwertyui", buf.data(), length);
    size_t whole = length / 8 * 8;
    EXPECT_EQ(std::memcmp(buf.data() + whole, plain + whole, 25 - whole), 0) << length;
    if (whole > 0) {
      EXPECT_NE(std::memcmp(buf.data(), plain, whole), 0) << length;
    }
    DesDecrypt("qwertyui", buf.data(), length);
    EXPECT_EQ(Bytes(buf), Bytes(plain, plain + 25)) << length;
  }

  // A text key is its first 8 bytes, zero-padded.
  uint8_t k[8];
  DesKeyFromText("abc", k);
  EXPECT_EQ(Bytes(k, k + 8), (Bytes{'a', 'b', 'c', 0, 0, 0, 0, 0}));
  Bytes a(plain, plain + 16), b = a, c = a;
  DesEncrypt("longerthan8", a.data(), 16);
  DesEncrypt("longerth", b.data(), 16);
  EXPECT_EQ(a, b);
  DesCryptBlocks(kDesProgramPc1, k, c.data(), 16, false);
  Bytes d(plain, plain + 16);
  DesEncrypt("abc", d.data(), 16);
  EXPECT_EQ(c, d);
  Bytes pinned(plain, plain + 16);
  DesEncrypt("ab", pinned.data(), 16);
  EXPECT_EQ(pinned, FromHex("de3fdf6b5b7a070d3a669e0d79ffe9b2"));

  // Nothing happens without a key, a buffer or a length.
  Bytes e(plain, plain + 16);
  DesEncrypt(nullptr, e.data(), 16);
  DesEncrypt("key", e.data(), 0);
  DesEncrypt("key", nullptr, 16);
  EXPECT_EQ(e, Bytes(plain, plain + 16));
}

}  // namespace

// What the recorded-professionals service sends, read as the screens read
// it: the games index line by line in pieces, the paths it names turned
// into request paths, and the wait screen's banner indexes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/vorn/vorn_files.h"

namespace {

// Writes the high four bits first, so byte 0x1F becomes "1F", two digits for each byte of the
// entry.
std::string Hex(const VornGameEntry &e, bool lower = false) {
  static const char *kUpper = "0123456789ABCDEF", *kLower = "0123456789abcdef";
  const char *digits = lower ? kLower : kUpper;
  std::string s;
  for (uint8_t b : e) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

VornGameEntry Game(uint32_t event, const char *name) {
  VornGameEntry e{};
  // Gives neighbouring bytes different values, so a shifted or swapped byte shows up: for event 5
  // they start 5, 42, 79. The sum wraps at 256, so events 256 apart share the pattern and differ
  // in the event field written next.
  for (size_t i = 0; i < e.size(); ++i) e[i] = static_cast<uint8_t>(i * 37 + event);
  std::memcpy(e.data() + vorn_entry::kEventAt, &event, 4);
  std::memset(e.data() + vorn_entry::kDisplayNameAt, 0, vorn_entry::kDisplayNameBytes);
  // Copies at most one byte less than the field over zeros, so a long name is cut and still ends
  // in a zero.
  std::strncpy(reinterpret_cast<char *>(e.data() + vorn_entry::kDisplayNameAt), name, vorn_entry::kDisplayNameBytes - 1);
  // The decoder ends each text field with a zero in its last byte. The pattern must have them too,
  // or a decoded entry would not equal the one sent.
  for (size_t at : {vorn_entry::kCourseNameAt + 31, vorn_entry::kBannerPathAt + 255, vorn_entry::kProNameAt + 31})
    e[at] = 0;
  return e;
}

TEST(VornGamesIndex, LinesDecodeOrAreSkipped) {
  const VornGameEntry game = Game(5, "Open, final round");
  const std::string upper = Hex(game);
  struct Case {
    const char *what;
    std::string line;
    bool read;
  } cases[] = {
      {"upper case", upper, true},
      {"lower case", Hex(game, true), true},
      {"a CR before the line feed", upper + "\r", true},
      {"digits past the 956th", upper + "ZZ0011", true},
      {"one digit short", upper.substr(0, upper.size() - 1), false},
      {"a non-hex digit", upper.substr(0, 100) + "G" + upper.substr(101), false},
      {"empty", "", false},
  };
  // A line needs two hex digits for every byte of the entry. What follows them is ignored, even
  // when it is not hex, while one digit too few or a wrong one among them refuses the whole line.
  for (const Case &c : cases) {
    VornGameEntry out{};
    EXPECT_EQ(DecodeVornGameLine(c.line, out), c.read) << c.what;
    if (c.read) {
      EXPECT_EQ(out, game) << c.what;
    }
  }
}

TEST(VornGamesIndex, TextsEndWithinTheirFields) {
  VornGameEntry full;
  // With no zero anywhere, each text would run on into the next field. A length of exactly one
  // less than the field shows that the decoder put a zero in its last byte.
  full.fill('A');
  VornGameEntry out{};
  ASSERT_TRUE(DecodeVornGameLine(Hex(full), out));
  for (auto [at, bytes] : {std::pair{vorn_entry::kCourseNameAt, vorn_entry::kCourseNameBytes},
                           {vorn_entry::kDisplayNameAt, vorn_entry::kDisplayNameBytes},
                           {vorn_entry::kBannerPathAt, vorn_entry::kBannerPathBytes},
                           {vorn_entry::kProNameAt, vorn_entry::kProNameBytes}})
    EXPECT_EQ(strnlen(reinterpret_cast<const char *>(out.data() + at), bytes), bytes - 1) << at;
  // Everything else comes through as sent.
  EXPECT_EQ(out[vorn_entry::kEventAt], 'A');
  EXPECT_EQ(out[vorn_entry::kGameNumberAt], 'A');
}

TEST(VornGamesIndex, PiecesMakeLinesAndFiveHundredAreKept) {
  std::string body;
  // Odd games end in CR and line feed, even ones in a line feed alone, so both endings occur in
  // one body.
  for (uint32_t i = 1; i <= 501; ++i) body += Hex(Game(i, "Round")) + (i % 2 ? "\r\n" : "\n");
  // A short line and a last line without its line feed are never games.
  body.insert(0, "0011\n");
  body += Hex(Game(900, "Unended"));
  VornGamesReader reader;
  // A game line is 957 or 958 bytes, neither a multiple of 7, so the cuts between pieces fall at
  // shifting places within the lines. The last piece may be shorter.
  for (size_t at = 0; at < body.size(); at += 7) reader.Feed(body.data() + at, std::min<size_t>(7, body.size() - at));
  ASSERT_EQ(reader.Games().size(), kVornMaxGames);
  EXPECT_EQ(reader.Games().front(), Game(1, "Round"));
  // The first 500 games are the ones kept; game 501 is dropped and does not push out an older one.
  EXPECT_EQ(reader.Games().back(), Game(500, "Round"));
}

TEST(VornPaths, OnlyPlainPathsOnTheHostAreAsked) {
  // A path must start with a single slash and hold no double slash, space or control character.
  // Other awkward bytes are escaped one by one, so the two bytes of é become %C3%A9. A percent
  // sign stays when two hex digits follow it and turns into %25 otherwise.
  struct Case {
    const char *path;
    const char *out;  // null: refused
  } cases[] = {
      {"/vorn2000/banners/open.idx", "/vorn2000/banners/open.idx"},
      {"/ads/b%20c.fsh", "/ads/b%20c.fsh"},
      {"/ads/100%.fsh", "/ads/100%25.fsh"},
      {"/ads/%zz", "/ads/%25zz"},
      {"/a?b#c\"<>\\", "/a%3Fb%23c%22%3C%3E%5C"},
      {"/caf\xC3\xA9", "/caf%C3%A9"},
      {"@evil/x", nullptr},
      {"//host/x", nullptr},
      {"/a//b", nullptr},
      {"http://host/x", nullptr},
      {"/a b", nullptr},
      {"/a\tb", nullptr},
      {"/a\r\nHost: evil", nullptr},
      {"/a\x7F", nullptr},
      {"", nullptr},
  };
  for (const Case &c : cases) {
    // The preset text shows that a refused path leaves the caller's string untouched.
    std::string out = "kept";
    EXPECT_EQ(VornRequestPath(c.path, out), c.out != nullptr) << c.path;
    if (c.out) {
      EXPECT_EQ(out, c.out) << c.path;
    } else {
      EXPECT_EQ(out, "kept") << c.path;
    }
  }
}

TEST(BannerIndexes, PathAndIntervalFollowTheLines) {
  struct Case {
    const char *what;
    const char *text;
    const char *path;
    uint32_t interval;
    // A bad line is skipped without ending the list. In the missing fields case the first line
    // lacks its last field and the second has x for a number, which leaves one.
    size_t banners;
  } cases[] = {
      {"one line", "/next.idx", "/old.idx", 0, 0},
      {"no line feed after line 2", "/next.idx\n5000", "/next.idx", kDefaultBannerInterval, 0},
      {"no line feed after line 2, banners after it", "/next.idx\n5000 /a.fsh 1 2 /l.idx 1", "/next.idx",
       kDefaultBannerInterval, 0},
      {"interval 0", "/next.idx\n0\n/a.fsh 10 20 /l.idx 1\n", "/next.idx", 0, 1},
      {"CRLF lines", "/next.idx\r\n2500\r\n/a.fsh 10 20 /l.idx 1\r\n/b.fsh 30 40 /m.idx 0\r\n", "/next.idx", 2500,
       2},
      {"a last line without line feed", "/n\n2500\n/a.fsh 1 2 /l 1\n/b.fsh 3 4 /m 0", "/n", 2500, 2},
      {"missing fields", "/n\n2500\n/a.fsh 1 2 /l\n/b.fsh x 4 /m 0\n/c.fsh 1 2 /l 1\n", "/n", 2500, 1},
      {"a position far off", "/n\n2500\n/a.fsh 99999 2 /l 1\n", "/n", 2500, 0},
      {"an interval that is no number", "/n\nsoon\n/a.fsh 1 2 /l 1\n", "/n", 7000, 1},
  };
  for (const Case &c : cases) {
    const BannerIndex index = ReadBannerIndex(c.text, "/old.idx", 7000);
    EXPECT_EQ(index.path, c.path) << c.what;
    EXPECT_EQ(index.interval, c.interval) << c.what;
    EXPECT_EQ(index.banners.size(), c.banners) << c.what;
  }
  // Checks that each field lands in its place. A negative position is accepted, and clickable
  // keeps its number 3 instead of becoming 1.
  const BannerIndex index = ReadBannerIndex("/n\n1\n/pics/a.fsh -5 20 /next.idx 3\n", "/old", 0);
  ASSERT_EQ(index.banners.size(), 1u);
  const BannerLine &b = index.banners[0];
  EXPECT_EQ(b.picture, "/pics/a.fsh");
  EXPECT_EQ(b.x, -5);
  EXPECT_EQ(b.y, 20);
  EXPECT_EQ(b.link, "/next.idx");
  EXPECT_EQ(b.clickable, 3);
}

TEST(BannerIndexes, FieldsAndCountsAreBounded) {
  // The 51st banner line is ignored.
  std::string text = "/n\n1000\n";
  // The names run from b0 to b50, so with 50 kept the last is b49.
  for (int i = 0; i < 51; ++i) text += "/b" + std::to_string(i) + ".fsh 1 1 /l 1\n";
  BannerIndex index = ReadBannerIndex(text, "/old", 0);
  ASSERT_EQ(index.banners.size(), kMaxBanners);
  EXPECT_EQ(index.banners.back().picture, "/b49.fsh");

  // A link of 511 characters fits, one of 512 does not; the same for a
  // picture path of 255 and 256, and a new index path too long keeps the old.
  const std::string link511 = "/" + std::string(510, 'l'), link512 = link511 + "l";
  const std::string pic255 = "/" + std::string(254, 'p'), pic256 = pic255 + "p";
  // The first path is 301 characters and is not taken over, yet the lines after it are still read.
  // Of the two banners only the one with the 255-character picture remains.
  text = "/" + std::string(300, 'x') + "\n1000\n" + pic255 + " 1 1 " + link511 + " 1\n" + pic256 + " 1 1 /l 1\n";
  index = ReadBannerIndex(text, "/old", 0);
  EXPECT_EQ(index.path, "/old");
  ASSERT_EQ(index.banners.size(), 1u);
  EXPECT_EQ(index.banners[0].link, link511);
  index = ReadBannerIndex("/n\n1\n/a 1 1 " + link512 + " 1\n", "/old", 0);
  EXPECT_TRUE(index.banners.empty());

  // A text that filled the buffer may end in a cut line: not read.
  const std::string tail = "\n1\n/a.fsh 1 1 /l 1\n/b.fsh 1 1 /l 1";
  // The 2 is the length of "/n". The spaces bring the text to one character under the buffer size
  // and do not become part of the path.
  const std::string full = "/n" + std::string(kBannerIndexBytes - 1 - 2 - tail.size(), ' ') + tail;
  ASSERT_EQ(full.size(), kBannerIndexBytes - 1);
  index = ReadBannerIndex(full, "/old", 0);
  EXPECT_EQ(index.path, "/n");
  // The b.fsh line has all its fields but no line feed, and is dropped because the text is full.
  // In a shorter text such a last line counts, as in the cases above.
  EXPECT_EQ(index.banners.size(), 1u);
}

}  // namespace

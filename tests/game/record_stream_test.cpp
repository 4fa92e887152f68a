// The golfer record's stored form through real files and memory cursors:
// the tagged form as the writer lays it out, readers given foreign, cut and
// hostile streams, the old untagged layout and the rewrite of a record's
// second half in place.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/records/golfer_record.h"
#include "platform/files_fs.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTagSizes[40] = {4, 12, 4, 16, 20, 16, 8, 8, 108, 720, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1,
                                    1, 4, 1, 1,  1,  1,  1, 4, 4,   168, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4};

uint16_t U16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(const Bytes &b, size_t at) {
  return static_cast<uint32_t>(U16(b, at)) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}
void PutU16(Bytes &b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Append16(Bytes &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Offset just past the data of `tag` in a tagged stream as the writer lays
// it out (every tag present, in order, with its own size).
size_t EndOfTag(int tag) {
  size_t at = 4;
  for (int t = 0; t <= tag; ++t) at += 4 + kTagSizes[t];
  return at;
}

// A record with something other than its reset value in every stored field.
void Fill(GolferRecord &r) {
  r.flags = kGolferInUse | kGolferSelected | kGolferTapIns;
  r.golferIndex = 12;
  std::memset(r.name, 'x', sizeof r.name);  // leftovers past the texts' ends
  std::memset(r.pictureFile, 'x', sizeof r.pictureFile);
  std::strcpy(r.name, "Annika");
  std::strcpy(r.pictureFile, "annika.bmp");
  std::strcpy(r.netName, "ann");
  r.swingAnim[0] = 7, r.swingAnim[1] = 48;
  r.viewScale[0] = 0x18000, r.viewScale[1] = 0x29000;
  r.position = {1.5f, -220.25f, 3.0f};
  r.clubBag = 0x1FFFFF;
  GolferRecord::GetStatsBlock(&r)[5] = 77;
  JW_MemUnlockHandle(r.statsHandle);
  r.SetHoleStrokes(2, 17, 6, 2);
  r.skinsMoney = 125000, r.skinsWon = 3;
  r.ballAnim.ball.slopeClass = 5, r.ballAnim.ball.lieVariant = 2, r.ballAnim.ball.inCup = 1;
  r.shotType = kShotFull;
  r.club = 4;
  r.level = 2, r.windSetting = 3, r.gustSetting = 1, r.fairwaySetting = 2, r.greenSetting = 1, r.lieSetting = 1;
  r.shaft = 1, r.rangeFlags = 0x55, r.caddie = 3, r.targetingArc = 2, r.mulligans = 0x32, r.tee = 3;
  r.powerGuide = 1, r.turnViewA = 0.75f, r.turnViewB = -2.5f;
  r.SetClubDistance(3, 95), r.SetClubShape(3, -2), r.SetClubDistance(20, 110);
  r.clubCaddie = 0, r.handicap = 11, r.swingType = kSwingProTouch, r.courseManagement = 0;
  r.holeMapOption = 4, r.greenReader = 0, r.streakWord = 0x1234;
}

// The memory image of a record (its stored size, cursor checked).
Bytes Image(GolferRecord &r) {
  Bytes b(r.StoredSize());
  JW_MemCursor cur{b.data(), b.data() + b.size()};
  EXPECT_EQ(r.SaveToMemory(&cur), 0);
  EXPECT_EQ(cur.pos, cur.end);
  return b;
}

// A scratch file for one test.
class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("qrl_record_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }

  void Store(const Bytes &b) { std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size()); }
  Bytes Load() {
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Runs fn on the file opened in the platform mode.
  int16_t WithFile(int how, const std::function<int16_t(JW_FileHandle)> &fn) {
    int32_t h = 0;
    EXPECT_EQ(PLAT_FileOpen(path_, how, h), 0);
    const int16_t code = fn(h);
    PLAT_FileClose(h);
    return code;
  }
  // Reads the bytes into r through a file (form 0) or an exact-size memory
  // block (form 1) with the raw transfer; *consumed gets the bytes used.
  int16_t ReadThrough(int form, const Bytes &b, GolferRecord &r, size_t *consumed = nullptr) {
    if (form == 0) {
      Store(b);
      return WithFile(PLAT_OPEN_READ, [&](JW_FileHandle h) {
        const int16_t code = r.Transfer(JW_STREAM_FILE_READ, JW_STREAM_FILE_READ, &h);
        int64_t pos = 0;
        PLAT_FileSeek(h, 0, 1, pos);
        if (consumed) *consumed = static_cast<size_t>(pos);
        return code;
      });
    }
    // Exactly the stream's bytes, so a read past them is caught.
    std::unique_ptr<uint8_t[]> block(new uint8_t[b.size() + 1]);
    std::memcpy(block.get(), b.data(), b.size());
    JW_MemCursor cur{block.get(), block.get() + b.size()};
    const int16_t code = r.Transfer(JW_STREAM_MEM_READ, JW_STREAM_MEM_READ, &cur);
    if (consumed) *consumed = static_cast<size_t>(cur.pos - block.get());
    return code;
  }

  std::string path_;
};

TEST_F(RecordFile, ResetRecordWritesEveryTagWithItsOwnLength) {
  GolferRecord r;
  ASSERT_EQ(WithFile(PLAT_OPEN_WRITE_NEW, [&](JW_FileHandle h) { return r.WriteToFile(h); }), 0);
  const Bytes file = Load();
  ASSERT_EQ(file.size(), 1319u);
  EXPECT_EQ(U32(file, 0), 0x00100000u);
  size_t at = 4;
  for (uint16_t tag = 0; tag < 40; ++tag) {
    EXPECT_EQ(U16(file, at), tag);
    EXPECT_EQ(U16(file, at + 2), kTagSizes[tag]) << "tag " << tag;
    at += 4 + kTagSizes[tag];
  }
  EXPECT_EQ(U16(file, at), 999);
  // Writing made the score blocks (zeroed) and the memory form is the file
  // form byte for byte.
  EXPECT_NE(r.statsHandle, 0u);
  EXPECT_NE(r.strokeTable, 0u);
  EXPECT_EQ(Image(r), file);
  // The reset values as they travel: caddie 1, the aids on, three-click swing.
  EXPECT_EQ(file[EndOfTag(22) - 1], 1);
  EXPECT_EQ(U32(file, EndOfTag(33) - 4), kSwingThreeClick);
}

TEST_F(RecordFile, RecordsComeBackEqualFromFileAndMemory) {
  GolferRecord a;
  Fill(a);
  ASSERT_EQ(WithFile(PLAT_OPEN_WRITE_NEW, [&](JW_FileHandle h) { return a.WriteToFile(h); }), 0);
  const Bytes file = Load();
  // A text field is its text and zeros: leftovers in the field stay out.
  const auto at = std::search(file.begin(), file.end(), std::begin("annika.bmp"), std::end("annika.bmp"));
  ASSERT_NE(at, file.end());
  EXPECT_EQ(std::count(at + 11, at + 20, 0), 9);

  GolferRecord fromFile;
  ASSERT_EQ(WithFile(PLAT_OPEN_READ, [&](JW_FileHandle h) { return fromFile.ReadFromFile(h); }), 0);
  GolferRecord fromMemory;
  JW_MemCursor cur{const_cast<uint8_t *>(file.data()), const_cast<uint8_t *>(file.data()) + file.size()};
  ASSERT_EQ(fromMemory.LoadFromMemory(&cur), 0);
  EXPECT_EQ(cur.pos, cur.end);

  for (GolferRecord *b : {&fromFile, &fromMemory}) {
    EXPECT_STREQ(b->name, "Annika");
    EXPECT_EQ(b->club, 4);
    EXPECT_EQ(b->handicap, 11u);
    EXPECT_EQ(b->ballAnim.ball.inCup, 1);
    EXPECT_EQ(b->GetClubShape(3), -2);
    uint32_t strokes = 0, putts = 0;
    EXPECT_EQ(b->GetHoleStrokes(2, 17, &strokes, &putts), 0);
    EXPECT_EQ(strokes, 6u);
    EXPECT_EQ(putts, 2u);
    EXPECT_EQ(Image(*b), file);  // every stored field, in the writer's bytes
  }
}

TEST_F(RecordFile, ReadersTakeForeignCutAndHostileStreams) {
  GolferRecord source;
  Fill(source);
  source.flags |= kGolferTagged;
  const Bytes good = Image(source);
  auto Edited = [&](const std::function<void(Bytes &)> &edit) {
    Bytes b = good;
    edit(b);
    return b;
  };
  auto Insert = [](Bytes &b, size_t at, const Bytes &what) { b.insert(b.begin() + at, what.begin(), what.end()); };

  struct Case {
    const char *what;
    Bytes stream;
    int16_t code;
    std::function<void(const GolferRecord &)> check;
  };
  const Case cases[] = {
      {"unknown tag 50 of six bytes after tag 7", Edited([&](Bytes &b) {
         Insert(b, EndOfTag(7), {50, 0, 6, 0, 1, 2, 3, 4, 5, 6});
       }),
       0,
       [](const GolferRecord &r) {
         EXPECT_EQ(r.club, 4);
         EXPECT_EQ(r.viewScale[1], 0x29000u);
         EXPECT_EQ(r.streakWord, 0x1234u);
       }},
      {"ends after tag 20 with no end tag", Bytes(good.begin(), good.begin() + EndOfTag(20)), 0,
       [](const GolferRecord &r) {
         EXPECT_EQ(r.shaft, 1);
         EXPECT_EQ(r.rangeFlags, 0u);
         EXPECT_EQ(r.handicap, 0u);
         EXPECT_EQ(r.swingType, kSwingThreeClick);
       }},
      {"tag 7 of 6 bytes", Edited([&](Bytes &b) {
         PutU16(b, EndOfTag(6) + 2, 6);
         b.erase(b.begin() + EndOfTag(7) - 2, b.begin() + EndOfTag(7));
       }),
       0,
       [](const GolferRecord &r) {
         EXPECT_EQ(r.viewScale[0], 0x18000u);
         EXPECT_EQ(r.viewScale[1], 0x9000u);  // its high half was not in the stream
         EXPECT_EQ(r.club, 4);
         EXPECT_EQ(r.handicap, 11u);
       }},
      {"tag 7 of 12 bytes", Edited([&](Bytes &b) {
         PutU16(b, EndOfTag(6) + 2, 12);
         Insert(b, EndOfTag(7), {9, 9, 9, 9});
       }),
       0,
       [](const GolferRecord &r) {
         EXPECT_EQ(r.viewScale[1], 0x29000u);
         EXPECT_EQ(r.skinsMoney, 125000u);
         EXPECT_EQ(r.handicap, 11u);
       }},
      {"a name with no terminator", Edited([&](Bytes &b) {
         std::memset(&b[EndOfTag(2) + 4], 'x', 16);
       }),
       0,
       [](const GolferRecord &r) {
         EXPECT_EQ(std::string(r.name), std::string(15, 'x'));
         EXPECT_STREQ(r.pictureFile, "annika.bmp");
       }},
      {"club 25 keeps the club held", Edited([&](Bytes &b) { b[EndOfTag(14) - 1] = 25; }), 0,
       [](const GolferRecord &r) { EXPECT_EQ(r.club, 9); }},
      {"the putter read sets the putt", Edited([&](Bytes &b) { b[EndOfTag(14) - 1] = 20; }), 0,
       [](const GolferRecord &r) {
         EXPECT_EQ(r.club, 20);
         EXPECT_EQ(r.shotType, kShotPutt);
       }},
      {"cut inside the stroke table", Bytes(good.begin(), good.begin() + EndOfTag(9) - 100), JW_ERR_READ,
       [](const GolferRecord &r) {
         EXPECT_STREQ(r.name, "Annika");
         EXPECT_EQ(r.skinsWon, 0);
       }},
      {"cut inside a tag word", Bytes(good.begin(), good.begin() + EndOfTag(30) + 1), JW_ERR_READ,
       [](const GolferRecord &r) { EXPECT_EQ(r.gustSetting, 1); }},
      {"cut inside a length word", Bytes(good.begin(), good.begin() + EndOfTag(30) + 3), JW_ERR_READ,
       [](const GolferRecord &) {}},
      {"cut inside an unknown tag", Edited([&](Bytes &b) {
         b.resize(EndOfTag(38));
         Insert(b, b.size(), {60, 0, 200, 0, 1, 2, 3});
       }),
       JW_ERR_READ, [](const GolferRecord &r) { EXPECT_EQ(r.streakWord, 0x1234u); }},
      {"a short tag 39 at the very end", Edited([&](Bytes &b) {
         b.resize(EndOfTag(38));
         Insert(b, b.size(), {39, 0, 4, 0, 1});
       }),
       JW_ERR_READ, [](const GolferRecord &) {}},
  };
  for (int form = 0; form < 2; ++form) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (form ? " (memory)" : " (file)"));
      GolferRecord r;
      r.club = 9;  // the club held before the read
      EXPECT_EQ(ReadThrough(form, c.stream, r), c.code);
      EXPECT_LE(r.club, 20);
      c.check(r);
    }
  }
}

TEST_F(RecordFile, ReadStopsAtTheEndTagOfAStreamThatGoesOn) {
  GolferRecord source;
  Fill(source);
  source.flags |= kGolferTagged;
  Bytes b = Image(source);
  const size_t recordBytes = b.size();
  Append16(b, 0xBEEF);  // what follows the record in a saved game
  for (int form = 0; form < 2; ++form) {
    GolferRecord r;
    size_t used = 0;
    EXPECT_EQ(ReadThrough(form, b, r, &used), 0);
    EXPECT_EQ(used, recordBytes);
  }
}

TEST_F(RecordFile, OldFormRecordsStillLoad) {
  GolferRecord source;
  Fill(source);  // no tagged flag: the old layout
  const Bytes old = Image(source);
  ASSERT_EQ(old.size(), 930u);
  Store(old);
  GolferRecord r;
  r.handicap = 5;
  ASSERT_EQ(WithFile(PLAT_OPEN_READ, [&](JW_FileHandle h) { return r.ReadFromFile(h); }), 0);
  EXPECT_STREQ(r.name, "Annika");
  EXPECT_STREQ(r.netName, "ann");
  EXPECT_EQ(r.position.y, -220.25f);
  EXPECT_EQ(r.club, 4);
  EXPECT_EQ(r.turnViewB, -2.5f);
  uint32_t strokes = 0;
  r.GetHoleStrokes(2, 17, &strokes, nullptr);
  EXPECT_EQ(strokes, 6u);
  // What the old layout never held keeps its reset value.
  EXPECT_EQ(r.pictureFile[0], '\0');
  EXPECT_EQ(r.handicap, 0u);
  EXPECT_EQ(r.swingType, kSwingThreeClick);
  EXPECT_EQ(r.GetClubDistance(3), 100u);
  EXPECT_EQ(Image(r), old);

  struct Case {
    const char *what;
    Bytes stream;
    int16_t code;
    uint8_t club;
  };
  Bytes badClub = old;
  badClub[906] = 25;  // the club byte follows the stroke table and the winnings
  const Case cases[] = {
      {"club 25 keeps the club held", badClub, 0, 9},
      {"cut in the second half", Bytes(old.begin(), old.end() - 3), JW_ERR_READ, 4},
      {"cut in the first half", Bytes(old.begin(), old.begin() + 500), JW_ERR_READ, 9},
  };
  for (int form = 0; form < 2; ++form) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (form ? " (memory)" : " (file)"));
      GolferRecord g;
      g.club = 9;
      EXPECT_EQ(ReadThrough(form, c.stream, g), c.code);
      EXPECT_EQ(g.club, c.club);
    }
  }
}

TEST_F(RecordFile, FailedWritesFailTheTransfer) {
  GolferRecord r;
  Fill(r);
  r.flags |= kGolferTagged;
  // A block one byte short: nothing goes past its end.
  std::unique_ptr<uint8_t[]> block(new uint8_t[1318]);
  JW_MemCursor cur{block.get(), block.get() + 1318};
  EXPECT_EQ(r.SaveToMemory(&cur), JW_ERR_WRITE);
  EXPECT_LE(cur.pos, cur.end);
  // A file open for reading only takes no write.
  Store({});
  EXPECT_EQ(WithFile(PLAT_OPEN_READ, [&](JW_FileHandle h) { return r.WriteToFile(h); }), JW_ERR_WRITE);
}

TEST_F(RecordFile, SkipAndWriteKeepsTheFirstHalfAndRewritesTheRest) {
  GolferRecord first;
  Fill(first);
  ASSERT_EQ(WithFile(PLAT_OPEN_WRITE_NEW, [&](JW_FileHandle h) { return first.WriteToFile(h); }), 0);
  const Bytes before = Load();

  GolferRecord second;
  Fill(second);
  second.flags |= kGolferTagged;
  std::strcpy(second.name, "Someone else");
  second.skinsWon = 9;
  second.SetClub(7);
  second.handicap = 2;
  second.streakWord = 0;
  const Bytes secondImage = Image(second);

  ASSERT_EQ(WithFile(PLAT_OPEN_READ_WRITE, [&](JW_FileHandle h) { return second.SkipAndWrite(h); }), 0);
  const Bytes after = Load();
  ASSERT_EQ(after.size(), before.size());
  const size_t split = EndOfTag(13);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + split, before.begin()));
  EXPECT_TRUE(std::equal(after.begin() + split, after.end(), secondImage.begin() + split));

  GolferRecord r;
  ASSERT_EQ(WithFile(PLAT_OPEN_READ, [&](JW_FileHandle h) { return r.ReadFromFile(h); }), 0);
  EXPECT_STREQ(r.name, "Annika");
  EXPECT_EQ(r.skinsWon, 3);
  EXPECT_EQ(r.club, 7);
  EXPECT_EQ(r.handicap, 2u);
}

}  // namespace

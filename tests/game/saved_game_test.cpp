// Saved games: numbering in the "Games" folder, what is not saved, the
// last game's name, a failed write, the file and memory forms read back,
// and files a load refuses without touching the current game: cut, grown,
// shifted, or with a player no writer stores.
#include "game/records/saved_games.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/modes/stroke_game.h"
#include "platform/files_fs.h"
#include "support/fresh_memory.h"
#include "support/tagged_record.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_mem.h"

namespace fs = std::filesystem;

namespace {

// A base game standing for any mode id.
GameModeBase *NewGame(uint32_t mode) {
  // The caller owns the object; both callers put it in gCurrentGame, which TearDown deletes. Its
  // class stays the base one whatever the mode id says.
  auto *g = new GameModeBase;
  g->modeId = static_cast<uint16_t>(mode);
  return g;
}

// A mode whose own data cannot be written.
class FailingSave : public GameModeBase {
 public:
  // The base data goes out before the failure, so a real file is already partly written when 29
  // comes back. A call without a file succeeds, so the fault shows only in the actual write.
  uint16_t SaveGame(JW_FileHandle file) override {
    if (file == kJW_NoFile) return 0;
    GameModeBase::SaveGame(file);
    return 29;
  }
};

// Gives each test a disk of its own under the temporary folder, mapped as drive C, and a base game
// of mode 0 as the current one. Tests may replace gCurrentGame, but must leave it null or
// deletable, since TearDown deletes whatever it then holds.
class SavedGames : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshHandleTables();
    // The process id keeps test programs running side by side out of each other's files. Removing
    // the folder first clears what an earlier run with the same id may have left.
    root_ = fs::temp_directory_path() / ("games." + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    // Needs the root mapped above. Only root_ was made by hand; the Games folder under it comes
    // from the program's own calls.
    ASSERT_EQ(GetSavedGamesFolder(&folder_), 0);
    FreeCourseCatalogue();  // no course installed: a load marks the course missing
    gCurrentGame = NewGame(0);
  }
  void TearDown() override {
    // A load made the scorecard's handle; the next test starts a new memory manager.
    if (gScorecard) JW_MemDisposeHandle(gScorecard);
    gScorecard = 0;
    delete gCurrentGame;
    gCurrentGame = nullptr;
    // The mapping goes before the folder it points to is removed, so the file layer is not left
    // with a root that no longer exists.
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    fs::remove_all(root_);
  }
  fs::path Games() const { return root_ / "Games"; }
  // The content is a single byte and no readable game, so such a file can count in the numbering
  // only by its name.
  void Touch(const char *name) {
    std::ofstream(Games() / name) << "x";
    PLAT_FilesForgetAll();
  }
  // A file that cannot be opened gives an empty vector, not a failure.
  std::vector<uint8_t> Bytes(const char *name) const {
    std::ifstream in(Games() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // An existing file is truncated first, so a shorter version written under the same name keeps no
  // tail of the longer one.
  void WriteBytes(const char *name, const std::vector<uint8_t> &b) {
    std::ofstream(Games() / name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
    PLAT_FilesForgetAll();
  }

  fs::path root_;
  JW_FileSpec folder_{};
};

TEST_F(SavedGames, NumbersFollowTheLastListedFile) {
  // Starts at a value no step here expects, so a save that left the count alone would show.
  uint16_t count = 99;
  ASSERT_EQ(SaveGameToNewFile(gCurrentGame, &count, false), 0);
  EXPECT_TRUE(fs::exists(Games() / "game0001.dat"));
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(gCurrentGame->saveName, "game0001.dat");

  // The count is the saved games the folder holds with the new one: a kept
  // copy beside them is none.
  Touch("game0003.bak");
  Touch("game0007.dat");
  Touch("game0008.dat");
  ASSERT_EQ(SaveGameToNewFile(gCurrentGame, &count, false), 0);
  // 0001, 0007, 0008 and the new 0009 make 4; game0003.bak is left out.
  EXPECT_EQ(count, 4);
  EXPECT_TRUE(fs::exists(Games() / "game0009.dat"));  // 0008 was taken

  // Under its own name the game replaces its file.
  ASSERT_EQ(SaveGameToNewFile(gCurrentGame, &count, true), 0);
  EXPECT_STREQ(gCurrentGame->saveName, "game0009.dat");
  EXPECT_EQ(count, 4);
  // The four games and the .bak file: saving under its own name added no fifth game.
  EXPECT_EQ(std::distance(fs::directory_iterator(Games()), {}), 5);

  // A last name without a number: from 1, past the names in use.
  Touch("zz.txt");
  ASSERT_EQ(SaveGameToNewFile(gCurrentGame, &count, false), 0);
  // Number 1 is in use by game0001.dat, so the search stops at 2. The count rises from 4 to 5,
  // with zz.txt left out like the .bak.
  EXPECT_TRUE(fs::exists(Games() / "game0002.dat"));
  EXPECT_EQ(count, 5);

  // This name lists last and ends in 9999, after which no four-digit number follows. The save
  // fails with 10 instead of falling back to a free lower number such as 0004.
  Touch("zzzz9999.dat");
  EXPECT_EQ(SaveGameToNewFile(gCurrentGame, &count, false), 10);
}

TEST_F(SavedGames, NetworkAndOnlineGamesAreNotSaved) {
  for (uint16_t mode : {5, 6, 7, 16, 17}) {
    gCurrentGame->modeId = mode;
    // Skipping such a game is reported as success, so the return value alone cannot tell it from a
    // save. The check that x.dat does not exist, after the loop and the network case, covers all
    // these calls.
    EXPECT_EQ(SaveGameToFile(&folder_, "x.dat"), 0) << mode;
  }
  gCurrentGame->modeId = 0;
  gCurrentGame->SetNetworkGame(1);
  EXPECT_EQ(SaveGameToFile(&folder_, "x.dat"), 0);
  EXPECT_FALSE(fs::exists(Games() / "x.dat"));
  gCurrentGame->SetNetworkGame(0);
  // The network flag is off again, so this refusal comes from the name, which would lead out of
  // the Games folder, and not from the silent skip above.
  EXPECT_EQ(SaveGameToFile(&folder_, "../x.dat"), 1);
  EXPECT_FALSE(fs::exists(root_ / "x.dat"));
}

TEST_F(SavedGames, LastGameKeepsTheNameAndAFailedWriteKeepsTheOldFile) {
  std::strcpy(gCurrentGame->saveName, "Sunday");
  gCurrentGame->saveTime = 1234;
  // Under the last game's file name the save leaves the game's name and time as they were; under
  // another name, as with game0003.dat below, the game takes the file's name.
  ASSERT_EQ(SaveGameToFile(&folder_, gLastGameFileName), 0);
  EXPECT_STREQ(gCurrentGame->saveName, "Sunday");
  EXPECT_EQ(gCurrentGame->saveTime, 1234u);
  ASSERT_EQ(LoadGameFromFile(&folder_, gLastGameFileName, 0), 0);
  EXPECT_STREQ(gCurrentGame->saveName, "Sunday");

  ASSERT_EQ(SaveGameToFile(&folder_, "game0003.dat"), 0);
  EXPECT_STREQ(gCurrentGame->saveName, "game0003.dat");
  const auto before = Bytes("game0003.dat");
  delete gCurrentGame;
  gCurrentGame = new FailingSave;
  std::strcpy(gCurrentGame->saveName, "kept");
  EXPECT_EQ(SaveGameToFile(&folder_, "game0003.dat"), 10);
  // FailingSave writes its base data before it fails, so writing straight into the old file would
  // have changed these bytes.
  EXPECT_EQ(Bytes("game0003.dat"), before);
  EXPECT_STREQ(gCurrentGame->saveName, "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(Games()), {}), 2);  // no temporary left
}

TEST_F(SavedGames, AGameSavedMidHoleComesBackWhole) {
  delete gCurrentGame;
  gCurrentGame = NewGameForMode(0);
  GameModeBase &g = *gCurrentGame;
  g.pendingNextHole = 1;
  g.allowShotOptions = 1;
  g.SetOptionsWord(0x21310110);
  g.shotClockInfractions[2] = 3;
  g.courseSelection.holeCount = 18;
  g.courseSelection.currentHole = 4;
  // Seat 1 is on the tee, so the golfer in that seat must be flagged as in the game below: a load
  // refuses a game whose player on the tee is not in it.
  g.courseSelection.currentPlayer = 1;
  GolfPlayer *p = g.playerGroup->GetPlayer(1);
  p->record.flags = kGolferInUse | kGolferSelected;
  std::strcpy(p->record.name, "Ann");
  // Round 0, hole index 4, which is the fifth hole: 2 strokes and no putts.
  p->record.SetHoleStrokes(0, 4, 2, 0);
  p->record.position = {12.5f, -3.0f, 0.25f};  // where the ball lies
  uint8_t prefs[GolfPrefs::kRecordSize];
  gGolfPrefs.ToBytes(prefs);
  ASSERT_EQ(SaveGameToFile(&folder_, "game0001.dat"), 0);

  // A blank game takes over before the load, so the values checked afterwards can only have come
  // from the file.
  GameModeBase *other = NewGame(0);
  delete gCurrentGame;
  gCurrentGame = other;
  ASSERT_EQ(LoadGameFromFile(&folder_, "game0001.dat", 1), 0);
  GameModeBase &b = *gCurrentGame;
  EXPECT_NE(&b, other);
  // The blank game was a plain base object; the load made the mode's own class from the saved
  // mode.
  EXPECT_NE(dynamic_cast<StrokeGame *>(&b), nullptr);
  EXPECT_EQ(b.pendingNextHole, 1u);
  EXPECT_EQ(b.allowShotOptions, 1u);
  EXPECT_EQ(b.GetOptionsWord(), 0x21310110u);
  EXPECT_EQ(b.shotClockInfractions[2], 3u);
  EXPECT_EQ(b.courseSelection.currentHole, 4);
  EXPECT_EQ(b.courseSelection.currentPlayer, 1);
  EXPECT_STREQ(b.saveName, "game0001.dat");
  EXPECT_EQ(b.courseSelection.courseMissing, 1u);
  GolfPlayer *q = b.playerGroup->GetPlayer(1);
  EXPECT_STREQ(q->record.name, "Ann");
  uint32_t strokes = 0, putts = 0;
  q->record.GetHoleStrokes(0, 4, &strokes, &putts);
  EXPECT_EQ(strokes, 2u);
  EXPECT_FLOAT_EQ(q->record.position.x, 12.5f);

  // The memory form carries the same state.
  std::vector<uint8_t> block(64 * 1024);
  JW_MemCursor out{block.data(), block.data() + block.size()};
  ASSERT_EQ(b.SaveGameToMemory(&out), 0);
  // The memory form fills the object it is called on, where the file form puts a new game in
  // gCurrentGame.
  GameModeBase c;
  // The input ends exactly where the writer stopped, so the reader must use up every byte written
  // and need none beyond. One byte less, tried last, has to be refused.
  JW_MemCursor in{block.data(), out.pos};
  ASSERT_EQ(c.LoadGameFromMemory(&in), 0);
  EXPECT_EQ(in.pos, out.pos);
  EXPECT_EQ(c.GetOptionsWord(), 0x21310110u);
  EXPECT_EQ(c.courseSelection.currentHole, 4);
  EXPECT_STREQ(c.playerGroup->GetPlayer(1)->record.name, "Ann");
  JW_MemCursor shortBlock{block.data(), out.pos - 1};
  EXPECT_NE(c.LoadGameFromMemory(&shortBlock), 0);
}

TEST_F(SavedGames, RefusedFilesLeaveTheCurrentGame) {
  ASSERT_EQ(SaveGameToFile(&folder_, "good.dat"), 0);
  const auto good = Bytes("good.dat");
  GameModeBase *current = gCurrentGame;
  // Changed only after the file was saved with mode 0, so the final check would also notice a load
  // that overwrote the current game in place.
  current->modeId = 3;

  // Takes the bytes by value, so the good file stays intact for the next case. The value goes in
  // low byte first: 25 over four bytes is 25, 0, 0, 0.
  auto withWord = [&](size_t at, std::vector<uint8_t> bytes, uint32_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return bytes;
  };
  // A wrong first word has its own code, 5; the other refusals in this test return 1.
  WriteBytes("old.dat", withWord(0, good, 25, 4));
  EXPECT_EQ(LoadGameFromFile(&folder_, "old.dat", 0), 5);
  // The two bytes at offset 20 hold the mode. Modes 5, 6, 7, 16 and 17 are the ones a save skips,
  // so no file should carry them.
  for (uint32_t mode : {5u, 6u, 7u, 16u, 17u, 18u, 0xFFFFu}) {
    WriteBytes("mode.dat", withWord(20, good, mode, 2));
    EXPECT_EQ(LoadGameFromFile(&folder_, "mode.dat", 0), 1) << mode;
  }
  // The cuts run from an empty file to one lacking its last byte. A cut at 21 splits the two-byte
  // mode word at offset 20, leaving half of it.
  for (size_t cut : {size_t(0), size_t(21), size_t(100), size_t(900), good.size() - 45, good.size() - 1}) {
    WriteBytes("cut.dat", std::vector<uint8_t>(good.begin(), good.begin() + cut));
    EXPECT_EQ(LoadGameFromFile(&folder_, "cut.dat", 1), 1) << cut;
  }
  EXPECT_EQ(LoadGameFromFile(&folder_, "none.dat", 0), 1);
  EXPECT_EQ(gCurrentGame, current);
  EXPECT_EQ(gCurrentGame->modeId, 3);
}

// A game in play, damaged the ways a disk or a hand damages it: every one is
// refused (1), the current game stays and the file is left as it was.
TEST_F(SavedGames, DamagedGamesInPlayAreRefused) {
  delete gCurrentGame;
  gCurrentGame = NewGameForMode(0);
  GameModeBase &g = *gCurrentGame;
  g.courseSelection.currentHole = 4;
  g.courseSelection.currentPlayer = 1;
  for (int seat : {0, 1}) {
    GolferRecord &r = g.playerGroup->GetPlayer(seat)->record;
    r.flags = kGolferInUse | kGolferSelected;
    r.golferIndex = 3;
    std::strcpy(r.name, seat ? "Bob" : "Ann");
    r.SetHoleStrokes(0, 3, 5, 2);
  }
  ASSERT_EQ(SaveGameToFile(&folder_, "good.dat"), 0);
  const auto good = Bytes("good.dat");
  // The unchanged file must load first, so that each later refusal is down to its one change. The
  // load replaces gCurrentGame, which is why the pointer to compare with is taken after it.
  ASSERT_EQ(LoadGameFromFile(&folder_, "good.dat", 0), 0);
  GameModeBase *current = gCurrentGame;

  using testsupport::PutWord;
  using testsupport::TaggedFieldAt;
  // The header holds the offsets of the first two player records at 4 and 8, low byte first; the
  // three low bytes are enough for a file this small.
  const size_t first = good[4] | good[5] << 8 | good[6] << 16, second = good[8] | good[9] << 8 | good[10] << 16;
  ASSERT_GT(second, first);
  // Gives the offset of a tagged field's value within the good file. Zero means the tag was not
  // found, as no player record can start there.
  auto field = [&](size_t record, uint16_t tag) {
    const size_t at = TaggedFieldAt(good, record, tag);
    EXPECT_NE(at, 0u) << tag;
    return at;
  };
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Every change works on a fresh copy of the good bytes, so a case carries one kind of damage and
  // the cases do not depend on their order.
  auto changed = [&](const char *what, auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    cases.push_back({what, b});
  };
  // The header's offsets are left as they were, so they no longer point at the starts of the moved
  // records.
  changed("a byte put in before the first player", [&](auto &b) { b.insert(b.begin() + first, 0); });
  changed("a byte taken out of the first player", [&](auto &b) { b.erase(b.begin() + first + 10); });
  changed("a byte after the preferences", [&](auto &b) { b.push_back(0); });
  changed("an untagged first player", [&](auto &b) { b[first + 2] &= ~0x10; });
  changed("golfer 35", [&](auto &b) { PutWord(b, field(second, 0), 35); });
  changed("golfer 67,108,864", [&](auto &b) { PutWord(b, field(second, 0), 67108864); });
  changed("level 33", [&](auto &b) { b[field(first, 15)] = 33; });
  changed("handicap 16,777,228", [&](auto &b) { PutWord(b, field(second, 32), 16777228); });
  changed("tee 4", [&](auto &b) { b[field(first, 25)] = 4; });
  changed("a view value no camera has", [&](auto &b) { PutWord(b, field(first, 28), 0x7B549B00); });
  // Field 9 is a row of four-byte words, one for each hole; 4 * 3 reaches hole index 3, where 5
  // strokes were set above.
  changed("strokes 3,489,666,050", [&](auto &b) { PutWord(b, field(second, 9) + 4 * 3, 3489666050u); });
  changed("a field at another length", [&](auto &b) { b[field(first, 7) - 2] = 9; });
  // The first record's end tag is the two bytes just before the second record, so overwriting them
  // leaves that record without its end.
  changed("the end tag lost", [&](auto &b) { PutWord(b, second - 2, 998, 2); });
  // currentPlayer is 1, so the golfer on the tee is the one in the second record, whose flags
  // start at its first byte.
  changed("the player on the tee not in the game", [&](auto &b) { b[second] &= ~kGolferInUse; });
  changed("the reserved word", [&](auto &b) { b[38] = 1; });
  for (const Case &c : cases) {
    WriteBytes("bad.dat", c.bytes);
    EXPECT_EQ(LoadGameFromFile(&folder_, "bad.dat", 0), 1) << c.what;
    EXPECT_EQ(LoadGameFromFile(&folder_, "bad.dat", 1), 1) << c.what;
    EXPECT_EQ(gCurrentGame, current) << c.what;
    // A refused load must not rewrite, repair or remove the file either.
    EXPECT_EQ(Bytes("bad.dat"), c.bytes) << c.what;
  }
  // Nobody in the game at all is a game still being set up: it loads, but
  // has nobody to take it up again.
  std::vector<uint8_t> b = good;
  // With only this flag cleared the file is refused, as in the case above; clearing the first
  // player's too makes it a game with no players, which is accepted.
  b[second] &= ~kGolferInUse;
  b[first] &= ~kGolferInUse;
  WriteBytes("setup.dat", b);
  EXPECT_EQ(LoadGameFromFile(&folder_, "setup.dat", 0), 0);
  EXPECT_FALSE(HasPlayerOnTee(gCurrentGame));
}

}  // namespace

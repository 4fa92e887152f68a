// Saved shots: the record's layout, file numbering, the memory form, the
// list for the highlights screen and the damaged files it passes over,
// records a reader refuses, and the game's best drive and putt.
#include "game/records/saved_shots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "course/course_catalogue.h"
#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/records/golfer_stats.h"
#include "platform/files_fs.h"
#include "support/fresh_memory.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/util.h"

namespace fs = std::filesystem;

namespace {

// The value is copied with memcpy because a record offset need not be a multiple of four, and
// reading through a cast pointer could then be misaligned.
uint32_t U32(const uint8_t *r, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, r + at, 4);
  return v;
}
float F32(const uint8_t *r, uint32_t at) {
  float v;
  std::memcpy(&v, r + at, 4);
  return v;
}

// Gives each test one golfer with one stroke played on hole 5 and a scratch folder for the shot
// files, which the tests also read and damage directly.
class SavedShots : public ::testing::Test {
 protected:
  // The order matters. The catalogue is built while drive C is the program folder, then C is
  // pointed at the empty scratch folder, and only then is the game made, because its constructor
  // reads the best-shot files and would otherwise look for them in the program folder.
  void SetUp() override {
    const char *program = std::getenv("QRL_PROGRAM_DIR");
    if (!program) GTEST_SKIP() << "no program folder given";
    testsupport::FreshHandleTables();
    // The catalogue comes from the program folder; the shots go to a scratch one.
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, program, "QRL3D"}});
    PLAT_FilesForgetAll();
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    root_ = fs::temp_directory_path() / ("shots." + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    game_ = new GameModeBase;
    gCurrentGame = game_;
    game_->courseSelection.currentHole = 5;
    player_ = game_->playerGroup->GetPlayer(0);
    player_->record.flags = kGolferInUse | kGolferSelected;
    player_->record.golferIndex = 3;
    std::strcpy(player_->record.name, "Ann");
    player_->record.club = 2;
    player_->record.shotType = kShotFull;
    player_->record.SetHoleStrokes(0, 5, 1, 0);
    gCurrentPlayer = player_;
    gLastShotLaunch = BallState();
    gLastShotLaunch.position = {1.0f, 2.0f, 3.0f};
  }
  // Runs after a skipped SetUp too, when game_ is still null and root_ still empty; an empty path
  // must not reach remove_all.
  void TearDown() override {
    FreeSavedShotList();
    gCurrentPlayer = nullptr;
    gCurrentGame = nullptr;
    delete game_;
    FreeCourseCatalogue();
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    if (!root_.empty()) fs::remove_all(root_);
  }
  fs::path Shots() const { return root_ / kSavedShotsFolderName; }
  std::vector<uint8_t> Bytes(const char *name) const {
    std::ifstream in(Shots() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The stream is a temporary and closes at the end of its statement, so the file is complete
  // before the platform layer is told to forget what it knows of the files.
  void Write(const char *name, const std::vector<uint8_t> &b) {
    std::ofstream(Shots() / name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
    PLAT_FilesForgetAll();
  }
  uint32_t ListCount() {
    auto *h = static_cast<HandleArrayHeader *>(JW_MemLockHandle(gSavedShotList));
    const uint32_t n = h->count;
    JW_MemUnlockHandle(gSavedShotList);
    return n;
  }

  fs::path root_;
  GameModeBase *game_ = nullptr;
  GolfPlayer *player_ = nullptr;
};

TEST_F(SavedShots, TheRecordAndItsNumbering) {
  const char *name = SaveShotToFile("Nice one", nullptr, 0.0f, nullptr, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "SHOT0001.DAT");
  const auto r = Bytes("SHOT0001.DAT");
  ASSERT_EQ(r.size(), kSavedShotBytes);
  EXPECT_EQ(r[0], 0xF6);
  EXPECT_STREQ(reinterpret_cast<const char *>(&r[kShotFileNameAt]), "SHOT0001.DAT");
  EXPECT_STREQ(reinterpret_cast<const char *>(&r[kShotLabelAt]), "Nice one");
  EXPECT_NE(r[kShotCourseAt], 0);
  EXPECT_EQ(U32(r.data(), kShotHoleAt), 5u);
  EXPECT_EQ(U32(r.data(), kShotStrokeAt), 1u);  // the player's own shots keep the count as it stands
  EXPECT_EQ(U32(r.data(), kShotClubAt), 2u);
  EXPECT_STREQ(reinterpret_cast<const char *>(&r[kShotDisplayNameAt]), "Ann");
  EXPECT_STREQ(reinterpret_cast<const char *>(&r[kShotNameAt]), "Ann");
  EXPECT_EQ(U32(r.data(), kShotShotTypeAt), kShotFull);
  // The expected bytes come from WriteBallRecord itself, so the ball's layout is not repeated
  // here; the check after it holds that the heading follows the ball without a gap.
  uint8_t ball[kBallRecordSize];
  WriteBallRecord(gLastShotLaunch, ball);
  EXPECT_EQ(std::memcmp(&r[kShotBallAt], ball, sizeof ball), 0);
  EXPECT_EQ(kShotBallAt + kBallRecordSize, uint32_t{kShotHeadingAt});
  // The OR is 0 only if all four bytes are 0. Readers refuse a record with byte 493 set, so the
  // writer has to clear it.
  EXPECT_EQ(r[493] | r[497] | r[498] | r[499], 0);

  ASSERT_NE(SaveShotToFile("", nullptr, 0.0f, nullptr, nullptr), nullptr);
  ASSERT_NE(SaveShotToFile("", nullptr, 0.0f, nullptr, nullptr), nullptr);
  // Three files exist by now. With number 2 removed, the next save takes the lowest free number,
  // 2, and the one after it passes 3, which is still there, and takes 4.
  fs::remove(Shots() / "SHOT0002.DAT");
  PLAT_FilesForgetAll();
  EXPECT_STREQ(SaveShotToFile("", nullptr, 0.0f, nullptr, nullptr), "SHOT0002.DAT");
  EXPECT_STREQ(SaveShotToFile("", nullptr, 0.0f, nullptr, nullptr), "SHOT0004.DAT");
}

TEST_F(SavedShots, TheMemoryFormCountsTheStrokeFromZero) {
  uint8_t buffer[kSavedShotBytes + 8] = {};
  // One byte too little: the call returns null with error 10 and leaves size alone. With room
  // enough, size comes back as the record's length, not the room offered.
  uint32_t size = kSavedShotBytes - 1;
  int16_t error = 0;
  EXPECT_EQ(SaveShotToFile("Player Shot", nullptr, 0.0f, buffer, &size, &error), nullptr);
  EXPECT_EQ(error, 10);
  EXPECT_EQ(size, kSavedShotBytes - 1);
  size = sizeof buffer;
  ASSERT_NE(SaveShotToFile("Player Shot", nullptr, 0.0f, buffer, &size), nullptr);
  EXPECT_EQ(size, kSavedShotBytes);
  // The label passed in gives way to one built from player and stroke. The stroke count of 1 from
  // SetUp becomes 0 in both strings, where the file form stores 1.
  EXPECT_STREQ(reinterpret_cast<const char *>(buffer + kShotFileNameAt), "P01S0000.DAT");
  EXPECT_STREQ(reinterpret_cast<const char *>(buffer + kShotLabelAt), "P1 Shot00");
  EXPECT_FALSE(fs::exists(Shots() / "P01S0000.DAT"));
}

// One damaged file hides no other shot: a short one, a long one, one with
// a club no table has and a file of another kind are passed over, and the
// good shots on either side of them are listed.
TEST_F(SavedShots, TheListPassesOverDamagedFilesAndListsTheRest) {
  ASSERT_NE(SaveShotToFile("a", nullptr, 0.0f, nullptr, nullptr), nullptr);
  const auto good = Bytes("SHOT0001.DAT");
  Write("A.DAT", std::vector<uint8_t>(383, 0xF6));
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  Write("B.DAT", longer);
  std::vector<uint8_t> club = good;
  std::fill(club.begin() + kShotClubAt, club.begin() + kShotClubAt + 4, 0xFF);
  Write("C.DAT", club);
  Write("NOTES.TXT", std::vector<uint8_t>(500, 'x'));
  // An exact copy, so the name stored inside is still SHOT0001.DAT. The list is expected to show
  // ZGOOD.DAT: a listed record takes its name from the file it was found in.
  Write("ZGOOD.DAT", good);
  EXPECT_EQ(ListSavedShots(), 0);
  ASSERT_EQ(ListCount(), 2u);
  std::vector<std::string> names;
  auto *list = static_cast<HandleArrayHeader *>(JW_MemLockHandle(gSavedShotList));
  // The names are copied into strings while the handle is locked, then sorted, so the test does
  // not depend on the order of the list.
  for (uint32_t i = 0; i < list->count; ++i)
    names.push_back(reinterpret_cast<const char *>(HandleArrayElement(list, i) + kShotFileNameAt));
  JW_MemUnlockHandle(gSavedShotList);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SHOT0001.DAT", "ZGOOD.DAT"}));
  // A new shot makes the list stale.
  ASSERT_NE(SaveShotToFile("b", nullptr, 0.0f, nullptr, nullptr), nullptr);
  // Saving zeroes the handle, so the list must be made again with ListSavedShots before anything
  // locks it.
  EXPECT_EQ(gSavedShotList, 0);
}

TEST_F(SavedShots, ReadersRefuseRecordsNoWriterMakes) {
  ASSERT_NE(SaveShotToFile("a", nullptr, 0.0f, nullptr, nullptr), nullptr);
  uint8_t r[kSavedShotBytes];
  ASSERT_EQ(ReadSavedShot("SHOT0001.DAT", r), 0);
  const auto good = Bytes("SHOT0001.DAT");
  const float nan = std::nanf(""), below = -1.0f, far = 1.1e36f;
  auto bytesOf = [](const float &f) {
    const auto *b = reinterpret_cast<const uint8_t *>(&f);
    return std::vector<uint8_t>(b, b + 4);
  };
  // Each case lays bytes over a good record. Numbers are stored low byte first, so one byte is
  // enough for a small value: {18} over hole 5 gives 18, and {0xE8, 0x03} gives 3 * 256 + 232 =
  // 1000. The 'x' at byte 14 of the label lies past the end of "a", where reading the label as a
  // string would not show it.
  const struct {
    const char *what;
    uint32_t at;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"type", 0, {0xF5}},
      {"hole 18", kShotHoleAt, {18}},
      {"club 21", kShotClubAt, {21}},
      {"club 0xFFFFFFFF", kShotClubAt, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"shot type 3", kShotShotTypeAt, {3}},
      {"pin set 4", kShotPinSetAt, {4}},
      {"mode 18", kShotModeAt, {18}},
      {"golfer 35", kShotGolferIndexAt, {35}},
      {"stroke 3,489,666,050", kShotStrokeAt, {0x02, 0x00, 0x00, 0xD0}},
      {"putts 1000", kShotPuttsAt, {0xE8, 0x03}},
      {"in the hole twice", kShotInHoleAt, {2}},
      {"a lie in the low nibble", kShotLieAt, {0x31}},
      {"level 33", kShotSettingsAt, {33}},
      {"tee 4", 496, {4}},
      {"an unused byte", 493, {1}},
      {"label unterminated", kShotLabelAt, std::vector<uint8_t>(16, 'x')},
      {"a byte after the label's end", kShotLabelAt + 14, {'x'}},
      {"golfer name not the display name", kShotGolferNameAt, {'B'}},
      {"value not a number", kSavedShotValueOffset, bytesOf(nan)},
      {"value below 0", kSavedShotValueOffset, bytesOf(below)},
      {"a view value no camera has", kShotTurnViewBAt, bytesOf(far)},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.at);
    Write("BAD.DAT", bad);
    EXPECT_EQ(ReadSavedShot("BAD.DAT", r), 1) << c.what;
    EXPECT_EQ(LoadSavedShot("BAD.DAT", 0, 0), 0) << c.what;
  }
  // A file one byte short gives its own code, 28, while one four bytes too long gives 1, the same
  // as a bad field.
  Write("BAD.DAT", std::vector<uint8_t>(good.begin(), good.end() - 1));
  EXPECT_EQ(ReadSavedShot("BAD.DAT", r), 28);
  std::vector<uint8_t> longer = good;
  longer.insert(longer.end(), {0, 0, 0, 0});
  Write("BAD.DAT", longer);
  EXPECT_EQ(ReadSavedShot("BAD.DAT", r), 1);

  // A damaged best-shot record sets no best shot.
  std::vector<uint8_t> best = good;
  const float value = 30.0f;
  std::memcpy(&best[kSavedShotValueOffset], &value, 4);
  Write(kBestDriveFile, best);
  // Making a game reads the file. The good value is checked first, so the 0 expected once the club
  // is spoilt must come from the refusal and not from a file that was not read.
  EXPECT_FLOAT_EQ(GameModeBase().bestDrive, 30.0f);
  best[kShotClubAt] = 21;
  Write(kBestDriveFile, best);
  EXPECT_EQ(GameModeBase().bestDrive, 0.0f);
}

// The holed lengths are measured from the golfer's position to the pin, so each step moves the
// position and sets club and ball as needed. The steps build on the bests left by earlier ones and
// cannot be reordered.
TEST_F(SavedShots, BestShots) {
  GolferRecord &r = player_->record;
  BallState &ball = r.ballAnim.ball;
  Vec3 pin{};
  game_->GetPinPosition(&pin);
  // A missed putt is never the best putt.
  r.club = kGolferPutter;
  r.position = Vec3Add(pin, {9.0f, 0.0f, 0.0f});
  ball.position = Vec3Add(pin, {1.0f, 0.0f, 0.0f});
  ball.inCup = 0;
  EXPECT_EQ(game_->CheckBestShot(), 0);
  EXPECT_EQ(game_->bestPutt, 0.0f);
  // Holed: the putt's length.
  ball.position = pin;
  ball.inCup = 1;
  EXPECT_EQ(game_->CheckBestShot(), 0);
  EXPECT_FLOAT_EQ(game_->bestPutt, 9.0f);
  // A chip holed from off the green: the length over the stand-in distance.
  r.club = 12;
  // Ball and cup flag are still those of the holed putt. With a club other than the putter the
  // result goes to bestDrive and leaves bestPutt at 9.
  r.position = Vec3Add(pin, {0.0f, 20.0f, 0.0f});
  EXPECT_EQ(game_->CheckBestShot(), 0);
  EXPECT_FLOAT_EQ(game_->bestDrive, 20.0f / kHoledShotDistance);
  const auto best = Bytes(kBestDriveFile);
  ASSERT_EQ(best.size(), kSavedShotBytes);
  EXPECT_FLOAT_EQ(F32(best.data(), kSavedShotValueOffset), 20.0f / kHoledShotDistance);
  // A shorter one does not replace it; a new game reads both back.
  r.position = Vec3Add(pin, {0.0f, 10.0f, 0.0f});
  EXPECT_EQ(game_->CheckBestShot(), 0);
  GameModeBase next;
  EXPECT_FLOAT_EQ(next.bestDrive, 20.0f / kHoledShotDistance);
  EXPECT_FLOAT_EQ(next.bestPutt, 9.0f);
  // Shots of contexts 1 and 4 are not judged.
  game_->shotContext = 1;
  // A length of 90 would beat the 20 on record, so only the context can keep the best unchanged.
  r.position = Vec3Add(pin, {0.0f, 90.0f, 0.0f});
  EXPECT_EQ(game_->CheckBestShot(), 0);
  EXPECT_FLOAT_EQ(game_->bestDrive, 20.0f / kHoledShotDistance);
}

}  // namespace

// Golfer statistics after a stroke and after a round, and the best shots
// read back from their files.
#include "game/records/golfer_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "course/course_graphics.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/saved_shots.h"
#include "platform/files_fs.h"
#include "scorecard_fixture.h"
#include "support/fresh_memory.h"
#include "sys/jw/jw_mem.h"

namespace fs = std::filesystem;

namespace {

class Stats : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshHandleTables();
    root_ = fs::temp_directory_path() / ("stats." + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    game_ = new GameModeBase;
    gCurrentGame = game_;
    card_ = new ParFourScorecard;
    player_ = game_->playerGroup->GetPlayer(0);
    player_->record.flags = kGolferInUse;
    player_->record.level = 1;
    gCurrentPlayer = player_;
  }
  void TearDown() override {
    gCurrentPlayer = nullptr;
    gCurrentGame = nullptr;
    delete card_;
    delete game_;
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    fs::remove_all(root_);
  }
  void SetPar(int hole, int32_t par) {
    auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
    card->par[hole] = par;
    JW_MemUnlockHandle(gScorecard);
  }
  // The stroke just played: strokes and putts on hole 0 so far, where the
  // ball came to rest and on what.
  void Shot(uint32_t strokes, uint32_t putts, float yards, uint8_t lie, bool holed) {
    GolferRecord &r = player_->record;
    r.SetHoleStrokes(0, 0, strokes, putts);
    r.position = {0, 0, 0};
    r.ballAnim.ball.position = {yards, 0, 0};
    r.ballAnim.ball.surfaceType = lie;
    r.ballAnim.ball.inCup = holed;
  }
  std::vector<uint32_t> BlockWords() {
    uint8_t *b = GolferRecord::GetStatsBlock(&player_->record);
    std::vector<uint32_t> w(27);
    std::memcpy(w.data(), b, kStatsBlockBytes);
    JW_MemUnlockHandle(player_->record.statsHandle);
    return w;
  }
  // The words that differ from zero.
  std::vector<std::pair<int, uint32_t>> Changed() {
    std::vector<std::pair<int, uint32_t>> out;
    const auto w = BlockWords();
    for (int i = 0; i < 27; ++i)
      if (w[i]) out.push_back({i, w[i]});
    return out;
  }

  fs::path root_;
  GameModeBase *game_ = nullptr;
  ParFourScorecard *card_ = nullptr;
  GolfPlayer *player_ = nullptr;
};

using Changes = std::vector<std::pair<int, uint32_t>>;

TEST_F(Stats, HoleInOneOnAParThreeCountsAllButTheEagle) {
  SetPar(0, 3);
  Shot(1, 0, 160.0f, 7, true);
  EXPECT_EQ(game_->RecordShotStatistics(), 0);
  // No drive on a par 3; the ace, the hole, the green in regulation, the par-3 pair, under par.
  EXPECT_EQ(Changed(), (Changes{{5, 1}, {6, 1}, {10, 1}, {11, 1}, {17, 1}, {19, 1}}));
}

TEST_F(Stats, HoleGamesAndPlayoffsCountOnlyTheAce) {
  SetPar(0, 3);
  for (uint16_t mode : {3, 4, 8, 9, 10}) {
    player_->record.FreeScoreHandles(&player_->record);
    game_->modeId = mode;
    Shot(1, 0, 160.0f, 7, true);
    game_->RecordShotStatistics();
    EXPECT_EQ(Changed(), (Changes{{19, 1}})) << mode;
  }
  player_->record.FreeScoreHandles(&player_->record);
  game_->modeId = 0;
  game_->playoff = 1;
  Shot(2, 1, 0.0f, 7, true);
  game_->RecordShotStatistics();
  EXPECT_TRUE(Changed().empty());
}

TEST_F(Stats, Drives) {
  const struct {
    float yards;
    uint8_t lie;
    Changes want;
  } cases[] = {
      {250.7f, 1, {{0, 250}, {1, 1}, {2, 1}, {3, 250}, {4, 1}}},  // fairway
      {231.0f, 3, {{2, 1}, {3, 231}, {4, 1}}},                    // rough: counted, not a fairway drive
      {0.6f, 1, {}},                                              // truncated to 0 yards
      {240.0f, 9, {}},                                            // out of bounds
      {240.0f, 5, {}},                                            // water
  };
  for (const auto &c : cases) {
    player_->record.FreeScoreHandles(&player_->record);
    Shot(1, 0, c.yards, c.lie, false);
    game_->RecordShotStatistics();
    EXPECT_EQ(Changed(), c.want) << c.yards << " " << int(c.lie);
  }
  // A second stroke is no drive; a longer fairway drive raises the longest.
  Shot(2, 0, 300.0f, 1, false);
  game_->RecordShotStatistics();
  EXPECT_TRUE(Changed().empty());
}

// The loaded hole's surface rules: its out-of-bounds surfaces count no
// drive, its second water is water, and water the hole marks as not
// standard counts.
TEST_F(Stats, DrivesFollowTheHolesSurfaceRules) {
  const struct {
    uint8_t ob1, water;
    int32_t waterBehaviour;
    uint8_t lie;
    bool counted;
  } cases[] = {
      {0x30, 0xFF, 1, 3, false},   // rough made out of bounds
      {0x30, 0xFF, 1, 1, true},    // the fairway still counts
      {0xFF, 0xD0, 1, 13, false},  // the second water
      {0xFF, 0xD0, 0, 13, true},   // water not standard: counted
      {0xFF, 0xFF, 0, 5, true},
  };
  for (const auto &c : cases) {
    ResetHoleSurfaceRules();
    gHoleOBCode1 = c.ob1;
    gHoleWaterCode = c.water;
    gWaterBehaviour = c.waterBehaviour;
    player_->record.FreeScoreHandles(&player_->record);
    Shot(1, 0, 240.0f, c.lie, false);
    game_->RecordShotStatistics();
    EXPECT_EQ(BlockWords()[2], c.counted ? 1u : 0u) << int(c.ob1) << " " << int(c.water) << " " << int(c.lie);
  }
  ResetHoleSurfaceRules();
}

TEST_F(Stats, ScoresAgainstPar) {
  const struct {
    int32_t par;
    uint32_t strokes, putts;
    Changes want;
  } cases[] = {
      {5, 3, 1, {{5, 1}, {6, 1}, {7, 1}, {14, 3}, {15, 1}, {17, 1}, {20, 1}}},  // eagle
      {4, 3, 1, {{5, 1}, {6, 1}, {7, 1}, {12, 3}, {13, 1}, {17, 1}, {21, 1}}},  // birdie
      {4, 4, 1, {{5, 1}, {12, 4}, {13, 1}, {18, 1}}},                           // par, no green in regulation
      {4, 6, 3, {{5, 1}, {12, 6}, {13, 1}}},                                    // double bogey
  };
  for (const auto &c : cases) {
    player_->record.FreeScoreHandles(&player_->record);
    SetPar(0, c.par);
    Shot(c.strokes, c.putts, 0.0f, 7, true);
    game_->RecordShotStatistics();
    EXPECT_EQ(Changed(), c.want) << c.par << " " << c.strokes;
  }
}

TEST_F(Stats, NothingForRosterGolfersPracticeAndLevelThree) {
  SetPar(0, 3);
  const struct {
    uint32_t flags;
    uint8_t level;
    uint16_t mode;
  } cases[] = {{kGolferInUse | kGolferRoster, 1, 0}, {kGolferInUse, 3, 0}, {kGolferInUse, 1, 1}, {kGolferInUse, 1, 11}};
  for (const auto &c : cases) {
    player_->record.flags = c.flags;
    player_->record.level = c.level;
    game_->modeId = c.mode;
    Shot(1, 0, 0.0f, 7, true);
    EXPECT_EQ(game_->RecordShotStatistics(), 0);
    EXPECT_TRUE(Changed().empty()) << c.mode;
  }
}

TEST_F(Stats, RoundsOfEighteenHolesOnly) {
  for (int h = 0; h < 18; ++h) player_->record.SetHoleStrokes(0, h, 4, 2);
  game_->courseSelection.holeCount = 9;
  EXPECT_EQ(game_->RecordRoundStatistics(), 0);
  EXPECT_TRUE(Changed().empty());
  game_->courseSelection.holeCount = 18;
  game_->RecordRoundStatistics();
  EXPECT_EQ(Changed(), (Changes{{8, 72}, {9, 1}, {16, 72}}));
  player_->record.SetHoleStrokes(0, 0, 9, 2);
  game_->RecordRoundStatistics();
  EXPECT_EQ(Changed(), (Changes{{8, 149}, {9, 2}, {16, 72}}));
}

TEST_F(Stats, BestShotsFromTheirFiles) {
  fs::create_directories(root_ / kSavedShotsFolderName);
  // The least record a writer makes: its type, a ball at rest, the value.
  std::vector<uint8_t> record(kSavedShotBytes, 0);
  record[0] = kSavedShotType;
  WriteBallRecord(BallState(), &record[kShotBallAt]);
  const float drive = 3.5f;
  std::memcpy(&record[kSavedShotValueOffset], &drive, 4);
  std::ofstream(root_ / kSavedShotsFolderName / kBestDriveFile, std::ios::binary)
      .write(reinterpret_cast<const char *>(record.data()), record.size());
  std::ofstream(root_ / kSavedShotsFolderName / kBestPuttFile, std::ios::binary).write("short", 5);
  PLAT_FilesForgetAll();
  EXPECT_EQ(game_->LoadBestShots(), 28);
  EXPECT_FLOAT_EQ(game_->bestDrive, 3.5f);
  EXPECT_EQ(game_->bestPutt, 0.0f);
  // A value no writer stores is not taken.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&record[kSavedShotValueOffset], &nan, 4);
  std::ofstream(root_ / kSavedShotsFolderName / kBestPuttFile, std::ios::binary)
      .write(reinterpret_cast<const char *>(record.data()), record.size());
  EXPECT_EQ(game_->LoadBestShots(), 28);
  EXPECT_EQ(game_->bestPutt, 0.0f);
  // The last file's result is the answer.
  fs::remove(root_ / kSavedShotsFolderName / kBestPuttFile);
  PLAT_FilesForgetAll();
  EXPECT_EQ(game_->LoadBestShots(), 0);
  EXPECT_FLOAT_EQ(game_->bestDrive, 3.5f);
}

}  // namespace

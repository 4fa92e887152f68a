// The replay of a saved shot: a tee shot saved during a headless round on a
// sample course is listed, replayed through its own game with the same
// launch, mode and golfer, aimed along the saved heading (or at the pin from
// the green), and the game that was current comes back at its end. Files the
// replay cannot play leave the current game alone.
#include "game/flow/shot_replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/records/saved_shots.h"
#include "support/fresh_memory.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/util.h"

namespace {

std::string gSavedName;
// Made at first use: the ball's constructor reads the physics world.
BallState &SavedLaunch() {
  static BallState launch;
  return launch;
}
void (*gHarnessAfterShot)() = nullptr;

// The first shot of the round is saved before the harness's after-shot.
void SaveFirstShot() {
  if (gSavedName.empty()) {
    const char *name = SaveShotToFile("Tee shot", nullptr, 0.0f, nullptr, nullptr);
    if (name) gSavedName = name;
    SavedLaunch() = gLastShotLaunch;
  }
  if (gHarnessAfterShot) gHarnessAfterShot();
}

class ShotReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    testsupport::FreshHandleTables();
    gSavedName.clear();
    harness_.UseSampleCourses();
    gHarnessAfterShot = gShotServices.onShotFinished;
    gShotServices.onShotFinished = SaveFirstShot;
    // One hole of stroke play for one person on the sample course.
    ASSERT_TRUE(CreateGameForMode(0));
    GameModeBase *game = gCurrentGame;
    GolferRecord &r = game->playerGroup->players[0]->record;
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "%s", "Ann");
    r.clubBag = kRosterClubBag;
    CourseSelection &cs = game->courseSelection;
    ASSERT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
    cs.firstHole = cs.currentHole = cs.currentRound = 0;
    cs.holeCount = cs.roundCount = 1;
    game->StartGame();
    harness_.Pump(1000000);
    ASSERT_FALSE(gSavedName.empty());
    round_ = gCurrentGame;
    harness_.calls.clear();
  }
  void TearDown() override {
    gHarnessAfterShot = nullptr;
    // A replay left current by a failed check gives the round back first.
    if (dynamic_cast<SavedShotReplayGame *>(gCurrentGame)) delete gCurrentGame;
  }
  std::vector<uint8_t> Record() const {
    std::ifstream in(folder_.Root() / kSavedShotsFolderName / gSavedName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::vector<uint8_t> &bytes, const char *name) {
    std::ofstream(folder_.Root() / kSavedShotsFolderName / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    PLAT_FilesForgetAll();
  }

  testsupport::ScratchProgramFolder folder_{"replay"};
  GolfHarness harness_;
  GameModeBase *round_ = nullptr;
};

TEST_F(ShotReplay, ASavedTeeShotReplaysWithTheSameLaunchAndGivesTheRoundBack) {
  ASSERT_EQ(ListSavedShots(), 0);
  // Listed beside the round's best drive and putt, under its label.
  auto *list = static_cast<HandleArrayHeader *>(JW_MemLockHandle(gSavedShotList));
  int labelled = 0;
  for (uint32_t i = 0; i < list->count; ++i) {
    const uint8_t *header = HandleArrayElement(list, i);
    labelled += std::strcmp(reinterpret_cast<const char *>(header + kShotLabelAt), "Tee shot") == 0;
  }
  JW_MemUnlockHandle(gSavedShotList);
  EXPECT_EQ(labelled, 1);
  FreeSavedShotList();

  gLastShotLaunch = BallState();
  ASSERT_EQ(StartSavedShotReplay(gSavedName.c_str()), 0);
  auto *replay = dynamic_cast<SavedShotReplayGame *>(gCurrentGame);
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->previousGame, round_);
  EXPECT_EQ(replay->GetGameMode(0), 0);
  EXPECT_EQ(replay->highlightPlayback, 1u);
  EXPECT_STREQ(replay->replayRecord->name, "Ann");
  EXPECT_EQ(replay->replayRecord->mulligans, 0);
  // The stroke was played again from the saved launch.
  uint8_t saved[kBallRecordSize], replayed[kBallRecordSize];
  BallState launchOnly;
  CopyLaunchFields(launchOnly, SavedLaunch());
  WriteBallRecord(launchOnly, saved);
  BallState again;
  CopyLaunchFields(again, gLastShotLaunch);
  WriteBallRecord(again, replayed);
  EXPECT_EQ(std::memcmp(saved, replayed, sizeof saved), 0);
  EXPECT_EQ(harness_.Count(FlowCall::kSetGameDisplay), 1);

  // From the tee the aim lies along the saved heading at the saved distance.
  const std::vector<uint8_t> r = Record();
  float aimDistance;
  std::memcpy(&aimDistance, &r[kShotAimDistanceAt], 4);
  const Vec3 tee = SavedLaunch().position;
  EXPECT_NEAR(std::hypot(gShotAimPoint.x - tee.x, gShotAimPoint.y - tee.y), aimDistance, 0.01f);
  EXPECT_FLOAT_EQ(gShotAimPoint.z, TerrainAverageHeightAt(gShotAimPoint.x, gShotAimPoint.y));

  // The shot's end gives the round back and reopens the highlights.
  replay->AdvanceTurn();
  EXPECT_EQ(gCurrentGame, round_);
  EXPECT_EQ(harness_.Count(FlowCall::kReopenHighlights), 1);
  EXPECT_EQ(harness_.Count(FlowCall::kSetGameDisplay), 2);
}

TEST_F(ShotReplay, FromTheGreenTheReplayAimsAtThePin) {
  // The pin of the replayed hole, then the saved ball moved next to it.
  ASSERT_EQ(StartSavedShotReplay(gSavedName.c_str()), 0);
  Vec3 pin{};
  gCurrentGame->GetPinPosition(&pin);
  const Vec3 green{pin.x + 1.0f, pin.y, TerrainHeightAt(pin.x + 1.0f, pin.y)};
  gCurrentGame->AdvanceTurn();
  std::vector<uint8_t> r = Record();
  BallState ball;
  ASSERT_TRUE(ReadBallRecord(ball, &r[kShotBallAt]));
  ball.position = green;
  WriteBallRecord(ball, &r[kShotBallAt]);
  Write(r, "GREEN.DAT");

  ASSERT_EQ(StartSavedShotReplay("GREEN.DAT"), 0);
  auto *replay = dynamic_cast<SavedShotReplayGame *>(gCurrentGame);
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(replay->replayPlayer->IsBallOnGreenOrFringe());
  EXPECT_FLOAT_EQ(gShotAimPoint.x, pin.x);
  EXPECT_FLOAT_EQ(gShotAimPoint.y, pin.y);
  replay->AdvanceTurn();
  EXPECT_EQ(gCurrentGame, round_);
}

TEST_F(ShotReplay, FilesTheReplayCannotPlayLeaveTheCurrentGame) {
  std::vector<uint8_t> r = Record();
  std::memset(&r[kShotCourseAt], 0, 261);
  std::memcpy(&r[kShotCourseAt], "GONE", 4);  // a course since removed
  Write(r, "GONE.DAT");
  r = Record();
  r[0] = 0;  // not a shot record
  Write(r, "OTHER.DAT");
  const struct {
    const char *file;
    int16_t error;
  } cases[] = {{"GONE.DAT", 8}, {"OTHER.DAT", 1}, {"MISSING.DAT", 1}};
  for (const auto &c : cases) {
    EXPECT_EQ(StartSavedShotReplay(c.file), c.error) << c.file;
    EXPECT_EQ(gCurrentGame, round_) << c.file;
  }
}

}  // namespace

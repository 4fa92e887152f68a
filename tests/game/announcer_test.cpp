// The announcer's rules on games of the real modes over a hole built in
// code: the names it queues (seen through the queue's watch, the sounds'
// random cursor pinned), the variants it picks, the course's own hole clips
// and the ball's flag for a touch on the green.
#include "game/announcer/announcer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "audio/commentary/commentary_queue.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "course/course_graphics.h"
#include "course/course_load.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/modes/four_ball.h"
#include "game/modes/match_play.h"
#include "hole_game_fixture.h"
#include "hud/shot/shot_meter.h"
#include "loaded_hole.h"

using namespace hole_games;

namespace {

struct Queued {
  std::string name;
  std::string folder;
  uint32_t flags;
};
std::vector<Queued> gQueued;
uint16_t gFirstSurface = 0, gRestSurfaceNow = 0;

// A hole 60 across and 620 long: fairway, a green around the pin at
// (30, 20), the tee at (30, 610).
HoleBuilder LongHole() {
  HoleBuilder b(60, 620);
  b.FillSurface(0, 0, 59, 619, kSurfFairway);
  b.FillSurface(20, 10, 40, 30, kSurfFringe);
  b.FillSurface(22, 12, 38, 28, kSurfGreen);
  for (int k = 0; k < 4; ++k) b.Pin(k, 30, 20).Tee(k, 30, 610).TeeAim(k, 30, 500);
  return b;
}

class Announcer : public HoleGameTest {
 protected:
  void SetUp() override {
    // Clips are queued as objects but nothing needs to sound here.
    savedUnavailable_ = gSoundUnavailable;
    gSoundUnavailable = 1;
    savedCourse_ = gCourseFolderSpec;
    gGolfPrefs.SetGameSounds(1);
    gGolfPrefs.SetCommentary(1);
    gQueued.clear();
    gCommentaryQueuedWatch = [](const char *name, const char *folder, uint32_t flags) {
      gQueued.push_back({name, folder, flags});
    };
    SetSoundRandomCursor(17, 201);
    ClearClipMemory();
    ResetHoleClipFlags();
    gStandingsLeadMemory = 0;
    gPowerMeter.mishit = 0;
    gShotFactServices.holesUp = [](GolfPlayer *p) {
      auto *match = dynamic_cast<MatchPlayGame *>(gCurrentGame);
      return match ? match->GetHolesUp(match->IndexOfPlayer(p)) : 0;
    };
    gAnnouncerLinks.firstLandingSurface = [] { return gFirstSurface; };
    gAnnouncerLinks.restSurface = [] { return gRestSurfaceNow; };
    SetCourseFolder("SALTMARSH");
  }
  void TearDown() override {
    FlushCommentaryQueue();
    gCommentaryQueuedWatch = nullptr;
    gSoundUnavailable = savedUnavailable_;
    gShotFactServices = ShotFactServices{};
    gAnnouncerLinks = AnnouncerLinks{};
    gCourseFolderSpec = savedCourse_;
    HoleGameTest::TearDown();
  }

  static void SetCourseFolder(const char *course) {
    std::snprintf(gCourseFolderSpec.folder, sizeof gCourseFolderSpec.folder, "\\QRL3D\\DATA\\COURSES\\%s", course);
  }
  static void SetPar(int hole, int par) {
    auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
    card->par[hole] = par;
    JW_MemUnlockHandle(gScorecard);
  }
  // A game of the mode with two people on hole `hole` (1-based), the
  // first on turn with his ball `yards` from the pin on the lie given.
  GameModeBase *Game(uint32_t mode, int hole, uint8_t lie, float yards) {
    GameModeBase *game = NewGame(mode, 2);
    game->courseSelection.currentHole = static_cast<uint16_t>(hole - 1);
    game->SetWindSetting(0);
    SetCurrentPlayer(game->playerGroup->players[0]);
    PlaceBall(0, lie, yards);
    PlaceBall(1, kSurfFairway, 100.0f);
    return game;
  }
  static void PlaceBall(int seat, uint8_t lie, float yards) {
    GolfPlayer *p = gCurrentGame->playerGroup->players[seat];
    Vec3 pin;
    gCurrentGame->GetPinPosition(&pin);
    BallState &ball = p->record.ballAnim.ball;
    ball.position = Vec3{pin.x, pin.y + yards, pin.z};
    ball.surfaceType = static_cast<uint8_t>(lie >> 4);
    ball.inCup = 0;
    p->record.position = ball.position;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const Queued &q : gQueued) n.push_back(q.name);
    return n;
  }
  // The player's strokes so far on the current hole.
  static void Strokes(int seat, uint32_t n, bool holed = false) { SetSeat(gCurrentGame, seat, n, holed); }
  static void Turn() {
    BeginCommentaryTurn();
    AnnounceTurn();
  }

  LoadedHole hole_{LongHole(), 4};
  int32_t savedUnavailable_ = 0;
  JW_FileSpec savedCourse_{};
};

bool Matches(const std::vector<std::string> &names, const char *pattern) {
  return names.size() == 1 && std::regex_match(names[0], std::regex(pattern));
}

// ---- clip variants ----

TEST_F(Announcer, VariantsGoRoundWithoutRepeatsAndKeepTheirNumberWidth) {
  std::vector<int32_t> picks;
  for (int i = 0; i < 6; ++i) picks.push_back(PickClipVariant("ROUNDS", 3));
  std::vector<int32_t> first(picks.begin(), picks.begin() + 3), second(picks.begin() + 3, picks.end());
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  EXPECT_EQ(first, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(second, (std::vector<int32_t>{1, 2, 3})) << "a new round once all were said";

  std::vector<std::string> twelve;
  for (int i = 0; i < 12; ++i) {
    char name[16] = "TWELVE";
    MakeClipName(nullptr, 12, name, sizeof name);
    twelve.push_back(name);
  }
  std::sort(twelve.begin(), twelve.end());
  EXPECT_EQ(twelve.front(), "TWELVE01");
  EXPECT_EQ(twelve.back(), "TWELVE12");
  char nine[16] = "NI";
  EXPECT_GE(MakeClipName("NE", 9, nine, sizeof nine), 1);
  EXPECT_TRUE(std::regex_match(std::string(nine), std::regex("NINE[1-9]")));

  // Counts the mask cannot hold, and none at all, have nothing to say.
  for (int32_t count : {0, 33, -1}) EXPECT_EQ(PickClipVariant("ODD", count), 0) << count;

  // A full memory still picks, from all variants every time.
  ClearClipMemory();
  char stem[16];
  for (int i = 0; ClipMemoryEntries() < kClipMemoryEntries; ++i) {
    std::snprintf(stem, sizeof stem, "S%d", i);
    PickClipVariant(stem, 2);
  }
  bool repeated = false;
  int32_t last = PickClipVariant("LATE", 2);
  for (int i = 0; i < 20; ++i) {
    const int32_t v = PickClipVariant("LATE", 2);
    EXPECT_TRUE(v == 1 || v == 2);
    repeated = repeated || v == last;
    last = v;
  }
  EXPECT_TRUE(repeated) << "without memory a variant may come twice running";
  EXPECT_EQ(ClipMemoryEntries(), kClipMemoryEntries);
}

TEST_F(Announcer, ExclusionsFollowTheVoiceTheCourseAndThePlayoff) {
  GameModeBase *game = Game(0, 1, kSurfFairway, 100.0f);
  game->gameActive = 1;
  GolferRecord &r = gCurrentPlayer->record;
  // Golfer 1's table entry has no voice flag; golfer 7's has.
  r.golferIndex = 1;
  for (int i = 0; i < 40; ++i) {
    const int32_t v = PickClipVariant("APGBIRD", 6);  // 0x2A: 2, 4 and 6 left out
    EXPECT_TRUE(v == 1 || v == 3 || v == 5) << v;
  }
  EXPECT_EQ(PickClipVariant("AG001", 1), 0) << "every variant left out";
  r.golferIndex = 7;
  bool even = false;
  for (int i = 0; i < 12; ++i) even = even || PickClipVariant("APGBIRD", 6) % 2 == 0;
  EXPECT_TRUE(even);
  // The course's own rows, for the same golfers.
  r.golferIndex = 1;
  SetCourseFolder("HARROW");
  for (int i = 0; i < 10; ++i) EXPECT_NE(PickClipVariant("teeh07", 3), 2);
  // A play-off leaves its own variants out for everybody.
  r.golferIndex = 7;
  game->playoff = 1;
  for (int i = 0; i < 10; ++i) EXPECT_NE(PickClipVariant("out", 5), 3);
  EXPECT_EQ(PickClipVariant("at3low", 1), 0);
}

// ---- before the shot ----

TEST_F(Announcer, MatchPlayTeeLinesOnTheSeventeenth) {
  MatchPlayGame *match = static_cast<MatchPlayGame *>(Game(8, 17, kSurfTee, 420.0f));
  match->holesUp[0] = -1;
  match->holesUp[1] = 1;
  Turn();
  EXPECT_TRUE(Matches(Names(), "MAT1H17[12]")) << ::testing::PrintToString(Names());
  EXPECT_EQ(gQueued[0].folder, kCommentaryPreshotFolder);
  FlushCommentaryQueue();
  gQueued.clear();
  match->holesUp[0] = 2;  // two up with two to play: dormie
  Turn();
  EXPECT_EQ(Names(), std::vector<std::string>{"DORMH17"});
}

TEST_F(Announcer, AShortPuttToWinTheHoleNamesItAndNothingOfTheBreak) {
  MatchPlayGame *match = static_cast<MatchPlayGame *>(Game(8, 9, kSurfGreen, 48.0f / 36.0f));
  match->holesUp[0] = 1;  // one up, ten holes left with this one
  Strokes(0, 2);
  Strokes(1, 4, true);
  Turn();
  EXPECT_TRUE(Matches(Names(), "PMWH05[1-3]")) << ::testing::PrintToString(Names());
  EXPECT_EQ(gQueued[0].folder, kCommentaryPuttFolder);
}

TEST_F(Announcer, NoCourseEntryNoHoleClipsAndTheLayUpClipOnceAHole) {
  Game(0, 1, kSurfFairway, 300.0f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(AnnounceCourseHoleClip(), 0);
  EXPECT_TRUE(gQueued.empty());
  SetCourseFolder("harrow");  // found whatever the case
  Strokes(0, 1);
  EXPECT_EQ(AnnounceCourseHoleClip(), 1);
  EXPECT_TRUE(Matches(Names(), "layh01[1-3]")) << ::testing::PrintToString(Names());
  EXPECT_EQ(gQueued[0].folder, "\\QRL3D\\DATA\\COURSES\\harrow\\sounds");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(AnnounceCourseHoleClip(), 0);
  ResetHoleClipFlags();
  EXPECT_EQ(AnnounceCourseHoleClip(), 1);
  // A course folder too long for a clip's folder says nothing.
  ResetHoleClipFlags();
  std::string deep = "\\" + std::string(kCommentaryFolderBytes, 'd') + "\\HARROW";
  std::snprintf(gCourseFolderSpec.folder, sizeof gCourseFolderSpec.folder, "%s", deep.c_str());
  EXPECT_EQ(AnnounceCourseHoleClip(), 0);
  EXPECT_EQ(gQueued.size(), 2u);
}

// ---- during and after the shot ----

TEST_F(Announcer, ABigDriveOnAShortParFiveIsSpokenOfWhenItLands) {
  SetPar(0, 5);
  Game(0, 1, kSurfTee, 340.0f);
  gFirstSurface = gRestSurfaceNow = kSurfFairway;
  AnnounceShotResult(kSurfTee, 320, 0);
  ASSERT_TRUE(Matches(Names(), "FTEEBIG[1-7]")) << ::testing::PrintToString(Names());
  EXPECT_NE(gQueued[0].flags & kSndWaitForLanding, 0u);
  EXPECT_EQ(gQueued[0].folder, kCommentaryInFlightFolder);
  FlushCommentaryQueue();
  gQueued.clear();
  PlaceBall(0, kSurfTee, 550.0f);
  AnnounceShotResult(kSurfTee, 320, 0);
  EXPECT_TRUE(gQueued.empty());
  // The putter never gets a line in flight.
  PlaceBall(0, kSurfGreen, 10.0f);
  Strokes(0, 2);
  gFirstSurface = gRestSurfaceNow = kSurfGreen;
  for (int i = 0; i < 10; ++i) AnnounceShotResult(kSurfGreen, 9, kGolferPutter);
  EXPECT_TRUE(gQueued.empty());
}

TEST_F(Announcer, ABallInTheSandOfTheSeventhNamesTheHoleOnceInThree) {
  Game(0, 7, kSurfFairway, 150.0f);
  Strokes(0, 1);
  BeginCommentaryTurn();
  BallState landing = gCurrentPlayer->record.ballAnim.ball;
  landing.surfaceType = kSurfSand >> 4;
  int withHole = 0;
  for (int i = 0; i < 30; ++i) {
    gQueued.clear();
    ASSERT_EQ(AnnounceLieLine(landing), 1);
    ASSERT_EQ(gQueued.size(), 1u);
    const std::string &n = gQueued[0].name;
    EXPECT_TRUE(std::regex_match(n, std::regex("SAND07|SAND[1-5]"))) << n;
    EXPECT_NE(gQueued[0].flags & kSndHoldQueue, 0u);
    withHole += n == "SAND07";
  }
  EXPECT_GT(withHole, 3);
  EXPECT_LT(withHole, 20);
}

TEST_F(Announcer, AHoleInOneGetsItsOwnLineAndNoHoleOutLine) {
  SetPar(0, 3);
  Game(0, 1, kSurfTee, 160.0f);
  BallState landing = gCurrentPlayer->record.ballAnim.ball;
  Vec3 pin;
  gCurrentGame->GetPinPosition(&pin);
  landing.position = pin;
  landing.surfaceType = kSurfGreen >> 4;
  landing.inCup = 1;
  gBallReachedGreen = 1;
  EXPECT_EQ(AnnounceShotLanding(landing), 1);
  EXPECT_TRUE(Matches(Names(), "AT3ONE[1-5]")) << ::testing::PrintToString(Names());
  EXPECT_NE(gQueued[0].flags & kSndHoldQueue, 0u);
}

TEST_F(Announcer, MatchStatusAfterAHoleWonToAllSquare) {
  MatchPlayGame *match = static_cast<MatchPlayGame *>(Game(8, 15, kSurfGreen, 3.0f));
  match->holesUp[0] = -1;
  match->holesUp[1] = 1;
  Strokes(0, 3);
  Strokes(1, 5, true);
  BallState landing = gCurrentPlayer->record.ballAnim.ball;
  landing.inCup = 1;
  EXPECT_EQ(AnnounceHoleOut(landing), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"AM15A001"});
  // All square after the 11th: a line only for a golfer played by a person.
  gQueued.clear();
  match->courseSelection.currentHole = 10;
  Strokes(0, 3);
  Strokes(1, 5, true);
  gCurrentPlayer->record.flags &= ~kGolferSelected;
  EXPECT_EQ(AnnounceHoleOut(landing), 0);
  EXPECT_TRUE(gQueued.empty());
}

TEST_F(Announcer, AFoursomesHoleOutIsDecidedOnThePairsOneBall) {
  GameModeBase *game = NewGame(9, 4);
  auto *pairs = dynamic_cast<FoursomesGame *>(game);
  ASSERT_NE(pairs, nullptr);
  game->courseSelection.currentHole = 14;
  game->SetWindSetting(0);
  SetCurrentPlayer(game->playerGroup->players[0]);
  for (int seat = 0; seat < 4; ++seat) PlaceBall(seat, kSurfGreen, 3.0f);
  pairs->holesUp[0] = pairs->holesUp[1] = -1;
  pairs->holesUp[2] = pairs->holesUp[3] = 1;
  // The pair's ball has had three strokes, its partner holding it as it
  // lay; the other pair holed in five.
  Strokes(0, 3);
  Strokes(1, 3);
  Strokes(2, 5, true);
  Strokes(3, 5, true);
  BallState landing = gCurrentPlayer->record.ballAnim.ball;
  landing.inCup = 1;
  EXPECT_EQ(AnnounceHoleOut(landing), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"AM15A001"}) << "the hole won brings the match back to all square";
  // The partner's record is given back as it was.
  uint32_t strokes = 0, putts = 0;
  game->playerGroup->players[1]->GetHoleStrokes(&strokes, &putts);
  EXPECT_EQ(strokes, 3u);
  EXPECT_EQ(game->playerGroup->players[1]->record.ballAnim.ball.inCup, 0);
}

TEST_F(Announcer, AThirtyFootParPuttIsALongOneNeverASunkPar) {
  Game(0, 2, kSurfGreen, 10.0f);  // 30 feet
  gCurrentPlayer->record.club = kGolferPutter;
  bool spoke = false;
  for (int i = 0; i < 30; ++i) {
    Strokes(0, 3);  // the putt holes for par 4
    BeginCommentaryTurn();
    gQueued.clear();
    BallState landing = gCurrentPlayer->record.ballAnim.ball;
    landing.inCup = 1;
    AnnounceHoleOut(landing);
    for (const std::string &n : Names()) {
      EXPECT_TRUE(std::regex_match(n, std::regex("APGLNGP[1-3]|APGLONG[12]"))) << n;
      spoke = true;
    }
    FlushCommentaryQueue();
  }
  EXPECT_TRUE(spoke);
}

TEST_F(Announcer, TheBallsFlagForTheGreenIsSetByABounceOnTheFringeAndClearedByTheNextFlight) {
  Game(0, 1, kSurfFairway, 100.0f);
  Vec3 pin;
  gCurrentGame->GetPinPosition(&pin);
  BallState ball = gCurrentPlayer->record.ballAnim.ball;
  // Dropped from 3 yards onto the fringe 9 yards short of the pin.
  ball.position = Vec3{pin.x, pin.y + 9.0f, TerrainHeightAt(pin.x, pin.y + 9.0f) + 3.0f};
  ASSERT_EQ(TerrainSurfaceAt(ball.position.x, ball.position.y) & 0xF0, kSurfFringe);
  ball.BeginFlight();
  EXPECT_EQ(BallTouchedGreen(), 0);
  ball.SetVelocity(Vec3{0.0f, 0.0f, -1.0f});
  for (int n = 0; n < 2000 && ball.IsInFlight(); ++n) ball.Step(0.025f);
  EXPECT_EQ(ball.IsInFlight(), 0);
  EXPECT_EQ(BallTouchedGreen(), 1);
  // The next flight, from the fairway, clears it.
  ball.SetPosition(Vec3{pin.x, pin.y + 60.0f, TerrainHeightAt(pin.x, pin.y + 60.0f)});
  ball.BeginFlight();
  EXPECT_EQ(BallTouchedGreen(), 0);
}

}  // namespace

// The game-mode base class: construction defaults, the order of the 86
// numbered operations, the options word, the base rules of a hole (who is
// done, who plays next), scores as text, tees, the seed and the start rules.
#include "game/flow/current_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "course/course_load.h"
#include "course/holes/hole_builder.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/physics/point_events.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "gfx/shapes/brush.h"
#include "hud/game_view.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/pending.h"
#include "sys/util/rand.h"
#include "scorecard_fixture.h"

namespace {

// The vtable slot of a virtual member function (Itanium C++ ABI: a pointer
// to a virtual member holds 1 + its byte offset in the table). The deleting
// and the complete destructor share the design's slot 0, so slot n of the
// design is entry n + 1 of the table.
template <typename F>
int SlotOf(F f) {
  // The copy below takes just the first of the pointer's two words, so the layout is checked at
  // compile time.
  static_assert(sizeof f == 2 * sizeof(void *));
  uintptr_t p = 0;
  std::memcpy(&p, &f, sizeof p);
  // A pointer to an ordinary member holds the function's address, which has its low bit clear
  // here.
  if ((p & 1) == 0) return -1;  // not virtual
  // For BeforeHoleLoad with 8-byte pointers the table offset is 16, so p is 17: 16 / 8 is entry 2,
  // and less the extra destructor entry it is slot 1.
  return static_cast<int>((p - 1) / sizeof(void *)) - 1;
}

// A mode the way match play derives: its own operations from slot 86 on.
class AppendingMode : public GameModeBase {
 public:
  // These are new virtuals and not overrides, so they get entries of their own after those of the
  // base, in the order of declaration. An override would reuse the base's slot.
  virtual void FirstOwnOperation() {}
  virtual void SecondOwnOperation() {}
};

// The slot numbers are a fixed contract: adding, removing or moving a virtual in the base shifts
// those after it, and the operations of derived modes with them. Slots 0 to 85 belong to the base,
// which makes 86 the first free one.
TEST(GameModeBaseSlots, EightySixInOrderAndModesAppendAfterThem) {
  const std::pair<int, int> slots[] = {
      {SlotOf(&GameModeBase::BeforeHoleLoad), 1},       {SlotOf(&GameModeBase::ShowStandings), 2},
      {SlotOf(&GameModeBase::OnHoleEnd), 3},            {SlotOf(&GameModeBase::OnRoundEnd), 4},
      {SlotOf(&GameModeBase::ResumeAfterStandings), 5}, {SlotOf(&GameModeBase::FetchHoleData), 6},
      {SlotOf(&GameModeBase::GetModeWord), 7},          {SlotOf(&GameModeBase::SetModeWord), 8},
      {SlotOf(&GameModeBase::PresentTurn), 9},          {SlotOf(&GameModeBase::StartGame), 10},
      {SlotOf(&GameModeBase::GetGameSeed), 11},         {SlotOf(&GameModeBase::HandleGolfMessage), 12},
      {SlotOf(&GameModeBase::AdvanceTurn), 13},         {SlotOf(&GameModeBase::LogGameStart), 14},
      {SlotOf(&GameModeBase::LogGameEnd), 15},          {SlotOf(&GameModeBase::FormatScore), 16},
      {SlotOf(&GameModeBase::StartNextHole), 17},       {SlotOf(&GameModeBase::GetNextHole), 18},
      {SlotOf(&GameModeBase::IsHoleComplete), 19},      {SlotOf(&GameModeBase::RecordShotStatistics), 20},
      {SlotOf(&GameModeBase::RecordRoundStatistics), 21}, {SlotOf(&GameModeBase::LoadBestShots), 22},
      {SlotOf(&GameModeBase::CheckBestShot), 23},       {SlotOf(&GameModeBase::GetTeePosition), 24},
      {SlotOf(&GameModeBase::ChooseNextPlayer), 25},    {SlotOf(&GameModeBase::ReleaseHoleData), 26},
      {SlotOf(&GameModeBase::RenderHook), 27},          {SlotOf(&GameModeBase::ResumeGame), 28},
      {SlotOf(&GameModeBase::IsHoleUnstarted), 29},     {SlotOf(&GameModeBase::PreloadNetworkCourse), 30},
      {SlotOf(&GameModeBase::LoadHole), 31},            {SlotOf(&GameModeBase::FinishRound), 32},
      {SlotOf(&GameModeBase::IsNotRangeGame1), 33},     {SlotOf(&GameModeBase::IsDrivingRange), 34},
      {SlotOf(&GameModeBase::GetPinPosition), 35},      {SlotOf(&GameModeBase::PrepareGame), 36},
      {SlotOf(&GameModeBase::AddRosterPlayer), 37},     {SlotOf(&GameModeBase::SetupForPlayerCount), 38},
      {SlotOf(&GameModeBase::GetModeStatus), 39},       {SlotOf(&GameModeBase::GetGameMode), 40},
      {SlotOf(&GameModeBase::UsesRotatingOrder), 41},   {SlotOf(&GameModeBase::UsesRangeBehaviour), 42},
      {SlotOf(&GameModeBase::UsesHoleBehaviour), 43},   {SlotOf(&GameModeBase::IsOfflineGame), 44},
      {SlotOf(&GameModeBase::IsOfflineGame2), 45},      {SlotOf(&GameModeBase::IsRangeGame0), 46},
      {SlotOf(&GameModeBase::IsRangeGame1), 47},        {SlotOf(&GameModeBase::IsRangeGame2), 48},
      {SlotOf(&GameModeBase::IsFirstShotOfHole), 49},   {SlotOf(&GameModeBase::IsNetworkGame), 50},
      {SlotOf(&GameModeBase::SetNetworkGame), 51},      {SlotOf(&GameModeBase::SetShotContext), 52},
      {SlotOf(&GameModeBase::ResetRound), 53},          {SlotOf(&GameModeBase::GetSaveDataSize), 54},
      {SlotOf(&GameModeBase::SaveGame), 55},            {SlotOf(&GameModeBase::LoadGame), 56},
      {SlotOf(&GameModeBase::SaveGameToMemory), 57},    {SlotOf(&GameModeBase::LoadGameFromMemory), 58},
      {SlotOf(&GameModeBase::IsGameHost), 59},          {SlotOf(&GameModeBase::SetResumedGame), 60},
      {SlotOf(&GameModeBase::GetMinPlayers), 61},       {SlotOf(&GameModeBase::SetMinPlayers), 62},
      {SlotOf(&GameModeBase::IncShotClockInfractions), 63}, {SlotOf(&GameModeBase::GetShotClockInfractions), 64},
      {SlotOf(&GameModeBase::SetShotClockInfractions), 65}, {SlotOf(&GameModeBase::IsShotClockOn), 66},
      {SlotOf(&GameModeBase::SetShotClockOn), 67},      {SlotOf(&GameModeBase::IsFastPlay), 68},
      {SlotOf(&GameModeBase::SetFastPlay), 69},         {SlotOf(&GameModeBase::GetOptionsWord), 70},
      {SlotOf(&GameModeBase::SetOptionsWord), 71},      {SlotOf(&GameModeBase::GetWindSetting), 72},
      {SlotOf(&GameModeBase::SetWindSetting), 73},      {SlotOf(&GameModeBase::GetGustSetting), 74},
      {SlotOf(&GameModeBase::SetGustSetting), 75},      {SlotOf(&GameModeBase::GetFairwaySetting), 76},
      {SlotOf(&GameModeBase::SetFairwaySetting), 77},   {SlotOf(&GameModeBase::GetLieSetting), 78},
      {SlotOf(&GameModeBase::SetLieSetting), 79},       {SlotOf(&GameModeBase::GetGreenSetting), 80},
      {SlotOf(&GameModeBase::SetGreenSetting), 81},     {SlotOf(&GameModeBase::GetComputerSkill), 82},
      {SlotOf(&GameModeBase::SetComputerSkill), 83},    {SlotOf(&GameModeBase::TestOptionFlags), 84},
      {SlotOf(&GameModeBase::SetOptionFlags), 85},
  };
  int expected = 1;
  for (const auto &[slot, want] : slots) {
    // This checks the table itself, so that a slot left out or listed twice is noticed; the next
    // check compares the real class with it.
    EXPECT_EQ(want, expected++);
    EXPECT_EQ(slot, want);
  }
  EXPECT_EQ(SlotOf(&AppendingMode::FirstOwnOperation), 86);
  EXPECT_EQ(SlotOf(&AppendingMode::SecondOwnOperation), 87);
}

// A game of two to four players in use, its pin where the test puts it.
class PinnedGame : public GameModeBase {
 public:
  // The override lets the turn order be tested with no hole loaded. A test of the base's own pin
  // has to call it by its qualified name.
  Vec3 *GetPinPosition(Vec3 *out) override {
    *out = pin;
    return out;
  }
  Vec3 pin{0.0f, 100.0f, 0.0f};
};

// The game is reached by two pointers, game_ and gCurrentGame, and TearDown deletes it through the
// global. A test that changes the global must put this game back, or it would be leaked.
class GameModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearNotBuiltLog();
    game_ = new PinnedGame;
    gCurrentGame = game_;
  }
  void TearDown() override {
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gCurrentPlayer = nullptr;
    // Tests install callbacks here, such as the network game's name; they are dropped so the next
    // test starts without them.
    gGameModeServices = {};
  }
  GolfPlayer &Seat(int i) { return *game_->playerGroup->players[i]; }
  // Seat i in use with its ball and strokes on the current hole.
  void Play(int i, uint32_t strokes, bool holed, Vec3 ball = {}, uint8_t surfaceClass = 1) {
    // Strokes go to the current round and hole of the selection, so a test must set those first.
    // Calling it again for a seat replaces strokes and ball but leaves the other flags alone.
    // Surface class 1 is off the green, 7 on it.
    GolfPlayer &p = Seat(i);
    p.record.flags |= kGolferInUse;
    const CourseSelection &cs = game_->courseSelection;
    // A failed ASSERT returns from this helper, not from the test that called it.
    ASSERT_EQ(p.record.SetHoleStrokes(cs.currentRound, cs.currentHole, strokes, 0), 0);
    p.record.ballAnim.ball.inCup = holed ? 1 : 0;
    p.record.ballAnim.ball.position = ball;
    p.record.ballAnim.ball.surfaceType = surfaceClass;
  }

  // Gives the holes par 4 for the score tests. As a member it is made before SetUp builds the game
  // and is destroyed after TearDown.
  ParFourScorecard card_;
  PinnedGame *game_ = nullptr;
};

TEST_F(GameModeTest, ANewGameHasItsConstructionDefaults) {
  // The pin set is the next value of the shared random table, modulo 4.
  gRandomIndex = 17;
  gRandomIndexB = 201;
  const int32_t expectedPin = Rand15() % 4;
  gRandomIndex = 17;
  gRandomIndexB = 201;
  GameModeBase g;
  EXPECT_EQ(g.courseSelection.pinSet, expectedPin);
  EXPECT_EQ(g.saveVersion, 26);
  EXPECT_EQ(g.courseSelection.roundCount, 1);
  EXPECT_EQ(g.courseSelection.holeCount, 9);
  EXPECT_EQ(g.courseSelection.firstHole, 0);
  EXPECT_NE(g.playerGroup, nullptr);
  ASSERT_NE(g.gameView, nullptr);
  EXPECT_EQ(g.gameView->windDirection, 0);
  // One hex digit for each setting: from the top computer skill 2, green 1, lie 0, fairway 1, gust
  // 0 and wind 1, then the fast play bit 0x10, with the shot clock bit 0x01 off.
  EXPECT_EQ(g.GetOptionsWord(), 0x21010110u);
  EXPECT_EQ(g.GetMinPlayers(), 1u);
  EXPECT_EQ(g.allowMulligans, 1u);
  EXPECT_EQ(g.autoAdvanceHole, 1u);
  EXPECT_EQ(g.shotClockSeconds, 60u);
  EXPECT_EQ(g.GetSaveDataSize(), 1232u);
  EXPECT_EQ(g.UsesHoleBehaviour(), 1u);
  EXPECT_EQ(g.IsOfflineGame(), 1u);
  g.SetNetworkGame(1);
  EXPECT_EQ(g.IsOfflineGame2(), 0u);
  // The best shots are loaded through slot 22 as the object is made: none
  // from a program folder without best-shot files (the shared one may hold
  // what other tests' rounds stored).
  const std::vector<PlatFilesRoot> before = PLAT_FilesRoots();
  std::vector<PlatFilesRoot> roots = before;
  // The process id keeps test programs running at the same time out of each other's folder.
  const auto empty = std::filesystem::temp_directory_path() / ("qrl_nobest_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(empty);
  // Just the root of the program drive is redirected; the other roots stay as they were.
  for (PlatFilesRoot &root : roots)
    if (root.letter == PLAT_FilesProgramDrive()) root.path = empty.string();
  PLAT_FilesSetRoots(roots);
  {
    // The game has to be built after the roots are changed, since construction is when the best
    // shots are read. The inner block destroys it before the old roots return.
    PinnedGame fresh;
    EXPECT_EQ(fresh.bestDrive, 0.0f);
    EXPECT_EQ(fresh.bestPutt, 0.0f);
  }
  // The roots go back before the folder is removed, so none of them points at a folder that is
  // gone.
  PLAT_FilesSetRoots(before);
  std::filesystem::remove_all(empty);
}

TEST_F(GameModeTest, OptionsThroughEveryAccessor) {
  GameModeBase &g = *game_;
  EXPECT_EQ(g.GetWindSetting(), 1u);
  EXPECT_EQ(g.GetGustSetting(), 0u);
  EXPECT_EQ(g.GetFairwaySetting(), 1u);
  EXPECT_EQ(g.GetLieSetting(), 0u);
  EXPECT_EQ(g.GetGreenSetting(), 1u);
  EXPECT_EQ(g.GetComputerSkill(), 2u);
  EXPECT_TRUE(g.IsFastPlay());
  EXPECT_FALSE(g.IsShotClockOn());

  // The calls go through member pointers, so setter and getter are tested as a pair; shift is the
  // lowest bit of the setting's four-bit field.
  struct Setter {
    void (GameModeBase::*set)(uint32_t);
    uint32_t (GameModeBase::*get)();
    int shift;
  } setters[] = {
      {&GameModeBase::SetWindSetting, &GameModeBase::GetWindSetting, 8},
      {&GameModeBase::SetGustSetting, &GameModeBase::GetGustSetting, 12},
      {&GameModeBase::SetFairwaySetting, &GameModeBase::GetFairwaySetting, 16},
      {&GameModeBase::SetLieSetting, &GameModeBase::GetLieSetting, 20},
      {&GameModeBase::SetGreenSetting, &GameModeBase::GetGreenSetting, 24},
      {&GameModeBase::SetComputerSkill, &GameModeBase::GetComputerSkill, 28},
  };
  for (const Setter &s : setters) {
    // Every row starts from the default word, so a change left by one setter cannot hide a fault
    // in the next.
    g.SetOptionsWord(0x21010110u);
    (g.*s.set)(3);
    EXPECT_EQ((g.*s.get)(), 3u);
    // The field is cleared and 3 put in, with every other bit kept. For wind at shift 8 the word
    // goes from 0x21010110 to 0x21010310, for computer skill at 28 to 0x31010110.
    EXPECT_EQ(g.GetOptionsWord(), (0x21010110u & ~(15u << s.shift)) | (3u << s.shift)) << s.shift;
  }
  g.SetOptionsWord(0x21010110u);
  // False clears the masked bits and leaves the rest; 0x10 is the fast play bit.
  g.SetOptionFlags(false, 0x10);
  EXPECT_EQ(g.GetOptionsWord(), 0x21010100u);
  g.SetShotClockOn(true);
  EXPECT_EQ(g.GetOptionsWord(), 0x21010101u);
  // The result is the masked bits themselves, not a plain 1: both flags are asked for and the shot
  // clock's 0x01 is the one set.
  EXPECT_EQ(g.TestOptionFlags(0x11), 0x01u);
  g.SetFastPlay(true);
  EXPECT_TRUE(g.IsFastPlay());
  EXPECT_TRUE(g.IsShotClockOn());

  g.IncShotClockInfractions(2);
  g.IncShotClockInfractions(2);
  // An index outside the seats is ignored on writing and reads back as 0.
  g.IncShotClockInfractions(9);  // no such player
  EXPECT_EQ(g.GetShotClockInfractions(2), 2u);
  EXPECT_EQ(g.GetShotClockInfractions(9), 0u);
}

TEST_F(GameModeTest, HoleCompleteAndTheLeader) {
  // Start values that no call here would give: they show when the leader is left alone, while
  // halved is cleared to 0 even by a hole that is not complete.
  uint16_t leader = 9;
  uint32_t halved = 7;
  // One player in use without a stroke: not complete, the leader untouched.
  Play(0, 4, true);
  Play(1, 0, false);
  // Seat 0 is in with 4, but a golfer in use without a stroke keeps the hole open, and no leader
  // is named yet.
  EXPECT_FALSE(game_->IsHoleComplete(&leader, &halved, 1));
  EXPECT_EQ(leader, 9);
  EXPECT_EQ(halved, 0u);

  // A tie on strokes where only the second has holed: the second leads, and
  // the hole goes on while the first is still out.
  Play(0, 4, false);
  Play(1, 4, true);
  EXPECT_FALSE(game_->IsHoleComplete(&leader, &halved, 1));
  EXPECT_EQ(leader, 1);
  // The leader not yet holed: nothing is written.
  leader = 9;
  // Seat 0 now has the fewest strokes, 3 against 4, but his ball is still out, so seat 1's holed 4
  // is not reported as leading either.
  Play(0, 3, false);
  EXPECT_FALSE(game_->IsHoleComplete(&leader, &halved, 0));
  EXPECT_EQ(leader, 9);
  // Everybody holed (an out-of-play player with strokes does not count).
  Play(0, 5, true);
  Play(2, 2, false);
  // With 2 strokes and no holed ball, seat 2 would both lead and keep the hole open. The flag
  // takes him out of the count, leaving seat 1's 4 against seat 0's 5.
  Seat(2).record.flags |= kGolferOutOfPlay;
  EXPECT_TRUE(game_->IsHoleComplete(&leader, &halved, 1));
  EXPECT_EQ(leader, 1);
}

TEST_F(GameModeTest, NextPlayerIsTheFarthestFromThePin) {
  uint16_t next = 9;
  // Equal distances: the lower seat.
  Play(0, 1, false, {10.0f, 100.0f, 0.0f});
  Play(1, 1, false, {-10.0f, 100.0f, 0.0f});
  ASSERT_TRUE(game_->ChooseNextPlayer(&next));
  EXPECT_EQ(next, 0);
  // A ball on the green waits for those off it.
  Play(0, 1, false, {50.0f, 100.0f, 0.0f}, 7);
  ASSERT_TRUE(game_->ChooseNextPlayer(&next));
  EXPECT_EQ(next, 1);
  // All on the green: the farthest of them, and the point events cleared.
  gPointEventList.Add({1.0f, 2.0f, 3.0f}, 1);
  Play(1, 1, false, {-10.0f, 100.0f, 0.0f}, 7);
  ASSERT_TRUE(game_->ChooseNextPlayer(&next));
  EXPECT_EQ(next, 0);
  EXPECT_EQ(gPointEventList.count, 0);
  // Every remaining ball at the pin, or holed: nobody.
  next = 9;
  // Seat 0 has not holed out but is at distance 0, and seat 1 is in the cup. No ball is left to
  // choose, and next keeps its value.
  Play(0, 1, false, game_->pin, 7);
  Play(1, 1, true, {-10.0f, 100.0f, 0.0f}, 7);
  EXPECT_FALSE(game_->ChooseNextPlayer(&next));
  EXPECT_EQ(next, 9);
}

TEST_F(GameModeTest, ScoreAsText) {
  char text[32];
  uint16_t seat = 0;
  CourseSelection &cs = game_->courseSelection;
  // With play on hole 2, holes 0 and 1 are the finished ones and the expected scores come from
  // those two alone.
  cs.firstHole = 0;
  cs.currentHole = 2;
  GolferRecord &r = Seat(0).record;
  r.flags |= kGolferInUse;
  // Two par fours make 8: strokes 5 and 4 are 9, so +1; 6 and 6 are 12, so +4; level par is
  // written as E.
  const struct {
    uint32_t hole0, hole1;
    const char *text;
  } cases[] = {{4, 4, "E"}, {5, 4, "+1"}, {3, 4, "-1"}, {6, 6, "+4"}};
  for (const auto &c : cases) {
    r.SetHoleStrokes(0, 0, c.hole0, 0);
    r.SetHoleStrokes(0, 1, c.hole1, 0);
    game_->FormatScore(&seat, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  // Holed out on the current hole: that hole counts too.
  r.SetHoleStrokes(0, 0, 4, 0);
  r.SetHoleStrokes(0, 1, 4, 0);
  // Three holes now count: 4 + 4 + 2 is 10 against a par of 12. The cup flag is what brings the
  // current hole in.
  r.SetHoleStrokes(0, 2, 2, 0);
  r.ballAnim.ball.inCup = 1;
  game_->FormatScore(&seat, text, sizeof text);
  EXPECT_STREQ(text, "-2");
  // An earlier round counts whole.
  cs.currentRound = 1;
  cs.currentHole = 0;
  r.ballAnim.ball.inCup = 0;
  game_->FormatScore(&seat, text, sizeof text);
  EXPECT_STREQ(text, "-2");  // holes not played do not count
  // Out of play.
  r.flags |= kGolferOutOfPlay;
  game_->FormatScore(&seat, text, sizeof text);
  EXPECT_STREQ(text, "Out");
  // A small buffer is never overrun.
  r.flags &= ~kGolferOutOfPlay;
  // A score such as -2 needs three bytes with its NUL; the text has to be cut to leave room for
  // the terminator.
  char tiny[2] = {'x', 'x'};
  game_->FormatScore(&seat, tiny, sizeof tiny);
  EXPECT_EQ(tiny[1], '\0');
}

// Terrain and a hole header are built by hand, because the base's own positions depend on loaded
// hole data. The header's handle, the pin cells and the terrain are globals, so all are put back
// or cleared at the end.
TEST_F(GameModeTest, TeeStandsBehindItsMarkerAndPinAtItsCell) {
  HoleBuilder b(40, 60);
  b.FillSurface(0, 0, 39, 59, kSurfFairway);
  // The marker is 3 cells and 4 cells from its reference, which makes the distance 5. For tee 0
  // the two points coincide, so no direction can be taken from them.
  b.Tee(3, 10, 10).TeeAim(3, 13, 14);  // 5 cells apart
  b.Tee(0, 20, 20).TeeAim(0, 20, 20);  // marker on its reference
  b.Pin(2, 30, 50);
  BuiltHole hole = b.Build();
  InstallHole(hole);
  const JW_Handle savedHeader = gHoleHeader;
  gHoleHeader = JW_MemNewHandle(sizeof(HoleHeader), JW_MEM_CLEAR);
  // The header is filled while its handle is locked, and unlocked again before the game reads it.
  auto *h = static_cast<HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  h->width = 40;
  h->depth = 60;
  std::copy(hole.tees, hole.tees + 4, h->tees);
  std::copy(hole.teeAims, hole.teeAims + 4, h->teeAims);
  JW_MemUnlockHandle(gHoleHeader);

  // Index 7 is tee 3; the tee goes 1.5 yards further from its reference,
  // along the same line, at its own height.
  Vec3 tee, reference, marker, aim;
  // The qualified call names the base's version whatever the fixture's class overrides. Index 7
  // shares tee 3 with index 3, as tees repeat every four.
  game_->GameModeBase::GetTeePosition(7, &tee, &reference);
  CellCenterPoint(hole.tees[3], marker);
  CellCenterPoint(hole.teeAims[3], aim);
  EXPECT_FLOAT_EQ(reference.x, aim.x);
  EXPECT_FLOAT_EQ(reference.y, aim.y);
  const float dx = tee.x - reference.x, dy = tee.y - reference.y;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 5.0f + 1.5f, 0.01f);
  // The cross product of the two offsets is zero when tee, marker and reference are in line. That
  // holds on either side of the reference, so the dot product must be positive as well.
  const float mx = marker.x - reference.x, my = marker.y - reference.y;
  EXPECT_NEAR(dx * my - dy * mx, 0.0f, 0.05f);  // on the line
  EXPECT_GT(dx * mx + dy * my, 0.0f);           // on the marker's side
  EXPECT_FLOAT_EQ(tee.z, marker.z);
  // A marker on its reference: heading 0, 1.5 yards along it.
  game_->GameModeBase::GetTeePosition(0, &tee, &reference);
  EXPECT_NEAR(std::hypot(tee.x - reference.x, tee.y - reference.y), 1.5f, 0.01f);

  game_->courseSelection.pinSet = 2;
  Vec3 pin, cell;
  game_->GameModeBase::GetPinPosition(&pin);
  CellCenterPoint(hole.pins[2], cell);
  EXPECT_FLOAT_EQ(pin.x, cell.x);
  EXPECT_FLOAT_EQ(pin.y, cell.y);

  // The test's handle is disposed of before the saved one overwrites it; afterwards it could no
  // longer be reached.
  JW_MemDisposeHandle(gHoleHeader);
  gHoleHeader = savedHeader;
  for (int32_t &c : gHolePinCells) c = 0;
  ClearTerrain();
}

// The seed is a sum: the name's bytes, the sky choice, the pin set and a constant 2. For Ann that
// is 65 + 110 + 110 + 4 + 2 + 3 = 294.
TEST_F(GameModeTest, SeedFromTheFirstGolfersName) {
  std::strcpy(Seat(0).record.name, "Ann");
  game_->courseSelection.pinSet = 3;
  gSkyChoice = 4;
  EXPECT_EQ(game_->GetGameSeed(), static_cast<uint32_t>('A' + 'n' + 'n' + 4 + 2 + 3));
  // Signed bytes: a name with a high character counts it negative.
  Seat(0).record.name[0] = static_cast<char>(0xC9);
  EXPECT_EQ(game_->GetGameSeed(), static_cast<uint32_t>(-55 + 'n' + 'n' + 4 + 2 + 3));
  // The Internet tournament: the network game's name alone.
  game_->modeId = 6;
  gGameModeServices.netGameName = [] { return "AB"; };
  EXPECT_EQ(game_->GetGameSeed(), static_cast<uint32_t>('A' + 'B'));
  gSkyChoice = 0;

  // 45 is 7 times 6 with 3 over: the quotient is returned and the remainder becomes the sky
  // choice.
  EXPECT_EQ(SplitBySix(45), 7u);
  EXPECT_EQ(gSkyChoice, 3);
}

TEST_F(GameModeTest, ResetRoundRewindsTheRound) {
  CourseSelection &cs = game_->courseSelection;
  // A first hole other than 0 shows that the round goes back to where it starts, hole 9, and not
  // to hole 0.
  cs.firstHole = 9;
  cs.currentRound = 2;
  cs.currentHole = 15;
  cs.currentPlayer = 3;
  game_->gameActive = game_->gameAborted = game_->networkGame = 1;
  game_->pendingNextHole = game_->playoff = game_->playoffDecided = 1;
  std::strcpy(game_->saveName, "game0001.dat");
  Seat(1).record.flags = kGolferInUse | kGolferOutOfPlay;
  // As in the construction test, the expected pin set is drawn first and the table position
  // restored, since a reset draws a new one.
  gRandomIndex = 90;
  gRandomIndexB = 3;
  const int32_t pin = Rand15() % 4;
  gRandomIndex = 90;
  gRandomIndexB = 3;
  game_->ResetRound();
  EXPECT_EQ(cs.currentRound, 0);
  EXPECT_EQ(cs.currentHole, 9);
  EXPECT_EQ(cs.currentPlayer, 0);
  EXPECT_EQ(cs.pinSet, pin);
  // The flags are unsigned and were each 1, so the sum is 0 only when all six are cleared.
  EXPECT_EQ(game_->gameActive + game_->gameAborted + game_->networkGame + game_->pendingNextHole +
                game_->playoff + game_->playoffDecided,
            0u);
  EXPECT_EQ(game_->saveName[0], '\0');
  EXPECT_EQ(Seat(1).record.flags & kGolferOutOfPlay, 0u);
}

TEST_F(GameModeTest, PrepareGameMakesTheBufferAndAppliesTheSwingRule) {
  const JW_Handle saved = gGolferCache;
  const int32_t mode = gDisplayModeIndex;
  // Three quarters of the display mode's height by three quarters of its
  // width, and the header.
  const uint32_t sizes[5] = {360u * 480u + 1056u, 450u * 600u + 1056u, 576u * 768u + 1056u,
                             768u * 960u + 1056u, 900u * 1200u + 1056u};
  for (int m = 0; m < 5; ++m) {
    // Without a buffer PrepareGame must make one, so the handle is zeroed for each mode.
    gGolferCache = 0;
    gDisplayModeIndex = m;
    game_->PrepareGame();
    ASSERT_NE(gGolferCache, 0u);
    EXPECT_EQ(JW_MemGetHandleSize(gGolferCache), sizes[m]) << m;
    // The last buffer is kept on purpose: the second half checks that a buffer already there is
    // used again.
    if (m < 4) JW_MemDisposeHandle(gGolferCache);
  }
  gDisplayModeIndex = mode;

  // Static, because the lambda below captures nothing and could not read an ordinary local. The
  // rule sits from bit 4 upwards in the network options, hence the shift.
  static uint32_t rule;
  gGameModeServices.netGameOptions = [] { return rule << 4; };
  for (int i = 0; i < 2; ++i) {
    Seat(i).record.flags |= kGolferInUse;
    // Seat 0 gets level 0 and seat 1 level 1. Under rule 1 that decides the power guide: seat 0
    // keeps his, seat 1 loses it.
    Seat(i).record.level = static_cast<uint8_t>(i);
  }
  const struct {
    uint32_t network, rule, swing, guide0, guide1;
  } cases[] = {
      {0, 1, 0, 1, 1},  // offline: the rule does not apply
      {1, 0, 0, 1, 1},  // each keeps his own
      {1, 1, kSwingThreeClick, 1, 0},
      {1, 2, kSwingProTouch, 1, 1},
  };
  for (const auto &c : cases) {
    for (int i = 0; i < 2; ++i) {
      // PrepareGame writes these fields, so they are set again for each row. A swing of 0
      // afterwards means that the golfer's own choice was left alone.
      Seat(i).record.swingType = 0;
      Seat(i).record.powerGuide = 1;
    }
    rule = c.rule;
    game_->SetNetworkGame(c.network);
    const JW_Handle keep = gGolferCache;
    game_->PrepareGame();
    EXPECT_EQ(gGolferCache, keep);
    EXPECT_EQ(Seat(0).record.swingType, c.swing) << c.rule;
    EXPECT_EQ(Seat(1).record.swingType, c.swing) << c.rule;
    EXPECT_EQ(Seat(0).record.powerGuide, c.guide0) << c.rule;
    EXPECT_EQ(Seat(1).record.powerGuide, c.guide1) << c.rule;
  }
  JW_MemDisposeHandle(gGolferCache);
  gGolferCache = saved;
}

// The links ask gCurrentGame and gCurrentPlayer at the time of each call, so changes made to the
// game after the installation show at once in the answers.
TEST_F(GameModeTest, TheBallTheLoaderAndTheFolderLookupAskTheGame) {
  InstallGameModeLinks();
  std::strcpy(game_->courseSelection.courseFullName, "HARROW");
  std::strcpy(game_->courseSelection.courseText3, "Harrow Glen");
  game_->courseSelection.pinSet = 2;
  Seat(1).record.flags = kGolferInUse;
  // Each of these five values differs from the game's default options, so the conditions below can
  // be seen to come from the current golfer's record and not from the options word.
  Seat(1).record.fairwaySetting = 2;
  Seat(1).record.greenSetting = 0;
  Seat(1).record.lieSetting = 1;
  Seat(1).record.windSetting = 2;
  Seat(1).record.gustSetting = 1;
  // Sets the index in the selection and the gCurrentPlayer pointer together; the conditions depend
  // on the pointer.
  game_->courseSelection.SetCurrentPlayerIndex(1);
  EXPECT_EQ(game_->courseSelection.currentPlayer, 1);
  ASSERT_EQ(gCurrentPlayer, &Seat(1));

  Vec3 pin;
  // The call is dispatched virtually and so reaches the fixture's override, whose pin has y = 100.
  GameLink().GetPinPosition(pin);
  EXPECT_EQ(pin.y, 100.0f);  // slot 35
  const CourseConditions c = GameLink().GetConditions();
  EXPECT_EQ(c.fairwayFirmness, 2);
  EXPECT_EQ(c.greenSpeed, 0);
  EXPECT_EQ(c.rough, 1);
  EXPECT_EQ(GameLink().WindSetting(), 2);
  EXPECT_TRUE(GameLink().WindGusty());
  EXPECT_EQ(GameLink().PinIndex(), 2);
  gShotAimPoint = {1.0f, 2.0f, 3.0f};
  Vec3 aim;
  GameLink().GetAimTargetPoint(aim);
  EXPECT_EQ(aim.y, 2.0f);
  gPlanningShot = 1;
  EXPECT_TRUE(GameLink().ScatterOff());
  gPlanningShot = 0;
  EXPECT_FALSE(GameLink().ScatterOff());

  CourseLink().SetPinIndex(3);
  EXPECT_EQ(game_->courseSelection.pinSet, 3);
  CourseLink().SetPinIndex(7);  // no such pin: kept
  EXPECT_EQ(CourseLink().GetPinIndex(), 3);
  // Cancelling has to be allowed first; a cancelled prompt then sets the quit flag and ends the
  // turn in progress.
  game_->mayCancel = 1;
  game_->turnInProgress = 1;
  ASSERT_TRUE(CourseLink().AllowsCancel());
  CourseLink().OnDiscPromptCancelled();
  EXPECT_EQ(game_->quitFlag, 1u);
  EXPECT_EQ(game_->turnInProgress, 0u);

  DataFolderServices &folders = GetDataFolderServices();
  std::string text;
  ASSERT_TRUE(folders.currentCourseFolder(text));
  // The folder comes from courseFullName and the name shown from courseText3, so the two must not
  // be swapped.
  EXPECT_EQ(text, "HARROW");
  ASSERT_TRUE(folders.currentCourseName(text));
  EXPECT_EQ(text, "Harrow Glen");
  EXPECT_FALSE(folders.gameInPlay());
  game_->gameActive = 1;
  EXPECT_TRUE(folders.gameInPlay());

  // The links are global and would go on asking for a current game after TearDown has deleted it.
  SetBallGameLink(nullptr);
  SetCourseLoadLink(nullptr);
  SetDataFolderServices({});
}

TEST_F(GameModeTest, UnavailableGolfersAreReplaced) {
  // The roster is a global table shared by the whole program, so it is copied whole and put back
  // at the end.
  const GolferRosterTable saved = GolferRoster;
  for (auto &info : GolferRoster.golferInfo) info.installed = 0;
  GolferRoster.proCount = kProGolfers;
  // Two golfers are available, 9 and 12; the replacement is the first of them, 9.
  GolferRoster.golferInfo[9].installed = 1;
  GolferRoster.golferInfo[12].installed = 1;
  Seat(0).record.flags = kGolferInUse;
  Seat(0).record.golferIndex = 3;  // not installed
  Seat(1).record.flags = kGolferInUse;
  Seat(1).record.golferIndex = 40;  // no such golfer
  Seat(2).record.flags = kGolferInUse;
  Seat(2).record.golferIndex = 12;  // installed: kept
  // With an argument, only players of that golfer change.
  uint32_t golfer = 40;
  EXPECT_TRUE(game_->ValidateGolferIndices(&golfer));
  EXPECT_EQ(golfer, 9u);
  EXPECT_EQ(Seat(0).record.golferIndex, 3u);
  EXPECT_EQ(Seat(1).record.golferIndex, 9u);
  // Without an argument every seat in use is checked: seat 0 changes from 3 to 9, and seat 2 keeps
  // 12.
  EXPECT_TRUE(game_->ValidateGolferIndices(nullptr));
  EXPECT_EQ(Seat(0).record.golferIndex, 9u);
  EXPECT_EQ(Seat(2).record.golferIndex, 12u);
  // The result tells whether anything was changed, so a second pass over a valid line-up gives
  // false.
  EXPECT_FALSE(game_->ValidateGolferIndices(nullptr));
  GolferRoster = saved;
}

}  // namespace

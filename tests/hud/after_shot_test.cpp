// The after-shot handling: the menu's item rules and the drop point as
// tables, then whole after-shots on the first hole of a sample course,
// through OnShotFinished, the after-shot menu and the game's own golf
// messages: the defaults taken at once with the automatic-continue option,
// and the menu's countdown, keys and questions without it.
#include "hud/shot/after_shot.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "hud/popup_list.h"
#include "hud/shot/replay_bar.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_banners.h"
#include "scene/anims/ball_anim.h"
#include "hud_test_start.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/cora/cora_misc.h"
#include "sys/jw/jw_error.h"
#include "ui/screen_manager.h"

namespace {

// ---- the item rules -----------------------------------------------------------------------------

AfterShotFacts HumanOnTurn() {
  AfterShotFacts f;
  f.human = f.lastOfTurn = true;
  f.mode = 0;
  f.pinDistance = 50.0f;
  return f;
}

TEST(AfterShotRules, ItemsFollowTheLieTheModeAndWhoseTurnItIs) {
  BallLie water, cart, ob;
  water.inWater = true;
  cart.relief = true;
  ob.outOfBounds = true;
  struct Case {
    const char *name;
    void (*set)(AfterShotFacts &);
    std::initializer_list<int> on;
    bool t, a, g;
  };
  static BallLie sWater, sCart, sOb;
  sWater = water, sCart = cart, sOb = ob;
  const Case cases[] = {
      {"fairway", [](AfterShotFacts &) {}, {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"13 inches, tap-ins", [](AfterShotFacts &f) { f.pinDistance = 13.0f / 36; f.gimmeOption = f.tapIns = true; },
       {kItemContinue, kItemGimme, kItemReplay, kItemReplayCamera}, false, false, true},
      {"14 inches", [](AfterShotFacts &f) { f.pinDistance = 14.0f / 36; f.gimmeOption = f.tapIns = true; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"gimme in the shoot-out", [](AfterShotFacts &f) { f.pinDistance = 0.1f; f.gimmeOption = f.tapIns = true; f.mode = 4; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"gimme when holed", [](AfterShotFacts &f) { f.pinDistance = 0; f.holed = f.gimmeOption = f.tapIns = true; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"gimme without flag 0x1000", [](AfterShotFacts &f) { f.pinDistance = 0.1f; f.gimmeOption = true; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"water", [](AfterShotFacts &f) { f.lie = sWater; }, {kItemDrop, kItemStrokeAndDistance, kItemReplay, kItemReplayCamera},
       true, true, false},
      {"water off a re-tee", [](AfterShotFacts &f) { f.lie = sWater; f.fromTee = true; },
       {kItemDrop, kItemReplay, kItemReplayCamera}, false, true, false},
      {"cart path", [](AfterShotFacts &f) { f.lie = sCart; }, {kItemDrop, kItemReplay, kItemReplayCamera}, false, true, false},
      {"out of bounds", [](AfterShotFacts &f) { f.lie = sOb; }, {kItemStrokeAndDistance, kItemReplay, kItemReplayCamera},
       true, false, false},
      {"water in the shoot-out's stage", [](AfterShotFacts &f) { f.lie = sWater; f.shootoutStage = true; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"pick up in skins, hole open", [](AfterShotFacts &f) { f.mode = 3; f.pickUpLeavesHoleOpen = true; },
       {kItemContinue, kItemPickUp, kItemReplay, kItemReplayCamera}, false, false, false},
      {"pick up in stroke play", [](AfterShotFacts &f) { f.pickUpLeavesHoleOpen = true; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"pick up, hole decided", [](AfterShotFacts &f) { f.mode = 8; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"pro-am", [](AfterShotFacts &f) { f.mode = 14; }, {kItemContinue, kItemReplay, kItemReplayCamera, kItemProAmPickUp},
       false, false, false},
      {"pro-am, built-in golfer", [](AfterShotFacts &f) { f.mode = 14; f.golferFlag10 = true; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"mulligan and save", [](AfterShotFacts &f) { f.mulliganOption = f.hasMulligan = f.allowsShotSaving = f.saveShotAllowed = true; },
       {kItemContinue, kItemMulligan, kItemSaveShot, kItemReplay, kItemReplayCamera}, false, false, false},
      {"stroke limit in water", [](AfterShotFacts &f) { f.lie = sWater; f.limitReached = true; f.mulliganOption = f.hasMulligan = true; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, true, true, false},
      {"five infractions", [](AfterShotFacts &f) { f.lie = sOb; f.infractions = 5; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, true, false, false},
      {"another machine's turn", [](AfterShotFacts &f) { f.lie = sWater; f.lastOfTurn = false; f.turnOrder = true; },
       {}, true, true, false},
      {"computer golfer", [](AfterShotFacts &f) { f.lie = sOb; f.human = false; }, {}, true, false, false},
      {"saved-shot replay", [](AfterShotFacts &f) { f.lie = sWater; f.replayGame = true; f.mulliganOption = f.hasMulligan = true; },
       {kItemContinue, kItemReplay, kItemReplayCamera}, false, false, false},
      {"driving range", [](AfterShotFacts &f) { f.drivingRange = true; }, {}, false, false, false},
  };
  for (const Case &c : cases) {
    AfterShotFacts f = HumanOnTurn();
    c.set(f);
    const AfterShotItems items = DecideAfterShotItems(f);
    bool want[kAfterShotItems] = {};
    for (int i : c.on) want[i] = true;
    for (int i = 0; i < kAfterShotItems; ++i) EXPECT_EQ(items.on[i], want[i]) << c.name << ", item " << i;
    EXPECT_EQ(items.replayApplies, c.t) << c.name;
    EXPECT_EQ(items.dropApplies, c.a) << c.name;
    EXPECT_EQ(items.gimmePossible, c.g) << c.name;
  }
}

uint8_t gSurfaceAtK = kSurfFairway;
uint8_t SurfaceAtK(float, float) { return gSurfaceAtK; }

TEST(AfterShotRules, TheDropGoesThreeYardsBeyondTheReferenceUnlessItMayNot) {
  const Vec3 r{100.0f, 50.0f, 0.0f}, c{100.0f, 40.0f, 0.0f};
  const Vec3 k{100.0f, 53.0f, 0.0f};
  ResetHoleSurfaceRules();
  struct Case {
    uint8_t surface;
    bool atK;
  } cases[] = {{kSurfFairway, true}, {kSurfRough, true},  {kSurfOB, false},    {kSurfWater, false},
               {kSurfSand, false},   {kSurfBunker, false}, {kSurfGreen, false}, {kSurfFringe, false}};
  for (const Case &t : cases) {
    gSurfaceAtK = t.surface;
    const Vec3 d = ChooseDropPoint(r, c, SurfaceAtK);
    const Vec3 want = t.atK ? k : r;
    EXPECT_NEAR(d.x, want.x, 1e-4f) << int(t.surface);
    EXPECT_NEAR(d.y, want.y, 1e-4f) << int(t.surface);
  }
  // The hole's extra out-of-bounds code counts as out of bounds.
  gHoleOBCode1 = kSurfRough;
  gSurfaceAtK = kSurfRough;
  EXPECT_EQ(ChooseDropPoint(r, c, SurfaceAtK).y, r.y);
  ResetHoleSurfaceRules();
  // A ball lying at the reference point drops there.
  gSurfaceAtK = kSurfFairway;
  EXPECT_EQ(ChooseDropPoint(r, r, SurfaceAtK).y, r.y);

  uint8_t bytes[kDropMessageSize];
  WriteDropMessage(Vec3{1.5f, -2.0f, 3.25f}, bytes);
  EXPECT_EQ(getlittleendian(bytes, 4), 0x71Fu);
  EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(getlittleendian(bytes + 4, 4))), 1.5f);
  EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(getlittleendian(bytes + 8, 4))), -2.0f);
  EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(getlittleendian(bytes + 12, 4))), 3.25f);
  EXPECT_EQ(getlittleendian(bytes + 16, 4), 0u);
}

// ---- after-shots on a sample hole ---------------------------------------------------------------

class AfterShotRound : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    harness.UseSampleCourses();
    game = harness.NewGameOnSampleHole("HARROW", 1, 3);
    ASSERT_NE(game, nullptr);
    game->gameActive = 1;
    game->SetFastPlay(true);
    // The next turn's begin plays nothing.
    harness.scriptedSwings = harness.standInShots = false;
    player = game->playerGroup->players[0];
    game->GetPinPosition(&pin);
    ResetHoleSurfaceRules();
    gAfterShot = AfterShotState{};
    // No recording: the ball rests where the test puts it.
    ReplayStopRecording(true);
    tee = player->record.position;
  }
  void TearDown() override {
    if (gReplayBar) {
      if (gCurrentScreen == gReplayBar) gCurrentScreen = nullptr;
      delete gReplayBar;
      gReplayBar = nullptr;
    }
    ResetHoleSurfaceRules();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  // A point of the hole lying on `surface` (searched from the tee toward
  // the pin and across), or false.
  bool FindSurface(uint8_t surface, Vec3 &out) {
    for (float along = 0.1f; along < 1.0f; along += 0.01f)
      for (float side = -60.0f; side <= 60.0f; side += 1.0f) {
        const float dx = pin.x - tee.x, dy = pin.y - tee.y, len = std::hypot(dx, dy);
        const float x = tee.x + dx * along - dy / len * side, y = tee.y + dy * along + dx / len * side;
        if ((TerrainSurfaceAt(x, y) & 0xF0) == surface) {
          out = {x, y, TerrainHeightAt(x, y)};
          return true;
        }
      }
    return false;
  }
  uint32_t Strokes(int seat = 0) {
    uint32_t strokes = 0;
    gCurrentGame->playerGroup->players[seat]->record.GetHoleStrokes(0, gCurrentGame->GetCurrentHole(), &strokes, nullptr);
    return strokes;
  }
  // The shot rests at `rest`; the after-shot runs and the messages it posts
  // are handled (the next turn's own is left queued).
  void Rest(const Vec3 &rest) {
    gShotRestPoint = rest;
    player->dropReference = tee;
    OnShotFinished();
  }
  // The golf messages up to the after-shot's 0x71B are handled; what
  // follows (the next turn) is dropped.
  void PumpAfterShot() {
    harness.trace.clear();
    for (int i = 0; i < 6 && !Posted(kGolfAfterShotDone); ++i) harness.Pump(1);
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
  bool Posted(uint32_t id) const {
    for (uint32_t t : harness.trace)
      if (t == id) return true;
    return false;
  }

  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
  Vec3 pin, tee;
};

TEST_F(AfterShotRound, WithAutomaticContinueTheDefaultIsTakenAtOnce) {
  Vec3 fairway;
  ASSERT_TRUE(FindSurface(kSurfFairway, fairway) || FindSurface(kSurfRough, fairway));
  const uint8_t lie = TerrainSurfaceAt(fairway.x, fairway.y) & 0xF0;

  // Plays on: one stroke, the ball where it rests.
  Rest(fairway);
  PumpAfterShot();
  EXPECT_EQ(Strokes(), 1u);
  EXPECT_TRUE(Posted(kGolfAfterShotDone));
  EXPECT_NEAR(player->record.ballAnim.ball.position.x, fairway.x, 1e-3f);
  EXPECT_EQ(gAfterShot.afterShotActive, 0u);

  // In water (the hole makes the lie water): dropped, stroke and penalty.
  gHoleWaterCode = lie;
  Rest(fairway);
  PumpAfterShot();
  EXPECT_EQ(Strokes(), 3u);
  const Vec3 dropped = player->record.ballAnim.ball.position;
  const Vec3 want = ChooseDropPoint(tee, fairway, TerrainSurfaceAt);
  EXPECT_NEAR(dropped.x, want.x, 1e-3f);
  EXPECT_NEAR(dropped.y, want.y, 1e-3f);
  ResetHoleSurfaceRules();

  // Out of bounds (the hole's extra code): back to the tee, stroke and penalty.
  gHoleOBCode2 = lie;
  Rest(fairway);
  PumpAfterShot();
  EXPECT_EQ(Strokes(), 5u);
  EXPECT_NEAR(player->record.ballAnim.ball.position.x, tee.x, 1e-3f);
  EXPECT_NEAR(player->record.ballAnim.ball.position.y, tee.y, 1e-3f);
  ResetHoleSurfaceRules();

  // 13 inches from the pin with tap-ins: conceded (0x711), shot and putt.
  player->record.flags |= kGolferTapIns;
  Rest(Vec3{pin.x + 13.0f / 36, pin.y, TerrainHeightAt(pin.x + 13.0f / 36, pin.y)});
  PumpAfterShot();
  EXPECT_TRUE(Posted(kGolfHoleOut));
  EXPECT_TRUE(Posted(kGolfAfterShotDone));
  EXPECT_EQ(Strokes(), 7u);
  EXPECT_EQ(player->record.ballAnim.ball.inCup, 1);
}

TEST_F(AfterShotRound, TheMenuTakesItsChoiceByCountdownKeyOrClick) {
  ASSERT_EQ(CreateReplayBar(), 0);
  ReplayBar *bar = TheReplayBar();
  InstallAfterShot();
  gAfterShotSeams.waitForClick = [] { return false; };
  Vec3 fairway;
  ASSERT_TRUE(FindSurface(kSurfFairway, fairway) || FindSurface(kSurfRough, fairway));
  const uint8_t lie = TerrainSurfaceAt(fairway.x, fairway.y) & 0xF0;

  struct Case {
    const char *name;
    bool autoContinue, clicked, water, ob;
    uint32_t waitMs;
    uint32_t message;
  } cases[] = {
      {"no option: continue after 10 s", false, false, false, false, kMenuTimeoutMs, kGolfRetakeOneStroke},
      {"option and a click: continue after 15 s", true, true, false, false, kMenuTimeoutAutoMs, kGolfRetakeOneStroke},
      {"continue off: the drop", false, false, true, false, kMenuTimeoutMs, kGolfDropBall},
      {"continue and drop off: stroke and distance", false, false, false, true, kMenuTimeoutMs, kGolfRetakeTwoStrokes},
  };
  static bool sClicked;
  for (const Case &c : cases) {
    game->SetFastPlay(c.autoContinue);
    sClicked = c.clicked;
    gAfterShotSeams.waitForClick = [] { return sClicked; };
    ResetHoleSurfaceRules();
    if (c.water) gHoleWaterCode = lie;
    if (c.ob) gHoleOBCode1 = lie;
    Rest(fairway);
    ASSERT_EQ(gCurrentScreen, gReplayBar) << c.name;
    EXPECT_TRUE(bar->MainShown()) << c.name;
    ASSERT_NE(bar->lastInputTick, 0u) << c.name;
    harness.clock += c.waitMs;
    bar->Update();
    EXPECT_EQ(gCurrentScreen, gReplayBar) << c.name << ": not before the time";
    harness.clock += 1;
    bar->Update();
    EXPECT_EQ(gCurrentScreen, nullptr) << c.name;
    EXPECT_FALSE(bar->MainShown()) << c.name;
    PumpAfterShot();
    ASSERT_GE(harness.trace.size(), 2u) << c.name;
    EXPECT_EQ(harness.trace[0], c.message) << c.name;
    EXPECT_EQ(harness.trace[1], kGolfAfterShotDone) << c.name;
  }
  ResetHoleSurfaceRules();

  // None of the three on: the countdown only hides the lists.
  game->SetFastPlay(false);
  for (int i = 0; i < kAfterShotItems; ++i) bar->SetItemEnabled(i, i == kItemReplay);
  bar->BuildMenu();
  bar->StartCountdown(harness.clock);
  gCurrentScreen = bar;
  harness.clock += kMenuTimeoutMs + 1;
  bar->Update();
  EXPECT_FALSE(bar->MainShown());
  EXPECT_EQ(harness.QueuedGolfMessages(), 0);

  // Enter with the option on and the list hidden takes the default.
  game->SetFastPlay(true);
  bar->SetItemEnabled(kItemContinue, true);
  bar->OnKeyDown(kUiKeyEnter);
  PumpAfterShot();
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace[0], kGolfRetakeOneStroke);

  // Down and Enter on the open list choose the next row; the replay-camera
  // row opens the camera list beside it.
  game->SetFastPlay(false);
  for (int i = 0; i < kAfterShotItems; ++i) bar->SetItemEnabled(i, i == kItemContinue || i == kItemReplayCamera || i == kItemDrop);
  gCurrentScreen = bar;
  bar->BuildMenu();
  EXPECT_EQ(bar->defaultItem ? bar->defaultItem->userData : -1, kItemContinue);
  bar->OnKeyDown(kUiKeyDown);
  EXPECT_TRUE(bar->CameraShown());
  bar->OnKeyDown(kUiKeyDown);
  EXPECT_FALSE(bar->CameraShown());
  bar->OnKeyDown(kUiKeyEnter);
  bar->Update();  // the list fires its chosen row in the frame
  PumpAfterShot();
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace[0], kGolfDropBall);
}

TEST_F(AfterShotRound, PickingUpAsksAndTheLastOneOutFinishesWithTheOthers) {
  ASSERT_EQ(CreateReplayBar(), 0);
  game->forcedMode = 3;
  // Declined (second button): nothing sent, the menu stays.
  PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) { return PLAT_IDCANCEL; });
  gCurrentScreen = gReplayBar;
  EXPECT_EQ(ChoosePickUp(), 0);
  EXPECT_EQ(harness.QueuedGolfMessages(), 0);
  EXPECT_EQ(gCurrentScreen, gReplayBar);
  PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) { return PLAT_IDOK; });
  EXPECT_EQ(ChoosePickUp(), 1);
  EXPECT_EQ(gCurrentScreen, nullptr);
  harness.Pump(1);
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfPickUpBalls);

  // Three seats, the middle one departed: when the second active player
  // picks up, the third's ball goes in too, the departed seat's stays.
  GolfPlayer *departed = game->playerGroup->players[1];
  GolfPlayer *last = game->playerGroup->players[2];
  departed->record.flags |= kGolferOutOfPlay;
  gAfterShot.pickedUpCount = 0;
  PickUpRemainingBalls(true);
  EXPECT_EQ(player->record.ballAnim.ball.inCup, 1);
  EXPECT_EQ(departed->record.ballAnim.ball.inCup, 0);
  EXPECT_EQ(last->record.ballAnim.ball.inCup, 1);
  EXPECT_EQ(gAfterShot.pickedUpCount, 1);
  // Not in the pro-am.
  last->record.ballAnim.ball.inCup = 0;
  gAfterShot.pickedUpCount = 0;
  game->forcedMode = 14;
  PickUpRemainingBalls(true);
  EXPECT_EQ(last->record.ballAnim.ball.inCup, 0);
}

TEST_F(AfterShotRound, SavingTheShotTakesATypedPlainNameWhenThereIsRoom) {
  ASSERT_EQ(CreateReplayBar(), 0);
  const ReplayBarSeams kept = gReplayBarSeams;
  static std::vector<std::string> sSaved;
  static int64_t sFree;  // -1: the free space cannot be read
  gReplayBarSeams.freeSpace = [](uint64_t &bytes) {
    bytes = static_cast<uint64_t>(sFree);
    return sFree >= 0;
  };
  gReplayBarSeams.saveShot = [](const char *name, char *file, uint32_t size) {
    sSaved.emplace_back(name);
    std::snprintf(file, size, "SHOT0001.DAT");
    return int16_t{0};
  };
  const std::string saved = std::string(gSaveShotString[1]) + "SHOT0001.DAT";
  const std::string noRoom = gSaveShotString[3], failed = gSaveShotString[4];
  const char *const defaultName = gSaveShotString[0];
  ASSERT_STREQ(defaultName, "My shot");

  const struct {
    const char *typed;        // keys before Enter; the first replaces the default
    const char *defaultName;  // the name offered (the text file's)
    int64_t free;
    const char *savedAs;      // null: nothing saved
    const std::string *message;
  } cases[] = {
      {"Chip in", "My shot", 100000, "Chip in", &saved},
      {"   ", "My shot", 100000, "My shot", &saved},  // only blanks: the default name
      {"", "My shot", 100000, "My shot", &saved},
      {"..", "My shot", 100000, nullptr, &failed},    // no plain name
      {"", "../x", 100000, nullptr, &failed},         // nor one the text file offers
      {"Chip in", "My shot", 1416, nullptr, &noRoom},
      {"Chip in", "My shot", 1417, "Chip in", &saved},
      {"Chip in", "My shot", -1, nullptr, &failed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.typed << "\" offered \"" << c.defaultName << "\" free " << c.free);
    sSaved.clear();
    sFree = c.free;
    harness.boxes.clear();
    gSaveShotString[0] = c.defaultName;
    gAfterShot.saveShotAllowed = 1;
    for (const char *k = c.typed; *k; ++k) PLAT_PostMessage(gQueueWindow, WM_CHAR, static_cast<uint8_t>(*k), 0);
    PLAT_PostMessage(gQueueWindow, WM_CHAR, 13, 0);
    ChooseSaveShot();
    EXPECT_EQ(sSaved, c.savedAs ? std::vector<std::string>{c.savedAs} : std::vector<std::string>{});
    EXPECT_EQ(harness.boxes, std::vector<std::string>{*c.message});
    // A saved shot cannot be saved again from this menu.
    EXPECT_EQ(gAfterShot.saveShotAllowed, c.savedAs ? 0u : 1u);
  }
  gSaveShotString[0] = defaultName;

  // Escape saves nothing and says nothing.
  sSaved.clear();
  harness.boxes.clear();
  PLAT_PostMessage(gQueueWindow, WM_CHAR, 27, 0);
  ChooseSaveShot();
  EXPECT_TRUE(sSaved.empty());
  EXPECT_TRUE(harness.boxes.empty());
  gReplayBarSeams = kept;
}

TEST_F(AfterShotRound, InFoursomesThePickUpLooksAtThePairsBallAsItNowLies) {
  // The hole played as foursomes: seats 0 and 1 share a ball against 2 and
  // 3. Seat 0 plays the pair's third shot; his partner still holds the
  // ball and the score of the first.
  game->playerGroup->players[3]->record.flags |= kGolferInUse | kGolferSelected | kGolferRoster;
  ASSERT_TRUE(CreateGameForMode(9));
  game = nullptr;  // replaced
  GameModeBase *pairs = gCurrentGame;
  pairs->gameActive = 1;
  player = gCurrentPlayer;
  ASSERT_EQ(player, pairs->playerGroup->players[0]);
  GolfPlayer *partner = pairs->playerGroup->players[1];
  Vec3 fairway;
  ASSERT_TRUE(FindSurface(kSurfFairway, fairway) || FindSurface(kSurfRough, fairway));
  const Vec3 partnerBall{tee.x + 1.0f, tee.y, tee.z};

  const struct {
    uint32_t opponentsHoledIn;
    bool pickUp;
  } cases[] = {
      {3, false},  // the pair lies 3 and cannot halve: the hole is decided
      {4, true},   // the pair may still halve: the hole stays open
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.opponentsHoledIn);
    const uint16_t hole = pairs->GetCurrentHole();
    for (int seat = 0; seat < 4; ++seat) {
      GolferRecord &r = pairs->playerGroup->players[seat]->record;
      const bool opponent = seat >= 2;
      r.SetHoleStrokes(0, hole, opponent ? c.opponentsHoledIn : seat == 0 ? 2 : 1, 0);
      r.ballAnim.ball.inCup = opponent ? 1 : 0;
    }
    partner->record.ballAnim.ball.position = partnerBall;
    Rest(fairway);
    EXPECT_EQ(gLastAfterShotItems.on[kItemPickUp], c.pickUp);
    // The partner has his own ball and score back.
    EXPECT_EQ(Strokes(1), 1u);
    EXPECT_EQ(partner->record.ballAnim.ball.position.x, partnerBall.x);
    EXPECT_EQ(partner->record.ballAnim.ball.inCup, 0);
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
}

// ---- replays and banners ------------------------------------------------------------------------

TEST(ShotReplays, WhichShotsReplayByThemselves) {
  struct Case {
    bool putter, holed;
    float length, left;
    bool cart, replays;
  } cases[] = {
      {true, true, 10.0f, 0.0f, false, true},    // a holed 10-yard putt
      {true, true, 9.0f, 0.0f, false, false},    // 9 yards
      {true, false, 20.0f, 0.5f, false, false},  // a putt that stays out
      {false, false, 150.0f, 1.5f, false, true}, // ratio 100
      {false, false, 150.0f, 1.6f, false, false},
      {false, false, 30.0f, 20.0f, true, true},  // the range's ball cart
  };
  for (const Case &c : cases)
    EXPECT_EQ(AutoReplayDeserved(c.putter, c.holed, c.length, c.left, c.cart), c.replays)
        << c.length << " yards, " << c.left << " left";
}

TEST(ShotReplays, ABufferWithFewerThanTwoRecordsTouchesNoneAndRunsNoReplay) {
  ReplayStopRecording(true);
  // No block at all: the reads answer the current record.
  EXPECT_EQ(ReplayIndexToFraction(3), 0.0);
  EXPECT_EQ(ReplayGetProgress(), 0.0);
  EXPECT_EQ(ReplayMaxHeightAboveLine(0.0f, 1.0f), 0.0f);
  EXPECT_EQ(ReplayLastState(), ReplayCurrentState());
  EXPECT_EQ(&ReplayGetRecord(5), &ReplayGetRecord(-1));
  const uint8_t state[25] = {};
  for (int records = 1; records <= 2; ++records) {
    ASSERT_EQ(ReplayBeginRecording(0), 0);
    for (int i = 0; i < records; ++i) ReplayAddRecord(25u * i, Vec3{0.0f, 0.0f, 5.0f * i}, state, nullptr);
    ReplayEndRecording(25u * records);
    EXPECT_EQ(ReplayIndexToFraction(1), records == 2 ? 1.0 : 0.0);
    EXPECT_EQ(ReplayLastPosition().z, 5.0f * (records - 1));
    // One record replays nothing (no OnShotFinished either: no game).
    const uint32_t duration = ReplayGetDuration();
    RunReplay(2, false);
    EXPECT_EQ(gReplayRunning, 0u);
    EXPECT_EQ(ReplayGetDuration(), duration);
  }
  ReplayStopRecording(true);
}

// What an automatic replay did, through its seams.
struct ReplayRun {
  int frames = 0, keyAt = -1;
  int16_t swingError = 0;  // what the replay's swing answers
  std::vector<uint32_t> durations;  // the recording's duration seen in each frame
  std::vector<int> skips;           // skipToEnd's calls
} gRun;

TEST_F(AfterShotRound, AHoledLongPuttReplaysByItselfAndAKeyEndsIt) {
  const ShotServices keptShot = gShotServices;
  const ShotBannerSeams keptBanners = gShotBannerSeams;
  gShotServices.restartAnimationClocks = nullptr;
  gShotServices.serviceSounds = nullptr;
  gShotServices.runAnimationFrame = [] {
    if (!gReplayRunning || gRun.frames >= 8) return false;
    gRun.durations.push_back(ReplayGetDuration());
    return ++gRun.frames < 8;
  };
  gShotBannerSeams.startReplayCamera = [](int32_t, int32_t) {};
  gShotBannerSeams.startReplaySwing = [](GolfPlayer *) -> int16_t { return gRun.swingError; };
  static std::vector<std::string> boxes;
  PLAT_SetMessageBoxHook([](const char *text, const char *, uint32_t) {
    boxes.emplace_back(text);
    return 1;
  });
  gShotBannerSeams.ballCartHit = nullptr;
  gShotBannerSeams.inputDown = [] { return gRun.keyAt >= 0 && gRun.frames >= gRun.keyAt; };
  gShotBannerSeams.skipToEnd = [](int on) { gRun.skips.push_back(on); };

  struct Case {
    float yards;
    int records;  // in the recording
    int keyAt;    // the frame a key is down from (-1 none)
    bool replays;
    int16_t swingError = 0;
  } cases[] = {
      {10.0f, 12, 3, true},   // a key after the third frame ends it
      {10.0f, 12, -1, true},  // left to run, it plays through
      {9.0f, 12, -1, false},
      {10.0f, 1, -1, false},  // a failed recording: one sample only
      {10.0f, 0, -1, false},
      {10.0f, 12, -1, true, JW_ERR_MEMFULL},  // the swing could not start: reported, no frames
  };
  constexpr uint32_t kFlightMs = 3000;
  player->record.club = kPutterClub;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.yards << " yards, " << c.records << " records, key " << c.keyAt);
    // The putt starts `yards` from the pin and drops.
    const Vec3 start{pin.x + c.yards, pin.y, pin.z};
    player->record.position = start;
    gShotRestPoint = pin;
    ReplayStopRecording(true);
    if (c.records > 0) {
      ASSERT_EQ(ReplayBeginRecording(0), 0);
      for (int i = 0; i < c.records; ++i) {
        const float t = c.records > 1 ? float(i) / float(c.records - 1) : 1.0f;
        uint8_t state[kReplayStateBytes] = {};
        state[4] = i == c.records - 1 ? 1 : 0;  // in the cup at the end
        ReplayAddRecord(uint32_t(t * kFlightMs), Vec3{start.x - c.yards * t, pin.y, pin.z}, state, nullptr);
      }
      ReplayEndRecording(kFlightMs);
    }
    gRun = ReplayRun{};
    gRun.keyAt = c.keyAt;
    gRun.swingError = c.swingError;
    boxes.clear();
    EXPECT_EQ(StartAutoReplay(), c.replays);
    EXPECT_EQ(gReplayRunning, 0u);
    EXPECT_EQ(boxes.size(), c.swingError ? 1u : 0u);
    if (c.swingError) {
      EXPECT_EQ(gRun.frames, 0);
      EXPECT_EQ(ReplayGetDuration(), kFlightMs);
      EXPECT_EQ(gRun.skips, (std::vector<int>{0}));
      continue;
    }
    if (!c.replays) {
      EXPECT_EQ(gRun.frames, 0);
      continue;
    }
    if (c.records >= 2) {
      EXPECT_EQ(ReplayGetDuration(), kFlightMs);  // restored
    }
    ASSERT_FALSE(gRun.durations.empty());
    EXPECT_EQ(gRun.durations.front(), kFlightMs);
    if (c.keyAt >= 0) {
      // From the key on the flight runs at once to its end.
      EXPECT_EQ(gRun.durations.at(size_t(c.keyAt)), 33u);
      EXPECT_EQ(gRun.skips, (std::vector<int>{1, 0}));
    } else {
      EXPECT_EQ(gRun.durations.back(), kFlightMs);
      EXPECT_EQ(gRun.skips, (std::vector<int>{0}));
    }
  }
  ReplayStopRecording(true);
  PLAT_SetMessageBoxHook(nullptr);
  gShotServices = keptShot;
  gShotBannerSeams = keptBanners;
}

TEST(ShotBanners, TextsAreChosenFormattedAndBounded) {
  struct Score {
    int32_t d, d2, par;
    const char *const *text;
  } scores[] = {
      {0, 0, 4, &gParStr},          {1, 1, 4, &gBogieStr},       {2, 2, 4, &gDoubleBogieStr},
      {3, 3, 4, &gTripleBogieStr},  {-1, -1, 4, &gBirdieStr},    {-2, -2, 3, &gHoleInOneStr},
      {-2, -1, 3, &gEagleStr},      {-2, -2, 4, &gEagleStr},     {-3, -3, 4, &gHoleInOneStr},
      {-3, -3, 5, &gDoubleEagleStr}, {-4, -4, 5, &gHoleInOneStr},
  };
  for (const Score &c : scores) EXPECT_STREQ(ScoreBannerText(c.d, c.d2, c.par), *c.text ? *c.text : "") << c.d;
  EXPECT_EQ(ScoreBannerText(4, 4, 4), nullptr);

  char out[kBannerTextSize];
  const std::string words = gWinsSkinStr ? gWinsSkinStr : "";
  const std::string worth = gSkinsWorthStr ? gSkinsWorthStr : "";
  FormatSkinsBanner(out, sizeof out, false, "Ann", 1);
  EXPECT_EQ(std::string(out), "Ann " + words + " ");
  FormatSkinsBanner(out, sizeof out, false, "Ann", 3);
  EXPECT_EQ(std::string(out), "Ann " + words + " 3 " + worth + " ");
  FormatSkinsBanner(out, sizeof out, true, "Ann", 1);
  EXPECT_EQ(std::string(out), words + " Ann: ");
  const std::string longName(200, 'x');
  FormatSkinsBanner(out, sizeof out, false, longName.c_str(), 2);
  EXPECT_EQ(std::strlen(out), kBannerTextSize - 1);

  const std::string shot = gShotStr ? gShotStr : "", shotSp = gShotStr_Sp ? gShotStr_Sp : "";
  FormatShotLength(out, sizeof out, 1, "212 yds");
  EXPECT_EQ(std::string(out), "212 yds " + shot);
  FormatShotLength(out, sizeof out, 2, "212 yds");
  EXPECT_EQ(std::string(out), shot + " de 212 yds");
  FormatShotLength(out, sizeof out, 4, "212 yds");
  EXPECT_EQ(std::string(out), shotSp + " 212 yds");

  // Two lines at the first colon; a text as wide as the screen at the first
  // blank before which it is wider than after.
  auto tenEach = [](const char *, int32_t n) { return n * 10; };
  BannerLines lines = SplitBanner("Ann wins the skin:  $300", tenEach, 800);
  EXPECT_TRUE(lines.two);
  EXPECT_STREQ(lines.first, "Ann wins the skin:");
  EXPECT_STREQ(lines.second, "$300");
  lines = SplitBanner("aaaa bbbb cccc", tenEach, 140);
  EXPECT_TRUE(lines.two);
  EXPECT_STREQ(lines.first, "aaaa bbbb");
  EXPECT_STREQ(lines.second, "cccc");
  lines = SplitBanner("aaaa bbbb cccc", tenEach, 150);
  EXPECT_FALSE(lines.two);
  EXPECT_STREQ(lines.first, "aaaa bbbb cccc");
  lines = SplitBanner("aaaaaaaaaaaaaaaaaaaaaaaaa", tenEach, 100);
  EXPECT_FALSE(lines.two);

  const uint8_t alphas[][2] = {{0, 0}, {1, 12}, {10, 127}, {19, 242}, {20, 255}};
  for (const auto &a : alphas) EXPECT_EQ(BannerAlpha(a[0]), a[1]) << int(a[0]);
}

}  // namespace

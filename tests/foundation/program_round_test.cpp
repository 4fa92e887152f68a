// A round as the program plays it: every link and service table installed
// by the program's own installer, the in-game display up headless, a test
// clock far from 0, and a foursomes match on the sample course's downhill
// hole, whose pond lies on the way to the green. Until a ball is in the
// water, a ball short of the pond is aimed into it; every other shot is
// aimed at the pin. Only the golfers' swings are the test's (scripted,
// through the swing meter), and the round's end stays in the game (no
// menus). The round keeps the partner's ball off the course while his pair
// plays its one ball, hands the water overlay the pixel where the ball came
// down in the pond, and names nothing in the not-built log: every call the
// round makes reaches real code. A dialog opened over the first turn of a round leaves the
// game's frame as it found it once it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "app/program_links.h"
#include "audio/game_sounds.h"
#include "audio/snd_lib.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "frontend/camera/camera_dialog.h"
#include "frontend/scores/highlights_screen.h"
#include "frontend/scores/saved_games_screen.h"
#include "frontend/scores/score_screen.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/computer/computer_golfer.h"
#include "game/modes/driving_range.h"
#include "game/modes/four_ball.h"
#include "game/modes/shootout_game.h"
#include "game/modes/skins_game.h"
#include "game/online/internet_player.h"
#include "game/records/golfer_anims.h"
#include "game/records/saved_shots.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_file.h"
#include "hud/info/hole_info.h"
#include "hud/info/info_panels.h"
#include "hud/map/hole_map_image.h"
#include "hud/hud_bar.h"
#include "hud/hud_test_start.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/replay_bar.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_banners.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "hud/popup_list.h"
#include "hud/settings_menu.h"
#include "hud/player_stats.h"
#include "hud/setup/aggr_safe.h"
#include "platform/audio_out.h"
#include "platform/winmsg.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/anims/golfer_anim.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/shot_view_anim.h"
#include "scene/render_view.h"
#include "scene/scenery/water_overlay.h"
#include "sys/appstate.h"
#include "support/drop_click.h"
#include "support/golf_harness.h"
#include "support/png_image.h"
#include "support/program_round.h"
#include "support/scratch_program.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "sys/pending.h"
#include "sys/util/util.h"
#include "sys/util/rand.h"
#include "ui/controls/detail_options.h"
#include "ui/controls/message_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

constexpr uint32_t kFoursomes = 9;
constexpr int kPondHole = 14;

struct Seen {
  std::vector<ViewPixel> splashes;
  int turns = 0;
  std::vector<std::string> shown;  // what was wrongly on the course, or hidden
  int drops = 0;                   // the drops the player chose on the inset
  int boards = 0;                  // the boards the round showed (closed by the player)
};
Seen gSeen;

// The balls on the course as the player on turn sees them.
void LookAtTheBalls(const char *when) {
  GameModeBase *game = gCurrentGame;
  if (!game || !gCurrentPlayer) return;
  const int seat = game->courseSelection.currentPlayer;
  for (int s = 0; s < kGroupPlayers; ++s) {
    GolfPlayer *p = game->playerGroup->players[s];
    const bool partner = s == (seat ^ 1);
    const uint32_t visible = p->record.ballAnim.IsVisible();
    if (partner && visible)
      gSeen.shown.push_back(std::string(when) + ": seat " + std::to_string(seat) + "'s partner's ball");
  }
}

class ProgramRound : public dtest::Display {
 protected:
  void SetUp() override {
    // Every case starts from the preferences a fresh process starts with: a
    // round that loads a golfer's profile puts the camera preferences in
    // order (the full-screen camera from 6 to 0), and the later cases of
    // the process watched every flight through the other camera, every
    // frame drawn (a skins hole took seven times as long).
    static const std::array<uint8_t, GolfPrefs::kRecordSize> kFreshPrefs = [] {
      std::array<uint8_t, GolfPrefs::kRecordSize> bytes{};
      gGolfPrefs.ToBytes(bytes.data());
      return bytes;
    }();
    gGolfPrefs.FromBytes(kFreshPrefs.data());
    dtest::Display::SetUp();
    StartHudDisplay(softwareOnly_);
    // The round reads the preferences and writes saved shots: other tests
    // write the shared program folder's preferences meanwhile.
    scratch_ = std::make_unique<testsupport::ScratchProgramFolder>("round");
    // Every call goes to the program, but the turn's swing (scripted) and
    // the ways out of the round (menus and display modes): the harness
    // hears each first.
    testsupport::PlayThroughTheProgram(harness_, /*programCourses=*/true);
    gWaterOverlay = WaterOverlayState{};
    gSeen = Seen{};
    harness_.clock = 0x9E3779B9u;  // more than 2^31 ms since the machine started
    // Every case starts from the draws a fresh program starts from, whichever
    // case ran before it in the process: the shots of a case (into the pond
    // or not, a tie or not) are its own in every shard and under any filter.
    gRandomIndex = 0;
    gRandomIndexB = 0;
  }
  void TearDown() override {
    if (gGameScreen) TearDownGameScreen();
    gCurrentScreen = nullptr;
    StopHudDisplay();
    scratch_.reset();
    dtest::Display::TearDown();
  }
  GolfHarness harness_;
  std::unique_ptr<testsupport::ScratchProgramFolder> scratch_;
  int32_t softwareOnly_ = 1;  // 0: the hardware renderer module
};

// The middle of the hole's water.
bool PondMiddle(Vec3 &out) {
  float sx = 0, sy = 0;
  int n = 0;
  for (int z = 0; z + 1 < gGridDepth; ++z)
    for (int x = 0; x + 1 < gGridWidth; ++x) {
      const Vec3 p{gGridHalfWidth - float(x) - 0.5f, float(z) + 0.5f - gGridHalfDepth, 0.0f};
      if ((TerrainSurfaceAt(p.x, p.y) & 0xF0) == kSurfWater) sx += p.x, sy += p.y, ++n;
    }
  if (n == 0) return false;
  out = {sx / n, sy / n, 0.0f};
  out.z = TerrainHeightAt(out.x, out.y);
  return true;
}

// The first seats taken by people playing roster golfers A, B, ... with the
// roster's bag.
void SeatRosterGolfers(GameModeBase *game, int players) {
  for (int seat = 0; seat < players; ++seat) {
    GolferRecord &r = game->playerGroup->players[seat]->record;
    r.flags |= kGolferInUse | kGolferSelected;
    r.name[0] = static_cast<char>('A' + seat);
    r.golferIndex = 7 + static_cast<uint32_t>(seat);
    r.clubBag = kRosterClubBag;
  }
}

TEST_F(ProgramRound, FoursomesOnThePondHole) {
  ASSERT_TRUE(CreateGameForMode(kFoursomes));
  GameModeBase *game = gCurrentGame;
  ASSERT_NE(dynamic_cast<FoursomesGame *>(game), nullptr);
  SeatRosterGolfers(game, kGroupPlayers);
  CourseSelection &cs = game->courseSelection;
  ASSERT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
  cs.firstHole = cs.currentHole = kPondHole - 1;
  cs.currentRound = 0;
  cs.holeCount = cs.roundCount = 1;
  // With the automatic-continue option each after-shot takes its default.
  game->SetFastPlay(true);
  bool aimed = false;
  harness_.onCall = [&](FlowCall call) {
    if (call != FlowCall::kBeginTurn) return;
    ++gSeen.turns;
    LookAtTheBalls("a turn");
    Vec3 pond;
    // Until a ball is in the water, a ball short of the pond is played at
    // its middle (a shot at it may come down on its bank).
    if (gSeen.splashes.empty() && gCurrentPlayer && PondMiddle(pond) &&
        gCurrentPlayer->record.ballAnim.ball.position.y < pond.y)
      harness_.nextAim = pond, aimed = true;
  };
  static bool (*runFrame)() = nullptr;
  runFrame = gShotServices.runAnimationFrame;
  gShotServices.runAnimationFrame = [] {
    const bool ran = runFrame();
    if (ran) LookAtTheBalls("a frame");
    // A ball's splash starts the overlay's fast ring (random rings run at
    // speed 1) where the ball came down.
    if (gWaterOverlay.ringAge != 0 && gWaterOverlay.ringSpeed == 4)
      gSeen.splashes.push_back({gWaterOverlay.ringX, gWaterOverlay.ringY});
    return ran;
  };
  // The player closes each board the round shows (the match's at its end)
  // and drops a ball from the pond where the drop's inset first allows.
  SetModalIdleStep([] {
    if (auto *board = dynamic_cast<ZelDialog *>(gCurrentScreen); board && !board->Done()) {
      ++gSeen.boards;
      board->EndDialog(1);
    }
    if (testsupport::ClickFirstAllowedDropPoint()) ++gSeen.drops;
    return 0;
  });
  ClearNotBuiltLog();
  game->StartGame();
  harness_.Pump(200000);
  gShotServices.runAnimationFrame = runFrame;
  SetModalIdleStep(nullptr);
  EXPECT_GE(gSeen.boards, 1) << "the match's board";
  EXPECT_GE(gSeen.drops, 1) << "the ball in the pond dropped where the player clicked";

  EXPECT_TRUE(aimed) << "the hole has a pond";
  EXPECT_GE(gSeen.turns, 4);
  for (const std::string &s : gSeen.shown) ADD_FAILURE() << s;
  ASSERT_FALSE(gSeen.splashes.empty()) << "no water spot was reported";
  for (const ViewPixel &p : gSeen.splashes) {
    EXPECT_GE(p.x, 0);
    EXPECT_LT(p.x, gScreenWidth);
    EXPECT_GE(p.y, 0);
    EXPECT_LT(p.y, gScreenHeight);
  }
  // Every call the round made reached real code.
  for (const std::string &name : NotBuiltLog()) ADD_FAILURE() << name << " reached the not-built log";
}


testsupport::RgbImage PagePicture(int32_t page) {
  const WINDOW *w = gPageWorlds[page].window;
  return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, w->height, w->pitch / 2);
}

// What the display shows: a banner lives there alone, never on the page.
testsupport::RgbImage DisplayPicture() {
  const std::vector<uint16_t> shown = dtest::ReadDisplay(0, 0, gScreenWidth, gScreenHeight);
  return testsupport::RgbFrom565(shown.data(), gScreenWidth, gScreenHeight, gScreenWidth);
}

TEST_F(ProgramRound, ADialogOverTheGameLeavesItsFrameAsItWas) {
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  harness_.scriptedSwings = harness_.standInShots = false;  // the turn waits on its golfer
  game->StartGame();
  harness_.Pump(200000);
  ASSERT_TRUE(GameShown());
  ASSERT_NE(gGameScreen, nullptr);
  UiScreen *behind = gCurrentScreen;
  const testsupport::RgbImage before = PagePicture(gWorkPage);
  auto *dialog = new ZelDialog(nullptr, nullptr, 200, 150, 0, "aurora18.ffn", 400, 300);
  // The dialog's picture over the game (an artless dialog paints its own
  // panel).
  WINDOW_set(gPageWorlds[gWorkPage].window);
  GRAPH_fillrect(200, 150, 400, 300, 0x3186);
  WINDOW_unset();
  EXPECT_LT(testsupport::Psnr(before, PagePicture(gWorkPage)), 30.0) << "the dialog is over the game";
  PLAT_PostMessage(gQueueWindow, WM_CHAR, 27, 0);  // Escape closes it
  dialog->DoModal();
  delete dialog;
  EXPECT_EQ(gCurrentScreen, behind);
  EXPECT_GE(testsupport::Psnr(before, PagePicture(gWorkPage)), 40.0) << "the game's frame is back";
}

// The range's refresh of the panels, through the program's own calls: the
// lie panel names the ball's lie again, and the lie panel (the HUD baked
// into the picture) or the whole bar is drawn again over what covered it.
TEST_F(ProgramRound, TheModesPanelRefreshesReachTheHud) {
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  harness_.scriptedSwings = harness_.standInShots = false;  // the turn waits on its golfer
  game->StartGame();
  harness_.Pump(200000);
  ASSERT_TRUE(GameShown());
  ASSERT_TRUE(gModeServices.updateShotPanels && gModeServices.redrawLieOrHudBar);
  ASSERT_TRUE(gHudBar && gHudBar->lieInfo);
  auto *lie = static_cast<LieInfo *>(gHudBar->lieInfo);
  const std::string name = lie->lieName;
  ASSERT_FALSE(name.empty());
  StrCopyBounded(lie->lieName, sizeof lie->lieName, "Nowhere");
  gModeServices.updateShotPanels(0);
  EXPECT_EQ(lie->lieName, name);

  const testsupport::RgbImage before = PagePicture(gWorkPage);
  const JW_Rect &box = lie->blockRect;
  ASSERT_LT(box.left, box.right);
  WINDOW_set(gPageWorlds[gWorkPage].window);
  GRAPH_fillrect(box.left, box.top, box.right - box.left, box.bottom - box.top, 0x3186);
  WINDOW_unset();
  EXPECT_LT(testsupport::Psnr(before, PagePicture(gWorkPage)), 40.0) << "the lie box is covered";
  gModeServices.redrawLieOrHudBar();
  EXPECT_GE(testsupport::Psnr(before, PagePicture(gWorkPage)), 40.0) << "the lie box is drawn again";
}

// The settings list open over the view takes the pointer: the aim does
// not follow it there, and does again once the list is closed.
TEST_F(ProgramRound, TheOpenSettingsListKeepsThePointerFromTheAim) {
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  harness_.scriptedSwings = harness_.standInShots = false;  // the turn waits on its golfer
  game->StartGame();
  harness_.Pump(200000);
  ASSERT_NE(gAimTargetControl, nullptr);
  ASSERT_NE(gSettingsMenu, nullptr);
  const int32_t x = gScreenWidth / 2, y = gScreenHeight / 3;
  ASSERT_TRUE(gAimTargetControl->AcceptsPointer(x, y)) << "the turn's aim takes the pointer";
  gSettingsMenu->SetPopupOpen(1, 0);
  ASSERT_TRUE(gSettingsMenu->IsOpen());
  EXPECT_FALSE(gAimTargetControl->AcceptsPointer(x, y));
  gSettingsMenu->SetPopupOpen(0, 0);
  EXPECT_TRUE(gAimTargetControl->AcceptsPointer(x, y));
}

// ---- the crowd ------------------------------------------------------------------------------

struct CrowdHeard {
  int group, clip;
  std::string name;
  // The groups the rules give the shot's facts as the clip starts, the ball
  // not holed and holed.
  int ruled[2] = {-1, -1};
  bool sounded = false;  // its voice was playing on the next frame
};
std::vector<CrowdHeard> gCrowdHeard;
const SoundObject *gCrowdPending = nullptr;

void CrowdPlayed(const SoundObject &o) {
  for (int g = 0; g < kCrowdGroups; ++g)
    for (int k = 0; k < kCrowdClipsPerGroup; ++k)
      if (CrowdClip(g, k) == &o) {
        CrowdHeard h{g, k, o.Name()};
        CrowdShotFacts f;
        if (gSoundGameLink.shotFacts && gSoundGameLink.shotFacts(f))
          for (int holed = 0; holed < 2; ++holed) h.ruled[holed] = ChooseCrowdGroup(f, holed);
        gCrowdHeard.push_back(h);
        gCrowdPending = &o;
      }
}

// Two golfers play the sample course's first hole with the program's sound
// system up on the null backend: every shot's end asks the crowd for its
// reaction through the program's own links. Each reaction is a clip of the
// group the rules give the shot's facts, the group's next clip in turn, and
// is heard. The sound output's writer runs on a thread of its own at the
// device's pace: it must leave the round's test clock alone, or the swings
// (timed on that clock) come out as the machine's load has it.
TEST_F(ProgramRound, EachShotsCrowdReactionPlaysTheClipItsRulesChoose) {
  // The program's own output driver, on a backend that needs no device.
  SoundShutdown();
  AUDIO_use(AudioBackend::kNull);
  ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
  gGolfPrefs.SetGameSounds(1);
  SoundStartup();
  ASSERT_EQ(gSoundRunning, 1);
  gCrowdHeard.clear();
  gCrowdPending = nullptr;
  // The same draws every run, the game's and the sounds'.
  gRandomIndex = 0;
  gRandomIndexB = 0;
  SetSoundRandomCursor(0, 0);
  static const SoundPlayWatch watch{CrowdPlayed, nullptr};
  SetSoundPlayWatch(&watch);
  static bool (*runFrame)() = nullptr;
  runFrame = gShotServices.runAnimationFrame;
  gShotServices.runAnimationFrame = [] {
    if (const SoundObject *o = gCrowdPending) {
      gCrowdPending = nullptr;
      gCrowdHeard.back().sounded = o->VoiceA() != -1 && SNDisdone(o->VoiceA()) == 0;
    }
    return runFrame();
  };

  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 2);
  ASSERT_NE(game, nullptr);
  // Where each swing's needle stopped: where the script stopped it, on the
  // round's own clock.
  std::vector<std::pair<int32_t, int32_t>> marks;
  harness_.onCall = [&](FlowCall call) {
    if (call == FlowCall::kBeginTurn && harness_.swingsRun > 0)
      marks.emplace_back(harness_.lastPowerMark, harness_.lastDeviation);
  };
  game->StartGame();
  harness_.Pump(200000);
  marks.emplace_back(harness_.lastPowerMark, harness_.lastDeviation);
  gShotServices.runAnimationFrame = runFrame;
  SetSoundPlayWatch(nullptr);
  ReleaseSoundSets();
  SoundShutdown();
  AUDIO_use(AUDIO_fromenvironment());

  for (const auto &[power, deviation] : marks)
    EXPECT_EQ(deviation, 0) << "a swing's accuracy stop (power mark " << power << ") is off its script";
  ASSERT_GE(gCrowdHeard.size(), 2u) << "the crowd reacts to a shot of each golfer at least";
  int turn[kCrowdGroups];
  std::fill(turn, turn + kCrowdGroups, -1);
  for (const CrowdHeard &h : gCrowdHeard) {
    SCOPED_TRACE(h.name);
    EXPECT_TRUE(h.group == h.ruled[0] || h.group == h.ruled[1])
        << "group " << h.group << ", the rules give " << h.ruled[0] << " or, holed, " << h.ruled[1];
    // Where each group's turn stood before the round is the game's; from its
    // first clip on, the group goes round its clips.
    if (turn[h.group] >= 0 && CrowdClip(h.group, turn[h.group])) {
      EXPECT_EQ(h.clip, turn[h.group]) << "group " << h.group << " plays its clips in turn";
    }
    turn[h.group] = h.clip + 1 < kCrowdClipsPerGroup ? h.clip + 1 : 0;
    EXPECT_TRUE(h.sounded || &h == &gCrowdHeard.back()) << "the clip was heard";
  }
}

// ---- saved shots and saved games ------------------------------------------------------------

namespace fs = std::filesystem;

// Where the program keeps a file of its own folder.
fs::path ProgramFile(const char *name) {
  char path[600] = "";
  if (JW_GetFilePath(&gProgramFolderSpec, name, path, sizeof path) != 0) return {};
  return path;
}

// The player's answers to what the game opens over the round: a shot's
// name typed into the save box, every other message box and the score
// screen closed, a drop made where the drop's inset first allows (the
// after-shot menu is left to the round).
const char *gTypedShotName = "Pond carry";
int AnswerBoxes() {
  testsupport::ClickFirstAllowedDropPoint();
  if (auto *input = dynamic_cast<TextInputDialog *>(gCurrentScreen); input && !input->Done()) {
    if (input->edit_) input->edit_->SetCaption(gTypedShotName);
    input->EndDialog(0);
  } else if (auto *box = dynamic_cast<ZelDialog *>(gCurrentScreen);
             box && !box->Done() && (dynamic_cast<GameMessageBox *>(box) || dynamic_cast<ScoreScreen *>(box))) {
    box->EndDialog(1);
  }
  return 0;
}

// A golfer saves his tee shot from the after-shot menu as the round goes
// on; once the round is over the highlights list it, describe it and replay
// it where it was played: the replayed ball comes to rest where the saved
// one did, and the screen comes back without writing the last game again.
TEST_F(ProgramRound, AShotSavedInTheRoundIsListedDescribedAndReplayed) {
  ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  // Stroke play without the automatic continue: the after-shot's menu
  // counts down.
  game->forcedMode = 0;
  game->SetFastPlay(false);
  static Vec3 savedRest{}, replayedRest{};
  static int saves = 0;
  saves = 0;
  savedRest = replayedRest = Vec3{};
  // The first after-shot is the tee shot's: the player picks Save Shot,
  // then the menu's default, as at every after-shot. The replay's after-shot
  // shows where the replayed ball came to rest.
  static void (*countdown)(uint32_t) = nullptr;
  countdown = gAfterShotSeams.startCountdown;
  gAfterShotSeams.startCountdown = [](uint32_t) {
    if (gCurrentGame && gCurrentGame->highlightPlayback && gCurrentPlayer)
      replayedRest = gCurrentPlayer->record.ballAnim.ball.position;
    else if (saves++ == 0 && gCurrentPlayer) {
      savedRest = gCurrentPlayer->record.ballAnim.ball.position;
      ChooseSaveShot();
    }
    const AfterShotItems &items = gLastAfterShotItems;
    if (items.on[kItemContinue])
      ChooseContinue();
    else if (items.on[kItemDrop])
      ChooseDrop();
    else if (items.on[kItemStrokeAndDistance])
      ChooseStrokeAndDistance();
  };
  const Vec3 tee = gCurrentPlayer->record.ballAnim.ball.position;
  SetModalIdleStep(AnswerBoxes);
  game->StartGame();
  harness_.Pump(200000);
  ASSERT_GT(saves, 0) << "no after-shot menu";
  EXPECT_GT(std::hypot(savedRest.x - tee.x, savedRest.y - tee.y), 30.0f) << "the tee shot flew";

  OpenHighlightsScreen(nullptr);
  ASSERT_NE(gHighlightsScreen, nullptr);
  ASSERT_NE(gHighlightList, nullptr);
  ASSERT_NE(gHighlightList->FindItem(0), nullptr);
  // The player's shot, beside the round's best ones the game keeps.
  int row = -1;
  std::string rows;
  for (int r = 0; gHighlightList->FindItem(r); ++r) {
    rows += std::string(gHighlightList->FindItem(r)->Text()) + "|";
    if (std::string(gHighlightList->FindItem(r)->Text()) == gTypedShotName) row = r;
  }
  ASSERT_GE(row, 0) << rows;
  char text[1024];
  FormatHighlightInfo(row, text, sizeof text);
  const std::string info = text;
  auto word = [](const char *text, const char *otherwise) { return std::string(text && *text ? text : otherwise); };
  for (const std::string &part : {word(gHoleStr, "Hole") + " #1", word(gShotStr, "Shot") + " #1",
                                  word(gFileStr, "File") + ": SHOT0001.DAT"})
    EXPECT_NE(info.find(part), std::string::npos) << part << " in " << info;

  // The last game was written as the screen opened; the replay's return
  // leaves it as it is.
  const fs::path lastGame = ProgramFile(gLastGameFileName);
  ASSERT_TRUE(fs::exists(lastGame)) << lastGame;
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(lastGame, longAgo);
  const int moversBefore = harness_.moverBegins;
  gHighlightList->FindItem(row)->Select();
  PlayHighlight(nullptr);
  harness_.Pump(200000);
  gAfterShotSeams.startCountdown = countdown;
  SetModalIdleStep(nullptr);

  EXPECT_GT(harness_.moverBegins, moversBefore) << "the shot flew again";
  EXPECT_NE(gHighlightsScreen, nullptr) << "the highlights came back";
  EXPECT_EQ(gCurrentScreen, gHighlightsScreen);
  EXPECT_EQ(gReturnFromReplay, 0u);
  EXPECT_NEAR(replayedRest.x, savedRest.x, 0.01f);
  EXPECT_NEAR(replayedRest.y, savedRest.y, 0.01f);
  EXPECT_NEAR(replayedRest.z, savedRest.z, 0.01f);
  EXPECT_EQ(fs::last_write_time(lastGame), longAgo) << "the last game was written again";
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
}

// The highlights opened while a round's after-shot menu is up (the player
// has not chosen yet) put the round aside with its in-game screen and menu:
// neither the screen nor the menu is left named once it is gone, and the
// next round builds its own and tears them down once.
TEST_F(ProgramRound, TheHighlightsOverAnOpenAfterShotMenuLeaveNoBarBehind) {
  std::error_code ec;
  fs::copy(fs::path(QRL_TEST_PROGRAM_DIR) / kSavedShotsFolderName, scratch_->Root() / kSavedShotsFolderName,
           fs::copy_options::recursive, ec);
  PLAT_FilesForgetAll();
  ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  game->forcedMode = 0;
  game->SetFastPlay(false);
  static int menus = 0;
  menus = 0;
  static void (*countdown)(uint32_t) = nullptr;
  countdown = gAfterShotSeams.startCountdown;
  gAfterShotSeams.startCountdown = [](uint32_t) { ++menus; };
  game->StartGame();
  harness_.Pump(200000);
  ASSERT_EQ(menus, 1);
  ASSERT_NE(gReplayBar, nullptr);
  ASSERT_EQ(gCurrentScreen, gReplayBar) << "the after-shot menu waits for the player";

  OpenHighlightsScreen(nullptr);
  ASSERT_NE(gHighlightsScreen, nullptr);
  EXPECT_EQ(gCurrentScreen, gHighlightsScreen);
  EXPECT_EQ(gReplayBar, nullptr) << "the after-shot menu was freed and is still named";
  EXPECT_EQ(gGameScreen, nullptr) << "the in-game screen outlived its round";
  delete gCurrentScreen;
  gCurrentScreen = nullptr;

  // The next round's after-shot menu is its own, and goes with its screen.
  game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  game->forcedMode = 0;
  game->SetFastPlay(false);
  game->StartGame();
  harness_.Pump(200000);
  gAfterShotSeams.startCountdown = countdown;
  EXPECT_EQ(menus, 2);
  EXPECT_EQ(gCurrentScreen, gReplayBar);
  TearDownGameScreen();
  EXPECT_EQ(gReplayBar, nullptr);
}

// Replay chosen from the open after-shot menu, as a click on its row fires
// it: the shot's swing plays again and strikes the ball, the flight plays
// to its rest, and the replay ends with the menu back on the screen. A
// replay that never ends is stopped after many frames and fails.
int gReplayFrames = 0;
bool gReplayStruck = false;
void ReplayFromTheOpenMenu(const GolfHarness &harness, bool filmed) {
  ASSERT_NE(gReplayBar, nullptr);
  ASSERT_EQ(gCurrentScreen, gReplayBar) << "the after-shot menu waits for the player";
  auto *bar = static_cast<ReplayBar *>(gReplayBar);
  TreeListItem *replay = bar->mainList->FindItemByData(kItemReplay);
  ASSERT_NE(replay, nullptr) << "the menu offers a replay";
  const Vec3 rest = gCurrentPlayer->record.ballAnim.ball.position;
  gReplayFrames = 0;
  gReplayStruck = false;
  static bool (*runFrame)() = nullptr;
  runFrame = gShotServices.runAnimationFrame;
  gShotServices.runAnimationFrame = [] {
    if (++gReplayFrames > 5000) return false;
    gReplayStruck = gReplayStruck || (gCurrentPlayer && gCurrentPlayer->record.ballAnim.inFlight);
    return runFrame();
  };
  const int moversBefore = harness.moverBegins;
  replay->Select();
  bar->mainList->Fire();
  gShotServices.runAnimationFrame = runFrame;

  EXPECT_LE(gReplayFrames, 5000) << "the replay never ended";
  EXPECT_TRUE(gReplayStruck) << "the replayed swing struck the ball";
  if (filmed) {
    EXPECT_GT(harness.moverBegins, moversBefore) << "the replay's camera filmed it";
  }
  EXPECT_EQ(gReplayRunning, 0u);
  EXPECT_EQ(gCurrentScreen, gReplayBar) << "the menu is back";
  EXPECT_TRUE(bar->MainShown());
  const Vec3 again = gCurrentPlayer->record.ballAnim.ball.position;
  EXPECT_NEAR(again.x, rest.x, 0.01f);
  EXPECT_NEAR(again.y, rest.y, 0.01f);
}

// The inset films the shots (the full-screen cameras need the hardware
// renderer); the after-shot menu waits for the player.
class ReplayRound : public ProgramRound {
 protected:
  void SetUp() override {
    ProgramRound::SetUp();
    prefs_ = gGolfPrefs;
    gGolfPrefs.SetFullCamera(0);
    gGolfPrefs.SetPipCamera(3);
    menus = 0;
    countdown_ = gAfterShotSeams.startCountdown;
    gAfterShotSeams.startCountdown = [](uint32_t) { ++menus; };
  }
  void TearDown() override {
    gAfterShotSeams.startCountdown = countdown_;
    gGolfPrefs = prefs_;
    ProgramRound::TearDown();
  }
  // The first hole's first shot played without Fast Play: its after-shot
  // menu waits for the player.
  void PlayToTheAfterShotMenu() {
    HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game, nullptr);
    game->forcedMode = 0;
    game->SetFastPlay(false);
    game->StartGame();
    harness_.Pump(200000);
    ASSERT_EQ(menus, 1);
  }
  static inline int menus = 0;
  GolfPrefs prefs_;
  void (*countdown_)(uint32_t) = nullptr;
};

TEST_F(ReplayRound, ReplayFromTheAfterShotMenuEndsAndComesBack) {
  PlayToTheAfterShotMenu();
  ASSERT_FALSE(HasFatalFailure());
  ReplayFromTheOpenMenu(harness_, true);
  TearDownGameScreen();
}

// How much of the hole map the drawing page shows at its place: the share
// of the map image's own pixels (neither clear nor its shadow) that the
// page holds; -1 when there is no map to show.
float HoleMapShown() {
  const HoleMapImage &m = gHoleMapImage;
  const uint16_t *map = m.Pixels();
  JW_GraphicsWorld &page = gPageWorlds[gWorkPage];
  if (!map || !page.window || page.window->storagedepth != 16) return -1.0f;
  int32_t width = 0, height = 0;
  const auto *pixels = reinterpret_cast<const uint16_t *>(JW_LockWorldPixels(&page, &width, &height));
  if (!pixels) return -1.0f;
  int32_t drawn = 0, shown = 0;
  for (int32_t y = 0; y < m.mapHeight; ++y)
    for (int32_t x = 0; x < m.mapWidth; ++x) {
      const int32_t px = m.mapRect[0] + x, py = m.mapRect[1] + y;
      const uint16_t p = map[static_cast<size_t>(y) * m.surfaceWidth + x];
      if (p == kMapClear || p == kMapShadow || px < 0 || py < 0 || px >= width || py >= height) continue;
      ++drawn;
      if (pixels[static_cast<size_t>(py) * width + px] == p) ++shown;
    }
  return drawn > 0 ? static_cast<float>(shown) / static_cast<float>(drawn) : -1.0f;
}

// The replays show the shot again from the main view, which the first
// frame draws afresh over the last picture of the shot's film, or through
// the full-screen cameras the player chooses in the game options, which
// draw every frame whole: the hole map stands over every frame, the
// swing's before the strike as the flight's. (Frames drawn at the film's
// swap, at its camera's cuts and by the full-screen cameras before the
// ball flew showed the map gone, or cut to the part of it the screen still
// held; the player had moved the camera at the first address, which puts
// the swap into the replay's swing.)
std::vector<float> gMapBeforeStrike, gMapInFlight;
bool (*gMapRunFrame)() = nullptr;
bool RunFrameLookingAtTheMap() {
  const bool ran = gMapRunFrame();
  if (ran && gCurrentPlayer)
    (gCurrentPlayer->record.ballAnim.inFlight ? gMapInFlight : gMapBeforeStrike).push_back(HoleMapShown());
  return ran;
}

// The camera moved at the first address through the Camera settings
// dialog, as a player moves it: turned a step and `side` yards sideways.
// Whether it was moved yet is in `gCameraMoved`.
bool gCameraMoved = false;
float gCameraSide = 0.0f;
void MoveTheCameraAtTheFirstTurn(FlowCall call) {
  if (call != FlowCall::kBeginTurn || gCameraMoved) return;
  gCameraMoved = true;
  auto *dialog = new CameraDialog;
  dialog->Rotate(-gCameraRotateStep);
  if (gCameraSide != 0.0f) dialog->MoveSide(gCameraSide);
  ApplyCameraDialogView(dialog);
  delete dialog;
  RefreshGameScreen(1, 0, 0, 1);
}

TEST_F(ReplayRound, TheHoleMapStandsOverEveryFrameOfTheReplays) {
  gCameraMoved = false;
  gCameraSide = 0.0f;
  harness_.onCall = MoveTheCameraAtTheFirstTurn;
  PlayToTheAfterShotMenu();
  harness_.onCall = nullptr;
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(gCameraMoved);
  ASSERT_NE(gHoleMapImage.image, nullptr) << "the tee shot's map";
  auto *bar = static_cast<ReplayBar *>(gReplayBar);
  gMapRunFrame = gShotServices.runAnimationFrame;
  gShotServices.runAnimationFrame = RunFrameLookingAtTheMap;
  const auto look = [](const char *replay) {
    EXPECT_FALSE(gMapBeforeStrike.empty()) << replay << ": the swing before the strike";
    EXPECT_FALSE(gMapInFlight.empty()) << replay;
    for (size_t k = 0; k < gMapBeforeStrike.size(); ++k)
      EXPECT_GE(gMapBeforeStrike[k], 0.99f) << replay << ", swing frame " << k;
    for (size_t k = 0; k < gMapInFlight.size(); ++k) EXPECT_GE(gMapInFlight[k], 0.95f) << replay << ", flight frame " << k;
    gMapBeforeStrike.clear();
    gMapInFlight.clear();
  };
  ReplayFromTheOpenMenu(harness_, true);
  look("the replay");
  gGolfPrefs.SetFullCamera(6);
  for (int32_t choice : {1, 2, 4}) {
    TreeListItem *item = bar->cameraList->FindItemByData(choice);
    ASSERT_NE(item, nullptr) << choice;
    item->Select();
    bar->cameraList->Fire();
    look(choice == 1 ? "the ball camera" : choice == 2 ? "the reverse ball camera" : "the gallery camera");
  }
  gShotServices.runAnimationFrame = gMapRunFrame;
  TearDownGameScreen();
}

// How much of the hole map the screen shows at its place, as the player
// sees it (the renderer's shown page, not the drawing page): the share of
// the map image's own pixels the display holds.
float HoleMapPresented() {
  const HoleMapImage &m = gHoleMapImage;
  const uint16_t *map = m.Pixels();
  if (!map || m.mapWidth <= 0 || m.mapHeight <= 0) return -1.0f;
  const JW_Rect r{std::max(m.mapRect[0], 0), std::max(m.mapRect[1], 0),
                  std::min(m.mapRect[0] + m.mapWidth, int32_t(gScreenWidth)),
                  std::min(m.mapRect[1] + m.mapHeight, int32_t(gScreenHeight))};
  if (r.left >= r.right || r.top >= r.bottom) return -1.0f;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const std::vector<uint16_t> shown = dtest::ReadDisplay(r.left, r.top, w, h);
  int32_t drawn = 0, same = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint16_t p = map[static_cast<size_t>(y - m.mapRect[1]) * m.surfaceWidth + (x - m.mapRect[0])];
      if (p == kMapClear || p == kMapShadow) continue;
      ++drawn;
      if (shown[static_cast<size_t>(y - r.top) * w + (x - r.left)] == p) ++same;
    }
  return drawn > 0 ? static_cast<float>(same) / static_cast<float>(drawn) : -1.0f;
}

// The same round with either renderer: 1 the software one, 0 the hardware
// renderer module.
class RendererReplayRound : public ReplayRound, public ::testing::WithParamInterface<int32_t> {
 protected:
  RendererReplayRound() { softwareOnly_ = GetParam(); }
};

// The map on the drawing page and on the screen at each frame of the swing
// before the strike (the frames where the golfer's rectangle meets the map
// counted apart) and of the flight.
struct MapOnScreen {
  std::vector<float> page, screen;
  int golferOverMap = 0;
};
MapOnScreen gMapSwing, gMapFlight;
bool RunFrameLookingAtTheScreen() {
  const bool ran = gMapRunFrame();
  if (!ran || !gCurrentPlayer) return ran;
  MapOnScreen &seen = gCurrentPlayer->record.ballAnim.inFlight ? gMapFlight : gMapSwing;
  seen.page.push_back(HoleMapShown());
  seen.screen.push_back(HoleMapPresented());
  const JW_Rect map = gHoleMapImage.MapRect();
  for (const auto &e : gAnimList.entries)
    if (const auto *swing = dynamic_cast<const GolferSwingAnim *>(e.object); swing && !swing->hidden) {
      JW_Rect both{};
      JW_IntersectRect(&swing->rect, &map, &both);
      if (both.left < both.right && both.top < both.bottom) ++seen.golferOverMap;
    }
  return ran;
}

// The camera moved at the first address so that the golfer stands over
// the hole map: the swing's frames before the strike (the shot's and the
// replay's, filmed in the inset) keep the map over the picture, on the
// drawing page and on the screen, with either renderer. (The swing put
// its rectangle back from the clean background, which has no map, and
// nothing drew the map again until the ball flew: the player saw the map
// cut to the strip above the golfer and the columns left of him.)
TEST_P(RendererReplayRound, TheHoleMapStandsOverTheGolfersSwing) {
  ASSERT_EQ(gHardware3DMode, GetParam() ? 0 : 1);
  gCameraMoved = false;
  gCameraSide = 2.5f;
  harness_.onCall = MoveTheCameraAtTheFirstTurn;
  gMapSwing = {};
  gMapFlight = {};
  gMapRunFrame = gShotServices.runAnimationFrame;
  gShotServices.runAnimationFrame = RunFrameLookingAtTheScreen;
  const auto look = [](const char *what) {
    EXPECT_GT(gMapSwing.golferOverMap, 0) << what << ": the golfer stood over the map";
    EXPECT_FALSE(gMapFlight.page.empty()) << what;
    for (const MapOnScreen *seen : {&gMapSwing, &gMapFlight})
      for (size_t k = 0; k < seen->page.size(); ++k) {
        const char *part = seen == &gMapSwing ? ", swing frame " : ", flight frame ";
        EXPECT_GE(seen->page[k], 0.95f) << what << part << k << " (the page)";
        EXPECT_GE(seen->screen[k], 0.95f) << what << part << k << " (the screen)";
      }
    gMapSwing = {};
    gMapFlight = {};
  };
  PlayToTheAfterShotMenu();
  harness_.onCall = nullptr;
  if (!HasFatalFailure()) {
    EXPECT_TRUE(gCameraMoved);
    look("the shot");
    EXPECT_GE(HoleMapPresented(), 0.95f) << "the after-shot menu";
    ReplayFromTheOpenMenu(harness_, true);
    look("the replay");
  }
  gShotServices.runAnimationFrame = gMapRunFrame;
  TearDownGameScreen();
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, RendererReplayRound, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int32_t> &info) {
                           return std::string(info.param ? "Software" : "Hardware");
                         });

// With Fast Play a key during the flight keeps the menu open; the replay
// chosen there, watched without a key, still ends on the menu (not on the
// next turn with the stroke taken).
TEST_F(ReplayRound, AFastPlayReplayWatchedWithoutAKeyComesBackToTheMenu) {
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  game->forcedMode = 0;
  game->SetFastPlay(true);
  harness_.clickDuringFlight = true;
  game->StartGame();
  harness_.Pump(200000);
  ASSERT_EQ(menus, 1) << "the key during the flight kept the menu";
  harness_.clickDuringFlight = false;
  uint32_t before = 0, after = 0, putts = 0;
  gCurrentPlayer->GetHoleStrokes(&before, &putts);
  ReplayFromTheOpenMenu(harness_, true);
  EXPECT_EQ(menus, 2) << "the menu came back and waits again";
  gCurrentPlayer->GetHoleStrokes(&after, &putts);
  EXPECT_EQ(after, before) << "no stroke was taken behind the player's back";
  TearDownGameScreen();
}

// With each full-screen camera no camera mover films (the ball camera, the
// reverse ball camera, the gallery camera) the tee shot is watched in the
// whole picture: the shot view's film runs, its camera moves with the ball
// or turns after it (a gallery's spectator stays where he stands), and
// past the flight's half the ball is in the picture and clear of the inset.
struct FilmSeen {
  int frames = 0, halfFrames = 0, inPicture = 0, underInset = 0;
  int32_t kind = -1;
  Vec3 firstEye{}, lastEye{};
  uint32_t firstHeading = 0, lastHeading = 0;
};
FilmSeen gFilm;

TEST_F(ReplayRound, EveryShotViewCameraFollowsTheTeeShot) {
  static bool (*runFrame)() = nullptr;
  // The reverse ball camera turns by its kind: the rotation's counter
  // picks each of the three.
  const struct {
    int32_t camera, kind;
  } cases[] = {{0, kFullBallCam},
               {1, kFullReverseBallCam},
               {1, kFullReverseBallCam2},
               {1, kFullReverseBallCam3},
               {2, kFullGalleryCam}};
  for (const auto &c : cases) {
    SCOPED_TRACE("camera " + std::to_string(c.camera) + " kind " + std::to_string(c.kind));
    const int32_t camera = c.camera;
    gGolfPrefs.SetFullCamera(camera);
    ResetCameraKindCounters();
    for (int32_t k = kFullReverseBallCam; k < c.kind && camera == 1; ++k) NextReverseBallCamKind(0);
    menus = 0;
    gFilm = {};
    runFrame = gShotServices.runAnimationFrame;
    gShotServices.runAnimationFrame = [] {
      const bool ran = runFrame();
      if (!ran || !gShotViewAnim.Running() || !ReplayIsPlaying()) return ran;
      const Vec3 eye{gShotView.eyeX, gShotView.eyeY, gShotView.eyeAbsHeight};
      if (gFilm.frames++ == 0)
        gFilm.firstEye = eye, gFilm.firstHeading = gShotView.heading, gFilm.kind = gShotViewAnim.PreparedKind();
      gFilm.lastEye = eye;
      gFilm.lastHeading = gShotView.heading;
      if (ReplayGetProgress() < 0.5) return ran;
      ++gFilm.halfFrames;
      ViewPixel at{};
      if (gCurrentPlayer && gShotView.WorldToScreen(gCurrentPlayer->record.ballAnim.ball.position, at) > 0.0f &&
          at.x >= 0 && at.x < gScreenWidth && at.y >= 0 && at.y < gScreenHeight) {
        ++gFilm.inPicture;
        if (JW_PtInRect(int32_t(at.x), int32_t(at.y), &gCameraWindowRect)) ++gFilm.underInset;
      }
      return ran;
    };
    PlayToTheAfterShotMenu();
    gShotServices.runAnimationFrame = runFrame;
    EXPECT_EQ(gFilm.kind, c.kind);
    EXPECT_GT(gFilm.frames, 10) << "the shot view filmed the flight";
    EXPECT_GT(gFilm.halfFrames, 0);
    const Vec3 &a = gFilm.firstEye, &b = gFilm.lastEye;
    EXPECT_TRUE(std::hypot(b.x - a.x, b.y - a.y, b.z - a.z) > 1.0f || gFilm.firstHeading != gFilm.lastHeading)
        << "the film's camera neither went with the ball nor turned after it";
    EXPECT_GT(gFilm.inPicture * 2, gFilm.halfFrames) << "the ball in the picture past the flight's half";
    EXPECT_EQ(gFilm.underInset, 0) << "the ball under the inset";
    TearDownGameScreen();
  }
}

// Whole holes played with the cameras that follow the ball (the ball
// camera and the reverse ball camera the shot view films), a golfer's
// drives and approaches struck full, short, long and off line: at the first frame
// past each flight's half on which the full picture follows the ball (as
// the main road looks at it) the ball is in front of the eye, inside the
// picture and clear of the inset: a long drive's top went over the
// picture's top, and a reverse ball camera placed from the ball's last
// frame lost a fast ball under the inset or a chip rolling at it below
// the picture.
struct HalfFlightSeen {
  int flights = 0;
  bool traced = false;
  std::vector<std::string> outside;
};
HalfFlightSeen gHalf;
std::string gHalfWhere;

TEST_F(ProgramRound, NoFlightsHalfHasTheBallOverThePicture) {
  const GolfPrefs prefs = gGolfPrefs;
  gGolfPrefs.SetPipCamera(3);
  harness_.swingScript = {{1.05f, 0}, {0.8f, 2000}, {1.0f, -1500}, {0.9f, 0}, {0.6f, 0}};
  gHalf = {};
  static bool (*runFrame)() = nullptr;
  for (const int32_t camera : {0, 1}) {
    gGolfPrefs.SetFullCamera(camera);
    for (const int hole : {1, 5}) {
      gHalfWhere = "camera " + std::to_string(camera) + " hole " + std::to_string(hole);
      HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", hole, 1);
      ASSERT_NE(game, nullptr);
      game->SetFastPlay(true);
      runFrame = gShotServices.runAnimationFrame;
      gShotServices.runAnimationFrame = [] {
        const bool ran = runFrame();
        if (!ReplayIsPlaying()) {
          gHalf.traced = false;
          return ran;
        }
        const double p = ReplayGetProgress();
        const bool following = gShotViewAnim.PreparedKind() < 0 || gShotViewAnim.Running();
        if (!ran || gHalf.traced || p < 0.5 || !(following || p >= 0.95) || !gCurrentPlayer) return ran;
        gHalf.traced = true;
        ++gHalf.flights;
        const Vec3 ball = gCurrentPlayer->record.ballAnim.ball.position;
        ViewPixel at{};
        const bool seen = gPrimaryView->WorldToScreen(ball, at) > 0.0f;
        const bool inset = gActiveCameraMover == &gPipCameraMover && gPipCameraMover.active &&
                           JW_PtInRect(int32_t(at.x), int32_t(at.y), &gCameraWindowRect);
        if (!seen || at.y < 0 || at.y >= gScreenHeight || inset)
          gHalf.outside.push_back(gHalfWhere + ", flight " + std::to_string(gHalf.flights) + ", kind " +
                                  std::to_string(gShotViewAnim.PreparedKind()) + ": the ball " +
                                  std::to_string(ball.z) + " yards up at " + std::to_string(at.x) + "," +
                                  std::to_string(at.y) + (inset ? " under the inset" : ""));
        return ran;
      };
      game->StartGame();
      harness_.Pump(200000);
      gShotServices.runAnimationFrame = runFrame;
      TearDownGameScreen();
    }
  }
  gGolfPrefs = prefs;
  EXPECT_GE(gHalf.flights, 16);
  for (const std::string &s : gHalf.outside) ADD_FAILURE() << s;
}

// The shot puts the HUD as it finds it, through the program's own calls:
// the drawing page is the picture under the HUD, the aim marker is hidden,
// the hole panel shown in full again (it had faded); the shot plays with
// no current screen and the after-shot flag clear; the pin's flag leaves
// the list as the inset is set up. The meter's face goes into a page's
// mask layer as the HUD bar keeps its saved background.
struct ShotStartSeen {
  int restores = 0, leaves = 0, insets = 0;
  bool pagesSame = false, aimHidden = false, panelFull = false, noScreen = false, flagOff = false;
};
ShotStartSeen gStart;

bool SamePages(int32_t a, int32_t b) {
  const WINDOW *x = gPageWorlds[a].window, *y = gPageWorlds[b].window;
  if (!x || !y || x->width != y->width || x->height != y->height) return false;
  for (int32_t row = 0; row < x->height; ++row)
    if (std::memcmp(static_cast<const uint8_t *>(x->pixels) + size_t(row) * x->pitch,
                    static_cast<const uint8_t *>(y->pixels) + size_t(row) * y->pitch, size_t(x->width) * 2) != 0)
      return false;
  return true;
}

TEST_F(ReplayRound, TheShotPutsTheHudAsItFindsIt) {
  static void (*restore)(int) = nullptr;
  static void (*leave)() = nullptr;
  static void (*inset)(int) = nullptr;
  restore = gShotServices.restoreHud;
  leave = gShotServices.leaveScreen;
  inset = gShotServices.setUpShotInset;
  ASSERT_TRUE(restore && leave && inset);
  gStart = {};
  gShotServices.restoreHud = [](int redrawGolfer) {
    if (gHoleInfoPanel) gHoleInfoPanel->alpha = 40;
    restore(redrawGolfer);
    ++gStart.restores;
    gStart.pagesSame = SamePages(gWorkPage, gBackgroundPage);
    gStart.aimHidden = gAimTargetControl && gAimTargetControl->shown == 0;
    gStart.panelFull = gHoleInfoPanel && gHoleInfoPanel->alpha == 255;
  };
  gShotServices.leaveScreen = [] {
    gAfterShot.afterShotActive = 1;
    leave();
    ++gStart.leaves;
    gStart.noScreen = gCurrentScreen == nullptr && gAfterShot.afterShotActive == 0;
  };
  gShotServices.setUpShotInset = [](int forced) {
    inset(forced);
    ++gStart.insets;
    gStart.flagOff = gFlagAnim.IsListed() == 0;
  };
  PlayToTheAfterShotMenu();
  gShotServices.restoreHud = restore;
  gShotServices.leaveScreen = leave;
  gShotServices.setUpShotInset = inset;
  EXPECT_EQ(gStart.restores, 1);
  EXPECT_TRUE(gStart.pagesSame) << "the drawing page is not the picture under the HUD";
  EXPECT_TRUE(gStart.aimHidden);
  EXPECT_TRUE(gStart.panelFull);
  EXPECT_EQ(gStart.leaves, 1);
  EXPECT_TRUE(gStart.noScreen);
  EXPECT_EQ(gStart.insets, 1);
  EXPECT_TRUE(gStart.flagOff);

  // The meter's face into a page's mask layer: its first frame's values,
  // every one, where the dial stands.
  ASSERT_NE(gSwingMeter, nullptr);
  ASSERT_NE(GameParts().meterFaceMask, nullptr);
  const Brush &face = gSwingMeter->faceArt[0];
  ASSERT_NE(face.image, nullptr);
  JW_GraphicsWorld *page = &gPageWorlds[gSparePage];
  PageMask &mask = HudPageMask(page);
  std::fill(mask.art.begin(), mask.art.end(), uint8_t{255});
  GameParts().meterFaceMask(gSwingMeter, page, 0);
  const int32_t left = gHudBar->anchorX - face.image->anchorx(), top = gHudBar->anchorY - face.image->anchory();
  int differ = 0, seen = 0;
  for (int32_t y = 0; y < face.image->height(); ++y)
    for (int32_t x = 0; x < face.image->width(); ++x) {
      const int32_t px = left + x, py = top + y;
      if (px < 0 || py < 0 || px >= mask.width || py >= mask.height) continue;
      ++seen;
      differ += mask.art[size_t(py) * mask.width + px] != face.image->data()[size_t(y) * face.image->width() + x];
    }
  EXPECT_GT(seen, 100);
  EXPECT_EQ(differ, 0);
  TearDownGameScreen();
}

// The hardware view option's fly before a shot, as the program asks it of
// the scene: half a second, following, from the main view where it stands
// to its picture set up for the front page (the whole screen, the eye from
// the turn's offsets, the centre not lowered), which the main view is then.
TEST_F(ReplayRound, TheHardwareViewFliesTheMainViewToItsFrontPagePicture) {
  PlayToTheAfterShotMenu();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(gShotServices.flyToFrontView, nullptr);
  gMainView.centerYf -= 60.0f;
  gMainView.centerY = static_cast<int32_t>(gMainView.centerYf);
  const ViewProjection before = gMainView;
  ViewProjection front = before;
  front.SetViewport(gScreenRect, nullptr, 0, before.fovMode);
  front.UpdateFromOffsets();
  int flights = 0;
  FlyOverRequest asked{};
  ViewProjection from{};
  harness_.onCall = [&](FlowCall call) {
    if (call != FlowCall::kFlyOver) return;
    ++flights;
    asked = *reinterpret_cast<const FlyOverRequest *>(harness_.calls.back().a);
    if (asked.from) from = *asked.from;
  };
  gShotServices.flyToFrontView();
  harness_.onCall = nullptr;
  ASSERT_EQ(flights, 1);
  EXPECT_EQ(asked.seconds, 0.5f);
  EXPECT_EQ(asked.follow, 1u);
  EXPECT_EQ(asked.mode, 0u);
  EXPECT_EQ(asked.to, nullptr) << "the main view is the target";
  EXPECT_EQ(from.centerY, before.centerY);
  EXPECT_EQ(from.eyeX, before.eyeX);
  EXPECT_EQ(gMainView.centerY, front.centerY);
  EXPECT_EQ(gMainView.eyeX, front.eyeX);
  EXPECT_EQ(gMainView.eyeY, front.eyeY);
  EXPECT_EQ(gMainView.eyeAbsHeight, front.eyeAbsHeight);
  EXPECT_NE(gMainView.centerY, before.centerY);
  TearDownGameScreen();
}

// The inset's camera: with Follow ("Follow the ball") the inset films the
// flight in its window and its camera goes with the ball; with Off no
// inset is drawn, its window neither framed nor filmed.
struct InsetSeen {
  int frames = 0, inWindow = 0, pipFrames = 0;
  Vec3 firstEye{}, lastEye{};
};
InsetSeen gInset;

TEST_F(ReplayRound, TheInsetFollowsTheBallOrIsOff) {
  static bool (*runFrame)() = nullptr;
  for (const int32_t pip : {3, 0}) {
    SCOPED_TRACE(pip == 3 ? "Follow" : "Off");
    gGolfPrefs.SetPipCamera(pip);
    menus = 0;
    gInset = {};
    gPipCameraMover.frameDrawn = 0;
    runFrame = gShotServices.runAnimationFrame;
    gShotServices.runAnimationFrame = [] {
      const bool ran = runFrame();
      if (!ran || !ReplayIsPlaying() || !gCurrentPlayer) return ran;
      ++gInset.frames;
      if (gActiveCameraMover != &gPipCameraMover || !gPipCameraMover.active) return ran;
      const ViewProjection &v = gPipCameraMover.moverView;
      const Vec3 eye{v.eyeX, v.eyeY, v.eyeAbsHeight};
      if (gInset.pipFrames++ == 0) gInset.firstEye = eye;
      gInset.lastEye = eye;
      ViewPixel at{};
      if (v.WorldToScreen(gCurrentPlayer->record.ballAnim.ball.position, at) > 0.0f &&
          JW_PtInRect(int32_t(at.x), int32_t(at.y), &gCameraWindowRect))
        ++gInset.inWindow;
      return ran;
    };
    PlayToTheAfterShotMenu();
    gShotServices.runAnimationFrame = runFrame;
    EXPECT_GT(gInset.frames, 10) << "the flight played";
    if (pip == 3) {
      EXPECT_EQ(gInset.pipFrames, gInset.frames) << "the inset filmed the whole flight";
      EXPECT_EQ(gPipCameraMover.frameDrawn, 1u) << "the inset's window is framed";
      EXPECT_GT(gInset.inWindow * 10, gInset.pipFrames * 9) << "the ball in the inset's window";
      const Vec3 &a = gInset.firstEye, &b = gInset.lastEye;
      EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 50.0f) << "the inset's camera went with the ball";
    } else {
      EXPECT_EQ(gInset.pipFrames, 0) << "an inset filmed the flight";
      EXPECT_EQ(gPipCameraMover.frameDrawn, 0u) << "an inset's window was framed";
    }
    TearDownGameScreen();
  }
}

// A quit (a signal, the window closed) during a replay chosen from the
// menu ends the replay on the frame it came in; the quit stays for the
// main loop, which ends the program.
TEST_F(ReplayRound, AQuitDuringAReplayEndsItAtOnce) {
  PlayToTheAfterShotMenu();
  ASSERT_FALSE(HasFatalFailure());
  auto *bar = static_cast<ReplayBar *>(gReplayBar);
  ASSERT_NE(bar, nullptr);
  TreeListItem *replay = bar->mainList->FindItemByData(kItemReplay);
  ASSERT_NE(replay, nullptr);
  gReplayFrames = 0;
  static bool (*runFrame)() = nullptr;
  runFrame = gShotServices.runAnimationFrame;
  gShotServices.runAnimationFrame = [] {
    if (++gReplayFrames > 5000) return false;
    if (gReplayFrames == 20) PLAT_PostQuitMessage(0);
    return runFrame();
  };
  replay->Select();
  bar->mainList->Fire();
  gShotServices.runAnimationFrame = runFrame;
  EXPECT_EQ(gReplayFrames, 20) << "the replay went on past the quit";
  EXPECT_EQ(gReplayRunning, 0u);
  PlatMsg m{};
  EXPECT_TRUE(PLAT_PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is left for the main loop";
  TearDownGameScreen();
}

// A saved shot played from the highlights, then replayed from its
// after-shot menu: the replay ends, the menu comes back, and Continue goes
// back to the highlights.
TEST_F(ReplayRound, ReplayOfAHighlightEndsAndComesBack) {
  std::error_code ec;
  fs::copy(fs::path(QRL_TEST_PROGRAM_DIR) / kSavedShotsFolderName, scratch_->Root() / kSavedShotsFolderName,
           fs::copy_options::recursive, ec);
  PLAT_FilesForgetAll();
  ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
  harness_.NewGame(1, 1);
  OpenHighlightsScreen(nullptr);
  ASSERT_NE(gHighlightsScreen, nullptr);
  ASSERT_NE(gHighlightList, nullptr);
  TreeListItem *first = gHighlightList->FindItem(0);
  ASSERT_NE(first, nullptr) << "the sample saved shots";
  first->Select();
  PlayHighlight(nullptr);
  harness_.Pump(200000);
  ASSERT_EQ(menus, 1);
  ASSERT_NE(gCurrentGame, nullptr);
  EXPECT_TRUE(gCurrentGame->highlightPlayback);
  // The saved shot brings the preferences it was played with.
  ReplayFromTheOpenMenu(harness_, false);
  ChooseContinue();
  harness_.Pump(200000);
  EXPECT_NE(gHighlightsScreen, nullptr) << "the highlights came back";
  EXPECT_EQ(gCurrentScreen, gHighlightsScreen);
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
}

// The sample highlight is a tee shot the game's physics flies: played from
// the highlights (full-screen ball camera, so the film takes the picture
// over), its ball leaves the hole's tee and flies far down the hole, and
// the golfer stands in front of the main view's eye at the stroke; seen
// again, the same.
struct HighlightSeen {
  int flightFrames = 0;
  float farthest = 0.0f;
  float golferDepth = 0.0f;
  bool mainViewShown = false;
  Vec3 start{};
};
HighlightSeen gHighlightSeen;

TEST_F(ReplayRound, AHighlightFliesFromTheTeeWithTheGolferInSightEachTime) {
  std::error_code ec;
  fs::copy(fs::path(QRL_TEST_PROGRAM_DIR) / kSavedShotsFolderName, scratch_->Root() / kSavedShotsFolderName,
           fs::copy_options::recursive, ec);
  PLAT_FilesForgetAll();
  ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
  gGolfPrefs.SetFullCamera(0);
  harness_.NewGame(1, 1);
  static bool (*runFrame)() = nullptr;
  runFrame = gShotServices.runAnimationFrame;
  for (int viewing = 1; viewing <= 2; ++viewing) {
    SCOPED_TRACE(viewing == 1 ? "first viewing" : "second viewing");
    menus = 0;
    gHighlightSeen = {};
    if (viewing == 1) OpenHighlightsScreen(nullptr);
    ASSERT_NE(gHighlightsScreen, nullptr);
    TreeListItem *first = gHighlightList ? gHighlightList->FindItem(0) : nullptr;
    ASSERT_NE(first, nullptr) << "the sample saved shots";
    first->Select();
    gShotServices.runAnimationFrame = [] {
      HighlightSeen &h = gHighlightSeen;
      GolfPlayer *p = gCurrentPlayer;
      if (p && h.flightFrames == 0) {
        h.start = p->record.position;
        h.mainViewShown = gPrimaryView == &gMainView;
        ViewPixel at{};
        h.golferDepth = gMainView.WorldToScreen(p->record.position, at);
      }
      const bool ran = runFrame();
      if (ran && p && ReplayIsPlaying()) {
        ++h.flightFrames;
        const Vec3 &b = p->record.ballAnim.ball.position;
        h.farthest = std::max(h.farthest, std::hypot(b.x - h.start.x, b.y - h.start.y));
      }
      return ran;
    };
    PlayHighlight(nullptr);
    harness_.Pump(200000);
    gShotServices.runAnimationFrame = runFrame;
    ASSERT_EQ(menus, 1);
    ASSERT_NE(gCurrentGame, nullptr);
    Vec3 tee{}, target{};
    gCurrentGame->GetTeePosition(gCurrentPlayer->record.tee, &tee, &target);
    const HighlightSeen &h = gHighlightSeen;
    EXPECT_LT(std::hypot(h.start.x - tee.x, h.start.y - tee.y), 1.0f) << "the stroke is played from the tee";
    EXPECT_GT(h.flightFrames, 10) << "the flight played";
    EXPECT_GT(h.farthest, 150.0f) << "the ball flew down the hole";
    EXPECT_TRUE(h.mainViewShown) << "the stroke is seen from the main view";
    EXPECT_GT(h.golferDepth, 1.0f) << "the golfer stands in front of the eye";
    ChooseContinue();
    harness_.Pump(200000);
    ASSERT_EQ(gCurrentScreen, gHighlightsScreen) << "the highlights came back";
  }
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
}

// Tee Off on the browser's first sample game (stroke play, four holes
// played) resumes it on its fifth hole, and the hole is played: each golfer's
// strokes of the holes before are the saved ones, and the hole's own come on
// top.
TEST_F(ProgramRound, TeeOffOnASavedGameResumesItsHoleAndPlaysIt) {
  std::error_code ec;
  for (const char *folder : {"Games", gPlayersFolderName})
    fs::copy(fs::path(QRL_TEST_PROGRAM_DIR) / folder, scratch_->Root() / folder, fs::copy_options::recursive, ec);
  PLAT_FilesForgetAll();
  ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
  harness_.NewGame(1, 1);
  SetModalIdleStep(AnswerBoxes);
  OpenSavedGamesScreen(nullptr);
  ASSERT_NE(gSavedGameList, nullptr);
  TreeListItem *first = gSavedGameList->FindItem(0);
  ASSERT_NE(first, nullptr);
  first->Select();
  OnSavedGameSelected(first);
  ASSERT_NE(gCurrentGame, nullptr);
  ASSERT_EQ(gCurrentGame->courseSelection.currentHole, 4);
  int loaded = -1;
  harness_.onCall = [&](FlowCall call) {
    if (call == FlowCall::kLoadCourseFiles && loaded < 0) loaded = static_cast<int>(harness_.calls.back().b);
  };
  TeeOffSavedGame(nullptr);
  GameModeBase *game = gCurrentGame;
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(gSaveGameBrowser, nullptr);
  // The round ends with the resumed hole.
  game->courseSelection.holeCount = 5;
  const uint32_t saved[2][4] = {{4, 5, 3, 6}, {5, 4, 4, 5}};
  harness_.Pump(200000);
  SetModalIdleStep(nullptr);

  EXPECT_EQ(loaded, 5) << "the first hole loaded";
  EXPECT_GE(harness_.shotsPlayed, 2);
  for (int seat = 0; seat < 2; ++seat) {
    GolferRecord &r = game->playerGroup->GetPlayer(seat)->record;
    SCOPED_TRACE(r.name);
    auto strokes = [&r](int hole) {
      uint32_t n = 0, putts = 0;
      r.GetHoleStrokes(0, hole, &n, &putts);
      return n;
    };
    uint32_t before = 0, total = 0;
    for (int h = 0; h < 4; ++h) {
      EXPECT_EQ(strokes(h), saved[seat][h]) << "hole " << h + 1;
      before += saved[seat][h];
    }
    EXPECT_GE(strokes(4), 1u) << "the resumed hole was played";
    r.GetStrokeTotal(0, 0, 5, &total);
    EXPECT_EQ(total, before + strokes(4));
  }
}

// The Internet rounds through the program's own answers: an official round
// of the second tournament or a later one is played on the clock, and any
// official round is quit with the question written for it; an unofficial
// round, a first tournament and the modes with no Internet part are not.
TEST_F(ProgramRound, AnOfficialInternetRoundIsTimedAndQuitInItsOwnWords) {
  ASSERT_NE(GameParts().internetShotExchangeReady, nullptr);
  ASSERT_NE(gSettingsMenuSeams.internetPlayerConnected, nullptr);
  const struct {
    uint32_t mode, official, tournament;
    bool clock, ownQuestion;
  } cases[] = {
      {16, 1, 2, true, true},  {16, 1, 5, true, true},   {16, 1, 1, false, true}, {16, 0, 2, false, false},
      {7, 1, 3, true, true},   {17, 1, 2, true, true},   {0, 1, 2, false, false}, {9, 1, 2, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", official " + std::to_string(c.official) + ", tournament " +
                 std::to_string(c.tournament));
    ASSERT_TRUE(CreateGameForMode(c.mode));
    if (InterNetPlayer *online = CurrentInternetPlayer()) {
      online->SetOfficialRound(c.official);
      online->SetTournamentNumber(c.tournament);
    }
    EXPECT_EQ(GameParts().internetShotExchangeReady() != 0, c.clock);
    EXPECT_EQ(gSettingsMenuSeams.internetPlayerConnected(), c.ownQuestion);
  }
}

// A program drive of links to the sample program folder's files, but for
// one file or folder left out (what the game sees of an install that lacks
// it) and one put in as a link to another (an install that has more).
class DriveWithout {
 public:
  explicit DriveWithout(const fs::path &leftOut, const fs::path &added = {}, const fs::path &addedFrom = {})
      : root_(fs::temp_directory_path() / ("qrl_without_" + std::to_string(PLAT_GetProcessId()))) {
    fs::remove_all(root_);
    Mirror(QRL_TEST_PROGRAM_DIR, root_, leftOut);
    if (!added.empty()) fs::create_symlink(fs::path(QRL_TEST_PROGRAM_DIR) / addedFrom, root_ / added);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
  }
  ~DriveWithout() {
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  DriveWithout(const DriveWithout &) = delete;
  DriveWithout &operator=(const DriveWithout &) = delete;

 private:
  static void Mirror(const fs::path &from, const fs::path &to, const fs::path &leftOut) {
    fs::create_directories(to);
    const fs::path first = *leftOut.begin();
    for (const auto &e : fs::directory_iterator(from)) {
      const fs::path name = e.path().filename();
      if (name != first)
        fs::create_symlink(e.path(), to / name);
      else if (std::distance(leftOut.begin(), leftOut.end()) > 1)
        Mirror(e.path(), to / name, leftOut.lexically_relative(first));
    }
  }
  fs::path root_;
};

// The player's detail settings reach the course loader: with the
// hardware renderer the terrain (texture) detail chooses the size of the
// hole's textures, here the seaside course's sky tiles: at the highest
// detail they come from the 256-texel archive, at the lowest from the
// 64-texel one, which this install lacks, so the hole has no sky of tiles.
// The object detail decides whether objects share their images.
TEST_F(ProgramRound, TheDetailSettingsChooseTheSizeOfTheHolesTextures) {
  const DriveWithout drive(fs::path("DATA") / "COURSES" / "GENERAL" / "clud64.viv");
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  const int32_t seaside = FindCourseByName("SALTMARSH");
  ASSERT_GE(seaside, 0);
  const DetailSettings &settings = CurrentDetailSettings();
  ASSERT_NE(settings.terrainDetail, nullptr);
  const uint32_t keptTerrain = *settings.terrainDetail, keptObjects = *settings.objectDetail;
  const uint8_t keptMode = gHardware3DMode;
  const struct {
    uint32_t detail;
    bool skyTiles;
  } cases[] = {{3, true}, {2, true}, {1, true}, {0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE("detail " + std::to_string(c.detail));
    *settings.terrainDetail = *settings.objectDetail = c.detail;
    EXPECT_EQ(CourseLink().TextureDetail(), static_cast<int32_t>(c.detail));
    EXPECT_EQ(CourseLink().ObjectDetail(), static_cast<int32_t>(c.detail));
    gHardware3DMode = 1;
    LoadCourseFiles(seaside, 1, false);
    EXPECT_EQ(gHoleSettings.horizonSkyTiles != 0, c.skyTiles);
    EXPECT_EQ(gSkyUpperCount, c.skyTiles ? 5 : 0);
    UnloadCourse();
    // The software scene always takes the largest.
    gHardware3DMode = 0;
    LoadCourseFiles(seaside, 1, false);
    EXPECT_EQ(gSkyUpperCount, 5);
    UnloadCourse();
  }
  *settings.terrainDetail = keptTerrain;
  *settings.objectDetail = keptObjects;
  gHardware3DMode = keptMode;
}

// A disc prompt lifts the screen manager's input block while its box is
// up (the player must be able to answer it) and puts it back after; a
// course found after it (here a copy of the seaside course under another
// name) joins the catalogue.
TEST_F(ProgramRound, ADiscPromptLiftsTheInputBlockAndADiscsCoursesJoinTheCatalogue) {
  static uint32_t blockInBox = 0;
  blockInBox = 0xFFFFFFFFu;
  PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) {
    blockInBox = gInputLocked;
    return PLAT_IDCANCEL;
  });
  const uint32_t kept = gInputLocked;
  gInputLocked = 1;
  EXPECT_EQ(PromptForCourseDisc("Saltmarsh Links", "SALTMARSH", "H01.HNF", true), 27);
  EXPECT_EQ(blockInBox, 0u) << "the box could not be answered";
  EXPECT_EQ(gInputLocked, 1u);
  gInputLocked = kept;
  PLAT_SetMessageBoxHook(nullptr);

  ASSERT_NE(GetDataFolderServices().rebuildCourseCatalogue, nullptr);
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  ASSERT_FALSE(IsCourseInCatalogue("SEASIDE2"));
  const int32_t before = GetCourseCount();
  const fs::path courses = fs::path("DATA") / "COURSES";
  const DriveWithout drive(courses / "NONE", courses / "SEASIDE2", courses / "SALTMARSH");
  GetDataFolderServices().rebuildCourseCatalogue();
  EXPECT_TRUE(IsCourseInCatalogue("SEASIDE2"));
  EXPECT_EQ(GetCourseCount(), before + 1);
}

// Each shot lets go of the images of the golfer's two swings, and the
// shot's own swings load theirs again: the golfer is drawn at the next
// shot as at the first.
TEST_F(ProgramRound, EachShotFreesTheSwingsImagesAndItsSwingsLoadThemAgain) {
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  static void (*freeImages)(GolfPlayer *) = nullptr;
  static int freed = 0, heldImages = 0;
  freed = heldImages = 0;
  freeImages = gShotServices.freeGolferImages;
  ASSERT_NE(freeImages, nullptr);
  gShotServices.freeGolferImages = [](GolfPlayer *player) {
    ++freed;
    freeImages(player);
    for (const GolferAnim *anim : player->record.golferAnim)
      if (anim && anim->imageBank) ++heldImages;
  };
  int loadedAtTurn = 0, turns = 0;
  harness_.onCall = [&](FlowCall call) {
    if (call != FlowCall::kBeginTurn || !gCurrentPlayer) return;
    ++turns;
    for (const GolferAnim *anim : gCurrentPlayer->record.golferAnim)
      if (anim && anim->imageBank) ++loadedAtTurn;
  };
  game->StartGame();
  harness_.Pump(200000);
  gShotServices.freeGolferImages = freeImages;
  EXPECT_GE(freed, 2) << "a shot's images were not let go";
  EXPECT_EQ(heldImages, 0) << "a swing kept its images";
  EXPECT_GE(turns, 2);
  EXPECT_GE(loadedAtTurn, turns) << "a turn's golfer stood without his images";
}

// A mode played through the program on the sample course's first hole, a
// player in each of the first seats, its boards closed and its drops
// chosen as they come; the range is left after three shots. Every call it
// makes reaches real code: the not-built log names nothing.
void PlayWithNothingUnbuilt(GolfHarness &harness, uint32_t mode, int players) {
  // The same conditions whatever ran before: a skins hole that the players
  // tie is played again, and with another case's draws left in the random
  // table the golfers could tie it eight times over.
  gRandomIndex = 61;
  gRandomIndexB = 7;
  ASSERT_TRUE(CreateGameForMode(mode));
  GameModeBase *game = gCurrentGame;
  SeatRosterGolfers(game, players);
  CourseSelection &cs = game->courseSelection;
  ASSERT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
  cs.firstHole = cs.currentHole = 0;
  cs.currentRound = 0;
  cs.holeCount = cs.roundCount = 1;
  game->SetFastPlay(true);
  // A ball in a hazard is dropped where the drop's inset first allows.
  SetModalIdleStep([] {
    if (auto *board = dynamic_cast<ZelDialog *>(gCurrentScreen); board && !board->Done()) board->EndDialog(1);
    testsupport::ClickFirstAllowedDropPoint();
    return 0;
  });
  ClearNotBuiltLog();
  game->StartGame();
  // The range is left after three shots; a skins hole or a shoot-out hole
  // that its golfers tie goes on to a playoff, which is left once it has
  // begun (ties can follow each other for minutes).
  const int leaveAfter = game->UsesRangeBehaviour() ? 3 : 30;
  while (harness.shotsPlayed < leaveAfter && harness.Pump(1) == 1) {
  }
  if (harness.shotsPlayed >= leaveAfter) PostGolfMessage(kGolfQuitGame, 0);
  harness.Pump(200000);
  SetModalIdleStep(nullptr);
  EXPECT_GE(harness.shotsPlayed, 3);
  for (const std::string &name : NotBuiltLog()) ADD_FAILURE() << name << " reached the not-built log";
}

TEST_F(ProgramRound, TheRangeReachesNothingUnbuilt) { PlayWithNothingUnbuilt(harness_, 11, 1); }
TEST_F(ProgramRound, ASkinsHoleReachesNothingUnbuilt) { PlayWithNothingUnbuilt(harness_, 3, 3); }
TEST_F(ProgramRound, AShootoutHoleReachesNothingUnbuilt) { PlayWithNothingUnbuilt(harness_, 4, 3); }


// ---- the modes' banners, the range's balls, the golfer's swing and face ------------------------------

// Pictures made here are looked at before they become the reference:
// QRL_UPDATE_REFERENCES=1 build-test/tests/test_foundation_round --gtest_filter='ModesThroughTheProgram.*'
void ExpectRoundPicture(const testsupport::RgbImage &picture, const std::string &name) {
  const auto match = testsupport::MatchReference(picture, std::string(QRL_SOURCE_DIR) + "/tests/foundation/" + name, 40.0,
                                                 (fs::temp_directory_path() / ("failed_" + name)).string());
  EXPECT_TRUE(match.matched) << name << ": " << match.message;
}

class ModesThroughTheProgram : public ProgramRound {
 protected:
  // A game of the mode on the sample course's first hole with `players`
  // people (A, B, C, D), started through the program up to its first turn,
  // which waits for the person on it.
  GameModeBase *StartMode(uint32_t mode, int players) {
    // The same conditions and purse whatever ran before.
    gRandomIndex = 61;
    gRandomIndexB = 7;
    if (!CreateGameForMode(mode)) return nullptr;
    GameModeBase *game = gCurrentGame;
    for (int seat = 0; seat < players; ++seat) {
      GolferRecord &r = game->playerGroup->players[seat]->record;
      r.flags |= kGolferInUse | kGolferSelected;
      std::snprintf(r.name, sizeof r.name, "%s", kNames[seat]);
      r.golferIndex = 7 + static_cast<uint32_t>(seat);
      r.clubBag = kRosterClubBag;
    }
    CourseSelection &cs = game->courseSelection;
    if (!cs.SetCurrentCourse(0, "HARROW")) return nullptr;
    cs.firstHole = cs.currentHole = 0;
    cs.currentRound = 0;
    cs.holeCount = kScoreHoles;
    cs.roundCount = 1;
    harness_.scriptedSwings = harness_.standInShots = false;
    // The player closes each board the game shows (its standings at the
    // start and the end).
    SetModalIdleStep([] {
      if (auto *board = dynamic_cast<ZelDialog *>(gCurrentScreen); board && !board->Done()) board->EndDialog(1);
      return 0;
    });
    game->StartGame();
    harness_.Pump(200000);
    return GameShown() ? game : nullptr;
  }
  // Each seat's ball holed on the green in its strokes; the last seat is
  // the one whose putt just dropped.
  static void HoleOut(GameModeBase *game, std::initializer_list<uint32_t> strokes) {
    const CourseSelection &cs = game->courseSelection;
    Vec3 pin{};
    game->GetPinPosition(&pin);
    int seat = 0;
    for (const uint32_t n : strokes) {
      GolfPlayer *p = game->playerGroup->players[seat++];
      p->record.SetHoleStrokes(cs.currentRound, cs.currentHole, n, 1);
      BallState &ball = p->record.ballAnim.ball;
      ball.position = pin;
      ball.surfaceType = kSurfGreen >> 4;
      ball.inCup = 1;
      SetCurrentPlayer(p);
    }
  }
  void EndGame() {
    PostGolfMessage(kGolfQuitGame, 0);
    harness_.Pump(200000);
    SetModalIdleStep(nullptr);
  }
  static constexpr const char *kNames[kGroupPlayers] = {"Ann", "Bea", "Cid", "Dot"};
};

std::vector<std::string> Banners() { return {gShotBanners, gShotBanners + gShotBannerCount}; }

// A skins hole won with two skins carried over names the three skins and
// what they are worth, as the standings write money; the shoot-out's hole
// names the golfer it puts out. The banners are written by the after-shot
// the program installs, over the hole as the player sees it.
TEST_F(ModesThroughTheProgram, TheSkinsAndShootoutBannersSayWhatTheHoleDecided) {
  SetLanguage(1);
  {
    GameModeBase *game = StartMode(3, 2);
    ASSERT_NE(game, nullptr);
    auto *skins = dynamic_cast<SkinsGame *>(game);
    ASSERT_NE(skins, nullptr);
    // The first two holes were halved: the third carries three skins.
    game->courseSelection.currentHole = 2;
    skins->holesPlayed = 2;
    skins->skinsInPot = 3;
    HoleOut(game, {5, 3});
    int32_t purse = 0;
    if (const auto *card = static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard))) {
      for (int h = 0; h < 3; ++h) purse += card->skinsPurse[skins->purseRow][h];
      JW_MemUnlockHandle(gScorecard);
    }
    ASSERT_GT(purse, 0) << "the sample course's card has a skins purse";
    char money[32], won[kBannerTextSize];
    FormatPlayerScoreLine(purse, money, sizeof money);
    FormatSkinsBanner(won, sizeof won, false, "Bea", 3);
    gAfterShotSeams.writeBanners();
    ASSERT_FALSE(Banners().empty());
    EXPECT_EQ(Banners().back(), std::string(won) + money);
    EXPECT_NE(Banners().back().find(" 3 "), std::string::npos) << Banners().back();
    ExpectRoundPicture(DisplayPicture(), "round_banner_skins.png");
    EndGame();
  }
  {
    GameModeBase *game = StartMode(4, 4);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(dynamic_cast<ShootoutGame *>(game), nullptr);
    // Dot's six is the worst alone: she goes out.
    HoleOut(game, {3, 4, 4, 6});
    ASSERT_NE(gIsEliminatedStr, nullptr);
    gAfterShotSeams.writeBanners();
    ASSERT_FALSE(Banners().empty());
    EXPECT_EQ(Banners().back(), std::string("Dot ") + gIsEliminatedStr);
    ExpectRoundPicture(DisplayPicture(), "round_banner_shootout.png");
    EndGame();
  }
}

// Three balls hit on the range rest where they came down: each time the
// range's view is drawn, the program draws them, oldest first, each at its
// rest point, where the view's picture shows each, and nothing it reaches
// is missing.
std::vector<Vec3> gMarksDrawn;
void (*gProgramDrawMarks)(ViewProjection *, uint32_t, const ShotMark *, uint32_t) = nullptr;

TEST_F(ModesThroughTheProgram, TheRangesViewDrawsItsRestingBalls) {
  ASSERT_TRUE(CreateGameForMode(11));
  auto *range = static_cast<DrivingRangeGame *>(gCurrentGame);
  range->rangeKind = 0;
  GolferRecord &r = range->playerGroup->players[0]->record;
  r.flags |= kGolferInUse | kGolferSelected;
  std::snprintf(r.name, sizeof r.name, "%s", "Ann");
  harness_.scriptedSwings = harness_.standInShots = false;
  range->StartGame();
  harness_.Pump(200000);
  ASSERT_TRUE(GameShown());
  ASSERT_NE(gCurrentPlayer, nullptr);

  // Balls at rest a few yards down the range, toward the target and either
  // side of it.
  const Vec3 tee = gCurrentPlayer->record.ballAnim.ball.position;
  Vec3 pin{};
  range->GetPinPosition(&pin);
  const struct {
    float along, across;  // yards
  } rests[] = {{2.5f, 0.0f}, {3.5f, -0.8f}, {4.5f, 1.0f}};
  std::vector<Vec3> placed;
  for (const auto &rest : rests) {
    BallState ball = gCurrentPlayer->record.ballAnim.ball;
    const float length = std::hypot(pin.x - tee.x, pin.y - tee.y);
    ASSERT_GT(length, 30.0f);
    const float dx = (pin.x - tee.x) / length, dy = (pin.y - tee.y) / length;
    Vec3 at{tee.x + dx * rest.along - dy * rest.across, tee.y + dy * rest.along + dx * rest.across, 0.0f};
    at.z = TerrainHeightAt(at.x, at.y);
    ball.SetPosition(at);
    reinterpret_cast<uint8_t *>(&ball)[3] = 1;  // at rest
    ball.inCup = 0;
    range->AddShotMark(ball);
    placed.push_back(at);
  }
  gProgramDrawMarks = gModeServices.drawBallMarks;
  ASSERT_NE(gProgramDrawMarks, nullptr);
  gMarksDrawn.clear();
  gModeServices.drawBallMarks = [](ViewProjection *view, uint32_t mode3D, const ShotMark *marks, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) gMarksDrawn.push_back({marks[i].position[0], marks[i].position[1], marks[i].position[2]});
    gProgramDrawMarks(view, mode3D, marks, count);
  };
  ClearNotBuiltLog();
  // The program makes the sprites' scratch shapes as it starts, once its
  // display is open (a sprite drawn against the scene's depth goes through
  // them): without them no resting ball reached the picture.
  BrushInitScratch();
  const int16_t error = RenderMainView(false, true);
  gModeServices.drawBallMarks = gProgramDrawMarks;
  const WINDOW *work = gPageWorlds[gWorkPage].window;
  ASSERT_NE(work, nullptr);
  const testsupport::RgbImage picture =
      testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(work->pixels), work->width, work->height, work->pitch / 2);
  BrushFreeScratch();
  ASSERT_EQ(error, 0);
  // Each ball is in the view's picture: white pixels at its rest point, and
  // none in the range's grass round it.
  for (size_t k = 0; k < placed.size(); ++k) {
    ViewPixel at{};
    ASSERT_GT(ViewWorldToScreen(&gMainView, placed[k], at), 0.0f) << k;
    int ball = 0, round = 0;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx) {
        const int x = int(at.x) + dx, y = int(at.y) + dy;
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
        const uint8_t *p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
        const bool white = p[0] > 150 && p[1] > 150 && p[2] > 150;
        (std::abs(dx) <= 3 && std::abs(dy) <= 3 ? ball : round) += white;
      }
    EXPECT_GE(ball, 3) << "ball " << k << " at " << at.x << "," << at.y;
    EXPECT_EQ(round, 0) << "ball " << k;
  }
  for (const std::string &name : NotBuiltLog()) ADD_FAILURE() << name << " reached the not-built log";
  ASSERT_EQ(gMarksDrawn.size(), placed.size());
  for (size_t k = 0; k < placed.size(); ++k) {
    EXPECT_FLOAT_EQ(gMarksDrawn[k].x, placed[k].x) << k;
    EXPECT_FLOAT_EQ(gMarksDrawn[k].y, placed[k].y) << k;
  }
  EndGame();
}

// A golfer of level 3 swings with the error his table draws: the meter asks
// for it once a swing, before the needle moves, and the targets it swings
// at are the set-up's with the errors the random table's bytes give.
struct SwingErrorSeen {
  float before[3], after[3];
  uint8_t cursor, cursorAfter;
  int32_t club;
  int swingState;
};
std::vector<SwingErrorSeen> gSwingErrors;
void (*gProgramSwingError)(GolfPlayer *) = nullptr;

TEST_F(ModesThroughTheProgram, ALevelThreeGolfersSwingCarriesTheErrorsOfItsTable) {
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  GolfPlayer *p = game->playerGroup->players[0];
  p->record.level = kComputerGolferLevel;
  p->record.flags |= kGolferSelected;
  p->record.flags &= ~kGolferRoster;  // its power error may go either way
  gProgramSwingError = gSwingMeterSeams.computerSwingError;
  ASSERT_NE(gProgramSwingError, nullptr);
  gSwingErrors.clear();
  gSwingMeterSeams.computerSwingError = [](GolfPlayer *player) {
    SwingErrorSeen s{};
    const PowerMeter &v = gPowerMeter;
    gShotDifficulty = 15;  // the hardest shot: every draw counts
    s.before[0] = v.targetPower, s.before[1] = v.sideSpinSetting, s.before[2] = v.backSpinSetting;
    s.cursor = gRandomIndex;
    s.club = player->record.club;
    s.swingState = v.swingState;
    gProgramSwingError(player);
    s.after[0] = v.targetPower, s.after[1] = v.sideSpinSetting, s.after[2] = v.backSpinSetting;
    s.cursorAfter = gRandomIndex;
    gSwingErrors.push_back(s);
  };
  game->StartGame();
  while (harness_.swingsRun < 2 && harness_.Pump(1) == 1) {
  }
  gSwingMeterSeams.computerSwingError = gProgramSwingError;
  ASSERT_GE(harness_.swingsRun, 2);
  EXPECT_EQ(gSwingErrors.size(), static_cast<size_t>(harness_.swingsRun));
  const uint8_t cursor = gRandomIndex;
  const int32_t difficulty = gShotDifficulty;
  for (const SwingErrorSeen &s : gSwingErrors) {
    EXPECT_EQ(s.swingState, 0) << "asked before the meter starts";
    float want[3] = {s.before[0], s.before[1], s.before[2]};
    gRandomIndex = s.cursor;
    gShotDifficulty = 15;
    ShotEvaluator::RateResult(s.club, &want[0], &want[1], &want[2]);
    EXPECT_EQ(gRandomIndex, s.cursorAfter);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(s.after[k], want[k]) << k;
    EXPECT_TRUE(s.after[0] != s.before[0] || s.after[1] != s.before[1] || s.after[2] != s.before[2])
        << "the swing carries an error";
  }
  gRandomIndex = cursor;
  gShotDifficulty = difficulty;
}

// The mouse swing reads the frame the golfer's swing shows against the
// frame at which it strikes, as the program answers them: the player's
// swing in the main view, at every step of the backswing.
struct SwingFrameSeen {
  bool answered;
  int32_t frame, mark;
};
std::vector<SwingFrameSeen> gSwingFrames;
bool (*gProgramSwingFrame)(int32_t *, int32_t *) = nullptr;

TEST_F(ModesThroughTheProgram, TheMouseSwingReadsTheGolfersFrameAgainstItsStrikeFrame) {
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  harness_.swingKind = SwingKind::kMouseStroke;
  gProgramSwingFrame = gSwingMeterSeams.golferSwingFrame;
  ASSERT_NE(gProgramSwingFrame, nullptr);
  gSwingFrames.clear();
  gSwingMeterSeams.golferSwingFrame = [](int32_t *frame, int32_t *mark) {
    SwingFrameSeen s{};
    s.answered = gProgramSwingFrame(frame, mark);
    s.frame = *frame, s.mark = *mark;
    gSwingFrames.push_back(s);
    return s.answered;
  };
  game->StartGame();
  while (harness_.swingsRun < 1 && harness_.Pump(1) == 1) {
  }
  gSwingMeterSeams.golferSwingFrame = gProgramSwingFrame;
  ASSERT_EQ(harness_.swingsRun, 1);
  ASSERT_FALSE(gSwingFrames.empty()) << "the mouse swing read no frame";
  // The harness's golfer is drawn by nobody: his swing has no images, so
  // the program answers nothing and the needle alone finds the top.
  for (const SwingFrameSeen &s : gSwingFrames) {
    EXPECT_FALSE(s.answered);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.mark, 0x7FFFFFFF);
  }
  // A swing with its images: the frame it shows against its strike frame,
  // before the top and at it.
  GolfPlayer *p = gCurrentPlayer;
  ASSERT_NE(p, nullptr);
  GolferSwingAnim swing;
  ShapeFile images;
  swing.bank = &images;
  swing.OverlayAnim::frameCount = 60;
  swing.impactFrame = 31;
  swing.frame = 12;
  GolferAnim *held = p->record.golferAnim[0];
  p->record.golferAnim[0] = &swing;
  int32_t frame = 0, mark = 0x7FFFFFFF;
  EXPECT_TRUE(gSwingMeterSeams.golferSwingFrame(&frame, &mark));
  EXPECT_EQ(frame, 12);
  EXPECT_EQ(mark, 31);
  swing.frame = 31;
  EXPECT_TRUE(gSwingMeterSeams.golferSwingFrame(&frame, &mark));
  EXPECT_GE(frame, mark) << "the top of the backswing";
  p->record.golferAnim[0] = held;
  swing.bank = nullptr;
}

// The featured golfer's face on the hole panel follows the safe and
// aggressive buttons: his safe face, his aggressive face, and his usual
// one again once the choice is cleared.
TEST_F(ModesThroughTheProgram, TheFeaturedGolfersFaceFollowsTheSafeAndAggressiveButtons) {
  HarnessMode *game = harness_.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  GolfPlayer *p = game->playerGroup->players[0];
  p->record.golferIndex = 15;
  p->record.flags |= kGolferSelected;
  harness_.scriptedSwings = harness_.standInShots = false;
  game->StartGame();
  harness_.Pump(200000);
  ASSERT_TRUE(GameShown());
  ASSERT_NE(gHoleInfoPanel, nullptr);
  const auto face = [p](int form) {
    char name[kInfoTextBytes];
    HolePortraitName(name, sizeof name, p->record.name, sizeof p->record.name, p->record.golferIndex,
                     UserPictureExists(p->record.name) != 0, form);
    return std::string(name);
  };
  ASSERT_NE(face(2), face(1));
  ASSERT_TRUE(PressAggrSafe(0)) << "the safe button takes the press";
  EXPECT_EQ(std::string(gHoleInfoPanel->portraitNames[0]), face(2));
  ASSERT_TRUE(PressAggrSafe(1)) << "the aggressive button takes the press";
  EXPECT_EQ(std::string(gHoleInfoPanel->portraitNames[0]), face(3));
  ResetAggrSafeChoice();
  EXPECT_EQ(std::string(gHoleInfoPanel->portraitNames[0]), face(1));
}

}  // namespace

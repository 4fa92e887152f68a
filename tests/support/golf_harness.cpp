#include "support/golf_harness.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/physics/club_tables.h"
#include "course/physics/wind.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/records/golfer_roster.h"
#include "gfx/shapes/brush.h"
#include "hud/game_view.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/replay_bar.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "platform/winmsg.h"
#include "scene/anims/ball_anim.h"
#include "scene/cameras/camera_mover.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/rand.h"

GolfHarness *GolfHarness::current = nullptr;

// ---- the test mode -------------------------------------------------------------------------------

bool HarnessMode::GetNextHole(uint16_t *round, uint16_t *hole) {
  if (*hole + 1 >= courseSelection.firstHole + holes_) return false;
  ++*hole;
  (void)round;
  return true;
}

void HarnessMode::OnRoundEnd() {
  ++roundEnds;
  PostGolfMessage(kGolfEndGame, 0);
}

void HarnessMode::ShowStandings() {
  ++standings;
  GameModeBase::ShowStandings();
}

void HarnessMode::PrepareGame() {
  GameModeBase::PrepareGame();
  // The player who opens the game has taken his turn in the queue.
  const uint16_t first = courseSelection.currentPlayer;
  const uint16_t position = playerGroup->FindOrderPosition(first);
  if (position < kGroupPlayers && playerGroup->turnQueue[position] == first)
    playerGroup->turnQueue[position] = kEmptyOrderEntry;
  courseSelection.SetCurrentPlayerIndex(first);
}

// ---- the harness -----------------------------------------------------------------------------------

GolfHarness::GolfHarness() {
  PLAT_ForceHeadless(true);
  PLAT_ResetWindowsForTest();
  clock_.now = [] {
    if (!current) return 0u;
    // Only the swing's own reads move its clock (a window thread may read it too).
    if (current->swinging_ && std::this_thread::get_id() == current->swingThread_) current->DriveSwing();
    return current->clock.load();
  };
  clock_.sleep = [](uint32_t ms) {
    if (current) current->clock += ms;
  };
  PLAT_SetTestClock(&clock_);
  PLAT_SetMessageBoxHook([](const char *text, const char *, uint32_t) {
    if (current) current->boxes.emplace_back(text ? text : "");
    return PLAT_IDOK;
  });
  PLAT_RegisterClass("QWindow", MainWndProc, 0);
  gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", "harness", WS_POPUP, 0, 0, 10, 10, 0);
  current = this;
  gGolfFlowService = &GolfHarness::Service;
  gGolfState = 0;
  gEndingGame = 0;
  gViewOffsetsSet = 0;
  gLastShotView = nullptr;
  // The end-of-round score screen is left at once, as its player leaves it.
  gModeServices.showScoreScreen = [](uint32_t) {
    if (current) ++current->scoreScreens;
    PostGolfMessage(gCurrentGame && gCurrentGame->gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
  };
}

void GolfHarness::UseSampleCourses() {
  SetUpDataFolders();
  BuildCourseCatalogue();
  InitBuiltInGolfers();  // the golfers' swing images
  InstallGameModeLinks();
  InstallPlayerServices();
  savedShotServices_ = gShotServices;
  // The program's own shot hooks (the replay buffer records the flight)
  // and after-shot handling; nobody clicks during a flight, and the
  // after-shot's pauses run on the test clock.
  savedAfterShotSeams_ = gAfterShotSeams;
  savedSwingHooks_ = testsupport::SavedSwingHooks{};
  InstallShotServices();
  gAfterShotSeams.waitForClick = [] { return current && current->clickDuringFlight; };
  gAfterShotSeams.pause = [](uint32_t ms) {
    if (current) current->clock += ms;
  };
  // Without a menu on the screen its countdown runs out at once: the
  // default choice is sent as the menu sends it.
  gAfterShotSeams.startCountdown = [](uint32_t tick) {
    if (ReplayBar *bar = TheReplayBar()) {
      bar->StartCountdown(tick);
      return;
    }
    const AfterShotItems &items = gLastAfterShotItems;
    if (items.on[kItemContinue])
      ChooseContinue();
    else if (items.on[kItemDrop])
      ChooseDrop();
    else if (items.on[kItemStrokeAndDistance])
      ChooseStrokeAndDistance();
  };
  // Every shot goes through the program's shot cameras; the harness counts.
  static int (*start)(int) = nullptr;
  static void (*begin)() = nullptr;
  static void (*finish)() = nullptr;
  start = gShotServices.startShotCamera;
  begin = gShotServices.beginMover;
  finish = gShotServices.finishMover;
  gShotServices.startShotCamera = [](int kind) {
    if (current) ++current->cameraStarts;
    return start(kind);
  };
  gShotServices.beginMover = [] {
    if (current) ++current->moverBegins;
    begin();
  };
  gShotServices.finishMover = [] {
    if (current) ++current->moverFinishes;
    finish();
  };
  // While the application is active the shot plays back frame by frame
  // through the animation list (the ball's flight, the cameras): each frame
  // is 100 ms on the test clock.
  static bool (*runFrame)() = nullptr;
  runFrame = gShotServices.runAnimationFrame;
  gShotServices.runAnimationFrame = [] {
    const bool ran = runFrame && runFrame();
    if (ran && current) current->clock += 100;
    return ran;
  };
  realCourse = true;
  scriptedSwings = true;
}

namespace {

// Whatever is still queued goes, blocks with it.
void DropQueuedMessages() {
  PlatMsg m{};
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE))
    if (m.message == kGolfMessage && GolfMessageCarriesBlock(static_cast<uint32_t>(m.wParam) & 0xFFFFu))
      JW_MemFreePtr(reinterpret_cast<void *>(m.lParam));
}

}  // namespace

GolfHarness::~GolfHarness() {
  DropQueuedMessages();
  delete gCurrentGame;
  gCurrentGame = nullptr;
  SetCurrentPlayer(nullptr);
  // The golfer image cache the game's preparation made.
  JW_MemDisposeHandle(gGolferCache);
  gGolferCache = 0;
  gGolfFlowService = nullptr;
  gModeServices = ModeServices{};
  ComputerGolfer::FreeGlobals();
  // A gusting wind carries its gusts into the next game: each harness game
  // starts from a still one, as the program does.
  FreeWind();
  delete meter_;
  meter_ = nullptr;
  if (realCourse) {
    // The round's end lets go of the shot cameras' chains, as the in-game
    // screen's teardown does.
    ResetCameraMovers();
    UnloadCourse();
    FreeHoleData();
    FreeCourseCatalogue();
    SetBallGameLink(nullptr);
    SetCourseLoadLink(nullptr);
    gShotServices = savedShotServices_;
    gAfterShotSeams = savedAfterShotSeams_;
    savedSwingHooks_.Restore();
    FreeBallImages();  // the swing's ball loaded them
    gCourseTeeLimit = 3;
  }
  current = nullptr;
  PLAT_SetMessageBoxHook(nullptr);
  PLAT_SetTestClock(nullptr);
  PLAT_ResetWindowsForTest();
  gQueueWindow = 0;
}

HarnessMode *GolfHarness::NewGame(int holes, int players) {
  DropQueuedMessages();
  trace.clear();
  delete gCurrentGame;
  SetCurrentPlayer(nullptr);
  auto *game = new HarnessMode(holes);
  for (int i = 0; i < players && i < kGroupPlayers; ++i) {
    GolferRecord &r = game->playerGroup->players[i]->record;
    r.flags |= kGolferInUse | kGolferSelected | kGolferRoster;
    r.name[0] = static_cast<char>('A' + i);
  }
  gCurrentGame = game;
  return game;
}

HarnessMode *GolfHarness::NewGameOnSampleHole(const char *course, int hole, int players) {
  HarnessMode *game = NewGame(1, players);
  const int32_t index = FindCourseByName(course);
  if (index == -1 || LoadCourseFiles(index, hole, false) != 0) return nullptr;
  for (int i = 0; i < players && i < kGroupPlayers; ++i) {
    GolfPlayer *p = game->playerGroup->players[i];
    p->record.golferIndex = 7 + static_cast<uint32_t>(i);
    SetCurrentPlayer(p);
    p->PlaceBallOnTee();
  }
  SetCurrentPlayer(game->playerGroup->players[0]);
  return game;
}

int GolfHarness::Pump(int limit) {
  int taken = 0;
  PlatMsg m{};
  while (taken < limit && PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    ++taken;
    if (m.message == WM_QUIT) break;
    if (m.hwnd == 0) m.hwnd = gQueueWindow;
    const bool golf = m.message == kGolfMessage;
    // A message from the network carries its sender above the id.
    const uint32_t id = static_cast<uint32_t>(m.wParam) & 0xFFFFu;
    if (golf) trace.push_back(id);
    PLAT_DispatchMessage(&m);
    if (golf && id == kGolfEndGame) break;
  }
  return taken;
}

int GolfHarness::QueuedGolfMessages() const {
  // Peeking without removing shows only the first: take them all and put
  // them back in order.
  std::vector<PlatMsg> held;
  PlatMsg m{};
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) held.push_back(m);
  int golf = 0;
  for (const PlatMsg &h : held) {
    if (h.message == kGolfMessage) ++golf;
    PLAT_PostMessage(h.hwnd, h.message, h.wParam, h.lParam);
  }
  return golf;
}

int GolfHarness::Count(FlowCall call) const {
  int n = 0;
  for (const FlowRecord &r : calls) n += r.call == call ? 1 : 0;
  return n;
}

intptr_t GolfHarness::Service(FlowCall call, intptr_t a, intptr_t b) {
  return current ? current->Answer(call, a, b) : 0;
}

intptr_t GolfHarness::Answer(FlowCall call, intptr_t a, intptr_t b) {
  calls.push_back({call, a, b});
  if (onCall) onCall(call);
  if (forward && std::find(forwarded.begin(), forwarded.end(), call) != forwarded.end()) return forward(call, a, b);
  switch (call) {
    case FlowCall::kLoadCourseFiles:
      if (failLoadOfHole != 0 && b == failLoadOfHole) return 7;
      if (realCourse) {
        const int16_t error = LoadCourseFiles(static_cast<int32_t>(a), static_cast<int32_t>(b), false);
        holeLoaded = error == 0;
        return error;
      }
      holeLoaded = true;
      return 0;
    case FlowCall::kLockRenderData:
      return renderDataMissing ? 4 : 0;
    case FlowCall::kFreeHoleData:
      holeLoaded = false;
      return realCourse ? FreeHoleData() : 0;
    case FlowCall::kUnloadCourse:
      return realCourse ? UnloadCourse() : 0;
    case FlowCall::kHoleLoaded:
      return holeLoaded ? 1 : 0;
    case FlowCall::kAttractDemoRunning:
      return attractDemo ? 1 : 0;
    case FlowCall::kHudExists:
      return hudExists ? 1 : 0;
    // On the sample courses the after-shot sequences are the program's.
    case FlowCall::kHoleOutSequence:
      if (realCourse) StartHoleOut();
      return 0;
    case FlowCall::kTakeBackShot:
      if (realCourse) RestoreStateBeforeShot();
      return 0;
    case FlowCall::kRetakeTwoStrokes:
      if (realCourse) ApplyTwoStrokeRetake();
      return 0;
    case FlowCall::kDropBall:
      if (realCourse) StartBallDrop();
      return 0;
    case FlowCall::kRetakeOneStroke:
      if (realCourse) ApplyOneStrokeRetake();
      return 0;
    case FlowCall::kPickUpBalls:
      if (realCourse) PickUpRemainingBalls(a != 0);
      return 0;
    case FlowCall::kResumeAfterShot:
      return realCourse ? ResumePlayAfterShot() : 0;
    case FlowCall::kClearReplayPending:
      ResetAfterShotForHole();
      return 0;
    case FlowCall::kInGameScreenCurrent:
      return inGameScreenCurrent ? 1 : 0;
    case FlowCall::kAddChatLine:
      chat.emplace_back(reinterpret_cast<const char *>(a));
      return 0;
    case FlowCall::kRestoreHighlightGame:
      return reinterpret_cast<intptr_t>(highlightReturn);
    case FlowCall::kPlayComputerShot:
      if (computerTurns && a) reinterpret_cast<GolfPlayer *>(a)->PlayComputerShot();
      return 0;
    case FlowCall::kBeginTurn: {
      if (scriptedSwings && gCurrentGame) {
        auto *player = reinterpret_cast<GolfPlayer *>(a);
        if (computerTurns && !(player->record.flags & kGolferSelected))
          PlayComputerStroke(player);
        else
          PlayScriptedSwing(player);
        return 0;
      }
      if (!standInShots || !gCurrentGame) return 0;
      auto *player = reinterpret_cast<GolfPlayer *>(a);
      const CourseSelection &cs = gCurrentGame->courseSelection;
      player->record.AddHoleStrokes(cs.currentRound, cs.currentHole, 1, 0);
      player->record.ballAnim.ball.inCup = 1;
      PostGolfMessage(kGolfAfterShotDone, 0);
      return 0;
    }
    default:
      return 0;
  }
}

// ---- the scripted swing ------------------------------------------------

namespace {

float DistanceXY(const Vec3 &a, const Vec3 &b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

// The swing a person makes, by script: the shot set up toward the pin (the
// set-up's launch holds the aim within the club's reach and gives the power
// that carries there), the meter's marks from the script, the shot
// computation, and 500 ms later the player's shot.
void GolfHarness::PlayScriptedSwing(GolfPlayer *player) {
  GolferRecord &r = player->record;
  BallState &ball = r.ballAnim.ball;
  shotStart_ = ball.position;
  Vec3 pin;
  gCurrentGame->GetPinPosition(&pin);
  if (nextAim) pin = *nextAim, nextAim.reset();
  // The shot set-up putts from the green and plays full shots elsewhere.
  const uint8_t lie = static_cast<uint8_t>(ball.surfaceType << 4);
  if (lie == kSurfGreen)
    r.SetShotType(kShotPutt);
  else if (r.shotType == kShotPutt || r.shotType == 0)
    r.SetShotType(kShotFull);
  player->SelectClubForShot(DistanceXY(shotStart_, pin), lie);
  gPowerMeter.swingState = 0;
  gPowerMeter.ResetShotValues();
  // The aim target sets the shot up toward the pin as at a person's turn;
  // the launch takes the power that carries to its aim point.
  player->PlaceAimTarget(pin);
  gAimTarget = gShotAimPoint;
  ball.Launch(0, 0, 0, 0.0f, 0.0f);
  const int roster = static_cast<int>(r.golferIndex);
  gPowerMeter.SetPower(ball.powerRatio, 0, roster);
  const ScriptedSwing swing = swingScript.empty() ? ScriptedSwing{} : swingScript[swingCursor++ % swingScript.size()];
  const int32_t mark = static_cast<int32_t>(static_cast<float>(gPowerMeter.targetPosition) * swing.power);
  wantMark_ = mark / kMeterStep * kMeterStep;
  wantDeviation_ = swing.deviation;
  // The person swings: the start press is held, and the meter's loop runs
  // the swing, the shot computation and, 500 ms later, the player's shot.
  if (!meter_) meter_ = new SwingMeter(nullptr);
  r.swingType = swingKind == SwingKind::kMouseStroke ? kMouseSwingType : 0;
  heldKey_ = swingKind == SwingKind::kLeftButton ? VK_LBUTTON : VK_SPACE;
  gPracticeSwing = 0;
  gSwingPressedEarly = 0;
  if (swingKind != SwingKind::kMouseStroke) PLAT_SetAsyncKeyState(heldKey_, true);
  held_ = swingKind != SwingKind::kMouseStroke;
  swingThread_ = std::this_thread::get_id();
  swinging_ = true;
  ++shotsPlayed;
  ++swingsRun;
  meter_->RunSwing();
  swinging_ = false;
  PLAT_SetAsyncKeyState(heldKey_, false);
}

void GolfHarness::DriveSwing() {
  const PowerMeter &v = gPowerMeter;
  const SwingMeter &m = *meter_;
  if (v.swingState == 0) return;  // the shot plays on the clock as it stands
  if (v.swingState == 5 && !held_) {
    lastPowerMark = v.powerMark;
    lastDeviation = v.deviation;
  }
  if (swingKind == SwingKind::kMouseStroke) {
    // Back to the right until the backswing counts, then a quick stroke to
    // the left; the pointer is re-centred after every read.
    const int32_t cx = gScreenWidth / 2, cy = gScreenHeight / 2;
    if (v.swingState == 1 && !m.backswingReached)
      PLAT_MovePointer(gLibraryWindow, cx + 12, cy);
    else if (!m.forwardRun)
      PLAT_MovePointer(gLibraryWindow, cx - 40, cy);
    ++clock;
    return;
  }
  if (held_) {  // let go at once
    PLAT_SetAsyncKeyState(heldKey_, false);
    held_ = false;
    ++clock;
    return;
  }
  const bool powerStop = v.swingState == 2 && m.position / kMeterStep * kMeterStep >= wantMark_;
  const bool accuracyStop = v.swingState == 4 && m.position <= wantDeviation_;
  if (powerStop || accuracyStop) {
    // The clock stands still for this read, so the stop lands where the
    // needle is now.
    PLAT_SetAsyncKeyState(heldKey_, true);
    held_ = true;
    return;
  }
  ++clock;
}

// A computer-controlled golfer's stroke: its turn has hit the plan into the
// ball's launch; the shot leaves when the turn's wait runs out.
void GolfHarness::PlayComputerStroke(GolfPlayer *player) {
  shotStart_ = player->record.ballAnim.ball.position;
  clock += static_cast<uint32_t>(kAutoShotSeconds) * 1000u;
  ++computerShots;
  ++shotsPlayed;
  player->PlayShot();
}

RemoteShotRecord StrokeAtLaunch(const BallState &ball) {
  RemoteShotRecord r;
  r.messageId = 0;
  const GolferRecord &golfer = gCurrentPlayer->record;
  if (gShotServices.mainViewEye) gShotServices.mainViewEye(r.eye, r.heading);
  r.club = static_cast<uint8_t>(golfer.club);
  r.fairwaySetting = golfer.fairwaySetting;
  r.greenSetting = golfer.greenSetting;
  r.windSetting = golfer.windSetting;
  r.lieSetting = golfer.lieSetting;
  r.ball = ball;
  r.windDirection = static_cast<uint32_t>(CurrentWindDirection());
  r.shotType = golfer.shotType;
  r.shotPower = gPowerMeter.swingPower;
  r.accuracyError = gPowerMeter.accuracyError;
  return r;
}

bool StartHoleAgainstRosterGolfer() {
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gRandomIndex = 61;
  gRandomIndexB = 7;
  if (!CreateGameForMode(0)) return false;
  GameModeBase *game = gCurrentGame;
  GolfPlayer *person = game->playerGroup->players[0];
  person->record.flags |= kGolferInUse | kGolferSelected;
  person->record.clubBag = kRosterClubBag;
  GolferRecord templ;
  CreateGolferFromRoster(9, 0, &templ);
  const bool seated = game->playerGroup->players[1]->InitFromGolfer(9, &templ) == 0;
  GolferRecord::Release(&templ);
  if (!seated) return false;
  game->playerGroup->players[1]->record.flags &= ~kGolferSelected;
  CourseSelection &cs = game->courseSelection;
  if (!cs.SetCurrentCourse(0, "HARROW")) return false;
  cs.firstHole = 0;
  cs.holeCount = 1;
  cs.roundCount = 1;
  cs.currentRound = 0;
  cs.currentHole = 0;
  game->StartGame();
  return true;
}

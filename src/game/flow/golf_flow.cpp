/*
 * Runs a round of golf as a chain of posted messages: each step does its work in
 * HandleGolfMessage, then posts the next, so the queue is served in between. A game goes from
 * start through hole preparation, loading and hole start to the turn messages. A finished shot
 * comes back through AdvanceTurn, which picks the next player, the next hole or the round's end.
 * Screen, sound, animation and course work goes out through GolfFlowCall to one installed service.
 * The steps share the current game, the current player and the globals below, and most rely on
 * gameActive being set.
 */
#include "game/flow/golf_flow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "course/course_graphics.h"
#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/flow_steps.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "hud/game_view.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"
#include "sys/trace_stage.h"
#include "sys/util/rand.h"

// Set while kGolfEndGame is being carried out, so that a second one arriving meanwhile does not
// release the game twice.
uint32_t gEndingGame = 0;
// 0 asks the next BeginPlayerTurn or SetupHoleView to set the view offsets. Steps that move the
// ball outside the normal turn order clear it.
uint32_t gViewOffsetsSet = 0;
// Written by BeginPlayerTurn before the seat changes and read by PresentTurn, which flies the view
// over only when another player takes the turn.
uint32_t gPlayerChanged = 0;
// 1 from PostShotDone until the dispatcher takes kGolfShotDone. A game's start and end clear it
// too, so none is left over from an earlier game.
uint32_t gShotDonePending = 0;
// The view a fly-over to the next player starts from. PresentTurn uses it for one turn and then
// clears it.
const ViewProjection *gLastShotView = nullptr;
GolfFlowService gGolfFlowService = nullptr;

namespace {

// Surface values keep their class above the low four bits, hence the shift. The ball's surfaceType
// and the surface under the eye are compared with these classes, not with the unshifted values.
constexpr uint8_t kTeeClass = kSurfTee >> 4;
constexpr uint8_t kGreenClass = kSurfGreen >> 4;
constexpr uint8_t kFringeClass = kSurfFringe >> 4;
// Bits 0 to 20, one for each of 21 clubs.
constexpr uint32_t kAllClubs = 0x1FFFFF;
constexpr uint16_t kTeamCupMode = 15;
constexpr uint16_t kTournamentMode = 2;
constexpr uint16_t kPracticeMode = 1;
constexpr uint16_t kVornMode = 7;
// The queue range 0x715 clears: every message of ours still waiting.
constexpr uint32_t kPurgeFirst = 0x400;
constexpr uint32_t kPurgeLast = 0x83FF;
// The time the other machines get to take this machine's leaving.
constexpr uint32_t kLeaveGraceMs = 2000;

using F = FlowCall;

// Shorthand for GolfFlowCall: arguments a call does not need default to 0, and Ptr passes an
// object's address through the integer arguments.
intptr_t Call(F call, intptr_t a = 0, intptr_t b = 0) { return GolfFlowCall(call, a, b); }
intptr_t Ptr(const void *p) { return reinterpret_cast<intptr_t>(p); }

bool Active(const GolfPlayer *p) { return InUse(p) && !(p->record.flags & kGolferOutOfPlay); }

// The player who takes the turn chosen for a seat: the seat's own, unless
// the mode (a pair playing one ball) says otherwise.
uint16_t TurnShooter(GameModeBase &game, uint16_t seat, uint32_t fromLie) {
  // The result is used as a seat index for SetCurrentPlayerIndex. The fromLie value is 1 after a
  // finished hole, otherwise the chosen player's aimAtHoleTarget.
  return game.turnShooterFor ? game.turnShooterFor(game, seat, fromLie) : seat;
}

// Calls fn with the seat number and player of each seat in play. A null group calls nothing, so
// callers need no check of their own.
template <typename Fn>
void ForEachActive(const PlayerGroup *group, Fn fn) {
  if (!group) return;
  for (int i = 0; i < kGroupPlayers; ++i)
    if (Active(group->players[i])) fn(i, group->players[i]);
}

// 0 reports nothing. Callers carry on after the report, so this is for failures the flow can
// outlive.
void ReportNotFatal(intptr_t error) {
  if (error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
}

// The message value is a pointer only for the ids GolfMessageCarriesBlock lists. For others it is
// a plain number, such as a pin cell, and must not be freed.
void FreeBlock(uint32_t id, intptr_t value) {
  if (value != 0 && GolfMessageCarriesBlock(id)) JW_MemFreePtr(reinterpret_cast<void *>(value));
}

void DebugText(const char *format, uint32_t value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  DebugOutputText(text);
}

// Removes every message of ours still queued; a golf message's block goes
// with it.
void PurgeQueuedMessages() {
  // The golf message id is the low 16 bits of wParam. Other messages in the range are removed
  // without touching their lParam.
  PlatMsg m{};
  while (PLAT_PeekMessage(&m, gQueueWindow, kPurgeFirst, kPurgeLast, PM_REMOVE))
    if (m.message == kGolfMessage) FreeBlock(static_cast<uint32_t>(m.wParam) & 0xFFFFu, m.lParam);
}

// The chat text of a 0x703 block: at most 80 bytes from byte 12 and never
// past the block's end; always terminated.
void CopyChatText(const void *block, char (&out)[kChatTextMax + 1]) {
  out[0] = '\0';
  // The early return keeps the subtraction below from wrapping round. With the text at byte 12, a
  // block of 20 bytes offers 8 bytes of text and one of 200 bytes offers the full 80. A terminator
  // found earlier ends the copy there.
  const uint32_t size = JW_MemGetPtrSize(block);
  if (size <= kChatTextOffset) return;
  const size_t n = std::min<size_t>(kChatTextMax, size - kChatTextOffset);
  const char *text = static_cast<const char *>(block) + kChatTextOffset;
  const size_t length = std::find(text, text + n, '\0') - text;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

// The flag goes up before the message is queued, so there is no moment when the message waits and
// the flag denies it.
void PostShotDone() {
  gShotDonePending = 1;
  PostGolfMessage(kGolfShotDone, 0);
}

// This list decides ownership for FreeBlock and for the queue purge. An id that carries a block
// but is absent here leaks it, and an id listed without a block would have its number freed as a
// pointer.
bool GolfMessageCarriesBlock(uint32_t id) {
  switch (id) {
    case kGolfChatLine:
    case kGolfRemoteShot:
    case kGolfSyncAck:
    case kGolfSyncRequest:
    case kGolfBallPosition:
    case kGolfRemoteBallDrop:
    case kGolfShotClockInfraction:
    case kGolfPing:
    case kGolfPingReply:
    case kGolfPlaceBall:
      return true;
    default:
      return false;
  }
}

// Without a service every call answers 0. Loading steps read that as no error, while questions
// such as kHoleLoaded read it as no, so the hole start stops there.
intptr_t GolfFlowCall(FlowCall call, intptr_t a, intptr_t b) {
  return gGolfFlowService ? gGolfFlowService(call, a, b) : 0;
}

// The names are indexed by the enum value and must stand in the order of FlowCall. The assertion
// checks only their number, so two swapped names would go unnoticed. A value past the end gives
// "?".
const char *FlowCallName(FlowCall call) {
  static constexpr const char *kNames[] = {
      "LockInput", "ShowCursor", "HideCursor", "CentreCursor", "KeyboardFilter", "Present",
      "SetGameDisplay", "FullRedrawNext", "ScreenUpdates", "CopyPageToBackground", "MarkScreenDirty",
      "PresentWholeScreen", "ClearPages", "RestartTimeout", "AttractDemoRunning", "DeleteFrontEndScreen",
      "CurrentScreenControls", "DetachScreen", "ReattachScreen", "MakeInGameScreenCurrent",
      "InGameScreenExists", "EnterInGameScreen", "InstallPalette", "TearDownInGameScreen",
      "MeterActive", "UpdateGolferInset", "BuildHoleMap", "AddChatLine", "StartShotClock",
      "HoleOutSequence", "TakeBackShot", "RetakeTwoStrokes", "DropBall", "RetakeOneStroke",
      "RestoreHudPage", "PickUpBalls", "ClearReplayPending", "StopReplayRecording", "ClearShotChoice",
      "FreeFontSet", "SuspendAnimations", "ResumeAnimations", "ClearAnimations",
      "RemoveFinishedAnimations", "MarkAnimationsDrawn", "ShutDownFlags", "DeleteShotSprites",
      "RestartBallCart", "AllocateTextures", "TextureReloadPending", "ClearTextureReload", "ResetRenderStates", "ReleaseTextures", "RenderMainView",
      "StartGrassOverlay", "ReleaseGrassOverlay", "ClearRenderCounters", "EndOpenFrame",
      "FreeScaledImages", "AllocSceneBuffers", "FreeSceneBuffers", "LockRenderData",
      "UnlockRenderData", "SetViewOffsets", "SurfaceUnderEye", "FlyOver", "HoleFlyOverValue",
      "RemoveBallAnim", "PrepareBallImages", "ResetGolferAnims", "DetachGolferAnims",
      "ResetGroupAnims", "HoleLoaded", "UnloadCourse", "FreeHoleData", "LoadCourseFiles",
      "PreloadCourse", "ClearPointEvents", "FreeWindObjects", "PlaceBallAtPosition",
      "StopAmbientLoops", "StartAmbientLoops", "ResetSoundLoadFailures", "CreateGameSounds",
      "FadeShotLoop", "FlushAnnouncer", "AnnounceHole", "AnnouncerPlaying", "HoleCommentary",
      "ClearAnnouncerHole", "BeginTurn", "PlayComputerShot", "VornHoleStart", "ClearCheckpoint",
      "CloseConnection", "NetConnectionType", "ExitGameToMenus", "ShowFrontEndAfterGame", "RestoreHighlightGame",
      "ReopenHighlights", "HudExists", "InGameScreenCurrent", "RefreshHoleInfo", "ResumeAfterShot"};
  static_assert(std::size(kNames) == static_cast<size_t>(FlowCall::kCount));
  const auto i = static_cast<size_t>(call);
  return i < std::size(kNames) ? kNames[i] : "?";
}

// The hole counts from 0 and the table lookup takes it plus one. A full turn is 65536, so an
// octant is 8192, negated and wrapped to 16 bits: octant 0 gives 0, 1 gives 57344 and 2 gives
// 49152.
uint32_t GetHoleWindDirection(int32_t courseIndex, int32_t hole) {
  const int32_t octant = GetHoleTableValue(courseIndex, hole + 1);
  return static_cast<uint16_t>(-8192 * octant);
}

// Works on a copy, so the caller's request stays as it was. A length of 0 seconds stands for the
// default of 1.5.
void FlyOverHole(const FlyOverRequest &request) {
  FlyOverRequest r = request;
  if (r.seconds == 0.0f) r.seconds = 1.5f;
  Call(F::kFlyOver, Ptr(&r));
}

// ---- the dispatcher ----------------------------------------------------------------------------

void GameModeBase::HandleGolfMessage(uint32_t id, intptr_t value) {
  // Highlight playback: only the retake leaves it, back to the game that
  // was current before; every other message (and its block) is dropped.
  if (highlightPlayback) {
    if (id != kGolfRetakeOneStroke) {
      FreeBlock(id, value);
      return;
    }
    ReleaseHoleData();
    gameActive = 0;
    // The current game is replaced before this object is deleted, so gCurrentGame never points at
    // freed memory. After the delete no member may be touched, which is why only service calls
    // follow before the return.
    GameModeBase *self = this;
    gCurrentGame = reinterpret_cast<GameModeBase *>(Call(F::kRestoreHighlightGame));
    delete self;
    Call(F::kLockInput, 0);
    Call(F::kReopenHighlights);
    return;
  }
  // A game that is not active drops its messages, so gameActive must be set before the first one
  // is posted, as StartGame does.
  if (!gameActive) {
    FreeBlock(id, value);
    return;
  }

  // The network handler sees each id first. When it answers true nothing below runs, so the block
  // of that message is not freed here.
  if (HandleNetworkGolfMessage(id, value)) return;

  GolfPlayer *const player = gCurrentPlayer;
  const bool network = IsNetworkGame() != 0;
  switch (id) {
    case kGolfGameStart:
      gGolfState = id;
      if (network) MarkNetworkGameBegun();
      gEndingGame = 0;
      gShotDonePending = 0;
      shotContext = 0;
      if (!network) {
        // A full turn is 65536, so any direction can come up. In a network game only the machine
        // whose turn it is draws one and sends it to all, which gives every machine the same wind.
        if (gameView) gameView->windDirection = Rand31() % 65536;
      } else if (IsLocalPlayersTurn() && gGameComm.sendToAll) {
        gGameComm.sendToAll(kGolfSetWindDirection, static_cast<uint32_t>(Rand31() % 65536));
      }
      if (CommManagerExists()) {
        gLocalNetId = LocalNetId();
        // The id goes into the local player's seat before the game players are made.
        if (playerGroup && localPlayer < kGroupPlayers) playerGroup->players[localPlayer]->netPlayerId = gLocalNetId;
        if (playerGroup) playerGroup->MakeGamePlayers();
      }
      Call(F::kDeleteFrontEndScreen);
      if (playerGroup)
        for (GolfPlayer *p : playerGroup->players)
          if (p) p->record.streakWord = 0;
      std::fill(std::begin(shotClockInfractions), std::end(shotClockInfractions), 0u);
      if (network) StartKeepAliveTimer();
      PostGolfMessage(kGolfPrepareHole, 0);
      return;

    case kGolfPrepareHole:
      gGolfState = id;
      BeforeHoleLoad();
      PostGolfMessage(kGolfLoadHole, 0);
      return;

    case kGolfLoadHole: {
      gGolfState = id;
      flyoverPlayer = nullptr;
      Call(F::kLockInput, 1);
      Call(F::kShowCursor);
      Call(F::kPresent);
      Call(F::kSetGameDisplay, 0, 2);
      Call(F::kCentreCursor);
      Call(F::kHideCursor);
      PickSkyChoice();
      // The hole is loaded only when the preload succeeded. The preload answers 0 at once on a
      // single machine.
      uint16_t error = PreloadNetworkCourse();
      if (error == 0) error = LoadHole();
      if (error != 0) {
        // Every machine ends the game when one cannot load the hole.
        if (network && gGameComm.sendToAll) gGameComm.sendToAll(kGolfHoleLoadFailed, gLocalNetId);
        PostGolfMessage(kGolfHoleLoadFailed, static_cast<intptr_t>(network ? gLocalNetId : localPlayer));
        return;
      }
      PrepareGame();
      // A single machine starts the hole directly. In a network game the machine whose turn it is
      // opens the barrier for the load, and the others watch for it instead of posting the start
      // themselves.
      if (!network) {
        PostGolfMessage(kGolfHoleStart, 0);
      } else if (IsLocalPlayersTurn()) {
        OpenBarrier(kGolfLoadHole);
      } else {
        WatchRemoteTurn();
        Call(F::kShowCursor);
        Call(F::kKeyboardFilter, 0);
      }
      return;
    }

    case kGolfHoleStart: {
      gGolfState = id;
      flyoverPlayer = nullptr;
      // Without a loaded hole nothing is posted, so the chain of messages stops here.
      if (!Call(F::kHoleLoaded)) return;
      Call(F::kFullRedrawNext);
      Call(F::kCurrentScreenControls, 0);
      if (!network) {
        // The hole's own table value replaces the random direction drawn at the game's start.
        // BeginPlayerTurn then lets it drift from turn to turn.
        if (gameView)
          gameView->windDirection =
              static_cast<int32_t>(GetHoleWindDirection(courseSelection.courseIndex, courseSelection.currentHole));
      } else if (IsLocalPlayersTurn() && gGameComm.sendToAll) {
        gGameComm.sendToAll(kGolfSetWindDirection,
                            GetHoleWindDirection(courseSelection.courseIndex, courseSelection.currentHole));
      }
      Call(F::kSuspendAnimations);
      Call(F::kScreenUpdates, 0);
      SetupHoleView();
      Call(F::kScreenUpdates, 1);
      const bool firstHole = courseSelection.currentHole == courseSelection.firstHole;
      // The first hole, a range game or a pending texture reload takes the other branch, which
      // clears the reload request and resets the render states. Later holes allocate with 1 and
      // leave the states alone.
      if (!firstHole && !IsRangeGame0() && !IsRangeGame1() && !IsRangeGame2() && !Call(F::kTextureReloadPending)) {
        Call(F::kAllocateTextures, 1);
      } else {
        Call(F::kClearTextureReload);
        Call(F::kAllocateTextures, 0);
        Call(F::kResetRenderStates);
      }
      RenderView(!IsPrefBit12Set());
      // The mode's own pin (the recorded professional's); a download given
      // up ends the game.
      if (fetchHolePin && !fetchHolePin(*this)) return;
      Call(F::kResumeAnimations);
      // The standings come up before play on the first hole of round 0, or of any round in mode 7,
      // but not in a playoff. Input is open while they are shown. No turn is posted in this
      // branch; the flow goes on with kGolfStandingsClosed.
      if (firstHole && (courseSelection.currentRound == 0 || GetGameMode(0) == kVornMode) && playoff == 0) {
        Call(F::kLockInput, 0);
        ShowStandings();
        Call(F::kLockInput, 1);
      } else {
        PostGolfMessage(kGolfShowTurn, 0);
      }
      return;
    }

    case kGolfHoleLoadFailed:
      gGolfState = id;
      PostGolfMessage(kGolfEndGame, 0);
      return;

    // The turn runs from kGolfShowTurn through this step and kGolfTurnReady to kGolfTurnBegin. On
    // one machine the middle steps only pass it on; they give the network handler, which sees each
    // id first, a place to hold the turn.
    case kGolfTurnSync:
      gGolfState = id;
      PostGolfMessage(kGolfTurnReady, 0);
      return;

    case kGolfShowTurn:
      Call(F::kResumeAnimations);
      gGolfState = id;
      Call(F::kCopyPageToBackground);
      if (IsNetworkGame() && !IsPrefBit12Set())
        Call(F::kPresentWholeScreen);
      else
        Call(F::kMarkScreenDirty);
      Call(F::kCurrentScreenControls, 0);
      Call(F::kKeyboardFilter, 1);
      Call(F::kUpdateGolferInset, Ptr(player));
      gameActive = 1;
      // flyoverPlayer remembers who last had this fly-over, so showing the same turn again does
      // not repeat it. A new hole sets it back to null.
      if (IsPrefBit12Set() && player && player != flyoverPlayer && player->aimAtHoleTarget &&
          Call(F::kHoleFlyOverValue) != 0) {
        FlyOverRequest r;
        r.seconds = 2.0f;
        r.follow = 1;
        r.fullPageTarget = 1;
        FlyOverHole(r);
        flyoverPlayer = player;
      }
      Call(F::kMeterActive, 0);
      Call(F::kRestartBallCart);
      // A value of kRedrawTurnOnly paints the turn again without restarting the steps that lead to
      // kGolfTurnBegin.
      if (value != kRedrawTurnOnly) PostGolfMessage(kGolfTurnSync, 0);
      Call(F::kFadeShotLoop);
      Call(F::kStartAmbientLoops);
      return;

    case kGolfTurnReady:
      gGolfState = id;
      PostGolfMessage(kGolfTurnBegin, 0);
      return;

    case kGolfTurnBegin: {
      gGolfState = id;
      const bool attract = Call(F::kAttractDemoRunning) != 0;
      // Input stays locked while the turn is set up and is opened again at the end of this step.
      // The attract demo is left unlocked throughout and gets no meter.
      Call(F::kLockInput, attract ? 0 : 1);
      Call(F::kCurrentScreenControls, 1);
      if (!attract) Call(F::kMeterActive, 1);
      Call(F::kEnterInGameScreen);
      Call(F::kPresent);
      Call(F::kFlushAnnouncer);
      const uint16_t mode = GetGameMode(0);
      const bool tournamentFamily = mode == 3 || mode == 2 || mode == 12 || mode == 14 || mode == 13 || mode == 6;
      // The introduction belongs to the event's very first tee shot: seat 0, ball on a tee, first
      // hole, round 0. A resumed game skips it.
      if (tournamentFamily && courseSelection.currentPlayer == 0 && player &&
          player->record.ballAnim.ball.surfaceType == kTeeClass &&
          courseSelection.currentHole == courseSelection.firstHole && courseSelection.currentRound == 0 &&
          resumedGame == 0)
        Call(F::kAnnounceHole);
      // Asked after the introduction may have begun, so the commentary does not talk over it.
      if (shotContext != 2 && shotContext != 3 && !Call(F::kAnnouncerPlaying)) Call(F::kHoleCommentary);
      if (player) Call(F::kBeginTurn, Ptr(player));
      Call(F::kLockInput, 0);
      Call(F::kStartShotClock);
      return;
    }

    case kGolfChatLine: {
      char text[kChatTextMax + 1];
      const void *block = reinterpret_cast<const void *>(value);
      // The text is copied to the stack because the block is freed before the line is added.
      CopyChatText(block, text);
      // The line is shown under the name of the machine it came from.
      uint32_t sender = 0;
      // A block shorter than 4 bytes holds no sender id, and the sender then stays 0.
      if (block && JW_MemGetPtrSize(block) >= 4) std::memcpy(&sender, block, 4);
      FreeBlock(id, value);
      Call(F::kAddChatLine, Ptr(text), static_cast<intptr_t>(sender));
      return;
    }

    case kGolfQuitGame:
      PostGolfMessage(kGolfEndGame, 0);
      return;

    case kGolfDebugStatus:
      DebugText("Current Status: %d", gGolfState);
      return;

    case kGolfHoleOut:
      Call(F::kHoleOutSequence);
      gViewOffsetsSet = 0;
      return;

    case kGolfShotDone:
      gShotDonePending = 0;
      Call(F::kMakeInGameScreenCurrent);
      Call(F::kCurrentScreenControls, 1);
      // Must stay the last step, since AdvanceTurn can delete the game object.
      AdvanceTurn();
      return;

    case kGolfNextHole: {
      gGolfState = id;
      // A ball position barrier still open is marked done and its timer stopped, so it does not
      // run on into the next hole's loading.
      if (network && gSyncState == kGolfBallPosition && !gSyncDone) {
        gSyncDone = 1;
        SyncBarrierTimer(0);
      }
      Call(F::kLockInput, 1);
      Call(F::kDetachScreen);
      const uint16_t error = LoadCurrentHole();
      Call(F::kReattachScreen);
      // courseSelection already names the new hole, so the load needs no arguments. A failed load
      // ends the game instead of starting the hole.
      PostGolfMessage(error == 0 ? kGolfHoleStart : kGolfEndGame, 0);
      return;
    }

    case kGolfRoundDone:
      gGolfState = id;
      if (IsNetworkGame() && Call(F::kNetConnectionType) == 0) LogGameEnd();
      FinishRound();
      return;

    case kGolfEndGame: {
      Call(F::kLockInput, 0);
      SetCurrentPlayer(nullptr);
      Call(F::kFreeWindObjects);
      // The three calls above run even for a repeated message; the release below does not.
      if (gEndingGame) return;
      gEndingGame = 1;
      gGolfState = id;
      SyncBarrierTimer(0);
      // Read before ReleaseHoleData, which clears gameActive. The choice of screen at the end
      // depends on the earlier value.
      const bool wasActive = gameActive != 0;
      if (wasActive) {
        // Only a value of 0 tells the other machines; any other value ends the game here without
        // the message and the two-second wait.
        if (network && value == 0 && CommManagerExists()) {
          // The others are told, and given the time to take it, before
          // this machine's connections go.
          Call(F::kShowCursor);
          Call(F::kKeyboardFilter, 0);
          if (gGameComm.sendToAll) gGameComm.sendToAll(kGolfPlayerLeft, gLocalNetId);
          PLAT_Sleep(kLeaveGraceMs);
        }
        ReleaseHoleData();
        Call(F::kCloseConnection);
        // Messages still queued refer to a game whose hole data is gone, so they are removed and
        // their blocks freed.
        PurgeQueuedMessages();
        Call(F::kKeyboardFilter, 1);
      }
      StopKeepAliveTimer();
      gWatchingRemoteTurn = 0;
      gShotDonePending = 0;
      // Cleared again so that the next game can be ended as well.
      gEndingGame = 0;
      if (GetGameMode(0) == kTeamCupMode)
        Call(F::kShowFrontEndAfterGame);
      else if (wasActive)
        Call(F::kExitGameToMenus);
      return;
    }

    case kGolfAfterShotDone:
      gGolfState = id;
      gViewOffsetsSet = 0;
      PostShotDone();
      return;

    case kGolfTakeBackShot:
      Call(F::kTakeBackShot);
      return;
    case kGolfRetakeTwoStrokes:
      Call(F::kRetakeTwoStrokes);
      return;
    case kGolfDropBall:
      Call(F::kDropBall);
      // The next BeginPlayerTurn sets the view offsets afresh for the ball's new place.
      gViewOffsetsSet = 0;
      return;
    case kGolfRetakeOneStroke:
      Call(F::kRetakeOneStroke);
      gViewOffsetsSet = 0;
      return;
    case kGolfPickUpBalls:
      Call(F::kRestoreHudPage);
      Call(F::kPickUpBalls, 0);
      return;

    case kGolfStandingsClosed:
      gGolfState = id;
      PostGolfMessage(kGolfResumeAfterStandings, 0);
      return;

    case kGolfResumeAfterStandings:
      ResumeAfterStandings();
      return;

    case kGolfDiscardCheckpoint:
      Call(F::kClearCheckpoint);
      return;

    case kGolfSkipHole: {
      gGolfState = id;
      flyoverPlayer = nullptr;
      // A ball not yet in the cup leaves the hole with 0 strokes recorded; a holed ball keeps its
      // score.
      if (player && player->record.ballAnim.ball.inCup == 0)
        player->record.SetHoleStrokes(courseSelection.currentRound, courseSelection.currentHole, 0, 0);
      uint32_t found = 0;
      StartNextHole(&found);
      // StartNextHole has already moved the selection on and, with autoAdvanceHole set, posted the
      // load. Without a next hole the game is released and left directly, not through
      // kGolfRoundDone.
      if (found) return;
      Call(F::kRestartTimeout);
      Call(F::kResumeAnimations);
      ReleaseHoleData();
      Call(F::kExitGameToMenus);
      return;
    }

    case kGolfMovePin:
      // A test tool: the pin of the current set moves to the cell.
      MoveGamePin(*this, static_cast<int32_t>(value));
      return;

    case kGolfPlaceBall: {
      // A test tool: x, y, z at byte 12 and the lie at byte 24.
      const auto *block = reinterpret_cast<const uint8_t *>(value);
      // Three floats from byte 12 end at byte 24 and the lie takes one more, so 25 bytes are the
      // least that hold both.
      if (player && block && JW_MemGetPtrSize(block) >= 25) {
        BallState &ball = player->record.ballAnim.ball;
        std::memcpy(&ball.position, block + 12, sizeof(float) * 3);
        ball.surfaceType = block[24];
        player->SyncPositionFromBall();
        RenderView(!IsPrefBit12Set());
      }
      FreeBlock(id, value);
      return;
    }

    case kGolfTimerId:
      // Window timers belong to the network game's keep-alive and barriers.
      return;

    default:
      // The network game's own ids land here on one machine.
      FreeBlock(id, value);
      DebugText("Unknown Golf Message: %d", id);
      return;
  }
}

// ---- the flow ---------------------------------------------------------------------------------

void GameModeBase::StartGame() {
  // Puts every player back into play, resets the group and posts the first message. It loads
  // nothing itself: the hole comes in later, through kGolfPrepareHole and kGolfLoadHole.
  Call(F::kShowCursor);
  Call(F::kKeyboardFilter, 0);
  Call(F::kResumeAnimations);
  PickSkyChoice();
  if (playerGroup) {
    playerGroup->ResetOrder();
    playerGroup->MakeGamePlayers();
    for (GolfPlayer *p : playerGroup->players)
      if (p) p->record.flags &= ~kGolferOutOfPlay;
    playerGroup->ResetForNewGame();
  }
  // Must precede the post below, because the dispatcher drops messages for an inactive game.
  gameActive = 1;
  CopyOptionsToPlayers();
  if (gCurrentPlayer) SetCurrentPlayer(gCurrentPlayer);
  if (GetGameMode(0) == kPracticeMode && playerGroup)
    for (GolfPlayer *p : playerGroup->players)
      if (p) p->SetMulliganMode(1);
  // The handler of 0x705 reads no block: none is made.
  PostGolfMessage(kGolfGameStart, 0);
}

// Hands the turn to a seat and has it presented. The outgoing player's animations are released and
// the change of player noted before the seat is set, because setting it changes gCurrentPlayer. On
// one machine the wind moves by -2048 to 2047 and wraps: 100 moved by -2048 becomes 63588.
void GameModeBase::BeginPlayerTurn(uint16_t index) {
  // Every turn is seen from the main view, whatever view filmed the last shot.
  if (gShotServices.returnToMainView) gShotServices.returnToMainView();
  if (gCurrentPlayer) ReportNotFatal(Call(F::kDetachGolferAnims, Ptr(gCurrentPlayer)));
  gPlayerChanged = courseSelection.currentPlayer != index ? 1 : 0;
  if (gPlayerChanged && gCurrentPlayer) Call(F::kResetGolferAnims, Ptr(gCurrentPlayer));
  courseSelection.SetCurrentPlayerIndex(index);
  GolfPlayer *const player = gCurrentPlayer;
  if (!gViewOffsetsSet) {
    gViewOffsetsSet = 1;
    Call(F::kSetViewOffsets, Ptr(player));
  }
  // At most 1/32 turn either way from the last turn's wind.
  if (gameView && !IsNetworkGame())
    gameView->windDirection = (gameView->windDirection + Rand31() % 4096 - 2048) & 0xFFFF;
  Call(F::kRemoveFinishedAnimations);
  // Stays true unless the golfer has kGolferSelected. For such a golfer a shotContext of 2 or 3
  // turns it off, and range behaviour keeps it on only when the player has changed.
  bool playComputerShot = true;
  if (player && (player->record.flags & kGolferSelected)) {
    if (shotContext == 2 || shotContext == 3)
      playComputerShot = false;
    else if (UsesRangeBehaviour())
      playComputerShot = gPlayerChanged != 0;
  }
  GameModeBase *game = gCurrentGame ? gCurrentGame : this;
  ReportNotFatal(game->PresentTurn(playComputerShot));
}

uint16_t GameModeBase::PresentTurn(bool playComputerShot) {
  Call(F::kShowCursor);
  Call(F::kKeyboardFilter, 0);
  const ViewProjection *lastShotView = gLastShotView;
  GolfPlayer *const player = gCurrentPlayer;
  if (playComputerShot && player) Call(F::kPlayComputerShot, Ptr(player));
  // Set before the view is rendered, so the frame drawn below can already take it into account. It
  // is only ever raised here, not lowered.
  if (player && (player->record.flags & kGolferSelected) && IsLocalPlayersTurn() && !player->onGreenView) {
    const intptr_t surface = Call(F::kSurfaceUnderEye);
    if (surface == kGreenClass || surface == kFringeClass) player->onGreenView = 1;
  }
  RenderView(!IsPrefBit12Set(), true);
  // The flight starts from the view that showed the last shot. It needs a change of player,
  // preference bit 12 and a shotContext of 0; otherwise the new view simply appears.
  if (lastShotView && gPlayerChanged && IsPrefBit12Set() && shotContext == 0) {
    FlyOverRequest r;
    r.from = lastShotView;
    r.fullPageTarget = player && player->aimAtHoleTarget ? 1 : 0;
    FlyOverHole(r);
  }
  gLastShotView = nullptr;
  PostGolfMessage(kGolfShowTurn, 0);
  return 0;
}

// Resets the round's sounds, then decides what comes next. The game may be deleted on return, so
// callers must not use it afterwards.
void GameModeBase::AdvanceTurn() {
  Call(F::kStopAmbientLoops);
  Call(F::kResetSoundLoadFailures);
  Call(F::kCreateGameSounds);
  AdvanceTurnKeepingSounds(*this);
}

// Decides in order: a highlight ends and its game is deleted; an unfinished hole with a player
// left to choose gets its next turn; anything else moves to the next hole or, with none left, to
// the round's end.
void AdvanceTurnKeepingSounds(GameModeBase &game) {
  if (game.highlightPlayback) {
    game.ReleaseHoleData();
    game.gameActive = 0;
    GameModeBase *self = &game;
    if (gCurrentGame == self) gCurrentGame = nullptr;
    Call(F::kReopenHighlights);
    delete self;
    return;
  }
  // The ball's final position reaches the player first, since the choice of the next player below
  // should see where the shot ended.
  if (gCurrentPlayer) gCurrentPlayer->SyncPositionFromBall();

  CourseSelection &cs = game.courseSelection;
  PlayerGroup *group = game.playerGroup;
  uint16_t leader = kNoPlayer;
  uint32_t halved = 0;
  const bool holeDone = game.IsHoleComplete(&leader, &halved, 1);
  if (holeDone) {
    // The finished hole's scores set the playing order, and the seat chosen here is already
    // current when the next hole begins.
    if (group) {
      group->OrderByScore();
      cs.SetCurrentPlayerIndex(TurnShooter(game, group->NextToPlay(), 1));
    }
  } else {
    uint16_t next = 0;
    // The index is checked against kNoPlayer before it is used on the players. When nobody can be
    // chosen, the code falls through to the next hole although this one is not complete.
    if (group && group->ChooseNextPlayerWithinLimit(&next) && next < kNoPlayer) {
      game.BeginPlayerTurn(TurnShooter(game, next, group->players[next]->aimAtHoleTarget));
      return;
    }
  }

  uint32_t found = 0;
  uint16_t error = 0;
  // In mode 2 an aborted game does not look for another hole. found then stays 0 and the round is
  // closed.
  if (game.GetGameMode(0) != kTournamentMode)
    error = game.StartNextHole(&found);
  else if (game.gameAborted == 0)
    game.StartNextHole(&found);
  if (game.playoff && holeDone && halved == 0) found = 0;  // a playoff hole won outright
  // After an error no round end is posted; the error is reported below instead.
  if (found == 0 && error == 0) {
    DebugOutputText("Game done.\n");
    PostGolfMessage(kGolfRoundDone, 0);
  }
  if (error != 0) JW_ReportError(static_cast<JW_Error>(error), true);
}

uint16_t GameModeBase::StartNextHole(uint32_t *found) {
  Call(F::kClearReplayPending);
  Call(F::kClearAnnouncerHole);
  Call(F::kClearAnimations);
  uint16_t round = courseSelection.currentRound;
  uint16_t hole = courseSelection.currentHole;
  // Works on copies of round and hole, so when there is no next hole the selection still names the
  // last one played.
  const bool next = GetNextHole(&round, &hole);
  if (found) *found = next ? 1 : 0;
  if (!next) {
    DebugOutputText("No more holes\n");
    return 0;
  }
  Call(F::kLockInput, 0);
  // Runs while the selection still names the finished hole and with input open, so whatever it
  // shows or records belongs to that hole. The new hole is stored only afterwards.
  OnHoleEnd();
  Call(F::kLockInput, 1);
  courseSelection.currentHole = hole;
  courseSelection.currentRound = round;
  // With autoAdvanceHole at 0 the selection has moved but nothing is posted; PostNextTurnMessage
  // can then ask for the load.
  if (autoAdvanceHole) PostGolfMessage(kGolfNextHole, 0);
  return 0;
}

void MoveGamePin(GameModeBase &game, int32_t cell) {
  // A set number of 4 or more falls back to set 0, which keeps the index within the four sets.
  const int set = game.courseSelection.pinSet < 4 ? game.courseSelection.pinSet : 0;
  gHolePinCells[set] = cell;
  game.RenderView(!GameModeBase::IsPrefBit12Set());
  Call(F::kPresent);
}

void GameModeBase::PostNextTurnMessage() {
  Call(F::kMarkAnimationsDrawn);
  // A mode that does not advance by itself loads the hole StartNextHole has already selected. On
  // the first hole the comparison cannot show such a move, so pendingNextHole decides there, as it
  // does for modes that advance automatically.
  if (courseSelection.currentHole != courseSelection.firstHole && autoAdvanceHole == 0)
    PostGolfMessage(kGolfNextHole, 0);
  else
    PostGolfMessage(pendingNextHole == 0 ? kGolfShowTurn : kGolfNextHole, 0);
}

// Releases the old hole before loading the new one and ends with the render data locked. Trouble
// in releasing is reported and passed over, while a failure to load, allocate or lock is returned.
uint16_t GameModeBase::LoadHole() {
  Call(F::kShowCursor);
  Call(F::kKeyboardFilter, 0);
  Call(F::kFreeSceneBuffers);
  Call(F::kReleaseGrassOverlay);
  intptr_t error = Call(F::kUnloadCourse);
  if (error == 0) error = Call(F::kFreeHoleData);
  ReportNotFatal(error);
  // Holes count from 0 in the selection, but the files are asked for from 1: currentHole 0 loads
  // hole 1.
  error = Call(F::kLoadCourseFiles, courseSelection.courseIndex, courseSelection.currentHole + 1);
  if (error != 0) return static_cast<uint16_t>(error);
  error = Call(F::kAllocSceneBuffers);
  if (error != 0) return static_cast<uint16_t>(error);
  // A hole whose render data lacks a required block is not played: the
  // lock has already unbound it.
  error = Call(F::kLockRenderData);
  // A saved shot's hole is told apart from a round's.
  if (error == 0) TraceStage(highlightPlayback ? "highlight hole" : "hole");
  return static_cast<uint16_t>(error);
}

uint16_t GameModeBase::LoadCurrentHole() {
  // LoadHole frees the old hole's data, so the lock on it must be given up first. LoadHole takes
  // the lock again for the new data.
  Call(F::kUnlockRenderData);
  const uint16_t error = LoadHole();
  Call(F::kClearPointEvents);
  return error;
}

uint16_t GameModeBase::PreloadNetworkCourse() {
  return IsNetworkGame() ? static_cast<uint16_t>(Call(F::kPreloadCourse, courseSelection.courseIndex)) : 0;
}

// Gives each active golfer a club and a ball position, makes the first of them current if nobody
// is, and prepares the display, the view offsets and the hole map. The caller renders the view.
void GameModeBase::SetupHoleView() {
  ForEachActive(playerGroup, [this](int i, GolfPlayer *p) {
    Call(F::kRemoveBallAnim, Ptr(p));
    GolferRecord &r = p->record;
    r.club = 0;
    // An empty bag counts as a full one. The search then stops at the lowest club present: a bag
    // of 0x6 gives club 1. It goes no further than kPutter, even if the bag lacks that too.
    if (r.clubBag == 0) r.clubBag = kAllClubs;
    while (r.club < kPutter && !(r.clubBag & (1u << r.club))) ++r.club;
    uint32_t strokes = 0;
    r.GetHoleStrokes(courseSelection.currentRound, courseSelection.currentHole, &strokes, nullptr);
    // No strokes yet means the tee. Otherwise the ball goes back to its recorded position, as in a
    // game taken up in mid-hole.
    if (strokes == 0) {
      p->PlaceBallOnTee();
      TraceStage("ball");
    } else
      Call(F::kPlaceBallAtPosition, Ptr(p));
    if (!gCurrentPlayer) courseSelection.SetCurrentPlayerIndex(static_cast<uint16_t>(i));
  });
  PrepareHoleDisplay();
  if (gCurrentPlayer) Call(F::kPlayComputerShot, Ptr(gCurrentPlayer));
  // PrepareHoleDisplay has just cleared the flag, so the new hole gets its offsets here and the
  // first turn need not set them again.
  if (!gViewOffsetsSet) {
    gViewOffsetsSet = 1;
    Call(F::kSetViewOffsets, Ptr(gCurrentPlayer));
  }
  Call(F::kBuildHoleMap);
  Call(F::kClearPointEvents);
}

uint16_t GameModeBase::PrepareHoleDisplay() {
  intptr_t error = Call(F::kLockRenderData);
  // The palette goes in only when the in-game screen is about to be made and the render data could
  // be locked. An existing screen keeps its own.
  if (!Call(F::kInGameScreenExists)) {
    if (error == 0) Call(F::kInstallPalette);
    Call(F::kEnterInGameScreen);
  }
  if (error == 0) error = Call(F::kRemoveFinishedAnimations);
  ForEachActive(playerGroup, [](int, GolfPlayer *p) { Call(F::kPrepareBallImages, Ptr(p)); });
  gViewOffsetsSet = 0;
  return static_cast<uint16_t>(error);
}

void GameModeBase::RenderView(bool useOffsets, bool detail) {
  Call(F::kShowCursor);
  Call(F::kKeyboardFilter, 0);
  const intptr_t error = Call(F::kRenderMainView, useOffsets ? 1 : 0, detail ? 1 : 0);
  // A failed render is not copied, so the background keeps its last good picture. The steps after
  // it run either way, and the keyboard filter is switched back on.
  if (error == 0) Call(F::kCopyPageToBackground);
  Call(F::kStartGrassOverlay);
  Call(F::kKeyboardFilter, 1);
  ReportNotFatal(error);
  Call(F::kClearRenderCounters);
  sceneRedrawFlag = 0;
}

// Takes up a saved game without the start messages, loading and drawing the hole itself. A game
// not yet begun, on the first hole of round 0, goes through StartGame instead. A load error is
// returned to the caller.
uint16_t GameModeBase::ResumeGame() {
  shotContext = 0;
  gameActive = 1;
  // Tells kGolfTurnBegin to leave out the introduction on the first tee.
  resumedGame = 1;
  uint32_t unstarted = 0;
  IsHoleUnstarted(&unstarted);
  if (playerGroup) playerGroup->ReloadProfilesByKind();
  CourseSelection &cs = courseSelection;
  if (unstarted && cs.currentHole == cs.firstHole && cs.currentRound == 0) {
    StartGame();
    return 0;
  }
  Call(F::kShowCursor);
  Call(F::kKeyboardFilter, 0);
  if (playerGroup) playerGroup->MakeGamePlayers();
  Call(F::kShowCursor);
  Call(F::kPresent);
  Call(F::kSetGameDisplay, 0, 2);
  Call(F::kCentreCursor);
  Call(F::kHideCursor);
  BeforeHoleLoad();
  const uint16_t error = LoadHole();
  if (error != 0) return error;
  PrepareGame();
  PrepareHoleDisplay();
  ForEachActive(playerGroup, [](int, GolfPlayer *p) { Call(F::kPlaceBallAtPosition, Ptr(p)); });
  // Updates are held back until the view is drawn, and in mid-hole until the turn is chosen too,
  // so the intermediate states do not appear.
  Call(F::kScreenUpdates, 0);
  if (gCurrentPlayer) Call(F::kPlayComputerShot, Ptr(gCurrentPlayer));
  Call(F::kBuildHoleMap);
  Call(F::kAllocateTextures, 0);
  RenderView(!IsPrefBit12Set());
  Call(F::kKeyboardFilter, 1);
  // An unstarted later hole means the game was saved between holes: the end of the previous hole
  // is shown, then kGolfNextHole loads the hole already selected. In mid-hole the next player is
  // chosen as after a shot.
  if (unstarted) {
    Call(F::kScreenUpdates, 1);
    Call(F::kLockInput, 0);
    OnHoleEnd();
    Call(F::kLockInput, 1);
    if (autoAdvanceHole) PostGolfMessage(kGolfNextHole, 0);
  } else {
    uint16_t next = 0;
    if (playerGroup && playerGroup->ChooseNextPlayerWithinLimit(&next) && next < kNoPlayer)
      BeginPlayerTurn(TurnShooter(*this, next, playerGroup->players[next]->aimAtHoleTarget));
    Call(F::kScreenUpdates, 1);
  }
  return 0;
}

// Opens input for OnRoundEnd and saves the profiles afterwards, so changes made at the round's end
// are included.
void GameModeBase::FinishRound() {
  Call(F::kLockInput, 0);
  OnRoundEnd();
  // Only this machine's own golfers: a remote player's profile is not ours
  // to write.
  if (playerGroup) playerGroup->SaveProfiles();
}

// Takes down everything a hole put up, users before what they use: textures, sprites and the
// screen first, then the lock on the render data, and last the buffers and the course.
void GameModeBase::ReleaseHoleData() {
  Call(F::kStopAmbientLoops);
  Call(F::kReleaseTextures);
  Call(F::kEndOpenFrame);
  Call(F::kFreeScaledImages);
  Call(F::kClearShotChoice);
  Call(F::kClearPointEvents);
  Call(F::kResumeAnimations);
  Call(F::kShutDownFlags);
  Call(F::kClearAnimations);
  Call(F::kDeleteShotSprites);
  Call(F::kTearDownInGameScreen);
  Call(F::kFreeFontSet);
  Call(F::kUnlockRenderData);
  // From here on the dispatcher drops this game's messages, and in mode 2 gameAborted keeps
  // AdvanceTurn from starting another hole.
  gameActive = 0;
  gameAborted = 1;
  // The current player is let go before the hole data is freed, so nothing that goes through
  // gCurrentPlayer works on a hole that is gone.
  SetCurrentPlayer(nullptr);
  Call(F::kFreeSceneBuffers);
  Call(F::kFreeHoleData);
  Call(F::kUnloadCourse);
  Call(F::kResetGroupAnims);
  if (!IsNetworkGame()) Call(F::kStopReplayRecording);
  Call(F::kClearPages);
}

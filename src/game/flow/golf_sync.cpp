#include "game/flow/golf_sync.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "hud/game_view.h"
#include "hud/shot/shot_meter.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/cora/cora_misc.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"
#include "sys/trace_stage.h"
#include "sys/util/rand.h"

uint32_t gSyncState = 0;
uint32_t gSyncDone = 0;
uint32_t gSyncTimer = 0;
uint32_t gKeepAliveTimer = 0;
uint32_t gMissedPings = 0;
uint32_t gWatchingRemoteTurn = 0;
uint32_t gLocalNetId = 0;
uint32_t gDroppedNetMessages = 0;
uint32_t gNetCheckIntervalMs = 3000;
uint32_t gNetCheckTries = 30;
uint32_t gNetWaitIntervalMs = 15000;
uint32_t gNetWaitTries = 6;
void (*gNetMessageHook)(const char *text, uint32_t timeoutMs) = nullptr;

namespace {

using F = FlowCall;

// The shoot-out's own messages between machines.
constexpr uint32_t kShootoutFirst = 0x725, kShootoutLast = 0x728, kShootoutSpot = 0x726;
// Messages that close by themselves.
constexpr uint32_t kLeaverMessageMs = 5000;
constexpr uint32_t kFifthInfractionMs = 10000;
constexpr uint32_t kLieClasses = 16;
constexpr uint32_t kTournamentMode = 2;

intptr_t Call(F call, intptr_t a = 0, intptr_t b = 0) { return GolfFlowCall(call, a, b); }

uint32_t Word(const void *block, size_t at) {
  return getlittleendian(static_cast<const uint8_t *>(block) + at, 4);
}
float Float(const void *block, size_t at) { return std::bit_cast<float>(Word(block, at)); }
uint32_t BlockSize(intptr_t value) { return value ? JW_MemGetPtrSize(reinterpret_cast<const void *>(value)) : 0; }
void Free(intptr_t value) {
  if (value) JW_MemFreePtr(reinterpret_cast<void *>(value));
}

void ShowNetMessage(const char *text, uint32_t timeoutMs) {
  TraceBox("net message", text);
  if (gNetMessageHook)
    gNetMessageHook(text, timeoutMs);
  else
    DebugOutputText(text);
}

void SendToAll(uint32_t message, uint32_t value) {
  if (gGameComm.sendToAll) gGameComm.sendToAll(message, value);
}
void SendTo(uint32_t netId, uint32_t message, uint32_t value) {
  if (gGameComm.sendTo) gGameComm.sendTo(netId, message, value);
}

bool Active(const GolfPlayer *p) { return InUse(p) && !(p->record.flags & kGolferOutOfPlay); }

// Whom a barrier waits for: every machine still in the game, those whose
// golfer is out (eliminated, or safe while others chip) included. Such a
// machine plays the game out from the same messages, and those of the next
// turn come from another machine than the last turn's ball, over another
// link: were it not waited for, they could overtake that ball there, and it
// would drop the next shot or the standings' end as not from the machine on
// turn and count another game.
bool WaitedFor(const GolfPlayer *p) { return InUse(p); }

int ActiveCount(const PlayerGroup *group) {
  int n = 0;
  if (group)
    for (int i = 0; i < kGroupPlayers; ++i) n += Active(group->players[i]) ? 1 : 0;
  return n;
}

// A barrier answer posted here in the name of a machine that cannot give
// its own.
void PostAnswerFor(uint32_t netId, uint32_t state) {
  auto *ack = static_cast<uint8_t *>(JW_MemAllocPtr(kSyncBlockSize, 0));
  putlittleendian(ack, netId, 4);
  putlittleendian(ack + 4, 8, 4);
  putlittleendian(ack + 8, kGolfSyncAck, 4);
  putlittleendian(ack + kNetBlockValues, state, 4);
  PostGolfMessage(kGolfSyncAck, reinterpret_cast<intptr_t>(ack));
}

void KillSyncTimer() {
  if (gSyncTimer) PLAT_KillTimer(gQueueWindow, gSyncTimer);
  gSyncTimer = 0;
}

// The id of the machine whose player is on turn (0 when none).
uint32_t TurnMachine() { return gCurrentPlayer ? gCurrentPlayer->netPlayerId : 0; }

void Drop(const char *why, uint32_t id) {
  ++gDroppedNetMessages;
  char text[96];
  std::snprintf(text, sizeof text, "Network golf message 0x%x dropped: %s\n", id, why);
  DebugOutputText(text);
}

bool FinitePoint(const void *block, size_t at) {
  return std::isfinite(Float(block, at)) && std::isfinite(Float(block, at + 4)) &&
         std::isfinite(Float(block, at + 8));
}

// The shot record of a 0x70f block, read as a shooter writes it: the
// condition bytes clamped as the shooter clamps them, every float of the
// view and the meter finite, a club and shot type that exist, and a ball
// image ReadBallRecord takes.
bool ReadShotBlock(const uint8_t *block, RemoteShotRecord &out) {
  uint8_t record[kRemoteShotRecordSize];
  std::memcpy(record, block + 8, sizeof record);
  using R = RemoteShotRecord;
  if (record[R::kWindOffset] > 2) record[R::kWindOffset] = 0;
  if (record[R::kFairwayOffset] > 2) record[R::kFairwayOffset] = 1;
  if (record[R::kGreenOffset] > 2) record[R::kGreenOffset] = 1;
  if (!FinitePoint(record, R::kEyeOffset) || !std::isfinite(Float(record, R::kPowerOffset)) ||
      !std::isfinite(Float(record, R::kAccuracyOffset)))
    return false;
  const uint32_t type = Word(record, R::kShotTypeOffset);
  const bool knownType = type == 0 || type == kShotFull || (type >= kShotThreeQuarter && type <= 9);
  return knownType && out.Read(record);
}

}  // namespace

// ---- what the network may deliver --------------------------------------------------------------

bool IsNetworkBlock(uint32_t id) { return GolfMessageCarriesBlock(id) || id == kShootoutSpot; }

bool AcceptNetworkGolfMessage(const GameModeBase &game, uint32_t id, uint32_t sender, intptr_t value) {
  const uint32_t size = IsNetworkBlock(id) ? BlockSize(value) : 0;
  const void *block = reinterpret_cast<const void *>(value);
  // A block names its sender as the connection does, or it is not taken.
  if (IsNetworkBlock(id) && (size < 4 || Word(block, 0) != sender)) {
    Drop("block without its sender", id);
    return false;
  }
  const bool fromTurn = gCurrentPlayer && sender == TurnMachine() && sender != 0;
  switch (id) {
    // The network layer's own notices (sender 0): a machine cannot tell
    // another that its connection is lost or that a third has dropped.
    case kGolfConnectionLost:
    case kGolfPlayerDropped:
      if (sender != 0) Drop("a notice only the network layer gives", id);
      return sender == 0;
    // What only the leader of the turn sends: the start of the hole, the
    // end of the standings and the wind everybody plays in.
    case kGolfHoleStart:
    case kGolfResumeAfterStandings:
    case kGolfSetWindDirection:
      if (!fromTurn) Drop("not from the machine leading the turn", id);
      return fromTurn;
    // A machine that lost its link tells the others to drop the round's
    // checkpoint; the comm layer gives its id as the value, and it must be
    // a machine of this game.
    case kGolfDiscardCheckpoint: {
      const bool ok = sender != 0 && static_cast<uint32_t>(value) == sender && game.playerGroup &&
                      game.playerGroup->FindByNetPlayerId(sender) >= 0;
      if (!ok) Drop("not from a machine of this game speaking for itself", id);
      return ok;
    }
    case kGolfGameStart: {
      const bool ok = SessionHostId() == 0 || sender == SessionHostId();
      if (!ok) Drop("not from the session's host", id);
      return ok;
    }
    case kGolfPlayerLeft: {
      // A machine tells of its own leaving; only the turn's leader tells of
      // another's.
      const bool ok = static_cast<uint32_t>(value) == sender || (gCurrentPlayer && sender == TurnMachine());
      if (!ok) Drop("another machine named by a machine not leading the turn", id);
      return ok;
    }
    // The after-shot choices are the player's own: only his machine sends them.
    case kGolfHoleOut:
    case kGolfTakeBackShot:
    case kGolfRetakeTwoStrokes:
    case kGolfDropBall:
    case kGolfRetakeOneStroke:
    case kGolfPickUpBalls:
      if (!fromTurn) Drop("not from the machine on turn", id);
      return fromTurn;
    case kGolfSyncAck:
    case kGolfSyncRequest:
    case kGolfPing:
    case kGolfPingReply:
      if (size < kSyncBlockSize) Drop("short block", id);
      return size >= kSyncBlockSize;
    case kGolfShotClockInfraction:
      if (size < kInfractionBlockSize || !fromTurn) Drop("short block or not from the machine on turn", id);
      return size >= kInfractionBlockSize && fromTurn;
    case kGolfBallPosition:
    case kGolfRemoteBallDrop: {
      const uint32_t need = id == kGolfBallPosition ? kPositionBlockSize : kDropBlockSize;
      const bool ok = size >= need && fromTurn && FinitePoint(block, kNetBlockValues) &&
                      (id != kGolfBallPosition || Word(block, 24) < kLieClasses) &&
                      (id != kGolfRemoteBallDrop ||
                       TerrainIsInside(Float(block, kNetBlockValues), Float(block, kNetBlockValues + 4)));
      if (!ok) Drop("short block, another sender, or no point a ball can have", id);
      return ok;
    }
    case kGolfRemoteShot: {
      RemoteShotRecord shot;
      const bool ok = size >= kShotBlockSize && fromTurn && ReadShotBlock(static_cast<const uint8_t *>(block), shot);
      if (!ok) Drop("short block, another sender, or a shot no shooter makes", id);
      return ok;
    }
    case kGolfChatLine: {
      // The text is cut at its field's end when the sender left it open.
      const bool hasText = size > kChatTextOffset;
      if (!hasText) Drop("chat block without its text", id);
      return hasText;
    }
    default:
      if (id >= kShootoutFirst && id <= kShootoutLast) return true;
      Drop("not an id machines send each other", id);
      return false;
  }
}

void DispatchGolfMessage(GameModeBase *game, uintptr_t wParam, intptr_t value) {
  uint32_t id = static_cast<uint32_t>(wParam);
  if (id & kGolfFromNetwork) {
    const uint32_t sender = (id >> 16) & 0x7FFFu;
    id &= 0xFFFFu;
    if (!game || !AcceptNetworkGolfMessage(*game, id, sender, value)) {
      if (IsNetworkBlock(id)) Free(value);
      return;
    }
  }
  if (game) game->HandleGolfMessage(id, value);
}

// ---- the seams of the modes' own barriers ----------------------------------------------------------

void SyncBarrierTimer(int on) {
  KillSyncTimer();
  if (!on) return;
  if (gCurrentGame) gCurrentGame->ResetRetryCounters();
  gSyncDone = 0;
  gSyncTimer = static_cast<uint32_t>(kSyncTimerId);
  PLAT_SetTimer(gQueueWindow, kSyncTimerId, gNetCheckIntervalMs);
}

void SyncRemoteTurnWatch(int on) {
  if (!gCurrentGame) return;
  if (on)
    gCurrentGame->WatchRemoteTurn();
  else
    gCurrentGame->UnwatchRemoteTurn();
}

// ---- the game's operations -------------------------------------------------------------------------

void GameModeBase::WatchRemoteTurn() {
  if (!IsNetworkGame() || IsLocalPlayersTurn()) return;
  gWatchingRemoteTurn = 1;
  gMissedPings = 0;
}

void GameModeBase::UnwatchRemoteTurn() {
  if (IsNetworkGame() && !IsLocalPlayersTurn()) gWatchingRemoteTurn = 0;
}

void GameModeBase::StartKeepAliveTimer() {
  gKeepAliveTimer = static_cast<uint32_t>(kKeepAliveTimerId);
  PLAT_SetTimer(gQueueWindow, kKeepAliveTimerId, gNetWaitIntervalMs);
}

void GameModeBase::StopKeepAliveTimer() {
  if (gKeepAliveTimer) PLAT_KillTimer(gQueueWindow, gKeepAliveTimer);
  gKeepAliveTimer = 0;
}

void GameModeBase::ResetRetryCounters() {
  if (!playerGroup) return;
  for (GolfPlayer *p : playerGroup->players)
    if (WaitedFor(p)) p->netWaitCount = 0;
}

void GameModeBase::ResetMissedPings() { gMissedPings = 0; }

void GameModeBase::MarkNetworkGameBegun() {
  netGameStart = static_cast<uint32_t>(std::time(nullptr));
  if (gGameComm.gameStarted) gGameComm.gameStarted();
}

void GameModeBase::OpenBarrier(uint32_t state) {
  if (!playerGroup) return;
  if (state == kGolfTurnSync || state == kGolfAfterShotDone) playerGroup->ClearNetSyncValues();
  SendToAll(kGolfSyncRequest, state);
  gSyncState = state;
  playerGroup->SetNetSyncValue(gLocalNetId, state);
  SyncBarrierTimer(1);
  if (state == kGolfLoadHole || state == kGolfStandingsClosed) {
    Call(F::kShowCursor);
    Call(F::kKeyboardFilter, 0);
  }
}

namespace {

// The leader's answer from one machine (block: sender, state).
void TakeSyncAck(GameModeBase &game, intptr_t value) {
  const uint32_t sender = Word(reinterpret_cast<const void *>(value), 0);
  const uint32_t state = Word(reinterpret_cast<const void *>(value), kNetBlockValues);
  Free(value);
  PlayerGroup *group = game.playerGroup;
  if (gSyncDone || !group) return;
  const int seat = group->FindByNetPlayerId(sender);
  if (state != gGolfState) {
    // Not there yet: it answered, so it is still with us.
    if (seat >= 0) group->players[seat]->netWaitCount = 0;
    return;
  }
  group->SetNetSyncValue(sender, state);
  for (const GolfPlayer *p : group->players)
    if (WaitedFor(p) && p->netSyncValue != state) return;
  const bool leader = game.IsLocalPlayersTurn();
  switch (state) {
    case kGolfLoadHole:
      if (!leader) return;
      SendToAll(kGolfHoleStart, 0);
      break;
    case kGolfTurnSync:
      PostGolfMessage(kGolfTurnReady, 0);
      break;
    case kGolfAfterShotDone:
      PostGolfMessage(kGolfSendBallPosition, 0);
      break;
    case kGolfStandingsClosed:
      if (!leader) return;
      SendToAll(kGolfResumeAfterStandings, 0);
      break;
    default:
      break;
  }
  gSyncDone = 1;
  KillSyncTimer();
}

// A machine asks for this one's state (block: sender, the state it waits for).
void AnswerSyncRequest(GameModeBase &game, intptr_t value) {
  const uint32_t sender = Word(reinterpret_cast<const void *>(value), 0);
  Free(value);
  if (ActiveCount(game.playerGroup) <= 1)
    SendToAll(kGolfSyncAck, gGolfState);
  else
    SendTo(sender, kGolfSyncAck, gGolfState);
}

void BarrierTick(GameModeBase &game) {
  if (game.inputBlocked) return;
  if (gSyncDone) {
    KillSyncTimer();
    return;
  }
  if (!game.IsNetworkGame() || !game.playerGroup) return;
  for (GolfPlayer *p : game.playerGroup->players) {
    if (!WaitedFor(p) || p->netSyncValue == gSyncState) continue;
    if (!(p->record.flags & kGolferSelected)) {
      // A golfer of the game's own answers for himself.
      PostAnswerFor(p->netPlayerId, gSyncState);
    }
    if (++p->netWaitCount < gNetCheckTries) {
      SendTo(p->netPlayerId, kGolfSyncRequest, gSyncState);
      continue;
    }
    KillSyncTimer();
    char text[96];
    std::snprintf(text, sizeof text, GameText("gCommWithStr", 0, "Connecting with %s..."), p->record.name);
    ShowNetMessage(text, kLeaverMessageMs);
    PostGolfMessage(kGolfPlayerLeft, static_cast<intptr_t>(p->netPlayerId));
    return;
  }
}

void KeepAliveTick(GameModeBase &game) {
  if (!gWatchingRemoteTurn || !game.IsNetworkGame() || game.IsLocalPlayersTurn()) return;
  // While a dialog of this machine runs (the standings at a first tee, a
  // box), the comm layer holds every answer back until it closes: the
  // player on turn would be given up for this player's reading.
  if (gGameDialogsOpen.load() != 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "Keep-alive: %u requests unanswered\n", gMissedPings + 1);
  DebugOutputText(text);
  if (++gMissedPings < gNetWaitTries) {
    SendTo(TurnMachine(), kGolfPing, 0);
    return;
  }
  gWatchingRemoteTurn = 0;
  ShowNetMessage(GameText("gCommLostStr", 0, "The connection to the other players was lost."), 0);
  PostGolfMessage(kGolfEndGame, 0);
}

// The ball at rest on the machine on turn (block: sender, x, y, z, lie).
void TakeBallPosition(GameModeBase &game, intptr_t value) {
  const void *block = reinterpret_cast<const void *>(value);
  const uint32_t sender = Word(block, 0);
  GolfPlayer *player = gCurrentPlayer;
  if (sender != gLocalNetId && player) {
    BallState &ball = player->record.ballAnim.ball;
    const Vec3 remote{Float(block, 12), Float(block, 16), Float(block, 20)};
    const uint32_t lie = Word(block, 24);
    if (remote.x != ball.position.x || remote.y != ball.position.y || remote.z != ball.position.z ||
        lie != ball.surfaceType) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "Position mismatch: Local: x: %f  y: %f  z: %f, Remote: x: %f  y: %f  z: %f\n",
                    static_cast<double>(ball.position.x), static_cast<double>(ball.position.y),
                    static_cast<double>(ball.position.z), static_cast<double>(remote.x),
                    static_cast<double>(remote.y), static_cast<double>(remote.z));
      DebugOutputText(text);
      ball.position = remote;
      ball.surfaceType = static_cast<uint8_t>(lie);
      player->SyncPositionFromBall();
    }
  }
  Free(value);
  PostShotDone();
  if (sender != gLocalNetId) game.UnwatchRemoteTurn();
}

// The shot played on the machine on turn, played again here.
void TakeRemoteShot(GameModeBase &game, intptr_t value) {
  RemoteShotRecord shot;
  const bool ok = ReadShotBlock(reinterpret_cast<const uint8_t *>(value), shot);
  Free(value);
  GolfPlayer *player = gCurrentPlayer;
  if (!ok || !player) return;
  gGolfState = kGolfRemoteShot;
  Vec3 eye;
  uint32_t heading = 0;
  const bool haveEye = gShotServices.mainViewEye && gShotServices.mainViewEye(eye, heading);
  if (haveEye && (eye.x != shot.eye.x || eye.y != shot.eye.y || eye.z != shot.eye.z || heading != shot.heading)) {
    if (gShotServices.setMainViewEye) gShotServices.setMainViewEye(shot.eye, shot.heading);
    if (gShotServices.refreshGameScreen) gShotServices.refreshGameScreen();
  }
  GolferRecord &r = player->record;
  BallState &ball = r.ballAnim.ball;
  CopyLaunchFields(ball, shot.ball);
  ball.CopyContacts(shot.ball);
  r.SetClub(shot.club);
  r.windSetting = shot.windSetting;
  r.fairwaySetting = shot.fairwaySetting;
  r.greenSetting = shot.greenSetting;
  r.lieSetting = shot.lieSetting;
  if (game.gameView) game.gameView->windDirection = static_cast<int32_t>(shot.windDirection);
  r.SetShotType(shot.shotType);
  gPowerMeter.swingPower = shot.shotPower;
  gPowerMeter.accuracyError = shot.accuracyError;
  gReceivedShotView = ShotViewPlace{shot.eye, shot.heading};
  player->PlayShot();
  game.WatchRemoteTurn();
}

void TakeShotClockInfraction(GameModeBase &game, intptr_t value) {
  const uint32_t sender = Word(reinterpret_cast<const void *>(value), 0);
  Free(value);
  GolfPlayer *player = gCurrentPlayer;
  if (sender == gLocalNetId || !player) return;
  const uint16_t seat = game.IndexOfPlayer(player);
  game.IncShotClockInfractions(seat);
  const uint32_t count = game.GetShotClockInfractions(seat);
  static constexpr const char *kNames[] = {"gFirstShotClockInfraction", "gSecondShotClockInfraction",
                                           "gThirdShotClockInfraction", "gFourthShotClockInfraction",
                                           "gFifthShotClockInfraction"};
  static constexpr const char *kTexts[] = {
      "has run out of time once.", "has run out of time twice.",
      "has run out of time a third time: one penalty stroke.",
      "has run out of time a fourth time: two penalty strokes.", "has run out of time a fifth time."};
  if (count >= 1 && count <= 5) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %s", player->record.name, GameText(kNames[count - 1], 0, kTexts[count - 1]));
    ShowNetMessage(text, count == 5 ? kFifthInfractionMs : 0);
  }
  if (count == 3) player->AddStroke(1, 0);
  if (count == 4) player->AddStroke(2, 0);
}

void TakeBallDrop(GameModeBase &game, intptr_t value) {
  const void *block = reinterpret_cast<const void *>(value);
  const uint32_t sender = Word(block, 0);
  const Vec3 point{Float(block, 12), Float(block, 16), Float(block, 20)};
  Free(value);
  game.UnwatchRemoteTurn();
  GolfPlayer *player = gCurrentPlayer;
  if (sender == gLocalNetId || !player) return;
  BallState &ball = player->record.ballAnim.ball;
  ball.SetPosition(point);
  ball.UpdatePhase();
  player->SyncPositionFromBall();
  game.RecordShotStatistics();
  player->record.SetShotType(0);
  Call(F::kResumeAfterShot);
}

}  // namespace

// A player's machine left the game (0x702 from the comm layer, 0x72a from
// a machine): lParam is its network id.
void GameModeBase::PlayerLeft(uint32_t id, uint32_t leavingId) {
  const bool network = IsNetworkGame() != 0;
  if (id == kGolfPlayerLeft) {
    if (leavingId == gLocalNetId) return;
    if (network && gGameComm.closeConnection) gGameComm.closeConnection(leavingId);
  }
  if (gameAborted) return;
  if (!Call(F::kHudExists)) {
    if (network) PostGolfMessage(kGolfEndGame, 0);
    return;
  }
  SetShotContext(4);
  if (!network) {
    PostGolfMessage(kGolfEndGame, 0);
    return;
  }
  if (!playerGroup) return;
  const int seat = playerGroup->FindByNetPlayerId(leavingId);
  const int needed = GetGameMode(0) == 0 ? 1 : static_cast<int>(GetMinPlayers());
  if (seat < 0) return;
  if (passHolesToPartner) passHolesToPartner(*this, seat);
  GolfPlayer *leaving = playerGroup->players[seat];
  const bool wasOnTurn = leaving == gCurrentPlayer;
  playerGroup->DeactivatePlayer(seat);
  leaving->record.flags |= kGolferLeftGame;
  if (leaving->record.ballAnim.ball.inCup == 0)
    leaving->record.SetHoleStrokes(courseSelection.currentRound, courseSelection.currentHole, 0, 0);
  const int remaining = ActiveCount(playerGroup);
  if (remaining >= needed) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %s", leaving->record.name,
                  GameText("playerLeftGame", 0, "has left the game."));
    ShowNetMessage(text, kLeaverMessageMs);
    Call(F::kRefreshHoleInfo);
  }
  if (IsLocalPlayersTurn()) {
    for (GolfPlayer *p : playerGroup->players)
      if (Active(p) && p->netPlayerId != gLocalNetId) SendTo(p->netPlayerId, kGolfPlayerLeft, leavingId);
    if (gGolfState == kGolfTurnSync || gGolfState == kGolfAfterShotDone || gGolfState == kGolfStandingsClosed) {
      PostAnswerFor(leavingId, gGolfState);
    }
  }
  if (remaining < needed) {
    inputBlocked = 1;
    // Told whatever shows: while his partner's stroke flies another screen
    // is current, and the round would end at the main menu with no word.
    ShowNetMessage(GameText("allPlayersLeft", 0, "All the other players have left the game."), 0);
    if (!gameAborted) PLAT_SendMessage(gQueueWindow, kGolfMessage, kGolfEndGame, 1);
    return;
  }
  // A leaver whose shot was played out here has ended his turn: the 0x712
  // already waiting moves it on, past him. Moving it here as well would
  // move it twice.
  if (!wasOnTurn || gShotDonePending) return;
  Call(F::kRestoreHudPage);
  uint16_t lead = kNoPlayer;
  uint32_t halved = 0;
  const bool holeDone = IsHoleComplete(&lead, &halved, 1);
  if (holeDone) {
    // His leaving finished the hole: the next hole's first player is made
    // current and the hole moves on, as after a last stroke.
    playerGroup->OrderByScore();
    const uint16_t first = playerGroup->NextToPlay();
    if (first < kNoPlayer) courseSelection.SetCurrentPlayerIndex(first);
  } else {
    uint16_t next = kNoPlayer;
    if (playerGroup->ChooseNextPlayerWithinLimit(&next) && next < kNoPlayer) {
      BeginPlayerTurn(next);
      Call(F::kResumeAfterShot);
      return;
    }
  }
  uint32_t found = 0;
  uint16_t error = 0;
  if (GetGameMode(0) == kTournamentMode && gameAborted)
    found = 0;
  else
    error = StartNextHole(&found);
  if (playoff && holeDone && halved == 0) found = 0;
  if (found == 0 && error == 0) PostGolfMessage(kGolfRoundDone, 0);
  if (error != 0) JW_ReportError(static_cast<JW_Error>(error), true);
}

bool GameModeBase::HandleNetworkGolfMessage(uint32_t id, intptr_t value) {
  const bool network = IsNetworkGame() != 0;
  switch (id) {
    case kGolfTimerId:
      if (static_cast<uintptr_t>(value) == kSyncTimerId && gSyncTimer) BarrierTick(*this);
      if (static_cast<uintptr_t>(value) == kKeepAliveTimerId && gKeepAliveTimer) KeepAliveTick(*this);
      return true;
    case kGolfSyncAck:
      TakeSyncAck(*this, value);
      return true;
    case kGolfSyncRequest:
      AnswerSyncRequest(*this, value);
      return true;
    case kGolfPing: {
      // Answered to the machine in the block's first word.
      const uint32_t sender = BlockSize(value) >= 4 ? Word(reinterpret_cast<const void *>(value), 0) : 0;
      Free(value);
      if (sender != 0 && sender != gLocalNetId) SendTo(sender, kGolfPingReply, 0);
      return true;
    }
    case kGolfPingReply:
      Free(value);
      ResetMissedPings();
      return true;
    case kGolfSetWindDirection:
      if (gameView) gameView->windDirection = static_cast<int32_t>(value);
      return true;
    case kGolfRemoteShot:
      if (IsLocalPlayersTurn()) {
        Free(value);
        return true;
      }
      TakeRemoteShot(*this, value);
      return true;
    case kGolfBallPosition:
      TakeBallPosition(*this, value);
      return true;
    case kGolfRemoteBallDrop:
      TakeBallDrop(*this, value);
      return true;
    case kGolfShotClockInfraction:
      TakeShotClockInfraction(*this, value);
      return true;
    case kGolfPlayerDropped:
    case kGolfPlayerLeft:
      PlayerLeft(id, static_cast<uint32_t>(value));
      return true;
    case kGolfConnectionLost:
      Call(F::kLockInput, 0);
      if (gameAborted) return true;
      if (network) ShowNetMessage(GameText("gLostCommStr2", 0, "The connection to the game was lost."), 0);
      if (value == 0 && network) SendToAll(kGolfDiscardCheckpoint, gLocalNetId);
      Call(F::kClearCheckpoint);
      return true;
    case kGolfDiscardCheckpoint:
      if (value == 0 && network) SendToAll(kGolfDiscardCheckpoint, gLocalNetId);
      return false;
    case kGolfSendBallPosition: {
      gGolfState = id;
      GolfPlayer *player = gCurrentPlayer;
      if (!player || !gGameComm.sendGameData) return true;
      const BallState &ball = player->record.ballAnim.ball;
      uint8_t data[20];
      putlittleendian(data, kGolfBallPosition, 4);
      putlittleendian(data + 4, std::bit_cast<uint32_t>(ball.position.x), 4);
      putlittleendian(data + 8, std::bit_cast<uint32_t>(ball.position.y), 4);
      putlittleendian(data + 12, std::bit_cast<uint32_t>(ball.position.z), 4);
      putlittleendian(data + 16, ball.surfaceType, 4);
      // To every machine, this one included: each goes on from its own copy.
      gGameComm.sendGameData(data, sizeof data);
      return true;
    }
    case kGolfHoleOut:
    case kGolfRetakeTwoStrokes:
    case kGolfRetakeOneStroke:
      UnwatchRemoteTurn();
      return false;
    case kGolfPickUpBalls:
      if (network && !IsLocalPlayersTurn() && gCurrentPlayer) {
        UnwatchRemoteTurn();
        char text[96];
        // The dialog texts' "%s %s": the name, then what he does.
        std::snprintf(text, sizeof text, "%s %s", gCurrentPlayer->record.name, "picks up.");
        ShowNetMessage(text, kLeaverMessageMs);
      }
      return false;
    default:
      break;
  }
  if (!network) return false;
  const bool leader = IsLocalPlayersTurn();
  switch (id) {
    case kGolfTurnSync:
      gGolfState = id;
      if (leader) {
        if (gCurrentPlayer && gCurrentPlayer->netPlayerId == gLocalNetId) OpenBarrier(id);
        return true;
      }
      Call(F::kLockInput, 1);
      Call(F::kCurrentScreenControls, 1);
      if (gCurrentPlayer && (gCurrentPlayer->record.flags & kGolferSelected)) {
        Call(F::kEnterInGameScreen);
        Call(F::kPresent);
      } else {
        FetchHoleData();
      }
      Call(F::kLockInput, 0);
      Call(F::kStartShotClock);
      if (gCurrentPlayer && (gCurrentPlayer->record.flags & kGolferSelected)) WatchRemoteTurn();
      return true;
    case kGolfAfterShotDone:
      gGolfState = id;
      gViewOffsetsSet = 0;
      if (leader)
        OpenBarrier(id);
      else
        WatchRemoteTurn();
      return true;
    case kGolfStandingsClosed:
      gGolfState = id;
      if (leader) {
        OpenBarrier(id);
        return true;
      }
      WatchRemoteTurn();
      Call(F::kShowCursor);
      Call(F::kKeyboardFilter, 0);
      return true;
    default:
      return false;
  }
}

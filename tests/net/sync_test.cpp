// The synchronisation of a network game on one machine: barriers, the
// keep-alive, the ball checks, remote shots, shot-clock infractions,
// leavers and what the network may not deliver, with a comm layer that
// records what the game sends; and the usage statistics lines.
#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/online/net_records.h"
#include "game/online/services/usage_stats.h"
#include "hud/game_view.h"
#include "platform/winmsg.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"

namespace {

struct Sent {
  uint32_t to;  // 0: every machine
  uint32_t code;
  uint32_t value;
  bool operator==(const Sent &) const = default;
};
std::vector<Sent> gSent;
struct Shown {
  std::string text;
  uint32_t timeoutMs;
};
std::vector<Shown> gShownTexts;

// A player whose shots are only counted.
class CountingPlayer : public GolfPlayer {
 public:
  void PlayShot() override { ++shots; }
  int shots = 0;
};

void Put(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
void PutF(uint8_t *p, float v) { std::memcpy(p, &v, 4); }

// A block as the comm layer hands it over: sender, length, code, values.
intptr_t Block(uint32_t size, uint32_t sender, uint32_t code, std::vector<uint32_t> values = {}) {
  auto *b = static_cast<uint8_t *>(JW_MemAllocPtr(size, 0));
  std::memset(b, 0, size);
  Put(b, sender);
  Put(b + 4, size - 8);
  if (size >= 12) Put(b + 8, code);
  for (size_t i = 0; i < values.size() && 12 + 4 * i + 4 <= size; ++i) Put(b + 12 + 4 * i, values[i]);
  return reinterpret_cast<intptr_t>(b);
}

intptr_t Position(uint32_t sender, float x, float y, float z, uint32_t lie) {
  const intptr_t b = Block(kPositionBlockSize, sender, kGolfBallPosition);
  auto *p = reinterpret_cast<uint8_t *>(b);
  PutF(p + 12, x);
  PutF(p + 16, y);
  PutF(p + 20, z);
  Put(p + 24, lie);
  return b;
}

// A 0x70f block with a shot a shooter can make, changed by `edit` (bytes
// of the block).
template <typename Edit>
intptr_t ShotBlock(uint32_t sender, Edit edit) {
  RemoteShotRecord r;
  r.eye = {1.0f, 2.0f, 3.0f};
  r.club = 4;
  r.shotType = kShotFull;
  r.shotPower = 0.9f;
  r.ball.position = {5.0f, 6.0f, 0.0f};
  const intptr_t b = Block(kShotBlockSize, sender, 0);
  auto *p = reinterpret_cast<uint8_t *>(b);
  r.Write(p + 8);
  edit(p);
  return b;
}

bool Freed(intptr_t block) { return JW_MemGetPtrSize(reinterpret_cast<void *>(block)) == 0; }

class Sync : public ::testing::Test {
 protected:
  void SetUp() override {
    game = harness.NewGame(1, 3);
    game->gameActive = 1;
    game->SetNetworkGame(1);
    game->localPlayer = 0;
    PlayerGroup *g = game->playerGroup;
    // Seat 1 plays for a counting player: its shots are only counted.
    auto *counting = new CountingPlayer;
    counting->record.flags = g->players[1]->record.flags;
    std::snprintf(counting->record.name, sizeof counting->record.name, "Bo Dee");
    delete g->players[1];
    g->players[1] = counting;
    remote = counting;
    for (int i = 0; i < 3; ++i) g->players[i]->netPlayerId = static_cast<uint32_t>(i + 1);
    g->players[2]->record.flags &= ~kGolferInUse;  // two players unless a test seats the third
    game->courseSelection.SetCurrentPlayerIndex(0);
    gLocalNetId = 1;
    gSyncState = gSyncDone = gSyncTimer = gKeepAliveTimer = gMissedPings = gWatchingRemoteTurn = 0;
    gShotDonePending = 0;  // a ball check of an earlier test leaves its shot-done pending
    gNetCheckTries = 30;
    gNetWaitTries = 6;
    gSent.clear();
    gShownTexts.clear();
    gGameComm.localNetId = [] { return 1u; };
    gGameComm.sendTo = [](uint32_t to, uint32_t code, uint32_t value) { gSent.push_back({to, code, value}); };
    gGameComm.sendToAll = [](uint32_t code, uint32_t value) { gSent.push_back({0, code, value}); };
    gGameComm.sendGameData = [](const void *data, uint32_t size) {
      uint32_t code = 0, value = 0;
      std::memcpy(&code, data, 4);
      if (size >= 8) std::memcpy(&value, static_cast<const uint8_t *>(data) + 4, 4);
      gSent.push_back({0, code, value});
    };
    gNetMessageHook = [](const char *text, uint32_t ms) { gShownTexts.push_back({text, ms}); };
  }
  void TearDown() override {
    SyncBarrierTimer(0);
    game->StopKeepAliveTimer();
    gGameComm = GameComm{};
    gNetMessageHook = nullptr;
    gLocalNetId = 0;
  }

  void Deliver(uint32_t id, uint32_t sender, intptr_t value) {
    DispatchGolfMessage(game, NetworkGolfWParam(id, sender), value);
  }
  void Tick(uintptr_t timer) { game->HandleGolfMessage(kGolfTimerId, static_cast<intptr_t>(timer)); }
  // The golf messages queued, taken out (blocks freed).
  std::vector<std::pair<uint32_t, intptr_t>> Queued() {
    std::vector<std::pair<uint32_t, intptr_t>> out;
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
      out.emplace_back(static_cast<uint32_t>(m.wParam), m.lParam);
      if (GolfMessageCarriesBlock(static_cast<uint32_t>(m.wParam))) JW_MemFreePtr(reinterpret_cast<void *>(m.lParam));
    }
    return out;
  }
  void RemoteOnTurn() { game->courseSelection.SetCurrentPlayerIndex(1); }

  GolfHarness harness;
  HarnessMode *game = nullptr;
  CountingPlayer *remote = nullptr;
};

using Q = std::vector<std::pair<uint32_t, intptr_t>>;

// ---- barriers ------------------------------------------------------------------------------------

TEST_F(Sync, AnAnswerFromAnOlderStateResetsTheResendCountAndTheRightOnePasses) {
  gGolfState = kGolfTurnSync;
  game->OpenBarrier(kGolfTurnSync);
  EXPECT_EQ(gSent, (std::vector<Sent>{{0, kGolfSyncRequest, kGolfTurnSync}}));
  remote->netWaitCount = 7;
  Deliver(kGolfSyncAck, 2, Block(kSyncBlockSize, 2, kGolfSyncAck, {kGolfHoleStart}));
  EXPECT_EQ(remote->netWaitCount, 0u);
  EXPECT_EQ(gSyncDone, 0u);
  EXPECT_TRUE(Queued().empty());
  Deliver(kGolfSyncAck, 2, Block(kSyncBlockSize, 2, kGolfSyncAck, {kGolfTurnSync}));
  EXPECT_EQ(gSyncDone, 1u);
  EXPECT_EQ(gSyncTimer, 0u);
  EXPECT_EQ(Queued(), (Q{{kGolfTurnReady, 0}}));
}

TEST_F(Sync, EachBarrierGoesOnItsOwnWayOncePassed) {
  struct Case {
    uint32_t state;
    Sent sent;          // what the leader sends once all are there (code 0: nothing)
    uint32_t posted;    // what it posts (0: nothing)
  };
  const Case cases[] = {
      {kGolfLoadHole, {0, kGolfHoleStart, 0}, 0},
      {kGolfTurnSync, {0, 0, 0}, kGolfTurnReady},
      {kGolfAfterShotDone, {0, 0, 0}, kGolfSendBallPosition},
      {kGolfStandingsClosed, {0, kGolfResumeAfterStandings, 0}, 0},
  };
  for (const Case &c : cases) {
    gSent.clear();
    gGolfState = c.state;
    game->OpenBarrier(c.state);
    gSent.clear();
    Deliver(kGolfSyncAck, 2, Block(kSyncBlockSize, 2, kGolfSyncAck, {c.state}));
    EXPECT_EQ(gSyncDone, 1u) << std::hex << c.state;
    if (c.sent.code) {
      EXPECT_EQ(gSent, std::vector<Sent>{c.sent}) << std::hex << c.state;
    } else {
      EXPECT_TRUE(gSent.empty()) << std::hex << c.state;
    }
    const Q q = Queued();
    if (c.posted) {
      EXPECT_EQ(q, (Q{{c.posted, 0}})) << std::hex << c.state;
    } else {
      EXPECT_TRUE(q.empty()) << std::hex << c.state;
    }
  }
}

TEST_F(Sync, ALeaderLeftAlonePassesOnItsOwnAnswer) {
  game->playerGroup->DeactivatePlayer(1);  // the other machine left
  gGolfState = kGolfAfterShotDone;
  game->OpenBarrier(kGolfAfterShotDone);
  // Its own request comes back, as every message to all does; alone, it
  // answers everybody, itself included.
  gSent.clear();
  Deliver(kGolfSyncRequest, 1, Block(kSyncBlockSize, 1, kGolfSyncRequest, {kGolfAfterShotDone}));
  EXPECT_EQ(gSent, (std::vector<Sent>{{0, kGolfSyncAck, kGolfAfterShotDone}}));
  Deliver(kGolfSyncAck, 1, Block(kSyncBlockSize, 1, kGolfSyncAck, {kGolfAfterShotDone}));
  EXPECT_EQ(gSyncDone, 1u);
  EXPECT_EQ(Queued(), (Q{{kGolfSendBallPosition, 0}}));
}

TEST_F(Sync, AMachineThatNeverAnswersIsDroppedAfterThirtyResends) {
  gGolfState = kGolfAfterShotDone;
  game->OpenBarrier(kGolfAfterShotDone);
  gSent.clear();
  for (int i = 0; i < 29; ++i) Tick(kSyncTimerId);
  EXPECT_EQ(gSent, std::vector<Sent>(29, Sent{2, kGolfSyncRequest, kGolfAfterShotDone}));
  EXPECT_TRUE(gShownTexts.empty());
  EXPECT_TRUE(Queued().empty());
  Tick(kSyncTimerId);
  EXPECT_EQ(gSent.size(), 29u);
  ASSERT_EQ(gShownTexts.size(), 1u);
  EXPECT_EQ(gShownTexts[0].text, "Connecting with Bo Dee...");
  EXPECT_EQ(gShownTexts[0].timeoutMs, 5000u);
  EXPECT_EQ(gSyncTimer, 0u);
  EXPECT_EQ(Queued(), (Q{{kGolfPlayerLeft, 2}}));
  // A tick while input is blocked does nothing.
  game->OpenBarrier(kGolfAfterShotDone);
  gSent.clear();
  game->inputBlocked = 1;
  Tick(kSyncTimerId);
  EXPECT_TRUE(gSent.empty());
}

// Machine 3's golfer is out of a shoot-out but his machine still plays the
// game out from the same messages. Every barrier waits for him as for those
// in play, asks him again and resets the count while he is still on the
// last shot: the next turn's messages and the standings' end come from
// another machine than the last ball, and must not overtake it there.
TEST_F(Sync, EveryBarrierWaitsForAMachineWhoseGolferIsOut) {
  GolfPlayer *out = game->playerGroup->players[2];
  out->record.flags |= kGolferInUse | kGolferSelected | kGolferOutOfPlay;
  for (const uint32_t state : {kGolfLoadHole, kGolfTurnSync, kGolfAfterShotDone, kGolfStandingsClosed}) {
    SCOPED_TRACE(state);
    gGolfState = state;
    game->OpenBarrier(state);
    gSent.clear();
    Deliver(kGolfSyncAck, 2, Block(kSyncBlockSize, 2, kGolfSyncAck, {state}));
    EXPECT_EQ(gSyncDone, 0u);
    EXPECT_TRUE(gSent.empty());
    EXPECT_TRUE(Queued().empty());
    for (int i = 0; i < 5; ++i) Tick(kSyncTimerId);
    EXPECT_EQ(gSent, std::vector<Sent>(5, Sent{3, kGolfSyncRequest, state}));
    Deliver(kGolfSyncAck, 3, Block(kSyncBlockSize, 3, kGolfSyncAck, {kGolfShotDone}));
    EXPECT_EQ(out->netWaitCount, 0u);
    EXPECT_EQ(gSyncDone, 0u);
    Deliver(kGolfSyncAck, 3, Block(kSyncBlockSize, 3, kGolfSyncAck, {state}));
    EXPECT_EQ(gSyncDone, 1u);
    Queued();
  }
  EXPECT_EQ(gSent.back(), (Sent{0, kGolfResumeAfterStandings, 0}));
}

TEST_F(Sync, TheKeepAliveEndsTheGameAfterSixUnansweredRequests) {
  RemoteOnTurn();
  game->WatchRemoteTurn();
  game->StartKeepAliveTimer();
  for (int i = 0; i < 3; ++i) Tick(kKeepAliveTimerId);
  EXPECT_EQ(gMissedPings, 3u);
  // An answer starts the count again.
  Deliver(kGolfPingReply, 2, Block(kSyncBlockSize, 2, kGolfPingReply));
  EXPECT_EQ(gMissedPings, 0u);
  gSent.clear();
  for (int i = 0; i < 5; ++i) Tick(kKeepAliveTimerId);
  EXPECT_EQ(gSent, std::vector<Sent>(5, Sent{2, kGolfPing, 0}));
  EXPECT_TRUE(Queued().empty());
  Tick(kKeepAliveTimerId);
  EXPECT_EQ(gWatchingRemoteTurn, 0u);
  ASSERT_EQ(gShownTexts.size(), 1u);
  EXPECT_EQ(gShownTexts[0].text, "The connection to the other players was lost.");
  EXPECT_EQ(Queued(), (Q{{kGolfEndGame, 0}}));
  // Not watching: nothing more.
  Tick(kKeepAliveTimerId);
  EXPECT_TRUE(Queued().empty());
}

// A dialog of this machine holds the answers back until it closes: its
// ticks neither ask nor count, and the count goes on from where it was.
TEST_F(Sync, TheKeepAliveCountsNothingWhileADialogHoldsTheAnswers) {
  RemoteOnTurn();
  game->WatchRemoteTurn();
  game->StartKeepAliveTimer();
  Tick(kKeepAliveTimerId);
  game->modalDialog = 1;
  for (int i = 0; i < 10; ++i) Tick(kKeepAliveTimerId);
  EXPECT_EQ(gMissedPings, 1u);
  EXPECT_EQ(gWatchingRemoteTurn, 1u);
  EXPECT_TRUE(gShownTexts.empty());
  game->modalDialog = 0;
  for (int i = 0; i < 5; ++i) Tick(kKeepAliveTimerId);
  ASSERT_EQ(gShownTexts.size(), 1u);
  EXPECT_EQ(gShownTexts[0].text, "The connection to the other players was lost.");
}

TEST_F(Sync, APingIsAnsweredToTheMachineThatSentIt) {
  Deliver(kGolfPing, 2, Block(kSyncBlockSize, 2, kGolfPing));
  EXPECT_EQ(gSent, (std::vector<Sent>{{2, kGolfPingReply, 0}}));
}

// ---- the ball and the shot ---------------------------------------------------------------------

TEST_F(Sync, TheBallCheckTakesTheRemotePositionAndIgnoresItsOwn) {
  RemoteOnTurn();
  BallState &ball = remote->record.ballAnim.ball;
  ball.position = {1.0f, 2.0f, 3.0f};
  ball.surfaceType = 2;
  game->WatchRemoteTurn();
  // This machine's own check goes on without comparing.
  game->localPlayer = 1;
  remote->netPlayerId = 1;
  Deliver(kGolfBallPosition, 1, Position(1, 9.0f, 9.0f, 9.0f, 5));
  EXPECT_EQ(ball.position.x, 1.0f);
  EXPECT_EQ(Queued(), (Q{{kGolfShotDone, 0}}));
  // Another machine's check wins where they differ.
  game->localPlayer = 0;
  remote->netPlayerId = 2;
  Deliver(kGolfBallPosition, 2, Position(2, 4.0f, 5.0f, 6.0f, 3));
  EXPECT_EQ(ball.position.x, 4.0f);
  EXPECT_EQ(ball.position.y, 5.0f);
  EXPECT_EQ(ball.position.z, 6.0f);
  EXPECT_EQ(ball.surfaceType, 3);
  EXPECT_EQ(gWatchingRemoteTurn, 0u);
  EXPECT_EQ(Queued(), (Q{{kGolfShotDone, 0}}));
}

TEST_F(Sync, TheLeaderSendsTheBallAtRestToEveryMachine) {
  BallState &ball = game->playerGroup->players[0]->record.ballAnim.ball;
  ball.position = {1.5f, 2.5f, 3.5f};
  ball.surfaceType = 4;
  game->HandleGolfMessage(kGolfSendBallPosition, 0);
  float x = 1.5f;
  uint32_t bits = 0;
  std::memcpy(&bits, &x, 4);
  EXPECT_EQ(gSent, (std::vector<Sent>{{0, kGolfBallPosition, bits}}));
  EXPECT_EQ(gGolfState, kGolfSendBallPosition);
}

TEST_F(Sync, ARemoteShotIsPlayedFromItsRecordAndDroppedOnTheShootersMachine) {
  RemoteOnTurn();
  Deliver(kGolfRemoteShot, 2, ShotBlock(2, [](uint8_t *) {}));
  EXPECT_EQ(remote->shots, 1);
  EXPECT_EQ(remote->record.club, 4);
  EXPECT_EQ(remote->record.ballAnim.ball.position.x, 5.0f);
  EXPECT_EQ(gGolfState, kGolfRemoteShot);
  EXPECT_EQ(gWatchingRemoteTurn, 1u);
  // The shooter's own copy: only freed.
  game->localPlayer = 1;
  remote->netPlayerId = 1;
  const intptr_t own = ShotBlock(1, [](uint8_t *) {});
  Deliver(kGolfRemoteShot, 1, own);
  EXPECT_EQ(remote->shots, 1);
  EXPECT_TRUE(Freed(own));
}

TEST_F(Sync, ConditionBytesBeyondTheRangeAreClampedAsTheShooterDoes) {
  RemoteOnTurn();
  Deliver(kGolfRemoteShot, 2, ShotBlock(2, [](uint8_t *p) {
            p[8 + RemoteShotRecord::kWindOffset] = 9;
            p[8 + RemoteShotRecord::kFairwayOffset] = 7;
            p[8 + RemoteShotRecord::kGreenOffset] = 200;
          }));
  EXPECT_EQ(remote->shots, 1);
  EXPECT_EQ(remote->record.windSetting, 0);
  EXPECT_EQ(remote->record.fairwaySetting, 1);
  EXPECT_EQ(remote->record.greenSetting, 1);
}

TEST_F(Sync, WhatNoMachineSendsIsDropped) {
  RemoteOnTurn();  // machine 2's golfer is on turn
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *what;
    uint32_t id;
    uint32_t sender;
    intptr_t value;
    bool block;
  };
  auto shot = [](uint32_t sender, auto edit) { return ShotBlock(sender, edit); };
  const Case cases[] = {
      {"shot from a machine not on turn", kGolfRemoteShot, 3, shot(3, [](uint8_t *) {}), true},
      {"shot naming another sender", kGolfRemoteShot, 2, shot(3, [](uint8_t *) {}), true},
      {"short shot block", kGolfRemoteShot, 2, Block(100, 2, kGolfRemoteShot), true},
      {"shot with a NaN eye", kGolfRemoteShot, 2, shot(2, [nan](uint8_t *p) { PutF(p + 12, nan); }), true},
      {"shot with a NaN power", kGolfRemoteShot, 2, shot(2, [nan](uint8_t *p) { PutF(p + 940, nan); }), true},
      {"club 99", kGolfRemoteShot, 2, shot(2, [](uint8_t *p) { p[28] = 99; }), true},
      {"shot type 3", kGolfRemoteShot, 2, shot(2, [](uint8_t *p) { Put(p + 936, 3); }), true},
      {"ball check with a NaN point", kGolfBallPosition, 2, Position(2, nan, 0, 0, 1), true},
      {"ball check with lie 16", kGolfBallPosition, 2, Position(2, 0, 0, 0, 16), true},
      {"ball check from a machine not on turn", kGolfBallPosition, 3, Position(3, 0, 0, 0, 1), true},
      {"short drop block", kGolfRemoteBallDrop, 2, Block(20, 2, kGolfRemoteBallDrop), true},
      {"drop point off the hole's grid", kGolfRemoteBallDrop, 2, Block(kDropBlockSize, 2, kGolfRemoteBallDrop, {std::bit_cast<uint32_t>(1.0e6f), 0, 0, 0}), true},
      {"continue for a player of another machine", kGolfRetakeOneStroke, 3, 0, false},
      {"gimme for a player of another machine", kGolfHoleOut, 3, 0, false},
      {"mulligan for a player of another machine", kGolfTakeBackShot, 3, 0, false},
      {"stroke and distance for a player of another machine", kGolfRetakeTwoStrokes, 3, 0, false},
      {"drop for a player of another machine", kGolfDropBall, 3, 0, false},
      {"short infraction block", kGolfShotClockInfraction, 2, Block(12, 2, kGolfShotClockInfraction), true},
      {"infraction from a machine not on turn", kGolfShotClockInfraction, 1,
       Block(kInfractionBlockSize, 1, kGolfShotClockInfraction), true},
      {"short barrier answer", kGolfSyncAck, 2, Block(12, 2, kGolfSyncAck), true},
      {"chat block without its text", kGolfChatLine, 2, Block(12, 2, kGolfChatLine), true},
      {"a pin moved by a peer", kGolfMovePin, 2, 7, false},
      {"a ball placed by a peer", kGolfPlaceBall, 2, Position(2, 0, 0, 0, 1), true},
      {"an id nobody sends", 0x7ff, 2, 2, false},
      {"a turn that no machine sends", kGolfTurnBegin, 2, 2, false},
      {"another machine dropped by one not leading", kGolfPlayerLeft, 3, 1, false},
  };
  const Vec3 before = remote->record.ballAnim.ball.position;
  harness.calls.clear();
  for (const Case &c : cases) {
    Deliver(c.id, c.sender, c.value);
    EXPECT_EQ(remote->shots, 0) << c.what;
    EXPECT_TRUE(Queued().empty()) << c.what;
    EXPECT_TRUE(gSent.empty()) << c.what;
    if (c.block) {
      EXPECT_TRUE(Freed(c.value)) << c.what;
    }
  }
  EXPECT_EQ(remote->record.ballAnim.ball.position.x, before.x);
  EXPECT_EQ(game->GetShotClockInfractions(1), 0u);
  EXPECT_TRUE(harness.calls.empty());
  EXPECT_EQ(game->playerGroup->players[0]->record.flags & kGolferLeftGame, 0u);
}

// The network layer's notices come from the layer itself (sender 0); the
// hole's start, the standings' end and the wind only from the machine
// leading the turn; a discarded checkpoint only from a machine of the game
// speaking for itself. From anyone else each is refused unread and counted.
TEST_F(Sync, MessagesOnlyTheLayerOrTheLeaderSendsAreRefusedFromOthers) {
  RemoteOnTurn();  // machine 2 leads
  if (game->gameView) game->gameView->windDirection = 1234;
  struct Case {
    const char *what;
    uint32_t id, sender;
    intptr_t value;
  };
  const Case refused[] = {
      {"a lost connection from a peer", kGolfConnectionLost, 3, 3},
      {"a lost connection told by the leader", kGolfConnectionLost, 2, 2},
      {"a machine dropped by a peer", kGolfPlayerDropped, 3, 2},
      {"a hole start from a machine not leading", kGolfHoleStart, 3, 3},
      {"the standings' end from a machine not leading", kGolfResumeAfterStandings, 3, 3},
      {"a wind from a machine not leading", kGolfSetWindDirection, 3, 0x4000},
      {"a discard naming another machine", kGolfDiscardCheckpoint, 3, 2},
      {"a discard from a machine of no player", kGolfDiscardCheckpoint, 7, 7},
  };
  harness.calls.clear();
  const uint32_t droppedBefore = gDroppedNetMessages;
  for (const Case &c : refused) {
    Deliver(c.id, c.sender, c.value);
    EXPECT_TRUE(Queued().empty()) << c.what;
    EXPECT_TRUE(gSent.empty()) << c.what;
    EXPECT_TRUE(gShownTexts.empty()) << c.what;
  }
  EXPECT_EQ(gDroppedNetMessages - droppedBefore, std::size(refused));
  EXPECT_TRUE(harness.calls.empty());
  EXPECT_EQ(game->gameAborted, 0u);
  if (game->gameView) {
    EXPECT_EQ(game->gameView->windDirection, 1234);
  }
  for (int seat = 0; seat < 2; ++seat)
    EXPECT_EQ(game->playerGroup->players[seat]->record.flags & kGolferLeftGame, 0u) << seat;

  // From those who may send them they are taken.
  Deliver(kGolfSetWindDirection, 2, 0x4000);
  if (game->gameView) {
    EXPECT_EQ(game->gameView->windDirection, 0x4000);
  }
  Deliver(kGolfDiscardCheckpoint, 2, 2);
  EXPECT_EQ(harness.Count(FlowCall::kClearCheckpoint), 1);
  Deliver(kGolfConnectionLost, 0, 0);
  EXPECT_EQ(harness.Count(FlowCall::kClearCheckpoint), 2);
  EXPECT_EQ(gShownTexts.size(), 1u);
  EXPECT_EQ(gDroppedNetMessages - droppedBefore, std::size(refused));
}

// ---- infractions and leavers ---------------------------------------------------------------------

TEST_F(Sync, ShotClockInfractionsWarnThenPenaliseThenGoQuiet) {
  RemoteOnTurn();
  struct Step {
    const char *text;
    uint32_t timeoutMs;
    uint32_t strokes;  // on the hole after the step
  };
  const Step steps[] = {
      {"Bo Dee has run out of time once.", 0, 0},
      {"Bo Dee has run out of time twice.", 0, 0},
      {"Bo Dee has run out of time a third time: one penalty stroke.", 0, 1},
      {"Bo Dee has run out of time a fourth time: two penalty strokes.", 0, 3},
      {"Bo Dee has run out of time a fifth time.", 10000, 3},
      {nullptr, 0, 3},
  };
  for (const Step &s : steps) {
    gShownTexts.clear();
    Deliver(kGolfShotClockInfraction, 2, Block(kInfractionBlockSize, 2, kGolfShotClockInfraction));
    if (s.text) {
      ASSERT_EQ(gShownTexts.size(), 1u);
      EXPECT_EQ(gShownTexts[0].text, s.text);
      EXPECT_EQ(gShownTexts[0].timeoutMs, s.timeoutMs);
    } else {
      EXPECT_TRUE(gShownTexts.empty());
    }
    uint32_t strokes = 0;
    remote->GetHoleStrokes(&strokes, nullptr);
    EXPECT_EQ(strokes, s.strokes);
  }
}

TEST_F(Sync, TooFewPlayersLeftEndsTheGameWithoutTellingTheOthers) {
  game->forcedMode = 8;
  game->SetMinPlayers(2);
  Deliver(kGolfPlayerDropped, 0, 2);
  ASSERT_EQ(gShownTexts.size(), 1u);
  EXPECT_EQ(gShownTexts[0].text, "All the other players have left the game.");
  EXPECT_EQ(game->inputBlocked, 1u);
  EXPECT_EQ(game->gameActive, 0u);
  EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 1);
  for (const Sent &s : gSent) EXPECT_NE(s.code, uint32_t{kGolfPlayerLeft});
  EXPECT_TRUE(remote->record.flags & kGolferLeftGame);
}

// Watching the other player's stroke fly, another screen than the in-game
// one is current: the player is told all the same before the round ends.
TEST_F(Sync, TooFewPlayersLeftIsToldWhateverScreenShows) {
  harness.inGameScreenCurrent = false;
  game->forcedMode = 8;
  game->SetMinPlayers(2);
  Deliver(kGolfPlayerDropped, 0, 2);
  ASSERT_EQ(gShownTexts.size(), 1u);
  EXPECT_EQ(gShownTexts[0].text, "All the other players have left the game.");
  EXPECT_EQ(gShownTexts[0].timeoutMs, 0u);
  EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 1);
}

TEST_F(Sync, InStrokePlayOneGolferLeftPlaysOn) {
  Deliver(kGolfPlayerDropped, 0, 2);
  ASSERT_EQ(gShownTexts.size(), 1u);
  EXPECT_EQ(gShownTexts[0].text, "Bo Dee has left the game.");
  EXPECT_EQ(gShownTexts[0].timeoutMs, 5000u);
  EXPECT_EQ(game->gameActive, 1u);
  EXPECT_FALSE(remote->record.flags & kGolferInUse);
}

TEST_F(Sync, TheTurnLeaderLeavingPassesTheTurnOn) {
  game->playerGroup->players[2]->record.flags |= kGolferInUse;
  RemoteOnTurn();
  gGolfState = kGolfAfterShotDone;
  Deliver(kGolfPlayerDropped, 0, 2);
  EXPECT_NE(gCurrentPlayer, remote);
  EXPECT_TRUE(remote->record.flags & kGolferLeftGame);
  EXPECT_EQ(harness.Count(FlowCall::kResumeAfterShot), 1);
  bool turnShown = false;
  for (const auto &[id, value] : Queued()) turnShown |= id == kGolfShowTurn;
  EXPECT_TRUE(turnShown);
}

// Machine 2's golfer is on turn among three when machine 2 tells of its
// leaving: before his shot, or after it was played out here with the
// shot-done still waiting (a machine that ends its game right after its
// golfer's stroke). Either way the turn moves on once, past him.
TEST_F(Sync, ALeaverOnTurnHasTheTurnMovedOnceWhateverIsWaiting) {
  game->playerGroup->players[2]->record.flags |= kGolferInUse;
  const uint32_t flags = remote->record.flags;
  for (const bool shotPlayedOut : {false, true}) {
    SCOPED_TRACE(shotPlayedOut ? "shot played out" : "before his shot");
    remote->record.flags = flags;
    RemoteOnTurn();
    gGolfState = kGolfAfterShotDone;
    if (shotPlayedOut) Deliver(kGolfBallPosition, 2, Position(2, 1.0f, 2.0f, 3.0f, 1));
    Deliver(kGolfPlayerLeft, 2, 2);
    EXPECT_TRUE(remote->record.flags & kGolferLeftGame);
    // The queue taken as the main loop takes it, up to the turns shown.
    int turnsShown = 0;
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) {
      if (m.wParam == kGolfShowTurn)
        ++turnsShown;
      else
        game->HandleGolfMessage(static_cast<uint32_t>(m.wParam), m.lParam);
    }
    EXPECT_EQ(turnsShown, 1);
    EXPECT_NE(gCurrentPlayer, remote);
    EXPECT_EQ(gShotDonePending, 0u);
  }
}

// The others have holed out when machine 2's golfer leaves on turn: his
// leaving ends the hole, and the game's one hole is its round, so the round
// is done; nobody gets a turn on the finished hole.
TEST_F(Sync, ALeaverOnTurnWhoseLeavingEndsTheHoleEndsItForAll) {
  GolfPlayer *ann = game->playerGroup->players[0];
  ann->record.SetHoleStrokes(0, 0, 4, 2);
  ann->record.ballAnim.ball.inCup = 1;
  RemoteOnTurn();
  Deliver(kGolfPlayerLeft, 2, 2);
  EXPECT_TRUE(remote->record.flags & kGolferLeftGame);
  EXPECT_EQ(Queued(), (Q{{kGolfRoundDone, 0}}));
  EXPECT_EQ(harness.Count(FlowCall::kResumeAfterShot), 0);
}

TEST_F(Sync, TheLeaderTellsTheOthersOfALeaverAndAnswersForIt) {
  game->playerGroup->players[2]->record.flags |= kGolferInUse;
  gGolfState = kGolfTurnSync;
  Deliver(kGolfPlayerLeft, 3, 3);  // machine 3 tells of its own leaving
  EXPECT_EQ(gSent, (std::vector<Sent>{{2, kGolfPlayerLeft, 3}}));
  // The open barrier does not wait for it: an answer in its name.
  PlatMsg m{};
  ASSERT_TRUE(PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE));
  EXPECT_EQ(m.wParam, kGolfSyncAck);
  const auto *ack = reinterpret_cast<const uint32_t *>(m.lParam);
  EXPECT_EQ(ack[0], 3u);
  EXPECT_EQ(ack[3], uint32_t{kGolfTurnSync});
  JW_MemFreePtr(reinterpret_cast<void *>(m.lParam));
  EXPECT_TRUE(Queued().empty());
}

// ---- the usage statistics lines --------------------------------------------------------------------

std::vector<std::string> gLines;

class UsageLines : public Sync {
 protected:
  void SetUp() override {
    Sync::SetUp();
    gLines.clear();
    gStatsLineClient.open = [] { return true; };
    gStatsLineClient.postLine = [](const char *line) {
      gLines.emplace_back(line);
      return false;  // every request fails: the lines go on
    };
    gStatsLineClient.close = [] {};
    // The player's session record holds the account (its first word) and
    // the course, whose name fills its field to the last byte.
    for (int i = 0; i < 4; ++i) gNetPlayerRecord.bytes[SessionRecord::kGameIdAt + i] = static_cast<uint8_t>(-7 >> (8 * i));
    std::memset(gNetPlayerRecord.bytes + SessionRecord::kCourseKeyNameAt, 'x', SessionRecord::kCourseKeyNameBytes);
    std::memcpy(gNetPlayerRecord.bytes + SessionRecord::kCourseKeyNameAt, "Harrow_Links", 12);
    gGameComm.address = [](uint32_t id) { return id == 1 ? 0x7F000001u : 0u; };
    std::snprintf(game->playerGroup->players[0]->record.name, sizeof(GolferRecord::name), "Ann Lee");
  }
  void TearDown() override {
    gStatsLineClient = StatsLineClient{};
    std::memset(&gNetPlayerRecord, 0, sizeof gNetPlayerRecord);
    Sync::TearDown();
  }
};

TEST_F(UsageLines, TheStartNamesThePlayersTheirMachinesTheModeAndTheCourse) {
  const uint32_t ids[] = {1, 2};
  game->LogGameStart(2, ids);
  EXPECT_EQ(gLines, (std::vector<std::string>{
                        "QRLStats:session=-7;BeginNewGame",
                        "QRLStats:session=-7;NumPlayers=2",
                        "QRLStats:session=-7;Player1Name=Ann_Lee",
                        "QRLStats:session=-7;Player1IP=127.0.0.1",
                        "QRLStats:session=-7;Player2Name=Bo_Dee",
                        "QRLStats:session=-7;Player2IP=",
                        "QRLStats:session=-7;GameMode=Stroke",
                        "QRLStats:session=-7;CourseName=Harrow_Links" + std::string(20, 'x'),
                    }));
  EXPECT_STREQ(game->playerGroup->players[0]->record.name, "Ann Lee");
}

TEST_F(UsageLines, ModesAreReportedByName) {
  const struct {
    int mode;
    uint32_t playback;
    const char *name;
  } cases[] = {{7, 0, "Vorn"}, {5, 0, "Unknown"}, {12, 0, "Unknown"}, {11, 0, "DrivingRange"},
               {8, 0, "MatchPlay"}, {3, 1, "SavedShotReplay"}};
  for (const auto &c : cases) {
    gLines.clear();
    game->forcedMode = c.mode;
    game->highlightPlayback = c.playback;
    game->LogGameStart(0, nullptr);
    // No players: only the start, the count, the mode and the course.
    ASSERT_EQ(gLines.size(), 4u);
    EXPECT_EQ(gLines[1], "QRLStats:session=-7;NumPlayers=0");
    EXPECT_EQ(gLines[2], std::string("QRLStats:session=-7;GameMode=") + c.name);
  }
  game->highlightPlayback = 0;
}

TEST_F(UsageLines, TheEndCountsTheSecondsSinceTheStart) {
  game->netGameStart = static_cast<uint32_t>(std::time(nullptr)) - 42;
  game->LogGameEnd();
  ASSERT_EQ(gLines.size(), 2u);
  EXPECT_EQ(gLines[0], "QRLStats:session=-7;EndGame");
  EXPECT_TRUE(gLines[1] == "QRLStats:session=-7;ElapsedSeconds=42" ||
              gLines[1] == "QRLStats:session=-7;ElapsedSeconds=43")
      << gLines[1];
  // A client that cannot open sends nothing.
  gLines.clear();
  gStatsLineClient.open = [] { return false; };
  game->LogGameEnd();
  EXPECT_TRUE(gLines.empty());
}

TEST(UsageText, SpacesBecomeUnderscoresInPlace) {
  char text[] = " a b  c ";
  EXPECT_EQ(ReplaceSpacesWithUnderscores(text), text);
  EXPECT_STREQ(text, "_a_b__c_");
}

}  // namespace

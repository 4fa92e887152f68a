// The clubhouse's events and the start of a network game. The host asks
// every player on the tee for his golfer, sends each one the whole game
// with his own index, runs the ready check and starts play; a guest answers
// the host and sets the game up from the start message. The waits run
// inside these operations (the rest of the interface is frozen meanwhile)
// on the platform's tick, renewed by any traffic.
#include <cstdio>
#include <cstring>
#include <memory>

#include "frontend/clubhouse/clubhouse_messages.h"
#include "frontend/clubhouse/clubhouse_screen.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "gfx/jw/cursor.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/session/net_session.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"
#include "sys/message_queue.h"
#include "sys/util/util.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui/zel_menu.h"

// Set when StartGameHandshake begins its work; a second call returns at once while it is set. The
// paths that abandon the start clear it again.
uint32_t gHandshakeBusy = 0;
// Entry i of these two arrays and seat i of the player group are the same player, so the index
// TeeIndexOf finds serves all three. Just the entries below the current tee count mean anything.
uint32_t gTeePlayerIds[4] = {};
uint32_t gTeePlayerReady[4] = {};
uint32_t gGameStartedHere = 0;
uint32_t gGuestGameStarted = 0;
uint32_t gHostLeaveGuard = 0;

namespace {

// Milliseconds. The mesh wait is counted once from the tee-off click and the guest's wait once
// from the end of his setup; the golfer and ready waits start again with every message taken from
// the queue.
constexpr uint32_t kMeshWaitMs = 60000;
constexpr uint32_t kGolferWaitMs = 60000;
constexpr uint32_t kReadyWaitMs = 90000;
constexpr uint32_t kGuestWaitMs = 20000;
constexpr uint16_t kInternetTournament = 6;
constexpr uint16_t kVornMode = 7;
constexpr uint32_t kSeats = static_cast<uint32_t>(kGroupPlayers);

// One entry of the game-level queue: the id, its two parameters.
struct Queued {
  uint32_t id = 0;
  uintptr_t first = 0;   // a block, a sender or a code
  uintptr_t second = 0;  // a sender
};

// Polls without waiting: false when there is no queue or nothing in it. The id sits in word 2 of
// the popped record, the first parameter in word 3 and the second in word 1, so the order of the
// fields here is not that of the record.
bool TakeQueued(Queued *out) {
  MessageQueue *queue = gMessageQueue;
  uintptr_t record[4] = {};
  if (!queue || !queue->Pop(record)) return false;
  out->id = static_cast<uint32_t>(record[2]);
  out->first = record[3];
  out->second = record[1];
  return true;
}

// The ids whose first parameter is a comm layer block. For the others it is a plain number such as
// a player id, which must not be passed to FreeCommData; a new message that brings a block has to
// be listed here or Drop will leak it.
bool HoldsBlock(uint32_t id) { return id == 0x703 || id == 0x704 || id == 0x71A || id == 0x140A || id == 0x1412; }

void Drop(const Queued &m) {
  if (HoldsBlock(m.id)) FreeCommData(reinterpret_cast<void *>(m.first));
}

void Message(const char *text) { ShowMessageBox(text, 1, 0, nullptr, 0, nullptr); }

uint32_t Now() { return PLAT_GetTickCount(); }
// The signed difference keeps the test right when the 32-bit tick count wraps. With a deadline of
// 0x10 and a tick of 0xFFFFFFF0 the difference is -32, not reached; at tick 0x10 it is 0, reached.
// This holds for deadlines less than 2^31 ms away.
bool Reached(uint32_t deadline) { return static_cast<int32_t>(Now() - deadline) >= 0; }

uint32_t TeeCount() {
  uint32_t n = 0;
  for (const TreeListItem *item = gOnTheTeeList ? gOnTheTeeList->Items() : nullptr; item; item = item->next) ++n;
  return n;
}

// Looks at the first n entries only, since later ones may be left from an earlier start. -1 means
// the id is not on the tee, and callers must test for it before using the result as a seat.
int32_t TeeIndexOf(uint32_t id, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (gTeePlayerIds[i] == id) return static_cast<int32_t>(i);
  return -1;
}

// Null for a missing game, a missing group or a seat past the last, so a non-null result also
// tells the caller that gCurrentGame is there.
GolfPlayer *Player(uint32_t i) {
  if (!gCurrentGame || !gCurrentGame->playerGroup || i >= kSeats) return nullptr;
  return gCurrentGame->playerGroup->players[i];
}

// The local golfer as the profiles hold it, its level kept, named for the
// network; its image into a zero-filled block from `at`. The image's
// length, or 0 when it does not fit.
uint32_t WriteLocalGolfer(uint8_t *block, uint32_t at, uint32_t size) {
  GolfPlayer *first = Player(0);
  if (!first) return 0;
  // The level is read before the profiles are reloaded and put back afterwards, as the reload
  // would otherwise decide it. The player is fetched a second time because a pointer from before
  // the reload may no longer be the one in the seat.
  const uint8_t level = first->record.level;
  gCurrentGame->playerGroup->ReloadProfilesByKind();
  first = Player(0);
  if (!first) return 0;
  first->record.SetLevel(level);
  StrCopyBounded(first->record.name, sizeof first->record.name, gNetPlayerName);  // 15 characters at most
  // The name the other machines and the online services know the player by.
  StrCopyBounded(first->record.netName, sizeof first->record.netName, gNetPlayerName);
  // `size` is the size of the whole block, not the room after `at`: the image may use size - at
  // bytes. The length returned counts from `at` as well, so a caller with a header in front must
  // add it.
  JW_MemCursor cursor{block + at, block + size};
  if (first->record.SaveToMemory(&cursor) != 0) return 0;
  return static_cast<uint32_t>(cursor.pos - (block + at));
}

// The cursor takes writable pointers, hence the casts. A seat that does not exist and an image
// that does not load both give false.
bool LoadGolferImage(uint32_t i, const uint8_t *image, uint32_t bytes) {
  GolfPlayer *p = Player(i);
  if (!p) return false;
  JW_MemCursor cursor{const_cast<uint8_t *>(image), const_cast<uint8_t *>(image) + bytes};
  return p->record.LoadFromMemory(&cursor) == 0;
}

// Makes the order of play the order on the tee: seat 2 gets playOrder[2] = 2 and turnQueue[2] = 2.
void Seat(uint32_t i) {
  PlayerGroup *group = gCurrentGame ? gCurrentGame->playerGroup : nullptr;
  if (!group || i >= kSeats) return;
  group->playOrder[i] = static_cast<uint16_t>(i);
  group->turnQueue[i] = static_cast<uint16_t>(i);
}

// Ends an attempt that leaves the host in the clubhouse: the start can be tried again and players
// may join again. startFailed is written to the screen, so this must run before anything that
// deletes it.
void Fail(HostClubhouse *screen, bool failedStart) {
  gHandshakeBusy = 0;
  if (failedStart) screen->startFailed = 1;
  if (gCommManager) gCommManager->SetAcceptingPlayers(1);
}

// The local player's golfer file comes first, then those of the whole group. Golfer indices that
// had to be corrected only bring up a message and the start goes on; a file that cannot be had
// makes the result false, and the callers then leave the clubhouse.
bool GolferFilesReady() {
  GolfPlayer *first = Player(0);
  if (!first || EnsureGolferFile(static_cast<int>(first->record.golferIndex), true, true, true) != 1) return false;
  if (gCurrentGame->ValidateGolferIndices(nullptr)) Message(gRemoteGolferNotFoundStr);
  return EnsurePlayerGolferFiles(true, false) == 1;
}

// For a start given up after the game was sent out: a guest still waiting in GuestStartGame leaves
// on this message instead of sitting out his own time limit.
void TellNotInGame(uint32_t n, uint32_t self) {
  if (!gCommManager) return;
  for (uint32_t i = 0; i < n; ++i)
    if (gTeePlayerIds[i] != self) gCommManager->PostGameMessage(gTeePlayerIds[i], kClubMsgNotInGame, 0);
}

// What both screens do with the events they share; true when taken.
bool CommonEvent(const CommEvent &event) {
  auto *block = reinterpret_cast<uint8_t *>(event.data);
  switch (event.code) {
    case kNetEvRoomPlayers:
    case kNetEvGameListChange:
    case kNetEvLobbyPresence:
      FreeCommData(block);
      return true;
    case kNetEvChat:
      AddLobbyChatLine(reinterpret_cast<char *>(block));
      return true;
    default:
      return false;
  }
}

void ServerNotice(char *text) {
  gInputLocked = 0;
  if (text) {
    // The text comes from the network and may lack its terminator, so the last byte of the block
    // is overwritten with one: in an 80-byte block that is byte 79.
    text[JW_MemGetPtrSize(text) ? JW_MemGetPtrSize(text) - 1 : 0] = '\0';
    ShowMessageBox(text, 1, 0, gMessageFromServerStr, 0, nullptr);
  }
  FreeCommData(text);
}

// Takes the connection down from the outside in: the host's session first, then the manager, then
// the comm layer, and only then the menus. The event handlers do nothing but return after it.
void ServerClosed(bool host) {
  gInputLocked = 0;
  Message(gServerClosedStr);
  if (host && gNetSession) gNetSession->StopHosting();
  if (gCommManager) gCommManager->Close();
  DestroyCommLayer();
  gCommStage = kCommStageNone;
  FrontEnd().stopAmbienceAndMusic();
  FrontEnd().startRangeAmbience();
  QuitGameToMainMenu(nullptr, 0);
}

}  // namespace

// ---- the host ---------------------------------------------------------------------------------

int32_t HostClubhouse::HandleEvents() {
  NetClubhouse::Update();
  // Runs out the wait ClubhouseTeeOffClicked began. Leaving deletes this screen, so the return has
  // to follow at once, before startFailed is written below.
  if (waitingForPlayers && Reached(readyDeadline)) {
    Message(gConnectAllTimeout);
    LeaveClubhouseNow();
    return 0;
  }
  // A failed start is therefore visible only until the next pass through here.
  startFailed = 0;
  CommEvent event;
  if (!gCommManager || !gCommManager->PopEvent(event)) return 1;
  if (CommonEvent(event)) return 1;
  auto *block = reinterpret_cast<uint8_t *>(event.data);
  switch (event.code) {
    case kNetEvServerNotice: ServerNotice(reinterpret_cast<char *>(block)); break;
    case kNetEvConnectStatus:
      if (event.data == kNetStatusClosed) ServerClosed(true);
      break;
    case kNetEvPeerAdded:
      // The handler gets the block as const and only reads it, so it is freed here after the call.
      HostPlayerJoined(block);
      FreeCommData(block);
      break;
    case kNetEvPeerRemoved:
      HostPlayerLeft(block);
      FreeCommData(block);
      break;
    // Carries on the start that ClubhouseTeeOffClicked put off until the players were linked to
    // one another.
    case kNetEvMeshComplete: StartGameHandshake(); break;
    case kNetEvHostLink: gInputLocked = 0; break;
    case kNetEvErrorText: Message(reinterpret_cast<const char *>(event.data)); break;
    default:
      // An event nobody handles may still own a block; without this it would leak.
      if (CommEventOwnsData(event.code)) FreeCommData(block);
      break;
  }
  return 1;
}

int32_t ClubhouseTeeOffClicked(GenericControl *) {
  auto *host = dynamic_cast<HostClubhouse *>(gClubhouseScreen);
  if (!host || host->waitingForPlayers) return 0;
  // One or two players start straight away. From three on, the guests need links among themselves
  // too, so the peer list goes out first and the handshake waits for kNetEvMeshComplete or the
  // deadline set here.
  if (TeeCount() < 3) {
    host->StartGameHandshake();
    return 0;
  }
  host->waitingForPlayers = 1;
  host->readyDeadline = Now() + kMeshWaitMs;
  if (gCommManager) gCommManager->DistributePeerList();
  DeleteMenuLight();
  return 0;
}

// Runs the whole start in one call, in an order that matters: fix the seats from the tee list,
// collect a golfer for each seat, send the finished game, ask whether everyone has it, then begin
// play. gTeePlayerReady serves twice, first for "golfer received" and later for "game set up".
void HostClubhouse::StartGameHandshake() {
  if (gHandshakeBusy || !gCurrentGame) return;
  const bool tournament = gCurrentGame->GetGameMode(1) == kInternetTournament;
  // An internet tournament must have a name: a zero first byte means an empty one. This returns
  // before the busy flag is set and before joining is closed, so there is nothing to undo.
  if (tournament && gCurrentNetGame.bytes[SessionRecord::kNameAt] == 0) return;
  // The tee must not change while its seats are being handed out; Fail opens the game to players
  // again.
  if (gCommManager) gCommManager->SetAcceptingPlayers(0);
  gHandshakeBusy = 1;
  JW_SetArrowCursor();

  const uint32_t self = gCommManager ? gCommManager->GetLocalPlayerId() : 0;
  if (gCommManager) gCommManager->RebuildPlayerList(1);
  // Taken right after the rebuild, just as SendPlayerInfo does on the guest's side, so that the
  // two counts can be compared. If the host counts 3 and a guest reports 2, that guest is not
  // linked to everybody and the start is called off.
  const uint32_t ownCount = gCommManager ? gCommManager->GetPlayerCount() : 1;

  const uint32_t n = TeeCount();
  if (n < gCurrentGame->GetMinPlayers()) {
    Message(gNotEnoughPlayers2);
    Fail(this, true);
    return;
  }
  // The order of the list decides the seats: the third player on the tee gets index 2 from here
  // on, in the arrays, the group and the start message.
  uint32_t i = 0;
  for (const TreeListItem *item = gOnTheTeeList->Items(); item && i < kTeePlayers; item = item->next, ++i)
    gTeePlayerIds[i] = static_cast<uint32_t>(item->userData);
  const int32_t ownIndex = TeeIndexOf(self, n);
  if (ownIndex < 0) {
    Message(gSelfNotIncluded);
    Fail(this, false);
    return;
  }

  std::unique_ptr<uint8_t[]> golfer(new uint8_t[kGolferBlockBytes]());
  // Must be taken before any seat is loaded. The local golfer is read from seat 0, but the host
  // may be second on the tee: then his image goes to seat 1 below, and seat 0 is overwritten by a
  // guest's answer.
  const uint32_t imageBytes = WriteLocalGolfer(golfer.get(), 0, kGolferBlockBytes);
  for (i = 0; i < n; ++i) {
    if (gTeePlayerIds[i] == self) {
      LoadGolferImage(i, golfer.get(), imageBytes);
      Seat(i);
      gTeePlayerReady[i] = 1;
    } else {
      if (gCommManager) gCommManager->PostGameMessage(gTeePlayerIds[i], kClubMsgGolferRequest, 0);
      gTeePlayerReady[i] = 0;
      JW_IdleCursor();
    }
  }
  golfer.reset();

  auto allReady = [n] {
    for (uint32_t k = 0; k < n; ++k)
      if (!gTeePlayerReady[k]) return false;
    return true;
  };

  // A tournament played alone has nobody to wait for.
  if (!(tournament && n == 1) && !allReady()) {
    uint32_t deadline = Now() + kGolferWaitMs;
    bool done = false;
    while (!done) {
      JW_IdleCursor();
      Queued m;
      if (TakeQueued(&m)) {
        // Whatever arrives, even a message that is dropped, starts the minute again. The deadline
        // is looked at only after an empty poll, so it takes 60 seconds of silence to give up.
        deadline = Now() + kGolferWaitMs;
        if (m.id != kClubMsgGolfer) {
          Drop(m);
          continue;
        }
        auto *block = reinterpret_cast<uint8_t *>(m.first);
        GolferMessage g;
        // A message that cannot be read is ignored; its sender stays unready, and the wait ends
        // through the deadline unless he sends a good one.
        if (!ReadGolferMessage(block, &g)) {
          FreeCommData(block);
          continue;
        }
        const int32_t index = TeeIndexOf(g.sender, n);
        if (index < 0) {
          FreeCommData(block);
          Message(gDidNotRespond);
          LeaveClubhouseNow();
          // The screen has been deleted by now, so only the global is written.
          gHandshakeBusy = 0;
          return;
        } else if (g.playerCount != ownCount) {
          FreeCommData(block);
          Message(gPlayersNotSetup);
          PLAT_Sleep(500);
          Fail(this, false);
          return;
        } else {
          if (tournament || gCurrentGame->GetGameMode(0) == kVornMode)
            if (GolfPlayer *p = Player(static_cast<uint32_t>(index))) p->record.SetHoleStrokes(0, 0, 0, 0);
          if (!LoadGolferImage(static_cast<uint32_t>(index), g.image, g.imageBytes))
            ClubhouseDebug("A golfer image that does not read was dropped.");
          else {
            Seat(static_cast<uint32_t>(index));
            gTeePlayerReady[index] = 1;
          }
          FreeCommData(block);
          done = allReady();
          continue;
        }
      } else {
        PLAT_Sleep(100);
      }
      if (Reached(deadline)) {
        Message(gDidNotRespond);
        LeaveClubhouseNow();
        gHandshakeBusy = 0;
        return;
      }
    }
  }

  std::unique_ptr<uint8_t[]> start(new uint8_t[kStartMessageBytes]());
  GameModeBase *game = gCurrentGame;
  game->gameActive = 1;
  game->SetNetworkGame(1);
  // Saved with the rest of the state, so the guests receive the host's index here; each replaces
  // it with his own after loading.
  game->localPlayer = static_cast<uint32_t>(ownIndex);
  game->courseSelection.SetCurrentPlayerIndex(0);
  game->SetupForPlayerCount(n);
  game->CopyOptionsToPlayers();
  // Has to be done before the game is saved, so that all machines agree on who plays. With n = 2,
  // seats 0 and 1 are marked in use and the mark is taken off 2 and 3, where golfers of an earlier
  // game may remain.
  for (i = 0; i < kSeats; ++i)
    if (GolfPlayer *p = Player(i)) {
      if (i < n) {
        p->netPlayerId = gTeePlayerIds[i];
        p->record.flags |= kGolferInUse;
      } else {
        p->record.flags &= ~kGolferInUse;
      }
    }
  JW_MemCursor cursor{start.get() + kStartStateAt, start.get() + kStartMessageBytes};
  game->SaveGameToMemory(&cursor);
  const uint32_t header[7] = {kClubMsgStart, 0, 1, self, gNetSendPlayerId, 0, game->GetGameMode(2)};
  std::memcpy(start.get(), header, sizeof header);
  for (i = 0; i < n; ++i) {
    // One block serves all sends; only this field changes between them. The player in seat 2
    // receives 2, which GuestStartGame makes his localPlayer.
    std::memcpy(start.get() + kStartRecipientAt, &i, 4);
    if (gCommManager) gCommManager->SendGameData(gTeePlayerIds[i], start.get(), kStartMessageBytes);
    JW_IdleCursor();
  }
  PLAT_Sleep(100);

  // The array starts over for the second question. It is asked after the game has been sent, and a
  // guest answers it from the wait at the end of GuestStartGame, once his game is set up.
  for (i = 0; i < n; ++i) {
    gTeePlayerReady[i] = gTeePlayerIds[i] == self ? 1 : 0;
    if (gTeePlayerIds[i] != self && gCommManager)
      gCommManager->PostGameMessage(gTeePlayerIds[i], kClubMsgAreYouReady, 0);
  }
  if (!(tournament && game->playerGroup && game->playerGroup->CountActivePlayers() == 1) && !allReady()) {
    uint32_t deadline = Now() + kReadyWaitMs;
    for (;;) {
      PLAT_Sleep(20);
      JW_IdleCursor();
      Queued m;
      if (TakeQueued(&m)) {
        deadline = Now() + kReadyWaitMs;
        // Here the message id is 0, the code is in the first parameter and the sender in the
        // second. A sender who is not on the tee is passed over, whereas an unknown sender of a
        // golfer ends the start.
        if (m.id == 0 && m.first == kClubMsgReady) {
          const int32_t index = TeeIndexOf(static_cast<uint32_t>(m.second), n);
          if (index >= 0) gTeePlayerReady[index] = 1;
        }
        Drop(m);
        if (allReady()) break;
      }
      if (Reached(deadline)) {
        TellNotInGame(n, self);
        ClubhouseDebug("Timed out waiting for players to report ready");
        gHandshakeBusy = 0;
        if (gCommManager) gCommManager->SetAcceptingPlayers(1);
        LeaveClubhouseNow();
        return;
      }
    }
  }

  gInputLocked = 1;
  uint32_t leftOut = 0;
  for (const TreeListItem *item = gProShopList ? gProShopList->Items() : nullptr; item; item = item->next, ++leftOut)
    if (gCommManager) gCommManager->PostGameMessage(static_cast<uint32_t>(item->userData), kClubMsgNotInGame, 0);
  // Gives the notices a second (10 times 100 ms) to go out before the files are checked and play
  // begins. With an empty pro shop there is no delay.
  if (leftOut)
    for (int k = 0; k < 10; ++k) {
      PLAT_Sleep(100);
      JW_IdleCursor();
    }

  if (!GolferFilesReady()) {
    // Leaving deletes this screen: nothing of it is touched afterwards.
    Fail(this, true);
    LeaveClubhouseNow();
    return;
  }

  gGameStartedHere = 1;
  gCommStage = kCommStageGame;
  if (GetConnectionType() == kConnectInternet) game->LogGameStart(static_cast<int32_t>(n), gTeePlayerIds);
  if (gCommManager) gCommManager->PostGameMessageToAll(gNetSendPlayerId, kClubMsgPlayBegins, 0);
  start.reset();
  // Hosting ends only now, as a start that failed earlier may return to a clubhouse still open to
  // players.
  if (gNetSession) gNetSession->StopHosting();
  FrontEnd().stopAmbienceAndMusic();
  FrontEnd().checkGameMusic();
  DeleteMenuLight();
}

// ---- the guest --------------------------------------------------------------------------------

int32_t GuestClubhouse::HandleEvents() {
  NetClubhouse::Update();
  CommEvent event;
  // A frame takes either one comm event or, when there is none, one game message. Changes to the
  // player lists that are already waiting are thus applied before a start message is looked at.
  if (gCommManager && gCommManager->PopEvent(event)) {
    if (CommonEvent(event)) return 1;
    auto *block = reinterpret_cast<uint8_t *>(event.data);
    switch (event.code) {
      case kNetEvServerNotice: ServerNotice(reinterpret_cast<char *>(block)); break;
      case kNetEvConnectStatus:
        if (event.data == kNetStatusClosed) ServerClosed(false);
        break;
      case kNetEvHostLink:
        if (event.data == 0 || event.data == 1) {
          gInputLocked = 0;
          // A link the host let go before it answered the join: the game
          // would not take this player (a wrong password, a game under way).
          const bool answered = gCommManager && gCommManager->HasJoined();
          Message(event.data == 0 ? gNoConnectHost
                  : answered      ? gHostClosedStr
                                  : GameText("gCantJoinStr", 0, "That game cannot be joined now."));
          LeaveClubhouseNow();
        }
        break;
      case kNetEvRoster: GuestSetPlayerList(block); break;
      case kNetEvPlayerJoined: GuestAddPlayer(block); break;
      case kNetEvPlayerLeft: GuestRemovePlayer(block); break;
      // These two events carry the player's id itself, not a block, so nothing is freed.
      case kNetEvPlayerReady: GuestPlayerToTee(static_cast<uint32_t>(event.data)); break;
      case kNetEvPlayerUnready: GuestPlayerToProShop(static_cast<uint32_t>(event.data)); break;
      case kNetEvErrorText:
        Message(reinterpret_cast<const char *>(event.data));
        LeaveClubhouseNow();
        break;
      default:
        if (CommEventOwnsData(event.code)) FreeCommData(block);
        break;
    }
    return 1;
  }

  // Only the host speaks to a guest in the clubhouse; in a mesh any member
  // could send these.
  Queued m;
  if (!TakeQueued(&m)) return 1;
  const uint32_t host = SessionHostId();
  switch (m.id) {
    case kClubMsgStart: {
      uint32_t sender = 0;
      // A block too short to hold the sender leaves it at 0, which does not match a known host,
      // and the message is dropped.
      if (JW_MemGetPtrSize(reinterpret_cast<void *>(m.first)) >= 4)
        std::memcpy(&sender, reinterpret_cast<void *>(m.first), 4);
      if (host && sender != host) {
        ClubhouseDebug("Start message dropped: not from the host.");
        Drop(m);
      } else {
        // The block now belongs to GuestStartGame, which frees it on every path; it must not be
        // dropped here as well.
        GuestStartGame(reinterpret_cast<uint8_t *>(m.first));
      }
      break;
    }
    case kClubMsgGolferRequest:
      // For this message the first parameter is the sender; for the notice below it is the second.
      if (!host || m.first == host)
        SendPlayerInfo(this, static_cast<uint32_t>(m.first));
      else
        ClubhouseDebug("Golfer request dropped: not from the host.");
      break;
    case kClubMsgNotInGame:
      if (!host || m.second == host) {
        Message(gLeftWithoutYouStr);
        LeaveClubhouseNow();
      } else {
        ClubhouseDebug("Leave notice dropped: not from the host.");
      }
      break;
    default:
      Drop(m);
      break;
  }
  return 1;
}

// Answers the host's golfer request with the message code, this machine's player count and the
// golfer image, in that order. If the image cannot be written nothing is sent, and the host's wait
// runs its course.
void SendPlayerInfo(NetClubhouse *, uint32_t requester) {
  gInputLocked = 1;
  std::unique_ptr<uint8_t[]> block(new uint8_t[kGolferBlockBytes]());
  const uint32_t code = kClubMsgGolfer;
  std::memcpy(block.get(), &code, 4);
  if (gCommManager) gCommManager->RebuildPlayerList(1);
  const uint32_t count = gCommManager ? gCommManager->GetPlayerCount() : 1;
  std::memcpy(block.get() + 4, &count, 4);
  const uint32_t image = WriteLocalGolfer(block.get(), kGolferImageAt, kGolferBlockBytes);
  // Only the used part goes out: for a 600-byte image, kGolferImageAt + 600 bytes.
  if (image && gCommManager) gCommManager->SendGameData(requester, block.get(), kGolferImageAt + image);
}

void GuestStartGame(uint8_t *block) {
  StartMessage s;
  if (!ReadStartMessage(block, &s)) {
    FreeCommData(block);
    return;
  }
  // Frees the block before leaving, so a caller must return straight after it and not touch the
  // block again.
  auto setupFailed = [block] {
    FreeCommData(block);
    Message(gGameSetupFailed);
    LeaveClubhouseNow();
  };
  if (!CreateGameForMode(s.modeId)) return setupFailed();
  GameModeBase *game = gCurrentGame;
  if (s.modeId == 6 || s.modeId == 16 || s.modeId == 17)
    for (uint32_t i = 0; i < kSeats; ++i)
      if (GolfPlayer *p = Player(i)) p->record.SetHoleStrokes(0, 0, 0, 0);
  JW_MemCursor cursor{const_cast<uint8_t *>(s.state), const_cast<uint8_t *>(s.state) + s.stateBytes};
  if (game->LoadGameFromMemory(&cursor) != 0) return setupFailed();
  // Must follow the load, which brought in the host's own index.
  game->localPlayer = s.recipient;
  game->courseSelection.SetCurrentPlayerIndex(0);
  game->SetNetworkGame(1);
  // SetCurrentCourse works on the object this name is stored in, so it is given a copy. The last
  // byte is forced to zero because the name came over the network.
  char course[sizeof game->courseSelection.courseFullName];
  std::memcpy(course, game->courseSelection.courseFullName, sizeof course);
  course[sizeof course - 1] = '\0';
  if (!game->courseSelection.SetCurrentCourse(0, course)) return setupFailed();
  if (!GolferFilesReady()) {
    FreeCommData(block);
    LeaveClubhouseNow();
    return;
  }
  gNetSendPlayerId = s.exclusionId;
  game->gameActive = 1;
  FreeCommData(block);

  JW_SetArrowCursor();
  const uint32_t host = SessionHostId();
  // Unlike the host's waits this one is fixed: other messages are dropped without renewing it.
  const uint32_t deadline = Now() + kGuestWaitMs;
  while (!Reached(deadline)) {
    JW_IdleCursor();
    Queued m;
    if (TakeQueued(&m)) {
      const bool fromHost = !host || m.second == host;
      if (m.id == kClubMsgNotInGame && fromHost) break;
      if (m.id == 0 && m.first == kClubMsgAreYouReady && fromHost) {
        // The stage changes before the answer is sent, since the host may begin play as soon as he
        // has it. This is the only way out of the wait that keeps the game; a notice from the host
        // or the time limit ends in the message below.
        gCommStage = kCommStageGame;
        if (gCommManager) gCommManager->PostGameMessage(static_cast<uint32_t>(m.second), kClubMsgReady, 0);
        gGuestGameStarted = 1;
        FrontEnd().stopAmbienceAndMusic();
        return;
      }
      Drop(m);
      continue;
    }
    PLAT_Sleep(100);
  }
  Message(gGameSetupFailed);
  LeaveClubhouseNow();
}

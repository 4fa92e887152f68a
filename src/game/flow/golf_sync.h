// Golf messages between the machines of a network game: every machine runs
// its own copy of the game, and the machine whose player is on turn leads.
// At four points of a turn (hole loaded, turn about to begin, shot played
// out, standings closed) the leader waits until every other machine has
// reached the same state (a barrier: 0x717 asks, 0x716 answers, a window
// timer asks again), then lets them all go on. The leader also sends what
// must be equal everywhere (the wind, the shot, the ball at rest); a
// keep-alive watch ends the game when the player on turn stops answering.
//
// What arrives from other machines is hostile: the comm layer marks every
// golf message it delivers (kGolfFromNetwork in wParam) and writes the
// sender's id into a block's first word from the connection it came on;
// DispatchGolfMessage lets through only the ids a machine sends to another,
// from the machines allowed to send them, in blocks of their full length
// with values a shooter can produce. Everything else is dropped with a
// debug line.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class GameModeBase;

// ---- the synchronisation globals ---------------------------------------------------------------

extern uint32_t gSyncState;           // the state the open barrier waits for
extern uint32_t gSyncDone;            // 1 once it has been passed
extern uint32_t gSyncTimer;           // the barrier's resend timer (0: none)
extern uint32_t gKeepAliveTimer;      // the keep-alive timer (0: none)
extern uint32_t gMissedPings;         // keep-alive requests without an answer
extern uint32_t gWatchingRemoteTurn;  // 1 while a remote player's action is awaited
extern uint32_t gLocalNetId;          // this machine's network id
extern uint32_t gDroppedNetMessages;  // messages from machines refused unread

// The comm layer's timing, set when it starts: the barrier's resend
// interval and the resends to one machine before it is dropped; the
// keep-alive interval and the requests without answer that end the game.
extern uint32_t gNetCheckIntervalMs;
extern uint32_t gNetCheckTries;
extern uint32_t gNetWaitIntervalMs;
extern uint32_t gNetWaitTries;

// The window timers' ids.
inline constexpr uintptr_t kSyncTimerId = 0x717;
inline constexpr uintptr_t kKeepAliveTimerId = 0x72E;
// The state a machine reports while a dialog holds its messages back.
inline constexpr uint32_t kGolfDialogOpen = 0x730;

// A golf message delivered by the comm layer carries this bit in wParam,
// the sender's network id (from the connection it came on) in bits 16-30
// and the id in bits 0-15; an id that does not fit reads as 0xFFFF, which
// no machine may send.
inline constexpr uint32_t kGolfFromNetwork = 0x80000000u;
inline constexpr uintptr_t NetworkGolfWParam(uint32_t id, uint32_t sender) {
  return kGolfFromNetwork | (sender & 0x7FFFu) << 16 | (id > 0xFFFFu ? 0xFFFFu : id);
}
// Blocks of network messages: the sender's id at byte 0, the data length at
// byte 4, the message's code at byte 8, its values from byte 12.
inline constexpr size_t kNetBlockValues = 12;
// The sizes of the blocks, header included.
inline constexpr uint32_t kSyncBlockSize = 16;      // 0x716, 0x717: one state
inline constexpr uint32_t kPositionBlockSize = 28;  // 0x718: x, y, z, lie
inline constexpr uint32_t kDropBlockSize = 28;      // 0x71f: x, y, z, 0
inline constexpr uint32_t kInfractionBlockSize = 16;
inline constexpr uint32_t kShotBlockSize = 948;     // 0x70f: the 940-byte shot record from byte 8

// The window procedure's way into the current game: a message from the
// network is checked first; the rest goes to HandleGolfMessage as it is.
void DispatchGolfMessage(GameModeBase *game, uintptr_t wParam, intptr_t value);
// Whether a message delivered by the network may reach the game (id
// without the network bit). The block, when refused, is not freed here.
bool AcceptNetworkGolfMessage(const GameModeBase &game, uint32_t id, uint32_t sender, intptr_t value);

// The seams the modes' own barriers use (gGameComm.barrierTimer and
// remoteTurnWatch): the resend timer started with its counters reset, or
// killed; the watch over a remote turn armed or disarmed.
void SyncBarrierTimer(int on);
void SyncRemoteTurnWatch(int on);

// A message that closes by itself after timeoutMs (0: stays until closed).
// Null: the text goes to the debug output.
extern void (*gNetMessageHook)(const char *text, uint32_t timeoutMs);

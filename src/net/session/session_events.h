// What the sessions tell the network screens: events {code, data} posted
// from the socket-notification thread (and the main thread) and drained by
// the lobby once a frame. A block handed over in an event (a received
// message or a copied text) is a pointer block of the memory manager and
// belongs to whoever takes the event, who frees it with FreeSessionData.
//
// The events go to `gSessionEventSink` when one is set (the comm layer's
// event queue); without one they wait in a queue of their own, which
// PopSessionEvent drains.
#pragma once

#include <cstddef>
#include <cstdint>

// The codes the sessions post. Integers: login accepted (the account id)
// and connect status. Every other code carries a block.
inline constexpr uint32_t kNetEvLoginAccepted = 0x2401;
inline constexpr uint32_t kNetEvRoomPlayers = 0x2402;
inline constexpr uint32_t kNetEvServerNotice = 0x2403;
inline constexpr uint32_t kNetEvGameListChange = 0x2405;
inline constexpr uint32_t kNetEvLobbyChat = 0x2406;
inline constexpr uint32_t kNetEvConnectStatus = 0x2407;
inline constexpr uint32_t kNetEvLoginText = 0x2408;
inline constexpr uint32_t kNetEvLobbyPresence = 0x2409;
inline constexpr uint32_t kNetEvValidateReply = 0x240A;
inline constexpr uint32_t kNetEvTourneyReply = 0x240B;
inline constexpr uint32_t kNetEvServerList37 = 0x240C;
inline constexpr uint32_t kNetEvServerMsg8 = 0x240D;

// The values of kNetEvConnectStatus.
inline constexpr uint32_t kNetStatusReady = 0;
inline constexpr uint32_t kNetStatusConnectFailed = 1;
inline constexpr uint32_t kNetStatusClosed = 3;
inline constexpr uint32_t kNetStatusRefused = 5;

// True for the codes whose data is a block owned by the taker.
bool SessionEventHasBlock(uint32_t code);

using SessionEventSink = void (*)(uint32_t code, uintptr_t data);
extern SessionEventSink gSessionEventSink;

// Thread-safe; keeps the order of posting.
void PostSessionEvent(uint32_t code, uintptr_t data);
// A block for an event: null when memory is short (the event is then not
// posted).
void *AllocSessionData(uint32_t size);
void FreeSessionData(void *block);

// The own queue, used when no sink is set.
struct SessionEvent {
  uint32_t code;
  uintptr_t data;
};
// The oldest event: true, or false when none waits.
bool PopSessionEvent(SessionEvent &out);
size_t PendingSessionEvents();
// Drops every waiting event, freeing its block.
void ClearSessionEvents();

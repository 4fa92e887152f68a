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

#include "net/comm/comm_layer.h"

// The codes and connect statuses are the comm layer's event codes: the
// sessions post into the same queue the comm manager posts into.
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

/*
 * Passes session events straight to the sink or, without one, holds them in a first-in, first-out
 * queue guarded by one mutex.
 */
#include "net/session/session_events.h"

#include <deque>
#include <mutex>

#include "net/session/internet_session.h"
#include "sys/jw/jw_mem.h"

namespace {

std::mutex gQueueLock;
std::deque<SessionEvent> &Queue() {
  static std::deque<SessionEvent> queue;
  return queue;
}

}  // namespace

SessionEventSink gSessionEventSink = nullptr;

bool SessionEventHasBlock(uint32_t code) {
  return code != kNetEvLoginAccepted && code != kNetEvConnectStatus && code >= kNetEvRoomPlayers &&
         code <= kNetEvServerMsg8 && code != 0x2404;
}

void PostSessionEvent(uint32_t code, uintptr_t data) {
  // The sink runs on the posting thread, without gQueueLock held.
  if (SessionEventSink sink = gSessionEventSink) {
    sink(code, data);
    return;
  }
  std::lock_guard<std::mutex> lock(gQueueLock);
  Queue().push_back({code, data});
}

// A size of 0 asks for 1 byte, so empty data still requests a real block.
void *AllocSessionData(uint32_t size) { return JW_MemTryAllocPtr(size ? size : 1, 0); }

void FreeSessionData(void *block) {
  if (block) JW_MemFreePtr(block);
}

bool PopSessionEvent(SessionEvent &out) {
  std::lock_guard<std::mutex> lock(gQueueLock);
  if (Queue().empty()) return false;
  out = Queue().front();
  Queue().pop_front();
  // gQueueLock is still held and is not recursive, so ApplyLoginAnswer must not call back into
  // this queue.
  if (out.code == kNetEvLoginAccepted) ApplyLoginAnswer();
  return true;
}

size_t PendingSessionEvents() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  return Queue().size();
}

void ClearSessionEvents() {
  SessionEvent e{};
  // Draining through PopSessionEvent means a waiting kNetEvLoginAccepted is still applied, not
  // just dropped.
  while (PopSessionEvent(e))
    if (SessionEventHasBlock(e.code)) FreeSessionData(reinterpret_cast<void *>(e.data));
}

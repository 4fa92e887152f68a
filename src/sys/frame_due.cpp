#include "sys/frame_due.h"

#include <atomic>

#include "sys/appstate.h"

namespace {

// The busy pump runs frames on a thread of its own while the main thread
// works: the requests are atomics.
std::atomic<bool> gAsked{false};
std::atomic<bool> gSoon{false};
std::atomic<uint32_t> gDue{0};

}  // namespace

void FrameDueAt(uint32_t tick) {
  // The tick wraps: earlier is a negative signed distance.
  uint32_t due = gDue.load();
  for (;;) {
    if (gAsked.load() && static_cast<int32_t>(tick - due) >= 0) return;
    if (gDue.compare_exchange_weak(due, tick)) break;
  }
  gAsked.store(true);
}

void FrameDueIn(uint32_t ms) { FrameDueAt(gFrameTick + ms); }

void FrameDueSoon() { gSoon.store(true); }

bool TakeFrameDue(uint32_t soon, uint32_t *tick) {
  const bool asked = gAsked.exchange(false);
  const bool soonAsked = gSoon.exchange(false);
  if (!asked && !soonAsked) return false;
  uint32_t due = asked ? gDue.load() : soon;
  if (soonAsked && static_cast<int32_t>(soon - due) < 0) due = soon;
  *tick = due;
  return true;
}

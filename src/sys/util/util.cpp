/*
 * Gathers independent helpers, of which only the time-out keeps state between calls, in one global
 * record that CheckTimeout has to poll. Curves are single blocks with their points behind the
 * header. In the array code, functions given only a handle lock and unlock the block themselves,
 * while those given a header work on a block the caller has already locked. Growing takes both and
 * may change the header pointer, so element addresses must be worked out again afterwards.
 */
#include "sys/util/util.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/cora/cora_mem.h"
#include "sys/frame_due.h"

// ---- curves --------------------------------------------------------------------

Curve *CurveCreate(int32_t count, float minSpan) {
  if (count < 0) return nullptr;
  // Worked out in 64 bits so that a large count cannot wrap to a small size. The largest count
  // that passes is 536870910.
  uint64_t bytes = uint64_t(count) * sizeof(CurvePoint) + sizeof(Curve);
  if (bytes > UINT32_MAX) return nullptr;
  auto *curve = static_cast<Curve *>(JW_MemTryAllocPtr(static_cast<uint32_t>(bytes), 0));
  if (curve == nullptr) return nullptr;
  curve->count = count;
  curve->minSpan = minSpan;
  return curve;
}

float CurveEvaluate(const Curve *curve, float x) {
  if (curve == nullptr || curve->count <= 0) return 0.0f;
  const CurvePoint *p = CurvePoints(curve);
  if (x <= p[0].x) return p[0].y;
  // x is past point 0 here, so p[i - 1] exists for every i tried. The negated test lets a NaN run
  // off the end and give the last y.
  int32_t i = 1;
  while (i < curve->count && !(x <= p[i].x)) ++i;
  if (i >= curve->count) return p[curve->count - 1].y;
  float d = x - p[i - 1].x;
  float span = p[i].x - p[i - 1].x;
  // Steps too short to divide by keep the lower point's value.
  if (d < curve->minSpan || span < curve->minSpan) return p[i - 1].y;
  // Between (0, 0) and (10, 5), x = 4 gives 0 + 5 * 4 / 10 = 2, provided the minimum span is no
  // more than 4.
  return p[i - 1].y + (p[i].y - p[i - 1].y) * d / span;
}

// ---- strings -------------------------------------------------------------------

namespace {
// toupper needs a value in the unsigned char range, hence the cast. The signed result makes bytes
// from 0x80 up sort before ASCII.
int8_t Upper8(char c) { return static_cast<int8_t>(std::toupper(static_cast<unsigned char>(c))); }
}  // namespace

void StrToUpper(char *text) {
  if (text == nullptr) return;
  for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

int StrCompareNoCase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    if (*a == '\0') return *b == '\0' ? 0 : -1;
    if (*b == '\0') return 1;
    int8_t ua = Upper8(*a), ub = Upper8(*b);
    // Comparing "a" with "C" gives 65 - 67 = -2.
    if (ua != ub) return int{ua} - int{ub};
  }
}

int StrCompare(const char *a, const char *b) {
  for (;; ++a, ++b) {
    if (*a == '\0') return *b == '\0' ? 0 : -1;
    if (*b == '\0') return 1;
    auto ca = static_cast<int8_t>(*a), cb = static_cast<int8_t>(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
}

size_t StrCopyBounded(char *out, size_t size, const char *text) {
  if (!out || size == 0) return 0;
  // Looks at no more than size - 1 characters, leaving room for the terminator. A size of 4 cuts
  // "abcdef" to "abc".
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
  return n;
}

// ---- handle arrays -------------------------------------------------------------

namespace {
// Bytes of a block holding `elements` elements; 0 when it would not fit in
// the manager's 32-bit sizes.
uint32_t ArrayBytes(uint64_t elements, uint32_t elementSize) {
  uint64_t bytes = elements * elementSize + kHandleArrayHeaderBytes;
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}
}  // namespace

JW_Handle HandleArrayInit(JW_Handle handle, uint32_t capacity, uint32_t elementSize, HandleArrayDestroyFn destroy) {
  auto *header = static_cast<HandleArrayHeader *>(JW_MemLockHandle(handle));
  if (header == nullptr) {
    // The handle is consumed on failure, so the caller must not use or dispose it again.
    JW_MemDisposeHandle(handle);
    return 0;
  }
  header->capacity = capacity;
  header->count = 0;
  header->elementSize = elementSize;
  header->reserved = 0;
  header->destroy = destroy;
  JW_MemUnlockHandle(handle);
  return handle;
}

JW_Handle HandleArrayCreate(uint32_t capacity, uint32_t elementSize, HandleArrayDestroyFn destroy) {
  // The extra place is not counted in the capacity stored in the header.
  uint32_t bytes = ArrayBytes(uint64_t{capacity} + 1, elementSize);
  if (bytes == 0) return 0;
  JW_Handle handle = JW_MemNewHandle(bytes, JW_MEM_CLEAR);
  if (handle == 0) return 0;
  return HandleArrayInit(handle, capacity, elementSize, destroy);
}

// If the handle cannot be locked the callbacks are skipped, but it is still disposed.
JW_Error HandleArrayDispose(JW_Handle handle, int callDestroy) {
  if (callDestroy) {
    auto *header = static_cast<HandleArrayHeader *>(JW_MemLockHandle(handle));
    if (header != nullptr) {
      if (header->destroy != nullptr) {
        for (uint32_t i = 0; i < header->count; ++i) header->destroy(HandleArrayElement(header, i));
      }
      JW_MemUnlockHandle(handle);
    }
  }
  return JW_MemDisposeHandle(handle);
}

JW_Error HandleArrayGrow(JW_Handle handle, HandleArrayHeader *&header, uint32_t needed) {
  if (header == nullptr) return JW_ERR_BADHANDLE;
  uint64_t capacity = uint64_t{header->capacity} * 2;
  // With capacity 4, count 4 and 10 needed, doubling leaves only 4 free, so the new capacity is
  // 14. This also covers a capacity of 0, which doubling cannot raise.
  if (capacity - header->count < needed) capacity = uint64_t{header->count} + needed;
  uint32_t bytes = capacity > UINT32_MAX ? 0 : ArrayBytes(capacity, header->elementSize);
  // A refused size returns with the block still locked and the header unchanged.
  if (bytes == 0) return JW_ERR_MEMFULL;
  JW_MemUnlockHandle(handle);
  JW_Error err = JW_MemSetHandleSize(handle, bytes, 0);
  // Locked again either way, so the caller's header stays usable.
  header = static_cast<HandleArrayHeader *>(JW_MemLockHandle(handle));
  if (header == nullptr) return JW_ERR_BADHANDLE;
  // The capacity follows only a successful resize, so it never promises room that was not
  // obtained.
  if (err == JW_ERR_NONE) header->capacity = static_cast<uint32_t>(capacity);
  return err;
}

JW_Error HandleArrayAppend(JW_Handle handle, const void *elements, uint32_t n) {
  auto *header = static_cast<HandleArrayHeader *>(JW_MemLockHandle(handle));
  if (header == nullptr) return JW_ERR_BADHANDLE;
  // Subtracting avoids the overflow that count + n could have, and relies on count never exceeding
  // capacity.
  if (header->capacity - header->count < n) {
    JW_Error err = HandleArrayGrow(handle, header, n);
    if (err != JW_ERR_NONE) {
      // Grow leaves the block locked on failure unless it hands back a null header, so the unlock
      // depends on that.
      if (header != nullptr) JW_MemUnlockHandle(handle);
      return err;
    }
  }
  // Taken only after growing, since the block may have moved. For the same reason the source
  // elements must not lie inside this array.
  void *end = HandleArrayElement(header, header->count);
  if (n > 0 && elements != nullptr) std::memcpy(end, elements, size_t{n} * header->elementSize);
  else if (n > 0) std::memset(end, 0, size_t{n} * header->elementSize);
  header->count += n;
  JW_MemUnlockHandle(handle);
  return JW_ERR_NONE;
}

void HandleArrayRemoveAt(HandleArrayHeader *header, uint32_t index, uint32_t n) {
  if (header == nullptr || index >= header->count) return;
  if (n > header->count - index) n = header->count - index;
  if (n == 0) return;
  if (header->destroy != nullptr) {
    // The callbacks run before the move, while the elements are still in place and counted.
    for (uint32_t i = 0; i < n; ++i) header->destroy(HandleArrayElement(header, index + i));
  }
  uint32_t after = header->count - index - n;
  // With 5 elements, index 1 and n = 2, elements 3 and 4 move to places 1 and 2. The ranges can
  // overlap, hence memmove.
  std::memmove(HandleArrayElement(header, index), HandleArrayElement(header, index + n),
               size_t{after} * header->elementSize);
  header->count -= n;
}

int HandleArrayRemoveItem(HandleArrayHeader *header, const void *element) {
  if (header == nullptr || element == nullptr) return 0;
  for (uint32_t i = 0; i < header->count; ++i) {
    // Compares raw bytes, so any padding inside an element has to match too.
    if (std::memcmp(HandleArrayElement(header, i), element, header->elementSize) == 0) {
      uint32_t after = header->count - i - 1;
      std::memmove(HandleArrayElement(header, i), HandleArrayElement(header, i + 1),
                   size_t{after} * header->elementSize);
      header->count -= 1;
      return 1;
    }
  }
  return 0;
}

// ---- the global time-out ----------------------------------------------------------

namespace {
struct Timeout {
  TimeoutCallback callback = nullptr;
  // Kept so that RestartTimeout can begin the same wait again.
  int32_t seconds = 0;
  uint32_t deadline = 0;
  int32_t hold = 0;
};
Timeout gTimeout;

uint32_t DeadlineIn(int32_t seconds) { return PLAT_GetTickCount() + static_cast<uint32_t>(seconds) * 1000u; }
}  // namespace

void StartTimeout(TimeoutCallback callback, int32_t seconds) {
  gTimeout.callback = callback;
  gTimeout.seconds = seconds;
  gTimeout.deadline = DeadlineIn(seconds);
  gTimeout.hold = 0;
}

void RestartTimeout(int32_t hold) {
  gTimeout.deadline = DeadlineIn(gTimeout.seconds);
  gTimeout.hold = hold;
}

void CheckTimeout() {
  if (gTimeout.callback == nullptr || gTimeout.hold != 0) return;
  // The tick wraps every 49 days: compare by the signed distance so a
  // deadline beyond the wrap is not taken as already passed.
  if (static_cast<int32_t>(PLAT_GetTickCount() - gTimeout.deadline) < 0) {
    FrameDueAt(gTimeout.deadline);
    return;
  }
  TimeoutCallback callback = gTimeout.callback;
  // Cleared before the call so that a callback can arm a new time-out without having it wiped on
  // return.
  gTimeout.callback = nullptr;
  gTimeout.seconds = 0;
  callback();
}

// ---- sleeps and keys -------------------------------------------------------------

void SleepMs(uint32_t milliseconds) { PLAT_Sleep(milliseconds); }

void SleepSeconds(uint32_t seconds) { PLAT_Sleep(seconds * 1000u); }

void setlockkeys(int which, int on) {
  if (which < 0 || which > 2) return;
  // A press and a release of the lock key toggle it; only a state that
  // differs is toggled.
  if (PLAT_GetLockKey(which) != (on != 0)) PLAT_SetLockKey(which, on != 0);
}

// Lock key 1 as the game has always asked for it.
void CapsLockOn() { setlockkeys(1, 1); }
void CapsLockOff() { setlockkeys(1, 0); }

// ---- library objects ---------------------------------------------------------------

void ReleaseLibraryPair(void *object, size_t objectBytes) {
  if (object == nullptr || objectBytes < sizeof(void *)) return;
  void *held = nullptr;
  // Copied out bytewise, so the field needs no particular alignment. With 8-byte pointers and
  // objectBytes = 24 it is read from offset 16.
  std::memcpy(&held, static_cast<uint8_t *>(object) + objectBytes - sizeof(void *), sizeof held);
  MEM_free(held);
  MEM_free(object);
}

// Small services used all over the game: a piecewise-linear curve, string
// case conversion and comparison, a growable array kept in a memory-manager
// handle, the one global time-out, sleeps, the caps-lock calls and the
// release of a two-block library object.
//
// The library's key-state byte (KEY_statebyte) belongs to the library window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"

// ---- curves --------------------------------------------------------------------

// One block of count x 8 + 8 bytes: this header, then count points in
// ascending x.
struct CurvePoint {
  float x;
  float y;
};
struct Curve {
  int32_t count;
  float minSpan;
};
static_assert(sizeof(CurvePoint) == 8 && sizeof(Curve) == 8, "a curve is 8 bytes plus 8 per point");

// The block (JW_MemTryAllocPtr) with count and span set; null when memory is
// short or count is negative. The caller fills the points and frees the
// curve with JW_MemFreePtr.
Curve *CurveCreate(int32_t count, float minSpan);
inline CurvePoint *CurvePoints(Curve *curve) { return reinterpret_cast<CurvePoint *>(curve + 1); }
inline const CurvePoint *CurvePoints(const Curve *curve) { return reinterpret_cast<const CurvePoint *>(curve + 1); }
// The first point's y at or below the first x, the last point's y beyond the
// last x, linear in between; a step shorter than the minimum span keeps the
// lower point's y. A null or empty curve gives 0.
float CurveEvaluate(const Curve *curve, float x);

// ---- strings -------------------------------------------------------------------

// Upper-cases the text in place.
void StrToUpper(char *text);
// Compares upper-cased characters: at the first difference the signed 8-bit
// difference (negative when a sorts first); a ending first gives -1 (0 when
// b ends too); b ending first gives 1.
int StrCompareNoCase(const char *a, const char *b);
// Signed 8-bit character comparison: -1, 0 or 1.
int StrCompare(const char *a, const char *b);
// Copies at most size - 1 characters of `text` (null: none) into `out` and
// ends the copy there: for a text that fits by the way it was made, and for a
// deliberate cut at a field's width. The characters copied.
size_t StrCopyBounded(char *out, size_t size, const char *text);

// ---- handle arrays -------------------------------------------------------------

// Runs on an element's address when it is removed or the array disposed.
using HandleArrayDestroyFn = void (*)(void *element);

// The start of the locked block; the elements follow it.
struct HandleArrayHeader {
  uint32_t capacity;
  uint32_t count;
  uint32_t elementSize;
  uint32_t reserved;
  HandleArrayDestroyFn destroy;
};
inline constexpr uint32_t kHandleArrayHeaderBytes = sizeof(HandleArrayHeader);

inline uint8_t *HandleArrayElements(HandleArrayHeader *header) { return reinterpret_cast<uint8_t *>(header + 1); }
inline uint8_t *HandleArrayElement(HandleArrayHeader *header, uint32_t index) {
  return HandleArrayElements(header) + size_t{index} * header->elementSize;
}

// Writes the header (count 0) into a handle; when the handle cannot be locked
// it is disposed and 0 returned.
JW_Handle HandleArrayInit(JW_Handle handle, uint32_t capacity, uint32_t elementSize, HandleArrayDestroyFn destroy);
// A new zero-filled handle with room for capacity + 1 elements; 0 when memory
// is short.
JW_Handle HandleArrayCreate(uint32_t capacity, uint32_t elementSize, HandleArrayDestroyFn destroy);
// With callDestroy the callback runs on each element first; then the handle
// is disposed. Returns the dispose's error code.
JW_Error HandleArrayDispose(JW_Handle handle, int callDestroy);
// Grows a locked array so that at least `needed` places are free: twice the
// capacity, or count + needed when doubling leaves too few. The handle is
// unlocked, resized and locked again; header is updated to the new address.
JW_Error HandleArrayGrow(JW_Handle handle, HandleArrayHeader *&header, uint32_t needed);
// Appends n elements (the array is unlocked before and after); with no
// elements given (null) it appends n zeroed ones, places to fill later.
JW_Error HandleArrayAppend(JW_Handle handle, const void *elements, uint32_t n);
// Runs the callback on the n elements from index, then moves the rest down.
// Elements past the count are not touched (n is cut to what is there).
void HandleArrayRemoveAt(HandleArrayHeader *header, uint32_t index, uint32_t n);
// Removes the first element whose bytes equal *element, without the
// callback: 1 when one was removed, else 0.
int HandleArrayRemoveItem(HandleArrayHeader *header, const void *element);

// ---- the global time-out ----------------------------------------------------------

using TimeoutCallback = void (*)();

// Arms the one time-out: the callback runs once, seconds from now, from
// CheckTimeout. A new call replaces the pending one; (null, 0) disarms it.
void StartTimeout(TimeoutCallback callback, int32_t seconds);
// Restarts the countdown from the remembered seconds and sets the hold flag;
// while it is nonzero the callback is held back (dialogs hold it).
void RestartTimeout(int32_t hold);
// Runs the callback once the deadline has passed, when one is set and no
// hold is active; callback and seconds are cleared first.
void CheckTimeout();

// ---- sleeps and keys -------------------------------------------------------------

void SleepMs(uint32_t milliseconds);
void SleepSeconds(uint32_t seconds);
// Switches a lock key on or off: 0 Caps Lock, 1 Num Lock, 2 Scroll Lock.
void setlockkeys(int which, int on);
void CapsLockOn();
void CapsLockOff();

// ---- library objects ---------------------------------------------------------------

// Frees, with the library's MEM_free, the block held in the object's last
// pointer field (the pointer ending at objectBytes) and then the object.
void ReleaseLibraryPair(void *object, size_t objectBytes);

// The porting layer's memory manager: plain blocks by pointer and relocatable
// blocks by handle, the byte copy / clear / fill calls, the page touch and the
// memory cursor.
//
// Every block is fresh, zeroed memory rounded up to whole pages, so a new
// block and the rest of its last page read as zero (the loaders rely on the
// zero bytes behind loaded data). A block whose size is an exact number of
// pages still has one more zero page behind it, so a reader looking for a
// terminator after the data always finds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "sys/jw/jw_error.h"

// A handle: index 1..2047 into the handle tables; 0 is the null handle.
using JW_Handle = uint32_t;
constexpr uint32_t JW_MEM_HANDLE_COUNT = 2048;

// Flags of the allocation calls: fill the new block with zero bytes (fresh
// blocks read as zero in any case). No other bit has an effect.
constexpr uint32_t JW_MEM_CLEAR = 16;

// Starts the manager: the library's main pool with 8 screens of the current
// display mode, empty handle tables. Returns 0.
JW_Error JW_MemInit();
// The display-mode index the pool is sized for (set by the program before
// JW_MemInit; 1 when never set). Below 1 counts as 1.
void JW_MemSetDisplayMode(int32_t modeIndex);
// Bytes of one 16-bit screen of a display mode (640x480 .. 1600x1200), 0 for
// an unknown index.
uint32_t JW_ScreenBytesForMode(int32_t modeIndex);

// Pointer blocks. JW_MemAllocPtr never returns null: when memory is short it
// shows "Memory manager out of memory!!!" and ends the process.
void *JW_MemAllocPtr(uint32_t size, uint32_t flags);
uint8_t *JW_MemAllocBuffer(uint32_t size, uint32_t flags);
void *JW_MemTryAllocPtr(uint32_t size, uint32_t flags);
void *JW_MemAllocPtrTagged(uint32_t size, uint32_t flags, const char *tag, int line);
// 0; 3 when the pointer is not a live block of this manager (nothing is
// touched then); a null pointer gives 0.
JW_Error JW_MemFreePtr(void *block);
JW_Error JW_MemFreePtrTagged(void *block, const char *tag, int line);
// The size a live pointer block was made with; 0 for anything else.
uint32_t JW_MemGetPtrSize(const void *block);

// Handles. A handle outside 1..2047 is invalid (4); one inside that is not in
// use is a free block (3). Neither touches memory.
JW_Handle JW_MemNewHandle(uint32_t size, uint32_t flags);
JW_Handle JW_MemNewHandleTagged(uint32_t size, uint32_t flags, const char *tag, int line);
// Lock count + 1 and the block address; null for the null, an invalid or a
// free handle.
void *JW_MemLockHandle(JW_Handle handle);
// Lock count - 1: 0; 4 null or invalid handle; 3 free handle.
JW_Error JW_MemUnlockHandle(JW_Handle handle);
// Releases the block (a locked handle may be disposed): 0; 4 null or invalid;
// 3 free handle.
JW_Error JW_MemDisposeHandle(JW_Handle handle);
// Block size; 0 for a null, invalid or free handle.
uint32_t JW_MemGetHandleSize(JW_Handle handle);
// Resize keeping the first min(old, new) bytes; the rest reads as zero. The
// handle keeps its index; addresses from earlier locks become invalid.
// 0; 2 no memory (the old block stays); 4 null or invalid; 3 free handle.
JW_Error JW_MemSetHandleSize(JW_Handle handle, uint32_t size, uint32_t flags);
JW_Error JW_MemSetHandleSizeTagged(JW_Handle handle, uint32_t size, uint32_t flags,
                                   const char *tag, int line);
// The lock count of a handle (0 for an unused one), for checks and tests.
int32_t JW_MemLockCount(JW_Handle handle);

// Byte services. Note the argument orders.
void JW_MemMove(void *destination, const void *source, uint32_t count);  // overlap-safe
void JW_MemClear(void *address, uint32_t count);
void JW_MemFill(void *address, uint8_t byte, uint32_t count);

// Makes the pages of a range resident; a range shorter than one page reads
// nothing. The third value has no effect.
void JW_MemTouchPages(const void *address, uint32_t length, uint32_t unused = 0);
void JW_MemTouchHandle(JW_Handle handle);

// The memory cursor: copies and advances the caller's cursor; returns it.
uint8_t *MemStreamWrite(uint8_t *&cursor, const void *source, uint32_t count);
const uint8_t *MemStreamRead(const uint8_t *&cursor, void *destination, uint32_t count);

// Base for the game's objects that live in memory-manager blocks: a class
// derived from it is allocated through JW_MemAllocPtr (ends the process when
// memory is short, as every such allocation did) and released through
// JW_MemFreePtr. Callers that test for null use the nothrow form:
// `new (std::nothrow) Thing`, which answers null instead.
struct JW_MemObject {
  static void *operator new(std::size_t size);
  static void *operator new(std::size_t size, const std::nothrow_t &) noexcept;
  static void operator delete(void *block) noexcept;
  static void operator delete(void *block, const std::nothrow_t &) noexcept;
  static void *operator new[](std::size_t size);
  static void *operator new[](std::size_t size, const std::nothrow_t &) noexcept;
  static void operator delete[](void *block) noexcept;
};

// Drops every handle and block (tests only).
void JW_MemResetForTest();
// Makes the next `count` block allocations fail as if memory were short
// (tests only; 0 ends it).
void JW_MemFailAllocationsForTest(uint32_t count);

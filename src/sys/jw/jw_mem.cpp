/*
 * Hands out zeroed blocks in two forms: plain pointers, whose sizes are kept in a map, and
 * numbered handles, whose address, size and lock count sit in parallel tables. Both draw on
 * RawAlloc and end in RawFree. One mutex covers changes to the map and the handing out, resizing
 * and disposing of handles, while lock counts and handle queries work without it. JW_MemInit
 * empties the tables without freeing what they hold, so it belongs before the first handle.
 * JW_MemObject sends new and delete through the pointer blocks, and the stream helpers copy bytes
 * and move a cursor on.
 */
#include "sys/jw/jw_mem.h"

#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/platform.h"
#include "sys/cora/cora_print.h"
#include "sys/jw/jw_mem_library.h"

namespace {

// The handle tables.
void *gHandleAddress[JW_MEM_HANDLE_COUNT];
// Holds the size asked for, not the rounded one. An entry counts only while the handle's address
// is set.
uint32_t gHandleSize[JW_MEM_HANDLE_COUNT];
// A count for callers to read; disposing and resizing do not consult it.
int32_t gHandleLocks[JW_MEM_HANDLE_COUNT];
// The lowest free handle, or JW_MEM_HANDLE_COUNT when the table is full. It starts at 1 because 0
// means "no handle".
uint32_t gFirstFree = 1;

std::mutex gTableLock;  // guards the tables' changes and the block set
// The live pointer blocks and their sizes. Never destroyed: a global object
// that frees its blocks as the program ends (the ball's tables, say) may be
// destroyed after this file's objects, and its frees must still find them.
std::unordered_map<void *, uint32_t> &PointerBlocks() {
  static auto *blocks = new std::unordered_map<void *, uint32_t>;
  return *blocks;
}
int32_t gDisplayMode = 1;
std::atomic<uint32_t> gFailAllocations{0};  // tests: allocations still to refuse

size_t PageSize() { return PLAT_PageSize(); }

// A fresh zeroed block: the size rounded up to whole pages, with at least one
// zero byte behind the data. Taken from the C heap rather than one mapping
// per block, so many small blocks do not run into the kernel's cap on live
// mappings; the heap hands large zeroed requests out as fresh pages anyway.
void *RawAlloc(uint32_t size) {
  // A failed exchange reloads left, so several threads together get exactly the number of refusals
  // set.
  for (uint32_t left = gFailAllocations.load(); left != 0;)
    if (gFailAllocations.compare_exchange_weak(left, left - 1)) return nullptr;
  const size_t page = PageSize();
  // With 4096-byte pages, size 4095 gives one page and 4096 gives two, because the extra zero byte
  // no longer fits. Size 0 still gets a page. The cast comes first so that sizes near 4 GiB do not
  // wrap.
  const size_t bytes = (static_cast<size_t>(size) + 1 + page - 1) / page * page;
  void *block = std::calloc(1, bytes);
  // The rounding is the block's own: under the address sanitizer its bytes
  // past the size asked for are poisoned, so an overrun is caught at its
  // first byte rather than hidden up to a page. Without it this does nothing.
  if (block) ASAN_POISON_MEMORY_REGION(static_cast<char *>(block) + size, bytes - size);
  return block;
}

void RawFree(void *block) { std::free(block); }

// Checks a handle: 0 when usable, else the error it earns.
JW_Error CheckHandle(JW_Handle h) {
  // The range test must come before the table is read. A handle within range but without a block
  // counts as already freed.
  if (h == 0 || h >= JW_MEM_HANDLE_COUNT) return JW_ERR_BADHANDLE;
  if (!gHandleAddress[h]) return JW_ERR_FREEBLOCK;
  return JW_ERR_NONE;
}

void TraceBadHandle(const char *call, JW_Handle h, JW_Error e) {
  char line[128];
  std::snprintf(line, sizeof line, "%s - handle %u: %s\n", call, h, JW_ErrorText(e));
  DebugOutputText(line);
}

[[noreturn]] void OutOfMemory() {
  JW_MemLibraryAbort("Memory manager out of memory!!!");
  // Ends the program should the abort call return; callers rely on never coming back.
  PLAT_TerminateProcess(PLAT_EXIT_FAILURE);
}

}  // namespace

uint32_t JW_ScreenBytesForMode(int32_t modeIndex) {
  switch (modeIndex) {
    case 0: return 640u * 480u * 2u;
    case 1: return 800u * 600u * 2u;
    case 2: return 1024u * 768u * 2u;
    case 3: return 1280u * 1024u * 2u;
    case 4: return 1600u * 1200u * 2u;
    default: return 0;
  }
}

// Takes effect at the next JW_MemInit, the only reader of the value.
void JW_MemSetDisplayMode(int32_t modeIndex) { gDisplayMode = modeIndex; }

JW_Error JW_MemInit() {
  const int32_t mode = gDisplayMode < 1 ? 1 : gDisplayMode;
  // Eight screens at two bytes a pixel: mode 1 gives 8 * 960000 = 7680000 bytes. Mode 0 is raised
  // to 1 above.
  const uint32_t poolSize = 8u * JW_ScreenBytesForMode(mode);
  debugprint(PRINT_MEMORY, "====old mem man %d ====\n", static_cast<int>(poolSize));
  JW_MemLibraryPoolInit(poolSize);
  std::lock_guard<std::mutex> lock(gTableLock);
  std::memset(gHandleAddress, 0, sizeof gHandleAddress);
  std::memset(gHandleSize, 0, sizeof gHandleSize);
  std::memset(gHandleLocks, 0, sizeof gHandleLocks);
  gFirstFree = 1;
  return JW_ERR_NONE;
}

void *JW_MemTryAllocPtr(uint32_t size, uint32_t flags) {
  // The flags are not looked at, as every block comes zeroed. The allocation itself runs outside
  // the lock.
  void *p = RawAlloc(size);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> lock(gTableLock);
  PointerBlocks()[p] = size;
  return p;
}

void *JW_MemAllocPtrTagged(uint32_t size, uint32_t flags, const char *, int) {
  void *p = JW_MemTryAllocPtr(size, flags);
  // Callers of this form need no null check; those that can cope with a failure use
  // JW_MemTryAllocPtr.
  if (!p) OutOfMemory();
  return p;
}

void *JW_MemAllocPtr(uint32_t size, uint32_t flags) {
  return JW_MemAllocPtrTagged(size, flags, "New", 0);
}

uint8_t *JW_MemAllocBuffer(uint32_t size, uint32_t flags) {
  return static_cast<uint8_t *>(JW_MemAllocPtrTagged(size, flags, "Nada", 0));
}

JW_Error JW_MemFreePtrTagged(void *block, const char *, int) {
  if (!block) return JW_ERR_NONE;
  {
    std::lock_guard<std::mutex> lock(gTableLock);
    // An unknown or already freed pointer stops here and does not reach the heap. The entry goes
    // before the memory does: after the free, another thread could be given the same address, and
    // its entry would be the one erased.
    if (PointerBlocks().erase(block) == 0) return JW_ERR_FREEBLOCK;
  }
  RawFree(block);
  return JW_ERR_NONE;
}

uint32_t JW_MemGetPtrSize(const void *block) {
  std::lock_guard<std::mutex> lock(gTableLock);
  const auto found = PointerBlocks().find(const_cast<void *>(block));
  // 0 means an unknown block or one of size 0.
  return found == PointerBlocks().end() ? 0 : found->second;
}

JW_Error JW_MemFreePtr(void *block) { return JW_MemFreePtrTagged(block, "Nada", 0); }

JW_Handle JW_MemNewHandleTagged(uint32_t size, uint32_t flags, const char *, int) {
  void *block = RawAlloc(size);
  if (!block) return 0;
  // JW_MEM_CLEAR asks for zero bytes: a fresh block has them already.
  JW_Handle h;
  // Carries the result out of the locked section, so the error is reported with the mutex
  // released.
  bool full = false;
  {
    std::lock_guard<std::mutex> lock(gTableLock);
    h = gFirstFree;
    if (h == 0 || h >= JW_MEM_HANDLE_COUNT) {
      RawFree(block);
      full = true;
      h = 0;
    } else {
      gHandleAddress[h] = block;
      gHandleSize[h] = size;
      gHandleLocks[h] = 0;
      // Searching upwards is enough, as everything below h is taken. With 1, 2 and 4 in use, 3 is
      // handed out and the search passes 4 and stops at 5.
      uint32_t next = h + 1;
      while (next < JW_MEM_HANDLE_COUNT && gHandleAddress[next]) ++next;
      gFirstFree = next;
      full = next >= JW_MEM_HANDLE_COUNT;
    }
  }
  // The table has just become full: the game cannot go on.
  if (full) JW_ReportError(JW_ERR_MEMFULL, true);
  return h;
}

JW_Handle JW_MemNewHandle(uint32_t size, uint32_t flags) {
  return JW_MemNewHandleTagged(size, flags, "Nada", 0);
}

void *JW_MemLockHandle(JW_Handle handle) {
  // Handle 0 gives null without a trace line; other bad handles are logged.
  if (handle == 0) return nullptr;
  if (JW_Error e = CheckHandle(handle)) {
    TraceBadHandle("JW_MemLockHandle", handle, e);
    return nullptr;
  }
  // The address holds until the handle is resized or disposed of; the count does not pin the
  // block.
  ++gHandleLocks[handle];
  return gHandleAddress[handle];
}

JW_Error JW_MemUnlockHandle(JW_Handle handle) {
  if (JW_Error e = CheckHandle(handle)) {
    TraceBadHandle("JW_MemUnlockHandle", handle, e);
    return e;
  }
  --gHandleLocks[handle];
  return JW_ERR_NONE;
}

JW_Error JW_MemDisposeHandle(JW_Handle handle) {
  void *block;
  {
    std::lock_guard<std::mutex> lock(gTableLock);
    if (JW_Error e = CheckHandle(handle)) {
      TraceBadHandle("JW_MemDisposeHandle", handle, e);
      return e;
    }
    block = gHandleAddress[handle];
    gHandleAddress[handle] = nullptr;
    gHandleSize[handle] = 0;
    gHandleLocks[handle] = 0;
    // Keeps gFirstFree the lowest free handle, which the search in JW_MemNewHandleTagged depends
    // on.
    if (handle < gFirstFree) gFirstFree = handle;
  }
  RawFree(block);
  return JW_ERR_NONE;
}

uint32_t JW_MemGetHandleSize(JW_Handle handle) {
  if (CheckHandle(handle)) return 0;
  return gHandleSize[handle];
}

JW_Error JW_MemSetHandleSizeTagged(JW_Handle handle, uint32_t size, uint32_t flags, const char *,
                                   int) {
  if (JW_Error e = CheckHandle(handle)) {
    TraceBadHandle("JW_MemSetHandleSize", handle, e);
    return e;
  }
  // Allocated before anything changes, so a failure leaves the old block and size in force.
  void *fresh = RawAlloc(size);
  if (!fresh) return JW_ERR_MEMFULL;
  void *old;
  {
    std::lock_guard<std::mutex> lock(gTableLock);
    old = gHandleAddress[handle];
    // The smaller size is copied: 100 to 40 keeps 40 bytes, and 40 to 100 keeps 40 with zeros
    // behind them from the fresh block.
    const uint32_t keep = gHandleSize[handle] < size ? gHandleSize[handle] : size;
    std::memcpy(fresh, old, keep);
    // The block moves even when the size stays the same, so addresses from earlier locks must be
    // fetched again. The lock count carries over.
    gHandleAddress[handle] = fresh;
    gHandleSize[handle] = size;
  }
  RawFree(old);
  return JW_ERR_NONE;
}

JW_Error JW_MemSetHandleSize(JW_Handle handle, uint32_t size, uint32_t flags) {
  return JW_MemSetHandleSizeTagged(handle, size, flags, "Nada", 0);
}

int32_t JW_MemLockCount(JW_Handle handle) {
  if (CheckHandle(handle)) return 0;
  return gHandleLocks[handle];
}

void JW_MemMove(void *destination, const void *source, uint32_t count) {
  // Source and destination may overlap. A count of 0 touches neither pointer, so both may then be
  // null.
  if (count) std::memmove(destination, source, count);
}

void JW_MemClear(void *address, uint32_t count) {
  if (count) std::memset(address, 0, count);
}

void JW_MemFill(void *address, uint8_t byte, uint32_t count) {
  if (count) std::memset(address, byte, count);
}

void JW_MemTouchPages(const void *address, uint32_t length, uint32_t) {
  // Worked out once, on the first call. If the system cannot tell, there is no cap.
  static const uint64_t physical = [] {
    long pages = sysconf(_SC_PHYS_PAGES);
    return pages > 0 ? static_cast<uint64_t>(pages) * PageSize() : UINT64_MAX;
  }();
  const uintptr_t page = PageSize();
  uint64_t capped = length < physical ? length : physical;
  if (capped < page || !address) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  // Rounds up to a page boundary: with 4096-byte pages, 0x1010 becomes 0x2000, and the 0xFF0 bytes
  // skipped come off the length below.
  uintptr_t at = (start + page - 1) / page * page;
  const uint64_t skipped = at - start;
  if (capped <= skipped) return;
  const uint64_t pages = (capped - skipped + page - 1) / page;
  for (uint64_t i = 0; i < pages; ++i, at += page) {
    // Volatile, so that the compiler keeps reads whose result nobody uses.
    volatile uint8_t sink = 0;
    // Reads this page and up to 31 pages before it, stopping at the start of the block. The test p
    // > at catches an address that wrapped below zero.
    for (uintptr_t back = 0; back < 32; ++back) {
      const uintptr_t p = at - back * page;
      if (back && (p < start || p > at)) break;
      if (p >= start + length) continue;
      sink = sink + *reinterpret_cast<const volatile uint8_t *>(p);
    }
    (void)sink;
  }
}

void JW_MemTouchHandle(JW_Handle handle) {
  if (handle == 0) return;
  void *p = JW_MemLockHandle(handle);
  if (!p) return;
  JW_MemTouchPages(p, JW_MemGetHandleSize(handle));
  JW_MemUnlockHandle(handle);
}

uint8_t *MemStreamWrite(uint8_t *&cursor, const void *source, uint32_t count) {
  // There is no bounds check here; the caller makes sure of the room first, as JW_FileStreamOp
  // does.
  JW_MemMove(cursor, source, count);
  cursor += count;
  return cursor;
}

const uint8_t *MemStreamRead(const uint8_t *&cursor, void *destination, uint32_t count) {
  JW_MemMove(destination, cursor, count);
  cursor += count;
  return cursor;
}

void *JW_MemObject::operator new(std::size_t size) {
  // The allocator takes 32-bit sizes, and the cast below would cut a larger one to a block that is
  // too small.
  if (size > UINT32_MAX) OutOfMemory();
  return JW_MemAllocPtr(static_cast<uint32_t>(size), 0);
}

void *JW_MemObject::operator new(std::size_t size, const std::nothrow_t &) noexcept {
  if (size > UINT32_MAX) return nullptr;
  return JW_MemTryAllocPtr(static_cast<uint32_t>(size), 0);
}

void JW_MemObject::operator delete(void *block) noexcept { JW_MemFreePtr(block); }

// The language calls this form when a constructor throws after the nothrow new.
void JW_MemObject::operator delete(void *block, const std::nothrow_t &) noexcept {
  JW_MemFreePtr(block);
}

void *JW_MemObject::operator new[](std::size_t size) { return operator new(size); }

void *JW_MemObject::operator new[](std::size_t size, const std::nothrow_t &t) noexcept {
  return operator new(size, t);
}

void JW_MemObject::operator delete[](void *block) noexcept { JW_MemFreePtr(block); }

// The next count allocations fail, for pointers and handles alike, and later ones work again.
void JW_MemFailAllocationsForTest(uint32_t count) { gFailAllocations.store(count); }

void JW_MemResetForTest() {
  gFailAllocations.store(0);
  std::lock_guard<std::mutex> lock(gTableLock);
  for (uint32_t h = 1; h < JW_MEM_HANDLE_COUNT; ++h) {
    // Freeing null does nothing, so unused handles need no test. The loop starts at 1 because
    // handle 0 is not given out.
    RawFree(gHandleAddress[h]);
    gHandleAddress[h] = nullptr;
    gHandleSize[h] = 0;
    gHandleLocks[h] = 0;
  }
  gFirstFree = 1;
  for (auto &[p, size] : PointerBlocks()) RawFree(p);
  PointerBlocks().clear();
}

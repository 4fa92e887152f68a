#include "sys/cora/cora_mem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <sanitizer/asan_interface.h>

#if defined(__SANITIZE_ADDRESS__)
#define QRL_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRL_POOL_ASAN 1
#endif
#endif
#ifndef QRL_POOL_ASAN
#define QRL_POOL_ASAN 0
#endif

#include "sys/cora/cora_thread.h"

static_assert(sizeof(MEMPOOL) <= 80, "the descriptor must fit in front of the first free block");

MEMPOOL *MEM_pools[MEM_POOLCOUNT] = {};
int32_t MEM_currentpool = 0;
void *MEM_mainbase = nullptr;

namespace {

constexpr int32_t kHeadSize = 0x7FFFFFFF;  // every search stops at the head
constexpr int32_t kSplitSlack = 64;        // a remainder this small stays in the block
constexpr uint32_t kEndMark = 0x42454E44;  // "BEND", stored big-endian

// ---- addressing ------------------------------------------------------------

char *Base(const MEMPOOL *pool) { return reinterpret_cast<char *>(pool->low); }

MEMHDR *At(const MEMPOOL *pool, uint32_t off) {
  return off == MEM_NOLINK ? nullptr : reinterpret_cast<MEMHDR *>(Base(pool) + off);
}

uint32_t Off(const MEMPOOL *pool, const void *p) {
  return p ? static_cast<uint32_t>(static_cast<const char *>(p) - Base(pool)) : MEM_NOLINK;
}

MEMHDR *HeaderOf(const void *data) {
  return reinterpret_cast<MEMHDR *>(const_cast<char *>(static_cast<const char *>(data)) - 16);
}
char *DataOf(MEMHDR *h) { return reinterpret_cast<char *>(h) + 16; }

// The free-list links sit right after a header (the head's and a free
// block's alike).
uint32_t &NextFree(MEMHDR *h) { return reinterpret_cast<uint32_t *>(h + 1)[0]; }
uint32_t &PrevFree(MEMHDR *h) { return reinterpret_cast<uint32_t *>(h + 1)[1]; }

MEMHDR *Head(MEMPOOL *pool) { return &pool->head.hdr; }

MEMPOOL *PoolOf(uint32_t flags) { return MEM_pools[flags & MEM_POOLMASK]; }

int32_t Room(MEMPOOL *pool, MEMHDR *h) {
  return static_cast<int32_t>(h->next - Off(pool, h) - 16);
}

struct Guard {
  CRITSECT *cs;
  explicit Guard(MEMPOOL *pool) : cs(pool->cs) {
    if (cs) CRIT_enter(cs);
  }
  ~Guard() {
    if (cs) CRIT_leave(cs);
  }
};

// ---- what the address sanitizer may see ------------------------------------

// Under the address sanitizer the bytes of a pool that no block holds are
// poisoned: a free block's room past its two list links, and a block in
// use's room past its data and trailer. An overrun of a pool block is then
// caught at its first byte, as with the C heap. Headers, list links and
// trailers stay readable (the allocator and its checks read them). Each
// change to the blocks opens the room it rewrites first and covers the
// result again. Without the sanitizer these do nothing.
uint32_t ExtraFor(const MEMPOOL *pool, uint32_t flags);
const char *BlockName(const MEMPOOL *pool, const MEMHDR *h);

void Open(MEMPOOL *pool, MEMHDR *h) {
  if (h->next == MEM_NOLINK) return;
  ASAN_UNPOISON_MEMORY_REGION(DataOf(h), static_cast<size_t>(Room(pool, h)));
}

void Cover(MEMPOOL *pool, MEMHDR *h) {
  if (h->next == MEM_NOLINK) return;
  const size_t room = static_cast<size_t>(Room(pool, h));
  size_t used = 8;  // a free block's links
  if (h->tag == MEM_TAGUSED) {
    used = static_cast<size_t>(std::max(h->size, 0)) + ExtraFor(pool, h->flags);
    if (const char *name = BlockName(pool, h)) used += std::strlen(name) + 1;
  }
  used = std::min(used, room);
  ASAN_UNPOISON_MEMORY_REGION(DataOf(h), used);
  ASAN_POISON_MEMORY_REGION(DataOf(h) + used, room - used);
}

// A block and its free neighbours covered after a change.
void CoverAround(MEMPOOL *pool, MEMHDR *h) {
  Cover(pool, h);
  MEMHDR *prev = At(pool, h->prev);
  if (prev && prev->tag == MEM_TAGFREE) Cover(pool, prev);
  MEMHDR *next = At(pool, h->next);
  if (next && next->tag == MEM_TAGFREE) Cover(pool, next);
}

// False for a header that lies in poisoned room: a block already freed and
// merged into its neighbour, whose second free must change nothing.
bool HeaderReadable(const MEMHDR *h) {
#if QRL_POOL_ASAN
  return __asan_region_is_poisoned(const_cast<MEMHDR *>(h), sizeof *h) == nullptr;
#else
  (void)h;
  return true;
#endif
}

// The whole region of a pool readable again, as its owner gave it.
void OpenPool(MEMPOOL *pool) {
  if (!pool || !pool->low || !pool->high) return;
  ASAN_UNPOISON_MEMORY_REGION(Base(pool), static_cast<size_t>(reinterpret_cast<char *>(pool->high) - Base(pool)));
}

// ---- trailers --------------------------------------------------------------

// Bytes behind the data for a block with these flags: the pool's extra bytes,
// but never fewer than the end marker or the cleared word need, so those
// cannot land on the next block's header.
uint32_t ExtraFor(const MEMPOOL *pool, uint32_t flags) {
  uint32_t extra = pool->extra;
  if (flags & MEM_ENDMARK) extra = std::max<uint32_t>(extra, 4);
  if (flags & MEM_CLEARWORD) extra = std::max<uint32_t>(extra, 16);
  return extra;
}

uint32_t BlockFlags(const MEMPOOL *pool, const char *name, uint32_t flags) {
  uint32_t f = (flags | (pool->poolflags & 0x0700)) & 0xFFFF;
  if (!name) f &= ~uint32_t{MEM_NAMED};
  return f;
}

uint32_t HeaderSize(const MEMPOOL *pool, const char *name, uint32_t blockflags) {
  uint32_t n = ExtraFor(pool, blockflags);
  if (name && (blockflags & MEM_NAMED)) n += static_cast<uint32_t>(std::strlen(name)) + 1;
  return n;
}

// The room a block of this size takes up to the next header; 64 bits so a
// size near the top of the range cannot wrap to a small block.
uint64_t Need(const MEMPOOL *pool, uint32_t headersize, int64_t size) {
  const uint64_t a = pool->alignment;
  const uint64_t laid = static_cast<uint64_t>(std::max<int64_t>(size, 8));
  return ((headersize + laid + 16 + a - 1) & ~(a - 1)) - 16;
}

void PutEndMark(char *at) {
  const unsigned char b[4] = {'B', 'E', 'N', 'D'};
  std::memcpy(at, b, 4);
}

bool HasEndMark(const char *at) {
  unsigned char b[4];
  std::memcpy(b, at, 4);
  return ((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]) ==
         kEndMark;
}

void WriteTrailer(MEMPOOL *pool, MEMHDR *h, const char *name) {
  char *end = DataOf(h) + h->size;
  if (h->flags & MEM_ENDMARK) PutEndMark(end);
  if (h->flags & MEM_CLEARWORD) std::memset(end + 12, 0, 4);
  if (h->flags & MEM_NAMED) {
    const size_t len = std::strlen(name) + 1;
    std::memcpy(end + ExtraFor(pool, h->flags), name, len);
  }
}

const char *BlockName(const MEMPOOL *pool, const MEMHDR *h) {
  if (!(h->flags & MEM_NAMED)) return nullptr;
  return DataOf(const_cast<MEMHDR *>(h)) + h->size + ExtraFor(pool, h->flags);
}

// ---- the free list ---------------------------------------------------------

void Unlink(MEMPOOL *pool, MEMHDR *h) {
  NextFree(At(pool, PrevFree(h))) = NextFree(h);
  PrevFree(At(pool, NextFree(h))) = PrevFree(h);
  h->tag = 0;
  h->flags &= ~uint16_t{MEM_FREE};
}

// Keeps the list in address order, walking from whichever end is nearer.
void Insert(MEMPOOL *pool, MEMHDR *h) {
  MEMHDR *head = Head(pool);
  const uint32_t headOff = Off(pool, head);
  const uint32_t off = Off(pool, h);
  h->tag = MEM_TAGFREE;
  h->flags = static_cast<uint16_t>((h->flags & MEM_POOLMASK) | MEM_FREE);
  h->size = Room(pool, h);

  uint32_t before, after;  // insert between after and before
  if (NextFree(head) == headOff) {
    after = before = headOff;
  } else {
    const uint64_t mid = (uint64_t{NextFree(head)} + PrevFree(head)) / 2;
    if (off <= mid) {
      before = NextFree(head);
      while (before != headOff && before < off) before = NextFree(At(pool, before));
      after = PrevFree(At(pool, before));
    } else {
      after = PrevFree(head);
      while (after != headOff && after > off) after = PrevFree(At(pool, after));
      before = NextFree(At(pool, after));
    }
  }
  NextFree(h) = before;
  PrevFree(h) = after;
  NextFree(At(pool, after)) = off;
  PrevFree(At(pool, before)) = off;
}

// Splits h (already off the list) so that it keeps `room` bytes; the rest
// behind it becomes a free block.
void SplitBehind(MEMPOOL *pool, MEMHDR *h, uint64_t room) {
  auto *n = reinterpret_cast<MEMHDR *>(DataOf(h) + room);
  n->tag = 0;
  n->flags = h->flags & MEM_POOLMASK;
  n->prev = Off(pool, h);
  n->next = h->next;
  At(pool, h->next)->prev = Off(pool, n);
  h->next = Off(pool, n);
  Insert(pool, n);
}

// Returns h to the free list, merged with free neighbours; returns the
// header of the merged block.
MEMHDR *FreeBlock(MEMPOOL *pool, MEMHDR *h) {
  Open(pool, h);
  MEMHDR *prev = At(pool, h->prev);
  if (prev && prev->tag == MEM_TAGFREE) {
    Unlink(pool, prev);
    prev->next = h->next;
    At(pool, h->next)->prev = Off(pool, prev);
    h->tag = 0;
    h = prev;
  }
  MEMHDR *next = At(pool, h->next);
  if (next && next->tag == MEM_TAGFREE) {
    Unlink(pool, next);
    h->next = next->next;
    At(pool, next->next)->prev = Off(pool, h);
    next->tag = 0;
  }
  h->flags &= MEM_POOLMASK;
  Insert(pool, h);
  Cover(pool, h);
  return h;
}

void *Alloc(const char *name, int32_t size, uint32_t flags) {
  MEMPOOL *pool = PoolOf(flags);
  if (!pool) return nullptr;
  Guard guard(pool);
  if (size < 0) return nullptr;
  const uint32_t blockflags = BlockFlags(pool, name, flags);
  const uint64_t need = Need(pool, HeaderSize(pool, name, blockflags), size);
  if (need > static_cast<uint64_t>(kHeadSize) - 16) return nullptr;

  MEMHDR *head = Head(pool);
  const bool high = flags & MEM_HIGH;
  auto step = [&](MEMHDR *h) { return At(pool, high ? PrevFree(h) : NextFree(h)); };
  MEMHDR *found = nullptr;
  if (flags & MEM_LARGEST) {
    for (MEMHDR *h = step(head); h != head; h = step(h))
      if (static_cast<uint64_t>(h->size) >= need && (!found || h->size > found->size)) found = h;
  } else {
    MEMHDR *h = step(head);
    while (static_cast<uint64_t>(h->size) < need) h = step(h);
    if (h != head) found = h;
  }
  if (!found) return nullptr;

  Unlink(pool, found);
  Open(pool, found);
  MEMHDR *block = found;
  const int64_t spare = static_cast<int64_t>(found->size) - static_cast<int64_t>(need);
  if (spare > kSplitSlack) {
    if (!high) {
      SplitBehind(pool, found, need);
    } else {
      const uint64_t cut = static_cast<uint64_t>(spare) & ~uint64_t{pool->alignment - 1};
      // The low part must still hold a free block (it always does unless the
      // pool's last block is oddly sized and the alignment exceeds 64).
      if (cut >= 16 + 8) {
        block = reinterpret_cast<MEMHDR *>(reinterpret_cast<char *>(found) + cut);
        block->prev = Off(pool, found);
        block->next = found->next;
        At(pool, found->next)->prev = Off(pool, block);
        found->next = Off(pool, block);
        Insert(pool, found);
      }
    }
  }
  block->tag = MEM_TAGUSED;
  block->flags = static_cast<uint16_t>(blockflags);
  block->size = size;
  WriteTrailer(pool, block, name);
  CoverAround(pool, block);
  return DataOf(block);
}

// ---- /proc/meminfo ---------------------------------------------------------

// A field of /proc/meminfo in bytes, or -1 when it cannot be read.
int64_t MemInfo(const char *field) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  int64_t kb;
  std::string unit;
  const std::string want = std::string(field) + ":";
  while (in >> key >> kb) {
    std::getline(in, unit);
    if (key == want) return kb * 1024;
  }
  return -1;
}

uint32_t Cap32(int64_t v) {
  if (v < 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(v, 0xFFFFFFFF));
}

bool gExitRegistered = false;

}  // namespace

// ---- pools -----------------------------------------------------------------

int32_t MEM_init(uint32_t size) {
  if (!gExitRegistered) {
    gExitRegistered = true;
    std::atexit(MEM_exit);
  }
  // Starting again gives back the block of the pool it replaces.
  MEM_exit();
  void *base = std::calloc(1, size ? size : 1);
  if (!base) return 0;
  MEM_mainbase = base;
  return MEM_initpool(base, size);
}

int32_t MEM_initdefault() { return MEM_init(0x2000000); }

void MEM_exit() {
  if (!MEM_mainbase) return;
  // Forget the pool (and its alias) that lived in the block before it goes.
  auto *pool = reinterpret_cast<MEMPOOL *>(static_cast<char *>(MEM_mainbase) + 16);
  OpenPool(pool);
  for (MEMPOOL *&slot : MEM_pools)
    if (slot == pool) {
      CRIT_delete(pool->cs);
      pool->cs = nullptr;
      slot = nullptr;
    }
  std::free(MEM_mainbase);
  MEM_mainbase = nullptr;
}

int32_t MEM_initpool(void *base, uint32_t size) {
  const int32_t free = MEM_createpool(0, "RAM", base, size, 8, 64, 0, 0, 0, 0, 1,
                                      [] { return int32_t{0}; });
  MEM_pools[1] = MEM_pools[0];
  if (!MEM_mainbase) MEM_mainbase = base;
  return free;
}

int32_t MEM_createpool(uint32_t poolflags, const char *name, void *base, uint32_t size,
                       uint32_t alignment, uint32_t firstalign, uint32_t extra, int32_t endmarker,
                       int32_t, int32_t keepnames, int32_t locked, MEM_poolcallback callback) {
  // Headers hold 32-bit words and the descriptor pointers: the region and the
  // block boundaries must keep 8-byte alignment.
  if (!base || (reinterpret_cast<uintptr_t>(base) & 7) != 0) return 0;
  if (alignment < 8 || (alignment & (alignment - 1)) != 0) alignment = 8;
  if (firstalign < alignment || (firstalign & (firstalign - 1)) != 0) firstalign = alignment;
  const uint32_t slot = poolflags & MEM_POOLMASK;
  uint32_t flags = slot;
  if (keepnames) flags |= MEM_NAMED;
  if (endmarker) flags |= MEM_ENDMARK;

  char *b = static_cast<char *>(base);
  // The region is the caller's: whatever an earlier pool in it left
  // poisoned is readable again.
  ASAN_UNPOISON_MEMORY_REGION(b, size);
  const uintptr_t ub = reinterpret_cast<uintptr_t>(b);
  const uint64_t firstFree =
      ((ub + firstalign + extra + 127) & ~uintptr_t{firstalign - 1}) - 16 - ub;
  // The HIGH sentinel's header is kept on an 8-byte boundary.
  const int64_t highOff = (static_cast<int64_t>(size) - extra - 48) & ~int64_t{7};
  if (size >= 0x7FFFFFF0u || highOff < 0 || static_cast<uint64_t>(highOff) < firstFree + 16 + 8)
    return 0;

  auto *low = reinterpret_cast<MEMHDR *>(b);
  auto *freeBlock = reinterpret_cast<MEMHDR *>(b + firstFree);
  auto *high = reinterpret_cast<MEMHDR *>(b + highOff);
  auto *pool = reinterpret_cast<MEMPOOL *>(b + 16);
  std::memset(pool, 0, sizeof *pool);
  pool->low = low;  // addressing needs the base before the headers are written

  char poolname[8] = {};
  std::snprintf(poolname, sizeof poolname, "%s", name ? name : "");
  char sentinel[16];

  low->tag = MEM_TAGUSED;
  low->flags = static_cast<uint16_t>(flags | MEM_SENTINEL);
  low->size = sizeof(MEMPOOL);
  low->prev = MEM_NOLINK;
  low->next = Off(pool, freeBlock);

  freeBlock->tag = 0;
  freeBlock->flags = static_cast<uint16_t>(slot);
  freeBlock->prev = 0;
  freeBlock->next = static_cast<uint32_t>(highOff);

  high->tag = MEM_TAGUSED;
  high->flags = static_cast<uint16_t>(flags | MEM_SENTINEL | MEM_HIGH);
  high->size = 0;
  high->prev = Off(pool, freeBlock);
  high->next = MEM_NOLINK;

  MEM_pools[slot] = pool;
  std::memcpy(pool->name, poolname, sizeof poolname);
  pool->high = high;
  pool->head.hdr = MEMHDR{MEM_TAGHEAD, 0, kHeadSize, MEM_NOLINK, MEM_NOLINK};
  const uint32_t headOff = Off(pool, &pool->head.hdr);
  pool->head.nextfree = pool->head.prevfree = headOff;
  pool->alignment = alignment;
  pool->firstalign = firstalign;
  pool->extra = extra;
  pool->poolflags = flags;
  pool->callback = callback;

  std::snprintf(sentinel, sizeof sentinel, "%s LOW", poolname);
  WriteTrailer(pool, low, sentinel);
  std::snprintf(sentinel, sizeof sentinel, "%s HIGH", poolname);
  WriteTrailer(pool, high, sentinel);
  Insert(pool, freeBlock);
  Cover(pool, freeBlock);

  if (locked) pool->cs = CRIT_create();
  return freeBlock->size;
}

int32_t MEM_resetpools() {
  for (MEMPOOL *&slot : MEM_pools) {
    OpenPool(slot);
    slot = nullptr;
  }
  return 1;
}

int32_t MEM_deletepool(uint32_t poolflags) {
  MEMPOOL *pool = PoolOf(poolflags);
  if (!pool) return 0;
  CRIT_delete(pool->cs);
  OpenPool(pool);
  // The alias slot goes with the pool it names.
  for (MEMPOOL *&slot : MEM_pools)
    if (slot == pool) slot = nullptr;
  std::memset(static_cast<void *>(pool), 0, sizeof *pool);
  return 1;
}

// ---- blocks ----------------------------------------------------------------

void *MEM_alloc(const char *name, int32_t size, uint32_t flags) { return Alloc(name, size, flags); }
void *MEM_alloc2(const char *name, int32_t size, uint32_t flags) { return Alloc(name, size, flags); }

int32_t MEM_free(void *data) {
  if (!data) return 1;
  MEMHDR *h = HeaderOf(data);
  if (!HeaderReadable(h)) return 1;
  MEMPOOL *pool = PoolOf(h->flags);
  if (!pool) return 1;
  Guard guard(pool);
  // Only a block in use goes back: freeing twice or freeing a sentinel would
  // tear the pool's links.
  if (h->tag != MEM_TAGUSED || (h->flags & MEM_SENTINEL)) return 1;
  FreeBlock(pool, h);
  return 1;
}

void *MEM_resize(void *data, int32_t size) {
  if (!data) return data;
  MEMHDR *h = HeaderOf(data);
  if (!HeaderReadable(h)) return data;
  MEMPOOL *pool = PoolOf(h->flags);
  if (!pool || size < -1) return data;
  Guard guard(pool);
  if (h->tag != MEM_TAGUSED || (h->flags & MEM_SENTINEL)) return data;

  MEMHDR *next = At(pool, h->next);
  if (next->tag == MEM_TAGFREE) {
    Unlink(pool, next);
    h->next = next->next;
    At(pool, next->next)->prev = Off(pool, h);
    next->tag = 0;
  }
  Open(pool, h);
  const int64_t ask = size == -1 ? 0x40000000 : size;
  const char *name = MEM_getname(data);
  const uint32_t trailer =
      ExtraFor(pool, h->flags) + (name ? static_cast<uint32_t>(std::strlen(name)) + 1 : 0);
  const uint64_t room = static_cast<uint64_t>(Room(pool, h));
  uint64_t need = Need(pool, trailer, ask);
  int32_t newsize;
  if (need > room) {
    need = room;
    newsize = static_cast<int32_t>(room - trailer);
  } else {
    newsize = static_cast<int32_t>(ask);
  }
  std::memmove(static_cast<char *>(data) + newsize, static_cast<char *>(data) + h->size, trailer);
  h->size = newsize;
  if (room - need > static_cast<uint64_t>(kSplitSlack)) SplitBehind(pool, h, need);
  CoverAround(pool, h);
  return data;
}

void MEM_freeall(uint32_t poolflags) {
  MEMPOOL *pool = PoolOf(poolflags);
  if (!pool) return;
  Guard guard(pool);
  MEMHDR *h = At(pool, pool->low->next);
  while (h && h != pool->high) {
    if (h->tag == MEM_TAGUSED && !(h->flags & MEM_SENTINEL)) h = FreeBlock(pool, h);
    h = At(pool, h->next);
  }
}

int32_t MEM_headersize(const char *name, uint32_t flags) {
  MEMPOOL *pool = PoolOf(flags);
  if (!pool) return 0;
  return static_cast<int32_t>(HeaderSize(pool, name, BlockFlags(pool, name, flags)));
}

int32_t MEM_poolextra(uint32_t poolflags) {
  MEMPOOL *pool = PoolOf(poolflags);
  return pool ? static_cast<int32_t>(pool->extra) : 0;
}

const char *MEM_getname(const void *data) {
  if (!data) return nullptr;
  MEMHDR *h = HeaderOf(data);
  MEMPOOL *pool = PoolOf(h->flags);
  if (!pool || !(h->flags & MEM_NAMED)) return nullptr;
  return static_cast<const char *>(data) + h->size + ExtraFor(pool, h->flags);
}

int32_t MEM_size(const void *data) { return data ? HeaderOf(data)->size : 0; }
uint32_t MEM_flags(const void *data) { return data ? HeaderOf(data)->flags : 0; }

int32_t MEM_extent(const void *p) {
  const char *at = static_cast<const char *>(p);
  for (MEMPOOL *pool : MEM_pools) {
    if (!pool || !p) continue;
    const char *low = Base(pool), *high = reinterpret_cast<const char *>(pool->high);
    if (at < low || at >= high) continue;
    Guard guard(pool);
    const uint32_t want = Off(pool, p);
    // Most often p is a block's own data: its header is there and the block
    // before links to it (bytes inside a block cannot forge that link).
    if (want >= 32 && (want & 7) == 0) {
      const uint32_t at16 = want - 16;
      const MEMHDR *h = At(pool, at16);
      if (h->tag == MEM_TAGUSED && h->size >= 0 && h->prev != MEM_NOLINK && (h->prev & 7) == 0 &&
          h->prev < at16 && At(pool, h->prev)->next == at16)
        return h->size;
    }
    uint32_t off = 0;
    for (;;) {
      const MEMHDR *h = At(pool, off);
      const uint32_t next = h->next;
      if (next == MEM_NOLINK || want < next) {
        const char *data = DataOf(const_cast<MEMHDR *>(h));
        if (h->tag != MEM_TAGUSED || h->size < 0 || at < data || at >= data + h->size) return 0;
        return static_cast<int32_t>(data + h->size - at);
      }
      // The walk only moves up, so a damaged link cannot loop it.
      if (next <= off) return 0;
      off = next;
    }
  }
  return -1;
}

int32_t MEM_poollargestfree(uint32_t poolflags) {
  MEMPOOL *pool = PoolOf(poolflags);
  if (!pool) return 0;
  int32_t largest = 0;
  MEMHDR *head = Head(pool);
  for (MEMHDR *h = At(pool, NextFree(head)); h != head; h = At(pool, NextFree(h)))
    largest = std::max(largest, h->size);
  return largest;
}

int32_t MEM_largestfree() { return MEM_poollargestfree(static_cast<uint32_t>(MEM_currentpool)); }

int32_t MEM_totalfree() {
  MEMPOOL *pool = PoolOf(static_cast<uint32_t>(MEM_currentpool));
  if (!pool) return 0;
  int64_t total = 0;
  MEMHDR *head = Head(pool);
  for (MEMHDR *h = At(pool, NextFree(head)); h != head; h = At(pool, NextFree(h))) total += h->size;
  return static_cast<int32_t>(std::min<int64_t>(total, 0x7FFFFFFF));
}

int32_t MEM_checkpool(uint32_t poolflags) {
  MEMPOOL *pool = PoolOf(poolflags);
  if (!pool) return 0;
  Guard guard(pool);
  const uint32_t highOff = Off(pool, pool->high);
  // A link is readable when it lands on an 8-byte boundary inside the pool.
  auto readable = [&](uint32_t off) {
    return off != MEM_NOLINK && (off & 7) == 0 && off <= highOff;
  };
  auto listTag = [&](uint32_t off) {
    if (off == Off(pool, Head(pool))) return true;
    if (!readable(off)) return false;
    const uint16_t tag = At(pool, off)->tag;
    return tag == MEM_TAGFREE || tag == MEM_TAGHEAD;
  };
  uint32_t off = 0;
  for (;;) {
    MEMHDR *h = At(pool, off);
    switch (h->tag) {
      case MEM_TAGUSED:
        if (h->flags & MEM_ENDMARK) {
          const uint64_t limit = h->next == MEM_NOLINK
                                     ? uint64_t{highOff} + 16 + ExtraFor(pool, h->flags)
                                     : uint64_t{h->next};
          if (h->size < 0 || off + 16 + static_cast<uint64_t>(h->size) + 4 > limit ||
              !HasEndMark(DataOf(h) + h->size))
            return 0;
        }
        break;
      case MEM_TAGFREE:
        if (!(h->flags & MEM_FREE) || !listTag(NextFree(h)) || !listTag(PrevFree(h))) return 0;
        break;
      case MEM_TAGHEAD:
        if (!(h->flags & MEM_SENTINEL)) return 0;
        break;
      default:
        return 0;
    }
    if (h->next == MEM_NOLINK) return h == pool->high ? 1 : 0;
    // The walk only moves up, so a damaged link cannot loop it.
    if (!readable(h->next) || h->next <= off) return 0;
    off = h->next;
  }
}

int32_t MEM_checkall() {
  for (int i = 0; i < MEM_POOLCOUNT; ++i) {
    if (!MEM_pools[i]) continue;
    if (!MEM_checkpool(static_cast<uint32_t>(i))) return 0;
  }
  return 1;
}

int32_t MEM_nextpool() {
  for (int i = 1; i < MEM_POOLCOUNT; ++i)
    if (!MEM_pools[i]) return i;
  return MEM_POOLCOUNT;
}

// ---- system memory status --------------------------------------------------

uint32_t SYS_availpagefile() { return Cap32(MemInfo("SwapFree")); }
uint32_t SYS_totalphys() { return Cap32(MemInfo("MemTotal")); }
uint32_t SYS_availphys() {
  int64_t v = MemInfo("MemAvailable");
  if (v < 0) v = MemInfo("MemFree");
  return Cap32(v);
}
uint32_t SYS_usablephys() {
  const int64_t total = MemInfo("MemTotal");
  int64_t locked = MemInfo("Mlocked");
  if (locked < 0) locked = 6291456;
  return Cap32(std::max<int64_t>(total - locked, 0));
}

// The library's pool allocator: up to 16 named pools, each one contiguous
// region of boundary-tag blocks with an address-ordered free list. The pool
// number is the low four bits of an allocation's flags; slot 1 is an alias of
// the main pool in slot 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct CRITSECT;

// ---- block flags -----------------------------------------------------------
enum : uint16_t {
  MEM_POOLMASK = 0x000F,
  MEM_HIGH = 0x0010,       // taken from the high end of the pool
  MEM_LARGEST = 0x0020,    // largest-fit search
  MEM_NAMED = 0x0100,      // the name is stored after the data
  MEM_ENDMARK = 0x0200,    // "BEND" follows the data
  MEM_CLEARWORD = 0x0800,  // a zero word 12 bytes after the end of the data
  MEM_FREE = 0x4000,
  MEM_SENTINEL = 0x8000,
};

enum : uint16_t {
  MEM_TAGUSED = 0x424D,  // "MB": in use, or a sentinel
  MEM_TAGFREE = 0x4246,  // "FB"
  MEM_TAGHEAD = 0x4253,  // "SB": a pool's free-list head
};

inline constexpr int MEM_POOLCOUNT = 16;
inline constexpr uint32_t MEM_NOLINK = 0xFFFFFFFFu;

// Four 32-bit words in front of every block's data. The links are offsets
// from the pool's base (its LOW sentinel), so the layout and the size
// arithmetic are the same on every build; MEM_NOLINK is null.
struct MEMHDR {
  uint16_t tag;
  uint16_t flags;
  int32_t size;  // in use: the size asked for; free: room up to the next header
  uint32_t next;
  uint32_t prev;
};
static_assert(sizeof(MEMHDR) == 16, "block headers are four words");

// A free-list node: a header followed by the next-free and previous-free
// offsets (a free block keeps them in its first two data words).
struct MEMFREEHEAD {
  MEMHDR hdr;
  uint32_t nextfree;
  uint32_t prevfree;
};

using MEM_poolcallback = int32_t (*)();

// The pool descriptor: the data of the pool's LOW sentinel block.
struct MEMPOOL {
  char name[8];
  MEMHDR *low;
  MEMHDR *high;
  MEMFREEHEAD head;
  uint32_t alignment;
  uint32_t firstalign;
  uint32_t extra;
  uint32_t poolflags;
  CRITSECT *cs;
  MEM_poolcallback callback;
};

extern MEMPOOL *MEM_pools[MEM_POOLCOUNT];
extern int32_t MEM_currentpool;
// The C-heap block that holds the main pool.
extern void *MEM_mainbase;

// ---- pools -----------------------------------------------------------------

// Takes size bytes from the C heap for the main pool; returns its free size,
// 0 when the heap refused. Registers MEM_exit to run at program exit.
int32_t MEM_init(uint32_t size);
int32_t MEM_initdefault();  // 32 MiB
void MEM_exit();
int32_t MEM_initpool(void *base, uint32_t size);
// Builds a pool in the caller's region (8-byte aligned, under 4 GiB); returns
// the size of its one free block, 0 when the region is unusable.
int32_t MEM_createpool(uint32_t poolflags, const char *name, void *base, uint32_t size,
                       uint32_t alignment, uint32_t firstalign, uint32_t extra, int32_t endmarker,
                       int32_t unused, int32_t keepnames, int32_t locked,
                       MEM_poolcallback callback);
int32_t MEM_resetpools();
int32_t MEM_deletepool(uint32_t poolflags);

// ---- blocks ----------------------------------------------------------------

// The data address of a new block, or null (nothing fits, a negative size, or
// a size so large that the block's room cannot be expressed).
void *MEM_alloc(const char *name, int32_t size, uint32_t flags);
void *MEM_alloc2(const char *name, int32_t size, uint32_t flags);
// Null is accepted; always 1.
int32_t MEM_free(void *data);
// Changes a block's size in place; -1 asks for all the room up to the next
// block in use. The block may end up smaller than asked: check MEM_size.
void *MEM_resize(void *data, int32_t size);
void MEM_freeall(uint32_t poolflags);

int32_t MEM_headersize(const char *name, uint32_t flags);
int32_t MEM_poolextra(uint32_t poolflags);
const char *MEM_getname(const void *data);
int32_t MEM_size(const void *data);
// Bytes from `p` (any address inside a block's data) to the end of the block
// in use that holds it: what may be read from there on. 0 when p lies in a
// pool outside any block in use, -1 when it lies in no pool.
int32_t MEM_extent(const void *p);
uint32_t MEM_flags(const void *data);

int32_t MEM_largestfree();
int32_t MEM_poollargestfree(uint32_t poolflags);
int32_t MEM_totalfree();

// Non-zero when every block of the pool passes; 0 at the first that fails.
int32_t MEM_checkpool(uint32_t poolflags);
int32_t MEM_checkall();
int32_t MEM_nextpool();

// ---- system memory status (bytes, capped at 32 bits: callers keep 32-bit sizes)
uint32_t SYS_availpagefile();
uint32_t SYS_totalphys();
uint32_t SYS_availphys();
// Total physical memory less what is locked ("Mlocked"), or less 6 MiB when
// that cannot be read.
uint32_t SYS_usablephys();

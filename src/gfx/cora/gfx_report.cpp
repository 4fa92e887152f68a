/*
 * Forwards the drawing code's requests for memory blocks and unpacking to the library's pools and
 * decoders, and defines the settings that go with them. To unpack a shape, GFX_unpackedsize reads
 * its header, GFX_unpackroom turns that size into a buffer size, and GFX_unpackdata fills the
 * buffer.
 */
#include "gfx/cora/gfx_report.h"

#include <algorithm>

#include "sys/archive/unpack.h"
#include "sys/cora/cora_mem.h"

int32_t CORA_reporterrors = 1;
uint32_t CORA_defaultblockflags = 0;
int32_t CORA_outofmemory = 0;

void *GFX_alloc(const char *name, int size, int blockFlags) {
  // A negative size gives null without reaching the pools; zero is passed on to them.
  if (size < 0) return nullptr;
  return MEM_alloc(name, size, uint32_t(blockFlags));
}
void *GFX_alloc2(const char *name, int size, int blockFlags) {
  if (size < 0) return nullptr;
  return MEM_alloc2(name, size, uint32_t(blockFlags));
}
void GFX_free(void *block) { MEM_free(block); }
void *GFX_resize(void *block, int size) { return MEM_resize(block, size); }
int GFX_largestfree() { return MEM_largestfree(); }
bool GFX_reporterrors() { return CORA_reporterrors != 0; }
int GFX_defaultblockflags() { return int(CORA_defaultblockflags); }
void GFX_countoutofmemory() { ++CORA_outofmemory; }

// The packed header is at most 8 bytes (a flagged method carries a further
// 3-byte field before the size).
int GFX_unpackedsize(const uint8_t *data, size_t length) { return int(unpackedsize(data, std::min<size_t>(length, 8))); }

int GFX_unpackdata(const uint8_t *data, size_t length, uint8_t *destination, size_t capacity) {
  return int(unpackdata(data, length, destination, capacity));
}

size_t GFX_unpackroom(int unpacked) { return UNPACK_destsize(uint32_t(unpacked)); }

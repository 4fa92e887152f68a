// What the drawing modules take from the rest of the library: the error
// report, named memory blocks, the library settings for both, and the packed
// data sizes. Kept in one place so the drawing code reads the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/cora/cora_error.h"

// Reports through the library's error hook with the module path and line.
#define GFX_REPORT(file, ...)        \
  do {                               \
    ERROR_file = file;               \
    ERROR_line = __LINE__;           \
    ERROR_hook(__VA_ARGS__);         \
  } while (0)

// A named block of the library's pools (reads as zero when fresh).
void *GFX_alloc(const char *name, int size, int blockFlags);
// The second allocation entry (windows use it).
void *GFX_alloc2(const char *name, int size, int blockFlags);
void GFX_free(void *block);
void *GFX_resize(void *block, int size);
int GFX_largestfree();
// Library settings: whether creation failures are reported (on at start), the
// block flags used when a caller has none, and the count of out-of-memory
// failures.
extern int32_t CORA_reporterrors;
extern uint32_t CORA_defaultblockflags;
extern int32_t CORA_outofmemory;
bool GFX_reporterrors();
int GFX_defaultblockflags();
void GFX_countoutofmemory();
// Unpacked size of a packed shape's data (read from its header), 0 when the
// data are not packed. At most `length` bytes of the header are read.
int GFX_unpackedsize(const uint8_t *data, size_t length = 8);
// Unpacks `data` (at most `length` bytes) into `destination`; returns the
// unpacked size or 0.
int GFX_unpackdata(const uint8_t *data, size_t length, uint8_t *destination, size_t capacity);
// Destination bytes the decoders need for data of that unpacked size.
size_t GFX_unpackroom(int unpacked);

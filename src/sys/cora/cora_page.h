// Whole pages straight from the system, for the library's own tables (the
// batches of critical-section records, the thread table).
#pragma once

#include <cstddef>

// Rounds size up to whole pages of the system page size and writes the
// rounded size back; returns zeroed pages, or null when the system refuses.
void *PAGE_alloc(size_t &size);
// Gives back a block PAGE_alloc handed out; null and unknown addresses are
// ignored.
void PAGE_free(void *address);
// The system page size (asked once and kept).
size_t PAGE_size();

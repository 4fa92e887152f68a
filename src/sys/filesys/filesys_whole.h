// Whole-file calls: each answers one common question about a file in one
// call (exists, size, load, load into the caller's memory, load several, an
// archive's directory block, save), as one atomic call on the file's device.
// The named forms report failures through ERROR_hook; the q forms return the
// same result without a report. Loaded blocks come from the pool allocator
// (MEM_alloc named by the file, with the caller's flags).
//
// Beside them: pack slots (entries of a simple indexed file kept in up to
// eight slots), a search of sorted 16-bit tables, and the query for the
// archive the archive opener holds.
#pragma once

#include <cstdint>

inline constexpr int32_t FILE_priority = 100;
// Bytes of an archive read before its directory size is known.
inline constexpr int32_t FILE_BIGHEADERSIZE = 2704;

int32_t FILE_exists(const char *name);
int32_t FILE_size(const char *name);
int32_t FILE_sizeq(const char *name);
void *FILE_load(const char *name, int32_t flags);
void *FILE_loadq(const char *name, int32_t flags);
// At most maxsize bytes (no limit when maxsize <= 0); the bytes read.
int32_t FILE_loadat(const char *name, void *address, int32_t maxsize);
int32_t FILE_loadatq(const char *name, void *address, int32_t maxsize);
// 1 when every file loaded; a file that failed leaves 0 in its slot.
int32_t FILE_scatterload(int32_t count, const char **names, void **blocks, int32_t flags);
int32_t FILE_scatterloadq(int32_t count, const char **names, void **blocks, int32_t flags);
void *FILE_loadbigheader(const char *name, int32_t flags);
void *FILE_loadbigheaderq(const char *name, int32_t flags);
// 1 when all size bytes were written.
int32_t FILE_save(const char *name, const void *address, int32_t size);
int32_t FILE_saveq(const char *name, const void *address, int32_t size);

// Pack slots.
int32_t PACK_create();
int32_t PACK_exists();
void PACK_destroy();
void PACK_select(int32_t slot);
int32_t PACK_current();
int32_t PACK_load(const char *name, int32_t n);
void PACK_free();
uint32_t PACK_word2();
uint32_t PACK_word3();

// The value stored with key in a sorted table, -1 when absent.
int32_t TABLE_find(uint32_t key, const void *table);

// The held archive's name, null when none is held.
const char *FILE_firstopen();

// Installs the whole-file and archive calls into the archive layer's seams
// (the file system does this when it starts).
void FILE_installarchivecalls();

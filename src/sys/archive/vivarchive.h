// The archive the library's file system holds open by name, and the
// forwarding entries of the library's whole-file calls. Both reach the
// library file system through the seams of archive_seams.h.
#pragma once

#include <cstdint>

// The one archive OpenVivArchive keeps open: its id (negative; 0 when none)
// and its name as opened (".viv" added when the name had no ".").
extern int32_t gHeldArchiveId;
extern char gHeldArchiveName[260];

// Closes the archive held by the previous call (a null name only does that),
// then opens the named one through the file system's archive device with
// priority 100. Returns the held archive's name, or null when the open
// failed (or the name does not fit the 260-byte buffer).
const char *OpenVivArchive(const char *name);

// Forwarding entries: each has the arguments and result of the whole-file
// call it forwards to, and fails (0 / null) while no file system is there.
int32_t existsfile(const char *name);
int32_t sizefile(const char *name);
int32_t sizefileq(const char *name);
void *loadfile(const char *name, int32_t flags);
void *loadfileq(const char *name, int32_t flags);
// The destination address on success, null on failure.
void *loadfileat(const char *name, void *address);
void *loadfileatq(const char *name, void *address);
int32_t savefile(const char *name, const void *address, int32_t size);
int32_t savefileq(const char *name, const void *address, int32_t size);
void *loadbigheader(const char *name, int32_t flags);
int32_t scatterload(int32_t count, const char **names, void **blocks, int32_t flags);
int32_t scatterloadq(int32_t count, const char **names, void **blocks, int32_t flags);

// What the archive layer needs from parts of the game that are not built yet.
// Each seam says so and does the least it honestly can; the owner of the
// missing part replaces it (or installs its calls) when that part lands.
#pragma once

#include <cstdint>

// The busy cursor's animation step during long loads: the cursor code's
// JW_IdleCursor once the program has installed it, else nothing.
void ArchiveIdleCursor();
void ArchiveSetIdleCursor(void (*idle)());
bool ArchiveIdleCursorIsStandIn();

// The library's asynchronous file system and whole-file calls, which the
// archive opener and the whole-file forwarding entries reach. They are not
// built yet; until the file system installs its calls, every forwarding
// entry fails (0 / null) and OpenVivArchive opens nothing.
struct ArchiveLibraryFiles {
  // DEVFILE_openarchive: the archive id (negative) of the opened archive, 0
  // on failure. closeArchive closes one by id.
  int32_t (*openArchive)(const char *name, int32_t flags, int32_t priority);
  void (*closeArchive)(int32_t archiveId);
  int32_t fileOpenFlags;  // the library's file-open flags
  int32_t (*exists)(const char *name);
  int32_t (*size)(const char *name);
  int32_t (*sizeq)(const char *name);
  void *(*load)(const char *name, int32_t flags);
  void *(*loadq)(const char *name, int32_t flags);
  int32_t (*loadat)(const char *name, void *address, int32_t maxsize);
  int32_t (*loadatq)(const char *name, void *address, int32_t maxsize);
  int32_t (*save)(const char *name, const void *address, int32_t size);
  int32_t (*saveq)(const char *name, const void *address, int32_t size);
  void *(*loadbigheader)(const char *name, int32_t flags);
  int32_t (*scatterload)(int32_t count, const char **names, void **blocks, int32_t flags);
  int32_t (*scatterloadq)(int32_t count, const char **names, void **blocks, int32_t flags);
};

// Installs the library file calls (null removes them). The table is copied.
void ArchiveInstallLibraryFiles(const ArchiveLibraryFiles *calls);
// The installed calls, or null while the file system is not built.
const ArchiveLibraryFiles *ArchiveLibraryFileCalls();

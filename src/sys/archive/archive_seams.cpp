// Seams of the archive layer. See archive_seams.h.
#include "sys/archive/archive_seams.h"

namespace {
// Holds two replaceable hooks, an idle callback and a table of library file calls; until they are
// installed, the callback step does nothing and the table reads as null.
ArchiveLibraryFiles gCalls{};
bool gInstalled = false;
}  // namespace

static void (*gIdleCursor)() = nullptr;

void ArchiveIdleCursor() {
  if (gIdleCursor) gIdleCursor();
}

void ArchiveSetIdleCursor(void (*idle)()) { gIdleCursor = idle; }
bool ArchiveIdleCursorIsStandIn() { return gIdleCursor == nullptr; }

void ArchiveInstallLibraryFiles(const ArchiveLibraryFiles *calls) {
  gInstalled = calls != nullptr;
  gCalls = calls != nullptr ? *calls : ArchiveLibraryFiles{};
}

const ArchiveLibraryFiles *ArchiveLibraryFileCalls() { return gInstalled ? &gCalls : nullptr; }

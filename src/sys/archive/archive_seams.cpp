// Seams of the archive layer. See archive_seams.h.
#include "sys/archive/archive_seams.h"

namespace {
ArchiveLibraryFiles gCalls{};
bool gInstalled = false;
}  // namespace

void ArchiveIdleCursor() {
  // The busy cursor is not built yet; loads run without animating it.
}

void ArchiveInstallLibraryFiles(const ArchiveLibraryFiles *calls) {
  gInstalled = calls != nullptr;
  gCalls = calls != nullptr ? *calls : ArchiveLibraryFiles{};
}

const ArchiveLibraryFiles *ArchiveLibraryFileCalls() { return gInstalled ? &gCalls : nullptr; }

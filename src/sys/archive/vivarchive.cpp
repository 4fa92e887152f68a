// The held archive and the whole-file forwarding entries. See vivarchive.h.
#include "sys/archive/vivarchive.h"

#include <cstring>

#include "sys/archive/archive_seams.h"

int32_t gHeldArchiveId = 0;
char gHeldArchiveName[260] = {};

namespace {
constexpr int32_t kArchivePriority = 100;
constexpr int32_t kOpenFlagToggle = 0x10;
}  // namespace

// Only one archive is held at a time, and the result points into gHeldArchiveName, so its text
// changes with a later call.
const char *OpenVivArchive(const char *name) {
  const ArchiveLibraryFiles *fs = ArchiveLibraryFileCalls();
  // The close comes before the name is checked, so a null or overlong name also ends with nothing
  // held. The id is cleared even without a close call.
  if (gHeldArchiveId != 0) {
    if (fs != nullptr && fs->closeArchive != nullptr) fs->closeArchive(gHeldArchiveId);
    gHeldArchiveId = 0;
  }
  if (name == nullptr) return nullptr;
  const size_t len = std::strlen(name);
  // A name with no extension gets ".viv"; a dot in a folder above it (a
  // temporary folder's "tmp.Xq3") is no extension.
  const char *slash = std::strrchr(name, '/');
  const bool addExtension = std::strchr(slash != nullptr ? slash + 1 : name, '.') == nullptr;
  // Strictly below 260 leaves room for the terminator: a name without a dot may have 255
  // characters (255 + 4 = 259), one with a dot 259.
  if (len + (addExtension ? 4 : 0) >= sizeof gHeldArchiveName) return nullptr;
  std::memcpy(gHeldArchiveName, name, len + 1);
  // Five bytes: the suffix overwrites the terminator just copied and brings its own.
  if (addExtension) std::memcpy(gHeldArchiveName + len, ".viv", 5);
  if (fs != nullptr && fs->openArchive != nullptr) {
    // The exclusive or flips bit 0x10 for this open alone; the stored fileOpenFlags keep their
    // value.
    gHeldArchiveId = fs->openArchive(gHeldArchiveName, fs->fileOpenFlags ^ kOpenFlagToggle,
                                     kArchivePriority);
  }
  // After a failed open the buffer still holds the attempted name, so the id tells whether an
  // archive is held.
  return gHeldArchiveId != 0 ? gHeldArchiveName : nullptr;
}

namespace {
// Asked anew at each use, so the forwarding entries keep no table pointer of their own.
const ArchiveLibraryFiles *Fs() { return ArchiveLibraryFileCalls(); }
}  // namespace

int32_t existsfile(const char *name) { return Fs() && Fs()->exists ? Fs()->exists(name) : 0; }
int32_t sizefile(const char *name) { return Fs() && Fs()->size ? Fs()->size(name) : 0; }
int32_t sizefileq(const char *name) { return Fs() && Fs()->sizeq ? Fs()->sizeq(name) : 0; }
void *loadfile(const char *name, int32_t flags) {
  return Fs() && Fs()->load ? Fs()->load(name, flags) : nullptr;
}
void *loadfileq(const char *name, int32_t flags) {
  return Fs() && Fs()->loadq ? Fs()->loadq(name, flags) : nullptr;
}
// The library call reports a status, which is turned into the caller's own address or null.
void *loadfileat(const char *name, void *address) {
  if (!Fs() || !Fs()->loadat) return nullptr;
  return Fs()->loadat(name, address, 0) != 0 ? address : nullptr;
}
void *loadfileatq(const char *name, void *address) {
  if (!Fs() || !Fs()->loadatq) return nullptr;
  return Fs()->loadatq(name, address, 0) != 0 ? address : nullptr;
}
int32_t savefile(const char *name, const void *address, int32_t size) {
  return Fs() && Fs()->save ? Fs()->save(name, address, size) : 0;
}
int32_t savefileq(const char *name, const void *address, int32_t size) {
  return Fs() && Fs()->saveq ? Fs()->saveq(name, address, size) : 0;
}
void *loadbigheader(const char *name, int32_t flags) {
  return Fs() && Fs()->loadbigheader ? Fs()->loadbigheader(name, flags) : nullptr;
}
int32_t scatterload(int32_t count, const char **names, void **blocks, int32_t flags) {
  return Fs() && Fs()->scatterload ? Fs()->scatterload(count, names, blocks, flags) : 0;
}
int32_t scatterloadq(int32_t count, const char **names, void **blocks, int32_t flags) {
  return Fs() && Fs()->scatterloadq ? Fs()->scatterloadq(count, names, blocks, flags) : 0;
}

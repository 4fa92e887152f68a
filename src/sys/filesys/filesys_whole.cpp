// Whole-file calls, pack slots, sorted tables and the held archive. See
// filesys_whole.h.
#include "sys/filesys/filesys_whole.h"

#include <algorithm>
#include <cstring>

#include "sys/archive/archive_seams.h"
#include "sys/archive/bigfile.h"
#include "sys/archive/vivarchive.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"
#include "sys/cora/cora_misc.h"
#include "sys/filesys/filesys.h"

namespace {

// The arguments of one whole-file call, handed to its atomic worker.
struct Call {
  // A null name is turned away in Atomic, so the workers use this without a check. The loaders
  // also pass it to MEM_alloc as the block's name.
  const char *name;
  // False for the calls ending in q, which fail without a message.
  bool report;
  // Allocation flags, handed to MEM_alloc by the workers that return a block.
  int32_t flags;
  // Where loadat puts the data or save takes it from; null for the other calls.
  void *address;
  int32_t size;  // loadat: the maximum; save: the bytes to write
};

// The loop wrapper makes the macro a single statement, so it can stand under an if without braces.
// The message arguments are evaluated only when the call reports.
#define FILE_REPORT(call, ...) \
  do {                         \
    if ((call).report) ERROR_REPORT(__VA_ARGS__); \
  } while (0)

// Opens the call's file for the worker at priority p; a failure is reported
// as "<function> - unable to open file <name>".
bool Open(const Call &c, int32_t p, int32_t mode, const char *function, int32_t *h) {
  // Workers receive priority p and pass p - 1 to their device calls; a new device call in a worker
  // should do the same.
  if (DEVFILE_open(c.name, mode, p - 1, h)) return true;
  if (c.report) ERROR_REPORT("%s - unable to open file %s\n", function, c.name);
  return false;
}

// Runs the worker through FILESYS_atomic on the device that the name belongs to. The call record
// sits on the stack of the wrapper that built it, so a worker must not keep its address after
// returning.
intptr_t Atomic(FILESYS_ATOMICFN worker, Call &call) {
  if (!call.name) return 0;
  return FILESYS_atomic(worker, FILE_devicefromname(call.name), FILE_priority, &call);
}

// Returns 0 both for an empty file and for one that cannot be opened; FILE_exists can tell them
// apart.
intptr_t SizeWorker(int32_t p, void *argument) {
  auto &c = *static_cast<Call *>(argument);
  int32_t h = 0;
  if (!Open(c, p, FILE_READONLY, "FILE_size", &h)) return 0;
  const int32_t size = DEVFILE_size(h, p - 1);
  DEVFILE_close(h, p - 1);
  return size;
}

// Sizes the file, allocates that much and reads it in one go. The returned block belongs to the
// caller, and each failure path closes the handle and leaves no block behind.
intptr_t LoadWorker(int32_t p, void *argument) {
  auto &c = *static_cast<Call *>(argument);
  int32_t h = 0;
  if (!Open(c, p, FILE_READONLY, "FILE_load", &h)) return 0;
  const int32_t size = DEVFILE_size(h, p - 1);
  void *block = MEM_alloc(c.name, size, static_cast<uint32_t>(c.flags));
  if (!block) {
    FILE_REPORT(c, "FILE_load - unable to reserve memory for file %s\n", c.name);
    DEVFILE_close(h, p - 1);
    return 0;
  }
  const int32_t got = DEVFILE_read(h, 0, block, size, p - 1);
  DEVFILE_close(h, p - 1);
  // A read that stops short leaves part of the block unfilled: no load.
  if (got != size) {
    MEM_free(block);
    FILE_REPORT(c, "FILE_load - failure reading file %s\n", c.name);
    return 0;
  }
  return reinterpret_cast<intptr_t>(block);
}

// A short read is a normal result here, unlike in LoadWorker: the count read is returned and the
// caller compares it if it cares.
intptr_t LoadAtWorker(int32_t p, void *argument) {
  auto &c = *static_cast<Call *>(argument);
  int32_t h = 0;
  if (!Open(c, p, FILE_READONLY, "FILE_loadat", &h)) return 0;
  // With no maximum the whole file is read, so the caller must have made room for it. A 10000-byte
  // file ends by itself when its second 8192-byte piece brings only 1808.
  const int32_t max = c.size <= 0 ? 0x7FFFFFFF : c.size;
  const int32_t got = DEVFILE_read(h, 0, c.address, max, p - 1);
  DEVFILE_close(h, p - 1);
  return got;
}

// Loads just the directory at the front of an archive. A first read of fixed size tells how long
// the directory is; if it is longer, a larger block takes over the bytes already read and the rest
// is fetched behind them. The block returned belongs to the caller.
intptr_t BigHeaderWorker(int32_t p, void *argument) {
  auto &c = *static_cast<Call *>(argument);
  int32_t h = 0;
  if (!Open(c, p, FILE_READONLY, "FILE_loadbigheader", &h)) return 0;
  // Frees the block, closes the file and reports, so each failing step after the open can simply
  // return its result.
  auto fail = [&](void *block, const char *text) -> intptr_t {
    MEM_free(block);
    DEVFILE_close(h, p - 1);
    FILE_REPORT(c, text, c.name);
    return 0;
  };
  constexpr const char *kNoMemory = "FILE_loadbigheader - unable to reserve memory for file %s\n";
  constexpr const char *kInvalid = "FILE_loadbigheader - invalid big file header in file %s\n";
  const int32_t filesize = DEVFILE_size(h, p - 1);
  void *block = MEM_alloc(c.name, FILE_BIGHEADERSIZE, static_cast<uint32_t>(c.flags));
  if (!block) return fail(nullptr, kNoMemory);
  // May come back shorter than asked for a small file, which is acceptable as long as the
  // directory itself is complete.
  const int32_t got = DEVFILE_read(h, 0, block, FILE_BIGHEADERSIZE, p - 1);
  const uint32_t dirsize = BIG_headersize(block, static_cast<size_t>(std::max(got, 0)));
  // The directory size comes from the file: it must lie inside the file
  // before any block is sized by it.
  if (BIG_kind(block, static_cast<size_t>(std::max(got, 0))) == BIG_NONE || dirsize == 0 ||
      dirsize > static_cast<uint32_t>(filesize) ||
      (dirsize <= static_cast<uint32_t>(FILE_BIGHEADERSIZE) &&
       static_cast<uint32_t>(got) < dirsize))
    return fail(block, kInvalid);
  // Reached only with a directory size that is nonzero and no larger than the file.
  if (dirsize > static_cast<uint32_t>(FILE_BIGHEADERSIZE)) {
    const auto whole = static_cast<int32_t>(dirsize);
    void *bigger = MEM_alloc(c.name, whole, static_cast<uint32_t>(c.flags));
    if (!bigger) return fail(block, kNoMemory);
    std::memcpy(bigger, block, FILE_BIGHEADERSIZE);
    MEM_free(block);
    // From here the failure path must free the new block, since the first one is already gone.
    block = bigger;
    const int32_t rest = whole - FILE_BIGHEADERSIZE;
    // The rest joins on directly behind the first part, so that part must have been read in full.
    if (got != FILE_BIGHEADERSIZE ||
        DEVFILE_read(h, FILE_BIGHEADERSIZE, static_cast<uint8_t *>(block) + FILE_BIGHEADERSIZE,
                     rest, p - 1) != rest)
      return fail(block, kInvalid);
  }
  DEVFILE_close(h, p - 1);
  return reinterpret_cast<intptr_t>(block);
}

intptr_t SaveWorker(int32_t p, void *argument) {
  auto &c = *static_cast<Call *>(argument);
  int32_t h = 0;
  if (!Open(c, p, FILE_CREATE | FILE_TRUNCATE, "FILE_save", &h)) return 0;
  // A negative size counts as 0, which creates or empties the file and succeeds, since 0 bytes
  // written matches 0 wanted.
  const int32_t size = std::max(c.size, 0);
  const int32_t wrote = DEVFILE_write(h, 0, c.address, size, p - 1);
  DEVFILE_close(h, p - 1);
  if (wrote != size) {
    FILE_REPORT(c, "FILE_save - failure writing to file %s\n", c.name);
    return 0;
  }
  return 1;
}

// The two arrays run in parallel: blocks[i] receives the file called names[i].
struct Scatter {
  int32_t count;
  const char **names;
  void **blocks;
  int32_t flags;
  bool report;
};

// Tries each file even after one has failed. A failed file leaves null in its place, while the
// blocks that did load stay with the caller and must be freed by it, also when the result is 0.
intptr_t ScatterWorker(int32_t, void *argument) {
  auto &s = *static_cast<Scatter *>(argument);
  int32_t all = 1;
  for (int32_t i = 0; i < s.count; ++i) {
    // The quiet load is used so that a failure gives the one message below and not a second one
    // from FILE_load.
    s.blocks[i] = FILE_loadq(s.names[i], s.flags);
    if (!s.blocks[i]) {
      all = 0;
      if (s.report)
        ERROR_REPORT("FILE_scatterload - unable to load file %s\n", s.names[i] ? s.names[i] : "");
    }
  }
  return all;
}

int32_t Size(const char *name, bool report) {
  Call c{name, report, 0, nullptr, 0};
  return static_cast<int32_t>(Atomic(SizeWorker, c));
}
void *Load(const char *name, int32_t flags, bool report) {
  Call c{name, report, flags, nullptr, 0};
  return reinterpret_cast<void *>(Atomic(LoadWorker, c));
}
int32_t LoadAt(const char *name, void *address, int32_t maxsize, bool report) {
  Call c{name, report, 0, address, maxsize};
  return static_cast<int32_t>(Atomic(LoadAtWorker, c));
}
void *BigHeader(const char *name, int32_t flags, bool report) {
  Call c{name, report, flags, nullptr, 0};
  return reinterpret_cast<void *>(Atomic(BigHeaderWorker, c));
}
int32_t Save(const char *name, const void *address, int32_t size, bool report) {
  Call c{name, report, 0, const_cast<void *>(address), size};
  return static_cast<int32_t>(Atomic(SaveWorker, c));
}
int32_t ScatterLoad(int32_t count, const char **names, void **blocks, int32_t flags,
                    bool report) {
  // Refuses an empty list with 0, and makes sure there is a first name to choose the device by.
  if (count < 1 || !names || !blocks) return 0;
  Scatter s{count, names, blocks, flags, report};
  // The device is chosen by the first name alone; each load inside then chooses again by its own
  // name.
  return static_cast<int32_t>(FILESYS_atomic(ScatterWorker, FILE_devicefromname(names[0]),
                                             FILE_priority, &s));
}

}  // namespace

int32_t FILE_exists(const char *name) { return DEVFILE_exists(name, FILE_priority); }
int32_t FILE_size(const char *name) { return Size(name, true); }
int32_t FILE_sizeq(const char *name) { return Size(name, false); }
void *FILE_load(const char *name, int32_t flags) { return Load(name, flags, true); }
void *FILE_loadq(const char *name, int32_t flags) { return Load(name, flags, false); }
int32_t FILE_loadat(const char *name, void *address, int32_t maxsize) {
  return LoadAt(name, address, maxsize, true);
}
int32_t FILE_loadatq(const char *name, void *address, int32_t maxsize) {
  return LoadAt(name, address, maxsize, false);
}
int32_t FILE_scatterload(int32_t count, const char **names, void **blocks, int32_t flags) {
  return ScatterLoad(count, names, blocks, flags, true);
}
int32_t FILE_scatterloadq(int32_t count, const char **names, void **blocks, int32_t flags) {
  return ScatterLoad(count, names, blocks, flags, false);
}
void *FILE_loadbigheader(const char *name, int32_t flags) { return BigHeader(name, flags, true); }
void *FILE_loadbigheaderq(const char *name, int32_t flags) {
  return BigHeader(name, flags, false);
}
int32_t FILE_save(const char *name, const void *address, int32_t size) {
  return Save(name, address, size, true);
}
int32_t FILE_saveq(const char *name, const void *address, int32_t size) {
  return Save(name, address, size, false);
}

// ---- pack slots -----------------------------------------------------------------------

namespace {

constexpr int32_t kSlots = 8;

// Entry and extra at the same index are loaded and freed together. The current index stays between
// 0 and 7, because PACK_select ignores other values, so it can be used without a check.
struct PackSlots {
  int32_t current;
  void *entries[kSlots];
  void *extras[kSlots];
};

// Null until PACK_create; the PACK calls test it and do nothing or return 0 without it.
PackSlots *gPack = nullptr;

// Reads the block at offset: two words, the second its whole length. The
// block must hold its two words and end inside the file.
void *LoadPackBlock(SFILE *f, int32_t offset) {
  uint8_t words[8];
  // In a 100-byte file the last offset accepted is 92. A file under 8 bytes makes the limit
  // negative and refuses all offsets, and a stored offset with its top bit set arrives negative
  // and is refused as well.
  if (offset < 0 || offset > SFILE_size(f) - 8 || !SFILE_seek(f, offset) ||
      SFILE_read(f, words, 8) != 8)
    return nullptr;
  const uint32_t length = getlittleendian(words + 4, 4);
  // The length counts the two words themselves, so less than 8 is invalid. Checking it against the
  // rest of the file before allocating also keeps the casts below within range.
  if (length < 8 || length > static_cast<uint32_t>(SFILE_size(f) - offset)) return nullptr;
  void *block = MEM_alloc("PACK", static_cast<int32_t>(length), 0);
  if (!block) return nullptr;
  // Goes back to the start because the block includes the two words just read.
  if (!SFILE_seek(f, offset) ||
      SFILE_read(f, block, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
    MEM_free(block);
    return nullptr;
  }
  return block;
}

}  // namespace

int32_t PACK_create() {
  if (gPack) return 1;
  gPack = static_cast<PackSlots *>(MEM_alloc("PACK", sizeof(PackSlots), 0));
  if (!gPack) return 0;
  // Clearing selects slot 0 and marks all slots as empty.
  std::memset(gPack, 0, sizeof *gPack);
  return 1;
}

int32_t PACK_exists() { return gPack ? 1 : 0; }

void PACK_destroy() {
  if (!gPack) return;
  for (int32_t i = 0; i < kSlots; ++i) {
    // PACK_free works on the current slot only, so each slot is selected in turn.
    PACK_select(i);
    PACK_free();
  }
  MEM_free(gPack);
  gPack = nullptr;
}

void PACK_select(int32_t slot) {
  if (gPack && slot >= 0 && slot < kSlots) gPack->current = slot;
}

int32_t PACK_current() { return gPack ? gPack->current : 0; }

void PACK_free() {
  if (!gPack) return;
  MEM_free(gPack->entries[gPack->current]);
  MEM_free(gPack->extras[gPack->current]);
  // Cleared so that a second PACK_free, or the one at the start of PACK_load, does not free the
  // same block again.
  gPack->entries[gPack->current] = nullptr;
  gPack->extras[gPack->current] = nullptr;
}

// Loads block n of a pack file, with its extra block if there is one, into the current slot. If
// the file cannot be opened the slot keeps its contents; once it is open the old contents go
// first, so a bad file leaves the slot empty.
int32_t PACK_load(const char *name, int32_t n) {
  if (!gPack || n < 0) return 0;
  SFILE *f = SFILE_openread(name);
  if (!f) return 0;
  PACK_free();
  uint8_t header[16];
  int32_t ok = 0;
  if (SFILE_read(f, header, 16) == 16) {
    void *extra = nullptr;
    bool extraok = true;
    // The header's word at byte 8 says whether there is an extra block, and the word at byte 4 is
    // its offset. A promised extra that fails to load fails the whole call.
    if (getlittleendian(header + 8, 4) == 1) {
      extra = LoadPackBlock(f, static_cast<int32_t>(getlittleendian(header + 4, 4)));
      extraok = extra != nullptr;
    }
    uint8_t word[4];
    // Block offsets follow the 16-byte header, four bytes each, so n = 3 is read from byte 28. The
    // 64-bit sum keeps a large n from overflowing before it is compared with the file size.
    const int64_t slot = 16 + 4 * static_cast<int64_t>(n);
    void *entry = nullptr;
    if (extraok && slot + 4 <= SFILE_size(f) && SFILE_seek(f, static_cast<int32_t>(slot)) &&
        SFILE_read(f, word, 4) == 4)
      entry = LoadPackBlock(f, static_cast<int32_t>(getlittleendian(word, 4)));
    // Both pointers are stored together or not at all, so an extra is never left without its
    // entry.
    if (entry) {
      gPack->entries[gPack->current] = entry;
      gPack->extras[gPack->current] = extra;
      ok = 1;
    } else {
      MEM_free(extra);
    }
  }
  SFILE_close(f);
  return ok;
}

namespace {
uint32_t EntryWord(int32_t index) {
  if (!gPack || !gPack->entries[gPack->current]) return 0;
  const auto *block = static_cast<const uint8_t *>(gPack->entries[gPack->current]);
  // The block must reach the end of the word: index 2 needs 12 bytes and index 3 needs 16. A
  // shorter block gives 0, the same as an empty slot.
  if (MEM_size(block) < 4 * (index + 1)) return 0;
  return getlittleendian(block + 4 * index, 4);
}
}  // namespace

uint32_t PACK_word2() { return EntryWord(2); }
uint32_t PACK_word3() { return EntryWord(3); }

// ---- sorted tables ------------------------------------------------------------------

int32_t TABLE_find(uint32_t key, const void *table) {
  // Binary search over four-byte entries from byte 16, each a 16-bit key and a 16-bit value, low
  // byte first; the count is at byte 8. Keys must ascend, and the table must really hold that many
  // entries. Found values lie between 0 and 65535, so -1 is free to mean not found.
  if (!table) return -1;
  const auto *t = static_cast<const uint8_t *>(table);
  int32_t low = 0;
  // A count of 0 makes this -1 and the loop does not run.
  int32_t high = static_cast<int32_t>(getlittleendian(t + 8, 4)) - 1;
  while (low <= high) {
    // With keys 10, 20, 30, 40 and 50, looking for 40 tries index 2, moves low to 3 and finds it
    // there.
    const int32_t mid = low + (high - low) / 2;
    const uint8_t *e = t + 16 + 4 * static_cast<size_t>(mid);
    const uint32_t k = static_cast<uint32_t>(e[0] | (e[1] << 8));
    if (k == key) return e[2] | (e[3] << 8);
    if (k < key)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

// ---- the held archive and the archive layer's calls --------------------------------

const char *FILE_firstopen() { return gHeldArchiveId != 0 ? gHeldArchiveName : nullptr; }

// Gives the archive layer its file access through a table of function pointers. The two lambdas
// adapt calls whose signatures differ; they capture nothing, so they convert to plain pointers.
void FILE_installarchivecalls() {
  ArchiveLibraryFiles calls{};
  calls.openArchive = [](const char *name, int32_t flags, int32_t priority) {
    int32_t id = 0;
    // The success result is dropped, as the id is what the archive layer receives; it stays 0 when
    // nothing could be queued.
    DEVFILE_openarchive(name, flags, priority, &id);
    return id;
  };
  calls.closeArchive = [](int32_t id) { DEVFILE_closearchive(id, FILE_priority); };
  calls.fileOpenFlags = FILE_READONLY;
  calls.exists = FILE_exists;
  calls.size = FILE_size;
  calls.sizeq = FILE_sizeq;
  calls.load = FILE_load;
  calls.loadq = FILE_loadq;
  calls.loadat = FILE_loadat;
  calls.loadatq = FILE_loadatq;
  calls.save = FILE_save;
  calls.saveq = FILE_saveq;
  calls.loadbigheader = FILE_loadbigheader;
  calls.scatterload = FILE_scatterload;
  calls.scatterloadq = FILE_scatterloadq;
  ArchiveInstallLibraryFiles(&calls);
}

// The handle layer: the table of open files, the drive locks, and the path,
// drive and directory services. See filesys.h.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "sys/cora/cora_error.h"
#include "sys/cora/cora_thread.h"
#include "sys/filesys/filesys.h"

namespace {

// Keeps a fixed table of open files and memory blocks and serves reads, writes and seeks on them,
// along with path, drive and directory helpers. FILEPC_init must build the table before anything
// can be opened. A handle is the bitwise complement of its table index, so valid handles are
// negative and 0 can mean none. Entry turns a handle back into its record, and transfers then run
// under a lock shared by the files of one drive. Failures leave an errno value in a per-thread
// variable that FILEPC_geterror returns.
struct FILEHANDLE {
  // Atomic because FILEPC_close clears it under a drive lock while NewHandle scans it under the
  // table lock.
  std::atomic<uint8_t> inuse;
  uint8_t drive;
  std::atomic<uint8_t> busy;  // cleared by FILEPC_cancel from any thread
  uint8_t spare;
  int fd;             // -1 for memory handles
  uint32_t mode;
  // Largest number of bytes moved in one step of a transfer, and so how often a read looks at
  // busy.
  int32_t chunk;
  size_t maplength;   // the mapping's length, 0 when this entry mapped nothing
  uint8_t *view;      // mapped or memory address, null for read/write access
  // For mapped and memory handles this is the only position there is; for descriptors it mirrors
  // the kernel's offset.
  int32_t position;
  // Capped at INT32_MAX, and raised when a write passes the old end.
  int32_t size;
};

struct HandleTable {
  FILEHANDLE *entries = nullptr;
  int32_t count = 0;
  size_t bytes = 0;
  CRITSECT *lock = nullptr;
  // Created on first use by DriveLock; slot 0 serves paths without a drive letter.
  CRITSECT *drivelocks[32] = {};
};

HandleTable gTable;
// Per thread, so a failure in one thread does not overwrite the code another is about to read.
thread_local int32_t tError = 0;

FILEHANDLE *Entry(int32_t handle) {
  // Handle -1 gives index 0 and -3 gives index 2. Handles of 0 and above would give a negative
  // index, so the test below refuses them.
  const int32_t index = ~handle;
  if (!gTable.entries || handle >= 0 || index >= gTable.count ||
      !gTable.entries[index].inuse.load()) {
    tError = EBADF;
    return nullptr;
  }
  return &gTable.entries[index];
}

// Finds or creates the lock under the table lock, so two threads cannot both create one for the
// same drive. The table lock is released before the caller enters the drive lock, so no thread
// waits for a drive while holding the table.
CRITSECT *DriveLock(uint8_t drive) {
  CRIT_enter(gTable.lock);
  if (!gTable.drivelocks[drive & 31]) gTable.drivelocks[drive & 31] = CRIT_create();
  CRITSECT *cs = gTable.drivelocks[drive & 31];
  CRIT_leave(gTable.lock);
  return cs;
}

// Holds the lock's own pointer instead of the handle, because FILEPC_close and a failed
// FILEPC_open give the entry back while the guard is alive. NewHandle may then have reset the
// entry's drive before the destructor runs.
struct DriveGuard {
  CRITSECT *cs;
  explicit DriveGuard(const FILEHANDLE *h) : cs(DriveLock(h->drive)) { CRIT_enter(cs); }
  ~DriveGuard() { CRIT_leave(cs); }
};

// Takes the first unused entry, cleared and marked in use; -1 when full.
int32_t NewHandle() {
  if (!gTable.entries) return -1;
  CRIT_enter(gTable.lock);
  int32_t found = -1;
  for (int32_t i = 0; i < gTable.count; ++i) {
    FILEHANDLE &e = gTable.entries[i];
    if (e.inuse.load()) continue;
    e.drive = 0;
    e.busy = 0;
    e.fd = -1;
    e.mode = 0;
    e.chunk = 0;
    e.maplength = 0;
    e.view = nullptr;
    e.position = 0;
    e.size = 0;
    // Set last, after the other fields hold their defaults, because Entry looks at this flag
    // without taking the table lock.
    e.inuse = 1;
    found = i;
    break;
  }
  CRIT_leave(gTable.lock);
  return found;
}

int32_t ClampSize(off_t size) { return static_cast<int32_t>(std::min<off_t>(size, INT32_MAX)); }

}  // namespace

int32_t FILEPC_geterror() { return tError; }
void FILEPC_seterror(int32_t error) { tError = error; }

// Replaces any existing table, closing its files first. A count of 0 or less gives 64 entries. If
// the pages cannot be had the table stays absent and FILEPC_ready returns 0.
void FILEPC_init(int32_t count) {
  if (gTable.entries) FILEPC_shutdown();
  if (count <= 0) count = 64;
  size_t bytes = sizeof(FILEHANDLE) * static_cast<size_t>(count);
  void *pages = PAGE_alloc(bytes);
  if (!pages) return;
  auto *entries = static_cast<FILEHANDLE *>(pages);
  // The pages are raw memory, so each entry has to be constructed before its atomics may be used.
  for (int32_t i = 0; i < count; ++i) new (&entries[i]) FILEHANDLE{};
  gTable.lock = CRIT_create();
  gTable.bytes = bytes;
  gTable.count = count;
  // Set last, since the other calls take a non-null entries pointer to mean that the lock and
  // count are in place.
  gTable.entries = entries;
}

void FILEPC_shutdown() {
  if (!gTable.entries) return;
  // Files are closed first because FILEPC_close still needs the entries and the drive locks, both
  // of which go below. No other thread may be using the layer by now.
  for (int32_t i = 0; i < gTable.count; ++i)
    if (gTable.entries[i].inuse.load()) FILEPC_close(~i);
  PAGE_free(gTable.entries);
  gTable.entries = nullptr;
  gTable.count = 0;
  for (CRITSECT *&cs : gTable.drivelocks) {
    CRIT_delete(cs);
    cs = nullptr;
  }
  CRIT_delete(gTable.lock);
  gTable.lock = nullptr;
}

int32_t FILEPC_ready() { return gTable.entries ? 1 : 0; }

// Rounds a chunk up to a whole number of sectors: 5000 with 4096-byte sectors becomes 8192. Chunks
// no larger than a sector, negative ones included, give one sector.
int32_t FILEPC_chunksize(int32_t chunk, int32_t sector) {
  if (chunk == 0 || sector <= 0) return FILEPC_DEFAULTCHUNK;
  if (chunk <= sector) return sector;
  const int64_t rounded = (static_cast<int64_t>(chunk) + sector - 1) / sector * sector;
  // The sum is formed in 64 bits so it cannot overflow, and the cap is the largest sector multiple
  // that fits: 2147479552 for 4096.
  return static_cast<int32_t>(std::min<int64_t>(rounded, INT32_MAX / sector * sector));
}

int32_t FILEPC_sectorsize(const char *path) {
  struct statvfs vfs {};
  std::string dir = path ? path : ".";
  if (statvfs(dir.c_str(), &vfs) != 0) {
    // A file that does not exist yet: ask its folder.
    const size_t slash = dir.find_last_of('/');
    // "new.bin" asks ".", "/new.bin" asks "/" and "data/new.bin" asks "data".
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    if (statvfs(dir.c_str(), &vfs) != 0) return FILEPC_DEFAULTSECTOR;
  }
  const unsigned long size = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // Sizes of zero or above 1 MiB are not taken as sectors and give the default.
  return size > 0 && size <= 1u << 20 ? static_cast<int32_t>(size) : FILEPC_DEFAULTSECTOR;
}

// Claims an entry, opens the file under its drive's lock and maps it if asked. On failure the
// entry is released, the handle stays 0 and the thread's error is set.
int32_t FILEPC_open(const char *name, uint32_t mode, int32_t chunk, int32_t *handle) {
  if (handle) *handle = 0;
  tError = 0;
  if (!name) {
    tError = EINVAL;
    return 0;
  }
  const int32_t index = NewHandle();
  if (index < 0) {
    tError = EMFILE;
    return 0;
  }
  FILEHANDLE &e = gTable.entries[index];
  e.mode = mode;
  // Has to be set before the guard below, which picks its lock by this field.
  e.drive = static_cast<uint8_t>(FILEPC_drivenumber(name));
  DriveGuard guard(&e);

  const int32_t sector = FILEPC_sectorsize(name);
  int flags = O_CLOEXEC;
  const bool writable = mode & FILEPC_WRITE;
  flags |= writable ? ((mode & FILEPC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  // Create alone insists on a new file, create with truncate makes or empties one, truncate alone
  // empties a file that must exist, and neither opens what is there.
  switch (mode & (FILEPC_CREATE | FILEPC_TRUNCATE)) {
    case FILEPC_CREATE: flags |= O_CREAT | O_EXCL; break;
    case FILEPC_CREATE | FILEPC_TRUNCATE: flags |= O_CREAT | O_TRUNC; break;
    case FILEPC_TRUNCATE: flags |= O_TRUNC; break;
    default: break;
  }
  if (mode & FILEPC_WRITETHROUGH) flags |= O_DSYNC;
  const int fd = ::open(name, flags, 0644);
  struct stat st {};
  // Opening a folder for reading succeeds on POSIX systems, so the type has to be checked
  // afterwards.
  if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    tError = fd < 0 ? errno : EISDIR;
    if (fd >= 0) ::close(fd);
    // The descriptor was never stored in the entry, so clearing this flag is all the undoing it
    // needs.
    e.inuse = 0;
    return 0;
  }
  if (mode & FILEPC_SEQUENTIAL) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  e.fd = fd;
  e.chunk = FILEPC_chunksize(chunk, sector);
  e.size = ClampSize(st.st_size);
  if (mode & FILEPC_MAPPED) {
    // An empty file cannot be mapped, and mmap may refuse others. In both cases the mapped bit is
    // dropped and the handle works through read and write calls, so callers should ask
    // FILEPC_mapaddress rather than assume a view.
    void *view = e.size > 0 ? mmap(nullptr, static_cast<size_t>(e.size),
                                   writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0)
                            : MAP_FAILED;
    if (view != MAP_FAILED) {
      e.view = static_cast<uint8_t *>(view);
      e.maplength = static_cast<size_t>(e.size);
    } else {
      e.mode &= ~FILEPC_MAPPED;
    }
  }
  if (handle) *handle = ~index;
  return 1;
}

// Wraps memory the caller owns as a read-only handle. No mapping length is recorded, so closing
// does not release the memory, which must outlive the handle.
int32_t FILEPC_openmemory(const void *address, int32_t size, int32_t device, int32_t chunk,
                          int32_t *handle) {
  if (handle) *handle = 0;
  const int32_t index = NewHandle();
  if (index < 0) return 0;
  FILEHANDLE &e = gTable.entries[index];
  e.drive = static_cast<uint8_t>(device & 31);
  e.mode = FILEPC_MAPPED;
  e.chunk = chunk == 0 ? FILEPC_DEFAULTCHUNK : chunk;
  e.view = static_cast<uint8_t *>(const_cast<void *>(address));
  e.size = std::max(size, 0);
  DriveLock(e.drive);
  if (handle) *handle = ~index;
  return 1;
}

namespace {

// Moves count bytes between the buffer and the handle's position in pieces
// of the chunk size. A read stops after the piece in which busy was cleared;
// a piece that moves less than asked ends the transfer; a failed system call
// makes the whole result 0.
int32_t Transfer(FILEHANDLE *h, uint8_t *buffer, int32_t count, bool writing) {
  int32_t remaining = count;
  int32_t total = 0;
  // FILEPC_openmemory stores the caller's chunk unrounded, so a negative one is raised to 1 to
  // keep the loop moving forward.
  int32_t piece = std::max(h->chunk, 1);
  // Cancelling affects reads only; a write carries on whatever busy says.
  while (remaining > 0 && (writing || h->busy.load())) {
    // With a chunk of 4096, a count of 10000 moves as 4096, 4096 and 1808 bytes.
    piece = std::min(piece, remaining);
    int32_t moved;
    if (h->view) {
      uint8_t *at = h->view + h->position;
      std::memcpy(writing ? at : buffer, writing ? buffer : at, static_cast<size_t>(piece));
      moved = piece;
      // A memory copy never blocks, so this gives other threads, such as one about to cancel the
      // read, a chance to run.
      sched_yield();
    } else {
      const ssize_t n = writing ? ::write(h->fd, buffer, static_cast<size_t>(piece))
                                : ::read(h->fd, buffer, static_cast<size_t>(piece));
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) {
          sleepms(1);
          // Nothing has moved, so the same piece is tried again; going through the loop condition
          // lets a cancelled read leave here.
          continue;
        }
        tError = errno;
        total = 0;
        break;
      }
      moved = static_cast<int32_t>(n);
    }
    h->position += moved;
    if (writing && h->position > h->size) h->size = h->position;
    buffer += moved;
    total += moved;
    remaining -= moved;
    if (moved < piece) break;
  }
  return total;
}

}  // namespace

int32_t FILEPC_read(int32_t handle, void *buffer, int32_t count) {
  FILEHANDLE *h = Entry(handle);
  if (!h) return 0;
  DriveGuard guard(h);
  tError = 0;
  // Clamping first keeps the subtraction below from going negative. With size 1000 and position
  // 900, a count of 200 becomes 100.
  h->position = std::clamp(h->position, 0, h->size);
  // Must be set before the transfer, whose loop would otherwise stop a read before its first
  // piece.
  h->busy = 1;
  const int32_t total = Transfer(h, static_cast<uint8_t *>(buffer),
                                 std::clamp(count, 0, h->size - h->position), false);
  h->busy = 0;
  return total;
}

int32_t FILEPC_write(int32_t handle, const void *buffer, int32_t count) {
  FILEHANDLE *h = Entry(handle);
  if (!h) return 0;
  DriveGuard guard(h);
  tError = 0;
  // Memory handles and read-only mappings are not ours to change.
  if (!(h->mode & FILEPC_WRITE)) {
    tError = EBADF;
    return 0;
  }
  int32_t n = std::max(count, 0);
  if (h->view) n = std::min(n, h->size - h->position);  // a mapping never grows
  return Transfer(h, static_cast<uint8_t *>(const_cast<void *>(buffer)), n, true);
}

int32_t FILEPC_seek(int32_t handle, int32_t position) {
  FILEHANDLE *h = Entry(handle);
  if (!h) return 0;
  DriveGuard guard(h);
  // Seeking past the end stops at the end, so a gap cannot be made this way.
  position = std::clamp(position, 0, h->size);
  if (!h->view) {
    const off_t at = lseek(h->fd, position, SEEK_SET);
    position = at < 0 ? 0 : ClampSize(at);
  }
  h->position = position;
  return 1;
}

int32_t FILEPC_tell(int32_t handle) {
  FILEHANDLE *h = Entry(handle);
  if (!h) return 0;
  if (!h->view) {
    // Asks the kernel and refreshes the stored position; views have no descriptor offset to ask.
    const off_t at = lseek(h->fd, 0, SEEK_CUR);
    h->position = at < 0 ? 0 : ClampSize(at);
  }
  return h->position;
}

int32_t FILEPC_close(int32_t handle) {
  FILEHANDLE *h = Entry(handle);
  if (!h) return 0;
  DriveGuard guard(h);
  // Only a mapping made by FILEPC_open has a length, so memory handles skip this, and their
  // descriptor of -1 skips the close.
  if (h->maplength) munmap(h->view, h->maplength);
  if (h->fd >= 0) ::close(h->fd);
  h->fd = -1;
  h->view = nullptr;
  h->maplength = 0;
  // Last, because the entry may be claimed by another thread at once and must not be touched after
  // this.
  h->inuse = 0;
  return 1;
}

// The file is cut at its current offset; the position argument only says where to stand
// afterwards. At offset 600 of a 1000-byte file, a position of 900 leaves 600 bytes and stands at
// 600.
int32_t FILEPC_setend(int32_t handle, int32_t position) {
  FILEHANDLE *h = Entry(handle);
  if (!h) return 0;
  // A view keeps the length it was mapped with, so its file may not be resized through the handle.
  if (h->view) return 0;
  DriveGuard guard(h);
  const off_t at = lseek(h->fd, 0, SEEK_CUR);
  if (at < 0 || ftruncate(h->fd, at) != 0) {
    tError = errno;
    return 0;
  }
  h->size = ClampSize(at);
  const off_t to = lseek(h->fd, std::clamp(position, 0, h->size), SEEK_SET);
  h->position = to < 0 ? 0 : ClampSize(to);
  return 1;
}

int32_t FILEPC_info(int32_t handle, uint32_t *mode, int32_t *chunk, int32_t *size) {
  FILEHANDLE *h = Entry(handle);
  if (!h) return 0;
  if (mode) *mode = h->mode;
  if (chunk) *chunk = h->chunk;
  if (size) *size = h->size;
  return 1;
}

// Returns 1 if a read was under way. It takes no drive lock, because the reader holds that for the
// whole transfer and the request would arrive only after the end.
int32_t FILEPC_cancel(int32_t handle) {
  FILEHANDLE *h = Entry(handle);
  return h ? h->busy.exchange(0) : 0;
}

void *FILEPC_mapaddress(int32_t handle) {
  FILEHANDLE *h = Entry(handle);
  return h ? h->view : nullptr;
}

int32_t FILEPC_device(int32_t handle) {
  FILEHANDLE *h = Entry(handle);
  return h ? h->drive : 0;
}

// Keeps the drive's lock after returning, which also holds up transfers by other threads on files
// of the same drive. FILEPC_unlock finds the lock through the handle, so it must come before the
// handle is closed.
int32_t FILEPC_lock(int32_t handle) {
  FILEHANDLE *h = Entry(handle);
  if (!h) return 0;
  CRIT_enter(DriveLock(h->drive));
  return 1;
}

int32_t FILEPC_unlock(int32_t handle) {
  FILEHANDLE *h = Entry(handle);
  if (!h) return 0;
  CRIT_leave(DriveLock(h->drive));
  return 1;
}

int32_t FILEPC_delete(const char *name) {
  if (name && ::unlink(name) == 0) return 1;
  tError = errno;
  return 0;
}

// ---- paths, drives and directories ---------------------------------------------

int32_t FILEPC_fullpath(const char *path, char *buffer, size_t size) {
  // Cuts the text to the buffer and ends it with a zero; a size of 0 writes nothing.
  auto copyback = [&](const std::string &s) {
    if (size == 0) return;
    const size_t n = std::min(s.size(), size - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
  };
  if (!path || !buffer) return 0;
  std::string full;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd) || std::strchr(path, '|')) {
      // The path goes back as it came, so the caller has terminated text to use even though the
      // result is 0.
      copyback(std::string(path).substr(0, FILEPC_PATHSIZE));
      return 0;
    }
    full = std::string(cwd) + "/" + path;
  } else {
    full = path;
  }
  // Lexical clean-up: no "." or empty parts, ".." takes one part off.
  std::vector<std::string> parts;
  size_t at = 0;
  // Splits at slashes: "/a/./b//../c" yields a and b, the ".." removes b, and the result is
  // "/a/c".
  while (at <= full.size()) {
    const size_t next = std::min(full.find('/', at), full.size());
    const std::string part = full.substr(at, next - at);
    if (part == "..") {
      // A ".." at the root has nothing to take off and is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = next + 1;
  }
  std::string out;
  for (const auto &p : parts) out += "/" + p;
  // Keeps a trailing slash the input had, and gives "/" when no part is left.
  if (out.empty() || (full.size() > 1 && full.back() == '/')) out += "/";
  if (out.size() + 1 > size) {
    copyback(std::string(path).substr(0, FILEPC_PATHSIZE));
    return 0;
  }
  copyback(out);
  return 1;
}

// Copies the root part: "c:\dir\f" gives "c:\", "\\srv\shr\x" gives "\\srv\shr\" and "/usr/lib"
// gives "/". A path without such a start is copied whole, so the buffer must hold FILEPC_PATHSIZE
// bytes.
void FILEPC_root(const char *path, char *root) {
  std::string p(path ? path : "");
  if (p.size() >= FILEPC_PATHSIZE) p.resize(FILEPC_PATHSIZE - 1);
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  size_t cut = p.size();
  if (p.size() >= 3 && p[1] == ':' && sep(p[2])) {
    cut = 3;
  } else if (p.size() >= 2 && sep(p[0]) && sep(p[1])) {
    // Two separators, the server, a separator, the share, a separator.
    size_t i = 2;
    while (i < p.size() && !sep(p[i])) ++i;
    ++i;
    while (i < p.size() && !sep(p[i])) ++i;
    // The index may have run past the end when the share or its last separator is absent, so the
    // cut is held to the length.
    cut = std::min(i + 1, p.size());
  } else if (!p.empty() && sep(p[0])) {
    cut = 1;
  }
  std::memcpy(root, p.data(), cut);
  root[cut] = 0;
}

int32_t FILEPC_driveofpath(const char *path, char *root) {
  char full[4096];
  if (!FILEPC_fullpath(path ? path : ".", full, sizeof full) &&
      !FILEPC_fullpath(".", full, sizeof full))
    full[0] = 0;
  FILEPC_root(full, root);
  // Host disks have no logical drive letters.
  return 0;
}

int32_t FILEPC_driveletter(const char *path) {
  if (!path || std::strchr(path, '|')) return 0;
  char full[FILEPC_PATHSIZE + 1];
  // The result can be ignored because failure also leaves terminated text in the buffer.
  FILEPC_fullpath(path, full, sizeof full);
  if (full[0] && full[1] == ':') {
    const char c = full[0];
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  }
  return 0;
}

int32_t FILEPC_drivenumber(const char *path) {
  const int32_t letter = FILEPC_driveletter(path);
  // Letter A gives 1 and C gives 3; the mask keeps the number within the 32 drive locks, and 0
  // means no letter.
  return letter ? (letter - 64) & 31 : 0;
}

uint32_t FILEPC_freespace(const char *root) {
  struct statvfs vfs {};
  if (!root || statvfs(root, &vfs) != 0) return 0;
  const unsigned long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // Saturated: a large disk must not wrap to a small figure.
  if (unit == 0) return 0;
  // Dividing avoids an overflowing product. With 4096-byte units the limit is 1048575 blocks, so
  // 1048576 blocks, exactly 4 GiB, give the maximum.
  if (vfs.f_bavail > 0xFFFFFFFFull / unit) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(static_cast<uint64_t>(vfs.f_bavail) * unit);
}

// The current directory belongs to the process, so this changes how relative paths resolve in all
// threads.
int32_t setdirectory(const char *path) {
  if (path && chdir(path) == 0) return 1;
  ERROR_REPORT("setdirectory - FAILED ON '%s'\n", path ? path : "");
  return 0;
}

int32_t getdirectory(char *buffer) {
  // The buffer must have room for 511 bytes, which allows a name of 510 characters and its end.
  if (buffer && getcwd(buffer, 511)) return 1;
  // The report carries the length the folder's name would need (0 when it
  // cannot be fetched at all).
  int n = 0;
  // Called this way getcwd allocates a block large enough itself, which is why it is released with
  // free and not with the pool.
  if (char *whole = getcwd(nullptr, 0)) {
    n = static_cast<int>(std::strlen(whole) + 1);
    std::free(whole);
  }
  if (buffer) buffer[0] = 0;
  ERROR_REPORT("getdirectory - FAILED TO FETCH, OR WAS TOO LONG (%d CHAR).\n", n);
  return 0;
}

// Device files: each queued operation as one synchronous call, and the
// buffered stdio reader. See filesys.h.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "sys/cora/cora_mem.h"
#include "sys/filesys/filesys.h"
#include "sys/filesys/filesys_internal.h"

namespace {

// Turns the queued FILE_ operations into calls that return only when the work is done, and adds a
// small buffered reader on top of stdio. Opens, closes and queries go through Collect, which
// queues one operation, waits and takes its result. Reads and writes go through DevTransfer, which
// queues a first piece of at most this many bytes and sleeps while PieceDone queues the rest from
// the device thread. The SFILE calls share none of this: they keep a record with its own buffer,
// read pointer and logical position.
constexpr int32_t kPiece = 8192;

// Waits for the operation and collects it; 0 when nothing was queued.
intptr_t Collect(int32_t id, int32_t *state = nullptr) {
  // An id of 0 means the queue refused the operation, so there is nothing to wait for and state 0
  // reads as failure.
  if (id == 0) {
    if (state) *state = 0;
    return 0;
  }
  // The state has to be taken before the operation is completed, because completing it gives up
  // the id and yields only the result value.
  const int32_t s = FILESYS_waitop(id);
  if (state) *state = s;
  return FILESYS_completeop(id);
}

// One read or write in pieces: each completed piece queues the next from the
// device thread, and the caller waits until no piece is left.
struct Transfer {
  int32_t type;
  int32_t priority;
  int32_t handle;
  int32_t position;
  int32_t remaining;
  // Bytes moved by successful pieces so far; this becomes the caller's result even when a later
  // piece fails.
  int32_t total;
  // Size asked of the piece now in flight, kept so PieceDone can tell a short piece from a full
  // one.
  int32_t piece;
  uint8_t *buffer;
  std::atomic<int32_t> current;
  std::atomic<bool> finished;
};

// Runs on the device thread once per piece. A 20000-byte transfer goes as 8192, 8192 and 3616
// bytes, with three calls here. A failed state, a short piece or a refused queue request leaves
// next at 0 and ends the transfer with the total reached so far.
void PieceDone(int32_t id, int32_t state, intptr_t value) {
  auto *t = reinterpret_cast<Transfer *>(value);
  const auto moved = static_cast<int32_t>(FILESYS_completeop(id));
  int32_t next = 0;
  if (state == 1) {
    t->position += moved;
    t->buffer += moved;
    t->total += moved;
    t->remaining -= moved;
    // A short piece means the end of the file or a full device, so asking for more would gain
    // nothing.
    if (moved == t->piece && t->remaining > 0) {
      t->piece = std::min(t->remaining, kPiece);
      next = FILE_queuetransfer(t->type, t->handle, t->position, t->buffer, t->piece, t->priority,
                                value, PieceDone, true);
    }
  }
  t->current = next;
  // The next piece's callback takes over from here; the waiter must not be released yet.
  if (next) return;
  // The caller may return (and its transfer record go) once this is set.
  t->finished = true;
  // The pieces are queued as quiet and wake nobody themselves, so without this call the waiter
  // could sleep on. It uses no field of the transfer, which may already be gone.
  FILESYS_signal();
}

int32_t DevTransfer(int32_t type, int32_t handle, int32_t position, void *buffer, int32_t count,
                    int32_t priority) {
  if (count <= 0) return 0;
  // The record lives on this stack frame and the callbacks reach it by address, so the function
  // must not return between a successful queue request and finished being set.
  Transfer t{type, priority, handle, position, count, 0, std::min(count, kPiece),
             static_cast<uint8_t *>(buffer), {0}, {false}};
  const int32_t first = FILE_queuetransfer(type, handle, position, buffer, t.piece, priority,
                                           reinterpret_cast<intptr_t>(&t), PieceDone, true);
  // Nothing was queued, so no callback will ever set finished and waiting would not end.
  if (!first) return 0;
  FILESYS_waituntil([](void *p) { return static_cast<Transfer *>(p)->finished.load(); }, &t);
  return t.total;
}

}  // namespace

int32_t DEVFILE_open(const char *name, int32_t mode, int32_t priority, int32_t *handle) {
  int32_t state = 0;
  const auto h = static_cast<int32_t>(Collect(FILE_queueopen(name, mode, priority, 0), &state));
  // The handle is stored on failure too, so callers must judge by the return value.
  if (handle) *handle = h;
  return state == 1 ? 1 : 0;
}

int32_t DEVFILE_read(int32_t handle, int32_t position, void *buffer, int32_t count,
                     int32_t priority) {
  return DevTransfer(FILEOP_READ, handle, position, buffer, count, priority);
}

int32_t DEVFILE_write(int32_t handle, int32_t position, const void *buffer, int32_t count,
                      int32_t priority) {
  return DevTransfer(FILEOP_WRITE, handle, position, const_cast<void *>(buffer), count, priority);
}

int32_t DEVFILE_close(int32_t handle, int32_t priority) {
  return static_cast<int32_t>(Collect(FILE_queueclose(handle, priority, 0)));
}
int32_t DEVFILE_size(int32_t handle, int32_t priority) {
  return static_cast<int32_t>(Collect(FILE_queuesize(handle, priority, 0)));
}
int32_t DEVFILE_setend(int32_t handle, int32_t position, int32_t priority) {
  return static_cast<int32_t>(Collect(FILE_queuesetend(handle, position, priority, 0)));
}
int32_t DEVFILE_exists(const char *name, int32_t priority) {
  return static_cast<int32_t>(Collect(FILE_queueexists(name, priority, 0)));
}
int32_t DEVFILE_delete(const char *name, int32_t priority) {
  return static_cast<int32_t>(Collect(FILE_queuedelete(name, priority, 0)));
}
int32_t DEVFILE_closearchive(int32_t archiveid, int32_t priority) {
  return static_cast<int32_t>(Collect(FILE_queueclosearchive(archiveid, priority, 0)));
}

int32_t DEVFILE_openarchive(const char *name, int32_t unused, int32_t priority,
                            int32_t *archiveid) {
  int32_t state = 0;
  const auto id =
      static_cast<int32_t>(Collect(FILE_queueopenarchive(name, unused, priority, 0), &state));
  if (archiveid) *archiveid = id;
  return state == 1 ? 1 : 0;
}

// ---- buffered stdio files -------------------------------------------------------------

namespace {

// Only the first four characters count, so "con:" followed by anything is the console as well.
bool IsConsole(const char *name) { return std::strncmp(name, "con:", 4) == 0; }

SFILE *OpenStdio(const char *name, bool writing) {
  if (!name) return nullptr;
  // The name is held in a pool block for the call, as every library call does
  // with a name it passes on.
  const auto length = static_cast<int32_t>(std::strlen(name) + 1);
  auto *copy = static_cast<char *>(MEM_alloc("SFILE name", length, 0));
  if (!copy) return nullptr;
  std::memcpy(copy, name, static_cast<size_t>(length));
  FILE *file;
  if (IsConsole(copy)) {
    file = writing ? stdout : stdin;
  } else {
    file = std::fopen(copy, writing ? "w+b" : "r+b");
    // Update mode needs both read and write permission; a read-only file fails "r+b" but still
    // opens with "rb".
    if (!file) file = std::fopen(copy, writing ? "wb" : "rb");
  }
  MEM_free(copy);
  if (!file) return nullptr;
  auto *r = static_cast<SFILE *>(MEM_alloc("SFILE", sizeof(SFILE), 0));
  if (!r) {
    // The standard streams belong to the whole process and are not closed here or in SFILE_close.
    if (file != stdin && file != stdout) std::fclose(file);
    return nullptr;
  }
  std::memset(r, 0, sizeof *r);
  r->file = file;
  // Equal pointers mean an empty buffer, which makes the first SFILE_read fetch from the file.
  r->readptr = r->endptr = r->buffer;
  r->writing = writing ? 1 : 0;
  if (!writing) {
    // Only readers measure the file. A writer's size stays 0, so SFILE_read on it returns nothing.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
      size = std::ftell(file);
      std::fseek(file, 0, SEEK_SET);
    }
    // Standard input from a pipe has no size to ask: read until it runs dry.
    if (size < 0 && file == stdin) size = INT32_MAX;
    r->size = size > 0 ? static_cast<int32_t>(std::min<long>(size, INT32_MAX)) : 0;
  }
  return r;
}

}  // namespace

SFILE *SFILE_openread(const char *name) { return OpenStdio(name, false); }
SFILE *SFILE_openwrite(const char *name) { return OpenStdio(name, true); }

int32_t SFILE_close(SFILE *record) {
  if (!record) return 1;
  if (record->file != stdin && record->file != stdout) std::fclose(record->file);
  MEM_free(record);
  return 1;
}

// Copies from the buffer and refills it whenever it runs out, until count is met, the known size
// is reached or the file gives no more. Returns the bytes copied, which may be fewer than asked.
int32_t SFILE_read(SFILE *record, void *buffer, int32_t count) {
  if (!record || count < 1) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  int32_t copied = 0;
  while (copied < count) {
    if (record->readptr == record->endptr) {
      // The position counts bytes handed out, not bytes fetched; with the buffer empty the two
      // agree, so this is what the file still holds.
      const int32_t left = record->size - record->position;
      if (left <= 0) break;
      const size_t want = static_cast<size_t>(std::min<int32_t>(left, sizeof record->buffer));
      const size_t got = std::fread(record->buffer, 1, want, record->file);
      if (got == 0) break;
      record->readptr = record->buffer;
      record->endptr = record->buffer + got;
    }
    const auto n = static_cast<int32_t>(
        std::min<ptrdiff_t>(record->endptr - record->readptr, count - copied));
    std::memcpy(out + copied, record->readptr, static_cast<size_t>(n));
    record->readptr += n;
    record->position += n;
    copied += n;
  }
  return copied;
}

int32_t SFILE_seek(SFILE *record, int32_t position) {
  if (!record) return 0;
  // A negative target rewinds to the start but still reports failure.
  if (position < 0) {
    SFILE_seek(record, 0);
    return 0;
  }
  if (!record->writing) {
    position = std::min(position, record->size);
    // Inside the bytes still buffered only the read pointer moves.
    const int32_t bufferstart =
        record->position - static_cast<int32_t>(record->readptr - record->buffer);
    const int32_t bufferend = record->position + static_cast<int32_t>(record->endptr - record->readptr);
    // If the buffer holds file bytes 100 to 199 and the position is 150, start is 100 and end is
    // 200. Seeking to 120 sets the pointer 20 bytes in; seeking to 200 leaves the buffer empty
    // with the stdio position already right for the next refill.
    if (record->endptr != record->buffer && position >= bufferstart && position <= bufferend) {
      record->readptr = record->buffer + (position - bufferstart);
      record->position = position;
      return 1;
    }
    record->readptr = record->endptr = record->buffer;
  }
  const bool ok = std::fseek(record->file, position, SEEK_SET) == 0;
  if (ok) record->position = position;
  return ok ? 1 : 0;
}

int32_t SFILE_size(SFILE *record) { return record ? record->size : 0; }
int32_t SFILE_tell(SFILE *record) { return record ? record->position : 0; }

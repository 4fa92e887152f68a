// The asynchronous file system: device threads, their queues, the operation
// pool and the open archives. See filesys.h.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "sys/archive/archive_seams.h"
#include "sys/archive/bigfile.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_list.h"
#include "sys/cora/cora_synctask.h"
#include "sys/cora/cora_thread.h"
#include "sys/filesys/filesys.h"
#include "sys/filesys/filesys_internal.h"
#include "sys/filesys/filesys_whole.h"

namespace {

// Bits of FILEOP::flags. OPF_OWNSNAME marks pointer as a name copy to be freed with the operation.
// OPF_CANCELLED overrides the state when the outcome is reported. OPF_CALLED keeps a registered
// callback from being called twice.
enum : uint32_t {
  OPF_OWNSNAME = 1,
  OPF_CANCELLED = 2,
  OPF_CALLBACK = 4,
  OPF_CALLED = 8,
  // Library-internal: completion wakes no waiter; the callback wakes its own.
  OPF_QUIET = 0x100,
};

// These values are reported to callers as they are; -1 for cancelled and -3 for unknown are added
// by FILESYS_opstatus and are never stored here.
enum : int8_t { OPS_PENDING = 0, OPS_DONE = 1, OPS_FAILED = -2 };

// One operation. Its record moves from the free list to a device's pending queue, its current
// slot, its completed list and back. link must stay first, because list nodes are cast straight to
// FILEOP. The use of a, b and pointer depends on the type: for a read they are the position, the
// byte count (afterwards the count read) and the buffer.
struct FILEOP {
  FILEOP *link;
  // The device in the low five bits and the sequence number above them; 0 once the record has been
  // given back.
  std::atomic<int32_t> id;
  int32_t type;
  std::atomic<uint32_t> flags;
  std::atomic<int8_t> state;
  uint8_t priority;
  int32_t error;
  int32_t handle;
  // The caller's own value, passed to the callback and returned by FILESYS_opuserdata.
  intptr_t value;
  FILEOP_CALLBACK callback;
  int32_t a;
  int32_t b;
  void *pointer;
};

// One archive. base is the mapped view in which SearchArchives looks up members; link must stay
// first, as in FILEOP.
struct FILEARCHIVE {
  FILEARCHIVE *link;
  int32_t id;
  int32_t device;
  int32_t handle;
  uint8_t *base;
  char name[FILEPC_PATHSIZE];
};

// One queue served by one thread, started when the device is first used. current keeps the
// operation being performed findable while it is in neither list.
struct FILEDEVICE {
  std::atomic<int32_t> running;
  THREADREC thread;
  FILEOP *current;  // under the queue lock
  LIST pending;
  LIST completed;   // shares the pending queue's lock
  EVENT wake;
  // Held for the whole of a FILESYS_atomic call, so two threads cannot change limit at the same
  // time.
  CRITSECT *devlock;
  EVENT done;
  uint32_t sequence;
  // The highest priority number the thread may take: 255 normally, less during a FILESYS_atomic
  // call.
  std::atomic<int32_t> limit;
};

struct FileSystem {
  // Non-null is the sign that the file system is up.
  std::atomic<FILEDEVICE *> devices{nullptr};
  size_t devicebytes = 0;
  FILEOP *ops = nullptr;
  size_t opbytes = 0;
  LIST freelist{};
  LIST archives{};
  LIST namepages{};  // spare pages for name copies
  CRITSECT *lock = nullptr;
  int32_t archiveid = -1;
  std::atomic<bool> shutdown{false};
  // Stays set after a shutdown, so a later FILESYS_init does not register the exit function twice.
  bool registered = false;
};

FileSystem gFs;

// Every completion bumps the generation and wakes the waiters, so a wait has
// no fixed sleep in it.
std::mutex gWaitLock;
std::condition_variable gWaitCv;
std::atomic<uint64_t> gWaitGeneration{0};

// Sort key of the pending queue: priority in the top 8 bits, sequence number in the low 24, so
// equal priorities stay in the order of their ids. Priority 100 with sequence 5 gives 100 x
// 16777216 + 5 = 1677721605.
uint32_t OpKey(void *item, void *) {
  const auto *op = static_cast<FILEOP *>(item);
  const uint32_t sequence = static_cast<uint32_t>(op->id.load()) >> 5;
  return (sequence & 0xFFFFFF) | (static_cast<uint32_t>(op->priority) << 24);
}

// Null before init, after shutdown and for a number out of range, so one test of the pointer
// covers all three.
FILEDEVICE *Device(int32_t device) {
  FILEDEVICE *table = gFs.devices.load();
  if (!table || device < 0 || device >= FILESYS_DEVICES) return nullptr;
  return &table[device];
}

// Finds the operation in its device's lists; the caller holds the queue lock.
enum class Where { kNone, kQueued, kRunning, kCompleted };

FILEOP *FindLocked(FILEDEVICE *d, int32_t id, Where *where) {
  *where = Where::kNone;
  // Id 0 belongs to no operation and must not match a record.
  if (id == 0) return nullptr;
  if (d->current && d->current->id.load() == id) {
    *where = Where::kRunning;
    return d->current;
  }
  for (LISTLINK *l = d->pending.head; l; l = l->next) {
    auto *op = reinterpret_cast<FILEOP *>(l);
    if (op->id.load() == id) {
      *where = Where::kQueued;
      return op;
    }
  }
  for (LISTLINK *l = d->completed.head; l; l = l->next) {
    auto *op = reinterpret_cast<FILEOP *>(l);
    if (op->id.load() == id) {
      *where = Where::kCompleted;
      return op;
    }
  }
  return nullptr;
}

// Holds a device's queue lock for a scope. One lock covers both lists and current, so an operation
// cannot be seen halfway between them.
struct QueueLock {
  FILEDEVICE *d;
  explicit QueueLock(FILEDEVICE *dev) : d(dev) { LIST_lock(&d->pending); }
  ~QueueLock() { LIST_unlock(&d->pending); }
};

// Runs fn(device, operation, where) under the operation's queue lock; the
// operation is null when unknown. 0 when the device does not exist.
template <typename T, typename Fn>
T WithOp(int32_t id, Fn fn) {
  FILEDEVICE *d = Device(id & 31);
  // wake is created after the two lists, so a null wake means that the device was never started
  // and has no lists to search.
  if (!d || !d->wake) return 0;
  QueueLock lock(d);
  Where where;
  FILEOP *op = FindLocked(d, id, &where);
  return fn(d, op, where);
}

// A callback that is due: decided under the queue lock, called outside it.
struct DueCallback {
  FILEOP_CALLBACK fn = nullptr;
  int32_t id = 0;
  int32_t state = 0;
  intptr_t value = 0;
  void Call() const {
    // Without a due callback this does nothing, so callers need not test first.
    if (fn) fn(id, state, value);
  }
};

// Under the queue lock: a completed operation whose callback was registered
// and not yet called is called now (once).
DueCallback TakeCallback(FILEOP *op) {
  DueCallback due;
  const uint32_t f = op->flags.load();
  if ((f & OPF_CALLBACK) && !(f & OPF_CALLED) && op->callback) {
    // Marked while the lock is held, so of two threads that find the operation completed only one
    // gets the callback. The values are copied out, because the record may be recycled once the
    // lock is released.
    op->flags |= OPF_CALLED;
    due = {op->callback, op->id.load(), (f & OPF_CANCELLED) ? -1 : op->state.load(), op->value};
  }
  return due;
}

// ---- the device thread -----------------------------------------------------------

int32_t SearchArchives(const char *archive, size_t archivelength, const char *member) {
  // Returns a handle on the member's bytes, or 0. With a null archive the open archives are asked
  // in list order until one has the member.
  struct Ask {
    const char *archive;
    size_t archivelength;
    const char *member;
    int32_t handle;
  } ask{archive, archivelength, member, 0};
  LIST_foreachlocked(
      &gFs.archives,
      [](void *item, void *argument) -> int32_t {
        auto *a = static_cast<FILEARCHIVE *>(item);
        auto *q = static_cast<Ask *>(argument);
        // The name is the front part of archive|member and has no zero at archivelength, so length
        // and bytes are compared separately. The comparison is exact, case included. Returning 1
        // goes on to the next archive, 0 ends the walk.
        if (q->archive && (std::strlen(a->name) != q->archivelength ||
                           std::memcmp(a->name, q->archive, q->archivelength) != 0))
          return 1;
        int32_t size = 0;
        FILEPC_info(a->handle, nullptr, nullptr, &size);
        uint32_t offset = 0, length = 0;
        if (a->base && size > 0 &&
            BIG_findentry(a->base, static_cast<size_t>(size), q->member, -1, &offset, &length))
          FILEPC_openmemory(a->base + offset, static_cast<int32_t>(length), a->device, 0,
                            &q->handle);
        // A named archive is the only one asked.
        return q->handle == 0 && !q->archive ? 1 : 0;
      },
      &ask);
  return ask.handle;
}

// Runs on the device thread without the queue lock. The outcome is left in the record, in state,
// error and, by type, handle, a or b, for FILESYS_completeop to return.
void Perform(FILEOP *op) {
  FILEPC_seterror(0);
  int8_t state = OPS_DONE;
  switch (op->type) {
    case FILEOP_OPEN: {
      const int32_t m = op->a;
      uint32_t mode;
      // Read-only takes precedence: create and truncate are then ignored. FILE_CREATE with
      // FILE_TRUNCATE becomes read, write, create and truncate.
      if (m & FILE_READONLY) {
        mode = FILEPC_READ | FILEPC_SHAREREAD;
      } else {
        mode = FILEPC_READ | FILEPC_WRITE;
        if (m & FILE_CREATE) mode |= (m & FILE_TRUNCATE) ? FILEPC_CREATE | FILEPC_TRUNCATE
                                                         : FILEPC_CREATE;
        else if (m & FILE_TRUNCATE) mode |= FILEPC_TRUNCATE;
      }
      if (m & FILE_MAPPED) mode |= FILEPC_MAPPED;
      if (m & FILE_UNBUFFERED) mode |= FILEPC_NOBUFFER;
      if (m & FILE_SEQUENTIAL) mode |= FILEPC_SEQUENTIAL;
      // The last argument lets only read-only opens fall back to the archives; a file opened for
      // writing is never looked for there.
      op->handle = FILE_openpath(static_cast<const char *>(op->pointer), mode, m & FILE_READONLY);
      if (!op->handle) state = OPS_FAILED;
      break;
    }
    // Nothing happens on the thread. The handle is closed in FILESYS_completeop, and a marker
    // shows by completing that the queue has come this far.
    case FILEOP_CLOSE:
    case FILEOP_MARKER:
      break;
    case FILEOP_READ:
    case FILEOP_WRITE:
      // Each transfer seeks to its own position, so it does not depend on where an earlier one
      // left the file. After a failed seek b becomes 0, so no bytes are reported.
      if (!FILEPC_seek(op->handle, op->a)) {
        op->b = 0;
        state = OPS_FAILED;
        break;
      }
      op->b = op->type == FILEOP_READ ? FILEPC_read(op->handle, op->pointer, op->b)
                                      : FILEPC_write(op->handle, op->pointer, op->b);
      // The error code decides, not the count: a transfer shorter than asked for but without an
      // error is done.
      if (FILEPC_geterror() != 0) state = OPS_FAILED;
      break;
    case FILEOP_SIZE:
      if (!FILEPC_info(op->handle, nullptr, nullptr, &op->a)) state = OPS_FAILED;
      break;
    case FILEOP_SETEND:
      if (!FILEPC_setend(op->handle, op->b)) state = OPS_FAILED;
      break;
    case FILEOP_EXISTS: {
      const int32_t h = FILE_openpath(static_cast<const char *>(op->pointer),
                                      FILEPC_READ | FILEPC_SHAREREAD, 1);
      if (h) FILEPC_close(h);
      op->a = h ? 1 : 0;
      // A missing file is a valid answer here, not a failure, so the error left by the open is
      // cleared.
      FILEPC_seterror(0);
      break;
    }
    case FILEOP_DELETE:
      if (!FILEPC_delete(static_cast<const char *>(op->pointer))) state = OPS_FAILED;
      break;
    case FILEOP_OPENARCHIVE: {
      auto *a = static_cast<FILEARCHIVE *>(op->pointer);
      // The archive is not on the list yet. FILESYS_completeop puts it there, so its members
      // cannot be found before the open has been completed.
      a->handle = FILE_openpath(a->name, FILEPC_READ | FILEPC_SHAREREAD | FILEPC_MAPPED, 1);
      a->base = static_cast<uint8_t *>(FILEPC_mapaddress(a->handle));
      // An archive is only of use through its view.
      if (a->handle && !a->base) {
        FILEPC_close(a->handle);
        a->handle = 0;
      }
      if (!a->handle) state = OPS_FAILED;
      break;
    }
    case FILEOP_CLOSEARCHIVE:
      // Taken off the list in queue order, so later searches pass it by. Its handle and record are
      // released in FILESYS_completeop.
      LIST_remove(&gFs.archives, op->pointer);
      break;
    default:
      ERROR_REPORT("FILE_devicethread - UNKNOWN TYPE OF OPERATION %d.\n", op->type);
      state = OPS_FAILED;
      break;
  }
  op->error = FILEPC_geterror();
  // FILESYS_opstatus goes on answering 0 until the thread has moved the operation to the completed
  // list.
  op->state = state;
}

// Takes operations in key order, performs each with no lock held, moves it to the completed list,
// then calls its callback and wakes the waiters. Shutdown is tested between operations, so one
// already taken is finished first.
void DeviceThread(void *argument) {
  FILEDEVICE *d = static_cast<FILEDEVICE *>(argument);
  d->running = 1;
  // StartDevice waits for this before it returns.
  EVENT_set(d->done);
  while (!gFs.shutdown.load()) {
    FILEOP *op;
    {
      QueueLock lock(d);
      op = static_cast<FILEOP *>(LIST_pop(&d->pending));
      // An operation over the limit goes back into the queue and the thread sleeps until wake is
      // set. With a limit of 50, priority 50 runs and priority 100 waits.
      if (op && op->priority > d->limit.load()) {
        LIST_insert(&d->pending, op);
        op = nullptr;
      }
      // Set under the same lock as the pop, so other threads find the operation either queued or
      // running, never missing.
      d->current = op;
    }
    if (!op) {
      EVENT_wait(d->wake);
      continue;
    }
    // A cancel can arrive after the pop; the operation then goes to the completed list without
    // being performed.
    if (!(op->flags.load() & OPF_CANCELLED)) Perform(op);
    DueCallback due;
    bool quiet;
    {
      QueueLock lock(d);
      LIST_push(&d->completed, op);
      d->current = nullptr;
      due = TakeCallback(op);
      // Read inside the lock: once it is released, FILESYS_completeop on another thread may
      // recycle op, so op is not touched after this block.
      quiet = op->flags.load() & OPF_QUIET;
    }
    // Runs on the device thread, before waiters are woken, so a slow callback holds up this
    // device's queue.
    due.Call();
    EVENT_set(d->done);
    if (!quiet) FILESYS_signal();
  }
  d->running = 0;
}

void StartDevice(int32_t device) {
  FILEDEVICE *d = Device(device);
  if (!d) return;
  // The free list's lock also serves as the start lock. With running tested under it, two threads
  // that use a device for the first time do not both start it.
  LIST_lock(&gFs.freelist);
  if (d->running.load()) {
    LIST_unlock(&gFs.freelist);
    return;
  }
  d->current = nullptr;
  LIST_init(&d->pending, OpKey, nullptr);
  LIST_initshared(&d->completed, nullptr, nullptr, &d->pending);
  d->wake = EVENT_create();
  d->done = EVENT_createmanual();
  d->devlock = CRIT_create();
  // Starts at 1 because sequence 0 on device 0 would make the id 0, which stands for no operation.
  d->sequence = 1;
  d->limit = 255;
  if (THREAD_createarg(DeviceThread, d, 0, 1, 0, &d->thread)) {
    // Returns only once the thread has reported itself; done is a manual event, so it is cleared
    // by hand for its later use.
    EVENT_wait(d->done);
    EVENT_reset(d->done);
  } else {
    ERROR_REPORT("FILE_startdevice - FAILED TO START THREAD FOR FILE SYSTEM DEVICE.\n");
  }
  LIST_unlock(&gFs.freelist);
}

// Name copies live in whole pages. Freed pages wait on a short list for the
// next name: giving pages back to the system on every operation costs far
// more than the copy.
constexpr uint32_t kSpareNamePages = 16;

void *CopyName(const char *name) {
  const size_t length = std::strlen(name) + 1;
  // Only a name that fits in one page may take a spare; a longer one gets an allocation of its
  // own.
  void *copy = length <= PAGE_size() ? LIST_pop(&gFs.namepages) : nullptr;
  if (!copy) {
    size_t bytes = length;
    copy = PAGE_alloc(bytes);
  }
  if (copy) std::memcpy(copy, name, length);
  return copy;
}

void FreeName(void *copy) {
  if (!copy) return;
  // A spare page carries the list link in its own first bytes, hence the test that a page can hold
  // one.
  if (LIST_count(&gFs.namepages) < kSpareNamePages && PAGE_size() >= sizeof(LISTLINK))
    LIST_push(&gFs.namepages, copy);
  else
    PAGE_free(copy);
}

}  // namespace

// ---- shared with the device-file and stream code --------------------------------

void FILESYS_signal() {
  {
    // The count changes under the lock, so a waiter cannot compare the old value and then fall
    // asleep after the notification has gone by.
    std::lock_guard<std::mutex> lock(gWaitLock);
    ++gWaitGeneration;
  }
  gWaitCv.notify_all();
}

// Blocks until done(argument) is true. The main thread runs the synchronous tasks and waits at
// most a millisecond at a time; other threads sleep until the next signal. A change that done
// looks for must therefore be followed by FILESYS_signal.
void FILESYS_waituntil(bool (*done)(void *), void *argument) {
  const bool main = THREAD_iscurrent(nullptr);
  for (;;) {
    // Read before done is asked: a completion between that test and the wait changes the
    // generation, and the wait ends at once.
    const uint64_t generation = gWaitGeneration.load();
    if (done(argument)) return;
    // Runs with gWaitLock free, so a task may itself cause a signal.
    if (main) SYNCTASK_run(0);
    std::unique_lock<std::mutex> lock(gWaitLock);
    auto moved = [&] { return gWaitGeneration.load() != generation; };
    if (main)
      gWaitCv.wait_for(lock, std::chrono::milliseconds(1), moved);
    else
      gWaitCv.wait(lock, moved);
  }
}

namespace {

// Takes a record from the pool and gives it the device's next id. The record is in no list and
// belongs to the caller until FILE_queueop. Null when the system is not up or the pool is empty.
FILEOP *FILE_allocateop(int32_t type, int32_t priority, intptr_t value, int32_t device) {
  if (!gFs.devices.load()) return nullptr;
  auto *op = static_cast<FILEOP *>(LIST_pop(&gFs.freelist));
  if (!op) {
    ERROR_REPORT("FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE.\n");
    return nullptr;
  }
  FILEDEVICE *d = Device(device);
  // Must come before the id is made, as StartDevice sets up the queue lock and the sequence used
  // below.
  if (!d->running.load()) StartDevice(device);
  // The sort key has 8 bits for the priority, so 300 becomes 255 and -5 becomes 0.
  op->priority = static_cast<uint8_t>(std::clamp(priority, 0, 255));
  op->type = type;
  op->state = OPS_PENDING;
  op->flags = 0;
  op->error = 0;
  op->handle = 0;
  op->callback = nullptr;
  op->a = 0;
  op->b = 0;
  op->pointer = nullptr;
  op->value = value;
  QueueLock lock(d);
  // Sequence 7 on device 2 gives 7 x 32 + 2 = 226. After 16777215 the sequence goes back to 1,
  // leaving out 0.
  op->id = static_cast<int32_t>((d->sequence << 5) | static_cast<uint32_t>(device));
  d->sequence = (d->sequence + 1) & 0xFFFFFF;
  if (d->sequence == 0) d->sequence = 1;
  return op;
}

int32_t FILE_queueop(FILEOP *op, FILEOP_CALLBACK callback) {
  FILEDEVICE *d = Device(op->id.load() & 31);
  if (!d) {
    ERROR_REPORT("FILE_queueop - ATTEMPT TO QUEUE FILEOP ON NON-EXISTANT DEVICE.\n");
    return 0;
  }
  // Registered before the insert, or the operation could complete before its callback was known.
  if (callback) {
    op->callback = callback;
    op->flags |= OPF_CALLBACK;
  }
  // Read before the insert; afterwards the operation may already have run and its record been
  // given out again.
  const int32_t id = op->id.load();
  LIST_insert(&d->pending, op);
  // Set after the insert. The other way round, the thread could wake, find the queue empty and
  // sleep with the operation in it.
  EVENT_set(d->wake);
  return id;
}

// The name is copied, so the caller's string need not outlive the call, and it also chooses the
// device. The copy is released in FILESYS_completeop.
int32_t QueueNamed(int32_t type, const char *name, int32_t a, int32_t priority, intptr_t value,
                   FILEOP_CALLBACK callback = nullptr) {
  if (!name) return 0;
  FILEOP *op = FILE_allocateop(type, priority, value, FILE_devicefromname(name));
  if (!op) return 0;
  op->pointer = CopyName(name);
  op->flags |= OPF_OWNSNAME;
  op->a = a;
  return FILE_queueop(op, callback);
}

// pointer is stored as it is, so a transfer's buffer must stay valid until the operation has
// completed. The handle chooses the device, which puts operations on one handle in one queue.
int32_t QueueHandle(int32_t type, int32_t handle, int32_t a, int32_t b, void *pointer,
                    int32_t priority, intptr_t value, FILEOP_CALLBACK callback = nullptr,
                    uint32_t flags = 0) {
  FILEOP *op = FILE_allocateop(type, priority, value, FILE_devicefromhandle(handle));
  if (!op) return 0;
  op->flags |= flags;
  op->handle = handle;
  op->a = a;
  op->b = b;
  op->pointer = pointer;
  return FILE_queueop(op, callback);
}

}  // namespace

int32_t FILE_queuetransfer(int32_t type, int32_t handle, int32_t position, void *buffer,
                           int32_t count, int32_t priority, intptr_t value,
                           FILEOP_CALLBACK callback, bool quiet) {
  return QueueHandle(type, handle, position, count, buffer, priority, value, callback,
                     quiet ? uint32_t{OPF_QUIET} : 0u);
}

int32_t FILE_queueopencallback(const char *name, int32_t mode, int32_t priority, intptr_t value,
                               FILEOP_CALLBACK callback) {
  return QueueNamed(FILEOP_OPEN, name, mode, priority, value, callback);
}

// The callback tells that the queue has reached the close; the handle itself is closed by
// FILESYS_completeop.
int32_t FILE_queueclosecallback(int32_t handle, int32_t priority, intptr_t value,
                                FILEOP_CALLBACK callback) {
  return QueueHandle(FILEOP_CLOSE, handle, 0, 0, nullptr, priority, value, callback);
}

// ---- set-up ------------------------------------------------------------------------

int32_t FILESYS_init(int32_t handles, int32_t, int32_t operations) {
  // While the system is up a further call changes nothing, and its sizes are ignored.
  if (gFs.devices.load()) return 1;
  THREAD_init(0);
  FILEPC_init(handles);
  // Needed for a start after an earlier shutdown, or the new device threads would leave their
  // loops at once.
  gFs.shutdown = false;
  LIST_init(&gFs.freelist, nullptr, nullptr);
  LIST_init(&gFs.archives, nullptr, nullptr);
  LIST_init(&gFs.namepages, nullptr, nullptr);
  size_t devicebytes = sizeof(FILEDEVICE) * FILESYS_DEVICES;
  auto *devices = static_cast<FILEDEVICE *>(PAGE_alloc(devicebytes));
  if (operations <= 0) operations = 64;
  // The pool is sized by records of FILEOP_RECORDSIZE bytes: every whole one
  // of the page-rounded block is a record.
  const size_t page = PAGE_size();
  // If a page were 4096 bytes and a record 48, 64 operations would ask for 3072 bytes, which round
  // up to 4096 and give 85 records. The memory itself is then sized by the real FILEOP.
  const size_t nominal = static_cast<size_t>(operations) * FILEOP_RECORDSIZE;
  const size_t count = (nominal + page - 1) / page * page / FILEOP_RECORDSIZE;
  size_t opbytes = sizeof(FILEOP) * count;
  auto *ops = static_cast<FILEOP *>(PAGE_alloc(opbytes));
  if (!devices || !ops) {
    PAGE_free(devices);
    PAGE_free(ops);
    return 1;
  }
  // Starts with wake null in each device, which the other calls read as not started.
  for (int32_t i = 0; i < FILESYS_DEVICES; ++i) new (&devices[i]) FILEDEVICE{};
  for (size_t i = 0; i < count; ++i) {
    new (&ops[i]) FILEOP{};
    LIST_append(&gFs.freelist, &ops[i]);
  }
  gFs.ops = ops;
  gFs.opbytes = opbytes;
  gFs.devicebytes = devicebytes;
  gFs.lock = CRIT_create();
  gFs.archiveid = -1;
  // Published after the pool and the lists are ready, because other calls take a non-null table as
  // permission to use them.
  gFs.devices = devices;
  if (!gFs.registered) {
    gFs.registered = true;
    registerexit(FILESYS_shutdown);
  }
  FILE_installarchivecalls();
  return 1;
}

void FILESYS_shutdown() {
  // Operations still queued are dropped: they are not performed and their callbacks are not
  // called. One that is running is finished first.
  FILEDEVICE *devices = gFs.devices.load();
  if (!devices) return;
  ArchiveInstallLibraryFiles(nullptr);
  while (auto *a = static_cast<FILEARCHIVE *>(LIST_pop(&gFs.archives))) {
    FILEPC_close(a->handle);
    PAGE_free(a);
  }
  // Set before the threads are woken, so that they see it and leave their loops.
  gFs.shutdown = true;
  for (int32_t i = 0; i < FILESYS_DEVICES; ++i) {
    FILEDEVICE *d = &devices[i];
    // A device that was never started has no thread, events or lists to release.
    if (!d->wake) continue;
    EVENT_set(d->wake);
    while (d->running.load()) sleepms(0);
    THREAD_wait(&d->thread, 0);
    EVENT_close(d->wake);
    EVENT_release(d->done);
    CRIT_delete(d->devlock);
    LIST_destroy(&d->completed);
    LIST_destroy(&d->pending);
  }
  gFs.devices = nullptr;
  // With the threads gone the whole pool can be walked. The flag finds the name copies of
  // operations that nobody completed.
  for (size_t i = 0; i < gFs.opbytes / sizeof(FILEOP); ++i)
    if (gFs.ops[i].flags.load() & OPF_OWNSNAME) PAGE_free(gFs.ops[i].pointer);
  while (void *page = LIST_pop(&gFs.namepages)) PAGE_free(page);
  PAGE_free(gFs.ops);
  gFs.ops = nullptr;
  PAGE_free(devices);
  LIST_destroy(&gFs.freelist);
  LIST_destroy(&gFs.archives);
  LIST_destroy(&gFs.namepages);
  CRIT_delete(gFs.lock);
  gFs.lock = nullptr;
  FILEPC_shutdown();
}

// ---- queueing ----------------------------------------------------------------------

int32_t FILE_queueopen(const char *name, int32_t mode, int32_t priority, intptr_t value) {
  return QueueNamed(FILEOP_OPEN, name, mode, priority, value);
}
int32_t FILE_queueexists(const char *name, int32_t priority, intptr_t value) {
  return QueueNamed(FILEOP_EXISTS, name, 0, priority, value);
}
int32_t FILE_queuedelete(const char *name, int32_t priority, intptr_t value) {
  return QueueNamed(FILEOP_DELETE, name, 0, priority, value);
}
int32_t FILE_queueclose(int32_t handle, int32_t priority, intptr_t value) {
  return QueueHandle(FILEOP_CLOSE, handle, 0, 0, nullptr, priority, value);
}
int32_t FILE_queuesize(int32_t handle, int32_t priority, intptr_t value) {
  return QueueHandle(FILEOP_SIZE, handle, 0, 0, nullptr, priority, value);
}
// The position travels in b for this type, where Perform reads it.
int32_t FILE_queuesetend(int32_t handle, int32_t position, int32_t priority, intptr_t value) {
  return QueueHandle(FILEOP_SETEND, handle, 0, position, nullptr, priority, value);
}
int32_t FILE_queueread(int32_t handle, int32_t position, void *buffer, int32_t count,
                       int32_t priority, intptr_t value) {
  return QueueHandle(FILEOP_READ, handle, position, count, buffer, priority, value);
}
int32_t FILE_queuewrite(int32_t handle, int32_t position, const void *buffer, int32_t count,
                        int32_t priority, intptr_t value) {
  // The record has one pointer for both directions; for a write Perform just passes it to
  // FILEPC_write.
  return QueueHandle(FILEOP_WRITE, handle, position, count, const_cast<void *>(buffer), priority,
                     value);
}

int32_t FILE_queuemarker(int32_t device, int32_t priority, intptr_t value) {
  // Tested here because FILE_allocateop takes the device number for granted.
  if (device < 0 || device >= FILESYS_DEVICES) return 0;
  FILEOP *op = FILE_allocateop(FILEOP_MARKER, priority, value, device);
  return op ? FILE_queueop(op, nullptr) : 0;
}

int32_t FILE_queueopenarchive(const char *name, int32_t, int32_t priority, intptr_t value) {
  // The record holds the name in a fixed array, so the name and its terminator must fit into
  // FILEPC_PATHSIZE.
  if (!name || !gFs.devices.load() || std::strlen(name) >= FILEPC_PATHSIZE) return 0;
  size_t bytes = sizeof(FILEARCHIVE);
  auto *a = static_cast<FILEARCHIVE *>(PAGE_alloc(bytes));
  if (!a) return 0;
  CRIT_enter(gFs.lock);
  // Ids run -1, -2, -3 and so on. The caller receives the archive's id from FILESYS_completeop,
  // not from this call, which returns the operation's id.
  a->id = gFs.archiveid--;
  CRIT_leave(gFs.lock);
  a->device = FILE_devicefromname(name);
  std::memcpy(a->name, name, std::strlen(name) + 1);
  FILEOP *op = FILE_allocateop(FILEOP_OPENARCHIVE, priority, value, a->device);
  if (!op) {
    PAGE_free(a);
    return 0;
  }
  // From here on the operation owns the record; FILESYS_completeop either lists it or frees it.
  op->pointer = a;
  return FILE_queueop(op, nullptr);
}

int32_t FILE_queueclosearchive(int32_t archiveid, int32_t priority, intptr_t value) {
  if (!gFs.devices.load()) return 0;
  // Only listed archives are found, so one whose open has not been completed cannot be closed yet.
  auto *a = static_cast<FILEARCHIVE *>(LIST_find(
      &gFs.archives,
      [](void *item, void *id) -> int32_t {
        return static_cast<FILEARCHIVE *>(item)->id == *static_cast<int32_t *>(id);
      },
      &archiveid));
  if (!a) return 0;
  return QueueHandle(FILEOP_CLOSEARCHIVE, a->handle, 0, 0, a, priority, value);
}

// ---- operation control ------------------------------------------------------------

int32_t FILESYS_opstatus(int32_t id) {
  // Answers 0 while queued or running, 1 done, -1 cancelled, -2 failed and -3 unknown. The device
  // is tested here because WithOp would return 0 for a missing one, which would read as still
  // pending.
  FILEDEVICE *d = Device(id & 31);
  if (!d || !d->wake) return -3;
  return WithOp<int32_t>(id, [](FILEDEVICE *, FILEOP *op, Where where) -> int32_t {
    switch (where) {
      case Where::kQueued:
      case Where::kRunning: return 0;
      case Where::kCompleted: return (op->flags.load() & OPF_CANCELLED) ? -1 : op->state.load();
      default: return -3;
    }
  });
}

int32_t FILESYS_waitop(int32_t id) {
  FILEDEVICE *d = Device(id & 31);
  // Without a running thread nothing would complete the operation and the wait might not end.
  if (id == 0 || !d || !d->running.load()) return -3;
  // An unknown id ends the wait too, as -3 is not 0.
  FILESYS_waituntil([](void *p) { return FILESYS_opstatus(*static_cast<int32_t *>(p)) != 0; },
                    &id);
  return FILESYS_opstatus(id);
}

// The last step of an operation: takes it off the completed list, does the closing work left to
// the caller's thread, returns the result by type and recycles the record. Until this is called
// the record stays out of the pool, also after a failure or a cancel.
intptr_t FILESYS_completeop(int32_t id) {
  FILEDEVICE *d = Device(id & 31);
  FILEOP *op = nullptr;
  if (d && d->wake) {
    QueueLock lock(d);
    Where where;
    op = FindLocked(d, id, &where);
    // Found and removed under one lock, so of two callers with the same id only one gets the
    // record, which then needs no lock.
    if (where == Where::kCompleted)
      LIST_removeunlocked(&d->completed, op);
    else
      op = nullptr;
  }
  if (!op) {
    ERROR_REPORT("FILESYS_completeop - OPERATION NOT FOUND IN COMPLETED LIST.\n");
    return 0;
  }
  const bool cancelled = op->flags.load() & OPF_CANCELLED;
  const bool done = op->state.load() == OPS_DONE;
  intptr_t result = 0;
  switch (op->type) {
    case FILEOP_OPEN:
      // The cancel came too late to stop the open. The caller is given 0, so the handle has to be
      // closed here.
      if (cancelled && op->handle) FILEPC_close(op->handle);
      result = cancelled ? 0 : op->handle;
      break;
    case FILEOP_CLOSE: result = FILEPC_close(op->handle); break;
    case FILEOP_READ:
    case FILEOP_WRITE: result = op->b; break;
    case FILEOP_SIZE:
    case FILEOP_EXISTS: result = op->a; break;
    case FILEOP_SETEND:
    case FILEOP_DELETE: result = done ? 1 : 0; break;
    case FILEOP_OPENARCHIVE: {
      auto *a = static_cast<FILEARCHIVE *>(op->pointer);
      // From the append on, SearchArchives can see the archive. After a failed or cancelled open
      // the record goes no further and is freed.
      if (done && !cancelled) {
        LIST_append(&gFs.archives, a);
        result = a->id;
      } else {
        if (a->handle) FILEPC_close(a->handle);
        PAGE_free(a);
      }
      break;
    }
    case FILEOP_CLOSEARCHIVE: {
      auto *a = static_cast<FILEARCHIVE *>(op->pointer);
      FILEPC_close(a->handle);
      PAGE_free(a);
      result = 1;
      break;
    }
    default: break;
  }
  if (op->flags.load() & OPF_OWNSNAME) FreeName(op->pointer);
  // Cleared so that the pool walk in FILESYS_shutdown does not free the name a second time.
  op->flags = 0;
  op->pointer = nullptr;
  op->id = 0;
  LIST_push(&gFs.freelist, op);
  return result;
}

void FILESYS_callbackop(int32_t id, FILEOP_CALLBACK callback) {
  if (!callback) {
    ERROR_REPORT("FILESYS_callbackop - can not specify a NULL callback.\n");
    return;
  }
  FILEDEVICE *d = Device(id & 31);
  DueCallback due;
  Where where = Where::kNone;
  if (d && d->wake) {
    QueueLock lock(d);
    FILEOP *op = FindLocked(d, id, &where);
    if (op) {
      // If the operation is queued or running, its device thread makes the call later; if it is
      // completed, the call is made on this thread. An operation whose earlier callback was
      // already called does not call the new one.
      op->callback = callback;
      op->flags |= OPF_CALLBACK;
      if (where == Where::kCompleted) due = TakeCallback(op);
    }
  }
  if (where == Where::kNone) {
    ERROR_REPORT("FILESYS_callbackop - UNKNOWN FILEOP.\n");
    return;
  }
  // Outside the lock, so the callback may use the operation calls on the same device.
  due.Call();
}

// Returns 1 when the operation was marked cancelled, 0 when it is unknown, already completed or of
// a type that must run. A cancelled operation still ends in the completed list and still needs
// FILESYS_completeop.
int32_t FILESYS_cancelop(int32_t id) {
  FILEDEVICE *d = Device(id & 31);
  if (!d || !d->wake) return 0;
  DueCallback due;
  {
    QueueLock lock(d);
    Where where;
    FILEOP *op = FindLocked(d, id, &where);
    if (where != Where::kQueued && where != Where::kRunning) return 0;
    switch (op->type) {
      case FILEOP_OPEN:
      case FILEOP_READ:
      case FILEOP_WRITE:
      case FILEOP_SIZE:
      case FILEOP_EXISTS:
      case FILEOP_MARKER:
      case FILEOP_OPENARCHIVE: break;
      default: return 0;  // close, set end, delete and close archive run to their end
    }
    // Asks the transfer under way to stop early. Whatever its outcome, the flag set below makes it
    // read as cancelled.
    if (where == Where::kRunning && (op->type == FILEOP_READ || op->type == FILEOP_WRITE))
      FILEPC_cancel(op->handle);
    op->flags |= OPF_CANCELLED;
    // A queued operation is moved to the completed list here; a running one is moved by its device
    // thread, which then also makes the callback.
    if (where == Where::kQueued) {
      LIST_removeunlocked(&d->pending, op);
      LIST_push(&d->completed, op);
      due = TakeCallback(op);
    }
  }
  due.Call();
  FILESYS_signal();
  return 1;
}

// The priority is part of the sort key, so the operation leaves the queue before the change and is
// inserted anew after it. The id stays, so among equal priorities the older sequence number still
// counts. The thread is woken because it may be asleep over an operation that the limit now
// allows.
int32_t FILESYS_setoppriority(int32_t id, int32_t priority) {
  return WithOp<int32_t>(id, [&](FILEDEVICE *d, FILEOP *op, Where where) -> int32_t {
    if (where != Where::kQueued) return 0;
    LIST_removeunlocked(&d->pending, op);
    op->priority = static_cast<uint8_t>(std::clamp(priority, 0, 255));
    LIST_insert(&d->pending, op);
    EVENT_set(d->wake);
    return 1;
  });
}

namespace {
// A 0 can mean an unknown operation as well as a field that is 0.
template <typename T, typename Get>
T OpField(int32_t id, Get get) {
  return WithOp<T>(id, [&](FILEDEVICE *, FILEOP *op, Where) -> T { return op ? get(op) : 0; });
}
}  // namespace

int32_t FILESYS_operror(int32_t id) {
  return OpField<int32_t>(id, [](FILEOP *op) { return op->error; });
}
intptr_t FILESYS_opuserdata(int32_t id) {
  return OpField<intptr_t>(id, [](FILEOP *op) { return op->value; });
}
int32_t FILESYS_opdevice(int32_t id) {
  return OpField<int32_t>(id, [](FILEOP *op) { return op->id.load() & 31; });
}

// Calls function on the caller's thread while the device takes no operation with a priority number
// above priority. An operation already running is not waited for.
intptr_t FILESYS_atomic(FILESYS_ATOMICFN function, int32_t device, int32_t priority,
                        void *argument) {
  if (!gFs.devices.load()) {
    ERROR_REPORT("FILESYS_atomic - FILE SYSTEM NOT INITIALIZED, CALL FILESYS_init().\n");
    return 0;
  }
  FILEDEVICE *d = Device(device);
  if (!d) {
    ERROR_REPORT("FILESYS_atomic - CALLED WITH ILLEGAL FILE DEVICE (%d).\n", device);
    return 0;
  }
  if (!d->running.load()) StartDevice(device);
  CRIT_enter(d->devlock);
  const int32_t limit = d->limit.load();
  // The limit can be kept or lowered but not raised: with 50 in force, 20 is accepted and 100
  // refused.
  if (limit < priority) {
    CRIT_leave(d->devlock);
    ERROR_REPORT("FILESYS_atomic - CALLED AT PRIORITY (%d) LOWER THAN CURRENT DEVICE PRIORITY (%d).\n",
                 priority, limit);
    return 0;
  }
  d->limit = priority;
  const intptr_t result = function(priority, argument);
  // The previous limit is restored rather than 255, and the thread is woken because it may have
  // gone to sleep over an operation above the lowered limit.
  d->limit = limit;
  EVENT_set(d->wake);
  CRIT_leave(d->devlock);
  return result;
}

// Completed operations that nobody has taken with FILESYS_completeop do not count as free.
int32_t FILESYS_freeops() { return static_cast<int32_t>(LIST_count(&gFs.freelist)); }

uint32_t FILESYS_sequence(int32_t device) {
  FILEDEVICE *d = Device(device);
  if (!d || !d->wake) return 0;
  QueueLock lock(d);
  return d->sequence;
}

void FILESYS_setsequence(int32_t device, uint32_t sequence) {
  FILEDEVICE *d = Device(device);
  if (!d) return;
  if (!d->running.load()) StartDevice(device);
  QueueLock lock(d);
  // Kept to 24 bits and never 0: 16777216 becomes 1. Existing operations keep their ids, so going
  // back to numbers still in use would make ids ambiguous.
  d->sequence = sequence & 0xFFFFFF ? sequence & 0xFFFFFF : 1;
}

// ---- names, archives and drives --------------------------------------------------

int32_t FILE_openpath(const char *path, uint32_t mode, int32_t searcharchives) {
  if (!path) return 0;
  const char *bar = std::strchr(path, '|');
  // For archive|member only the named archive is asked, and the file system is not tried. With
  // searching off the answer is 0.
  if (bar) return searcharchives ? SearchArchives(path, static_cast<size_t>(bar - path), bar + 1)
                                 : 0;
  int32_t handle = 0;
  FILEPC_open(path, mode, 0, &handle);
  // A file on the disk wins over an archive member of the same name.
  if (!handle && searcharchives) {
    // The search can change the error code, so the one from the disk is put back when the archives
    // do not have the file either.
    const int32_t error = FILEPC_geterror();
    handle = SearchArchives(nullptr, 0, path);
    if (!handle) FILEPC_seterror(error);
  }
  return handle;
}

int32_t FILESYS_fullpath(const char *name, char *buffer) {
  return FILEPC_fullpath(name, buffer, FILEPC_PATHSIZE);
}
int32_t FILE_devicefromname(const char *name) {
  // Archive members, like a null name, are queued on device 0.
  if (!name || std::strchr(name, '|')) return 0;
  return FILEPC_drivenumber(name);
}
int32_t FILE_devicefromhandle(int32_t handle) { return FILEPC_device(handle); }
void *FILE_mapaddress(int32_t handle) { return FILEPC_mapaddress(handle); }
uint32_t FILESYS_logicaldrives() { return 0; }
int32_t FILESYS_driveofpath(const char *path, char *root) {
  return FILEPC_driveofpath(path, root);
}
int32_t FILESYS_driveletter(const char *path) { return FILEPC_driveletter(path); }
uint32_t FILESYS_freespace(const char *root) { return FILEPC_freespace(root); }
// std::exit runs the functions registered through registerexit, FILESYS_shutdown among them once
// FILESYS_init has registered it.
void exitprogram() { std::exit(0); }
// Turns std::atexit's 0 for success into 1, and a failure into 0.
int32_t registerexit(void (*function)()) { return std::atexit(function) == 0 ? 1 : 0; }

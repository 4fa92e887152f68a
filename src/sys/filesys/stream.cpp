// Streams over the asynchronous file system. See stream.h.
//
// Everything lives in the caller's buffer: the header, the request records,
// the filters, the taps, then the ring. Positions in the ring are byte
// offsets from the header. The stream's critical section is held across
// every step that moves the pointers or the counters, including the parse
// and the memory copies; chunk payloads are read by consumers without it,
// because the ring beyond the write pointer is the only part written and
// released space is reused only after the read pointer has passed it.
#include "sys/filesys/stream.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "sys/cora/cora_error.h"
#include "sys/cora/cora_thread.h"
#include "sys/filesys/filesys.h"
#include "sys/filesys/filesys_internal.h"
#include "sys/jw/jw_error.h"

namespace {

constexpr int32_t kReadSize = 8192;
constexpr int32_t kHeaderBytes = 400;
constexpr int32_t kNameSize = 260;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kMaxChunk = 0xFFFFFF;

enum : int32_t { kSourceFile = 0, kSourceMemory = 1 };
enum : int32_t { kOpNone = 0, kOpClose = 1, kOpOpen = 2, kOpRead = 3 };

struct StreamRequest {
  const uint8_t *address;  // memory requests
  uint32_t id;
  int32_t state;
  int16_t prev, next;      // queue links (next also links the free list); -1 none
  int32_t source;
  uint32_t offset;         // file: where reading starts; memory: the length
  uint32_t endid;
  uint32_t start;          // ring position of its first byte
  char name[kNameSize];
};
static_assert(sizeof(StreamRequest) == 296, "request records are 296 bytes");

struct StreamFilter {
  uint32_t mask;
  uint32_t value;
  int32_t tap;
};
static_assert(sizeof(StreamFilter) == 12, "filters are three words");

struct StreamTap {
  int32_t header;  // bytes back from this record to the stream's header
  int32_t number;
  int32_t waiting;
  uint32_t oldest;
};
static_assert(sizeof(StreamTap) == 16, "taps are four words");

struct StreamHeader {
  uint32_t tag;
  int32_t requestcount, filtercount, tapcount;
  CRITSECT *cs;
  uint32_t requests, filters, taps;  // offsets of the arrays
  uint32_t ringstart, ringend;
  std::atomic<int32_t> state;
  int32_t priority, greedypriority, greedylevel, greedystate;
  int32_t held;
  uint32_t readp, parsep, writep;
  int16_t qhead, current, qtail, freelist;
  char name[kNameSize];
  int32_t handle;
  uint32_t position;
  int32_t opid;
  int32_t transfer;
  int32_t optype;
  uint32_t wrapat;  // the latest wrap marker, kNone before the first
};
static_assert(sizeof(StreamHeader) + 7 <= kHeaderBytes, "the header fits its 400 bytes");

uint32_t Get32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

uint8_t *Base(StreamHeader *h) { return reinterpret_cast<uint8_t *>(h); }
uint8_t *At(StreamHeader *h, uint32_t offset) { return Base(h) + offset; }
StreamRequest *Req(StreamHeader *h, int32_t i) {
  return reinterpret_cast<StreamRequest *>(At(h, h->requests)) + i;
}
StreamFilter *Filter(StreamHeader *h, int32_t i) {
  return reinterpret_cast<StreamFilter *>(At(h, h->filters)) + i;
}
StreamTap *Tap(StreamHeader *h, int32_t n) {
  return reinterpret_cast<StreamTap *>(At(h, h->taps)) + (n - 1);
}
uint32_t RingSize(const StreamHeader *h) { return h->ringend - h->ringstart; }
uint32_t ChunkSize(StreamHeader *h, uint32_t at) { return Get32(At(h, at + 4)) & kMaxChunk; }
int32_t ChunkTap(StreamHeader *h, uint32_t at) { return static_cast<int32_t>(Get32(At(h, at + 4)) >> 24); }

StreamHeader *Check(STREAM handle, const char *function) {
  if (handle) {
    const auto *tap = static_cast<const StreamTap *>(handle);
    if (tap->header >= kHeaderBytes && tap->header < (1 << 20)) {
      auto *h = reinterpret_cast<StreamHeader *>(static_cast<uint8_t *>(handle) - tap->header);
      if (h->tag == STREAM_TAG) return h;
    }
  }
  ERROR_REPORT("%s - invalid stream handle\n", function);
  return nullptr;
}

struct Locked {
  CRITSECT *cs;
  explicit Locked(StreamHeader *h) : cs(h->cs) { CRIT_enter(cs); }
  ~Locked() { CRIT_leave(cs); }
};

// ---- the request queue ----------------------------------------------------------

void Unlink(StreamHeader *h, int32_t i) {
  StreamRequest *r = Req(h, i);
  if (r->prev >= 0)
    Req(h, r->prev)->next = r->next;
  else
    h->qhead = r->next;
  if (r->next >= 0)
    Req(h, r->next)->prev = r->prev;
  else
    h->qtail = r->prev;
  r->prev = r->next = -1;
}

void FreeRequest(StreamHeader *h, int32_t i) {
  Unlink(h, i);
  StreamRequest *r = Req(h, i);
  r->state = STREAMREQ_FREE;
  r->next = h->freelist;
  h->freelist = static_cast<int16_t>(i);
  if (h->current == i) h->current = -1;
}

std::mutex gSerialLock;
uint32_t gSerial = 0;

uint32_t NextSerial() {
  std::lock_guard<std::mutex> lock(gSerialLock);
  gSerial = gSerial >= 0xFFFFFF00u ? 256 : gSerial + 256;
  return gSerial;
}

int32_t FindRequest(StreamHeader *h, uint32_t id) {
  const auto i = static_cast<int32_t>(id & 0xFF);
  if (i >= h->requestcount) return -1;
  const StreamRequest *r = Req(h, i);
  return r->state != STREAMREQ_FREE && r->id == id ? i : -1;
}

// ---- ring positions --------------------------------------------------------------

// Distance from the read pointer in the order the data arrived.
uint32_t Dist(StreamHeader *h, uint32_t x) {
  return x >= h->readp ? x - h->readp : (h->ringend - h->readp) + (x - h->ringstart);
}

bool Live(StreamHeader *h, uint32_t x) {
  if (h->readp == h->writep) return false;
  if (h->readp < h->writep) return x >= h->readp && x < h->writep;
  return x >= h->readp || x < h->writep;
}

// The next chunk of tap n at or after from, following wrap markers; kNone
// when the parsed data holds none.
uint32_t FindNext(StreamHeader *h, uint32_t from, int32_t n) {
  uint32_t q = from;
  while (q != h->parsep) {
    if (Get32(At(h, q)) == STREAM_WRAPID) {
      q = h->ringstart;
      continue;
    }
    if (ChunkTap(h, q) == n) return q;
    q += ChunkSize(h, q);
  }
  return kNone;
}

// ---- greedy reading --------------------------------------------------------------

int32_t Priority(StreamHeader *h) { return h->greedystate ? h->greedypriority : h->priority; }

void LowerHeld(StreamHeader *h, int32_t bytes) {
  const int32_t before = h->held;
  h->held = std::max(h->held - bytes, 0);
  if (before >= h->greedylevel && h->held < h->greedylevel) {
    h->greedystate = 1;
    if (h->state.load() == STREAM_READING && h->opid && h->optype == kOpRead)
      FILESYS_setoppriority(h->opid, h->greedypriority);
  }
}

// A chunk waiting at its tap leaves the tap: the tap's bytes and the bytes
// held drop, and the tap's oldest moves on when it was this one.
void Withdraw(StreamHeader *h, uint32_t at) {
  const int32_t n = ChunkTap(h, at);
  if (n < 1 || n > h->tapcount) return;
  const uint32_t size = ChunkSize(h, at);
  Put32(At(h, at + 4), size);
  StreamTap *t = Tap(h, n);
  t->waiting -= static_cast<int32_t>(size);
  LowerHeld(h, static_cast<int32_t>(size));
  if (t->oldest == at) {
    t->oldest = t->waiting > 0 ? FindNext(h, at + size, n) : 0;
    if (t->oldest == kNone) t->waiting = 0, t->oldest = 0;
  }
}

// ---- reading ----------------------------------------------------------------------

void StartNext(StreamHeader *h);
void ReadMore(StreamHeader *h);
void OpDone(int32_t id, int32_t state, intptr_t value);

void AdvanceRead(StreamHeader *h) {
  while (h->readp != h->parsep) {
    const uint32_t id = Get32(At(h, h->readp));
    if (id == STREAM_WRAPID)
      h->readp = h->ringstart;
    else if (id == STREAM_RELEASEDID)
      h->readp += ChunkSize(h, h->readp);
    else
      break;
  }
}

// Frees the head while its successor has started and the head's data (the
// bytes before the successor's start) has all been released.
void Retire(StreamHeader *h) {
  while (h->qhead >= 0) {
    const StreamRequest *next = Req(h, h->qhead)->next >= 0 ? Req(h, Req(h, h->qhead)->next) : nullptr;
    if (!next || next->state == STREAMREQ_QUEUED) return;
    const uint32_t before = next->start == h->ringstart ? h->wrapat : next->start - 1;
    if (before != kNone && Live(h, before)) return;
    FreeRequest(h, h->qhead);
  }
}

// The room for the next read at the write pointer; wraps to the ring's start
// when the end is near. Negative when the stream has to wait for releases.
int32_t Room(StreamHeader *h) {
  if (h->readp <= h->writep) {
    const auto room = static_cast<int32_t>(h->ringend - h->writep) - 8;
    if (room >= kReadSize) return room;
    // The incomplete chunk moves whole to the ring's start behind a marker.
    const uint32_t incomplete = h->writep - h->parsep;
    if (h->ringstart + incomplete >= h->readp) return -1;
    std::memmove(At(h, h->ringstart), At(h, h->parsep), incomplete);
    Put32(At(h, h->parsep), STREAM_WRAPID);
    Put32(At(h, h->parsep + 4), 8);
    h->wrapat = h->parsep;
    if (h->current >= 0 && Req(h, h->current)->start == h->parsep)
      Req(h, h->current)->start = h->ringstart;
    h->parsep = h->ringstart;
    h->writep = h->ringstart + incomplete;
  }
  return static_cast<int32_t>(h->readp - h->writep) - 1;
}

enum class Parsed { kMore, kEnd, kInvalid, kCancelled };

int32_t FilterTap(StreamHeader *h, uint32_t id) {
  for (int32_t i = 0; i < h->filtercount; ++i) {
    const StreamFilter *f = Filter(h, i);
    if ((id & f->mask) == f->value) return f->tap;
  }
  return STREAM_ABORTTAP;
}

Parsed Parse(StreamHeader *h) {
  StreamRequest *r = Req(h, h->current);
  while (h->writep - h->parsep >= 8) {
    if (r->state == STREAMREQ_CANCELLED) return Parsed::kCancelled;
    uint8_t *p = At(h, h->parsep);
    const uint32_t id = Get32(p);
    const uint32_t size = Get32(p + 4);
    // A chunk shorter than its header never moves the parse on, and one
    // larger than the ring can never lie whole in it; the two reserved ids
    // would read as markers. Such a chunk is the file's fault, not the
    // program's: the request ends there and what came before it stays
    // delivered, the report goes to the trace, and the program goes on.
    if (size > kMaxChunk || size < 8 || size > RingSize(h) || id >= STREAM_RELEASEDID) {
      char text[80];
      std::snprintf(text, sizeof text, "STREAM - invalid chunk (%02x %02x %02x %02x %02x %02x %02x %02x)\n", p[0],
                    p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
      DebugOutputText(text);
      return Parsed::kInvalid;
    }
    if (h->writep - h->parsep < size) break;
    const int32_t tap = FilterTap(h, id);
    if (tap >= 1 && tap <= h->tapcount) {
      Put32(p + 4, size | (static_cast<uint32_t>(tap) << 24));
      StreamTap *t = Tap(h, tap);
      if (t->waiting == 0) t->oldest = h->parsep;
      t->waiting += static_cast<int32_t>(size);
      const int32_t before = h->held;
      h->held += static_cast<int32_t>(size);
      if (before < h->greedylevel && h->held >= h->greedylevel) h->greedystate = 0;
    } else {
      if (tap != STREAM_DROPTAP) ERROR_REPORT("STREAM - chunk received at abort tap\n");
      Put32(p, STREAM_RELEASEDID);
    }
    h->parsep += size;
    if (id == r->endid) return Parsed::kEnd;
  }
  return Parsed::kMore;
}

// The request is finished with; the next one starts.
void Finish(StreamHeader *h) {
  StreamRequest *r = Req(h, h->current);
  if (r->state == STREAMREQ_ACTIVE) r->state = STREAMREQ_READ;
  StartNext(h);
}

// After moved bytes arrived at the write pointer. complete: the transfer was
// whole, so the source may hold more.
void Arrived(StreamHeader *h, uint32_t moved, bool complete) {
  h->position += moved;
  h->writep += moved;
  const Parsed parsed = Parse(h);
  StreamRequest *r = Req(h, h->current);
  if (r->state == STREAMREQ_CANCELLED) {
    StartNext(h);
  } else if (parsed == Parsed::kInvalid) {
    h->writep = h->parsep;
    Finish(h);
  } else if (complete && parsed != Parsed::kEnd) {
    ReadMore(h);
  } else {
    Finish(h);
  }
}

void ReadMore(StreamHeader *h) {
  AdvanceRead(h);
  Retire(h);
  if (h->state.load() != STREAM_READING || h->opid != 0 || h->current < 0) return;
  StreamRequest *r = Req(h, h->current);
  if (r->state == STREAMREQ_CANCELLED) {
    StartNext(h);
    return;
  }
  if (r->state != STREAMREQ_ACTIVE || (r->source == kSourceFile && h->handle == 0)) return;
  const int32_t room = Room(h);
  if (room < kReadSize) {
    h->state = STREAM_BLOCKED;
    return;
  }
  if (r->source == kSourceFile) {
    h->optype = kOpRead;
    h->transfer = kReadSize;
    h->opid = FILE_queuetransfer(FILEOP_READ, h->handle, static_cast<int32_t>(h->position),
                                 At(h, h->writep), kReadSize, Priority(h),
                                 reinterpret_cast<intptr_t>(h), OpDone);
    if (!h->opid) {
      h->optype = kOpNone;
      ERROR_REPORT("STREAM - unable to initiate file read\n");
      Finish(h);
    }
    return;
  }
  const uint32_t left = r->offset - std::min(h->position, r->offset);
  const uint32_t n = std::min(left, static_cast<uint32_t>(room));
  std::memcpy(At(h, h->writep), r->address + h->position, n);
  Arrived(h, n, n < left);
}

void QueueOpen(StreamHeader *h) {
  h->optype = kOpOpen;
  h->opid = FILE_queueopencallback(h->name, FILE_READONLY, Priority(h),
                                   reinterpret_cast<intptr_t>(h), OpDone);
  if (!h->opid) {
    h->optype = kOpNone;
    h->name[0] = 0;
    ERROR_REPORT("STREAM - unable to initiate file open\n");
    Finish(h);
  }
}

void StartNext(StreamHeader *h) {
  const int32_t next = h->current < 0 ? h->qhead : Req(h, h->current)->next;
  if (next < 0) {
    h->state = STREAM_IDLE;
    return;
  }
  h->current = static_cast<int16_t>(next);
  StreamRequest *r = Req(h, next);
  r->state = STREAMREQ_ACTIVE;
  r->start = h->parsep;
  h->writep = h->parsep;
  if (r->source == kSourceMemory) {
    h->position = 0;
    ReadMore(h);
    return;
  }
  h->position = r->offset;
  if (h->handle != 0 && std::strcmp(h->name, r->name) == 0) {
    ReadMore(h);
    return;
  }
  std::memcpy(h->name, r->name, kNameSize);
  if (h->handle != 0) {
    h->optype = kOpClose;
    h->opid = FILE_queueclosecallback(h->handle, Priority(h), reinterpret_cast<intptr_t>(h), OpDone);
    h->handle = 0;
    if (!h->opid) {
      h->optype = kOpNone;
      h->name[0] = 0;
      ERROR_REPORT("STREAM - unable to initiate file close\n");
      Finish(h);
    }
    return;
  }
  QueueOpen(h);
}

// Completion of the stream's file operation, on the device thread.
void OpDone(int32_t id, int32_t state, intptr_t value) {
  auto *h = reinterpret_cast<StreamHeader *>(value);
  Locked lock(h);
  const intptr_t result = FILESYS_completeop(id);
  const int32_t type = h->optype;
  h->opid = 0;
  h->optype = kOpNone;
  switch (type) {
    case kOpClose: QueueOpen(h); break;
    case kOpOpen:
      if (state == 1) {
        h->handle = static_cast<int32_t>(result);
        ReadMore(h);
      } else {
        ERROR_REPORT("STREAM - unable to open file '%s'\n", h->name);
        h->name[0] = 0;
        Finish(h);
      }
      break;
    case kOpRead: {
      const auto moved = static_cast<uint32_t>(state == 1 ? std::max<intptr_t>(result, 0) : 0);
      // A short read is the end of the file: the request ends there.
      Arrived(h, moved, moved == static_cast<uint32_t>(h->transfer));
      break;
    }
    default: break;
  }
}

}  // namespace

// ---- creation and set-up --------------------------------------------------------------

int32_t STREAM_memsize(int32_t requests, int32_t filters, int32_t taps) {
  return kHeaderBytes + 296 * requests + 12 * filters + 16 * taps;
}

STREAM STREAM_create(int32_t requests, int32_t filters, int32_t taps, void *buffer,
                     int32_t buffersize) {
  const int64_t need = kHeaderBytes + 296LL * requests + 12LL * filters + 16LL * taps;
  if (!buffer || buffersize - need < STREAM_MINRING) {
    ERROR_REPORT("STREAM_create - stream buffer too small\n");
    return nullptr;
  }
  if (requests < 2) {
    ERROR_REPORT("STREAM_create - a minimum of two requests is required\n");
    return nullptr;
  }
  if (requests > 256) {
    ERROR_REPORT("STREAM_create - too many requests (%d)\n", requests);
    return nullptr;
  }
  if (filters < 1 || filters > 16) {
    ERROR_REPORT("STREAM_create - invalid number of filters (%d)\n", filters);
    return nullptr;
  }
  if (taps < 1 || taps > filters) {
    ERROR_REPORT("STREAM_create - invalid number of taps (%d)\n", taps);
    return nullptr;
  }
  auto *raw = static_cast<uint8_t *>(buffer);
  uint8_t *base = raw + ((8 - reinterpret_cast<uintptr_t>(raw) % 8) % 8);
  std::memset(base, 0, kHeaderBytes);
  auto *h = new (base) StreamHeader{};
  h->requestcount = requests;
  h->filtercount = filters;
  h->tapcount = taps;
  h->requests = kHeaderBytes;
  h->filters = h->requests + 296 * static_cast<uint32_t>(requests);
  h->taps = h->filters + 12 * static_cast<uint32_t>(filters);
  const uintptr_t tapsend = reinterpret_cast<uintptr_t>(base) + h->taps + 16 * static_cast<uint32_t>(taps);
  h->ringstart = static_cast<uint32_t>(((tapsend + 31) & ~uintptr_t{31}) - reinterpret_cast<uintptr_t>(base));
  h->ringend = static_cast<uint32_t>(raw + buffersize - base);
  h->cs = CRIT_create();
  h->priority = 150;
  h->greedypriority = 50;
  h->readp = h->parsep = h->writep = h->ringstart;
  h->qhead = h->qtail = h->current = -1;
  h->wrapat = kNone;
  for (int32_t i = 0; i < requests; ++i) {
    StreamRequest *r = new (Req(h, i)) StreamRequest{};
    r->prev = -1;
    r->next = static_cast<int16_t>(i + 1 < requests ? i + 1 : -1);
  }
  h->freelist = 0;
  for (int32_t i = 0; i < filters; ++i) *Filter(h, i) = StreamFilter{0, 0, 1};
  for (int32_t n = 1; n <= taps; ++n) {
    StreamTap *t = Tap(h, n);
    *t = StreamTap{static_cast<int32_t>(reinterpret_cast<uint8_t *>(t) - base), n, 0, 0};
  }
  h->tag = STREAM_TAG;
  return Tap(h, 1);
}

int32_t STREAM_setfilter(STREAM handle, int32_t filter, uint32_t mask, uint32_t value,
                         int32_t tap) {
  StreamHeader *h = Check(handle, "STREAM_setfilter");
  if (!h) return 0;
  Locked lock(h);
  if (filter < 1 || filter > h->filtercount) {
    ERROR_REPORT("STREAM_setfilter - invalid filter number\n");
    return 0;
  }
  if (filter == h->filtercount && (mask != 0 || value != 0)) {
    ERROR_REPORT("STREAM_setfilter - last filter must be null\n");
    return 0;
  }
  if ((tap < 1 && tap != STREAM_DROPTAP && tap != STREAM_ABORTTAP) || tap > h->tapcount) {
    ERROR_REPORT("STREAM_setfilter - invalid tap number\n");
    return 0;
  }
  if (h->state.load() != STREAM_IDLE) {
    ERROR_REPORT("STREAM_setfilter - stream must be idle to set filter\n");
    return 0;
  }
  *Filter(h, filter - 1) = StreamFilter{mask, value, tap};
  return 1;
}

void STREAM_setpriority(STREAM handle, int32_t priority, int32_t greedypriority) {
  StreamHeader *h = Check(handle, "STREAM_setpriority");
  if (!h) return;
  Locked lock(h);
  h->priority = priority;
  h->greedypriority = greedypriority;
}

void STREAM_setgreedylevel(STREAM handle, int32_t level) {
  StreamHeader *h = Check(handle, "STREAM_setgreedylevel");
  if (!h) return;
  Locked lock(h);
  const bool wasbelow = h->held < h->greedylevel;
  h->greedylevel = level;
  const bool below = h->held < level;
  if (below != wasbelow) h->greedystate = below ? 1 : 0;
}

void STREAM_setgreedystate(STREAM handle, int32_t state) {
  StreamHeader *h = Check(handle, "STREAM_setgreedystate");
  if (!h) return;
  Locked lock(h);
  h->greedystate = state;
}

// ---- requests ---------------------------------------------------------------------------

namespace {

uint32_t Queue(StreamHeader *h, int32_t source, const char *name, const void *address,
               uint32_t offset, uint32_t endid) {
  Locked lock(h);
  if (h->freelist < 0) return 0;
  const int32_t i = h->freelist;
  StreamRequest *r = Req(h, i);
  h->freelist = r->next;
  r->id = NextSerial() | static_cast<uint32_t>(i);
  r->state = STREAMREQ_QUEUED;
  r->source = source;
  r->address = static_cast<const uint8_t *>(address);
  r->offset = offset;
  r->endid = endid;
  r->start = h->parsep;
  std::memset(r->name, 0, kNameSize);
  if (name) std::memcpy(r->name, name, std::strlen(name));
  r->prev = h->qtail;
  r->next = -1;
  if (h->qtail >= 0)
    Req(h, h->qtail)->next = static_cast<int16_t>(i);
  else
    h->qhead = static_cast<int16_t>(i);
  h->qtail = static_cast<int16_t>(i);
  if (h->state.load() == STREAM_IDLE) {
    h->state = STREAM_READING;
    StartNext(h);
  }
  return r->id;
}

}  // namespace

uint32_t STREAM_queuefile(STREAM handle, const char *name, int32_t offset, uint32_t endid) {
  StreamHeader *h = Check(handle, "STREAM_queuefile");
  if (!h || !name || std::strlen(name) >= kNameSize) return 0;
  return Queue(h, kSourceFile, name, nullptr, static_cast<uint32_t>(std::max(offset, 0)), endid);
}

uint32_t STREAM_queuemem(STREAM handle, const void *address, int32_t length, uint32_t endid) {
  StreamHeader *h = Check(handle, "STREAM_queuemem");
  if (!h || !address) return 0;
  uint32_t bytes = static_cast<uint32_t>(std::max(length, 0));
  if (length == 0) {
    // Up to and including the end chunk; a header that cannot be a chunk ends
    // the walk.
    const auto *p = static_cast<const uint8_t *>(address);
    for (;;) {
      const uint32_t size = Get32(p + bytes + 4);
      if (size < 8 || size > kMaxChunk) break;
      const uint32_t id = Get32(p + bytes);
      bytes += size;
      if (id == endid) break;
    }
  }
  return Queue(h, kSourceMemory, nullptr, address, bytes, endid);
}

void STREAM_cancelrequest(STREAM handle, uint32_t requestid) {
  StreamHeader *h = Check(handle, "STREAM_cancelrequest");
  if (!h) return;
  Locked lock(h);
  const int32_t i = FindRequest(h, requestid);
  if (i < 0) return;
  StreamRequest *r = Req(h, i);
  if (r->state == STREAMREQ_QUEUED) {
    FreeRequest(h, i);
    return;
  }
  if (r->state != STREAMREQ_ACTIVE && r->state != STREAMREQ_READ) return;
  r->state = STREAMREQ_CANCELLED;
  // Its data: from its start (the read pointer when it heads the queue) to
  // the start of its successor, or to the parse pointer.
  const uint32_t from = h->qhead == i ? h->readp : r->start;
  const StreamRequest *next = r->next >= 0 ? Req(h, r->next) : nullptr;
  const uint32_t to = next && next->state != STREAMREQ_QUEUED ? next->start : h->parsep;
  uint32_t q = from;
  while (q != to && q != h->parsep) {
    if (Get32(At(h, q)) == STREAM_WRAPID) {
      q = h->ringstart;
      continue;
    }
    const uint32_t size = ChunkSize(h, q);
    if (ChunkTap(h, q) > 0) {
      Withdraw(h, q);
      Put32(At(h, q), STREAM_RELEASEDID);
    }
    q += size;
  }
  if (h->current == i && h->state.load() == STREAM_BLOCKED) {
    h->state = STREAM_READING;
    StartNext(h);
  }
  ReadMore(h);
}

void STREAM_kill(STREAM handle) {
  StreamHeader *h = Check(handle, "STREAM_kill");
  if (!h) return;
  Locked lock(h);
  while (h->qtail >= 0) {
    StreamRequest *tail = Req(h, h->qtail);
    if (tail->state == STREAMREQ_QUEUED) {
      FreeRequest(h, h->qtail);
    } else {
      if (tail->state == STREAMREQ_ACTIVE) tail->state = STREAMREQ_CANCELLED;
      break;
    }
  }
  while (h->qhead >= 0 && h->qhead != h->current) FreeRequest(h, h->qhead);
  if (h->current >= 0) Req(h, h->current)->state = STREAMREQ_CANCELLED;
  for (int32_t n = 1; n <= h->tapcount; ++n) {
    Tap(h, n)->waiting = 0;
    Tap(h, n)->oldest = 0;
  }
  LowerHeld(h, h->held);
  for (uint32_t q = h->readp; q != h->parsep;) {
    if (Get32(At(h, q)) == STREAM_WRAPID) {
      q = h->ringstart;
      continue;
    }
    const uint32_t size = ChunkSize(h, q);
    Put32(At(h, q), STREAM_RELEASEDID);
    Put32(At(h, q + 4), size);
    q += size;
  }
  if (h->state.load() == STREAM_BLOCKED) h->state = STREAM_IDLE;
  AdvanceRead(h);
}

void STREAM_destroy(STREAM handle) {
  StreamHeader *h = Check(handle, "STREAM_destroy");
  if (!h) return;
  STREAM_kill(handle);
  FILESYS_waituntil(
      [](void *p) { return static_cast<StreamHeader *>(p)->state.load() != STREAM_READING; }, h);
  // The last completion may still be leaving the critical section.
  CRIT_enter(h->cs);
  CRIT_leave(h->cs);
  h->tag = 0;
  CRIT_delete(h->cs);
  if (h->handle != 0) DEVFILE_close(h->handle, 100);
  h->handle = 0;
}

// ---- consumers ----------------------------------------------------------------------------

uint8_t *STREAM_get(STREAM tap) {
  StreamHeader *h = Check(tap, "STREAM_get");
  if (!h) return nullptr;
  Locked lock(h);
  auto *t = static_cast<StreamTap *>(tap);
  if (t->waiting <= 0) return nullptr;
  const uint32_t at = t->oldest;
  const uint32_t size = ChunkSize(h, at);
  Put32(At(h, at + 4), size);
  t->waiting -= static_cast<int32_t>(size);
  if (t->waiting > 0) {
    t->oldest = FindNext(h, at + size, t->number);
    if (t->oldest == kNone) t->waiting = 0, t->oldest = 0;
  } else {
    t->oldest = 0;
  }
  return At(h, at);
}

void STREAM_release(STREAM tap, const void *chunk) {
  StreamHeader *h = Check(tap, "STREAM_release");
  if (!h) return;
  Locked lock(h);
  const auto *c = static_cast<const uint8_t *>(chunk);
  if (c < At(h, h->ringstart) || c + 8 > At(h, h->ringend)) {
    ERROR_REPORT("STREAM_release - chunk does not belong to specified stream\n");
    return;
  }
  const auto at = static_cast<uint32_t>(c - Base(h));
  if (Get32(c) == STREAM_RELEASEDID) {
    ERROR_REPORT("STREAM_release - chunk has already been released\n");
    return;
  }
  if (ChunkTap(h, at) > 0) {
    // Released before it was taken: it leaves its tap as well.
    Withdraw(h, at);
  } else {
    LowerHeld(h, static_cast<int32_t>(ChunkSize(h, at)));
  }
  Put32(At(h, at), STREAM_RELEASEDID);
  if (h->state.load() == STREAM_BLOCKED) h->state = STREAM_READING;
  ReadMore(h);
}

// ---- queries --------------------------------------------------------------------------------

STREAM STREAM_taphandle(STREAM handle, int32_t n) {
  StreamHeader *h = Check(handle, "STREAM_taphandle");
  if (!h) return nullptr;
  if (n < 1 || n > h->tapcount) {
    ERROR_REPORT("STREAM_taphandle - invalid tap number\n");
    return nullptr;
  }
  return Tap(h, n);
}

int32_t STREAM_tapnum(STREAM tap) {
  return Check(tap, "STREAM_tapnum") ? static_cast<StreamTap *>(tap)->number : 0;
}

int32_t STREAM_gettable(STREAM tap) {
  StreamHeader *h = Check(tap, "STREAM_gettable");
  if (!h) return 0;
  Locked lock(h);
  return static_cast<StreamTap *>(tap)->waiting;
}

int32_t STREAM_state(STREAM handle) {
  StreamHeader *h = Check(handle, "STREAM_state");
  return h ? h->state.load() : 0;
}

int32_t STREAM_isendofstream(STREAM tap) {
  StreamHeader *h = Check(tap, "STREAM_isendofstream");
  if (!h) return 0;
  Locked lock(h);
  return h->state.load() == STREAM_IDLE && static_cast<StreamTap *>(tap)->waiting == 0 ? 1 : 0;
}

int32_t STREAM_buffersize(STREAM handle) {
  StreamHeader *h = Check(handle, "STREAM_buffersize");
  return h ? static_cast<int32_t>(RingSize(h)) : 0;
}

int32_t STREAM_bufferusage(STREAM handle) {
  StreamHeader *h = Check(handle, "STREAM_bufferusage");
  if (!h) return 0;
  Locked lock(h);
  return h->held;
}

uint32_t STREAM_taprequestid(STREAM tap) {
  StreamHeader *h = Check(tap, "STREAM_taprequestid");
  if (!h) return 0;
  Locked lock(h);
  const auto *t = static_cast<StreamTap *>(tap);
  if (t->waiting <= 0 || h->qhead < 0) return 0;
  // The last started request whose data begins at or before the chunk.
  int32_t found = h->qhead;
  for (int32_t i = Req(h, h->qhead)->next; i >= 0; i = Req(h, i)->next) {
    const StreamRequest *r = Req(h, i);
    if (r->state == STREAMREQ_QUEUED) break;
    if (Dist(h, r->start) <= Dist(h, t->oldest)) found = i;
  }
  return Req(h, found)->id;
}

int32_t STREAM_requeststate(STREAM handle, uint32_t requestid) {
  StreamHeader *h = Check(handle, "STREAM_requeststate");
  if (!h) return 0;
  Locked lock(h);
  const int32_t i = FindRequest(h, requestid);
  return i < 0 ? 0 : Req(h, i)->state;
}

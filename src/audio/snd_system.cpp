// The sound library's frame: options, creation and destruction on the
// caller's block, the one lock, the fatal path, the heap and the service
// clients.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/mixer/mix.h"
#include "audio/snd_internal.h"
#include "audio/snd_stream.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_synctask.h"
#include "sys/cora/cora_thread.h"

SndState gSnd;
const char *SND_errfile = "";
int32_t SND_errline = 0;

namespace {

CRITSECT *gLock = nullptr;
const SndDriver *gDriver = nullptr;
int (*gSurfaceTest)() = nullptr;
bool gTaskAdded = false;
bool gExitRegistered = false;

// ---- fatal path -----------------------------------------------------------------------------

void ReportThroughErrorHook(const char *text) {
  ERROR_file = __FILE__;
  ERROR_line = __LINE__;
  ERROR_hook("%s", text);
}

}  // namespace

void iSNDabort(const char *format, ...) {
  // An abort met while the first one stops the output goes straight on to
  // its report.
  const bool first = !gSnd.aborted;
  gSnd.aborted = true;
  // The report may show a box or end the process: nothing may wait on the
  // lock meanwhile, however deep the failing call held it.
  while (gSnd.nesting > 0) {
    --gSnd.nesting;
    CRIT_leave(gLock);
  }
  char message[128] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
  }
  char text[128 + 320];
  std::snprintf(text, sizeof text, "%sFILE %.256s LINE %d\n", message, SND_errfile ? SND_errfile : "", SND_errline);
  // The output ends before the report, which may end the process itself:
  // its threads must not run on into the exit's clean-up.
  if (first && gDriver && gDriver->halt) gDriver->halt();
  if (gSnd.opts.report)
    gSnd.opts.report(text);
  else
    std::printf("\n*** SND LIBRARY ABORTED *** %s\n", text);
  std::fflush(stdout);
  // A fatal end is a failure, whatever the hook did.
  std::exit(1);
}

// ---- the heap ---------------------------------------------------------------------------

namespace {

uint8_t *gHeap = nullptr;

struct HeapHeader {
  uint32_t datastart, tabletop, total, limit, lowwater;
  int32_t count;
};
static_assert(sizeof(HeapHeader) == kSndHeapHeader);

HeapHeader *Header() { return reinterpret_cast<HeapHeader *>(gHeap); }
// Descriptor i (0 = lowest allocation), stored downwards from the table top.
uint32_t *Descriptor(int i) { return reinterpret_cast<uint32_t *>(gHeap + Header()->tabletop - 8 * uint32_t(i)); }
uint8_t *DataStart() { return gHeap + Header()->datastart; }

}  // namespace

void SNDMEMI_init(void *block, uint32_t size) {
  if (!block) SND_ABORT("SNDMEMI_init - pheap WAS NULL.\n");
  gHeap = static_cast<uint8_t *>(block);
  HeapHeader *h = Header();
  h->datastart = kSndHeapHeader;
  h->tabletop = size - 8;
  h->total = size;
  h->limit = size - 32;
  h->lowwater = size;
  h->count = 0;
}

namespace {

// Finds the place for want bytes, first fit by address: its slot among the
// descriptors and its offset. False when nothing holds it; room is then
// what the end of the data has.
bool FindPlace(uint32_t want, int *slot, uint32_t *place, uint32_t *room) {
  const HeapHeader *h = Header();
  const int live = -h->count;
  uint32_t end = 0;
  for (int i = 0; i < live; ++i) {
    const uint32_t *d = Descriptor(i);
    if (d[0] - end >= want) {
      *place = end;
      *slot = i;
      return true;
    }
    end = d[0] + d[1];
  }
  *place = end;
  *slot = live;
  // The limit already keeps the next descriptor's 8 bytes.
  *room = h->limit > end ? h->limit - end : 0;
  return want <= *room;
}

}  // namespace

void *SNDMEMI_tryalloc(uint32_t size) {
  HeapHeader *h = Header();
  if (size > UINT32_MAX - 3) return nullptr;
  const uint32_t want = (size + 3u) & ~3u;
  const int live = -h->count;
  int slot = live;
  uint32_t place = 0, room = 0;
  if (!FindPlace(want, &slot, &place, &room)) return nullptr;
  // Shift the descriptors above the new one down by a slot.
  for (int i = live; i > slot; --i) std::memcpy(Descriptor(i), Descriptor(i - 1), 8);
  uint32_t *d = Descriptor(slot);
  d[0] = place;
  d[1] = want;
  h->count -= 1;
  h->limit -= 8;
  const uint32_t *top = Descriptor(live);
  const uint32_t highest = top[0] + top[1];
  const uint32_t left = h->limit > highest ? h->limit - highest : 0;
  if (left < h->lowwater) h->lowwater = left;
  return DataStart() + place;
}

void *SNDMEMI_alloc(uint32_t size) {
  if (void *p = SNDMEMI_tryalloc(size)) return p;
  int slot = 0;
  uint32_t place = 0, room = 0;
  const uint32_t want = size > UINT32_MAX - 3 ? UINT32_MAX : (size + 3u) & ~3u;
  FindPlace(want, &slot, &place, &room);
  SND_ABORT("SNDMEMI_alloc - %i REQUESTED, %i AVAILABLE.\n", int(want), int(room));
}

void SNDMEMI_free(void *address) {
  HeapHeader *h = Header();
  const int live = -h->count;
  const auto *p = static_cast<uint8_t *>(address);
  for (int i = 0; i < live; ++i) {
    if (p != DataStart() + Descriptor(i)[0]) continue;
    for (int j = i; j + 1 < live; ++j) std::memcpy(Descriptor(j), Descriptor(j + 1), 8);
    h->count += 1;
    h->limit += 8;
    return;
  }
  SND_ABORT("SNDMEMI_free - INVALID ADDRESS, NOT ALLOCATED.\n");
}

int32_t SNDMEMI_peakpercent() {
  const HeapHeader *h = Header();
  return int32_t((uint64_t(h->total) - h->lowwater) * 100 / h->total);
}

void SNDMEMI_clear(void *address, uint32_t length) { std::memset(address, 0, length); }

uint32_t SNDMEMI_room() {
  const HeapHeader *h = Header();
  const int live = -h->count;
  uint32_t end = 0;
  if (live > 0) end = Descriptor(live - 1)[0] + Descriptor(live - 1)[1];
  return h->limit > end ? h->limit - end : 0;
}

// ---- service clients --------------------------------------------------------------------

namespace {
SndClient gClients[6];
int gClientCount = 0;
}  // namespace

void iSNDserveraddclient(SndClient client) {
  if (gClientCount >= 6) SND_ABORT("iSNDserveraddclient - OUT OF LIST SPACE.\n");
  gClients[gClientCount++] = client;
}

void iSNDserverremoveclient(SndClient client) {
  for (int i = 0; i < gClientCount; ++i) {
    if (gClients[i] != client) continue;
    for (int j = i; j + 1 < gClientCount; ++j) gClients[j] = gClients[j + 1];
    --gClientCount;
    return;
  }
  SND_ABORT("iSNDserverremoveclient - COULDN'T FIND SERVER.\n");
}

void iSNDserverrun() {
  for (int i = 0; i < gClientCount; ++i) gClients[i]();
}

// ---- options ----------------------------------------------------------------------------

namespace {

constexpr uint16_t kPanAngles[4][4] = {
    {0}, {16384, 49152}, {10922, 32768, 54613}, {8192, 24576, 40960, 57344}};
constexpr uint16_t kSurroundAngles[4][4] = {
    {0}, {8192, 57344}, {10922, 32768, 54613}, {5461, 27306, 38229, 60074}};

constexpr size_t kSettableStart = offsetof(SNDSYSOPTS, reserved1);
constexpr size_t kSettableEnd = offsetof(SNDSYSOPTS, issurfacelocked);

template <typename T>
T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

void ClampSettable(SNDSYSOPTS &o) {
  o.bankhandles = Clamp<uint16_t>(o.bankhandles, 1, 65535);
  o.mixrate = Clamp(o.mixrate, o.minrate, o.maxrate);
  o.serviceperiod = Clamp<uint8_t>(o.serviceperiod, 1, 200);
  if (o.hw3dbuffers < 5) o.surround = 0;
  o.channels = Clamp(o.channels, o.minchannels, o.maxchannels);
  if (!o.surround && o.channels > 2) o.channels = 2;
  o.voices = Clamp<uint8_t>(o.voices, 1, o.maxvoices);
  if (!o.eaxsupported) o.useeax = 0;
  if (!o.hw3dbuffers) o.useds3d = 0;
}

int NeverLocked() { return 0; }

uint32_t ServiceTask(uint32_t, int32_t) {
  iSNDserverrun();
  return 0;
}

void AddServiceTask() {
  if (gTaskAdded) return;
  gTaskAdded = true;
  SYNCTASK_add(ServiceTask, 0, 1);
}

void ExitDestroy() { SNDSYS_destroy(); }

}  // namespace

void SNDDRV_setdriver(const SndDriver *driver) { gDriver = driver; }
const SndDriver *SNDDRV_driver() { return gDriver; }

int32_t SNDSYS_bindplatform(int (*issurfacelocked)()) {
  gSurfaceTest = issurfacelocked;
  gSnd.opts.issurfacelocked = issurfacelocked;
  gSnd.opts.report = ReportThroughErrorHook;
  AddServiceTask();
  return 0;
}

int32_t SNDSYS_getopts(SNDSYSOPTS *opts) {
  if (!gSnd.optsread) {
    uint8_t hw3d = 0, eax = 0, vm = 0;
    const int32_t probe = gDriver ? gDriver->probecaps(&hw3d, &eax, &vm) : SND_ERR_NOTCREATED;
    if (probe < 0) return probe;
    SNDSYSOPTS &o = gSnd.opts;
    const auto hooks = std::make_pair(o.issurfacelocked, o.report);
    std::memset(&o, 0, sizeof o);
    o.issurfacelocked = hooks.first;
    o.report = hooks.second;
    o.minrate = 11025;
    o.maxrate = 44100;
    o.minchannels = 1;
    o.maxchannels = hw3d ? 4 : 2;
    o.maxvoices = kSndMaxVoices;
    o.hw3dbuffers = hw3d;
    o.eaxsupported = eax;
    o.vmsupported = vm;
    o.bankhandles = 16;
    o.mixrate = 22050;
    o.serviceperiod = 10;
    o.channels = 2;
    o.voices = 24;
    o.procmixing = 1;
    o.useeax = eax;
    o.useds3d = hw3d ? 1 : 0;
    std::memcpy(o.panangles, kPanAngles, sizeof kPanAngles);
    std::memcpy(o.surroundangles, kSurroundAngles, sizeof kSurroundAngles);
    gSnd.current = o;
    gSnd.optsread = true;
  }
  if (opts) *opts = gSnd.opts;
  return 0;
}

int32_t SNDSYS_setopts(const SNDSYSOPTS *opts) {
  if (!opts) SND_ABORT("SNDSYS_setopts - opts WAS NULL.\n");
  SNDSYSOPTS &o = gSnd.opts;
  std::memcpy(reinterpret_cast<uint8_t *>(&o) + kSettableStart, reinterpret_cast<const uint8_t *>(opts) + kSettableStart,
              kSettableEnd - kSettableStart);
  o.issurfacelocked = opts->issurfacelocked;
  o.report = opts->report;
  if (gSnd.created)
    // Settings cannot change under a running system.
    std::memcpy(reinterpret_cast<uint8_t *>(&o) + kSettableStart,
                reinterpret_cast<const uint8_t *>(&gSnd.current) + kSettableStart, kSettableEnd - kSettableStart);
  else
    ClampSettable(o);
  return 0;
}

namespace {

// What SNDMEMI_alloc of size bytes takes, its descriptor included.
uint64_t HeapBytes(uint64_t size) { return ((size + 3) & ~uint64_t(3)) + 8; }
uint64_t VoiceTableBytes(int voices) { return HeapBytes((sizeof(SndVoice) * size_t(voices) + 7) & ~size_t(7)); }
uint64_t BankTableBytes(int banks) { return HeapBytes((sizeof(SndBankHandle) * size_t(banks) + 7) & ~size_t(7)); }

// The heap creation itself takes at these options: the header, the voice
// and bank handle tables, and the mixer's work areas; 16 more for the
// alignment the block may need.
uint64_t CreateBytes(const SNDSYSOPTS &o) {
  const int channels = std::clamp<int>(o.channels, 1, 2);
  return 16 + 32 + VoiceTableBytes(o.voices) + BankTableBytes(o.bankhandles) +
         MIX_startbytes(o.voices, channels, channels == 2);
}

}  // namespace

int32_t SNDSYS_calcmemsize() {
  SNDSYS_getopts(nullptr);
  const SNDSYSOPTS &o = gSnd.opts;
  // Enough that every voice can play its longest chain of filters at once
  // with the effect bus installed: a heap of this size never refuses a
  // sound for room.
  const uint64_t bytes = CreateBytes(o) + MIX_busbytes(o.mixrate ? o.mixrate : 22050) +
                         uint64_t(o.voices) * MIX_voicebytes();
  return int32_t(std::min<uint64_t>(bytes, INT32_MAX));
}

int32_t SNDSYS_create(void *heap, int32_t size) {
  if (gSnd.created) return 0;
  if (!gSnd.opts.issurfacelocked) SND_ABORT("SNDSYS_setopts - issurfacelocked NOT SET.\n");
  if (!heap) SND_ABORT("SNDSYS_create - HEAP POINTER WAS NULL.\n");
  if (!gSnd.optsread || gSnd.opts.voices == 0) {
    SNDSYSOPTS o;
    const int32_t r = SNDSYS_getopts(&o);
    if (r < 0) return r;
    SNDSYS_setopts(&o);
  }
  // A heap too small for the tables and the mixer's work areas is refused
  // before anything is made.
  if (size < 0 || uint64_t(size) < CreateBytes(gSnd.opts)) return SND_ERR_NOROOM;
  // Tables hold pointers: start the heap on an 8-byte boundary.
  auto *block = static_cast<uint8_t *>(heap);
  const uint32_t skip = uint32_t((8 - reinterpret_cast<uintptr_t>(block) % 8) % 8);
  block += skip;
  const uint32_t bytes = (uint32_t(size) - skip) & ~7u;
  std::memset(block, 0, bytes);
  SNDMEMI_init(block, bytes);
  gSnd.current = gSnd.opts;
  gSnd.nvoices = gSnd.current.voices;
  gSnd.nbanks = gSnd.current.bankhandles;
  gSnd.voices = static_cast<SndVoice *>(SNDMEMI_alloc(uint32_t((sizeof(SndVoice) * gSnd.nvoices + 7) & ~size_t(7))));
  gSnd.banks =
      static_cast<SndBankHandle *>(SNDMEMI_alloc(uint32_t((sizeof(SndBankHandle) * gSnd.nbanks + 7) & ~size_t(7))));
  for (int i = 0; i < gSnd.nvoices; ++i) gSnd.voices[i] = SndVoice{};
  for (int i = 0; i < gSnd.nbanks; ++i) gSnd.banks[i] = SndBankHandle{};
  if (!gSnd.voicetick) gSnd.voicetick = iSNDvoicetick;
  gLock = CRIT_create();
  gSnd.ticks = 0;
  gSnd.mastervol = 127;
  gSnd.busreturn = 127;
  gSnd.nesting = 0;
  const int32_t started = gDriver ? gDriver->start() : SND_ERR_NOTCREATED;
  if (started < 0) {
    if (gDriver) gDriver->stop();
    CRIT_delete(gLock);
    gLock = nullptr;
    return started;
  }
  if (!gExitRegistered) {
    gExitRegistered = true;
    std::atexit(ExitDestroy);
  }
  gSnd.created = true;
  const bool stereo = gSnd.current.channels == 2;
  const uint16_t angles[4][4] = {{0}, {uint16_t(stereo ? 49152 : 57344), uint16_t(stereo ? 16384 : 8192)},
                                 {54613, 10922, 32768}, {57344, 8192, 40960, 24576}};
  std::memcpy(gSnd.channelangles, angles, sizeof angles);
  SNDDRV_buildpantable();
  return 0;
}

int32_t SNDSYS_destroy() {
  if (gSnd.aborted) return 0;
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  SNDfxinitbus(0, 0, 0, -1, -1);
  if (gSnd.streamshutdown) gSnd.streamshutdown();
  for (int i = 0; i < gSnd.nvoices; ++i)
    if (gSnd.voices[i].state != 0 && gSnd.voices[i].handle >= 0) SNDstop(gSnd.voices[i].handle);
  if (gSnd.bankshutdown) gSnd.bankshutdown();
  if (gDriver) gDriver->stop();
  SNDMEMI_free(gSnd.banks);
  SNDMEMI_free(gSnd.voices);
  gSnd.banks = nullptr;
  gSnd.voices = nullptr;
  gSnd.nvoices = gSnd.nbanks = 0;
  gSnd.created = false;
  CRIT_delete(gLock);
  gLock = nullptr;
  return SNDMEMI_peakpercent();
}

int32_t SNDinit(int32_t mode) {
  int32_t standin = 0;
  if (SND_streambackendinit(mode, &standin)) return standin;
  SNDSYSOPTS o;
  const int32_t r = SNDSYS_getopts(&o);
  if (r < 0) return r;
  if (mode == -1) {
    o.channels = 2;
    o.mixrate = 22050;
    o.useds3d = 0;
  } else {
    if (mode & 0x4)
      o.channels = 1;
    else if (mode & 0x8)
      o.channels = 2;
    else
      SND_ABORT("SNDinit - mode BIT/CHANNEL FORMAT IS INVALID OR MISSING.\n");
    if (o.channels < o.minchannels || o.channels > o.maxchannels)
      SND_ABORT("SNDinit - mode BIT/CHANNEL FORMAT IS INVALID.\n");
    static constexpr struct {
      int32_t bit;
      uint16_t rate;
    } kRates[] = {{0x2000, 44100}, {0x1000, 32000}, {0x800, 22050}, {0x400, 16000}, {0x200, 11025}};
    uint16_t rate = 0;
    for (const auto &k : kRates)
      if (mode & k.bit) {
        rate = k.rate;
        break;
      }
    if (!rate) SND_ABORT("SNDinit - mode RATE FLAG IS MISSING.\n");
    if (rate < o.minrate || rate > o.maxrate) SND_ABORT("SNDinit - mode RATE FLAG IS INVALID.\n");
    o.mixrate = rate;
    if (mode & 0x20000) o.useds3d = 1;
    if (o.useds3d && !o.hw3dbuffers) SND_ABORT("SNDinit - mode 3D FLAG IS INVALID.\n");
  }
  // A program that never bound the graphics library's test runs no surface
  // locks the library must keep out of.
  o.issurfacelocked = gSurfaceTest ? gSurfaceTest : NeverLocked;
  SNDSYS_setopts(&o);
  AddServiceTask();
  alignas(16) static uint8_t ownHeap[204800];
  return SNDSYS_create(ownHeap, int32_t(sizeof ownHeap));
}

void SNDSERVER_lock() {
  if (gSnd.opts.issurfacelocked && gSnd.opts.issurfacelocked() && !gSnd.inservice)
    SND_ABORT("SND... - DO NOT MAKE CALLS TO THE AUDIO LIBRARY WHILE DIRECTDRAW SURFACES ARE LOCKED.\n");
  CRIT_enter(gLock);
  ++gSnd.nesting;
}

void SNDSERVER_unlock() {
  --gSnd.nesting;
  CRIT_leave(gLock);
}

void SNDSERVERI_enter() {
  CRIT_enter(gLock);
  ++gSnd.nesting;
}

void SNDSERVERI_leave() { SNDSERVER_unlock(); }

// The effect bus: a software reverb of delay lines in up to three stages,
// described by an effect header, fed by the voices' sends and added back to
// every output channel; and the bus and voice send levels.
#include <algorithm>
#include <cstring>

#include "audio/mixer/mix_internal.h"
#include "audio/snd_internal.h"

namespace {

struct Line {
  uint32_t length, pos;
  float *buf;
  float a, damp, keep, z;  // keep: (1 - b) s, damp: b s
};

struct Bus {
  bool installed = false;
  int stages[3] = {0, 0, 0};
  int nlines = 0;
  Line *lines = nullptr;
  float *send = nullptr, *b = nullptr, *c = nullptr;
  uint32_t idle = 0, work = 0;
  // what the set-up was asked for, redone whenever the driver starts
  int32_t type = 0, level = 0;
  intptr_t param1 = -1, param2 = -1;
};
Bus gBus;

SndStartHook gStartHook = nullptr;

void Free() {
  if (!gBus.installed) return;
  for (int i = 0; i < gBus.nlines; ++i) MIXI_free(gBus.lines[i].buf);
  MIXI_free(gBus.lines);
  MIXI_free(gBus.send);
  MIXI_free(gBus.b);
  MIXI_free(gBus.c);
  gBus.installed = false;
  gBus.lines = nullptr;
  gBus.send = gBus.b = gBus.c = nullptr;
  gBus.nlines = 0;
}

float *Buffer(uint32_t floats) {
  auto *p = static_cast<float *>(floats <= UINT32_MAX / 4 ? MIXI_alloc(floats * 4) : nullptr);
  if (p) std::memset(p, 0, size_t(floats) * 4);
  return p;
}

// Builds the bus of a header; false, with no bus, when the heap cannot hold
// its lines (a long header on a small heap).
bool Install(const uint8_t *header, uint32_t rate) {
  if (header[0] != 'F' || header[1] != 'X') SND_ABORT("SNDfxinitbus - EFFECT HEADER ID IS INCORRECT.\n");
  if (header[2] != 0) SND_ABORT("SNDfxinitbus - EFFECT HEADER VERSION IS NOT SUPPORTED.\n");
  Free();
  const int n = header[4] + header[5] + header[6];
  const float s = float(header[7] + 100) / 350.0f;
  gBus.lines = static_cast<Line *>(MIXI_alloc(uint32_t(sizeof(Line) * size_t(std::max(n, 1)))));
  gBus.send = Buffer(kMixBlock);
  gBus.b = Buffer(kMixBlock);
  gBus.c = Buffer(kMixBlock);
  // Free() reads what is installed; a bus half built is taken down here.
  gBus.installed = true;
  gBus.nlines = 0;
  bool whole = gBus.lines && gBus.send && gBus.b && gBus.c;
  for (int i = 0; whole && i < n; ++i) {
    const uint8_t *p = header + 8 + 4 * i;
    Line &l = gBus.lines[i];
    l.length = MIXI_delaylength(rate, uint32_t(p[0] << 8 | p[1]));
    l.pos = 0;
    l.buf = Buffer(l.length);
    if (!l.buf) {
      whole = false;
      break;
    }
    gBus.nlines = i + 1;
    l.a = float(p[2]) / 127.0f;
    const float b = float(p[3]) / 127.0f;
    l.damp = b * s;
    l.keep = (1.0f - b) * s;
    l.z = 0.0f;
  }
  if (!whole) {
    Free();
    return false;
  }
  for (int k = 0; k < 3; ++k) gBus.stages[k] = header[4 + k];
  gBus.idle = 2000;
  return true;
}

// Runs the line over n samples from in to out (which may be the same).
void RunLine(Line &l, const float *in, float *out, int n) {
  for (int i = 0; i < n; ++i) {
    const float x = in[i];
    const float d = l.buf[l.pos];
    const float v = d - l.a * x;
    const float w = x + l.a * v;
    l.z = l.keep * w + l.damp * l.z;
    l.buf[l.pos] = l.z;
    l.pos = l.pos == 0 ? l.length - 1 : l.pos - 1;
    out[i] = v;
  }
}

// The bus set-up with the stored request (started), or its removal; false
// when the heap had no room for the bus asked for.
bool Setup(bool started) {
  // Without a running library there is no lock to take (and no one to race).
  const bool lock = gSnd.created;
  if (lock) SNDSERVER_lock();
  const uint32_t rate = MIXI_rate() ? MIXI_rate() : gSnd.current.mixrate;
  bool built = true;
  if (!started || gBus.type == 0 || rate == 0) {
    Free();
  } else {
    // The EAX mapping would run here; no card this runs on answers it, so
    // every type is the software reverb.
    const uint8_t *header = gBus.type == 1 && gBus.param1 != -1 && gBus.param1 != 0
                                ? reinterpret_cast<const uint8_t *>(gBus.param1)
                                : kMixBuiltinFx;
    built = Install(header, rate);
  }
  if (lock) SNDSERVER_unlock();
  return built;
}

void StartHook(bool started) { Setup(started); }

template <typename Fn>
void Channels(int voice, Fn fn) {
  const SndVoice &v = gSnd.voices[voice];
  for (int c = 0; c < std::max<int>(v.channels, 1); ++c) {
    const int ch = c == 0 ? voice : v.links[c];
    if (ch < gSnd.nvoices) fn(ch);
  }
}

void ApplySend(int voice) {
  SndVoice &v = gSnd.voices[voice];
  const int32_t send = v.timbresend * gSnd.busreturn * v.fxlevel / 16129;
  const SndDriver *d = SNDDRV_driver();
  // A 3-D voice's reverb mix is the card's, and no card here has one.
  if (!d || !d->setfxsend || v.kind == 3) return;
  Channels(voice, [&](int ch) { d->setfxsend(ch, float(send) / 127.0f); });
}

}  // namespace

const uint8_t kMixBuiltinFx[24] = {'F', 'X', 0, 0, 4, 0, 0, 250,  //
                                   0,   100, 64, 0, 0, 70, 64, 95, 0, 49, 76, 0, 0, 34, 76, 95};

uint32_t MIXI_delaylength(uint32_t rate, uint32_t ms) {
  uint32_t n = std::max<uint32_t>(uint32_t(uint64_t(rate) * ms / 1000), 2);
  auto prime = [](uint32_t x) {
    for (uint32_t d = 2; d * d <= x; ++d)
      if (x % d == 0) return false;
    return true;
  };
  while (!prime(n)) ++n;
  return n;
}

float *MIXI_fxsend() { return gBus.installed ? gBus.send : nullptr; }
uint32_t MIXI_fxworkblocks() { return gBus.work; }

int MIXI_fxlines(uint32_t lengths[], int max) {
  const int n = gBus.installed ? std::min(gBus.nlines, max) : 0;
  for (int i = 0; i < n; ++i) lengths[i] = gBus.lines[i].length;
  return n;
}

void MIXI_fxrun(float *const *mix, int channels, int n, bool sent) {
  if (!gBus.installed) return;
  gBus.idle = sent ? 0 : std::min<uint32_t>(gBus.idle + 1, 2000);
  if (gBus.idle >= 2000) return;
  ++gBus.work;
  Line *line = gBus.lines;
  for (int i = 0; i < gBus.stages[0]; ++i) RunLine(*line++, gBus.send, gBus.send, n);
  for (int k = 1; k < 3; ++k) {
    float *out = k == 1 ? gBus.b : gBus.c;
    for (int i = 0; i < gBus.stages[k]; ++i, ++line) RunLine(*line, i == 0 ? gBus.send : out, out, n);
  }
  for (int c = 0; c < channels; ++c) {
    const float *ret = (c == 1 || c == 3) && gBus.stages[2] ? gBus.c : gBus.stages[1] ? gBus.b : gBus.send;
    for (int i = 0; i < n; ++i) mix[c][i] += ret[i];
  }
  std::memset(gBus.send, 0, sizeof(float) * kMixBlock);
}

void SNDDRV_setstarthook(SndStartHook hook) { gStartHook = hook; }
void SNDDRV_runstarthook(bool started) {
  if (gStartHook) gStartHook(started);
}

int32_t SNDfxinitbus(int32_t bus, int32_t level, int32_t type, intptr_t param1, intptr_t param2) {
  if (bus != 0) SND_ABORT("SNDfxinitbus - %i IS AN INVALID FX BUS.\n", int(bus));
  gBus.type = type;
  gBus.level = std::clamp(level, 0, 127);
  gBus.param1 = param1;
  gBus.param2 = param2;
  SNDDRV_setstarthook(StartHook);
  // A bus the heap cannot hold is left off: the sound plays dry.
  const bool built = !(gSnd.created && MIX_running()) || Setup(true);
  gSnd.busreturn = uint8_t(type == 0 || !built ? 0 : gBus.level);
  return built ? 0 : SND_ERR_NOROOM;
}

uint32_t MIX_busbytes(uint32_t rate) {
  const uint8_t *header = kMixBuiltinFx;
  const int n = header[4] + header[5] + header[6];
  uint32_t bytes = MIXI_allocbytes(uint32_t(sizeof(Line) * size_t(n))) + 3 * MIXI_allocbytes(4 * kMixBlock);
  for (int i = 0; i < n; ++i) {
    const uint8_t *p = header + 8 + 4 * i;
    bytes += MIXI_allocbytes(4 * MIXI_delaylength(rate, uint32_t(p[0] << 8 | p[1])));
  }
  return bytes;
}

int32_t SNDfxmasterlevel(int32_t bus, int32_t level) {
  if (bus != 0) SND_ABORT("SNDfxmasterlevel - %i IS AN INVALID FX BUS.\n", int(bus));
  if (level < 0 || level > 127) SND_ABORT("SNDfxmasterlevel - %i IS AN INVALID LEVEL.\n", int(level));
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  SNDSERVER_lock();
  gSnd.busreturn = uint8_t(level);
  for (int i = 0; i < gSnd.nvoices; ++i)
    if (gSnd.voices[i].state != 0 && gSnd.voices[i].handle != -1) ApplySend(i);
  SNDSERVER_unlock();
  return 0;
}

int32_t SNDfxlevel(int32_t handle, int32_t bus, int32_t level) {
  if (bus != 0) SND_ABORT("SNDfxlevel - BUS OF %i OUT OF RANGE.\n", int(bus));
  if (level < 0 || level > 127) SND_ABORT("SNDfxlevel - LEVEL OF %i OUT OF RANGE.\n", int(level));
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  SNDSERVER_lock();
  const int voice = iSNDvoiceofhandle(handle);
  if (voice >= 0) {
    Channels(voice, [&](int ch) { gSnd.voices[ch].fxlevel = uint8_t(level); });
    ApplySend(voice);
  }
  SNDSERVER_unlock();
  return voice >= 0 ? voice : SND_ERR_BADHANDLE;
}

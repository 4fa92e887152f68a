// The mixer: voice records, the chain of each voice, block mixing with gain
// ramps, the effect sends and the 16-bit output.
#include <algorithm>
#include <cstring>
#include <new>

#include "audio/mixer/mix_internal.h"
#include "audio/snd_internal.h"
#include "sys/cora/cora_proc.h"

namespace {

// One voice's state. chain owns every filter; source, lowpass, highpass, resampler and stretch
// only point at links inside it, so freeing a link means clearing its pointer too. gains are what
// was last mixed and targets what the next ramp must reach; prevvolume plays the part of gains for
// the send.
struct MixVoice {
  bool active, changed, stopping;
  float volume, prevvolume, send, effsend;
  float gains[4], targets[4];
  MixFilter *chain;
  MixFilter *source;
  MixFilter *lowpass, *highpass, *resampler, *stretch;
};

// blocks holds the addresses exactly as the heap gave them, since those are what must be freed;
// work, mix, interleave and voice are aligned addresses inside them.
struct Mixer {
  bool running = false;
  uint32_t rate = 0;
  int voices = 0, channels = 0;
  bool interleaved = false;
  MixEndFn ended = nullptr;
  float *work[2] = {nullptr, nullptr};
  float *mix = nullptr;  // 256 frames per output channel
  int16_t *interleave = nullptr;
  MixVoice *voice = nullptr;
  void *blocks[6] = {};
  uint32_t sizes[6] = {};
};
Mixer gMix;
bool gSent = false;  // a voice sent to the bus in this block

// 16-byte aligned pieces of the heap (the heap itself aligns to 4); null
// when the heap cannot hold them.
void *Aligned(uint32_t bytes, void **keep) {
  *keep = SNDMEMI_tryalloc(bytes + 16);
  if (!*keep) return nullptr;
  // keep must point into gMix.blocks, because its index there picks the matching entry of sizes.
  gMix.sizes[keep - gMix.blocks] = (bytes + 16 + 3) & ~3u;
  const uintptr_t p = reinterpret_cast<uintptr_t>(*keep);
  // The 16 spare bytes cover this move: a block at 0x1004 is used from 0x1010, 12 bytes in.
  return reinterpret_cast<void *>((p + 15) & ~uintptr_t(15));
}

// The voice records live in one of these blocks, so their chains have to be freed before this
// runs.
void FreeBlocks() {
  for (void *&b : gMix.blocks)
    if (b) {
      SNDMEMI_free(b);
      b = nullptr;
    }
}

MixVoice *Voice(int v) { return gMix.running && v >= 0 && v < gMix.voices ? &gMix.voice[v] : nullptr; }

void FreeChain(MixVoice &v) {
  for (MixFilter *f = v.chain; f;) {
    // next is read first because the record is gone after the free.
    MixFilter *next = f->next;
    MIXI_freefilter(f);
    f = next;
  }
  v.chain = v.source = v.lowpass = v.highpass = v.resampler = v.stretch = nullptr;
}

// Puts f into the chain at its order (the chain stays sorted, head first).
void Insert(MixVoice &v, MixFilter *f) {
  // Walking a pointer to the link makes the head no special case. A high-pass (1) put into
  // resampler (2), source (4) stops at once and becomes the head, so it filters what the resampler
  // returns.
  MixFilter **at = &v.chain;
  while (*at && (*at)->order < f->order) at = &(*at)->next;
  f->next = *at;
  *at = f;
}

// Unlinks and frees f; the caller still has to clear its own pointer to it. An f that is not in
// the chain is left alone.
void Remove(MixVoice &v, MixFilter *f) {
  for (MixFilter **at = &v.chain; *at; at = &(*at)->next)
    if (*at == f) {
      *at = f->next;
      MIXI_freefilter(f);
      return;
    }
}

void SetTargets(MixVoice &v, float volume, const float *gains) {
  for (int c = 0; c < 4; ++c) {
    const float t = c < gMix.channels && gains ? volume * gains[c] : 0.0f;
    // Targets under 0.005, negative ones included, become exactly 0, so AddVoice can skip the
    // channel: volume 0.1 at gain 0.04 gives 0.004 and is dropped.
    v.targets[c] = t < 0.005f ? 0.0f : t;
  }
}

// Adds frames [from, from + n) of the voice's output in buf to the mix and
// the send, ramping from the current gains to the targets when ramp.
void AddVoice(MixVoice &v, const float *buf, int from, int n, bool ramp, float *send) {
  if (ramp) {
    const float steps = float(n);
    for (int c = 0; c < gMix.channels; ++c) {
      // The first frame is already one step along and the last lands on the target: 0 to 0.32 over
      // 32 frames runs 0.01, 0.02, up to 0.32. The steady part can then follow without a jump.
      const float g0 = v.gains[c], dg = (v.targets[c] - g0) / steps;
      if (g0 == 0.0f && dg == 0.0f) continue;
      float *m = gMix.mix + c * kMixBlock + from;
      for (int i = 0; i < n; ++i) m[i] += buf[i] * (g0 + dg * float(i + 1));
    }
    if (send && v.send != 0.0f && (v.prevvolume != 0.0f || v.volume != 0.0f)) {
      gSent = true;
      // Both ends use the present send level, so this ramp follows the change of volume.
      const float s0 = v.prevvolume * v.send, ds = (v.volume * v.send - s0) / steps;
      for (int i = 0; i < n; ++i) send[from + i] += buf[i] * (s0 + ds * float(i + 1));
    }
    return;
  }
  for (int c = 0; c < gMix.channels; ++c)
    if (v.gains[c] != 0.0f) gMixKernels.mixadd(gMix.mix + c * kMixBlock + from, buf, n, v.gains[c]);
  if (send && v.effsend != 0.0f) {
    gSent = true;
    gMixKernels.mixadd(send + from, buf, n, v.effsend);
  }
}


// Pulls n frames of the voice's chain into buf: the frames produced (the
// rest silent), or -1 when its source has ended.
int32_t Pull(MixVoice &v, float *buf, int n) {
  // The head pulls the rest of the chain behind it. work[1] is the scratch buffer, so buf must be
  // the other one.
  const int32_t r = v.chain->process(v.chain, n, buf, gMix.work[1]);
  if (r < 0) return -1;
  if (r < n) std::memset(buf + r, 0, sizeof(float) * size_t(n - r));
  return r;
}

void EndVoice(int index) {
  MixVoice &v = gMix.voice[index];
  // The slot is emptied before the callback runs, so a callback that starts a new sound on this
  // voice does not have it torn down afterwards.
  FreeChain(v);
  v.active = v.stopping = false;
  if (gMix.ended) gMix.ended(index);
}

void MixVoiceBlock(int index, int n, float *send) {
  MixVoice &v = gMix.voice[index];
  float *buf = gMix.work[0];
  if (v.stopping) {
    // A stop fades out over one block instead of clicking.
    if (Pull(v, buf, n) >= 0) {
      for (float &t : v.targets) t = 0.0f;
      v.volume = 0.0f;
      AddVoice(v, buf, 0, n, true, send);
    }
    FreeChain(v);
    v.active = v.stopping = false;
    return;
  }
  int done = 0;
  if (v.changed) {
    // A gain change ramps over the first 32 frames and the rest runs at steady gain: 256 frames
    // split into 32 and 224. A block of 20 ramps over all 20 and needs no second pull.
    const int m = std::min(kMixRamp, n);
    if (Pull(v, buf, m) < 0) return EndVoice(index);
    AddVoice(v, buf, 0, m, true, send);
    // The ramp has arrived, so the targets become the current gains; the steady mix below reads
    // gains, not targets.
    std::copy(v.targets, v.targets + 4, v.gains);
    v.prevvolume = v.volume;
    v.changed = false;
    done = m;
  }
  if (done < n) {
    // This pull fills buf from its start again; done only shifts where the frames land in the mix
    // and the send.
    if (Pull(v, buf, n - done) < 0) return EndVoice(index);
    AddVoice(v, buf, done, n - done, false, send);
  }
}

}  // namespace

MixKernels gMixKernels = MIXI_plainkernels();

void *MIXI_alloc(uint32_t size) {
  // Without this check size + 8 would wrap round to a tiny block.
  if (size > UINT32_MAX - 8) return nullptr;
  auto *raw = static_cast<uint8_t *>(SNDMEMI_tryalloc(size + 8));
  if (!raw) return nullptr;
  // With the heap aligned to 4, the address moves up by 4 or 8 bytes: 0x1004 gives 0x1008, and
  // 0x1000 gives 0x1008.
  uint8_t *p = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(raw) + 8) & ~uintptr_t(7));
  // That distance is kept in the byte just before p, where MIXI_free reads it to find the block's
  // real start. Only pointers from MIXI_alloc can be freed that way.
  p[-1] = uint8_t(p - raw);
  return p;
}

// Follows MIXI_alloc's 8 bytes of padding, rounds up to 4 and adds 8 for the descriptor: 30 bytes
// take 40 + 8 = 48.
uint32_t MIXI_allocbytes(uint32_t size) { return ((size + 8 + 3) & ~3u) + 8; }

void MIXI_free(void *p) {
  if (!p) return;
  auto *q = static_cast<uint8_t *>(p);
  SNDMEMI_free(q - q[-1]);
}

// size covers the whole derived record, MixFilter first. Clearing it leaves release and position
// null, which callers take as having none; the creator must still set process.
MixFilter *MIXI_newfilter(uint32_t size, int order) {
  void *p = MIXI_alloc(size);
  if (!p) return nullptr;
  std::memset(p, 0, size);
  auto *f = static_cast<MixFilter *>(p);
  f->order = order;
  return f;
}

void MIXI_freefilter(MixFilter *f) {
  // release needs the record to find what the filter holds, so it goes before the free.
  if (f->release) f->release(f);
  MIXI_free(f);
}

uint32_t MIXI_rate() { return gMix.running ? gMix.rate : 0; }

bool MIX_init(uint32_t rate, int voices, int channels, bool interleaved, MixEndFn ended) {
  if (gMix.running) MIX_shutdown();
  gMix.rate = rate;
  gMix.voices = std::clamp(voices, 0, kSndMaxVoices);
  gMix.channels = std::clamp(channels, 1, 4);
  // Only stereo is interleaved; with another channel count the request is dropped and MIX_render
  // expects one pointer per channel.
  gMix.interleaved = interleaved && gMix.channels == 2;
  gMix.ended = ended;
  gMix.work[0] = static_cast<float *>(Aligned(kMixWork * 4, &gMix.blocks[0]));
  gMix.work[1] = static_cast<float *>(Aligned(kMixWork * 4, &gMix.blocks[1]));
  gMix.mix = static_cast<float *>(Aligned(uint32_t(kMixBlock * 4 * gMix.channels), &gMix.blocks[2]));
  gMix.interleave = nullptr;
  // 1024 bytes are two halves of 256 16-bit samples, left then right.
  if (gMix.interleaved) gMix.interleave = static_cast<int16_t *>(Aligned(1024, &gMix.blocks[3]));
  gMix.voice = static_cast<MixVoice *>(Aligned(uint32_t(sizeof(MixVoice) * size_t(std::max(gMix.voices, 1))), &gMix.blocks[4]));
  // One check after all the requests is enough, because a failed one leaves null in its block and
  // FreeBlocks passes over nulls.
  if (!gMix.work[0] || !gMix.work[1] || !gMix.mix || (gMix.interleaved && !gMix.interleave) || !gMix.voice) {
    // A heap too small for the work areas: no mixer, and nothing kept.
    FreeBlocks();
    gMix = Mixer{};
    return false;
  }
  // Voices add into the mix, so it must start silent; MIX_mixblock clears it again after each
  // block.
  std::memset(gMix.mix, 0, size_t(kMixBlock) * 4 * size_t(gMix.channels));
  for (int i = 0; i < gMix.voices; ++i) new (&gMix.voice[i]) MixVoice{};
  gMix.running = true;
  MIX_selectcodecs();
  return true;
}

void MIX_shutdown() {
  if (!gMix.running) return;
  // Chains go first, while the records that point to them still exist. The end callback is not
  // called for these voices.
  for (int i = 0; i < gMix.voices; ++i) FreeChain(gMix.voice[i]);
  FreeBlocks();
  gMix = Mixer{};
}

bool MIX_running() { return gMix.running; }

// Counts the work areas and voice records as requested, without descriptors and without the
// voices' filters.
uint32_t MIX_heapbytes(int *blocks) {
  uint32_t bytes = 0;
  int n = 0;
  if (gMix.running)
    for (void *const &b : gMix.blocks)
      if (b) {
        bytes += gMix.sizes[&b - gMix.blocks];
        ++n;
      }
  if (blocks) *blocks = n;
  return bytes;
}

// Must follow the requests and limits of MIX_init. Interleaved stereo takes 2 × 18408 + 2072 +
// 1048 = 39936 bytes before the voice records.
uint32_t MIX_startbytes(int voices, int channels, bool interleaved) {
  voices = std::clamp(voices, 0, kSndMaxVoices);
  channels = std::clamp(channels, 1, 4);
  // As Aligned takes them: 16 bytes to align, 8 of descriptor.
  auto aligned = [](uint32_t bytes) { return ((bytes + 16 + 3) & ~3u) + 8; };
  uint32_t bytes = 2 * aligned(kMixWork * 4) + aligned(uint32_t(kMixBlock * 4 * channels));
  if (interleaved && channels == 2) bytes += aligned(1024);
  return bytes + aligned(uint32_t(sizeof(MixVoice) * size_t(std::max(voices, 1))));
}

uint32_t MIX_voicebytes() { return MIXI_sourcebytes() + FILTERI_timestretchbytes() + MIXI_filterbytes(); }

void MIX_selectcodecs() {
  // The 3DNow! record takes the SSE path when it has SSE, else the plain
  // one: every variant computes the same samples.
  const MixKernels *sse = MIXI_ssekernels();
  gMixKernels = sse && gSnd.current.procmixing && PROCINFO.sse ? *sse : MIXI_plainkernels();
  // Set after the assignment above, which overwrites the whole record, cubic included.
  gMixKernels.cubic = gSnd.current.quality >= 50;
}

bool MIX_play(int voice, int rep, int playtype, const uint8_t *data, uint32_t bytes, const uint8_t *stretch,
              uint32_t stretchbytes, int32_t length, int32_t loopstart, int32_t loopend, float volume,
              const float *gains, float factor) {
  MixVoice *v = Voice(voice);
  if (!v) return false;
  if (playtype != 0 && playtype != 1) SND_ABORT("MIX_play - UNSUPPORTED PLAY TYPE.\n");
  // Whatever the voice was playing is dropped without the end callback. If the new source is
  // refused, the voice stays empty and inactive.
  FreeChain(*v);
  *v = MixVoice{};
  // Every filter comes from the heap: a voice whose decoder finds no room
  // there is refused, and one whose time-stretch finds none plays
  // unstretched. A full heap costs a sound, never the program.
  MixFilter *src = playtype == 0 ? MIXI_newpacket(rep, length, loopstart)
                                 : MIXI_newsource(rep, playtype, loopend > 0, data, bytes, length, loopstart, loopend);
  if (!src) return false;
  v->source = src;
  Insert(*v, src);
  v->volume = v->prevvolume = volume;
  SetTargets(*v, volume, gains);
  // Starting with gains equal to targets means no ramp, so the sound's attack is kept. The send
  // starts at 0, so MIX_setfxsend has to come after this call.
  std::copy(v->targets, v->targets + 4, v->gains);
  if (stretch) {
    // For a packet stream length carries the player id; a bank sample passes -1 instead.
    v->stretch = FILTERI_timestretchinit(playtype == 0 ? length : -1, stretch, stretchbytes, factor);
    if (v->stretch) Insert(*v, v->stretch);
  }
  v->active = true;
  return true;
}

bool MIX_isstretched(int voice) {
  const MixVoice *v = Voice(voice);
  return v && v->active && v->stretch;
}

void MIX_stop(int voice) {
  MixVoice *v = Voice(voice);
  if (!v || !v->active || v->stopping) return;
  // The chain goes at once: a removed bank's data may be freed right after
  // the stop, so no fade may read it later.
  FreeChain(*v);
  v->active = false;
}

void MIX_setvol(int voice, float volume, const float *gains) {
  MixVoice *v = Voice(voice);
  if (!v || !v->active) return;
  v->volume = volume;
  v->effsend = volume * v->send;
  SetTargets(*v, volume, gains);
  // Only the targets move here. gains and prevvolume stay at what was last mixed, so several calls
  // before one block still give a single ramp from the level last heard.
  v->changed = true;
}

void MIX_setpitch(int voice, uint32_t step) {
  MixVoice *v = Voice(voice);
  if (!v || !v->active) return;
  if (!v->resampler) {
    // No room for the resampler: the voice keeps its pitch.
    v->resampler = MIXI_newresampler();
    if (!v->resampler) return;
    Insert(*v, v->resampler);
  }
  // The limit of 8.0 is 524288 in 16.16; a step of 131072 reads two source frames per output
  // frame.
  MIXI_setstep(v->resampler, std::min<uint32_t>(step, 8u << 16));
}

void MIX_setlowpass(int voice, float factor) {
  MixVoice *v = Voice(voice);
  if (!v || !v->active) return;
  // Written as a negation so that a NaN factor also removes the filter.
  if (!(factor < 1.0f)) {
    if (v->lowpass) Remove(*v, v->lowpass);
    v->lowpass = nullptr;
    return;
  }
  if (!v->lowpass) {
    v->lowpass = MIXI_newlowpass();
    if (!v->lowpass) return;
    Insert(*v, v->lowpass);
  }
  MIXI_setlowfactor(v->lowpass, std::max(factor, 0.0f));
}

void MIX_sethighpass(int voice, int32_t hz) {
  MixVoice *v = Voice(voice);
  if (!v || !v->active) return;
  if (hz <= 0) {
    if (v->highpass) Remove(*v, v->highpass);
    v->highpass = nullptr;
    return;
  }
  if (!v->highpass) {
    v->highpass = MIXI_newhighpass();
    if (!v->highpass) return;
    Insert(*v, v->highpass);
  }
  // The cut-off is a fraction of the mixing rate, held under one half of it: at 48000, 12000 Hz
  // gives 0.25 and 30000 Hz is cut from 0.625 to 0.49.
  MIXI_sethighcutoff(v->highpass, std::min(float(hz) / float(gMix.rate), 0.49f));
}

void MIX_setfxsend(int voice, float send) {
  MixVoice *v = Voice(voice);
  if (!v || !v->active) return;
  v->send = std::clamp(send, 0.0f, 1.0f);
  // Takes effect at the next block without a ramp, as changed is not set.
  v->effsend = v->volume * v->send;
}

int32_t MIX_position(int voice) {
  const MixVoice *v = Voice(voice);
  if (!v || !v->active || v->stopping || !v->source || !v->source->position) return -1;
  return v->source->position(v->source);
}

void MIX_mixblock(int16_t **outputs, int n) {
  if (!gMix.running) return;
  n = std::clamp(n, 0, kMixBlock);
  float *send = MIXI_fxsend();
  // Cleared for each block; AddVoice sets it when a voice adds to the send.
  gSent = false;
  for (int i = 0; i < gMix.voices; ++i)
    if (gMix.voice[i].active) MixVoiceBlock(i, n, send);
  float *mix[4];
  for (int c = 0; c < gMix.channels; ++c) mix[c] = gMix.mix + c * kMixBlock;
  // Runs after the voices, whose sends it needs, and before the conversion, which must include its
  // return. It is called for blocks with no sends too, with the flag to tell them apart.
  MIXI_fxrun(mix, gMix.channels, n, gSent);
  for (int c = 0; c < gMix.channels; ++c) {
    gMixKernels.toint16(mix[c], n, outputs[c], 1);
    // Clearing n frames is enough, since nothing past n was written in this block.
    std::memset(mix[c], 0, sizeof(float) * size_t(n));
  }
}

void MIX_render(int16_t **outputs, uint32_t frames) {
  if (!gMix.running || !outputs) return;
  int16_t *out[4];
  // Copies of the pointers are advanced, so the caller's array is not changed.
  for (int c = 0; c < gMix.channels; ++c) out[c] = gMix.interleaved ? nullptr : outputs[c];
  int16_t *pairs = gMix.interleaved ? outputs[0] : nullptr;
  while (frames > 0) {
    // 600 frames go out as blocks of 256, 256 and 88.
    const int n = int(std::min<uint32_t>(frames, kMixBlock));
    if (gMix.interleaved) {
      int16_t *halves[2] = {gMix.interleave, gMix.interleave + kMixBlock};
      MIX_mixblock(halves, n);
      for (int i = 0; i < n; ++i) {
        pairs[2 * i] = halves[0][i];
        pairs[2 * i + 1] = halves[1][i];
      }
      pairs += 2 * n;
    } else {
      MIX_mixblock(out, n);
      for (int c = 0; c < gMix.channels; ++c) out[c] += n;
    }
    frames -= uint32_t(n);
  }
}

// Voices: the play options, the voice table with its handles and groups,
// the controls of a playing sound, the per-tick envelopes, fades and step
// sequences, and the pitch and volume arithmetic. The lower half is the
// driver's side of a voice: its channels, pan gains and time left.
#include <algorithm>
#include <climits>
#include <cstring>

#include "audio/snd_internal.h"

// iSNDcentstomult indexes this by 256ths of an octave and adds 256 to the entry, giving a factor
// in 256ths from 1 to just under 2.
const uint8_t kSndCentsTable[256] = {
    0,   1,   2,   3,   3,   4,   5,   5,   6,   7,   8,   8,   9,   10,  10,  11,  12,  13,  13,  14,  15,  15,
    16,  17,  18,  18,  19,  20,  21,  21,  22,  23,  24,  24,  25,  26,  27,  27,  28,  29,  30,  31,  31,  32,
    33,  34,  34,  35,  36,  37,  38,  38,  39,  40,  41,  42,  42,  43,  44,  45,  46,  46,  47,  48,  49,  50,
    51,  51,  52,  53,  54,  55,  56,  56,  57,  58,  59,  60,  61,  62,  62,  63,  64,  65,  66,  67,  68,  68,
    69,  70,  71,  72,  73,  74,  75,  76,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  87,  88,
    89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 109,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132,
    133, 134, 135, 136, 137, 138, 139, 140, 141, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 155, 156,
    157, 158, 159, 160, 161, 162, 164, 165, 166, 167, 168, 169, 170, 172, 173, 174, 175, 176, 177, 179, 180, 181,
    182, 183, 184, 186, 187, 188, 189, 190, 192, 193, 194, 195, 197, 198, 199, 200, 201, 203, 204, 205, 206, 208,
    209, 210, 211, 213, 214, 215, 217, 218, 219, 220, 222, 223, 224, 226, 227, 228, 230, 231, 232, 233, 235, 236,
    237, 239, 240, 241, 243, 244, 246, 247, 248, 250, 251, 252, 254, 255};

namespace {

// Marks an envelope segment without an end: the voice tick does not count it down.
constexpr int32_t kForever = INT32_MAX;

// Holds the library lock for a scope, so each early return releases it. It nests: the tick already
// holds the lock when it calls SNDstop, which takes it again.
struct Lock {
  Lock() { SNDSERVER_lock(); }
  ~Lock() { SNDSERVER_unlock(); }
};

SndVoice &V(int i) { return gSnd.voices[i]; }

// Calls fn on every voice a handle reaches: the voice itself, or each
// playing primary of its group. fn returns false to stop the visit.
template <typename Fn>
void Visit(int voice, Fn fn) {
  // Group 0 means the voice stands alone. In a group, secondaries (handle -1) and a master that
  // only keeps the handle (state 2) are passed over.
  const uint8_t group = V(voice).group;
  if (group == 0) {
    fn(voice);
    return;
  }
  for (int i = 0; i < gSnd.nvoices; ++i)
    if (V(i).state == 1 && V(i).group == group && V(i).handle != -1)
      if (!fn(i)) return;
}

int32_t Clamp127(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, 127)); }

}  // namespace

// The low six bits of a handle are the voice's slot, the rest is the generation of its allocation.
// Handle 133 is slot 5 of generation 128; once slot 5 is taken again under generation 192 its
// handle is 197, and 133 no longer matches. A master in state 2 still resolves, which keeps the
// handle of its group usable.
int iSNDvoiceofhandle(int32_t handle) {
  if (handle < 0 || !gSnd.voices) return -1;
  const int i = handle & 63;
  if (i >= gSnd.nvoices || V(i).state == 0 || V(i).handle != handle) return -1;
  return i;
}

int32_t SNDdefaultplayopts(SNDPLAYOPTS *opts) {
  if (!opts) SND_ABORT("SNDdefaultplayopts - opts WAS NULL.\n");
  *opts = SNDPLAYOPTS{};
  opts->patnum = -1;
  opts->bankhandle = 255;
  opts->keynum = 60;
  opts->velocity = 127;
  opts->pan = 64;
  opts->vol = 127;
  opts->pitchbend = 64;
  opts->fxlevel0 = 127;
  opts->use3d = 0;
  // 4096 stands for a factor of 1 in pitch and time stretch, as calcpitch and SNDDRV_timeleft
  // divide by it.
  opts->pitchmult = 4096;
  opts->timestretch = 4096;
  opts->reserved0 = 4096;
  opts->lowpass = 65535;
  opts->highpass = 0;
  return 0;
}

int32_t iSNDcheckplayopts(const SNDPLAYOPTS *o) {
  if (o->keynum > 127) SND_ABORT("iSNDcheckplayopts - KEYNUM OF %i OUT OF RANGE 0..127.\n", o->keynum);
  if (o->velocity > 127) SND_ABORT("iSNDcheckplayopts - VELOCITY OF %i OUT OF RANGE 0..127.\n", o->velocity);
  if (o->vol > 127) SND_ABORT("iSNDcheckplayopts - VOL OF %i OUT OF RANGE 0..127.\n", o->vol);
  if (o->pitchbend > 127) SND_ABORT("iSNDcheckplayopts - BEND OF %i OUT OF RANGE 0..127.\n", o->pitchbend);
  if (o->fxlevel0 > 127) SND_ABORT("iSNDcheckplayopts - FXLEVEL0 OF %i OUT OF RANGE 0..127.\n", o->fxlevel0);
  // Elevation is checked only for a 3D sound and pan only for the others, so the field that does
  // not apply may hold anything.
  if (o->use3d) {
    if (o->elevation < -16384 || o->elevation > 16383)
      SND_ABORT("iSNDcheckplayopts - ELEVATION OF %i OUT OF RANGE -16384..16383.\n", o->elevation);
  } else if (o->pan > 127) {
    SND_ABORT("iSNDcheckplayopts - PAN OF %i OUT OF RANGE 0..127.\n", o->pan);
  }
  return 0;
}

// ---- allocation -------------------------------------------------------------------------

int32_t SNDVOICEI_alloc(int count, int priority, int32_t *handle) {
  if (count < 1 || count > 4) SND_ABORT("SNDVOICEI_alloc - %i VOICES ASKED FOR, 1..4 ALLOWED.\n", count);
  // Steps of 64 leave the slot bits clear, and the wrap to 0 comes before the sum could overflow,
  // so a handle never turns negative and cannot be mistaken for an error.
  gSnd.generation = gSnd.generation > INT32_MAX - 64 ? 0 : gSnd.generation + 64;
  int taken[4];
  int n = 0;
  auto isTaken = [&](int i) { return std::find(taken, taken + n, i) != taken + n; };
  while (n < count) {
    int best = -1;
    // Among free voices the one released longest ago goes first; on equal stamps the lowest slot
    // wins.
    for (int i = 0; i < gSnd.nvoices; ++i)
      if (V(i).state == 0 && !isTaken(i) && (best < 0 || V(i).stamp < V(best).stamp)) best = i;
    if (best < 0) break;
    taken[n++] = best;
  }
  while (n < count) {
    int best = -1;
    for (int i = 0; i < gSnd.nvoices; ++i) {
      // Reached only when the free voices ran out, so each candidate here is in use. The lowest
      // priority is stolen first, then the oldest stamp; a priority of 101 or more protects a
      // voice from being stolen.
      if (isTaken(i) || V(i).priority >= 101) continue;
      if (best < 0 || V(i).priority < V(best).priority ||
          (V(i).priority == V(best).priority && V(i).stamp < V(best).stamp))
        best = i;
    }
    // Nothing has been stopped or cleared yet, so a refused request leaves the playing sounds
    // alone.
    if (best < 0) return SND_ERR_NOROOM;
    taken[n++] = best;
  }
  for (int k = 0; k < n; ++k) {
    SndVoice &v = V(taken[k]);
    // Stopping one sound can also free other voices picked here, such as its further channels or
    // its group, so the state is read anew for each.
    if (v.state == 0) continue;
    // A stolen voice ends its whole sound first.
    const int32_t owner = v.handle != -1 ? v.handle : V(v.primary).handle;
    if (iSNDvoiceofhandle(owner) >= 0) SNDstop(owner);
  }
  const int first = taken[0];
  for (int k = 0; k < n; ++k) {
    SndVoice &v = V(taken[k]);
    v = SndVoice{};
    v.state = 1;
    v.stamp = gSnd.ticks;
    v.priority = uint8_t(priority);
    // The first voice is the primary and alone carries a handle. The others hold -1 and find their
    // sound through primary.
    v.handle = k == 0 ? (first | gSnd.generation) : -1;
    v.primary = uint8_t(first);
    std::memset(v.links, 255, sizeof v.links);
  }
  SndVoice &p = V(first);
  std::memset(p.secondaries, 255, sizeof p.secondaries);
  for (int k = 1; k < n; ++k) {
    p.secondaries[k - 1] = uint8_t(taken[k]);
    // links is indexed by channel with the primary at 0, while secondaries starts at channel 1.
    // Unused entries stay 255, which Channels skips as being no valid slot.
    p.links[k] = uint8_t(taken[k]);
  }
  p.links[0] = uint8_t(first);
  p.channels = uint8_t(n);
  if (handle) *handle = p.handle;
  return first;
}

void SNDVOICEI_free(int voice) {
  SndVoice &v = V(voice);
  if (v.state == 0) SND_ABORT("SNDVOICEI_free - VOICE %i ALREADY FREE.\n", voice);
  // The release time is what SNDVOICEI_alloc sorts free voices by. The old handle may stay in
  // place, since state 0 already makes the lookup fail.
  auto release = [](SndVoice &x) {
    x.state = 0;
    x.group = 0;
    x.groupmaster = 0;
    x.stamp = gSnd.ticks;
  };
  const uint8_t group = v.group;
  if (group == 0) {
    release(v);
    return;
  }
  // Counts the other members still playing and looks for a master that has ended but waits in
  // state 2.
  int others = 0, master = -1;
  for (int i = 0; i < gSnd.nvoices; ++i) {
    if (i == voice || V(i).group != group || V(i).handle == -1) continue;
    if (V(i).groupmaster && V(i).state == 2)
      master = i;
    else if (V(i).state == 1)
      ++others;
  }
  if (v.groupmaster) {
    // The master keeps the group's handle while any of its voices sound.
    if (others > 0)
      v.state = 2;
    else
      release(v);
    return;
  }
  release(v);
  // The last playing member takes the waiting master with it. With a master in slot 2 and a member
  // in slot 5, slot 2 ending first goes to state 2, and slot 5 ending later releases both.
  if (others == 0 && master >= 0) release(V(master));
}

// ---- arithmetic -------------------------------------------------------------------------

int32_t iSNDcentstomult(int32_t cents) {
  // Whole octaves are doubled or halved in the loops and the rest comes from the table; 4096 is a
  // factor of 1. So 1200 cents give 8192, and 600 cents give index 127, entry 106 and 362 * 4096 /
  // 256 = 5792.
  int64_t mult = 4096;
  while (cents > 1199) {
    cents -= 1200;
    // The cap keeps the 64-bit product from overflowing for huge inputs; the result is cut to
    // INT32_MAX at the end anyway.
    if (mult < (int64_t(1) << 40)) mult *= 2;
  }
  while (cents < -1199) {
    cents += 1200;
    mult /= 2;
  }
  // 13981 / 65536 is 256 / 1200, cents to 256ths of an octave. The shift rounds down, so -1199
  // gives -256, which is raised to -255.
  const int32_t index = std::max((cents * 13981) >> 16, -255);
  if (index >= 0)
    mult = (kSndCentsTable[index] + 256) * mult / 256;
  else
    mult = (kSndCentsTable[256 + index] + 256) * mult / 512;
  return int32_t(std::min<int64_t>(mult, INT32_MAX));
}

void SNDVOICEI_calcpitch(int voice) {
  SndVoice &v = V(voice);
  // 0 marks the cached multiplier as stale, which is why it is clamped to at least 1. Code that
  // changes the bend or the pitch step must zero it first; optpitch is applied afresh on each
  // call.
  if (v.cachedpitch == 0) {
    int32_t cents = v.basepitch;
    if (v.bendrange) {
      const int32_t bend = v.bendcurve ? v.bendcurve[v.bend & 127] : v.bend;
      // 64 is the middle and bends nothing. A bend of 127 with a range of 1200 adds 63 * 1200 / 64
      // = 1181 cents.
      cents += (bend - 64) * v.bendrange / 64;
    }
    if (v.pitchseq) cents += (v.pitchseq[v.pitchstep] - 64) * int32_t(v.pitchdepth) / 64;
    v.cachedpitch = uint16_t(std::clamp(iSNDcentstomult(cents), 1, 65535));
  }
  v.pitch = uint16_t(std::clamp(int64_t(v.optpitch) * v.cachedpitch / 4096, int64_t(1), int64_t(65535)));
}

void SNDVOICEI_calcvol(int voice) {
  SndVoice &v = V(voice);
  // volume and envlevel are 16.16 numbers. A fade towards -1 can leave volume below zero, which
  // counts as silence.
  const int64_t vol = std::max(v.volume, 0) >> 16;
  const int64_t env = std::clamp(v.envlevel, 0, 127 << 16) >> 16;
  // 2048383 is 127 cubed, so full levels leave a value unchanged: volume 64 with envelope and
  // timbre at 127 gives 64, and with the envelope at 64 too it gives 32.
  int64_t final = vol * env * v.timbrevol * 127 / 2048383;
  if (v.volseq) final = final * v.volseq[v.volstep] / 127;
  // The curve has 128 entries: index it only with a level it covers.
  final = Clamp127(final);
  if (v.volcurve) final = Clamp127(v.volcurve[final]);
  v.finalvol = uint8_t(final);
}

uint32_t iSNDrand() {
  // The start values are fixed, so the same calls give the same sequence in each run. The state is
  // shared by all callers.
  static uint32_t w[6] = {0x2545F491u, 0x9E3779B9u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au};
  uint32_t old = w[4];
  w[4] += w[5];
  uint32_t c = w[4] < old;
  for (int k = 3; k >= 0; --k) {
    old = w[k];
    w[k] += w[k + 1] + c;
    c = w[k] < old;
  }
  w[5] += 1;
  // Carries the counter in the last word upwards: a word that wrapped to 0 adds one to the word
  // before it.
  for (int k = 5; k > 0 && w[k] == 0; --k) w[k - 1] += 1;
  return w[0];
}

int32_t iSNDrandrange(int32_t range) {
  // Spreads the result from -range up to range - 1: for 100 the extremes are -16384 * 100 >> 14 =
  // -100 and 16383 * 100 >> 14 = 99. A negative range counts as 0 and yields 0.
  const int64_t v = std::clamp(range, 0, 65536);
  const int64_t r = int64_t(iSNDrand() & 0x7FFF) - 16384;
  return int32_t((r * v) >> 14);
}

// ---- the voice tick ---------------------------------------------------------------------

namespace {

// An envelope is a row of 8-byte segments, ticks first and level second; memcpy reads them at any
// alignment.
int32_t EnvTicks(const SndVoice &v, int segment) {
  int32_t t;
  std::memcpy(&t, v.envelope + 8 * segment, 4);
  return t;
}
int32_t EnvLevel(const SndVoice &v, int segment) {
  int32_t l;
  std::memcpy(&l, v.envelope + 8 * segment + 4, 4);
  return l;
}

}  // namespace

// Enters envelope segment s: its level is reached over its ticks; a segment
// of 0 ticks is reached at once.
void iSNDentersegment(int voice, int s) {
  SndVoice &v = V(voice);
  v.segment = uint8_t(s);
  const int32_t ticks = v.envelope ? EnvTicks(v, s) : -1;
  const int32_t target = (v.envelope ? EnvLevel(v, s) : 127) * 65536;
  // Negative ticks, or no envelope, hold for good. For levels within 0..127 the division by
  // kForever gives a slope of 0, so the level stays where it is.
  if (ticks < 0) {
    v.segticks = kForever;
    v.envslope = int32_t((int64_t(target) - v.envlevel) / kForever);
  } else if (ticks == 0) {
    v.segticks = 0;
    v.envslope = 0;
    v.envlevel = target;
  } else {
    v.segticks = ticks;
    // The division drops the remainder, so a segment may end slightly off its target. The next one
    // starts from the level really reached, so the error does not add up.
    v.envslope = int32_t((int64_t(target) - v.envlevel) / ticks);
  }
}

// Advances the sequences, then the fade, then the envelope of each playing primary, and sends the
// volume to the driver once at the end. SNDDRV_tick calls it under the lock.
void iSNDvoicetick() {
  for (int i = 0; i < gSnd.nvoices; ++i) {
    SndVoice &v = V(i);
    if (v.state != 1 || v.handle == -1) continue;
    const int32_t handle = v.handle;
    bool changed = false;
    if (v.pitchseq && v.pitchsteps) {
      v.pitchstep = uint8_t((v.pitchstep + 1) % v.pitchsteps);
      v.cachedpitch = 0;
      SNDVOICEI_calcpitch(i);
      SNDVOICEI_setpitch(i, v.pitch);
    }
    if (v.volseq && v.volsteps) {
      v.volstep = uint8_t((v.volstep + 1) % v.volsteps);
      changed = true;
    }
    if (v.rampslope) {
      v.volume += v.rampslope;
      // A step may pass the target, so the volume is set to it exactly and the fade ends.
      if ((v.rampslope > 0 && v.volume >= v.ramptarget) || (v.rampslope < 0 && v.volume <= v.ramptarget)) {
        v.volume = v.ramptarget;
        v.rampslope = 0;
      }
      changed = true;
      // This is how a fade to -1 ends a sound: from 10 over 11 ticks the volume reaches 0 on the
      // tenth tick and stops the voice on the eleventh. A fade to 0 leaves it playing silently.
      if (v.volume < 0) {
        SNDstop(handle);
        continue;
      }
    }
    if (v.envslope) {
      v.envlevel = std::clamp(v.envlevel + v.envslope, 0, 127 << 16);
      changed = true;
    }
    if (v.segticks == 0) {
      if (v.segment + 1 >= v.segments) {
        // The last segment has run out. Like the stop after a fade, this ends the voice's whole
        // group, and nothing below may touch the voice afterwards.
        SNDstop(handle);
        continue;
      }
      iSNDentersegment(i, v.segment + 1);
      changed = true;
    }
    // Also counts the tick that entered the segment, before its slope first applies. A segment of
    // 3 ticks entered here thus gets its slope on the next three ticks, and the third moves on.
    if (v.segticks != kForever && v.segticks > 0) --v.segticks;
    if (changed && iSNDvoiceofhandle(handle) == i) {
      SNDVOICEI_calcvol(i);
      SNDVOICEI_setvol(i, v.finalvol);
    }
  }
}

// ---- controls ---------------------------------------------------------------------------

int32_t SNDvol(int32_t handle, int32_t vol) {
  // Tested before locking, since the lock exists only while the system is created. The other
  // controls do the same.
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (vol < 0 || vol > 127) SND_ABORT("SNDvol - vol OF %i IS OUT OR RANGE.\n", vol);
  Lock lock;
  const int voice = iSNDvoiceofhandle(handle);
  if (voice < 0) return SND_ERR_BADHANDLE;
  Visit(voice, [&](int i) {
    SndVoice &v = V(i);
    if (v.volume == vol * 65536) return false;
    v.volume = vol * 65536;
    // Cancels a running fade, which would otherwise pull the volume away again on the next tick.
    v.rampslope = 0;
    SNDVOICEI_calcvol(i);
    SNDVOICEI_setvol(i, v.finalvol);
    return true;
  });
  return voice;
}

int32_t SNDpitchbend(int32_t handle, int32_t bend) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (bend < 0 || bend > 127) SND_ABORT("SNDpitchbend - BEND OF %i OUT OR RANGE. VALID RANGE IS 0..127.\n", bend);
  Lock lock;
  const int voice = iSNDvoiceofhandle(handle);
  if (voice < 0) return SND_ERR_BADHANDLE;
  Visit(voice, [&](int i) {
    SndVoice &v = V(i);
    if (v.bend == bend || v.bendrange == 0) return false;
    v.bend = uint8_t(bend);
    v.cachedpitch = 0;
    SNDVOICEI_calcpitch(i);
    SNDVOICEI_setpitch(i, v.pitch);
    return true;
  });
  return voice;
}

// Offsets count from 64 and are limited to -64..63 before becoming a 16-bit angle. With a scale of
// 1 and a timbre pan of 64, pan 64 gives 0, pan 127 gives 16128, and pan 0 gives -16384, which
// wraps to 49152.
uint16_t iSNDpanangle(int pan, int panscale, int timbrepan) {
  const int32_t p = std::clamp((pan - 64) * panscale + 64 + timbrepan - 64, 0, 127) - 64;
  return uint16_t((p * 256) & 0xFFFF);
}

int32_t SNDpan(int32_t handle, int32_t pan) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (pan < 0 || pan > 127) SND_ABORT("SNDpan - pan OF %i OUT OF RANGE.\n", pan);
  Lock lock;
  const int voice = iSNDvoiceofhandle(handle);
  if (voice < 0) return SND_ERR_BADHANDLE;
  Visit(voice, [&](int i) {
    SndVoice &v = V(i);
    if (v.pan == pan) return false;
    v.pan = uint8_t(pan);
    // A multichannel sample keeps its channels where they are.
    if (v.channels == 1) SNDVOICEI_setpan(i, iSNDpanangle(pan, v.panscale, v.timbrepan), 0);
    return true;
  });
  return voice;
}

int32_t SNDautovol(int32_t handle, int32_t ticks, int32_t target) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  if (target < -1 || target > 127) SND_ABORT("SNDautovol - targetvol OF %i OUT OF RANGE.\n", target);
  Lock lock;
  const int voice = iSNDvoiceofhandle(handle);
  if (voice < 0) return SND_ERR_BADHANDLE;
  Visit(voice, [&](int i) {
    SndVoice &v = V(i);
    v.ramptarget = target * 65536;
    const int32_t diff = v.ramptarget - v.volume;
    // Ticks below 1 count as one. From 127 to 0 over 100 ticks the step is -8323072 / 100 =
    // -83230, which leaves 72 over, so the fade lands on its target on tick 101.
    int32_t slope = diff / std::max(ticks, 1);
    // A step smaller than a tick's worth still has to arrive.
    if (slope == 0 && diff != 0) slope = diff > 0 ? 1 : -1;
    v.rampslope = slope;
    return true;
  });
  return voice;
}

int32_t SNDstop(int32_t handle) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  Lock lock;
  const int voice = iSNDvoiceofhandle(handle);
  if (voice < 0) return SND_ERR_BADHANDLE;
  const uint8_t group = V(voice).group;
  if (group == 0) {
    SNDDRV_stopvoice(voice);
    return voice;
  }
  // Stopping a voice of the group can free the master: visit a snapshot.
  int members[kSndMaxVoices];
  int n = 0;
  for (int i = 0; i < gSnd.nvoices; ++i)
    if (V(i).state != 0 && V(i).group == group && V(i).handle != -1) members[n++] = i;
  // A master in state 2 has no sound left to stop; freeing the last playing member releases it.
  for (int k = 0; k < n; ++k)
    if (V(members[k]).state == 1) SNDDRV_stopvoice(members[k]);
  return voice;
}

int32_t SNDisdone(int32_t handle) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  Lock lock;
  return iSNDvoiceofhandle(handle) < 0 ? 1 : 0;
}

int32_t SNDgetvol(int32_t handle) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  Lock lock;
  const int voice = iSNDvoiceofhandle(handle);
  // Gives the level last computed from fade, envelope and curve, not the one passed to SNDvol.
  return voice < 0 ? int32_t{SND_ERR_BADHANDLE} : int32_t{V(voice).finalvol};
}

int32_t SNDtimeleft(int32_t handle) {
  if (!gSnd.created) return SND_ERR_NOTCREATED;
  Lock lock;
  const int voice = iSNDvoiceofhandle(handle);
  if (voice < 0) return SND_ERR_BADHANDLE;
  // A group has as much time left as its longest voice; the start value only has to lie below real
  // times.
  int32_t best = -1024;
  Visit(voice, [&](int i) {
    best = std::max(best, SNDDRV_timeleft(i));
    return true;
  });
  return best;
}

// ---- the driver's side of a voice -------------------------------------------------------

namespace {

template <typename Fn>
void Channels(int voice, Fn fn) {
  const SndVoice &v = V(voice);
  for (int c = 0; c < std::max<int>(v.channels, 1); ++c) {
    const int ch = c == 0 ? voice : v.links[c];
    if (ch < gSnd.nvoices) fn(ch);
  }
}

}  // namespace

void SNDDRV_stopvoice(int voice) {
  const SndDriver *d = SNDDRV_driver();
  // The driver's channels go quiet before their voices are freed, so no channel plays on for a
  // slot that can be handed out again.
  Channels(voice, [&](int ch) {
    if (d) d->stopchannel(ch);
  });
  const SndVoice v = V(voice);
  for (int c = 1; c < v.channels; ++c)
    if (v.links[c] < gSnd.nvoices && V(v.links[c]).state != 0) SNDVOICEI_free(v.links[c]);
  SNDVOICEI_free(voice);
}

void SNDVOICEI_setpan(int voice, uint16_t angle, int16_t) {
  SndVoice &v = V(voice);
  // The channels of a multichannel sample keep their own gains.
  if (v.channels != 1) return;
  v.angle = angle;
  uint8_t row[4];
  SNDDRV_pangains(angle, row);
  for (int k = 0; k < 4; ++k) v.gains[k] = row[k] / 127.0f;
  if (const SndDriver *d = SNDDRV_driver()) d->setvol(voice, v.finalvol / 127.0f, v.gains);
}

void SNDVOICEI_setpitch(int voice, uint16_t mult) {
  const SndVoice &v = V(voice);
  const uint32_t rate = gSnd.current.mixrate ? gSnd.current.mixrate : 22050;
  // The step is in 16.16 source samples per output frame: a 22050 Hz sample at multiplier 4096 on
  // a 44100 Hz mix gives 32768, half a sample. It is capped at 8 samples per frame.
  const uint64_t step = std::min<uint64_t>(uint64_t(mult) * v.rate * 65536 / 4096 / rate, 8u << 16);
  if (const SndDriver *d = SNDDRV_driver()) Channels(voice, [&](int ch) { d->setpitch(ch, uint32_t(step)); });
}

void SNDVOICEI_setvol(int voice, int vol) {
  if (const SndDriver *d = SNDDRV_driver())
    Channels(voice, [&](int ch) { d->setvol(ch, float(vol) / 127.0f, V(ch).gains); });
}

int32_t SNDDRV_timeleft(int voice) {
  const SndVoice &v = V(voice);
  if (v.kind == 3) return SND_ERR_NOT3D;
  const SndDriver *d = SNDDRV_driver();
  const int32_t pos = d ? d->position(voice) : -1;
  if (pos < 0) return pos;
  const int64_t left = int64_t(v.length) - pos;
  if (left < 0) return int32_t(left);
  if (v.pitch < 16 || v.rate == 0) return -1;
  // In hundredths of a second: 44100 samples left at 22050 Hz are 200, and a pitch of 8192 halves
  // that to 100. A longer time stretch raises it in proportion.
  return int32_t(left * 100 / v.rate * 4096 / v.pitch * v.timestretch / 4096);
}

void SNDDRV_pangains(uint16_t angle, uint8_t gains[4]) { std::memcpy(gains, gSnd.pangains[angle >> 8], 4); }

void SNDDRV_buildpantable() {
  const int n = std::clamp<int>(gSnd.current.channels, 1, 4);
  const uint16_t *s = gSnd.current.panangles[n - 1];
  // Bends a linear share so that the middle is louder than half: 0 and 127 stay as they are, and
  // 64 becomes 96.
  auto f = [](int32_t x) { return uint8_t(2 * x - x * x / 127); };
  for (int i = 0; i < 256; ++i) {
    uint8_t *row = gSnd.pangains[i];
    std::memset(row, 0, 4);
    if (n == 1) {
      row[0] = 127;
      continue;
    }
    const uint32_t a = uint32_t(i) * 256;
    // Finds the two neighbouring speakers whose arc holds the direction. Differences wrap at 16
    // bits, so the arc across angle 0 works too; the speaker angles must go round the circle in
    // order. For stereo at 16384 and 49152, angle 8192 lies 24576 past the second speaker and 8192
    // short of the first, which gives the first 119 and the second 56.
    for (int k = 0; k < n; ++k) {
      const int next = (k + 1) % n;
      const uint32_t dl = (a - s[k]) & 0xFFFF, span = (uint32_t(s[next]) - s[k]) & 0xFFFF;
      if (dl >= span) continue;
      const uint32_t dr = span - dl;
      // Rounded to the nearest step, so halfway gives each side 96.
      row[k] = f(int32_t((127 * dr * 2 + span) / (2 * span)));
      row[next] = f(int32_t((127 * dl * 2 + span) / (2 * span)));
      break;
    }
  }
}

void SNDDRV_channelended(int voice) {
  if (voice < 0 || voice >= gSnd.nvoices) return;
  SndVoice &v = V(voice);
  // The primary speaks for its sample; its channels end together.
  if (v.state == 1 && v.handle != -1) SNDDRV_stopvoice(voice);
}

void SNDDRV_tick() {
  SNDSERVER_lock();
  // While this is raised, SNDSERVER_lock does not abort over a locked surface, so the tick can use
  // calls such as SNDstop. The tick count moves on only after the voices ran, so voices freed by
  // the tick are stamped with the old count.
  ++gSnd.inservice;
  if (gSnd.voicetick) gSnd.voicetick();
  ++gSnd.ticks;
  --gSnd.inservice;
  SNDSERVER_unlock();
}

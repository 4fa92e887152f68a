// The sound library's insides: the shared state, the heap, the voice table,
// the tag reader, the sample forms and the calls an output driver answers.
// Only the library's own modules, its driver and its tests include this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/snd_lib.h"

// ---- fatal errors -----------------------------------------------------------------------

extern const char *SND_errfile;
extern int32_t SND_errline;
[[noreturn]] void iSNDabort(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
#define SND_ABORT(...)      \
  do {                      \
    SND_errfile = __FILE__; \
    SND_errline = __LINE__; \
    iSNDabort(__VA_ARGS__); \
  } while (0)

// ---- the heap ---------------------------------------------------------------------------

// The header sits in the first 24 bytes of the block as offsets from the
// block start, so data starts at block + 24 on every word size.
inline constexpr uint32_t kSndHeapHeader = 24;
void SNDMEMI_init(void *block, uint32_t size);
void *SNDMEMI_alloc(uint32_t size);
// The same, but null when the heap cannot hold it: for what the library can
// do without (a filter, a buffer of a sound it may refuse).
void *SNDMEMI_tryalloc(uint32_t size);
void SNDMEMI_free(void *address);
int32_t SNDMEMI_peakpercent();
void SNDMEMI_clear(void *address, uint32_t length);
// Bytes that one more allocation could have at the end of the data.
uint32_t SNDMEMI_room();

// The library lock without the surface test: the output's service thread
// mixes while the main thread may hold surfaces locked.
void SNDSERVERI_enter();
void SNDSERVERI_leave();

// ---- service clients --------------------------------------------------------------------

using SndClient = void (*)();
void iSNDserveraddclient(SndClient client);
void iSNDserverremoveclient(SndClient client);
void iSNDserverrun();

// ---- system state -----------------------------------------------------------------------

inline constexpr int kSndMaxVoices = 64;

// One voice; a multichannel sample holds one per channel. The driver part
// (rate, length, gains, angle, links) lives here too.
struct SndVoice {
  int32_t handle;
  uint8_t secondaries[3];
  uint16_t patnum;
  uint8_t bankhandle;
  uint8_t state;  // 0 free, 1 playing, 2 group master waiting for its group
  uint8_t priority;
  uint32_t stamp;
  int32_t rampslope, ramptarget, volume;
  int32_t envslope, envlevel, segticks;
  int16_t timbrevol;
  uint8_t finalvol, timbrepan, bend, segments, segment, reserved;
  int8_t panscale;
  uint8_t timbresend, fxlevel, groupmaster, group;
  uint8_t volsteps, pitchsteps, volstep, pitchstep;
  uint8_t primary, pan;
  uint16_t timestretch;
  const uint8_t *envelope, *volcurve, *bendcurve;
  const int8_t *volseq, *pitchseq;
  uint16_t pitchdepth;
  int16_t bendrange;
  int32_t basepitch;
  uint16_t cachedpitch, optpitch, pitch;
  // driver channel
  uint32_t length;
  float gains[4];
  uint16_t rate, angle;
  uint8_t links[4];
  uint8_t channels, kind;
};

struct SndBankHandle {
  uint8_t *image;      // null: free
  uint8_t *base;       // sample data base of a loaded bank
  uint32_t size;       // image bytes (a made bank: its header and entries)
  uint8_t made;
  // A made bank's patches: the image's 32-bit entries cannot reach memory
  // anywhere on a 64-bit machine, so their addresses and sizes live here.
  uint8_t **patches;
  uint32_t *patchsizes;
  uint32_t count;
};

struct SndState {
  SNDSYSOPTS opts;     // what a caller set (clamped)
  SNDSYSOPTS current;  // what the running system uses
  bool optsread = false;
  bool created = false;
  bool aborted = false;
  uint8_t nesting = 0;
  uint8_t inservice = 0;
  uint32_t ticks = 0;
  uint8_t mastervol = 127;
  uint8_t busreturn = 127;
  SndVoice *voices = nullptr;
  int nvoices = 0;
  SndBankHandle *banks = nullptr;
  int nbanks = 0;
  int32_t generation = 0;
  uint8_t groupid = 0;
  uint16_t channelangles[4][4];
  uint8_t pangains[256][4];
  void (*voicetick)() = nullptr;
  void (*bankshutdown)() = nullptr;
  void (*streamshutdown)() = nullptr;
};
extern SndState gSnd;

// ---- voices -----------------------------------------------------------------------------

int32_t SNDVOICEI_alloc(int count, int priority, int32_t *handle);
void SNDVOICEI_free(int voice);
void SNDVOICEI_calcpitch(int voice);
void SNDVOICEI_calcvol(int voice);
void iSNDvoicetick();
int32_t iSNDcentstomult(int32_t cents);
int32_t iSNDcheckplayopts(const SNDPLAYOPTS *opts);
uint32_t iSNDrand();
int32_t iSNDrandrange(int32_t range);
// The voice of a valid handle, or -1.
int iSNDvoiceofhandle(int32_t handle);
// Enters envelope segment s of a voice.
void iSNDentersegment(int voice, int s);
// The pan angle of an options pan, a pan scale and a timbre pan.
uint16_t iSNDpanangle(int pan, int panscale, int timbrepan);
// The cents-to-multiplier step table.
extern const uint8_t kSndCentsTable[256];

// ---- the output driver ------------------------------------------------------------------

// What a mixer channel is started with.
struct SndChannelStart {
  int rep;           // 8, 9, 10, 4, 6
  int looping;
  const uint8_t *data;
  const uint8_t *stretch;
  int32_t length, loopstart, loopend;
  uint32_t databytes;     // bytes the data may be read to
  uint32_t stretchbytes;  // bytes of the time-stretch block
  float volume;
  float gains[4];
  uint16_t timestretch;
  uint16_t rate;
  float fxsend;
  uint32_t pitchstep;  // 16.16
  float lowpass;       // one-pole factor, 1 = none
  int32_t highpass;    // Hz, 0 = none
};

// The calls the library makes of its output: the device and its mixer.
struct SndDriver {
  // 0, or the probe's negative code.
  int32_t (*probecaps)(uint8_t *hw3dbuffers, uint8_t *eax, uint8_t *voicemanager);
  int32_t (*start)();
  void (*stop)();
  // 0, or SND_ERR_NOROOM when the channel cannot be started (its mixer has
  // no room left for it).
  int32_t (*play)(int voice, const SndChannelStart &start);
  void (*stopchannel)(int voice);
  void (*setvol)(int voice, float volume, const float gains[4]);
  void (*setpitch)(int voice, uint32_t step);
  // Sample position of a channel, -1 when it has none.
  int32_t (*position)(int voice);
  // A channel's effect send, 0..1 (null: the output has no effect bus).
  void (*setfxsend)(int voice, float send);
  // The fatal path's stop: the output's threads end and its device closes
  // before the process does, whatever state the library was left in (null:
  // nothing runs on its own).
  void (*halt)();
};
// Null: no output; the probe answers SND_ERR_NOTCREATED.
void SNDDRV_setdriver(const SndDriver *driver);
const SndDriver *SNDDRV_driver();

void SNDDRV_stopvoice(int voice);
void SNDVOICEI_setpan(int voice, uint16_t angle, int16_t elevation);
void SNDVOICEI_setpitch(int voice, uint16_t mult);
void SNDVOICEI_setvol(int voice, int vol);
int32_t SNDDRV_timeleft(int voice);
void SNDDRV_pangains(uint16_t angle, uint8_t gains[4]);
void SNDDRV_buildpantable();
// The driver's mixer says a channel's sample has ended.
void SNDDRV_channelended(int voice);
// One voice tick, run by the driver 100 times per second of mixed sound.
void SNDDRV_tick();

// ---- tags -------------------------------------------------------------------------------

// One item of a tag stream. Reading stops at the end of the given extent.
struct SndTag {
  int tag;  // 252..255 markers, else a tag number
  int32_t value;
  const uint8_t *data;  // the value bytes
  uint32_t length;
};
// Reads the item at *p (below end): 1 and moves *p past it, 0 at the end
// (byte 255), -1 when the item runs past end.
int iSNDgettag(const uint8_t **p, const uint8_t *end, SndTag *tag);

// ---- banks ------------------------------------------------------------------------------

int32_t SNDBANKI_download(int bank);
int32_t SNDBANKI_resolvepatch(uint8_t *patch, uint32_t size, uint8_t *base, uint8_t *lo, uint8_t *hi);
int32_t SNDBANKI_playpatch(int bank, const uint8_t *patch, uint32_t size, SNDPLAYOPTS *opts);
// Checks a bank image or a made bank's patch: 0 when sound, else
// SND_ERR_BADHANDLE.
int32_t SNDBANKI_checkimage(const uint8_t *image, uint32_t size);
int32_t SNDBANKI_checkpatch(const uint8_t *patch, uint32_t size);

// ---- sample forms -----------------------------------------------------------------------

// Representation of a version-0 sample, or -1 for a compression or width
// that none has.
int iSNDgetsamplerep(int compression, int bits);
// The bytes one channel of length samples takes in its representation.
uint64_t iSNDchannelbytes(int rep, uint32_t length);
void SNDDRV_deinterleave(uint8_t *data, uint32_t samples, int rep);
// Splits a stream chunk; the per-channel block size (0: one PCM channel).
int32_t SNDSTRMI_deinterleave(uint8_t *data, uint32_t frames, int channels, int rep);
void SNDDRV_convertsample(const uint8_t *src, int srcrep, int32_t loopstart, int32_t loopend, uint32_t samples,
                          int16_t *dst, int dstrep);
// Decoders into the mixer's floats.
void SNDDEC_pcm16(const uint8_t *src, uint32_t samples, float *out);
void SNDDEC_pcm8(const uint8_t *src, uint32_t samples, float *out);
// Decodes whole 28-sample blocks; prev holds the two previous samples.
void SNDDEC_adpcm(const uint8_t *src, uint32_t blocks, float *out, float prev[2]);

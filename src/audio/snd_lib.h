// The sound library: banks of patches played on voices with envelopes,
// fades, pitch and pan, working in one block of memory the caller hands it.
// Every call returns a signed result: 0 or a positive handle or count is
// success, a negative number one of the codes below. A bad argument or a
// broken state is fatal (iSNDabort); a damaged bank image is not: the adding
// call refuses it with SND_ERR_BADHANDLE and changes nothing.
#pragma once

#include <cstdint>

enum : int32_t {
  SND_ERR_PLATFORM = -1,
  SND_ERR_NOT3D = -7,
  SND_ERR_BADHANDLE = -8,
  SND_ERR_NOROOM = -9,
  SND_ERR_NOTCREATED = -10,
  SND_ERR_QUEUEFULL = -13,
  SND_ERR_DEVICEBUSY = -18,
};

// The options record: capabilities (read only), then the part a caller may
// set before the system is created, then the two hooks.
struct SNDSYSOPTS {
  uint16_t minrate;
  uint16_t maxrate;
  uint8_t minchannels;
  uint8_t maxchannels;
  uint8_t maxvoices;
  uint8_t hw3dbuffers;
  uint8_t eaxsupported;
  uint8_t vmsupported;
  uint8_t reserved0[6];
  // settable part
  uint32_t reserved1;
  uint16_t bankhandles;
  uint16_t mixrate;
  uint8_t reserved2;
  uint8_t serviceperiod;
  uint8_t channels;
  uint8_t voices;
  uint8_t procmixing;
  uint8_t useeax;
  uint8_t useds3d;
  uint8_t surround;
  uint8_t reserved3[9];
  uint8_t quality;
  uint16_t reserved4;
  uint16_t panangles[4][4];
  uint16_t surroundangles[4][4];
  // hooks
  int (*issurfacelocked)();
  void (*report)(const char *text);
};

struct SNDPLAYOPTS {
  int32_t patnum;
  uint8_t bankhandle;
  uint8_t keynum;
  uint8_t velocity;
  uint8_t pan;
  uint8_t vol;
  uint8_t pitchbend;
  uint8_t fxlevel0;
  uint8_t use3d;
  uint16_t pitchmult;
  uint16_t timestretch;
  uint16_t reserved0;
  uint16_t lowpass;
  uint16_t highpass;
  uint16_t reserved1;
  uint16_t azimuth;
  int16_t elevation;
};

// ---- the frame --------------------------------------------------------------------------

// The game's binding: the graphics library's surface-lock test, fatal
// reports through the system library's error hook, and the service clients
// run from a synchronous task. The surface test is passed in because the
// graphics library sits above this one.
int32_t SNDSYS_bindplatform(int (*issurfacelocked)());
int32_t SNDSYS_getopts(SNDSYSOPTS *opts);
int32_t SNDSYS_setopts(const SNDSYSOPTS *opts);
int32_t SNDSYS_create(void *heap, int32_t size);
// The heap's peak use in percent; SND_ERR_NOTCREATED when not created; 0
// after an abort.
int32_t SNDSYS_destroy();
int32_t SNDSYS_calcmemsize();
// The movie player's set-up on the library's own block: -1 for stereo at
// 22050 Hz, else channel (0x4 mono, 0x8 stereo), rate (0x2000 44100 ...
// 0x200 11025) and 3-D (0x20000) bits.
int32_t SNDinit(int32_t mode);
void SNDSERVER_lock();
void SNDSERVER_unlock();

// ---- banks ------------------------------------------------------------------------------

int32_t SNDbankcalcmemsize(int32_t patches);
// An empty bank of that many patch entries in the caller's memory (of
// SNDbankcalcmemsize bytes): its handle, or SND_ERR_NOROOM.
int32_t SNDbankcreate(int32_t patches, void *memory);
// A loaded bank image of size bytes, used in place until it is removed: 8
// when a patch holds a sample, 7 when none does.
int32_t SNDbankadd(int32_t *handle, void *image, uint32_t size);
// One patch image into a bank made by SNDbankcreate: 8, or a negative code.
int32_t SNDbankaddpat(int32_t bank, int32_t *patnum, void *patch, uint32_t size);
// -1 removes every bank; the second value is not used.
int32_t SNDbankremove(int32_t bank, int32_t unused);
int32_t SNDbankremovepat(int32_t bank, int32_t patnum);

// ---- play and controls ------------------------------------------------------------------

int32_t SNDdefaultplayopts(SNDPLAYOPTS *opts);
// A voice handle, or a negative code.
int32_t SNDplay(int32_t bank, int32_t patnum, SNDPLAYOPTS *opts);
int32_t SNDstop(int32_t handle);
int32_t SNDisdone(int32_t handle);
int32_t SNDvol(int32_t handle, int32_t vol);
int32_t SNDpan(int32_t handle, int32_t pan);
int32_t SNDpitchbend(int32_t handle, int32_t bend);
// Moves the volume to target (-1 ends the sound) over ticks service ticks.
int32_t SNDautovol(int32_t handle, int32_t ticks, int32_t target);
int32_t SNDgetvol(int32_t handle);
// Hundredths of a second left; -1024 when no voice can tell.
int32_t SNDtimeleft(int32_t handle);

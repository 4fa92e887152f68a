// The sound library's output driver: a looping ring on the platform's sound
// output (platform/audio_out.h) kept filled ahead of its play position by a
// service thread, which also runs the voice tick 100 times per second of
// mixed sound. The rendering itself is the mixer's, reached through the
// table below; until a mixer is set, a plain one renders 16-bit and 8-bit
// samples and packet streams without filters or effects.
#pragma once

#include <cstdint>

#include "audio/snd_internal.h"

// The mixer as the driver uses it. play/stop/set calls come from the
// library with its lock held; render from the service thread with the lock
// held.
struct SndMixer {
  int32_t (*init)(uint32_t rate, int channels, int voices);
  void (*shutdown)();
  // 0, or SND_ERR_NOROOM when the mixer has no room for the channel.
  int32_t (*play)(int voice, const SndChannelStart &start);
  // A channel fed packet by packet from a packet player's channel.
  int32_t (*playpackets)(int voice, const SndChannelStart &start, int player, int channel);
  void (*stopchannel)(int voice);
  void (*setvol)(int voice, float volume, const float gains[4]);
  void (*setpitch)(int voice, uint32_t step);
  int32_t (*position)(int voice);
  // Adds frames of every channel into out (interleaved at the output's
  // channel count), which the caller has zeroed.
  void (*render)(int16_t *out, uint32_t frames);
  void (*setfxsend)(int voice, float send);
};
void SNDDRV_setmixer(const SndMixer *mixer);
const SndMixer *SNDDRV_mixer();
// The software mixer, the one the output renders with unless a test sets
// another.
const SndMixer &SNDMIX_software();

// Makes this driver the library's output (platform/audio_out.h chooses the
// backend).
void SNDDX_install();
int32_t SNDDX_probecaps(uint8_t *hw3dbuffers, uint8_t *eax, uint8_t *voicemanager);
int32_t SNDDRV_start();
void SNDDRV_stop();
// Starts a voice's channel in packet mode (the packet player's voices).
int32_t SNDDRV_playpackets(int voice, const SndChannelStart &start, int player, int channel);
// No hardware 3-D buffers here: every sample plays through the mixer.
int32_t SNDDX_newslot(int rep, uint16_t rate, uint32_t length, int32_t loopstart, int32_t loopend,
                      const uint8_t *data);
void SNDDX_freeslot(int slot);
int32_t SNDDX_play3d(int slot, int voice, int looping, uint16_t frequency, int volume, int fxlevel, uint16_t angle,
                     int16_t elevation);

// What the service thread works with, for the checks and the benchmarks.
struct SndOutputState {
  uint32_t ring = 0;       // frames
  uint32_t lead = 0;       // frames written ahead of the play position
  uint32_t leadlimit = 0;
  uint32_t written = 0, played = 0;  // running frame counters
  uint32_t writecursor = 0, lastplay = 0;
  int32_t smallestmargin = 0;
  uint32_t passes = 0;     // clean passes since the last underrun
  uint32_t stalls = 0;     // passes in a row without the play position moving
  uint32_t tick = 0;       // voice-tick schedule: tick number,
  uint32_t due = 0;        // frames due so far,
  uint32_t tonext = 0;     // frames to the next tick
  uint32_t ticksrun = 0;   // voice ticks run since the start
};
const SndOutputState &SNDDXI_state();
// Without the thread, passes run only through SNDDXI_pass (set before the
// start).
void SNDDXI_setthreaded(bool threaded);
void SNDDXI_pass();
// The voice-tick schedule's frames to the next tick after tick t with due
// frames so far.
uint32_t SNDDXI_framestotick(uint32_t rate, uint32_t t, uint32_t due);

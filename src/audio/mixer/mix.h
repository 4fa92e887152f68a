// The software mixer: every software voice is a chain of filters pulled
// from its head (decoder, time-stretch, resampler, high-pass, low-pass),
// mixed in float blocks of at most 256 frames, sent through the effect bus
// and written out as 16-bit PCM. An output driver sets it up when it starts,
// plays its channels on it and calls MIX_render for every stretch of sound.
// Everything here runs under the library lock.
#pragma once

#include <cstdint>

inline constexpr int kMixBlock = 256;
inline constexpr int kMixRamp = 32;

// Told when a voice's source has ended (the mixer has already let it go).
using MixEndFn = void (*)(int voice);

// Takes the work areas and voice records from the library heap. Interleaved
// output writes one buffer of channel-interleaved frames. False, with
// nothing taken, when the heap cannot hold them.
bool MIX_init(uint32_t rate, int voices, int channels, bool interleaved, MixEndFn ended);
// Gives every voice and the work areas back to the heap.
void MIX_shutdown();
bool MIX_running();
// Chooses the processor variants and the resampling kernel from the
// processor record and the options (processor mixing, mixing quality).
void MIX_selectcodecs();

// Play types: 1 a bank sample (looping when loop end > 0), 0 a packet
// stream, whose player id and channel travel in length and loopstart.
// bytes bounds the data (a coded form never reads past it); stretchbytes
// bounds the time-stretch block (null: none). factor is the time-stretch
// factor (1.0 none). False when the heap has no room for the voice's
// decoder: the voice is not started. Time-stretch data that is unusable or
// finds no room leaves the voice unstretched.
bool MIX_play(int voice, int rep, int playtype, const uint8_t *data, uint32_t bytes, const uint8_t *stretch,
              uint32_t stretchbytes, int32_t length, int32_t loopstart, int32_t loopend, float volume,
              const float *gains, float factor);
// The voice plays through its time-stretch filter.
bool MIX_isstretched(int voice);
void MIX_stop(int voice);
void MIX_setvol(int voice, float volume, const float *gains);
// 16.16 source frames per output frame, at most 8.0.
void MIX_setpitch(int voice, uint32_t step);
// One-pole low-pass y = (1 - factor) y + factor x; 1 or more removes it.
void MIX_setlowpass(int voice, float factor);
// Butterworth high-pass cut-off in Hz; 0 or below removes it.
void MIX_sethighpass(int voice, int32_t hz);
void MIX_setfxsend(int voice, float send);
// Mixes frames of every voice into outputs: one pointer of interleaved
// frames, or one pointer per output channel.
void MIX_render(int16_t **outputs, uint32_t frames);
// The source decoder's sample position; -1 without one.
int32_t MIX_position(int voice);
// The bytes the running mixer holds on the library heap, and in how many
// blocks.
uint32_t MIX_heapbytes(int *blocks);
// The heap the mixer takes when it starts (work areas and voice records),
// and the most one voice's chain of filters can take (decoder, time-stretch,
// resampler, high-pass and low-pass), descriptors included.
uint32_t MIX_startbytes(int voices, int channels, bool interleaved);
uint32_t MIX_voicebytes();
// The heap the built-in effect bus takes at a mixing rate.
uint32_t MIX_busbytes(uint32_t rate);
// Mixes one block of n <= 256 frames into outputs (one pointer per channel).
void MIX_mixblock(int16_t **outputs, int n);

// ---- the packet source --------------------------------------------------------------------

// What the packet decoders read: the packet player's queue. The stream
// module installs its own; null means no packets ever arrive.
struct MixPacketSource {
  // The next packet of a channel: its data, bytes and frames; false when
  // none is queued.
  bool (*nextpacket)(int32_t player, int channel, const uint8_t **data, uint32_t *bytes, uint32_t *frames);
  void (*consumed)(int32_t player, int channel, uint32_t frames);
  // Frames queued and handed to the mixer but not yet played.
  uint32_t (*framesoutstanding)(int32_t player);
};
void MIX_setpacketsource(const MixPacketSource *source);

// ---- the effect bus -----------------------------------------------------------------------

// Type 0 removes the bus; type 1 reads its effect header at param1; any
// other type uses the built-in header.
int32_t SNDfxinitbus(int32_t bus, int32_t level, int32_t type, intptr_t param1, intptr_t param2);
int32_t SNDfxmasterlevel(int32_t bus, int32_t level);
int32_t SNDfxlevel(int32_t handle, int32_t bus, int32_t level);

// The bus registers its set-up here; the driver runs it after its mixer
// starts (true) and when it stops (false).
using SndStartHook = void (*)(bool started);
void SNDDRV_setstarthook(SndStartHook hook);
void SNDDRV_runstarthook(bool started);

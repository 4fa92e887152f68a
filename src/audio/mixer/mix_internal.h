// The mixer's insides: the filter record every link of a voice's chain
// starts with, the creators of each kind, the kernels the processor variants
// supply, and the effect bus as the mixer drives it. The mixer's own modules
// and its tests include this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/mixer/mix.h"

// A link of a voice's chain. process pulls from next and returns the frames
// it wrote to out (0 when a packet source has nothing yet, -1 at the end);
// scratch is a work buffer of kMixWork floats the link may use.
struct MixFilter {
  MixFilter *next;
  int32_t (*process)(MixFilter *f, int32_t frames, float *out, float *scratch);
  int order;  // low-pass 0, high-pass 1, resampler 2, time-stretch 3, source 4
  // A source's sample position (null for the others).
  int32_t (*position)(const MixFilter *f);
  // Gives back what the filter holds beside its record (null: nothing).
  void (*release)(MixFilter *f);
};

// Floats in each of the two work buffers (18,384 bytes).
inline constexpr int kMixWork = 4596;

// The library heap at 8-byte alignment (the heap itself aligns to 4); null
// when the heap cannot hold size bytes. Every creator below answers null
// then too, having kept nothing.
void *MIXI_alloc(uint32_t size);
void MIXI_free(void *p);
// What MIXI_alloc of size bytes takes of the heap, its descriptor included.
uint32_t MIXI_allocbytes(uint32_t size);

// Every filter comes from the library heap: size bytes, header cleared.
MixFilter *MIXI_newfilter(uint32_t size, int order);
void MIXI_freefilter(MixFilter *f);

// ---- sources ------------------------------------------------------------------------------

// The decoder of a representation, looping or not; null when there is none.
MixFilter *MIXI_newsource(int rep, int playtype, bool looping, const uint8_t *data, uint32_t bytes, int32_t length,
                          int32_t loopstart, int32_t loopend);
// An LPC-coded sample read once (the looping form has no decoder).
MixFilter *MIXI_newlpc(const uint8_t *data, uint32_t bytes, int32_t length);
// A packet decoder of representation rep (8, 9, 10 or 4).
MixFilter *MIXI_newpacket(int rep, int32_t player, int channel);
const MixPacketSource *MIXI_packetsource();
// The most heap a source decoder of any kind takes, and an LPC one.
uint32_t MIXI_sourcebytes();
uint32_t MIXI_lpcsourcebytes();

// ---- filters ------------------------------------------------------------------------------

MixFilter *MIXI_newresampler();
void MIXI_setstep(MixFilter *f, uint32_t step);
MixFilter *MIXI_newlowpass();
void MIXI_setlowfactor(MixFilter *f, float factor);
MixFilter *MIXI_newhighpass();
void MIXI_sethighcutoff(MixFilter *f, float target);
// The high-pass's working cut-off and coefficients b0, b1, b2, a1, a2.
float MIXI_highcutoff(const MixFilter *f, float coef[5]);
// The linear and cubic interpolations between x0 and x1 at fraction t.
float MIXI_linear(float x0, float x1, float t);
float MIXI_cubic(float xm1, float x0, float x1, float x2, float t);
// The heap a resampler, a low-pass and a high-pass take together.
uint32_t MIXI_filterbytes();
// The time-stretch filter over stretch data of bytes, or null when the data
// is none any writer produces or the heap has no room for its buffers;
// factor is limited to 0.5..2.0.
MixFilter *FILTERI_timestretchinit(int32_t player, const uint8_t *stretch, uint32_t bytes, float factor);
int32_t FILTERI_timestretch(MixFilter *f, int32_t frames, float *out, float *scratch);
// The most heap a time-stretch filter takes (the longest segment).
uint32_t FILTERI_timestretchbytes();
// One splice decision: the output frames of the segment (N, N + L or
// 2N - L), the segments it uses (1 or 2), the new error.
struct MixSplice {
  int32_t out, segments;
  float error;
};
MixSplice FILTERI_splice(int32_t n, int32_t l, float r, float error);

// ---- kernels ------------------------------------------------------------------------------

struct MixKernels {
  // out[i] += in[i] * g
  void (*mixadd)(float *out, const float *in, int n, float g);
  void (*pcm16)(const uint8_t *src, uint32_t samples, float *out);
  // 16-bit output with rounding to nearest and clamping; stride in samples.
  void (*toint16)(const float *in, int n, int16_t *out, int stride);
  bool cubic;
  const char *name;
};
extern MixKernels gMixKernels;
// The plain set and, where the processor has it, the SSE set.
const MixKernels &MIXI_plainkernels();
const MixKernels *MIXI_ssekernels();

// ---- the effect bus -----------------------------------------------------------------------

// The send buffer voices add into; null when no bus is installed.
float *MIXI_fxsend();
// Runs the bus over n frames and adds its return to each output channel's
// mix (out[c], channels of them).
void MIXI_fxrun(float *const *mix, int channels, int n, bool sent);
// Blocks the bus actually processed since it was installed (for checks).
uint32_t MIXI_fxworkblocks();
// The delay length for a rate and milliseconds: the first prime at or above
// rate × ms / 1000.
uint32_t MIXI_delaylength(uint32_t rate, uint32_t ms);
// The built-in effect header.
extern const uint8_t kMixBuiltinFx[24];
// The lines of the installed bus, stage by stage (count per stage).
int MIXI_fxlines(uint32_t lengths[], int max);

// The mixing rate the mixer runs at (0 when it does not).
uint32_t MIXI_rate();

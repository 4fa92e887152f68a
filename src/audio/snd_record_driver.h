// An output driver without a device: it keeps every channel as the library
// sets it, moves play positions on as simulated time passes (ending one-shot
// samples, wrapping loops) and runs the voice tick 100 times per simulated
// second, recording each channel's volume, pitch step and angle per tick.
// The checks and benchmarks drive the library through it.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/snd_internal.h"

struct SndRecordChannel {
  bool active = false;
  SndChannelStart start{};
  float volume = 0;
  float gains[4] = {0, 0, 0, 0};
  uint32_t step = 0;  // 16.16 source samples per output frame
  uint64_t position = 0;  // 16.16
};

struct SndRecordTick {
  uint32_t tick;
  int voice;
  int32_t volume;  // 0..127, as the mixer was told
  uint32_t step;
  uint16_t angle;
};

// Installs the driver (or removes it with false); the trace is cleared.
void SNDREC_install(bool on);
// Runs ticks voice ticks of mixed sound at the mixing rate.
void SNDREC_run(int ticks);
const SndRecordChannel &SNDREC_channel(int voice);
// Recording costs time: the benchmarks leave it off.
void SNDREC_settrace(bool on);
std::vector<SndRecordTick> &SNDREC_trace();

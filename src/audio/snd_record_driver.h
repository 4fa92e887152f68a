// An output driver without a device: it plays every channel on the software
// mixer as the library sets it, renders the mixed sound into memory on the
// voice tick's schedule (100 ticks per second of sound) and records each
// channel's volume, pitch step and angle per tick. The checks, the
// benchmarks and the sound renderer drive the library through it.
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
// The rendered sound, frames of interleaved 16-bit samples (one per output
// channel); kept while capture is on (the default).
void SNDREC_setcapture(bool on);
std::vector<int16_t> &SNDREC_output();

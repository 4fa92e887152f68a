/*
 * Stands in for a sound device: it answers the library's output driver calls by passing them to
 * the software mixer and keeping a per-voice record of what was asked. No thread is started here;
 * SNDREC_run moves time on by hand, mixing one tick's sound and then running the library's tick.
 * The output and a trace of the active channels gather in file-level vectors that callers read or
 * empty through references.
 */
#include "audio/snd_record_driver.h"

#include <algorithm>
#include <cmath>

#include "audio/mixer/mix.h"

namespace {

SndRecordChannel gChannels[kSndMaxVoices];
std::vector<SndRecordTick> gTrace;
bool gTraceOn = true;
uint32_t gTick = 0;
std::vector<int16_t> gOutput;
bool gCapture = true;

int32_t Probe(uint8_t *hw3d, uint8_t *eax, uint8_t *vm) {
  *hw3d = *eax = *vm = 0;
  return 0;
}

// The mark is cleared before the library is told, so a position asked for from inside that call is
// already -1.
void Ended(int voice) {
  gChannels[voice].active = false;
  SNDDRV_channelended(voice);
}

// Tick numbers restart and the old output goes, but the trace stays, so entries from two starts
// can carry the same tick numbers.
int32_t Start() {
  for (auto &c : gChannels) c = SndRecordChannel{};
  gTick = 0;
  gOutput.clear();
  const int channels = gSnd.current.channels ? gSnd.current.channels : 2;
  if (!MIX_init(gSnd.current.mixrate ? gSnd.current.mixrate : 22050, gSnd.nvoices, channels,
                channels >= 2 && !gSnd.current.surround, Ended))
    return SND_ERR_NOROOM;
  SNDDRV_runstarthook(true);
  return 0;
}

void Stop() {
  SNDDRV_runstarthook(false);
  MIX_shutdown();
  for (auto &c : gChannels) c.active = false;
}

// The record is wiped first, so a start the mixer refuses leaves the channel inactive. The time
// stretch is 4.12 fixed point: 4096 becomes 1.0, 8192 becomes 2.0.
int32_t Play(int voice, const SndChannelStart &start) {
  SndRecordChannel &c = gChannels[voice];
  c = SndRecordChannel{};
  if (!MIX_play(voice, start.rep, 1, start.data, start.databytes, start.stretch, start.stretchbytes, start.length,
                start.loopstart, start.loopend, start.volume, start.gains, float(start.timestretch) / 4096.0f))
    return SND_ERR_NOROOM;
  c.active = true;
  c.start = start;
  c.volume = start.volume;
  std::copy(start.gains, start.gains + 4, c.gains);
  c.step = start.pitchstep;
  MIX_setpitch(voice, start.pitchstep);
  MIX_setlowpass(voice, start.lowpass);
  MIX_sethighpass(voice, start.highpass);
  MIX_setfxsend(voice, start.fxsend);
  return 0;
}

void StopChannel(int voice) {
  gChannels[voice].active = false;
  MIX_stop(voice);
}

void SetVol(int voice, float volume, const float gains[4]) {
  gChannels[voice].volume = volume;
  std::copy(gains, gains + 4, gChannels[voice].gains);
  MIX_setvol(voice, volume, gains);
}

void SetPitch(int voice, uint32_t step) {
  gChannels[voice].step = step;
  MIX_setpitch(voice, step);
}

int32_t Position(int voice) { return gChannels[voice].active ? MIX_position(voice) : -1; }

void SetFxSend(int voice, float send) { MIX_setfxsend(voice, send); }

constexpr SndDriver kDriver = {Probe, Start, Stop, Play, StopChannel, SetVol, SetPitch, Position, SetFxSend};

// Renders frames of every channel through the mixer.
void Mix(uint32_t frames) {
  const int channels = gSnd.current.channels ? gSnd.current.channels : 2;
  std::vector<int16_t> block(size_t(frames) * size_t(channels));
  if (channels == 2 && !gSnd.current.surround) {
    int16_t *out[1] = {block.data()};
    MIX_render(out, frames);
  } else {
    std::vector<int16_t> planes(block.size());
    // Planar output has room for four channels at most; the planes are then interleaved, so with
    // four channels frame 1 of channel 2 lands at index 6.
    int16_t *out[4] = {};
    for (int c = 0; c < channels; ++c) out[c] = planes.data() + size_t(c) * frames;
    MIX_render(out, frames);
    for (uint32_t i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c) block[size_t(i) * size_t(channels) + size_t(c)] = out[c][i];
  }
  if (gCapture) gOutput.insert(gOutput.end(), block.begin(), block.end());
}

}  // namespace

void SNDREC_install(bool on) {
  SNDDRV_setdriver(on ? &kDriver : nullptr);
  gTrace.clear();
  gOutput.clear();
}

void SNDREC_run(int ticks) {
  const uint32_t rate = gSnd.current.mixrate ? gSnd.current.mixrate : 22050;
  for (int k = 0; k < ticks; ++k) {
    // Taking the difference of two running totals keeps the rounding from adding up: at 22050 Hz
    // the ticks alternate between 220 and 221 frames.
    const uint32_t frames = uint32_t(uint64_t(rate) * (gTick + 1) / 100 - uint64_t(rate) * gTick / 100);
    SNDSERVER_lock();
    Mix(frames);
    SNDSERVER_unlock();
    // Changes made by the tick are heard from the next block on, as this one is already mixed.
    SNDDRV_tick();
    ++gTick;
    if (!gTraceOn) continue;
    for (int i = 0; i < gSnd.nvoices; ++i) {
      const SndRecordChannel &c = gChannels[i];
      if (c.active)
        gTrace.push_back({gTick, i, int32_t(std::lround(c.volume * 127.0f)), c.step, gSnd.voices[i].angle});
    }
  }
}

const SndRecordChannel &SNDREC_channel(int voice) { return gChannels[voice]; }
void SNDREC_settrace(bool on) { gTraceOn = on; }
std::vector<SndRecordTick> &SNDREC_trace() { return gTrace; }
void SNDREC_setcapture(bool on) { gCapture = on; }
std::vector<int16_t> &SNDREC_output() { return gOutput; }

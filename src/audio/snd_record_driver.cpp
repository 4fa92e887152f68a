#include "audio/snd_record_driver.h"

#include <algorithm>
#include <cmath>

namespace {

SndRecordChannel gChannels[kSndMaxVoices];
std::vector<SndRecordTick> gTrace;
bool gTraceOn = true;
uint32_t gTick = 0;

int32_t Probe(uint8_t *hw3d, uint8_t *eax, uint8_t *vm) {
  *hw3d = *eax = *vm = 0;
  return 0;
}

int32_t Start() {
  for (auto &c : gChannels) c = SndRecordChannel{};
  gTick = 0;
  return 0;
}

void Stop() {
  for (auto &c : gChannels) c.active = false;
}

void Play(int voice, const SndChannelStart &start) {
  SndRecordChannel &c = gChannels[voice];
  c = SndRecordChannel{};
  c.active = true;
  c.start = start;
  c.volume = start.volume;
  std::copy(start.gains, start.gains + 4, c.gains);
  c.step = start.pitchstep;
}

void StopChannel(int voice) { gChannels[voice].active = false; }

void SetVol(int voice, float volume, const float gains[4]) {
  gChannels[voice].volume = volume;
  std::copy(gains, gains + 4, gChannels[voice].gains);
}

void SetPitch(int voice, uint32_t step) { gChannels[voice].step = step; }

int32_t Position(int voice) {
  const SndRecordChannel &c = gChannels[voice];
  return c.active ? int32_t(c.position >> 16) : -1;
}

constexpr SndDriver kDriver = {Probe, Start, Stop, Play, StopChannel, SetVol, SetPitch, Position};

// Moves every channel on by frames output frames.
void Mix(uint32_t frames) {
  for (int i = 0; i < kSndMaxVoices; ++i) {
    SndRecordChannel &c = gChannels[i];
    if (!c.active) continue;
    c.position += uint64_t(c.step) * frames;
    const uint64_t length = uint64_t(std::max(c.start.length, 0)) << 16;
    if (c.start.looping) {
      const uint64_t lo = uint64_t(std::max(c.start.loopstart, 0)) << 16;
      const uint64_t hi = (uint64_t(c.start.loopend) + 1) << 16;
      if (hi > lo && c.position >= hi) c.position = lo + (c.position - hi) % (hi - lo);
    } else if (c.position >= length) {
      c.active = false;
      SNDDRV_channelended(i);
    }
  }
}

}  // namespace

void SNDREC_install(bool on) {
  SNDDRV_setdriver(on ? &kDriver : nullptr);
  gTrace.clear();
}

void SNDREC_run(int ticks) {
  const uint32_t rate = gSnd.current.mixrate ? gSnd.current.mixrate : 22050;
  for (int k = 0; k < ticks; ++k) {
    const uint32_t frames = uint32_t(uint64_t(rate) * (gTick + 1) / 100 - uint64_t(rate) * gTick / 100);
    SNDSERVER_lock();
    Mix(frames);
    SNDSERVER_unlock();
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

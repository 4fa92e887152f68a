#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "audio/mixer/mix.h"
#include "audio/output/snd_output.h"
#include "platform/audio_out.h"
#include "sys/cora/cora_thread.h"

namespace {

constexpr int32_t kTimeCritical = 15;
constexpr uint32_t kStallPasses = 100;
constexpr uint32_t kQuietPasses = 3000;

const SndMixer *gMixer = nullptr;
SndOutputState gOut;
uint64_t gPlayedAt = 0;  // the player's frames at the last pass
bool gStarted = false;
bool gThreaded = true;
int gChannels = 2;
uint32_t gRate = 22050;
uint32_t gMixCalls = 0;

THREADREC gThread{};
std::atomic<bool> gRun{false};
std::atomic<bool> gAlive{false};
uint32_t gServiceThreadId = 0;

uint32_t Trunc16(uint64_t v) { return uint32_t(v & ~uint64_t(15)); }

const SndMixer &Mixer() { return gMixer ? *gMixer : SNDMIX_software(); }

// ---- the library's driver table -----------------------------------------------------------

int32_t Play(int voice, const SndChannelStart &start) { return Mixer().play(voice, start); }
void StopChannel(int voice) { Mixer().stopchannel(voice); }
void SetVol(int voice, float volume, const float gains[4]) { Mixer().setvol(voice, volume, gains); }
void SetPitch(int voice, uint32_t step) { Mixer().setpitch(voice, step); }
int32_t Position(int voice) { return Mixer().position(voice); }
void SetFxSend(int voice, float send) { Mixer().setfxsend(voice, send); }

void Halt();

constexpr SndDriver kDriver = {SNDDX_probecaps, SNDDRV_start, SNDDRV_stop, Play,     StopChannel,
                               SetVol,          SetPitch,     Position,    SetFxSend, Halt};

// ---- mixing -------------------------------------------------------------------------------

void RunVoiceTick() {
  ++gSnd.inservice;
  if (gSnd.voicetick) gSnd.voicetick();
  ++gSnd.ticks;
  --gSnd.inservice;
  ++gOut.ticksrun;
  if (++gOut.tick > 30000) {
    gOut.tick = 1;
    gOut.due = 0;
  }
  gOut.tonext = SNDDXI_framestotick(gRate, gOut.tick, gOut.due);
  gOut.due += gOut.tonext;
}

// Mixes frames into the ring from frame offset at, ticking the voices on
// their schedule between renders.
void MixInto(uint32_t at, uint32_t frames) {
  // The mixer renders into a buffer of this thread's own; the ring takes the
  // result whole, as the player's thread reads it.
  thread_local std::vector<int16_t> mixed;
  mixed.assign(size_t(frames) * gChannels, 0);
  int16_t *out = mixed.data();
  const uint32_t total = frames;
  while (frames > 0) {
    if (gOut.tonext == 0) {
      RunVoiceTick();
      continue;
    }
    const uint32_t n = std::min(frames, gOut.tonext);
    Mixer().render(out, n);
    out += size_t(n) * gChannels;
    frames -= n;
    gOut.tonext -= n;
  }
  AUDIO_ringwrite(at, mixed.data(), total);
  ++gMixCalls;
}

// Counts clean passes and lowers the lead after many; a play position that
// overtook the writer raises it by the distance. Written and played count
// frames from the same start, so their difference is the sound still ahead
// of the player.
void AdaptLead(uint32_t pos) {
  if (gOut.written > (17u << 24)) {
    gOut.written -= 1u << 28;
    gOut.played -= 1u << 28;
  }
  int64_t margin = int64_t(gOut.written) - int64_t(gOut.played);
  if (margin >= gOut.ring) {
    gOut.written -= gOut.ring;
    margin -= gOut.ring;
  }
  if (margin >= 0) {
    ++gOut.passes;
    gOut.smallestmargin = std::min<int32_t>(gOut.smallestmargin, int32_t(margin));
    if (gOut.passes >= kQuietPasses && gOut.passes % 10 == 0) {
      if (gOut.smallestmargin > 16 && gOut.lead > 16) gOut.lead -= 16;
      gOut.smallestmargin = int32_t(gOut.ring);
    }
    return;
  }
  if (gOut.written > 0) {
    const uint64_t raised = (uint64_t(gOut.lead) + uint64_t(-margin) + 15) & ~uint64_t(15);
    gOut.lead = uint32_t(std::min<uint64_t>(raised, gOut.leadlimit));
    gOut.passes = 0;
    gOut.smallestmargin = int32_t(gOut.ring);
  }
  // What the player passed is gone: writing starts again just ahead of the
  // player. The position read is rounded down to 16 frames and the player
  // may be up to 15 beyond it: writing from it would lose those frames of
  // the sound, so it starts at the next step (silence until then).
  const uint32_t ahead = gOut.written > 0 ? 16 : 0;
  gOut.writecursor = (pos + ahead) % gOut.ring;
  gOut.written = gOut.played + ahead;
}

void Pass() {
  if (gOut.stalls > kStallPasses) {
    AUDIO_restore();
    gOut.stalls = 0;
    return;
  }
  const uint32_t ring = gOut.ring;
  // The frames played since the last pass, laps of the ring included: a
  // pass held up for longer than the ring lasts sees the underrun it is.
  const uint64_t playedNow = AUDIO_playedframes() & ~uint64_t(15);
  const uint32_t pos = uint32_t(playedNow % ring);
  const uint32_t moved = uint32_t(std::min<uint64_t>(playedNow - std::min(gPlayedAt, playedNow), 4ull * ring));
  gPlayedAt = playedNow;
  gOut.played += moved;
  gOut.stalls = moved == 0 ? gOut.stalls + 1 : 0;
  // What was just played is cleared: should the player ever overtake the
  // writer it hears a gap, not sound from the ring's last lap.
  if (moved > 0 && moved < ring) {
    const uint32_t first = std::min(moved, ring - gOut.lastplay);
    AUDIO_ringwrite(gOut.lastplay, nullptr, first);
    if (moved > first) AUDIO_ringwrite(0, nullptr, moved - first);
  }
  gOut.lastplay = pos;

  AdaptLead(pos);
  uint32_t target = 0, region = 0;
  for (;;) {
    target = (pos + gOut.lead) % ring;
    region = (target + ring - gOut.writecursor) % ring;
    if (region < ring - 16 || gOut.lead >= gOut.leadlimit) break;
    gOut.lead += 16;
  }
  if (region >= ring - 16) region = 0;
  const uint32_t first = std::min(region, ring - gOut.writecursor);
  gOut.written += region;
  if (first) MixInto(gOut.writecursor, first);
  if (region > first) MixInto(0, region - first);
  gOut.writecursor = (gOut.writecursor + region) % ring;
}

void ServiceLoop() {
  gServiceThreadId = THREAD_currentid();
  gAlive.store(true);
  while (gRun.load()) {
    SNDSERVERI_enter();
    // A stop asked for while this pass waited for the lock (a fatal report
    // leaves the library as it broke) mixes nothing more.
    if (gRun.load()) Pass();
    SNDSERVERI_leave();
    AUDIO_writerpause(gSnd.current.serviceperiod ? gSnd.current.serviceperiod : 10);
  }
  gAlive.store(false);
}

// Ends the service thread and closes the output, touching nothing of the
// library: it runs on the fatal path, from whatever thread failed.
void Halt() {
  if (!gStarted) return;
  if (gRun.load()) {
    gRun.store(false);
    if (THREAD_currentid() != gServiceThreadId)
      while (gAlive.load()) AUDIO_writerpause(1);
  }
  AUDIO_close();
}

}  // namespace

void SNDDRV_setmixer(const SndMixer *mixer) { gMixer = mixer; }
const SndMixer *SNDDRV_mixer() { return gMixer; }

void SNDDX_install() { SNDDRV_setdriver(&kDriver); }

int32_t SNDDX_probecaps(uint8_t *hw3dbuffers, uint8_t *eax, uint8_t *voicemanager) {
  *hw3dbuffers = *eax = *voicemanager = 0;
  return AUDIO_probe();
}

int32_t SNDDRV_start() {
  if (gStarted) return 0;
  gRate = gSnd.current.mixrate ? gSnd.current.mixrate : 22050;
  gChannels = std::clamp<int>(gSnd.current.channels, 1, 2);
  for (int i = 0; i < gSnd.nvoices; ++i) std::memset(gSnd.voices[i].links, 255, 4);
  if (Mixer().init(gRate, gChannels, gSnd.nvoices) < 0) return SND_ERR_PLATFORM;
  gOut = SndOutputState{};
  gPlayedAt = 0;
  gOut.lead = Trunc16(uint64_t(gRate) * 20 / 1000);
  gOut.ring = Trunc16(uint64_t(gRate) * 400 / 1000);
  gOut.leadlimit = Trunc16(uint64_t(gOut.ring) * 8 / 10);
  gOut.smallestmargin = int32_t(gOut.ring);
  gOut.tick = 1;
  gOut.tonext = SNDDXI_framestotick(gRate, 1, 0);
  gOut.due = gOut.tonext;
  gMixCalls = 0;
  const int32_t opened = AUDIO_open(gRate, gChannels, gOut.ring);
  if (opened < 0) {
    Mixer().shutdown();
    return opened;
  }
  gStarted = true;
  SNDDRV_runstarthook(true);
  if (gThreaded) {
    gRun.store(true);
    if (!THREAD_create(ServiceLoop, 0, kTimeCritical, 0, &gThread)) {
      gRun.store(false);
      SNDDRV_stop();
      return SND_ERR_PLATFORM;
    }
  }
  return 0;
}

void SNDDRV_stop() {
  if (!gStarted) return;
  SNDDRV_runstarthook(false);
  if (gRun.load()) {
    gRun.store(false);
    // A fatal error on the service thread ends the process from there: it
    // cannot wait for itself.
    if (THREAD_currentid() != gServiceThreadId)
      while (gAlive.load()) AUDIO_writerpause(1);
  }
  AUDIO_close();
  Mixer().shutdown();
  gStarted = false;
}

int32_t SNDDRV_playpackets(int voice, const SndChannelStart &start, int player, int channel) {
  return Mixer().playpackets(voice, start, player, channel);
}

int32_t SNDDX_newslot(int, uint16_t, uint32_t, int32_t, int32_t, const uint8_t *) { return 0; }
void SNDDX_freeslot(int) {}
int32_t SNDDX_play3d(int, int, int, uint16_t, int, int, uint16_t, int16_t) { return -1; }


const SndOutputState &SNDDXI_state() { return gOut; }
void SNDDXI_setthreaded(bool threaded) { gThreaded = threaded; }

void SNDDXI_pass() {
  if (!gStarted) return;
  SNDSERVERI_enter();
  Pass();
  SNDSERVERI_leave();
}

uint32_t SNDDXI_framestotick(uint32_t rate, uint32_t t, uint32_t due) {
  const uint64_t at = uint64_t(rate) * t / 100;
  return at > due ? Trunc16(at - due) : 0;
}

// The per-frame sound service with the game's sets made and a scene and the
// wind playing (about 120 live objects, a score of them on voices), beside
// the 16.7-ms frame it runs in: its share of the frame is the figure. And
// the load and first play of a short ADPCM clip (2 KB of blocks) from a
// bank image in memory, beside SDL_mixer loading and playing the same clip
// as a 16-bit WAV from memory (SDL_mixer has no decoder for our blocks).
#include <SDL.h>
#if QRL_BENCH_SDL_MIXER
#include <SDL_mixer.h>
#endif
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/ambience.h"
#include "audio/game_sounds.h"
#include "audio/snd_lib.h"
#include "audio/snd_record_driver.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "sounds/bank_writer.h"

namespace {

constexpr double kFrameNs = 1e9 / 60.0;

void BM_ServiceSoundsFrame(benchmark::State &state) {
  SNDREC_install(true);
  SNDREC_settrace(false);
  JW_GetAppFolderSpec(&gProgramFolderSpec);
  SetAppActive();
  gGolfPrefs.SetGameSounds(1);
  gGolfPrefs.SetMenuSounds(1);
  SoundStartup();
  if (!gSoundRunning) {
    SNDREC_install(false);
    return state.SkipWithError("the sound system did not start");
  }
  StartRangeAmbience();
  CreateGameSounds();
  ApplyAmbientMix(2);
  if (WindLoop()) WindLoop()->Play();
  int objects = 0, playing = 0;
  for (SoundObject *o = gSoundObjectList; o; o = o->NextInList()) {
    ++objects;
    playing += o->VoiceA() != -1;
  }
  if (objects < 100 || playing < 2 || !RangeAmbienceOn()) state.SkipWithError("the sets did not start");
  int64_t frames = 0;
  for (auto _ : state) {
    gFrameTick += 17;
    ServiceSounds(1);
    // The library mixes two ticks a frame, outside the figure.
    if (++frames % 64 == 0) {
      state.PauseTiming();
      SNDREC_run(2 * 64);
      state.ResumeTiming();
    }
  }
  state.counters["objects"] = objects;
  state.counters["frame_ns"] = kFrameNs;
  StopAmbienceAndMusic();
  ReleaseSoundSets();
  SoundShutdown();
  SNDREC_install(false);
}
BENCHMARK(BM_ServiceSoundsFrame);

// ---- load and first play ----------------------------------------------------------------

// 2,040 bytes of blocks: 136 blocks of 28 samples, a falling 700-Hz tone.
constexpr int kClipBlocks = 136;
constexpr int kClipSamples = kClipBlocks * 28;

std::vector<int16_t> ClipTone() {
  std::vector<int16_t> pcm(kClipSamples);
  for (int i = 0; i < kClipSamples; ++i)
    pcm[size_t(i)] = int16_t(9000.0 * (1.0 - double(i) / kClipSamples) * std::sin(2 * M_PI * 700.0 * i / 22050));
  return pcm;
}

std::vector<uint8_t> ClipBank() {
  const std::vector<int16_t> pcm = ClipTone();
  BankAssembler a;
  const int blob = a.Blob(AdpcmEncode(pcm.data(), pcm.size()));
  a.BeginPatch();
  a.Marker(253);
  a.Param(128, 1);
  a.Param(160, 10);
  a.Param(130, 1);
  a.Param(132, 22050);
  a.Param(133, kClipSamples);
  a.Offset(136, blob);
  a.EndPatch();
  return a.Bank(1);
}

std::vector<uint8_t> ClipWav() {
  const std::vector<int16_t> pcm = ClipTone();
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto tag = [&](const char *t) { b.insert(b.end(), t, t + 4); };
  tag("RIFF");
  put(36 + 2 * kClipSamples, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(22050, 4);
  put(44100, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(2 * kClipSamples, 4);
  for (const int16_t v : pcm) put(uint16_t(v), 2);
  return b;
}

void BM_LoadAndPlayAdpcmClip(benchmark::State &state) {
  SNDREC_install(true);
  SNDREC_settrace(false);
  std::vector<uint8_t> heap(256000);
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.voices = 24;
  o.mixrate = 22050;
  o.channels = 2;
  SNDSYS_setopts(&o);
  if (SNDSYS_create(heap.data(), int32_t(heap.size())) != 0) {
    SNDREC_install(false);
    return state.SkipWithError("the sound library did not start");
  }
  const std::vector<uint8_t> bank = ClipBank();
  std::vector<uint8_t> loaded(bank.size());
  SNDPLAYOPTS opts;
  SNDdefaultplayopts(&opts);
  for (auto _ : state) {
    // A load copies the file's bytes into memory the bank then keeps.
    loaded.assign(bank.begin(), bank.end());
    int32_t handle = -1;
    if (SNDbankadd(&handle, loaded.data(), uint32_t(loaded.size())) < 0) return state.SkipWithError("the bank was refused");
    const int32_t voice = SNDplay(handle, 0, &opts);
    benchmark::DoNotOptimize(voice);
    if (voice < 0) return state.SkipWithError("the clip did not play");
    state.PauseTiming();
    SNDstop(voice);
    SNDbankremove(handle, 0);
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(bank.size());
  SNDSYS_destroy();
  SNDREC_install(false);
}
BENCHMARK(BM_LoadAndPlayAdpcmClip);

#if QRL_BENCH_SDL_MIXER
void BM_LoadAndPlayAdpcmClip_PeerSdlMixer(benchmark::State &state) {
  // No device is heard: SDL's dummy driver unless the caller chose one.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return state.SkipWithError(SDL_GetError());
  if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 256) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return state.SkipWithError(Mix_GetError());
  }
  Mix_AllocateChannels(24);
  const std::vector<uint8_t> wav = ClipWav();
  for (auto _ : state) {
    Mix_Chunk *chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    if (!chunk) return state.SkipWithError(Mix_GetError());
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    benchmark::DoNotOptimize(channel);
    if (channel < 0) return state.SkipWithError(Mix_GetError());
    state.PauseTiming();
    Mix_HaltChannel(channel);
    Mix_FreeChunk(chunk);
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(wav.size());
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
#else
void BM_LoadAndPlayAdpcmClip_PeerSdlMixer(benchmark::State &state) {
  state.SkipWithError("SDL_mixer was not found when the benchmarks were configured: install libsdl2-mixer-dev "
                      "(scripts/setup.sh does) and configure again");
}
#endif
BENCHMARK(BM_LoadAndPlayAdpcmClip_PeerSdlMixer);

}  // namespace

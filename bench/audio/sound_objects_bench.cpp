// The per-frame sound service with the game's sets made and a scene and the
// wind playing (about 120 live objects, a score of them on voices), beside
// the 16.7-ms frame it runs in: its share of the frame is the figure.
#include <benchmark/benchmark.h>

#include "audio/ambience.h"
#include "audio/game_sounds.h"
#include "audio/snd_record_driver.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"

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

}  // namespace

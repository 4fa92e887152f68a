// A running sound system as the game starts it, over the recording driver,
// with the sounds the data tool writes in the program folder, the game's
// preferences on and the frame clock far from 0.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "audio/ambience.h"
#include "audio/game_sounds.h"
#include "audio/snd_internal.h"
#include "audio/snd_lib.h"
#include "audio/snd_record_driver.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "sys/util/rand.h"

class SoundSets : public ::testing::Test {
 protected:
  // Close enough to the wrap that long runs cross it.
  static constexpr uint32_t kClockStart = 0xFFFFF000u;

  void SetUp() override {
    SNDREC_install(true);
    SNDREC_settrace(false);
    ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
    SetAppActive();
    gGolfPrefs.SetGameSounds(1);
    gGolfPrefs.SetMenuSounds(1);
    gFrameTick = kClockStart;
    SetSoundRandomCursor(17, 201);
    gSoundGameLink = {};
    SoundStartup();
    ASSERT_EQ(gSoundRunning, 1);
  }
  void TearDown() override {
    StopAmbienceAndMusic();
    ReleaseSoundSets();
    SoundShutdown();
    SNDREC_install(false);
    gSoundGameLink = {};
    gSnd.optsread = false;  // the library's own checks start from its defaults
  }

  // n frames of 10 ms: the library mixes one tick, then the service runs.
  static void Frames(int n, int32_t allowStart = 1) {
    for (int i = 0; i < n; ++i) {
      gFrameTick += 10;
      SNDREC_run(1);
      ServiceSounds(allowStart);
    }
  }
};

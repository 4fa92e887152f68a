// The driving range's ambience as the player hears it: started on the test
// clock from a fixed random cursor and rendered by the output driver and
// its mixer on the null backend, stepped 10 ms at a time. Two renders give
// the same samples, the render matches its reviewed reference
// (tests/audio/ref/range_ambience.wav: the first 6 s, every 4 frames
// averaged into one, so 5,512 Hz stereo) within 1 % of the reference's level,
// each layer starts at the tick it was scheduled for, and the two cleats
// cross the field in opposite directions. QRL_UPDATE_REFERENCES=1 writes
// the reference anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "audio/ambience.h"
#include "audio/game_sounds.h"
#include "audio/output/snd_output.h"
#include "audio/snd_internal.h"
#include "audio/snd_lib.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "platform/audio_out.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_file.h"
#include "wav_file.h"

namespace {

constexpr int kLayers = 21;
constexpr int kSeconds = 6;

struct Render {
  std::vector<int16_t> samples;  // interleaved stereo, 22,050 Hz
  // Per layer: the tick it was due at the start (or after the cleats were
  // brought forward) and the tick its voice was first heard, 0 for none.
  std::vector<uint32_t> due, started;
  uint32_t begin = 0;  // the scene's frame tick at its start
  std::vector<int32_t> cleatsPan[2];  // each cleats' pan while it plays
};

uint32_t gNow = 0;

class RangeRender : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *program = std::getenv("QRL_PROGRAM_DIR");
    if (!program) GTEST_SKIP() << "QRL_PROGRAM_DIR names no program folder";
    clock_.now = [] { return gNow; };
    clock_.sleep = [](uint32_t ms) { gNow += ms; };
    PLAT_SetTestClock(&clock_);
    ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
    SetAppActive();
    gGolfPrefs.SetGameSounds(1);
    gGolfPrefs.SetMenuSounds(1);
  }
  void TearDown() override { PLAT_SetTestClock(nullptr); }

  // One render from a fresh start of the sound system.
  static Render RenderRange() {
    Render r;
    AUDIO_use(AudioBackend::kNull);
    AUDIO_nullsetstepped(true);
    SNDDX_install();
    SNDDXI_setthreaded(false);
    gNow = 0xFFFF0000u;  // far from 0: the run crosses the clock's wrap
    gFrameTick = gNow;
    SetSoundRandomCursor(17, 201);
    gSoundGameLink = {};
    SoundStartup();
    EXPECT_EQ(gSoundRunning, 1);
    AUDIO_takecapture();
    StartRangeAmbience();
    EXPECT_TRUE(RangeAmbienceOn());
    // The cleats recur every 100 s or so: brought forward, both are heard.
    RangeLayer(19)->SetRepeatInterval(1500);
    RangeLayer(20)->SetRepeatInterval(1500);
    r.begin = gFrameTick;
    for (int i = 0; i < kLayers; ++i) r.due.push_back(RangeLayer(i)->NextEventTick());
    r.started.assign(kLayers, 0);
    uint32_t frames = 0;
    bool crossed[2] = {false, false};
    for (int tick = 1; tick <= kSeconds * 100; ++tick) {
      gNow += 10;
      gFrameTick += 10;
      // 22,050 frames a second in steps of 220 and 221.
      const uint32_t upto = uint32_t(uint64_t(tick) * 22050 / 100);
      AUDIO_nullstep(upto - frames);
      frames = upto;
      SNDDXI_pass();
      ServiceSounds(1);
      for (int i = 0; i < kLayers; ++i) {
        SoundObject *o = RangeLayer(i);
        if (!r.started[size_t(i)] && o->VoiceA() != -1) r.started[size_t(i)] = gFrameTick;
      }
      // Where each cleats stands in its first crossing: its two voices'
      // pans weighed by their levels, one fading out as the other comes in.
      for (int k = 0; k < 2; ++k) {
        SoundObject *c = RangeLayer(19 + k);
        const bool on = c->VoiceA() != -1 && c->VoiceB() != -1 && SNDisdone(c->VoiceA()) == 0;
        if (!on) {
          crossed[k] |= !r.cleatsPan[k].empty();
          continue;
        }
        if (crossed[k]) continue;
        const int32_t a = std::max(SNDgetvol(c->VoiceA()), 0), b = std::max(SNDgetvol(c->VoiceB()), 0);
        if (a + b > 0) r.cleatsPan[k].push_back((a * c->PanFirst() + b * c->PanSecond()) / (a + b));
      }
    }
    r.samples = AUDIO_takecapture();
    StopAmbienceAndMusic();
    ReleaseSoundSets();
    SoundShutdown();
    SNDDXI_setthreaded(true);
    SNDDRV_setdriver(nullptr);
    AUDIO_use(AudioBackend::kNone);
    gSnd.optsread = false;
    return r;
  }

  PlatTestClock clock_;
};

// Every 4 frames averaged into one.
std::vector<int16_t> Quarter(const std::vector<int16_t> &stereo, size_t frames) {
  std::vector<int16_t> out;
  for (size_t f = 0; f + 4 <= frames && 2 * (f + 4) <= stereo.size(); f += 4)
    for (size_t c = 0; c < 2; ++c) {
      int32_t sum = 0;
      for (size_t k = 0; k < 4; ++k) sum += stereo[2 * (f + k) + c];
      out.push_back(int16_t(sum / 4));
    }
  return out;
}

TEST_F(RangeRender, TheRangeSoundsAsReviewedItsLayersOnTimeAndTheCleatsCrossing) {
  const Render a = RenderRange();
  const Render b = RenderRange();
  ASSERT_GE(a.samples.size(), size_t(kSeconds) * 22050 * 2 - 2 * 448);
  EXPECT_TRUE(a.samples == b.samples) << "two renders from the same cursor and clock differ";

  const std::vector<int16_t> quarter = Quarter(a.samples, size_t(kSeconds) * 22050);
  const std::filesystem::path ref =
      std::filesystem::path(QRL_SOURCE_DIR) / "tests" / "audio" / "ref" / "range_ambience.wav";
  if (std::getenv("QRL_UPDATE_REFERENCES")) WriteWavFile(ref, {2, 22050 / 4, quarter});
  const WavData reference = ReadWavFile(ref);
  ASSERT_EQ(reference.channels, 2);
  ASSERT_EQ(reference.rate, 22050u / 4);
  ASSERT_EQ(reference.samples.size(), quarter.size());
  double diff = 0, level = 0;
  for (size_t i = 0; i < quarter.size(); ++i) {
    const double d = double(quarter[i]) - reference.samples[i];
    diff += d * d;
    level += double(reference.samples[i]) * reference.samples[i];
  }
  ASSERT_GT(level, 0.0) << "the reference is silent";
  EXPECT_LT(std::sqrt(diff / level), 0.01);
  // The base loop glides up from silence: the first tenth of a second is
  // quieter than the last second.
  auto rms = [&](size_t from, size_t to) {
    double s = 0;
    for (size_t i = 2 * from; i < 2 * to; ++i) s += double(a.samples[i]) * a.samples[i];
    return std::sqrt(s / double(2 * (to - from)));
  };
  EXPECT_LT(rms(0, 2205), rms(5 * 22050, 6 * 22050));

  // Each layer due within the render starts on the frame its tick comes
  // (one due in the scene's head start, on the first).
  int heard = 0;
  for (int i = 0; i < kLayers; ++i) {
    const auto due = int32_t(a.due[size_t(i)] - a.begin);
    if (due >= kSeconds * 1000 - 20) continue;
    ++heard;
    ASSERT_NE(a.started[size_t(i)], 0u) << "layer " << i << " due at " << due << " ms never started";
    const auto at = int32_t(a.started[size_t(i)] - a.begin);
    EXPECT_GE(at, std::max(due, 10)) << "layer " << i;
    EXPECT_LE(at, std::max(due, 10) + 10) << "layer " << i;
  }
  EXPECT_GE(heard, 2) << "the cleats at least";

  // One cleats sweeps left to right, the other right to left.
  for (int k = 0; k < 2; ++k) {
    const std::vector<int32_t> &p = a.cleatsPan[k];
    ASSERT_GE(p.size(), 10u) << "cleats " << k;
    if (k == 0) {
      EXPECT_GT(p.back(), p.front() + 40);
    } else {
      EXPECT_LT(p.back() + 40, p.front());
    }
  }
}

}  // namespace

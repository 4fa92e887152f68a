// The output driver: the ring and its lead, the voice-tick schedule, stalls
// and underruns, and pan and pitch as they are heard.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/platform.h"

#include "snd_output_fixture.h"

namespace {

using SndOutput = SndOutputTest;

TEST_F(SndOutput, RingLeadAndLimitAt22050) {
  const SndOutputState &s = SNDDXI_state();
  EXPECT_EQ(s.ring, 8816u);
  EXPECT_EQ(s.lead, 432u);
  EXPECT_EQ(s.leadlimit, 7040u);
}

TEST_F(SndOutput, VoiceTicksAre208Or224FramesApartAHundredASecond) {
  uint32_t due = 0, t = 1;
  for (; t <= 1000; ++t) {
    const uint32_t gap = SNDDXI_framestotick(22050, t, due);
    ASSERT_TRUE(gap == 208 || gap == 224) << "tick " << t << ": " << gap;
    due += gap;
  }
  // Ten seconds of ticks end within one step of ten seconds of sound.
  EXPECT_LE(220500 - due, 16u);
  // The running driver ticks on the same schedule as it writes.
  Play(2.0);
  const SndOutputState &s = SNDDXI_state();
  const uint64_t written = uint64_t(s.written);
  // The tick due at the end of what was written runs when the next part is
  // mixed.
  EXPECT_NEAR(double(s.ticksrun), double(written) * 100.0 / 22050.0, 2.0);
  EXPECT_GE(s.ticksrun, 200u);
}

TEST_F(SndOutput, APositionStuckForOverAHundredPassesIsRestored) {
  Step(224);
  AUDIO_nullstall(1000);
  for (int i = 0; i < 101; ++i) Step(224);
  EXPECT_EQ(AUDIO_restores(), 0u) << "101 stalled passes, the restore comes on the next";
  Step(224);
  EXPECT_EQ(AUDIO_restores(), 1u);
  // The position moves again after the restore, and the ring is filled.
  Step(224);
  Step(224);
  EXPECT_EQ(SNDDXI_state().stalls, 0u);
}

TEST_F(SndOutput, AnUnderrunRaisesTheLeadByTheMarginUpToTheLimit) {
  Step(224);
  Step(224);
  const uint32_t before = SNDDXI_state().lead;
  // The player runs about 300 frames past what was written (positions count
  // in steps of 16).
  Step(before + 300);
  const uint32_t raised = SNDDXI_state().lead;
  EXPECT_GE(raised, before + 300 - 16);
  EXPECT_LE(raised, before + 300 + 16);
  EXPECT_EQ(raised % 16, 0u);
  EXPECT_EQ(SNDDXI_state().passes, 0u);
  // Far past: the lead stops at its limit.
  for (int i = 0; i < 3; ++i) Step(8000);
  EXPECT_EQ(SNDDXI_state().lead, 7040u);
}

TEST_F(SndOutput, AnUnderrunLosesNoFrameOfTheSound) {
  const int32_t bank = ConstantBank(4000, 8000);
  SNDPLAYOPTS o;
  SNDdefaultplayopts(&o);
  ASSERT_GE(SNDplay(bank, 0, &o), 0);
  std::vector<int16_t> heard;
  auto take = [&] {
    const std::vector<int16_t> got = AUDIO_takecapture();
    heard.insert(heard.end(), got.begin(), got.end());
  };
  Step(224);
  Step(224);
  take();
  // The player runs past the writer to a frame off the 16-frame steps the
  // driver reads positions in.
  Step(SNDDXI_state().lead + 300 + 7);
  EXPECT_EQ(SNDDXI_state().passes, 0u) << "an underrun";
  for (int i = 0; i < 40; ++i) {
    Step(224);
    take();
  }
  // The sample's every frame is heard once, at the middle of the pan; the
  // underrun only put silence between them.
  const auto sounding = std::count_if(heard.begin(), heard.end(), [](int16_t v) { return v > 4000; });
  EXPECT_EQ(sounding / 2, 4000);
}

TEST_F(SndOutput, APassHeldUpForMoreThanTheRingHearsSilenceNotOldSound) {
  const int32_t bank = ConstantBank(12000, 8000);
  SNDPLAYOPTS o;
  SNDdefaultplayopts(&o);
  ASSERT_GE(SNDplay(bank, 0, &o), 0);
  std::vector<int16_t> heard;
  auto take = [&] {
    const std::vector<int16_t> got = AUDIO_takecapture();
    heard.insert(heard.end(), got.begin(), got.end());
  };
  Step(224);
  Step(224);
  // The player goes round the whole ring and more with no pass between.
  AUDIO_nullstep(SNDDXI_state().ring + 1000);
  SNDDXI_pass();
  EXPECT_EQ(SNDDXI_state().passes, 0u) << "the lap is an underrun";
  take();
  for (int i = 0; i < 80; ++i) {
    Step(224);
    take();
  }
  // Every frame of the sample once: what was written before the lap, then
  // silence, then the rest; nothing of the lap before is heard again.
  const auto sounding = std::count_if(heard.begin(), heard.end(), [](int16_t v) { return v > 4000; });
  EXPECT_EQ(sounding / 2, 12000);
}

TEST_F(SndOutput, ThreeThousandCleanPassesLowerTheLeadBy16) {
  // The first pass starts the ring at the player; the next 3000 are clean.
  for (int i = 0; i < 3000; ++i) Step(208);
  EXPECT_EQ(SNDDXI_state().lead, 432u);
  Step(208);
  EXPECT_EQ(SNDDXI_state().lead, 416u);
  for (int i = 0; i < 10; ++i) Step(208);
  EXPECT_EQ(SNDDXI_state().lead, 400u);
}

TEST_F(SndOutput, PanTableAndWhatPansSoundLike) {
  uint8_t g[4];
  const struct {
    uint16_t angle;
    uint8_t left, right;
  } table[] = {
      {49152, 127, 0},  // the left speaker
      {16384, 0, 127},  // the right speaker
      {0, 96, 96},      // halfway, in front
      {32768, 96, 96},  // halfway, behind
  };
  for (const auto &c : table) {
    SNDDRV_pangains(c.angle, g);
    // Speaker 0 is the right one (16384), speaker 1 the left (49152).
    EXPECT_EQ(g[1], c.left) << c.angle;
    EXPECT_EQ(g[0], c.right) << c.angle;
  }
  // 2x - x²/127 of a rounded x: a quarter of the way gives 32 and 119.
  SNDDRV_pangains(16384 + 8192, g);
  EXPECT_EQ(g[0], 2 * 95 - 95 * 95 / 127);
  EXPECT_EQ(g[1], 2 * 32 - 32 * 32 / 127);

  const int32_t bank = ConstantBank(4000, 8000);
  // Pan 127 lies one table row short of the right speaker: 2 and 127.
  for (const auto &[pan, left, right] : {std::tuple{0, 127, 0}, {64, 96, 96}, {127, 2, 127}}) {
    SNDPLAYOPTS o;
    SNDdefaultplayopts(&o);
    o.pan = uint8_t(pan);
    ASSERT_GE(SNDplay(bank, 0, &o), 0);
    const std::vector<int16_t> out = Play(0.1);
    ASSERT_GT(out.size(), 400u);
    // Well inside the sound: both sides at the gains of the table.
    const size_t mid = 2 * 1000;
    const double l = out[mid], r = out[mid + 1];
    EXPECT_NEAR(l, 8000.0 * left / 127.0, 80.0) << "pan " << pan;
    EXPECT_NEAR(r, 8000.0 * right / 127.0, 80.0) << "pan " << pan;
    Play(0.2);
  }
}

TEST_F(SndOutput, TimeLeftNeedsAPitchMultiplierOf16) {
  const int32_t bank = ConstantBank(4000, 1000);
  SNDPLAYOPTS o;
  SNDdefaultplayopts(&o);
  const int32_t h = SNDplay(bank, 0, &o);
  ASSERT_GE(h, 0);
  const int v = h & 63;
  SNDSERVER_lock();
  const uint16_t saved = gSnd.voices[v].pitch;
  gSnd.voices[v].pitch = 15;
  const int32_t leftLow = SNDDRV_timeleft(v);
  gSnd.voices[v].pitch = 16;
  const int32_t leftSlow = SNDDRV_timeleft(v);
  gSnd.voices[v].pitch = 4096;
  const int32_t left = SNDDRV_timeleft(v);
  gSnd.voices[v].pitch = saved;
  SNDSERVER_unlock();
  EXPECT_EQ(leftLow, -1);
  EXPECT_EQ(left, 4000 * 100 / 22050);
  EXPECT_EQ(leftSlow, 4000 * 100 / 22050 * 4096 / 16);
  // Played out, the sound ends and frees its voice.
  Play(0.3);
  EXPECT_EQ(SNDisdone(h), 1);
}

// A mono output: one speaker takes every pan at the full level, and its
// ring holds one sample a frame.
class SndMonoOutput : public SndOutputTest {
 protected:
  SndMonoOutput() { channels_ = 1; }
};

TEST_F(SndMonoOutput, EveryPanIsHeardAtTheFullLevel) {
  uint8_t g[4];
  for (const uint16_t angle : {0, 16384, 32768, 49152}) {
    SNDDRV_pangains(angle, g);
    EXPECT_EQ(g[0], 127) << angle;
    EXPECT_EQ(g[1] + g[2] + g[3], 0) << angle;
  }
  const int32_t bank = ConstantBank(4000, 8000);
  for (const int pan : {0, 64, 127}) {
    SNDPLAYOPTS o;
    SNDdefaultplayopts(&o);
    o.pan = uint8_t(pan);
    ASSERT_GE(SNDplay(bank, 0, &o), 0);
    const std::vector<int16_t> out = Play(0.1);
    // The capture shows the one speaker on both its sides; a frame read as
    // two samples would halve the sound's length and mix in its neighbour.
    ASSERT_GT(out.size(), 4000u);
    const size_t mid = 2 * 1000;
    EXPECT_NEAR(out[mid], 8000, 80) << "pan " << pan;
    EXPECT_EQ(out[mid], out[mid + 1]);
    const std::vector<int16_t> rest = Play(0.2);
    const auto sounding = std::count_if(out.begin(), out.end(), [](int16_t v) { return v > 4000; }) +
                          std::count_if(rest.begin(), rest.end(), [](int16_t v) { return v > 4000; });
    EXPECT_NEAR(double(sounding) / 2, 4000.0, 64.0) << "the whole sample, once";
  }
}

TEST(SndOutputProbe, NoDeviceAndARefusedOpen) {
  AUDIO_use(AudioBackend::kNone);
  uint8_t a, b, c;
  EXPECT_EQ(SNDDX_probecaps(&a, &b, &c), -10);
  EXPECT_EQ(AUDIO_open(22050, 2, 8816), -10);
  AUDIO_use(AudioBackend::kNull);
  EXPECT_EQ(SNDDX_probecaps(&a, &b, &c), 0);
  EXPECT_EQ(a + b + c, 0) << "no 3-D buffers, EAX or voice manager";
  EXPECT_EQ(SNDDX_newslot(8, 22050, 100, -1, -1, nullptr), 0);
  EXPECT_EQ(SNDDX_play3d(1, 0, 0, 22050, 127, 0, 0, 0), -1);
  EXPECT_EQ(AUDIO_open(22050, 3, 8816), -1) << "stereo at most";
  AUDIO_use(AudioBackend::kNone);
}

// Headless, nothing opens a device unless asked for by name; the capture
// and the null clock stand in.
TEST(SndOutputProbe, AHeadlessRunOpensNoDevice) {
  const bool headless = PLAT_IsHeadless();
  const char *kind = std::getenv("QRL_AUDIO");
  const std::string saved = kind ? kind : "";
  const char *capture = std::getenv("QRL_AUDIO_CAPTURE");
  const std::string savedCapture = capture ? capture : "";
  unsetenv("QRL_AUDIO_CAPTURE");
  const struct {
    bool headless;
    const char *kind;
    AudioBackend backend;
  } cases[] = {
      {true, nullptr, AudioBackend::kNull},
      {true, "sdl", AudioBackend::kSdl},
      {false, nullptr, AudioBackend::kSdl},
      {false, "null", AudioBackend::kNull},
  };
  for (const auto &c : cases) {
    PLAT_ForceHeadless(c.headless);
    if (c.kind)
      setenv("QRL_AUDIO", c.kind, 1);
    else
      unsetenv("QRL_AUDIO");
    EXPECT_EQ(AUDIO_fromenvironment(), c.backend) << c.headless << " " << (c.kind ? c.kind : "");
  }
  PLAT_ForceHeadless(headless);
  if (saved.empty())
    unsetenv("QRL_AUDIO");
  else
    setenv("QRL_AUDIO", saved.c_str(), 1);
  if (!savedCapture.empty()) setenv("QRL_AUDIO_CAPTURE", savedCapture.c_str(), 1);
}

// A capture nobody reads keeps the last minute of what was played.
TEST(SndOutputCapture, AnUnreadCaptureKeepsItsLastMinute) {
  AUDIO_use(AudioBackend::kNull);
  AUDIO_nullsetstepped(true);
  ASSERT_EQ(AUDIO_open(22050, 2, 8816), 0);
  AUDIO_takecapture();
  // 90 s in steps of a tenth: each second's sound is its number.
  for (int step = 0; step < 900; ++step) {
    const std::vector<int16_t> second(2 * 8816, int16_t(step / 10));
    AUDIO_ringwrite(0, second.data(), 8816);
    AUDIO_nullstep(2205);
  }
  const std::vector<int16_t> kept = AUDIO_takecapture();
  AUDIO_close();
  AUDIO_use(AudioBackend::kNone);
  ASSERT_EQ(kept.size(), size_t(60) * 22050 * 2);
  EXPECT_EQ(kept.front(), 30);
  EXPECT_EQ(kept.back(), 89);
}

// A fatal report while the null clock and the writer run (and a tune plays
// on the music stream) ends the process with the failure code, not with an
// abort from a thread left running.
TEST(SndOutputFatal, AFatalReportUnderTheNullBackendExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        AUDIO_use(AudioBackend::kNull);
        AUDIO_nullsetstepped(false);
        SNDDX_install();
        std::vector<uint8_t> heap;
        CreateTestSoundLibrary(heap);
        AUDIO_openmusic(22050, 2, [](int16_t *, uint32_t, void *) {}, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SNDvol(0, 300);
      },
      ::testing::ExitedWithCode(1), "SNDvol - vol OF 300 IS OUT OR RANGE");
}

// The writer's thread keeps pace with the device on the wall clock: a
// test clock set meanwhile (a round's, say) neither moves under it nor makes
// it spin, which would stall the play position between its passes.
TEST(SndOutputWriter, PacesOnTheWallClockAndLeavesATestClockAlone) {
  static uint32_t now = 0x9E3779B9u;
  static uint32_t slept = 0;
  const PlatTestClock clock{[] { return now; }, [](uint32_t ms) { slept += ms; }};
  PLAT_SetTestClock(&clock);
  AUDIO_use(AudioBackend::kNull);
  AUDIO_nullsetstepped(false);
  SNDDX_install();
  std::vector<uint8_t> heap;
  CreateTestSoundLibrary(heap);
  const uint32_t restores = AUDIO_restores();
  for (int i = 0; i < 300 && SNDDXI_state().ticksrun < 20; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(SNDDXI_state().ticksrun, 20u) << "the writer ran";
  EXPECT_EQ(slept, 0u) << "the writer slept on the test clock";
  EXPECT_EQ(now, 0x9E3779B9u);
  EXPECT_EQ(AUDIO_restores(), restores) << "the play position looked stuck between the writer's passes";
  SNDSYS_destroy();
  SNDDRV_setdriver(nullptr);
  AUDIO_use(AudioBackend::kNone);
  PLAT_SetTestClock(nullptr);
}

}  // namespace

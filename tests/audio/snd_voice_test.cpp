// Voices: stealing, handles, the controls, and each tick's volume, pitch
// and angle against the arithmetic.
#include <gmock/gmock.h>

#include <cstring>

#include "snd_fixture.h"

namespace {

using SndVoices = SndTest;

// The patches played here loop, so only the controls end them. One tick is
// one step of the 16.16 pitch: multiplier × 16 at equal sample and output
// rates.
constexpr uint32_t Step(int32_t mult) { return uint32_t(mult) * 16; }

TEST(SndArithmetic, CentsToMultipliers) {
  EXPECT_EQ(kSndCentsTable[0], 0);
  EXPECT_EQ(kSndCentsTable[1], 1);
  EXPECT_EQ(kSndCentsTable[64], 49);   // 48.4, rounded up
  EXPECT_EQ(kSndCentsTable[128], 107);  // 106.04, rounded up
  EXPECT_EQ(kSndCentsTable[192], 175);
  EXPECT_EQ(kSndCentsTable[255], 255);
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 4096}, {1200, 8192}, {-1200, 2048}, {2400, 16384}, {-2400, 1024},
      {50, 4224},    // index 10: (8 + 256) × 4096 / 256
      {-50, 3976},   // index -11: (241 + 256) × 4096 / 512
      {-103, 3864},  // index -22: (227 + 256) × 4096 / 512
      {1250, 8448},  // an octave, then index 10
  };
  for (const auto &[cents, mult] : cases) EXPECT_EQ(iSNDcentstomult(cents), mult) << cents;
}

TEST(SndArithmetic, PlayOptionDefaults) {
  SNDPLAYOPTS o;
  std::memset(&o, 0xEE, sizeof o);
  EXPECT_EQ(SNDdefaultplayopts(&o), 0);
  EXPECT_EQ(o.patnum, -1);
  EXPECT_EQ(o.bankhandle, 255);
  EXPECT_EQ(o.keynum, 60);
  EXPECT_EQ(o.velocity, 127);
  EXPECT_EQ(o.pan, 64);
  EXPECT_EQ(o.vol, 127);
  EXPECT_EQ(o.pitchbend, 64);
  EXPECT_EQ(o.fxlevel0, 127);
  EXPECT_EQ(o.use3d, 0);
  EXPECT_EQ(o.pitchmult, 4096);
  EXPECT_EQ(o.timestretch, 4096);
  EXPECT_EQ(o.lowpass, 65535);
  EXPECT_EQ(o.highpass, 0);
  EXPECT_EQ(o.azimuth, 0);
  EXPECT_EQ(o.elevation, 0);
}

TEST(SndArithmetic, RandomRangesStayInside) {
  int low = 0, high = 0;
  for (int i = 0; i < 4000; ++i) {
    const int32_t r = iSNDrandrange(100);
    ASSERT_GE(r, -100);
    ASSERT_LT(r, 100);
    low += r < 0;
    high += r >= 0;
  }
  EXPECT_GT(low, 1500);
  EXPECT_GT(high, 1500);
  EXPECT_EQ(iSNDrandrange(0), 0);
  for (int i = 0; i < 100; ++i) EXPECT_LE(std::abs(iSNDrandrange(1 << 20)), 65536);
}

TEST_F(SndVoices, TheOldestLowPriorityVoiceIsStolenAndItsHandleGoesStale) {
  const int32_t bank = LoadTestBank();
  std::vector<int32_t> handles;
  for (int i = 0; i < 24; ++i) {
    SNDPLAYOPTS o = Opts();
    handles.push_back(SNDplay(bank, kPatchAdpcmLoop, &o));
    ASSERT_GE(handles.back(), 0);
    SNDREC_run(1);
  }
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchAdpcmLoop, &o);
  ASSERT_GE(h, 0);
  EXPECT_EQ(h & 63, handles[0] & 63);
  EXPECT_NE(h, handles[0]);
  EXPECT_EQ(SNDisdone(handles[0]), 1);
  for (int32_t (*control)(int32_t, int32_t) : {SNDvol, SNDpan, SNDpitchbend})
    EXPECT_EQ(control(handles[0], 10), SND_ERR_BADHANDLE);
  EXPECT_EQ(SNDgetvol(handles[0]), SND_ERR_BADHANDLE);
  EXPECT_EQ(SNDtimeleft(handles[0]), SND_ERR_BADHANDLE);
  EXPECT_EQ(SNDisdone(handles[1]), 0);
}

TEST_F(SndVoices, VoicesAbovePriorityHundredAreNeverStolen) {
  BankAssembler a;
  const int data = a.Blob(std::vector<uint8_t>(400, 0));
  a.BeginPatch();
  a.Param(6, 101);
  a.Marker(253);
  a.Param(133, 200);
  a.Param(134, 0);
  a.Param(135, 199);
  a.Offset(136, data);
  a.EndPatch();
  std::vector<uint8_t> &image = Keep(a.Bank(1));
  int32_t bank = -1;
  ASSERT_EQ(SNDbankadd(&bank, image.data(), uint32_t(image.size())), 8);
  for (int i = 0; i < 24; ++i) {
    SNDPLAYOPTS o = Opts();
    ASSERT_GE(SNDplay(bank, 0, &o), 0);
  }
  SNDPLAYOPTS o = Opts();
  EXPECT_EQ(SNDplay(bank, 0, &o), SND_ERR_NOROOM);
  EXPECT_EQ(SNDVOICEI_alloc(1, 0, nullptr), SND_ERR_NOROOM);
}

TEST_F(SndVoices, AFadeToMinusOneEndsTheSoundAfterFiftyTicks) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchAdpcmLoop, &o);
  const int v = h & 63;
  EXPECT_EQ(SNDautovol(h, 50, -1), v);
  SNDREC_run(60);
  const std::vector<SndRecordTick> trace = TraceOf(v);
  // -128 × 65536 / 50 per tick, from 127 × 65536: the volume is the whole
  // part (the envelope and timbre stay at full).
  ASSERT_EQ(trace.size(), 49u);
  for (size_t k = 0; k < trace.size(); ++k) {
    const int64_t volume = 127 * 65536 - 167772 * int64_t(k + 1);
    EXPECT_EQ(trace[k].volume, volume >> 16) << k;
    EXPECT_EQ(trace[k].step, Step(4096)) << k;
    EXPECT_EQ(trace[k].angle, 0) << k;
  }
  EXPECT_EQ(SNDisdone(h), 1);
  EXPECT_FALSE(SNDREC_channel(v).active);
}

TEST_F(SndVoices, ARampOverNoTicksArrivesAtTheNextTick) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchAdpcmLoop, &o);
  EXPECT_EQ(SNDgetvol(h), 127);
  SNDautovol(h, 0, 20);
  EXPECT_EQ(SNDgetvol(h), 127);
  SNDREC_run(1);
  EXPECT_EQ(SNDgetvol(h), 20);
  // A target a hair away still arrives, a step per tick.
  SNDautovol(h, 1000, 21);
  SNDREC_run(1);
  EXPECT_EQ(gSnd.voices[h & 63].volume, 20 * 65536 + 65);
  // SNDvol ends a ramp.
  SNDvol(h, 90);
  SNDREC_run(5);
  EXPECT_EQ(SNDgetvol(h), 90);
}

TEST_F(SndVoices, EnvelopeBendAndCurvesTickByTick) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchEnvelope, &o);
  ASSERT_GE(h, 0);
  const int v = h & 63;
  // The bend curve maps 96 to 31: (31 - 64) × 200 / 64 = -103 cents.
  EXPECT_EQ(SNDpitchbend(h, 96), v);
  EXPECT_EQ(SNDREC_channel(v).step, Step(3864));
  SNDREC_run(100);
  const std::vector<SndRecordTick> trace = TraceOf(v);
  // The envelope from its start level through each segment's ticks, one
  // tick late at each turn (a segment's last step lands as the next
  // begins), then the end of the last one ends the voice.
  std::vector<int> expected;
  int64_t level = int64_t(kEnvStart) << 16;
  int segment = 0;
  int64_t slope = ((int64_t(kEnvelope[0][1]) << 16) - level) / kEnvelope[0][0];
  int ticks = kEnvelope[0][0];
  for (;;) {
    level = std::clamp<int64_t>(level + slope, 0, 127 << 16);
    if (ticks == 0) {
      if (++segment == 3) break;
      slope = ((int64_t(kEnvelope[segment][1]) << 16) - level) / kEnvelope[segment][0];
      ticks = kEnvelope[segment][0];
    }
    --ticks;
    const int64_t final = 127 * (level >> 16) * 127 * 127 / 2048383;
    expected.push_back(VolCurve(int(final)));
  }
  ASSERT_EQ(trace.size(), expected.size());
  EXPECT_EQ(trace.size(), 10u + 30 + 20);
  for (size_t k = 0; k < trace.size(); ++k) {
    EXPECT_EQ(trace[k].volume, expected[k]) << k;
    EXPECT_EQ(trace[k].step, Step(3864)) << k;
  }
  EXPECT_EQ(SNDisdone(h), 1);
}

TEST_F(SndVoices, StepSequencesMoveVolumeAndPitchEachTick) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchSequences, &o);
  const int v = h & 63;
  EXPECT_EQ(SNDgetvol(h), 127);
  SNDREC_run(8);
  const std::vector<SndRecordTick> trace = TraceOf(v);
  ASSERT_EQ(trace.size(), 8u);
  // Pitch steps 64, 96, 32 at 100 cents per 64: 0, +50, -50 cents.
  const uint32_t pitches[3] = {Step(4096), Step(4224), Step(3976)};
  for (size_t k = 0; k < trace.size(); ++k) {
    EXPECT_EQ(trace[k].volume, 127 * kVolSeq[(k + 1) % 4] / 127) << k;
    EXPECT_EQ(trace[k].step, pitches[(k + 1) % 3]) << k;
  }
}

TEST_F(SndVoices, PanMovesAMonoVoiceAndOnlyRecordsOnAStereoOne) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts();
  o.pan = 0;
  const int32_t mono = SNDplay(bank, kPatchAdpcmLoop, &o);
  EXPECT_EQ(gSnd.voices[mono & 63].angle, 49152);  // hard left
  EXPECT_EQ(SNDpan(mono, 127), mono & 63);
  EXPECT_EQ(gSnd.voices[mono & 63].angle, 63 * 256);
  // Right of centre on stereo output: the right speaker (16384) gets more.
  const SndRecordChannel &c = SNDREC_channel(mono & 63);
  EXPECT_GT(c.gains[0], c.gains[1]);
  // Centre: each side of the stereo pair at 96.
  uint8_t row[4];
  SNDDRV_pangains(0, row);
  EXPECT_EQ(row[0], 96);
  EXPECT_EQ(row[1], 96);
  SNDDRV_pangains(16384, row);
  EXPECT_EQ(row[0], 127);
  EXPECT_EQ(row[1], 0);

  SNDPLAYOPTS s = Opts();
  const int32_t stereo = SNDplay(bank, kPatchStereo8, &s);
  const int sv = stereo & 63;
  const uint16_t before[2] = {gSnd.voices[sv].angle, gSnd.voices[gSnd.voices[sv].links[1]].angle};
  EXPECT_EQ(before[0], 49152);
  EXPECT_EQ(before[1], 16384);
  EXPECT_EQ(SNDpan(stereo, 10), sv);
  EXPECT_EQ(gSnd.voices[sv].pan, 10);
  EXPECT_EQ(gSnd.voices[sv].angle, before[0]);
  EXPECT_EQ(gSnd.voices[gSnd.voices[sv].links[1]].angle, before[1]);
}

TEST_F(SndVoices, BendWithoutABendRangeChangesNothing) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchAdpcmLoop, &o);
  const uint32_t step = SNDREC_channel(h & 63).step;
  EXPECT_EQ(SNDpitchbend(h, 127), h & 63);
  EXPECT_EQ(gSnd.voices[h & 63].bend, 64);
  EXPECT_EQ(SNDREC_channel(h & 63).step, step);
}

TEST_F(SndVoices, PitchAndKeyMoveTheStepAndTimeLeftFollowsIt) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts(72);  // an octave up
  o.pitchmult = 2048;        // and back down
  const int32_t h = SNDplay(bank, kPatchPcm16, &o);
  EXPECT_EQ(SNDREC_channel(h & 63).step, Step(4096));
  // 2205 samples at 22050 Hz: 10 hundredths.
  EXPECT_EQ(SNDtimeleft(h), 10);
  SNDREC_run(5);
  // The resampler reads a few samples ahead of what is heard.
  EXPECT_EQ(SNDtimeleft(h), 4);
  SNDREC_run(5);
  EXPECT_EQ(SNDtimeleft(h), 0);
  // The source ends on the call after its last sample, and the resampler
  // on the call after that: the voice is done two ticks later.
  SNDREC_run(1);
  EXPECT_EQ(SNDisdone(h), 0);
  SNDREC_run(1);
  EXPECT_EQ(SNDisdone(h), 1);
  EXPECT_EQ(SNDtimeleft(h), SND_ERR_BADHANDLE);
}

}  // namespace

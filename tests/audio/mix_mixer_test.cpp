// The mixer: the 16-bit output, pitch, gains and their ramps, output
// channels, the effect bus, and the processor variants against each other.
#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "mix_fixture.h"
#include "sounds/bank_writer.h"
#include "sys/cora/cora_proc.h"

namespace {

std::vector<int16_t> Constant(int n, int16_t v) { return std::vector<int16_t>(size_t(n), v); }

TEST_F(MixTest, OutputRoundsToNearestAndClamps) {
  // Halves go to the even neighbour: 0.5 becomes 0, 1.5 becomes 2 and -2.5 becomes -2. Values
  // outside the 16-bit range stop at its ends and do not wrap.
  const struct {
    float in;
    int16_t out;
  } kCases[] = {{40000.0f, 32767}, {-40000.0f, -32768}, {32767.4f, 32767}, {0.5f, 0},    {1.5f, 2},
                {-2.5f, -2},       {-0.6f, -1},         {1e9f, 32767},      {-1e9f, -32768}, {12.0f, 12}};
  for (const MixKernels *k : {&MIXI_plainkernels(), MIXI_ssekernels()}) {
    if (!k) continue;
    // Sixteen of each so the wide loop and its tail both see every case.
    for (const auto &c : kCases) {
      std::vector<float> in(19, c.in);
      std::vector<int16_t> out(19);
      k->toint16(in.data(), 19, out.data(), 1);
      EXPECT_THAT(out, ::testing::Each(c.out)) << k->name << " " << c.in;
    }
  }
}

TEST_F(MixTest, PitchStepAboveEightPlaysAtEight) {
  // Each sample equals its index, so the output shows the position read. 512 frames at step 8
  // reach index 4088, which 4200 samples cover.
  std::vector<int16_t> ramp(4200);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i);
  const auto bytes = Pcm16Bytes(ramp);
  for (const uint32_t step : {9u << 16, 8u << 16}) {
    PlayPcm(0, bytes, int32_t(ramp.size()));
    MIX_setpitch(0, step);
    // Two blocks: the second goes on from where the first left off.
    const auto out = Render(512);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(out[0][size_t(i)], 8 * i) << step << " " << i;
    MIX_stop(0);
    Render(256);
  }
  // A fractional step interpolates between neighbours.
  PlayPcm(0, bytes, int32_t(ramp.size()));
  // Steps are 16.16 fixed point. The positions are 0, 1.5, 3, 4.5, 6, 7.5, 9 and 10.5, and on this
  // ramp the interpolated value equals the position before rounding.
  MIX_setpitch(0, 0x18000);  // 1.5
  const auto out = Render(8);
  EXPECT_THAT(out[0], ::testing::ElementsAre(0, 2, 3, 4, 6, 8, 9, 10));  // 1.5 and 4.5 round to even
}

TEST_F(MixTest, VolumeChangeRampsOverThirtyTwoFrames) {
  const auto bytes = Pcm16Bytes(Constant(2000, 10000));
  PlayPcm(0, bytes, 2000);
  // A new voice starts at its full level; only later changes ramp.
  EXPECT_THAT(Render(64)[0], ::testing::Each(10000));
  const float half[4] = {1, 1, 1, 1};
  // The gains in half are all 1, so the halving comes from the volume argument alone.
  MIX_setvol(0, 0.5f, half);
  const auto out = Render(64)[0];
  // The ramp has already moved at its first frame: frame 0 is about 9844, and frame 31 lands on
  // 5000.
  for (int i = 0; i < kMixRamp; ++i) EXPECT_NEAR(out[size_t(i)], 10000 - 5000.0 * (i + 1) / 32, 1) << i;
  for (int i = kMixRamp; i < 64; ++i) EXPECT_EQ(out[size_t(i)], 5000) << i;
  // A target below 0.005 is silence, not a whisper.
  MIX_setvol(0, 0.004f, half);
  const auto quiet = Render(64)[0];
  EXPECT_THAT(std::vector<int16_t>(quiet.begin() + kMixRamp, quiet.end()), ::testing::Each(0));
}

TEST_F(MixTest, GainsLandOnTheirChannels) {
  Start(4);
  const auto bytes = Pcm16Bytes(Constant(600, 8000));
  const float gains[4] = {1.0f, 0.0f, 0.5f, 0.25f};
  PlayPcm(3, bytes, 600, -1, -1, gains);
  const auto out = Render(300);
  EXPECT_THAT(out[0], ::testing::Each(8000));
  EXPECT_THAT(out[1], ::testing::Each(0));
  EXPECT_THAT(out[2], ::testing::Each(4000));
  EXPECT_THAT(out[3], ::testing::Each(2000));
}

TEST_F(MixTest, OneShotEndsTheVoiceAndTellsTheDriver) {
  const auto bytes = Pcm16Bytes(Constant(300, 100));
  PlayPcm(5, bytes, 300);
  EXPECT_EQ(MIX_position(5), 0);
  // The 300 frames end inside the second block, yet the voice is reported only with the third,
  // matching the source filters, which return their end one call late.
  Render(512);
  EXPECT_TRUE(ended_.empty());
  Render(256);
  EXPECT_THAT(ended_, ::testing::ElementsAre(5));
  EXPECT_EQ(MIX_position(5), -1);
}

TEST_F(MixTest, StopLetsGoOfTheDataAtOnce) {
  auto bytes = Pcm16Bytes(Constant(3000, 10000));
  PlayPcm(0, bytes, 3000);
  Render(256);
  MIX_stop(0);
  EXPECT_EQ(MIX_position(0), -1);
  // The data may go with its bank the moment the voice stops.
  std::vector<uint8_t>().swap(bytes);
  EXPECT_THAT(Render(256)[0], ::testing::Each(0));
}

TEST_F(MixTest, DelayLinesArePrimesOfTheRate) {
  const struct {
    uint32_t rate, ms, length;
  } kCases[] = {{22050, 100, 2207}, {22050, 70, 1543}, {22050, 49, 1087}, {22050, 34, 751}, {44100, 100, 4421},
                {11025, 34, 379}};
  // The length in frames is cut to a whole number and then raised to the first prime at or above
  // it. 100 ms at 22050 is 2205 and becomes 2207; 70 ms is 1543.5, cut to 1543, which is already
  // prime.
  for (const auto &c : kCases) EXPECT_EQ(MIXI_delaylength(c.rate, c.ms), c.length) << c.rate << " " << c.ms;
  SNDfxinitbus(0, 127, 2, -1, -1);
  SNDDRV_runstarthook(true);
  uint32_t lines[8];
  ASSERT_EQ(MIXI_fxlines(lines, 8), 4);
  EXPECT_THAT(std::vector<uint32_t>(lines, lines + 4), ::testing::ElementsAre(2207, 1543, 1087, 751));
}

TEST_F(MixTest, BusWorksOnlyForSendsAndSleepsAfterTwoThousandQuietBlocks) {
  SNDfxinitbus(0, 127, 2, -1, -1);
  SNDDRV_runstarthook(true);
  const auto bytes = Pcm16Bytes(Constant(256, 10000));
  // No send: no reverb work at all.
  PlayPcm(0, bytes, 256);
  Render(256 * 4);
  EXPECT_EQ(MIXI_fxworkblocks(), 0u);
  // One block with a send, then silence: the bus rings on, then stops.
  PlayPcm(0, bytes, 256);
  MIX_setfxsend(0, 1.0f);
  Render(256);
  EXPECT_EQ(MIXI_fxworkblocks(), 1u);
  const auto tail = Render(256 * 3);
  // The tail starts at frame 256 of the sound, so this index is frame 851, where the 751-frame
  // line returns frame 100 of the block.
  EXPECT_NE(tail[0][751 - 256 + 100], 0);  // the first line's echo of the block
  Render(256 * 2100);
  // The count includes the block with the send. 2103 blocks follow it, so the total would be
  // higher had the bus not stopped.
  EXPECT_EQ(MIXI_fxworkblocks(), 2000u);
  EXPECT_THAT(Render(256)[1], ::testing::Each(0));
}

TEST_F(MixTest, EffectHeadersAreChecked) {
  uint8_t header[24];
  std::memcpy(header, kMixBuiltinFx, sizeof header);
  header[1] = 'Y';
  // The bus keeps the pointer and reads the header only when the start hook runs. That is why the
  // error is expected there, and why the later edits to header count without another init.
  SNDfxinitbus(0, 100, 1, reinterpret_cast<intptr_t>(header), -1);
  EXPECT_EXIT(SNDDRV_runstarthook(true), ::testing::ExitedWithCode(1), "EFFECT HEADER ID IS INCORRECT");
  header[1] = 'X';
  header[2] = 1;
  EXPECT_EXIT(SNDDRV_runstarthook(true), ::testing::ExitedWithCode(1), "EFFECT HEADER VERSION IS NOT SUPPORTED");
  EXPECT_EXIT(SNDfxinitbus(1, 100, 2, -1, -1), ::testing::ExitedWithCode(1), "1 IS AN INVALID FX BUS");
  // A header of one line in stage 2: that stage's buffer is the return.
  const uint8_t one[12] = {'F', 'X', 0, 0, 0, 1, 0, 250, 0, 10, 0, 0};
  SNDfxinitbus(0, 100, 1, reinterpret_cast<intptr_t>(one), -1);
  SNDDRV_runstarthook(true);
  uint32_t lines[4];
  ASSERT_EQ(MIXI_fxlines(lines, 4), 1);
  // A 10 ms line at 22050 is 220.5 frames, cut to 220 and raised to the prime 223.
  EXPECT_EQ(lines[0], 223u);
  std::vector<int16_t> impulse(256, 0);
  impulse[0] = 10000;
  const auto bytes = Pcm16Bytes(impulse);
  // With all direct gains at 0, whatever is heard has come through the bus.
  const float none[4] = {0, 0, 0, 0};
  PlayPcm(0, bytes, 256, -1, -1, none);
  MIX_setvol(0, 1.0f, none);
  MIX_setfxsend(0, 1.0f);
  const auto out = Render(256);
  // The line with no diffusion is a plain delay: the impulse comes back once.
  EXPECT_EQ(out[0][223], 10000);
  EXPECT_EQ(out[1][223], 10000);
  EXPECT_EQ(out[0][0], 0);
}

// Random voices of every form mixed by both processor variants.
std::vector<int16_t> RenderRandom(MixTest &, bool sse) {
  // The flag must be set before MIX_selectcodecs, which picks the kernels by it. The fixed seed
  // below gives both variants the same voices.
  PROCINFO.sse = sse;
  MIX_selectcodecs();
  std::mt19937 rng(7);
  std::vector<int16_t> pcm(6000);
  for (auto &s : pcm) s = int16_t(int(rng() % 40000) - 20000);
  // Static, because the looping voices still point at this data when the function returns. The
  // next call refills it only after Start has restarted the mixer.
  static std::vector<uint8_t> bytes16, bytes8, adpcm;
  bytes16 = Pcm16Bytes(pcm);
  bytes8.clear();
  for (int16_t s : pcm) bytes8.push_back(uint8_t(s >> 8));
  adpcm = AdpcmEncode(pcm.data(), pcm.size());
  SNDfxinitbus(0, 127, 2, -1, -1);
  SNDDRV_runstarthook(true);
  for (int v = 0; v < 8; ++v) {
    const float gains[4] = {float(rng() % 100) / 100.0f, float(rng() % 100) / 100.0f, 0, 0};
    const int rep = v % 3 == 0 ? 8 : v % 3 == 1 ? 9 : 10;
    const auto &b = rep == 8 ? bytes16 : rep == 9 ? bytes8 : adpcm;
    MIX_play(v, rep, 1, b.data(), uint32_t(b.size()), nullptr, 0, 6000, v & 1 ? 100 : -1, v & 1 ? 4000 : -1, 0.8f,
             gains, 1.0f);
    // Steps run from 20000 to 119999, about 0.31 to 1.83 in 16.16, so voices are both slowed and
    // sped up. Odd voices loop from 100 to 4000 and even ones play once.
    MIX_setpitch(v, uint32_t(20000 + rng() % 100000));
    MIX_setfxsend(v, float(v) / 8.0f);
    if (v == 2) MIX_sethighpass(v, 500);
    if (v == 3) MIX_setlowpass(v, 0.3f);
  }
  std::vector<int16_t> out(2 * 5000);
  int16_t *ptr[2] = {out.data(), out.data() + 5000};
  MIX_render(ptr, 5000);
  return out;
}

TEST_F(MixTest, SseAndPlainVariantsMixTheSameSamples) {
  if (!MIXI_ssekernels()) GTEST_SKIP() << "no SSE on this processor";
  // RenderRandom changes the global processor record, so it is put back at the end for the tests
  // that follow.
  const PROCINFO_record saved = PROCINFO;
  for (const int quality : {0, 50}) {
    Start(2, quality);
    const auto plain = RenderRandom(*this, false);
    EXPECT_STREQ(gMixKernels.name, "plain");
    // A fresh start clears voices, delay lines and filter history, so the second render begins
    // from the same state as the first.
    Start(2, quality);
    const auto sse = RenderRandom(*this, true);
    EXPECT_STREQ(gMixKernels.name, "sse");
    EXPECT_EQ(gMixKernels.cubic, quality >= 50);
    EXPECT_EQ(plain, sse) << quality;
    // Two silent renders would also be equal, so over 9000 of the 10000 samples must be nonzero.
    EXPECT_GT(std::count_if(plain.begin(), plain.end(), [](int16_t s) { return s != 0; }), 9000);
  }
  PROCINFO = saved;
}

}  // namespace

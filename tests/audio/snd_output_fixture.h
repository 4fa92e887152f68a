// The sound library on its output driver over the null backend, stepped by
// hand: each pass of the service runs when the test says, and the play
// position moves only by the frames the test plays.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/output/snd_output.h"
#include "platform/audio_out.h"
#include "snd_fixture.h"

class SndOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AUDIO_use(AudioBackend::kNull);
    AUDIO_nullsetstepped(true);
    SNDDX_install();
    SNDDXI_setthreaded(false);
    CreateTestSoundLibrary(heap_, channels_);
    if (HasFatalFailure()) return;
    AUDIO_takecapture();
  }
  void TearDown() override {
    SNDSYS_destroy();
    SNDDXI_setthreaded(true);
    SNDDRV_setdriver(nullptr);
    AUDIO_use(AudioBackend::kNone);
  }

  // Plays frames, then runs one service pass.
  static void Step(uint32_t frames) {
    AUDIO_nullstep(frames);
    SNDDXI_pass();
  }
  // Runs passes of about 10 ms until seconds of sound were played; the
  // capture of them.
  static std::vector<int16_t> Play(double seconds) {
    const auto total = uint32_t(seconds * 22050);
    for (uint32_t done = 0; done < total; done += 224) Step(224);
    return AUDIO_takecapture();
  }

  // A one-shot 16-bit patch of n samples of value v in a bank of its own.
  int32_t ConstantBank(int n, int16_t v) {
    BankAssembler a;
    std::vector<uint8_t> data(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
      data[2 * size_t(i)] = uint8_t(v);
      data[2 * size_t(i) + 1] = uint8_t(uint16_t(v) >> 8);
    }
    const int blob = a.Blob(data);
    a.BeginPatch();
    a.Marker(253);
    a.Param(133, n);
    a.Offset(136, blob);
    a.EndPatch();
    image_ = a.Bank(1);
    int32_t bank = -1;
    EXPECT_EQ(SNDbankadd(&bank, image_.data(), uint32_t(image_.size())), 8);
    return bank;
  }

  uint8_t channels_ = 2;  // the output's, set before SetUp
  std::vector<uint8_t> heap_;
  std::vector<uint8_t> image_;
};

// The mixer on a heap of its own, without the rest of the library: voices
// are played straight on it and rendered into planar 16-bit channels.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/mixer/mix_internal.h"
#include "audio/snd_internal.h"

inline std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t> &s) {
  std::vector<uint8_t> b;
  for (int16_t v : s) {
    b.push_back(uint8_t(uint16_t(v)));
    b.push_back(uint8_t(uint16_t(v) >> 8));
  }
  return b;
}

class MixTest : public ::testing::Test {
 protected:
  // (Re)starts the mixer on a fresh heap.
  void Start(int channels = 2, int quality = 0, uint32_t rate = 22050) {
    if (started_) Stop();
    started_ = true;
    heap_.assign(400000, 0);
    SNDMEMI_init(heap_.data(), uint32_t(heap_.size()));
    gSnd.opts.report = [](const char *text) { std::fprintf(stderr, "%s", text); };
    gSnd.current.quality = uint8_t(quality);
    gSnd.current.procmixing = 1;
    gSnd.current.mixrate = uint16_t(rate);
    ended_.clear();
    gEnded = &ended_;
    MIX_init(rate, 8, channels, false, [](int v) { gEnded->push_back(v); });
    channels_ = channels;
  }
  void SetUp() override { Start(); }
  void Stop() {
    SNDfxinitbus(0, 0, 0, -1, -1);
    SNDDRV_runstarthook(false);
    MIX_shutdown();
  }
  void TearDown() override {
    Stop();
    gEnded = nullptr;
  }

  // Renders frames; out[c] holds channel c.
  std::vector<std::vector<int16_t>> Render(uint32_t frames) {
    std::vector<std::vector<int16_t>> out(static_cast<size_t>(channels_), std::vector<int16_t>(frames));
    int16_t *ptr[4] = {};
    for (int c = 0; c < channels_; ++c) ptr[c] = out[size_t(c)].data();
    MIX_render(ptr, frames);
    return out;
  }

  // Plays 16-bit samples on voice v at unit volume on every channel.
  void PlayPcm(int v, const std::vector<uint8_t> &bytes, int32_t length, int32_t ls = -1, int32_t le = -1,
               const float gains[4] = nullptr) {
    static const float kOnes[4] = {1, 1, 1, 1};
    MIX_play(v, 8, 1, bytes.data(), uint32_t(bytes.size()), nullptr, 0, length, ls, le, 1.0f, gains ? gains : kOnes,
             1.0f);
  }

  static inline std::vector<int> *gEnded = nullptr;
  std::vector<uint8_t> heap_;
  std::vector<int> ended_;
  int channels_ = 2;
  bool started_ = false;
};

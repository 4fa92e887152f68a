// A running sound library on a 256,000-byte heap over the recording
// driver, and the sample sounds the data tool writes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "audio/snd_internal.h"
#include "audio/snd_record_driver.h"
#include "sounds/bank_writer.h"

inline int NotLocked() { return 0; }
// Fatal reports where death tests read them.
inline void ReportToStderr(const char *text) { std::fprintf(stderr, "%s", text); }

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sample sound as the data tool wrote it into the program folder.
inline std::vector<uint8_t> SoundFileBytes(const std::string &name) {
  const char *program = std::getenv("QRL_PROGRAM_DIR");
  if (!program) return {};
  return ReadBytes(std::filesystem::path(program) / "DATA" / "SOUNDS" / name);
}

// A second of looping 16-bit sound with time-stretch data of the longest
// segments the data can give (H = 255), the sound whose filters take the
// most heap: as a ".pat" file, or as a bank of that one patch (which takes
// nothing of the library's heap). Priority 101 and above cannot be stolen.
inline BankAssembler LongestStretchedLoopPatch(int priority = 0) {
  constexpr int kFrames = 22050, kHalf = 255;
  std::vector<uint8_t> pcm(size_t(kFrames) * 2);
  for (int i = 0; i < kFrames; ++i) {
    const auto v = uint16_t(int16_t((i % 50) * 400 - 10000));
    pcm[2 * size_t(i)] = uint8_t(v);
    pcm[2 * size_t(i) + 1] = uint8_t(v >> 8);
  }
  std::vector<uint8_t> stretch = {0, kHalf, uint8_t(kFrames), uint8_t(kFrames >> 8), 0, 0};
  for (int s = 0; s < (kFrames + 2 * kHalf - 1) / (2 * kHalf); ++s) stretch.push_back(uint8_t(s * 37 % kHalf));
  BankAssembler a;
  const int blob = a.Blob(pcm);
  a.BeginPatch();
  a.Param(6, priority);
  a.Marker(253);
  a.Param(133, kFrames);
  a.Param(134, 100);
  a.Param(135, kFrames - 100);
  a.Offset(136, blob);
  a.Inline(152, stretch);
  a.EndPatch();
  return a;
}
inline std::vector<uint8_t> LongestStretchedLoop(int priority = 0) {
  return LongestStretchedLoopPatch(priority).PatchFile(0);
}
inline std::vector<uint8_t> LongestStretchedLoopBank(int priority = 0) {
  return LongestStretchedLoopPatch(priority).Bank(1);
}

// Play options that stretch a sound to half again its length.
inline SNDPLAYOPTS StretchedOpts() {
  SNDPLAYOPTS o;
  SNDdefaultplayopts(&o);
  o.timestretch = 6144;
  return o;
}

// Starts the library on a 256,000-byte heap, 24 voices of 22,050 Hz
// stereo (or the channels given), over whatever driver is installed.
inline void CreateTestSoundLibrary(std::vector<uint8_t> &heap, uint8_t channels = 2) {
  SNDSYSOPTS o;
  ASSERT_EQ(SNDSYS_getopts(&o), 0);
  o.issurfacelocked = NotLocked;
  o.report = ReportToStderr;
  o.voices = 24;
  o.mixrate = 22050;
  o.channels = channels;
  SNDSYS_setopts(&o);
  heap.resize(256000);
  ASSERT_EQ(SNDSYS_create(heap.data(), int32_t(heap.size())), 0);
}

class SndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SNDREC_install(true);
    SNDREC_settrace(true);
    CreateTestSoundLibrary(heap_);
  }
  void TearDown() override {
    SNDSYS_destroy();
    SNDREC_install(false);
  }

  // Loads the sample bank; its handle.
  int32_t LoadTestBank() {
    bank_ = SoundFileBytes("test.bnk");
    if (bank_.empty()) return -1;
    int32_t h = -1;
    EXPECT_EQ(SNDbankadd(&h, bank_.data(), uint32_t(bank_.size())), 8);
    return h;
  }

  // Memory the library keeps using until the fixture destroys it.
  std::vector<uint8_t> &Keep(std::vector<uint8_t> bytes) { return kept_.emplace_back(std::move(bytes)); }
  // An empty bank of n patches.
  int32_t MadeBank(int32_t n) { return SNDbankcreate(n, Keep(std::vector<uint8_t>(size_t(SNDbankcalcmemsize(n)))).data()); }

  static SNDPLAYOPTS Opts(int key = 60) {
    SNDPLAYOPTS o;
    SNDdefaultplayopts(&o);
    o.keynum = uint8_t(key);
    return o;
  }

  // The trace lines of one voice.
  static std::vector<SndRecordTick> TraceOf(int voice) {
    std::vector<SndRecordTick> out;
    for (const SndRecordTick &t : SNDREC_trace())
      if (t.voice == voice) out.push_back(t);
    return out;
  }

  std::vector<uint8_t> heap_;
  std::vector<uint8_t> bank_;
  std::list<std::vector<uint8_t>> kept_;
};

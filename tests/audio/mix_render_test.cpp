// sndrender plays patches of the test bank through SNDplay and the mixer
// into WAV files; the checks measure what they hear and compare each render
// with its reviewed reference under tests/audio/ref, sample by sample within
// 2 (the references were rendered by the same code; the slack is for a
// compiler's different float code). QRL_UPDATE_REFERENCES=1 writes them anew.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "audio/mixer/mix.h"
#include "snd_fixture.h"
#include "sounds/bank_writer.h"
#include "sounds/lpc_encoder.h"

namespace {

namespace fs = std::filesystem;

struct Wav {
  int channels = 0;
  uint32_t rate = 0;
  std::vector<int16_t> left, right;
  std::vector<uint8_t> bytes;
};

uint32_t Le(const std::vector<uint8_t> &b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * i);
  return v;
}

Wav ReadWav(const fs::path &path) {
  Wav w;
  w.bytes = ReadBytes(path);
  if (w.bytes.size() < 44 || std::string(w.bytes.begin(), w.bytes.begin() + 4) != "RIFF") return w;
  w.channels = int(Le(w.bytes, 22, 2));
  w.rate = Le(w.bytes, 24, 4);
  const size_t n = std::min<size_t>(Le(w.bytes, 40, 4), w.bytes.size() - 44) / 2;
  for (size_t i = 0; i + 1 < n; i += 2) {
    w.left.push_back(int16_t(Le(w.bytes, 44 + 2 * i, 2)));
    w.right.push_back(int16_t(Le(w.bytes, 46 + 2 * i, 2)));
  }
  return w;
}

class MixRender : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *program = std::getenv("QRL_PROGRAM_DIR");
    if (!program) GTEST_SKIP() << "QRL_PROGRAM_DIR names no program folder";
    bank_ = fs::path(program) / "DATA" / "SOUNDS" / "test.bnk";
    ASSERT_TRUE(fs::exists(bank_)) << bank_;
    dir_ = fs::temp_directory_path() / ("sndrender-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Renders a patch with sndrender's switches, checks the render against
  // its reference and hands it back.
  Wav Render(const std::string &name, int patch, const std::string &switches) {
    const fs::path out = dir_ / (name + ".wav");
    const std::string command =
        std::string(QRL_SNDRENDER) + " " + bank_.string() + " " + std::to_string(patch) + " " + out.string() + " " + switches;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Wav w = ReadWav(out);
    EXPECT_EQ(w.channels, 2) << name;
    EXPECT_EQ(w.rate, 22050u) << name;
    const fs::path ref = fs::path(QRL_SOURCE_DIR) / "tests" / "audio" / "ref" / (name + ".wav");
    if (std::getenv("QRL_UPDATE_REFERENCES")) {
      std::ofstream(ref, std::ios::binary).write(reinterpret_cast<const char *>(w.bytes.data()), std::streamsize(w.bytes.size()));
      return w;
    }
    const Wav r = ReadWav(ref);
    EXPECT_EQ(r.left.size(), w.left.size()) << name;
    int worst = 0;
    for (size_t i = 0; i < std::min(r.left.size(), w.left.size()); ++i)
      worst = std::max({worst, std::abs(r.left[i] - w.left[i]), std::abs(r.right[i] - w.right[i])});
    EXPECT_LE(worst, 2) << name << " strays from its reference";
    return w;
  }

  fs::path bank_, dir_;
};

// Zero crossings per second over [from, to).
double Frequency(const std::vector<int16_t> &s, size_t from, size_t to) {
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
  return crossings / 2.0 / (double(to - from) / 22050.0);
}

TEST_F(MixRender, AnOctaveUpPlaysTheSineAtTwiceItsFrequency) {
  const Wav w = Render("sine_key72", kPatchSine, "--key 72");
  ASSERT_GT(w.left.size(), 5000u);
  EXPECT_NEAR(Frequency(w.left, 500, 5000), 2 * kSineHz, 5);
  // It plays at twice the speed: half the sine's frames.
  size_t last = 0;
  for (size_t i = 0; i < w.left.size(); ++i)
    if (w.left[i]) last = i;
  EXPECT_NEAR(double(last), kSineLength / 2.0, 8);
  EXPECT_EQ(w.left, w.right);  // the middle of the pan
}

TEST_F(MixRender, AVolumeChangeRampsOverThirtyTwoFrames) {
  const Wav w = Render("sine_volume", kPatchSine, "--volume 10 64");
  const std::vector<int16_t> src = SineSource();
  ASSERT_GT(w.left.size(), 4000u);
  // The gains before and after, from stretches well away from the change.
  auto gain = [&](size_t from, size_t to) {
    double num = 0, den = 0;
    for (size_t i = from; i < to; ++i) {
      num += double(w.left[i]) * src[i];
      den += double(src[i]) * src[i];
    }
    return num / den;
  };
  const double g1 = gain(100, 2000), g2 = gain(3000, 4000);
  EXPECT_NEAR(g2 / g1, 64.0 / 127, 0.01);
  // The change starts where a 32-frame ramp from g1 to g2 fits best.
  size_t start = 0;
  double best = 1e18;
  for (size_t t = 2000; t < 3000; ++t) {
    double err = 0;
    for (size_t i = t - 8; i < t + 48; ++i) {
      const double g = i < t ? g1 : i >= t + kMixRamp ? g2 : g1 + (g2 - g1) * double(i - t + 1) / kMixRamp;
      err += std::pow(w.left[i] - g * src[i], 2);
    }
    if (err < best) {
      best = err;
      start = t;
    }
  }
  for (size_t i = start - 8; i < start + 48; ++i) {
    const double g = i < start ? g1 : i >= start + kMixRamp ? g2 : g1 + (g2 - g1) * double(i - start + 1) / kMixRamp;
    EXPECT_NEAR(w.left[i], g * src[i], 2.0) << i - start;
  }
  // The change lands on a tick: the library's volume goes to the mixer at once.
  EXPECT_EQ(start % 2205, 0u) << start;
}

TEST_F(MixRender, TheReverbEchoesAtItsFourLineLengthsAndDiesAway) {
  const Wav w = Render("impulse_reverb", kPatchImpulse, "--reverb --tail 80");
  ASSERT_GT(w.left.size(), 15000u);
  EXPECT_GT(w.left[0], kImpulseLevel / 2);  // the direct part
  for (size_t i = 1; i < 751; ++i) ASSERT_EQ(w.left[i], 0) << i;
  for (const size_t line : {751u, 1087u, 1543u, 2207u}) {
    EXPECT_EQ(w.left[line - 1], 0) << line;
    EXPECT_GT(std::abs(w.left[line]), 200) << line;
    EXPECT_EQ(w.right[line], w.left[line]) << line;
  }
  double early = 0, late = 0;
  for (size_t i = 700; i < 2905; ++i) early += double(w.left[i]) * w.left[i];
  for (size_t i = w.left.size() - 2205; i < w.left.size(); ++i) late += double(w.left[i]) * w.left[i];
  EXPECT_LT(late, early / 100);
}

TEST_F(MixRender, AStretchOfTwoLastsTwiceAsLongAtTheSamePitch) {
  const Wav plain = Render("sine_stretch1", kPatchStretch, "");
  const Wav twice = Render("sine_stretch2", kPatchStretch, "--stretch 2");
  auto length = [](const Wav &w) {
    size_t last = 0;
    for (size_t i = 0; i < w.left.size(); ++i)
      if (w.left[i]) last = i;
    return double(last + 1);
  };
  EXPECT_NEAR(length(plain), kSineLength, 2);
  EXPECT_NEAR(length(twice) / length(plain), 2.0, 0.05);
  EXPECT_NEAR(Frequency(plain.left, 500, 10000), kSineHz, 3);
  EXPECT_NEAR(Frequency(twice.left, 500, 20000), kSineHz, 10);
}

TEST_F(MixRender, AnLpcClipPlaysTheEncodersOwnReconstruction) {
  const Wav w = Render("tone_lpc", kPatchLpc, "");
  const std::vector<int16_t> tone = SoundSource("tone");
  const LpcClip clip = LpcEncode(tone.data(), tone.size());
  ASSERT_GE(w.left.size(), clip.rebuilt.size());
  double num = 0, den = 0;
  for (size_t i = 0; i < clip.rebuilt.size(); ++i) {
    num += double(w.left[i]) * clip.rebuilt[i];
    den += double(clip.rebuilt[i]) * clip.rebuilt[i];
  }
  const double g = num / den;
  EXPECT_NEAR(g, 96.0 / 127, 0.01);  // full volume in the middle of the pan
  // Within the 16-bit rounding of the same samples.
  for (size_t i = 0; i < clip.rebuilt.size(); ++i) ASSERT_NEAR(w.left[i], g * clip.rebuilt[i], 1.5) << i;
}

}  // namespace

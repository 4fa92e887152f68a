// The game itself, started headless without /NOINTRO, heard through the WAV
// capture and through SDL's "disk" driver: the logo's 440 Hz tone (16-bit
// stream) and the intro's 330 Hz tone (ADPCM stream) come out whole, the
// logo's matches its reviewed reference (tests/audio/ref/logo_tone.wav,
// the capture's left side) within 3 % of its level, and SDL's output
// matches the capture within the same 3 %. The sound plays on the real
// clock, so a loaded machine may let the player overtake the writer: the
// gaps that makes are silence, every silence of 8 frames or more is left
// out before anything is measured, and the frames a late writer loses
// (about as many as the gap's, and a few more) are followed over.
// QRL_UPDATE_REFERENCES=1 writes the reference anew.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "wav_file.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 22050;
constexpr size_t kLogoFrames = 2 * kRate, kIntroFrames = 4 * kRate;
// The movies' sound ends at the first silence this long.
constexpr size_t kEndSilence = kRate * 3 / 2;

// What the movies sounded like in a capture (interleaved stereo).
struct MovieSound {
  std::vector<int16_t> left, right;  // sounding frames only
  size_t start = 0, end = 0;         // first and one past the last sounding frame
  // The longest silence between the first and the last sounding frame: the
  // change of movies.
  size_t gapAt = 0, gapLength = 0;
  // The silences of kGap frames or more between sounding frames: the change
  // of movies, and each time a late writer was overtaken.
  size_t gaps = 0;
  size_t gapFrames = 0;  // their frames, all together
  bool complete = false;  // the end silence was heard
};

// A run of silent frames this long is a gap, not a sine passing through 0.
constexpr size_t kGap = 8;

MovieSound Movies(const std::vector<int16_t> &stereo) {
  MovieSound m;
  const size_t frames = stereo.size() / 2;
  auto silent = [&](size_t i) { return stereo[2 * i] == 0 && stereo[2 * i + 1] == 0; };
  size_t i = 0;
  while (i < frames && silent(i)) ++i;
  m.start = i;
  size_t quiet = 0;
  for (; i < frames; ++i) {
    if (silent(i)) {
      if (++quiet >= kEndSilence) {
        m.complete = true;
        break;
      }
      continue;
    }
    if (quiet > 0 && quiet < kGap)
      for (size_t k = i - quiet; k < i; ++k) {
        m.left.push_back(0);
        m.right.push_back(0);
      }
    if (quiet >= kGap) {
      ++m.gaps;
      m.gapFrames += quiet;
    }
    if (quiet > m.gapLength) {
      m.gapLength = quiet;
      m.gapAt = i;
    }
    quiet = 0;
    m.end = i + 1;
    m.left.push_back(stereo[2 * i]);
    m.right.push_back(stereo[2 * i + 1]);
  }
  return m;
}

// The frames a capture may have lost: a few at each gap (the change of
// movies is one, whether or not the writer was overtaken there), and as
// many as the player sounded as silence while it was ahead of the writer
// (every gap's frames but the change's).
constexpr size_t kLostAtAGap = 256;
double Lost(const MovieSound &m) {
  return double(kLostAtAGap * std::max<size_t>(m.gaps, 1) + (m.gapFrames - m.gapLength));
}

// Zero crossings per second over [from, to), or over what of it was heard.
double Frequency(const std::vector<int16_t> &s, size_t from, size_t to) {
  to = std::min(to, s.size());
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
  return crossings / 2.0 / (double(to - from) / kRate);
}

// The RMS difference of a from b over b's first n samples, as a fraction of
// b's RMS. A writer late on a loaded machine may also lose the few frames
// it wrote behind the player, so a is followed block by block: each block
// of b is matched where a fits it best within kLostAtAGap frames of where
// the last one fitted. A block that holds a gap left out of either side cannot fit
// on both sides of it at once, so the `spoilt` worst blocks (two for each
// such gap) are not counted; a wrong or missing tone spoils every block.
// Heard on a real clock, a loaded machine's late writer leaves a few short
// gaps: 3 % of the tone's level takes them; a wrong or missing tone is far
// above it.
constexpr double kTolerance = 0.03;

double Difference(const std::vector<int16_t> &a, const std::vector<int16_t> &b, size_t n, size_t spoilt) {
  constexpr size_t kBlock = 1024;
  constexpr long kSearch = long(kLostAtAGap);
  n = std::min({n, a.size(), b.size()});
  std::vector<double> errors;
  double level = 0;
  long shift = 0;
  for (size_t from = 0; from < n; from += kBlock) {
    const size_t len = std::min(kBlock, n - from);
    double best = -1;
    long bestShift = shift;
    for (long s = shift - kSearch; s <= shift + kSearch; ++s) {
      if (long(from) + s < 0 || long(from) + s + long(len) > long(a.size())) continue;
      double e = 0;
      for (size_t i = 0; i < len; ++i) {
        const double x = double(a[size_t(long(from + i) + s)]) - b[from + i];
        e += x * x;
      }
      if (best < 0 || e < best) best = e, bestShift = s;
    }
    if (best < 0) break;  // a ends here: the frame counts tell how much it lost
    shift = bestShift;
    errors.push_back(best);
    for (size_t i = 0; i < len; ++i) level += double(b[from + i]) * b[from + i];
  }
  std::sort(errors.begin(), errors.end());
  errors.resize(errors.size() - std::min(spoilt, errors.size() / 8));
  double d = 0;
  for (const double e : errors) d += e;
  return level > 0 ? std::sqrt(d / level) : 1.0;
}

std::vector<int16_t> RawFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<int16_t> s(b.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(uint16_t(uint8_t(b[2 * i]) | uint8_t(b[2 * i + 1]) << 8));
  return s;
}

class IntroCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *program = std::getenv("QRL_PROGRAM_DIR");
    if (!program) GTEST_SKIP() << "QRL_PROGRAM_DIR names no program folder";
    dir_ = fs::temp_directory_path() / ("qrl_intro_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "program");
    // A program folder of its own: what the game writes beside its data
    // stays out of the shared one.
    for (const auto &e : fs::directory_iterator(program))
      if (e.is_directory() || e.path().extension() == ".so")
        fs::create_symlink(e.path(), dir_ / "program" / e.path().filename());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Starts the game with the environment given, reads the stereo 16-bit
  // sound it writes (through read) until the movies' sound is over, then
  // ends it as a terminal's Ctrl+C would.
  MovieSound Run(const std::vector<std::string> &env, const std::function<std::vector<int16_t>()> &read) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int err = open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      dup2(err, 1);
      setenv("QRL_PROGRAM_DIR", (dir_ / "program").c_str(), 1);
      setenv("QRL_CONFIG_DIR", (dir_ / "config").c_str(), 1);
      setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
      setenv("QRL_CPU_HZ", "447000000", 1);
      unsetenv("QRL_AUDIO_CAPTURE");
      unsetenv("QRL_AUDIO");
      for (const std::string &e : env) putenv(strdup(e.c_str()));
      execl(QRL_GAME, QRL_GAME, static_cast<char *>(nullptr));
      _exit(127);
    }
    MovieSound m;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      m = Movies(read());
      if (m.complete) break;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ADD_FAILURE() << "the game ended before its movies' sound was heard";
        return m;
      }
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return m;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return m;
  }

  fs::path dir_;
};

TEST_F(IntroCapture, TheMoviesToneIsHeardWholeThroughTheCaptureAndThroughSdl) {
  const fs::path wav = dir_ / "intro.wav";
  const MovieSound heard =
      Run({"QRL_AUDIO_CAPTURE=" + wav.string()}, [&] { return ReadWavFile(wav).samples; });
  ASSERT_TRUE(heard.complete) << "no end to the movies' sound in " << heard.left.size() << " sounding frames";
  EXPECT_EQ(ReadWavFile(wav).rate, kRate);
  // Both tones whole, not a frame more: 2 s of the logo's, 4 s of the
  // intro's (a writer late on a loaded machine may lose a few frames each
  // time it is overtaken).
  EXPECT_NEAR(double(heard.left.size()), double(kLogoFrames + kIntroFrames), Lost(heard)) << heard.gaps << " gaps";
  EXPECT_EQ(heard.left, heard.right) << "the movies play in the middle";
  EXPECT_NEAR(Frequency(heard.left, 0, kLogoFrames), 440.0, 1.0);
  EXPECT_NEAR(Frequency(heard.left, kLogoFrames, kLogoFrames + kIntroFrames), 330.0, 1.0);
  // As heard on the clock: the intro from the end of the change of movies
  // (gaps of a late writer included).
  std::printf("logo %.3f s, change %.3f s, intro %.3f s on the clock; %zu frames sounding\n",
              double(heard.gapAt - heard.gapLength - heard.start) / kRate, double(heard.gapLength) / kRate,
              double(heard.end - heard.gapAt) / kRate, heard.left.size());

  const fs::path ref = fs::path(QRL_SOURCE_DIR) / "tests" / "audio" / "ref" / "logo_tone.wav";
  const std::vector<int16_t> logo(heard.left.begin(), heard.left.begin() + std::ptrdiff_t(std::min(kLogoFrames, heard.left.size())));
  if (std::getenv("QRL_UPDATE_REFERENCES")) WriteWavFile(ref, {1, kRate, logo});
  const WavData reference = ReadWavFile(ref);
  ASSERT_EQ(reference.channels, 1);
  ASSERT_EQ(reference.samples.size(), kLogoFrames);
  EXPECT_LT(Difference(heard.left, reference.samples, kLogoFrames, 2 * heard.gaps), kTolerance);

  // SDL's disk driver writes the frames its callback takes, at about the
  // real rate.
  const fs::path raw = dir_ / "intro.raw";
  const MovieSound sdl = Run({"QRL_AUDIO=sdl", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string()},
                             [&] { return RawFile(raw); });
  ASSERT_TRUE(sdl.complete);
  EXPECT_NEAR(double(sdl.left.size()), double(kLogoFrames + kIntroFrames), Lost(sdl)) << sdl.gaps << " gaps";
  const size_t spoilt = 2 * (sdl.gaps + heard.gaps);
  EXPECT_LT(Difference(sdl.left, heard.left, kLogoFrames + kIntroFrames - 64, spoilt), kTolerance) << spoilt;
  EXPECT_LT(Difference(sdl.right, heard.right, kLogoFrames + kIntroFrames - 64, spoilt), kTolerance) << spoilt;
}

}  // namespace

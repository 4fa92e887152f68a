// Movies played headless through the software renderer, on a test clock,
// from the sample media and from movies encoded here; and screenshots of the
// game's pages.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/snd_stream.h"
#include "display_test_util.h"
#include "gfx/movie/mad.h"
#include "gfx/movie/movie_player.h"
#include "movie/mad_encoder.h"
#include "movie/sample_media.h"
#include "platform/files_fs.h"
#include "sys/cmdline.h"
#include "sys/cora/cora_thread.h"
#include "sys/datafolders.h"
#include "sys/filesys/filesys.h"
#include "sys/jw/jw_file.h"
#include "../support/scratch_program.h"

namespace {

PlatResult QuietProc(PlatHwnd, uint32_t, PlatWParam, PlatLParam) { return 0; }

class MoviePlay : public dtest::Display {
 protected:
  void SetUp() override {
    Display::SetUp();
    static bool started = false;
    if (!started) {
      THREAD_init(0);
      FILESYS_init(10, 10, 10);
      started = true;
    }
    scratch_ = dir_ + "/media";
    std::filesystem::create_directories(scratch_);
    PLAT_FilesSetRoots(
        {testsupport::ProgramDrive(QRL_TEST_PROGRAM_DIR), {'D', PlatRootKind::Fixed, scratch_, "SCRATCH"}});
    PLAT_FilesForgetAll();
    ASSERT_EQ(JW_GetAppFolderSpec(&video_), 0);
    JW_AppendFolder(&video_, "|DATA|VIDEO");
    std::strcpy(scratchSpec_.volumeLabel, "SCRATCH");
    std::strcpy(scratchSpec_.folder, "\\");
    std::strcpy(scratchSpec_.driveRoot, "D:\\");
    PLAT_RegisterClass("QWindow", QuietProc, 0);
    gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", "t", WS_POPUP, 0, 0, 10, 10, 0);
    now_ = 1000;
    clock_ = {[this] { return now_ + (jumpAfterShown_ >= 0 && MovieStatistics().shown >= jumpAfterShown_ ? 2000 : 0); },
              [this](uint32_t ms) { now_ += ms; }};
    PLAT_SetTestClock(&clock_);
    StartDisplay();
  }
  void TearDown() override {
    PLAT_SetTestClock(nullptr);
    for (uint32_t key : {VK_ESCAPE, VK_LBUTTON}) PLAT_SetAsyncKeyState(key, false);
    gMoviesOff = 0;
    if (gQueueWindow) PLAT_DestroyWindow(gQueueWindow);
    gQueueWindow = 0;
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    Display::TearDown();
  }
  // A 64 x 32 movie of the given frame kinds, written to the scratch drive.
  void WriteMovie(const char *name, const std::vector<uint32_t> &ids) {
    MadMovieEncoder encoder(64, 32, 4);
    std::vector<uint8_t> file;
    for (size_t i = 0; i < ids.size(); ++i) {
      const std::vector<uint8_t> c =
          encoder.Frame(RgbToYuv(LogoFrame(int(i), 64, 32), 64, 32), ids[i], (1000u << 16) / 15);
      file.insert(file.end(), c.begin(), c.end());
    }
    std::ofstream(scratch_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
  }
  int32_t Play(JW_FileSpec *spec, const char *name) { return PlayMovie(0, -1, -1, 0, 0, 640, 480, 0, 0, spec, name); }
  static int Pending() {
    int n = 0;
    PlatMsg m;
    while (PLAT_PeekMessage(&m, gQueueWindow, 0, 0, PM_REMOVE)) ++n;
    return n;
  }

  std::string scratch_;
  JW_FileSpec video_{}, scratchSpec_{};
  uint32_t now_ = 0;
  int jumpAfterShown_ = -1;
  PlatTestClock clock_;
};

// 5-6-5 to 8-bit channels.
std::array<int, 3> Channels(uint16_t p) { return {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3}; }

TEST_F(MoviePlay, SampleLogoPresentsItsFramesAndEnds) {
  EXPECT_EQ(Play(&video_, "kvslogo.mad"), 0);
  const MovieCounters &c = MovieStatistics();
  EXPECT_EQ(c.shown + c.dropped + c.skipped, kLogoMovie.frames);
  EXPECT_GE(c.shown, kLogoMovie.frames / 2);
  EXPECT_EQ(c.dropped, 0);
  // Centred in the 640 x 480 movie screen: the disc of the last frame, off
  // its bars, at (334, 240); the page outside the picture stays black.
  const std::vector<uint32_t> last = LogoFrame(kLogoMovie.frames - 1, 320, 240);
  const uint32_t want = last[120 * 320 + 174];
  const auto got = Channels(dtest::ReadDisplay(334, 240, 1, 1)[0]);
  const int wanted[3] = {int(want >> 16), int((want >> 8) & 0xFF), int(want & 0xFF)};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], wanted[k], 24) << k;
  EXPECT_EQ(dtest::ReadDisplay(100, 100, 1, 1)[0], 0);
  // The same file by a name in capitals.
  EXPECT_EQ(Play(&video_, "KVSLOGO.MAD"), 0);
  EXPECT_EQ(MovieStatistics().shown + MovieStatistics().skipped, kLogoMovie.frames);
}

// The event winner's movie the data tool writes plays whole.
TEST_F(MoviePlay, SampleWinnerMoviePlaysWhole) {
  EXPECT_EQ(Play(&video_, "winner.mad"), 0);
  const MovieCounters &c = MovieStatistics();
  EXPECT_EQ(c.shown + c.dropped + c.skipped, kWinnerMovie.frames);
  EXPECT_GE(c.shown, kWinnerMovie.frames / 2);
}

TEST_F(MoviePlay, HeldKeyStopsAtOnceAndIsSwallowed) {
  for (uint32_t key : {VK_ESCAPE, VK_LBUTTON}) {
    PLAT_SetAsyncKeyState(key, true);
    PLAT_PostMessage(gQueueWindow, key == VK_ESCAPE ? WM_KEYDOWN : WM_LBUTTONDOWN, key, 0);
    const uint32_t before = now_;
    EXPECT_EQ(Play(&video_, "kvslogo.mad"), 1);
    EXPECT_EQ(MovieStatistics().shown, 0);
    EXPECT_LE(now_ - before, 200u);  // the 125 ms of the click wait
    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(gMovieAbort, 1u);
    PLAT_SetAsyncKeyState(key, false);
  }
}

TEST_F(MoviePlay, NoMoviesPlaysNothing) {
  gMoviesOff = 1;
  EXPECT_EQ(Play(&video_, "kvslogo.mad"), 0);
  EXPECT_EQ(dtest::ReadDisplay(334, 240, 1, 1)[0], 0);
  gMoviesOff = 0;
  EXPECT_EQ(Play(&video_, "missing.mad"), -2);
}

TEST_F(MoviePlay, AheadFramesAllDecodedThenOneDroppableSkippedPerTurn) {
  const uint32_t k = kMadKeyId, m = kMadPredId, e = kMadDropId;
  WriteMovie("pairs.mad", {k, e, e, m, e, m, m, e, e, m, e, e, m});
  EXPECT_EQ(Play(&scratchSpec_, "pairs.mad"), 0);
  EXPECT_EQ(MovieStatistics().skipped, 2);  // frames 7 and 10
  EXPECT_EQ(MovieStatistics().shown, 11);
  EXPECT_EQ(MovieStatistics().dropped, 0);
}

TEST_F(MoviePlay, LateClockDropsUpToTheNextKeyFrame) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < 40; ++i) ids.push_back(i % 10 == 0 ? kMadKeyId : kMadPredId);
  WriteMovie("late.mad", ids);
  jumpAfterShown_ = 3;  // two seconds late once three frames are shown
  EXPECT_EQ(Play(&scratchSpec_, "late.mad"), 0);
  const MovieCounters &c = MovieStatistics();
  EXPECT_EQ(c.shown + c.dropped + c.skipped, 40);
  // From the first late turn every frame up to the next key frame is
  // dropped; the key frames after the jump are shown, late.
  EXPECT_GE(c.dropped + c.skipped, 20);
  EXPECT_GE(c.shown, 4);
  EXPECT_GT(c.lateness, 2000);
}

TEST_F(MoviePlay, OddMoviesAreRefusedOrSkippedSafely) {
  MadMovieEncoder small(64, 32, 4), large(96, 32, 4);
  std::vector<uint8_t> file;
  auto add = [&](const std::vector<uint8_t> &c) { file.insert(file.end(), c.begin(), c.end()); };
  const uint32_t d = (1000u << 16) / 15;
  add(small.Frame(RgbToYuv(LogoFrame(0, 64, 32), 64, 32), kMadPredId, d));  // written as a key frame
  add(large.Frame(RgbToYuv(LogoFrame(1, 96, 32), 96, 32), kMadKeyId, d));   // another size
  add(small.Frame(RgbToYuv(LogoFrame(2, 64, 32), 64, 32), kMadPredId, d));
  std::vector<uint8_t> cut = small.Frame(RgbToYuv(LogoFrame(3, 64, 32), 64, 32), kMadKeyId, d);
  cut.resize(cut.size() / 2);  // a key frame whose data stop half way
  cut[4] = uint8_t(cut.size()), cut[5] = uint8_t(cut.size() >> 8), cut[6] = 0;
  add(cut);
  std::ofstream(scratch_ + "/odd.mad", std::ios::binary)
      .write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
  EXPECT_EQ(Play(&scratchSpec_, "odd.mad"), 0);
  EXPECT_EQ(MovieStatistics().shown, 2);
  EXPECT_EQ(MovieStatistics().dropped, 2);
  // A first frame too large for any display, and a file of no frames.
  MadMovieEncoder huge(1616, 16, 4);
  const std::vector<uint8_t> big = huge.Frame(RgbToYuv(std::vector<uint32_t>(1616 * 16), 1616, 16), kMadKeyId, d);
  std::ofstream(scratch_ + "/huge.mad", std::ios::binary)
      .write(reinterpret_cast<const char *>(big.data()), std::streamsize(big.size()));
  EXPECT_EQ(Play(&scratchSpec_, "huge.mad"), -2);
  const std::vector<uint8_t> sound = SoundChunk(std::vector<int16_t>(100));
  std::ofstream(scratch_ + "/quiet.mad", std::ios::binary)
      .write(reinterpret_cast<const char *>(sound.data()), std::streamsize(sound.size()));
  EXPECT_EQ(Play(&scratchSpec_, "quiet.mad"), -2);
}

// A sound library on the test clock: it takes the sound chunks from its tap
// as they come, plays from the moment its request is queued and finishes
// when the samples taken have played.
struct FakeSound {
  static inline STREAM tap = nullptr;
  static inline uint32_t *clock = nullptr;
  static inline uint32_t started = 0;
  static inline int chunks = 0;
  static inline int64_t samples = 0;
  static inline bool neverEnds = false;  // as a stream whose end chunk never comes
  static void Take() {
    while (uint8_t *c = STREAM_get(tap)) {
      uint32_t id, n;
      std::memcpy(&id, c, 4);
      std::memcpy(&n, c + 8, 4);
      if (id == kMovieSoundId) {
        samples += n;
        ++chunks;
      }
      STREAM_release(tap, c);
    }
  }
  static constexpr SndStreamBackend kBackend = {
      [](int32_t) { return 0; },
      [](int32_t, int32_t) { return 4096; },
      [](STREAM t, const SNDPLAYOPTS *, int32_t, int32_t, void *, int32_t) -> SNDSTREAM {
        tap = t;
        return &tap;
      },
      [](SNDSTREAM, int32_t, uint32_t) {
        started = *clock;
        return 7;
      },
      [](int32_t request, int32_t status[4]) {
        if (request != 7) return int32_t(SND_ERR_UNKNOWNREQUEST);
        Take();
        const int64_t played = *clock - started, length = samples * 1000 / 22050;
        status[0] = !neverEnds && played >= length && STREAM_isendofstream(tap) ? SNDSTRM_FINISHED : SNDSTRM_PLAYING;
        status[1] = int32_t(std::min(played, length));
        return 0;
      },
      [](SNDSTREAM) { return 0; },
  };
};

TEST_F(MoviePlay, SoundChunksGoToTheSoundLibraryAndThePictureWaitsForIt) {
  FakeSound::clock = &now_;
  FakeSound::chunks = 0;
  FakeSound::samples = 0;
  SND_setstreambackend(&FakeSound::kBackend);
  const uint32_t before = now_;
  EXPECT_EQ(Play(&video_, "kvslogo.mad"), 0);
  SND_setstreambackend(nullptr);
  EXPECT_EQ(FakeSound::chunks, kLogoMovie.frames);
  EXPECT_EQ(FakeSound::samples, int64_t(kLogoMovie.frames) * (22050 / kLogoMovie.framesPerSecond));
  EXPECT_GE(now_ - before, uint32_t(FakeSound::samples * 1000 / 22050));
  EXPECT_EQ(MovieStatistics().dropped, 0);
}

// The sample logo cut to a third, as a damaged or half-copied file: its
// sound's end never comes, and the sound library never says it finished.
// The pictures there are are shown, and the sound is waited for a second
// past the last of them at most. A quit ends the play at once, whatever it
// waits for.
TEST_F(MoviePlay, ACutMovieEndsAndAQuitStopsAnyWait) {
  char path[600] = {};
  ASSERT_EQ(JW_GetFilePath(&video_, "kvslogo.mad", path, sizeof path), 0);
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(whole.size(), 3000u);
  std::ofstream(scratch_ + "/cut.mad", std::ios::binary).write(whole.data(), std::streamsize(whole.size() / 3));
  FakeSound::clock = &now_;
  FakeSound::chunks = 0;
  FakeSound::samples = 0;
  FakeSound::neverEnds = true;
  SND_setstreambackend(&FakeSound::kBackend);
  uint32_t before = now_;
  EXPECT_EQ(Play(&scratchSpec_, "cut.mad"), 0);
  const uint32_t movieMs = uint32_t(kLogoMovie.frames * 1000 / kLogoMovie.framesPerSecond);
  EXPECT_GT(MovieStatistics().shown, 0);
  EXPECT_LT(MovieStatistics().shown + MovieStatistics().dropped + MovieStatistics().skipped, kLogoMovie.frames);
  EXPECT_LE(now_ - before, movieMs / 3 + 1000 + 500) << "the sound of the cut movie was waited for too long";

  // A quit posted as SIGINT and SIGTERM post it: before the play, and once
  // the first picture shows (the clock's next read then posts it).
  const auto plain = clock_.now;
  for (const bool during : {false, true}) {
    before = now_;
    if (!during) PLAT_PostQuitMessage(0);
    bool posted = false;
    clock_.now = [&, during] {
      if (during && !posted && MovieStatistics().shown >= 1) {
        posted = true;
        PLAT_PostQuitMessage(0);
      }
      return now_;
    };
    EXPECT_EQ(Play(&video_, "kvslogo.mad"), 1) << (during ? "a quit while playing" : "a quit before");
    EXPECT_LE(now_ - before, 2000u) << (during ? "a quit while playing" : "a quit before");
    PlatMsg m{};
    EXPECT_TRUE(PLAT_PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit was left for the main loop";
  }
  clock_.now = plain;
  SND_setstreambackend(nullptr);
  FakeSound::neverEnds = false;
}

// ---- screenshots ---------------------------------------------------------------------

TEST_F(MoviePlay, ScreenshotsNumberOnAndNeverOverwrite) {
  const JW_FileSpec savedProgram = gProgramFolderSpec;
  gProgramFolderSpec = scratchSpec_;
  gScreenshotsOn = 1;
  std::ofstream(scratch_ + "/screen1.tga") << "kept";
  WINDOW *page = PageWorldWindow(kWorkPage);
  ASSERT_NE(page, nullptr);
  dtest::Fill(page, 0, 0, 8, 8, 0xF800);
  SaveScreenshot(page);
  SaveScreenshot(page);
  gScreenshotsOn = 0;
  gProgramFolderSpec = savedProgram;
  EXPECT_EQ(std::filesystem::file_size(scratch_ + "/screen1.tga"), 4u);
  for (const char *name : {"screen0.tga", "screen2.tga"}) {
    std::ifstream in(scratch_ + "/" + name, std::ios::binary);
    const std::vector<uint8_t> tga{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Read back as a TGA: true colour, 16 bits, top row first, every pixel.
    ASSERT_GE(tga.size(), 18u) << name;
    const int w = tga[12] | tga[13] << 8, h = tga[14] | tga[15] << 8;
    EXPECT_EQ(w, page->width);
    EXPECT_EQ(h, page->height);
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(tga[16], 16);
    EXPECT_EQ(tga[17], 0x20);
    EXPECT_EQ(tga.size(), size_t(18 + w * h * 2));
    EXPECT_EQ(tga[18] | tga[19] << 8, 0xFC00);  // pure red in 1-5-5-5
  }
}

}  // namespace

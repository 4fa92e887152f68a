// The music sources: MP3 files played through the null backend's music
// stream and heard in its capture, the silent source, and the CD source's
// governing preference through a scripted device.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "audio/music/music_source.h"
#include "music/mp3_writer.h"
#include "platform/audio_out.h"
#include "platform/mci.h"
#include "sys/golf_prefs.h"

namespace fs = std::filesystem;

namespace {

bool gRound = false;

// Decodes a whole file to 16-bit stereo the way libmpg123 gives it.
std::vector<int16_t> Decode(const fs::path &file, long *rate) {
  mpg123_init();
  mpg123_handle *h = mpg123_new(nullptr, nullptr);
  mpg123_format_none(h);
  const long *rates = nullptr;
  size_t n = 0;
  mpg123_rates(&rates, &n);
  for (size_t i = 0; i < n; ++i) mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  std::vector<int16_t> out;
  int channels = 0, encoding = 0;
  if (mpg123_open(h, file.string().c_str()) == MPG123_OK && mpg123_getformat(h, rate, &channels, &encoding) == MPG123_OK) {
    unsigned char buffer[16384];
    size_t got = 0;
    int r;
    do {
      r = mpg123_read(h, buffer, sizeof buffer, &got);
      const auto *s = reinterpret_cast<const int16_t *>(buffer);
      out.insert(out.end(), s, s + got / 2);
    } while (r == MPG123_OK || r == MPG123_NEW_FORMAT);
  }
  mpg123_delete(h);
  return out;
}

class Music : public ::testing::Test {
 protected:
  void SetUp() override {
    AUDIO_use(AudioBackend::kNull);
    AUDIO_nullsetstepped(true);
    saved_ = std::getenv("QRL_PROGRAM_DIR") ? std::getenv("QRL_PROGRAM_DIR") : "";
    gGolfPrefs.SetMusicSources(0, 1);
    gRound = true;
    SetMusicRoundQuery([] { return gRound; });
  }
  void TearDown() override {
    gMp3MusicSource.Close();
    // Fresh for the next test, as at the program's start.
    MusicSource &base = gMp3MusicSource;
    base = MusicSource();
    gCdAudioPlayer = CdAudioPlayer();
    gMusicSource = &gPlainMusicSource;
    MCI_setanswer(nullptr);
    SetMusicRoundQuery(nullptr);
    if (saved_.empty())
      unsetenv("QRL_PROGRAM_DIR");
    else
      setenv("QRL_PROGRAM_DIR", saved_.c_str(), 1);
    AUDIO_takecapture();
    AUDIO_use(AudioBackend::kNone);
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // A program folder of its own holding the given tunes, under a folder
  // name longer than the old 260-character paths.
  fs::path ProgramWith(const std::vector<int> &tunes, const char *extension = ".mp3") {
    folder_ = fs::temp_directory_path() / ("qrl_music_" + std::to_string(::getpid()));
    fs::path program = folder_ / std::string(120, 'a') / std::string(120, 'b') / std::string(60, 'c');
    fs::create_directories(program / "mp3");
    for (int t : tunes) {
      std::vector<uint8_t> bytes;
      EXPECT_TRUE(EncodeMp3(Mp3TunePcm(t, kMp3TuneRate), kMp3TuneRate, bytes));
      std::ofstream(program / "mp3" / (std::string("tune") + std::to_string(t) + extension), std::ios::binary)
          .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::ofstream(program / "mp3" / "notes.txt") << "not music";
    setenv("QRL_PROGRAM_DIR", program.string().c_str(), 1);
    return program;
  }

  // Plays seconds of the music stream, updating the source every 10 s of
  // it as the screen manager does; what was heard.
  static std::vector<int16_t> Listen(double seconds, std::vector<int32_t> *tracks = nullptr) {
    std::vector<int16_t> heard;
    const int steps = int(seconds * 100);
    for (int i = 0; i < steps; ++i) {
      AUDIO_nullstep(220);
      if (i % 1000 == 999) {
        gMusicSource->Update();
        if (tracks) tracks->push_back(gMusicSource->currentTrack);
      }
      const std::vector<int16_t> got = AUDIO_takecapture();
      heard.insert(heard.end(), got.begin(), got.end());
    }
    return heard;
  }

  std::string saved_;
  fs::path folder_;
};

TEST_F(Music, OneMp3IsHeardAsDecodedAndPlaysAgainAfterItEnds) {
  const fs::path program = ProgramWith({1}, ".MP3");
  gMusicSource = &gMp3MusicSource;
  gMusicSource->Update();
  ASSERT_EQ(gMp3MusicSource.trackCount, 1) << "the upper-case name counts, the text file does not";
  EXPECT_EQ(gMp3MusicSource.playing, 1);
  long rate = 0;
  const std::vector<int16_t> decoded = Decode(program / "mp3" / "tune1.MP3", &rate);
  ASSERT_EQ(rate, long(kMp3TuneRate));
  const std::vector<int16_t> expected = DirectShowPlayer::Resample(decoded, uint32_t(rate), kMusicOutputRate);
  const std::vector<int16_t> heard = Listen(double(expected.size() / 2) / 22050.0 + 0.5);
  ASSERT_GE(heard.size(), expected.size());
  // The same decoder and the same resampler: sample for sample, within one
  // step of rounding.
  size_t off = 0;
  for (size_t i = 0; i < expected.size(); ++i) off += std::abs(heard[i] - expected[i]) > 1;
  EXPECT_EQ(off, 0u);
  // After the end: silent until the next update picks the one track again.
  EXPECT_EQ(gMp3MusicSource.player.IsPlaying(), 0);
  gMusicSource->Update();
  EXPECT_EQ(gMp3MusicSource.playing, 1);
  EXPECT_EQ(gMp3MusicSource.currentTrack, 0);
  const std::vector<int16_t> again = Listen(0.5);
  ASSERT_GE(again.size(), 2000u);
  for (size_t i = 0; i < 2000; ++i) ASSERT_NEAR(again[i], expected[i], 1) << i;
}

TEST_F(Music, SeveralTracksNeverRepeatAndFrontEndsStopThem) {
  ProgramWith({0, 1, 2});
  gMusicSource = &gMp3MusicSource;
  std::vector<int32_t> tracks;
  gMusicSource->Update();
  tracks.push_back(gMusicSource->currentTrack);
  // Updates every 10 s: each tune is shorter, so a new one starts at each.
  for (int i = 0; i < 12; ++i) {
    Listen(10.0);
    gMusicSource->Update();
    EXPECT_EQ(gMusicSource->playing, 1);
    tracks.push_back(gMusicSource->currentTrack);
  }
  for (size_t i = 1; i < tracks.size(); ++i) EXPECT_NE(tracks[i], tracks[i - 1]) << i;
  // A front-end screen: silence, and nothing new while no round is in play.
  gRound = false;
  gMusicSource->ApplyPrefs();
  EXPECT_EQ(gMusicSource->playing, 0);
  gMusicSource->Update();
  EXPECT_EQ(gMusicSource->playing, 0);
  for (int16_t s : Listen(0.2)) ASSERT_EQ(s, 0);
  // The preference off stops a playing track at the next update.
  gRound = true;
  gMusicSource->Update();
  EXPECT_EQ(gMusicSource->playing, 1);
  gGolfPrefs.SetMp3Music(0);
  gMusicSource->Update();
  EXPECT_EQ(gMusicSource->playing, 0);
}

// Through SDL2 (its dummy driver needs no sound card), tune after tune and
// a pause go through one music device, opened once.
TEST_F(Music, TunesShareOneDeviceOpenedOnce) {
  ProgramWith({0, 1, 2});
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AUDIO_use(AudioBackend::kSdl);
        gMusicSource = &gMp3MusicSource;
        gMusicSource->Update();
        for (int i = 0; i < 5; ++i) gMusicSource->PlayRandomTrack();
        gMusicSource->SetPaused(1);
        gMusicSource->SetPaused(0);
        std::fprintf(stderr, "playing %d, devices opened %u\n", int(gMusicSource->playing), AUDIO_deviceopens());
        std::fflush(stderr);
        // SDL keeps what it allocated to the process's end: no leak check.
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "playing 1, devices opened 1\n");
}

TEST_F(Music, NoneIsTheSilentSourceAndNoFilesLeaveMp3Silent) {
  ChooseMusicSource(1);
  EXPECT_EQ(gMusicSource, &gMp3MusicSource);
  EXPECT_EQ(gGolfPrefs.GetMp3Music(), 1);
  ChooseMusicSource(0);
  EXPECT_EQ(gMusicSource, &gPlainMusicSource);
  EXPECT_EQ(gGolfPrefs.GetMp3Music() + gGolfPrefs.GetCdMusic(), 0);
  EXPECT_EQ(gMusicSource->Update(), 1);
  EXPECT_EQ(gMusicSource->IsAvailable(), 0);

  // The folder is read once, at the source's first update: a fresh source.
  gMp3MusicSource.Close();
  static_cast<MusicSource &>(gMp3MusicSource) = MusicSource();
  ProgramWith({});
  gGolfPrefs.SetMp3Music(1);
  gMusicSource = &gMp3MusicSource;
  gMusicSource->Update();
  EXPECT_EQ(gMp3MusicSource.ready, 0);
  EXPECT_EQ(gMp3MusicSource.IsAvailable(), 1);
  for (int16_t s : Listen(0.1)) ASSERT_EQ(s, 0);
}

// A drive with an audio CD of five tracks, answering as scripted.
struct ScriptedCd {
  static std::vector<std::string> &Log() {
    static std::vector<std::string> log;
    return log;
  }
  static bool &Playing() {
    static bool playing = false;
    return playing;
  }
  static int Answer(const char *command, char *ret, size_t size) {
    const std::string c = command;
    Log().push_back(c);
    auto say = [&](const char *text) {
      if (ret && size) std::snprintf(ret, size, "%s", text);
      return 0;
    };
    if (c == "status cdaudio media present") return say("true");
    if (c == "status cdaudio mode") return say(Playing() ? "playing" : "stopped");
    if (c == "status cdaudio number of tracks") return say("5");
    if (c == "status cdaudio current track") return say("2");
    if (c == "status cdaudio position") return say("2:01:10:00");
    if (c.rfind("play cdaudio from ", 0) == 0) Playing() = true;
    if (c == "stop cdaudio") Playing() = false;
    return 0;
  }
};

TEST_F(Music, TheCdFollowsItsGoverningPreference) {
  // No drive here: every command fails and the source stays silent.
  gGolfPrefs.SetMusicSources(1, 0);
  gMusicSource = &gCdAudioPlayer;
  EXPECT_EQ(gMusicSource->Update(), 1);
  EXPECT_EQ(gCdAudioPlayer.available, 0);
  EXPECT_EQ(gMusicSource->IsAvailable(), 0);

  MCI_setanswer(ScriptedCd::Answer);
  const struct {
    int discOk, round, cdPref, menuPref;
    bool plays;
  } cases[] = {
      // Another CD: the CD-music preference governs.
      {0, 0, 1, 0, true},
      {0, 1, 0, 1, false},
      // The game disc in the front end: the menu-sounds preference.
      {1, 0, 0, 1, true},
      {1, 0, 1, 0, false},
      // The game disc during a round: the CD-music preference again.
      {1, 1, 1, 0, true},
  };
  for (const auto &c : cases) {
    gCdAudioPlayer = CdAudioPlayer();
    ScriptedCd::Playing() = false;
    ScriptedCd::Log().clear();
    gGolfPrefs.SetMusicSources(0, 0);
    gGolfPrefs.SetMenuSounds(0);
    gCdAudioPlayer.Update();  // opens, silent
    gCdAudioPlayer.discOk = c.discOk;
    gRound = c.round != 0;
    gGolfPrefs.SetMusicSources(c.cdPref, 0);
    gGolfPrefs.SetMenuSounds(c.menuPref);
    gCdAudioPlayer.Update();
    EXPECT_EQ(ScriptedCd::Playing(), c.plays) << c.discOk << c.round << c.cdPref << c.menuPref;
    // It resumes from where it was, then stops when its preference goes.
    if (c.plays) {
      EXPECT_NE(std::find(ScriptedCd::Log().begin(), ScriptedCd::Log().end(), "play cdaudio from 1:0:0:0"),
                ScriptedCd::Log().end());
      gGolfPrefs.SetMusicSources(0, 0);
      gGolfPrefs.SetMenuSounds(0);
      gCdAudioPlayer.Update();
      EXPECT_FALSE(ScriptedCd::Playing());
      EXPECT_STREQ(gCdAudioPlayer.position, "2:01:10:00") << "the place to resume from";
    }
  }
  gCdAudioPlayer.Close();
  EXPECT_EQ(ScriptedCd::Log().back(), "close cdaudio");
}

}  // namespace

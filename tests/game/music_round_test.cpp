// A round with MP3 music on the null backend: what is heard is libmpg123's
// decode of the data tool's tunes at the output rate, a new tune follows
// within the 10 s of the music's update, never the same twice running, and
// the front end silences it. With the CD preference the game stays silent.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/sound_service.h"
#include "game/flow/current_game.h"
#include "platform/audio_out.h"
#include "support/golf_harness.h"
#include "sys/golf_prefs.h"

namespace {

std::vector<int16_t> Decode(const std::string &file) {
  mpg123_init();
  mpg123_handle *h = mpg123_new(nullptr, nullptr);
  mpg123_format_none(h);
  const long *rates = nullptr;
  size_t n = 0;
  mpg123_rates(&rates, &n);
  for (size_t i = 0; i < n; ++i) mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  std::vector<int16_t> out;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_open(h, file.c_str()) == MPG123_OK && mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK) {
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
  return DirectShowPlayer::Resample(out, uint32_t(rate), kMusicOutputRate);
}

struct Start {
  size_t frame;  // where in the capture
  int32_t track;
};

TEST(MusicRound, Mp3TunesPlayThroughARoundAndTheFrontEndStopsThem) {
  const char *saved = std::getenv("QRL_PROGRAM_DIR");
  const std::string savedDir = saved ? saved : "";
  setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);
  AUDIO_use(AudioBackend::kNull);
  AUDIO_nullsetstepped(true);
  AUDIO_takecapture();
  gGolfPrefs.SetMusicSources(0, 1);
  SetMusicRoundQuery([] { return GameShown() && !gCurrentGame->highlightPlayback; });
  gMusicSource = CreateMusicSource(kMp3MusicSource);

  std::vector<int16_t> heard;
  std::vector<Start> starts;
  size_t steps = 0;
  // Music time runs with the round: 50 ms of it for each call of the game,
  // and the update the screen manager makes every 10 s.
  auto advance = [&] {
    AUDIO_nullstep(1102);
    const std::vector<int16_t> got = AUDIO_takecapture();
    heard.insert(heard.end(), got.begin(), got.end());
    if (++steps % 200 == 0) {
      const int32_t before = gMusicSource->playing;
      gMusicSource->Update();
      if (gMusicSource->playing && (!before || starts.empty() || starts.back().track != gMusicSource->currentTrack))
        starts.push_back({heard.size() / 2, gMusicSource->currentTrack});
    }
  };
  {
    GolfHarness harness;
    HarnessMode *game = harness.NewGame(18, 2);
    ASSERT_NE(game, nullptr);
    harness.onCall = [&](FlowCall) { advance(); };
    game->StartGame();
    harness.Pump(1000000);
  }
  ASSERT_EQ(gMp3MusicSource.trackCount, 3) << "the data tool's three tunes";
  ASSERT_GE(starts.size(), 3u) << "the round lasted " << heard.size() / 2 / 22050 << " s of music";
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_NE(starts[i].track, starts[i - 1].track) << "start " << i;
    // Within 10 s of the previous start, so within 10 s of its end.
    EXPECT_LE(starts[i].frame - starts[i - 1].frame, size_t(10 * 22050 + 2205));
  }
  // Each tune as heard is libmpg123's decode at the output rate, within one
  // step of rounding.
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    const std::vector<int16_t> expected = Decode(gMp3MusicSource.tracks[size_t(starts[i].track)].string());
    ASSERT_FALSE(expected.empty());
    const size_t at = starts[i].frame * 2;
    ASSERT_LE(at + expected.size(), heard.size());
    size_t off = 0;
    for (size_t k = 0; k < expected.size(); ++k) off += std::abs(heard[at + k] - expected[k]) > 1;
    EXPECT_EQ(off, 0u) << "tune " << starts[i].track;
  }

  // Back in the front end: the menu screens apply the preferences.
  gMusicSource->ApplyPrefs();
  EXPECT_EQ(gMusicSource->playing, 0);
  AUDIO_nullstep(22050);
  for (int16_t s : AUDIO_takecapture()) ASSERT_EQ(s, 0);

  // The CD preference: no drive here, so silence.
  gMusicSource->Close();
  gGolfPrefs.SetMusicSources(1, 0);
  gMusicSource = CreateMusicSource(kCdAudioPlayer);
  EXPECT_EQ(gMusicSource->Update(), 1);
  EXPECT_EQ(gMusicSource->IsAvailable(), 0);
  AUDIO_nullstep(22050);
  for (int16_t s : AUDIO_takecapture()) ASSERT_EQ(s, 0);

  gMusicSource->Close();
  gMusicSource = CreateMusicSource(kPlainMusicSource);
  SetMusicRoundQuery(nullptr);
  AUDIO_use(AudioBackend::kNone);
  if (savedDir.empty())
    unsetenv("QRL_PROGRAM_DIR");
  else
    setenv("QRL_PROGRAM_DIR", savedDir.c_str(), 1);
}

}  // namespace

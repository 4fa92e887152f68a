// A tee shot on the sample course heard through the sound output's null
// clock, stepped with the shot's frames: the in-flight line sounds once the
// ball is down and the after-shot line once the playback is over, each
// within one 10-ms tick of that moment (after the output's own latency,
// measured on a clip started at a known tick), and each as its reviewed
// reference under tests/game/ref within 2 per sample (the same code mixed
// them; the slack is for a compiler's different float code).
// QRL_UPDATE_REFERENCES=1 writes the reference anew.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/program_links.h"
#include "audio/commentary/commentary_queue.h"
#include "audio/output/snd_output.h"
#include "audio/snd_internal.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "course/physics/ball_state.h"
#include "game/announcer/announcer.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/audio_out.h"
#include "sounds/commentary_clips.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"

namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAV at 22050 Hz: its 44-byte header and samples.
std::vector<uint8_t> WavBytes(const std::vector<int16_t> &s) {
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  const uint32_t data = uint32_t(s.size() * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put(36 + data, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(22050, 4);
  put(44100, 4);
  put(2, 2);
  put(16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(data, 4);
  for (int16_t v : s) put(uint16_t(v), 2);
  return b;
}

struct Clip {
  std::string name;
  std::string folder;
  uint32_t flags;
};
std::vector<Clip> gClips;

class AnnouncerCapture : public ::testing::Test {
 public:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    AUDIO_use(AudioBackend::kNull);
    AUDIO_nullsetstepped(true);
    SNDDX_install();
    SNDDXI_setthreaded(false);
    // Sound objects play only while the program is active; there is no
    // screen to mark dirty here.
    wasActive_ = IsAppActive() != 0;
    savedPrefs_ = gGolfPrefs;
    SetAppActive();
    savedScreenUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
    gGolfPrefs.SetGameSounds(1);
    gGolfPrefs.SetCommentary(1);
    gGolfPrefs.SetMusicSources(0, 0);
    SetSoundRandomCursor(17, 201);
    gClips.clear();
    gCommentaryQueuedWatch = [](const char *name, const char *folder, uint32_t flags) {
      gClips.push_back({name, folder, flags});
    };
    harness_.UseSampleCourses();
    // The program's own answer to whether the ball is down.
    gSoundBallLandedQuery = ShotBallHasLanded;
    SoundStartup();
    ASSERT_EQ(gSoundRunning, 1);
    AUDIO_takecapture();
  }
  void TearDown() override {
    gCommentaryQueuedWatch = nullptr;
    gSoundBallLandedQuery = nullptr;
    std::vector<SoundObject *> left;
    for (SoundObject *o = CommentaryQueueHead(); o; o = o->Chained()) left.push_back(o);
    for (SoundObject *o : left) delete o;
    gAnnouncerQueuePlaying = 0;
    SoundShutdown();
    SNDDXI_setthreaded(true);
    SNDDRV_setdriver(nullptr);
    AUDIO_use(AudioBackend::kNone);
    // The tests after this one find the program as it was.
    gScreenUpdatesEnabled = savedScreenUpdates_;
    gGolfPrefs = savedPrefs_;
    if (!wasActive_) ClearAppActive();
  }

  // One 10-ms tick of sound: the output plays it, the library's service
  // pass mixes ahead, and the game's sounds are serviced.
  void Tick(bool service) {
    AUDIO_nullstep(frames_ % 2 ? 221 : 220);
    ++frames_;
    SNDDXI_pass();
    const std::vector<int16_t> got = AUDIO_takecapture();
    for (size_t i = 0; i + 1 < got.size(); i += 2) heard_.push_back(got[i]);
    if (service) {
      gFrameTick += 10;
      ServiceSounds(1);
      CutCommentary();
    }
  }
  // The first sample from `from` on where the sound rises out of silence.
  size_t Onset(size_t from) const {
    for (size_t i = from; i < heard_.size(); ++i)
      if (std::abs(heard_[i]) > 300) return i;
    return heard_.size();
  }
  // Energy of a frequency over n samples from `at` (Goertzel).
  double Power(size_t at, size_t n, double hz) const {
    const double w = 2.0 * M_PI * hz / 22050.0, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = at; i < at + n && i < heard_.size(); ++i) {
      const double s0 = heard_[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
  }

  GolfHarness harness_;
  std::vector<int16_t> heard_;  // the left channel, as heard
  uint32_t frames_ = 0;
  int32_t savedScreenUpdates_ = 0;
  bool wasActive_ = false;
  GolfPrefs savedPrefs_;
};

TEST_F(AnnouncerCapture, ATeeShotOutOfBoundsIsCalledAsItLandsAndJudgedAfterThePlayback) {
  // The output's latency: a clip started at a known tick.
  for (int i = 0; i < 10; ++i) Tick(true);
  PlayCommentaryClip(0, "OUT1", kCommentaryTeeHazardFolder, 0);
  const size_t calibrationStart = heard_.size();
  StartCommentary();
  for (int i = 0; i < 60; ++i) Tick(true);
  const size_t latency = Onset(calibrationStart) - calibrationStart;
  ASSERT_LT(latency, heard_.size());
  ASSERT_LT(latency, size_t(22050 / 5)) << "the output plays within 0.2 s of a start";
  gClips.clear();

  // One hole of stroke play for a person on the sample course; the first
  // swing sends the ball far to the side of the tee, out of bounds.
  ASSERT_TRUE(CreateGameForMode(0));
  GameModeBase *game = gCurrentGame;
  GolferRecord &r = game->playerGroup->players[0]->record;
  r.flags |= kGolferInUse | kGolferSelected;
  std::snprintf(r.name, sizeof r.name, "%s", "Ann");
  r.clubBag = kRosterClubBag;
  CourseSelection &cs = game->courseSelection;
  ASSERT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
  cs.firstHole = cs.currentHole = cs.currentRound = 0;
  cs.holeCount = cs.roundCount = 1;
  game->SetWindSetting(0);

  // The shot's frames: 10 ms each on the test clock (the harness makes them
  // 100), each with its tick of sound; the frame the ball is first seen
  // down, and the end of the playback, noted where the sound stood.
  static AnnouncerCapture *self = nullptr;
  static bool (*harnessFrame)() = nullptr;
  static size_t landedAt = 0, playbackEndAt = 0;
  static bool sawFlight = false, firstShotDone = false;
  static void (*programStop)() = nullptr;
  static void (*harnessFinished)() = nullptr;
  self = this;
  landedAt = playbackEndAt = 0;
  sawFlight = firstShotDone = false;
  harnessFrame = gShotServices.runAnimationFrame;
  gShotServices.runAnimationFrame = [] {
    const bool ran = harnessFrame && harnessFrame();
    if (!ran) return false;
    self->harness_.clock -= 90;
    self->Tick(false);
    const bool down = gSoundBallLandedQuery && gSoundBallLandedQuery();
    if (!down) sawFlight = true;
    if (sawFlight && down && landedAt == 0) landedAt = self->heard_.size();
    return true;
  };
  programStop = gShotServices.stopCommentary;
  gShotServices.stopCommentary = [] {
    playbackEndAt = self->heard_.size();
    if (programStop) programStop();
  };
  harnessFinished = gShotServices.onShotFinished;
  // The first shot is the one heard: the round stops there.
  gShotServices.onShotFinished = [] { firstShotDone = true; };

  // Every play asked for from here on, with where the sound stood.
  static std::vector<std::pair<std::string, size_t>> played;
  played.clear();
  static SoundPlayWatch watch;
  watch.played = [](const SoundObject &o) { played.emplace_back(o.Name(), self->heard_.size()); };
  SetSoundPlayWatch(&watch);
  GolfPlayer *player = game->playerGroup->players[0];
  const size_t roundStart = heard_.size();
  game->StartGame();
  // Where the tee is, once the hole is set up: aim 250 yards to its side.
  harness_.onCall = [&](FlowCall call) {
    if (call != FlowCall::kBeginTurn || harness_.nextAim) return;
    // Only the announcer is heard: the hole's load made the game's effects
    // (the club, the shout, the landing), which go again.
    ReleaseSoundSets();
    const Vec3 tee = player->record.ballAnim.ball.position;
    harness_.nextAim = Vec3{tee.x + 250.0f, tee.y, tee.z};
  };
  harness_.Pump(100000);
  ASSERT_TRUE(firstShotDone);
  for (int i = 0; i < 150; ++i) Tick(true);
  (void)harnessFinished;
  SetSoundPlayWatch(nullptr);

  ASSERT_EQ(gClips.size(), 2u);
  // Out of bounds in the end: where it first came down decides the call.
  EXPECT_TRUE(gClips[0].name.rfind("FOB", 0) == 0 || gClips[0].name.rfind("FBAD", 0) == 0) << gClips[0].name;
  EXPECT_EQ(gClips[0].folder, kCommentaryInFlightFolder);
  EXPECT_NE(gClips[0].flags & kSndWaitForLanding, 0u);
  EXPECT_TRUE(gClips[1].name.rfind("OUT", 0) == 0) << gClips[1].name;
  EXPECT_NE(gClips[1].flags & kSndHoldQueue, 0u);

  // The in-flight line is armed as the playback begins and sounds once the
  // ball is down; the after-shot line once the playback is over and the
  // in-flight line has had its say (here the ball stops where it lands, so
  // the playback ends while that line still speaks).
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0].first, played[1].first);
  EXPECT_LT(played[0].second, landedAt);
  EXPECT_EQ(played[1].second, landedAt);
  const size_t clipEnd = played[1].second + kCommentaryClipSamples;
  EXPECT_GE(played[2].second, std::max(playbackEndAt, clipEnd));
  EXPECT_LE(played[2].second, std::max(playbackEndAt, clipEnd + latency) + 2 * 221);
  ASSERT_GT(landedAt, 0u);
  ASSERT_GT(playbackEndAt, landedAt);
  // Nothing before the landing; the in-flight line within a tick of it.
  const size_t first = Onset(roundStart);
  EXPECT_GE(first, landedAt + latency - 221);
  EXPECT_LE(first, landedAt + latency + 221);
  const size_t clipLength = kCommentaryClipSamples;
  // The after-shot line: after the playback, and after the first line.
  const size_t second = Onset(std::max(first + clipLength + 221, playbackEndAt));
  const size_t expected = std::max(playbackEndAt, first + clipLength) + latency;
  EXPECT_GE(second + 221, expected);
  EXPECT_LE(second, expected + 2 * 221);
  ASSERT_LT(second + clipLength, heard_.size());

  // Each is its own chord.
  const double inflight = CommentaryChordRoot(gClips[0].name), after = CommentaryChordRoot(gClips[1].name);
  if (std::fabs(inflight - after) > 8.0) {
    EXPECT_GT(Power(first + 500, 4000, inflight), Power(first + 500, 4000, after));
    EXPECT_GT(Power(second + 500, 4000, after), Power(second + 500, 4000, inflight));
  }

  // As reviewed: both lines, each from its onset.
  std::vector<int16_t> lines(heard_.begin() + long(first), heard_.begin() + long(first + clipLength));
  lines.insert(lines.end(), heard_.begin() + long(second), heard_.begin() + long(second + clipLength));
  const fs::path ref = fs::path(QRL_SOURCE_DIR) / "tests" / "game" / "ref" / "announcer_tee_shot.wav";
  const std::vector<uint8_t> bytes = WavBytes(lines);
  if (std::getenv("QRL_UPDATE_REFERENCES")) {
    std::ofstream(ref, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return;
  }
  std::ifstream in(ref, std::ios::binary);
  std::vector<char> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(stored.size(), bytes.size()) << ref;
  ASSERT_EQ(std::memcmp(stored.data(), bytes.data(), 44), 0) << "the reference's header";
  std::vector<int16_t> reviewed(lines.size());
  for (size_t i = 0; i < reviewed.size(); ++i)
    reviewed[i] = int16_t(uint8_t(stored[44 + 2 * i]) | (uint8_t(stored[45 + 2 * i]) << 8));
  int worst = 0;
  for (size_t i = 0; i < lines.size(); ++i) worst = std::max(worst, std::abs(lines[i] - reviewed[i]));
  EXPECT_LE(worst, 2) << "the lines stray from their reference";
}

}  // namespace

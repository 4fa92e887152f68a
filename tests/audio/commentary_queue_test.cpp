// The announcer's queue over the running sound system and the clips the
// data tool writes: clips play one after another, a held clip waits for the
// next start, a clip armed for the landing waits for the ball, and a flush
// never cuts a clip that is speaking.
#include <string>
#include <utility>
#include <vector>

#include "audio/commentary/commentary_queue.h"
#include "sound_sets_fixture.h"

namespace {

struct Start {
  std::string name;
  uint32_t tick;
};
std::vector<Start> gStarts;
bool gLanded = false;

class Commentary : public SoundSets {
 protected:
  void SetUp() override {
    SoundSets::SetUp();
    gGolfPrefs.SetCommentary(1);
    gStarts.clear();
    gLanded = false;
    watch_.played = [](const SoundObject &o) {
      // A clip armed for the landing is "played" once to arm it; only a
      // voice is a start.
      gStarts.push_back({o.Name(), gFrameTick});
    };
    SetSoundPlayWatch(&watch_);
    gSoundBallLandedQuery = [] { return gLanded; };
  }
  void TearDown() override {
    SetSoundPlayWatch(nullptr);
    gSoundBallLandedQuery = nullptr;
    // Whatever a case left speaking goes with the sound system.
    std::vector<SoundObject *> left;
    for (SoundObject *o = gAnnouncerQueueHead; o; o = o->Chained()) left.push_back(o);
    for (SoundObject *o : left) delete o;
    gAnnouncerQueuePlaying = 0;
    SoundSets::TearDown();
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const Start &s : gStarts) n.push_back(s.name);
    return n;
  }
  // Frames until the queue is empty (at most n); the frames run.
  static int RunUntilEmpty(int n) {
    for (int i = 0; i < n; ++i) {
      if (!CommentaryQueueHead()) return i;
      Frames(1);
    }
    return n;
  }
  static int LiveObjects() {
    int n = 0;
    for (SoundObject *o = gSoundObjectList; o; o = o->NextInList()) ++n;
    return n;
  }
  SoundPlayWatch watch_;
};

constexpr const char *kFolder = "data|sounds|teehaz";

TEST_F(Commentary, ThreeClipsPlayBackToBackAfterOneStart) {
  const int before = LiveObjects();
  PlayCommentaryClip(0, "AT4FAIR1", kFolder, 0);
  PlayCommentaryClip(0, "AT4FAIR2", kFolder, 0);
  PlayCommentaryClip(0, "AT4FAIR3", kFolder, 0);
  Frames(5);
  EXPECT_TRUE(gStarts.empty()) << "a queued clip waits for the start";
  StartCommentary();
  StartCommentary();  // a second start while it plays starts nothing more
  EXPECT_LT(RunUntilEmpty(400), 400);
  ASSERT_EQ(Names(), (std::vector<std::string>{"at4fair1.bnk", "at4fair2.bnk", "at4fair3.bnk"}));
  // Each follows the last within a frame or two of its end (about 0.32 s).
  for (size_t i = 1; i < gStarts.size(); ++i) {
    const uint32_t gap = gStarts[i].tick - gStarts[i - 1].tick;
    EXPECT_GE(gap, 300u);
    EXPECT_LE(gap, 360u);
  }
  Frames(40);
  EXPECT_EQ(gAnnouncerQueuePlaying, 0);
  EXPECT_EQ(LiveObjects(), before) << "every clip deletes itself once said";
}

TEST_F(Commentary, AHeldClipWaitsForTheNextStart) {
  PlayCommentaryClip(0, "SAND1", kFolder, 0);
  PlayCommentaryClip(0, "SAND2", kFolder, kSndHoldQueue);
  StartCommentary();
  Frames(100);
  EXPECT_EQ(Names(), std::vector<std::string>{"sand1.bnk"});
  ASSERT_NE(CommentaryQueueHead(), nullptr);
  EXPECT_EQ(CommentaryQueueHead()->Name(), "sand2.bnk");
  EXPECT_EQ(gAnnouncerQueuePlaying, 0);
  StartCommentary();
  EXPECT_LT(RunUntilEmpty(200), 200);
  EXPECT_EQ(Names(), (std::vector<std::string>{"sand1.bnk", "sand2.bnk"}));
}

TEST_F(Commentary, ALandingLineSoundsWhenTheBallComesDownAndTheHeldLineAfterThePlayback) {
  PlayCommentaryClip(0, "FTEE1", "data|sounds|inflight", kSndWaitForLanding);
  PlayCommentaryClip(0, "AT4FAIR4", kFolder, kSndHoldQueue);
  // The swing's frames cut the commentary: the landing line is armed.
  EXPECT_EQ(CutCommentary(), 1);
  Frames(50);
  ASSERT_NE(CommentaryQueueHead(), nullptr);
  EXPECT_EQ(CommentaryQueueHead()->VoiceA(), -1) << "no sound while the ball flies";
  gLanded = true;
  Frames(2);
  EXPECT_NE(CommentaryQueueHead()->VoiceA(), -1);
  Frames(100);
  ASSERT_NE(CommentaryQueueHead(), nullptr);
  EXPECT_EQ(CommentaryQueueHead()->Name(), "at4fair4.bnk");
  EXPECT_EQ(CommentaryQueueHead()->VoiceA(), -1) << "the after-shot line waits for the playback's end";
  StartCommentary();
  Frames(2);
  EXPECT_NE(CommentaryQueueHead()->VoiceA(), -1);
}

TEST_F(Commentary, AStartWhileTheLandingLineSpeaksIsNotLostOnTheHeldLineBehindIt) {
  PlayCommentaryClip(0, "FTEE2", "data|sounds|inflight", kSndWaitForLanding);
  PlayCommentaryClip(0, "AT4FAIR5", kFolder, kSndHoldQueue);
  gLanded = true;
  CutCommentary();
  Frames(5);
  ASSERT_NE(CommentaryQueueHead()->VoiceA(), -1);
  // The playback ends while the landing line still speaks.
  StartCommentary();
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    CutCommentary();  // the game view's frame
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"ftee2.bnk", "ftee2.bnk", "at4fair5.bnk"}));
  // Without that start the held line waits, frames or not.
  PlayCommentaryClip(0, "FTEE3", "data|sounds|inflight", kSndWaitForLanding);
  PlayCommentaryClip(0, "AT4FAIR1", kFolder, kSndHoldQueue);
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    CutCommentary();
  }
  EXPECT_EQ(Names().back(), "ftee3.bnk");
  ASSERT_NE(CommentaryQueueHead(), nullptr);
  EXPECT_EQ(CommentaryQueueHead()->Name(), "at4fair1.bnk");
}

TEST_F(Commentary, AFlushLetsASpeakingClipEndAndEmptiesAWaitingQueue) {
  PlayCommentaryClip(0, "OUT1", kFolder, 0);
  PlayCommentaryClip(0, "OUT2", kFolder, 0);
  StartCommentary();
  Frames(5);
  gCommentaryTurn.pinDistance = 123;
  FlushCommentaryQueue();
  EXPECT_EQ(gCommentaryTurn.pinDistance, 0) << "the turn's state is reset in every case";
  ASSERT_NE(CommentaryQueueHead(), nullptr);
  EXPECT_LT(RunUntilEmpty(200), 200);
  EXPECT_EQ(Names(), (std::vector<std::string>{"out1.bnk", "out2.bnk"}));

  const int before = LiveObjects();
  PlayCommentaryClip(0, "OUT3", kFolder, 0);
  PlayCommentaryClip(0, "OUT4", kFolder, kSndHoldQueue);
  FlushCommentaryQueue();
  EXPECT_EQ(CommentaryQueueHead(), nullptr);
  EXPECT_EQ(LiveObjects(), before);
  StartCommentary();
  Frames(50);
  EXPECT_EQ(Names().size(), 2u);
}

TEST_F(Commentary, NothingIsQueuedWithoutCommentaryOrWithAFolderTooLongForAClip) {
  gGolfPrefs.SetCommentary(0);
  PlayCommentaryClip(0, "OUT1", kFolder, 0);
  EXPECT_EQ(CommentaryQueueHead(), nullptr);
  gGolfPrefs.SetCommentary(1);
  gGolfPrefs.SetGameSounds(0);
  PlayCommentaryClip(0, "OUT1", kFolder, 0);
  EXPECT_EQ(CommentaryQueueHead(), nullptr);
  gGolfPrefs.SetGameSounds(1);
  const std::string longFolder(kCommentaryFolderBytes, 'a');
  PlayCommentaryClip(0, "OUT1", longFolder.c_str(), 0);
  EXPECT_EQ(CommentaryQueueHead(), nullptr);
  // A clip whose file is missing is passed over: the next one speaks.
  PlayCommentaryClip(0, "NOSUCH9", kFolder, 0);
  PlayCommentaryClip(0, "OUT5", kFolder, 0);
  StartCommentary();
  EXPECT_LT(RunUntilEmpty(200), 200);
  EXPECT_EQ(Names().back(), "out5.bnk");
}

}  // namespace

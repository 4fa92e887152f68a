// The game's sound objects and the sound system's start, service and
// shut-down, over the real library on the recording driver and the sounds
// the data tool writes. The frame clock runs far from 0 and across its wrap.
#include "audio/mixer/mix.h"
#include "snd_fixture.h"
#include "sound_sets_fixture.h"

namespace {

TEST_F(SoundSets, NamesLoadAndThePatchFileStandsInForAMissingBank) {
  struct Case {
    const char *given;
    const char *name;  // as the object keeps it after loading
    bool loaded;
  } cases[] = {
      {"PUTTER", "putter.bnk", true},       // lower-cased, ".bnk" added
      {"windgust", "windgust.pat", true},   // no bank: the patch file, into the shared bank
      {"hitpin.bnk", "hitpin.pat", true},
      {"nothere", "nothere.bnk", false},    // neither: not loaded, marked failed
      {"chime.pat", "chime.pat", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    SoundObject o(c.given, 0, nullptr);
    EXPECT_EQ(o.Name(), c.name);
    EXPECT_EQ(o.PatchNumber() >= 0, c.loaded);
    EXPECT_EQ((o.Flags() & kSndLoadFailed) != 0, !c.loaded);
    if (c.loaded) {
      o.Play();
      EXPECT_GE(o.VoiceA(), 0);
      EXPECT_EQ(o.IsPlaying(), 1);
    }
  }
  // A failed object stays silent until its failure is cleared.
  SoundObject missing("nothere", 0, nullptr);
  missing.Load();
  EXPECT_EQ(missing.PatchNumber(), -1);
  missing.Play();
  EXPECT_EQ(missing.VoiceA(), -1);
}

TEST_F(SoundSets, RangesMoveTheValueIntoThemAndLevelsStayInside) {
  SoundObject o("putter", 0, nullptr);
  o.SetVolumeRange(90, 110);  // 127 lies outside: the middle
  EXPECT_EQ(o.Volume(), 100);
  EXPECT_NE(o.Flags() & kSndRandomVolume, 0u);
  o.SetVolumeRange(95, 120);  // 100 lies inside: kept
  EXPECT_EQ(o.Volume(), 100);
  o.SetPitchRange(70, 70);  // equal ends: fixed, not random
  EXPECT_EQ(o.Pitch(), 70);
  EXPECT_EQ(o.Flags() & kSndRandomPitch, 0u);
  // Levels from outside (a course file) never reach the library unchecked.
  o.SetVolumeRange(-40, 400);
  EXPECT_EQ(o.VolumeLow(), 0);
  EXPECT_EQ(o.VolumeHigh(), 127);
  o.SetPanRange(500, 500);
  EXPECT_EQ(o.Pan(), 127);
  o.SetPitch(-3);
  EXPECT_EQ(o.Pitch(), 0);
  for (int i = 0; i < 20; ++i) {
    o.Play();  // each play draws within the range
    EXPECT_GE(o.Volume(), 0);
    EXPECT_LE(o.Volume(), 127);
  }
  const int32_t voice = o.VoiceA();
  Frames(3);
  o.Play();  // a playing object starts again from the beginning
  EXPECT_NE(o.VoiceA(), voice);
  EXPECT_EQ(SNDisdone(voice), 1);
}

TEST_F(SoundSets, RepeatsComeAboutOneIntervalApartAndNotWhileStartsAreHeld) {
  auto *o = new SoundObject("putter", 0, nullptr);
  o->SetRepeatInterval(500);
  // Frames with starts held: due repeats are passed over and put off.
  uint32_t skipped = 0;
  for (int i = 0; i < 300; ++i) {
    const uint32_t due = o->NextEventTick();
    Frames(1, 0);
    if (o->NextEventTick() != due) ++skipped;
    EXPECT_EQ(o->VoiceA(), -1);
  }
  EXPECT_GT(skipped, 2u);
  // Allowed, it plays: starts about 500 ms apart on average, never while
  // its last play still sounds.
  std::vector<uint32_t> starts;
  int32_t last = -1;
  for (int i = 0; i < 3000; ++i) {
    Frames(1);
    if (o->VoiceA() != -1 && o->VoiceA() != last) starts.push_back(gFrameTick);
    last = o->VoiceA();
  }
  ASSERT_GT(starts.size(), 20u);
  const double mean = double(starts.back() - starts.front()) / double(starts.size() - 1);
  EXPECT_GT(mean, 400.0);
  EXPECT_LT(mean, 800.0);
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 250u);  // the tone's length
  delete o;
}

TEST_F(SoundSets, AFadeSilencesALoopAndEndsItsRepeats) {
  SoundObject loop("range", 0, nullptr);
  loop.SetVolumeRange(60, 94);
  loop.SetGlideTime(500);
  loop.SetRepeatInterval(300);
  loop.Play();
  ASSERT_NE(loop.VoiceA(), -1);
  Frames(200);  // it glides and draws new targets while it plays
  EXPECT_EQ(loop.IsPlaying(), 1);
  loop.FadeOut(30);  // 0.3 s
  EXPECT_NE(loop.Flags() & kSndFading, 0u);
  Frames(40);
  EXPECT_EQ(loop.VoiceA(), -1);
  EXPECT_EQ(loop.RepeatInterval(), -1);
  EXPECT_EQ(loop.Flags() & kSndFading, 0u);
  Frames(500);
  EXPECT_EQ(loop.VoiceA(), -1);  // no repeat ever comes
}

TEST_F(SoundSets, APanSweepCrossesOnTwoVoicesUntilAFixedPan) {
  SoundObject sweep("cleats", kSndPanSweep, nullptr);
  sweep.SetPanRange(10, 117);
  sweep.SetVolume(100);
  sweep.Play();
  ASSERT_NE(sweep.VoiceA(), -1);
  ASSERT_NE(sweep.VoiceB(), -1);
  Frames(10);
  // One voice fades while the other grows.
  EXPECT_LT(SNDgetvol(sweep.VoiceA()), 100);
  EXPECT_GT(SNDgetvol(sweep.VoiceB()), 0);
  const int32_t b = sweep.VoiceB();
  sweep.SetPan(64);
  EXPECT_EQ(sweep.VoiceB(), -1);
  EXPECT_EQ(SNDisdone(b), 1);
  EXPECT_EQ(sweep.IsPlaying(), 1);
}

TEST_F(SoundSets, ALandingClipWaitsForTheBallAndPlaysOnce) {
  static bool landed = false;
  gSoundBallLandedQuery = [] { return landed; };
  SoundObject clip("landfway", kSndWaitForLanding, nullptr);
  clip.Play();
  Frames(20);
  EXPECT_EQ(clip.VoiceA(), -1);
  landed = true;
  int plays = 0;
  int32_t last = -1;
  for (int i = 0; i < 200; ++i) {
    Frames(1);
    if (clip.VoiceA() != -1 && clip.VoiceA() != last) ++plays;
    last = clip.VoiceA();
  }
  EXPECT_EQ(plays, 1);
  gSoundBallLandedQuery = nullptr;
  landed = false;
}

TEST_F(SoundSets, AnObjectDoneDuringItsOwnUpdateGoesInThatPassAndTheWalkGoesOn) {
  // Newest first: the delete-when-done clip stands before the repeating one,
  // which stands before what the list held already.
  SoundObject *const before = gSoundObjectList;
  auto *repeating = new SoundObject("putter", 0, nullptr);
  repeating->SetRepeatInterval(1);
  auto *once = new SoundObject("hitpath", kSndDeleteWhenDone, nullptr);
  ASSERT_EQ(gSoundObjectList, once);
  once->Play();
  SNDREC_run(40);  // the clip ends in the library
  gFrameTick += 400;
  ServiceSounds(1);
  // The clip is gone from the list, and only it: told by what stands
  // around it, never by its freed address.
  EXPECT_EQ(gSoundObjectList, repeating);
  EXPECT_EQ(repeating->NextInList(), before);
  EXPECT_NE(repeating->VoiceA(), -1);  // updated in the same pass
  delete repeating;
}

TEST_F(SoundSets, TheGamesHeapPlaysEveryVoiceStretchedAndStealsForMore) {
  std::vector<uint8_t> patch = LongestStretchedLoop();
  int32_t n = -1;
  ASSERT_EQ(SNDbankaddpat(gSharedPatchBank, &n, patch.data(), uint32_t(patch.size())), 8);
  // Every voice at once through all its filters, then 64 more that steal
  // them one by one: each new sound is stretched too.
  for (int i = 0; i < gSnd.nvoices + 64; ++i) {
    SNDPLAYOPTS o = StretchedOpts();
    o.pitchmult = uint16_t(3000 + 40 * i);
    o.lowpass = 5000;
    o.highpass = 200;
    const int32_t h = SNDplay(gSharedPatchBank, n, &o);
    ASSERT_GE(h, 0) << i;
    EXPECT_TRUE(MIX_isstretched(h & 63)) << i;
    SNDREC_run(1);
  }
  SNDREC_run(50);
  for (int i = 0; i < gSnd.nvoices; ++i) EXPECT_EQ(gSnd.voices[i].state, 1) << i;
  SNDbankremovepat(gSharedPatchBank, n);
}

TEST_F(SoundSets, AFailedOptionsQueryLeavesTheGameSilentUntilAskedAgain) {
  ReleaseSoundSets();
  SoundShutdown();
  SNDREC_install(false);
  gSnd.optsread = false;  // the driver is asked again
  SoundStartup();
  EXPECT_EQ(gSoundRunning, 0);
  EXPECT_EQ(gSoundUnavailable, 1);
  // Making objects does not try again: they stay unloaded and silent.
  SNDREC_install(true);
  SoundObject o("putter", 0, nullptr);
  EXPECT_EQ(gSoundUnavailable, 1);
  EXPECT_EQ(o.PatchNumber(), -1);
  EXPECT_NE(o.Flags() & kSndLoadOnPlay, 0u);
  o.Play();
  EXPECT_EQ(o.VoiceA(), -1);
  ServiceSounds(1);
  // Only the explicit start does, and the object then loads on its play.
  gSnd.optsread = false;
  EnsureSoundStarted();
  EXPECT_EQ(gSoundRunning, 1);
  EXPECT_EQ(gSoundUnavailable, 0);
  o.Play();
  EXPECT_NE(o.VoiceA(), -1);
}

TEST_F(SoundSets, ARestartUnloadsEveryObjectAndAShutDownSystemStartsOnTheNextObject) {
  SoundObject a("putter", 0, nullptr);
  ASSERT_GE(a.PatchNumber(), 0);
  SoundStartup();
  EXPECT_EQ(gSoundRunning, 1);
  EXPECT_EQ(a.PatchNumber(), -1);
  a.Play();  // reloads on play
  EXPECT_NE(a.VoiceA(), -1);
  SoundShutdown();
  EXPECT_EQ(gSoundRunning, 0);
  EXPECT_EQ(gSoundUnavailable, 0);
  SoundObject b("landfway", 0, nullptr);
  EXPECT_EQ(gSoundRunning, 1);
  EXPECT_GE(b.PatchNumber(), 0);
}

TEST_F(SoundSets, ADiscPromptSkipsLoadsWithoutMarkingThemFailed) {
  gSoundLoadEnabled = 0;
  SoundObject o("putter", 0, nullptr);
  EXPECT_EQ(o.PatchNumber(), -1);
  EXPECT_EQ(o.Flags() & kSndLoadFailed, 0u);
  gSoundLoadEnabled = 1;
  o.Play();
  EXPECT_NE(o.VoiceA(), -1);
}

TEST_F(SoundSets, AChainPlaysItsNextLinkAndStopsLastFirst) {
  SoundObject first("putter", 0, nullptr), second("landfway", 0, nullptr), third("hitpath", 0, nullptr);
  first.SetChained(&second);
  second.SetChained(&third);
  first.Play();
  for (int i = 0; i < 40 && second.VoiceA() == -1; ++i) Frames(1);
  EXPECT_NE(second.VoiceA(), -1);  // the first ended, the second began
  first.StopChain();
  // Stopping from the last backwards starts nothing new.
  EXPECT_EQ(first.VoiceA(), -1);
  EXPECT_EQ(second.VoiceA(), -1);
  EXPECT_EQ(third.VoiceA(), -1);
}

}  // namespace

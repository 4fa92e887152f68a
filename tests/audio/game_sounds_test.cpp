// The round's sound set: the crowd's choice of reaction, the wind mix, the
// course's own sounds, and the scenes and music outside a round.
#include <cstring>

#include "sound_sets_fixture.h"

namespace {

// ---- the crowd ----------------------------------------------------------------------------

CrowdShotFacts Shot(int32_t strokes, int32_t par, double yards, double pinFeet, int32_t club = 20) {
  CrowdShotFacts f;
  f.mode = 0;
  f.strokes = strokes;
  f.par = par;
  f.shotLength = yards;
  f.pinDistance = pinFeet;
  f.ballPinDistance = pinFeet;
  f.club = club;
  return f;
}

TEST(CrowdChoice, EachShotGetsTheReactionItsRulesCallFor) {
  struct Case {
    const char *what;
    CrowdShotFacts facts;
    int32_t holed;
    int32_t group;
  } cases[] = {
      {"a hole in one", Shot(1, 3, 160, 0, 8), 1, 0},
      {"a par putt from 1.5 yd", Shot(4, 4, 1.5, 0), 1, 3},
      {"a par putt from 12 yd", Shot(4, 4, 12, 0), 1, 1},
      {"a par putt from 19 yd", Shot(4, 4, 19, 0), 1, 0},
      {"a bogey putt from 9 yd", Shot(5, 4, 9, 0), 1, 2},
      {"a bogey putt from 15 yd", Shot(5, 4, 15, 0), 1, 1},
      {"a bogey putt from 4 yd", Shot(5, 4, 4, 0), 1, 3},
      {"an eagle", Shot(3, 5, 2, 0), 1, 0},
      {"a birdie putt from 5 yd", Shot(3, 4, 5, 0), 1, 1},
      {"a tap-in birdie", Shot(3, 4, 3, 0), 1, 2},
      {"a double bogey", Shot(6, 4, 20, 0), 1, -1},
      {"below par: a 10-yd putt to 0.4 ft", Shot(2, 4, 10, 0.4), 0, 4},
      {"below par: a 10-yd chip to 0.4 ft", Shot(2, 4, 10, 0.4, 9), 0, 2},
      {"a 250-yd shot to 4 ft", Shot(1, 4, 250, 4, 1), 0, 0},
      {"a 200-yd shot to 4 ft", Shot(1, 4, 200, 4, 1), 0, 1},
      {"a 250-yd shot to 30 ft on the fringe", [] {
         CrowdShotFacts f = Shot(1, 4, 250, 30, 1);
         f.lastSurface = 11;
         return f;
       }(), 0, 2},
      {"a 250-yd shot to 30 ft on the fairway", [] {
         CrowdShotFacts f = Shot(1, 4, 250, 30, 1);
         f.lastSurface = 1;
         return f;
       }(), 0, -1},
      {"a 310-yd drive onto the green", [] {
         CrowdShotFacts f = Shot(1, 4, 310, 40, 1);
         f.lastSurface = 7;
         return f;
       }(), 0, 0},
      {"a long putt to 0.6 ft", Shot(2, 4, 18, 0.6), 0, 5},
      {"a longer putt to 0.9 ft", Shot(2, 4, 22, 0.9), 0, 6},
      {"a lip-out", [] {
         CrowdShotFacts f = Shot(2, 4, 6, 1.8);
         f.cupContact = true;
         return f;
       }(), 0, 4},
      {"at par, not holed", Shot(4, 4, 20, 0.2), 0, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(ChooseCrowdGroup(c.facts, c.holed), c.group) << c.what;

  // In the shoot-out a deciding putt is a birdie's cheer, but an ace stays one.
  CrowdShotFacts decider = Shot(5, 4, 20, 0);
  decider.mode = 4;
  decider.decidesShootout = true;
  EXPECT_EQ(ChooseCrowdGroup(decider, 1), 1);
  CrowdShotFacts ace = Shot(1, 3, 150, 0, 8);
  ace.mode = 4;
  ace.decidesShootout = true;
  EXPECT_EQ(ChooseCrowdGroup(ace, 1), 0);
}

CrowdShotFacts gFacts;

TEST_F(SoundSets, TheCrowdPlaysItsGroupsClipsInTurnButNotInPractice) {
  CreateGameSounds();
  gSoundGameLink.shotFacts = [](CrowdShotFacts &out) {
    out = gFacts;
    return true;
  };
  gFacts = Shot(3, 4, 30, 0);  // a birdie from 30 yd: group 1
  std::vector<SoundObject *> played;
  for (int i = 0; i < 10; ++i) {
    PlayCrowdReaction(1);
    ASSERT_NE(gCrowdReaction, nullptr);
    EXPECT_NE(gCrowdReaction->VoiceA(), -1);
    played.push_back(gCrowdReaction);
    Frames(40);
  }
  // Eight clips in turn, then the first again.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(played[size_t(i)], CrowdClip(1, i));
  EXPECT_EQ(played[8], CrowdClip(1, 0));
  EXPECT_STREQ(played[0]->Name().c_str(), "qrlvgc01.bnk");
  EXPECT_EQ(played[0]->Folder(), kCrowdFolder);
  // The clips load for their play and let go of their files after.
  EXPECT_EQ(played[0]->PatchNumber(), -1);

  SoundObject *before = gCrowdReaction;
  gFacts.mode = 1;
  PlayCrowdReaction(1);
  EXPECT_EQ(gCrowdReaction, before);
  EXPECT_EQ(before->VoiceA(), -1);
  // The two-clip group comes round after two.
  EXPECT_EQ(NextClipVariant(6), CrowdClip(6, 0));
  EXPECT_EQ(NextClipVariant(6), CrowdClip(6, 1));
  EXPECT_EQ(NextClipVariant(6), CrowdClip(6, 0));
  // A crowd clip from a patch file keeps that name.
  CrowdClip(2, 3)->Play();
  EXPECT_EQ(CrowdClip(2, 3)->Name(), "qrlgoc04.pat");
}

// ---- the wind -----------------------------------------------------------------------------

TEST_F(SoundSets, TheWindFollowsTheSettingAndCalmHasNoGusts) {
  CreateGameSounds();
  static int32_t wind = 0;
  gSoundGameLink.windSetting = [] { return wind; };
  struct Case {
    int32_t setting;
    int32_t loopLow, loopHigh, glide, gustInterval;
    bool gusts;
  } cases[] = {{0, 15, 37, 1500, -1, false}, {1, 20, 64, 1100, 10000, true}, {2, 45, 95, 500, 5000, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting);
    wind = c.setting;
    StartAmbientLoops();
    SoundObject *loop = WindLoop(), *gust = WindGusts();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->VolumeLow(), c.loopLow);
    EXPECT_EQ(loop->VolumeHigh(), c.loopHigh);
    EXPECT_EQ(loop->GlideTime(), c.glide);
    EXPECT_EQ(gust->RepeatInterval(), c.gustInterval);
    EXPECT_NE(loop->VoiceA(), -1);
    bool gusted = false;
    for (int i = 0; i < 2500; ++i) {  // 25 s
      Frames(1);
      gusted = gusted || gust->VoiceA() != -1;
      EXPECT_NE(loop->VoiceA(), -1) << "the loop plays throughout";
    }
    EXPECT_EQ(gusted, c.gusts);
    StopAmbientLoops();
    EXPECT_EQ(loop->VoiceA(), -1);
    EXPECT_EQ(loop->RepeatInterval(), -1);
  }
}

// ---- the course's own sounds --------------------------------------------------------------

TEST_F(SoundSets, CourseSoundsAreCheckedDrawnCappedAndRecur) {
  // Refused before anything is drawn or read.
  for (const char *name : {"..", "a\\birdsong", "sounds|birdsong", "c:birdsong", ""})
    EXPECT_NE(CourseSoundRefusal(name, 30), nullptr) << name;
  for (int32_t interval : {0, -5}) EXPECT_NE(CourseSoundRefusal("birdsong", interval), nullptr) << interval;
  EXPECT_EQ(CourseSoundRefusal("birdsong", 1), nullptr);
  EXPECT_FALSE(SpawnCrowdOneShot("..", 100, 30, 60, -1));
  EXPECT_FALSE(SpawnCrowdOneShot("birdsong", 100, 0, 60, -1));
  EXPECT_FALSE(SpawnCrowdOneShot("nothere", 100, 30, 60, -1));  // no file: not kept
  EXPECT_EQ(CourseSoundCount(), 0);

  // Levels from the file are brought inside; a huge interval is capped. The
  // draws leave the game's own random cursor where it was.
  const uint8_t gameA = gRandomIndex, gameB = gRandomIndexB;
  ASSERT_TRUE(SpawnCrowdOneShot("birdsong", 100, 2000000000, 300, 500));
  SoundObject *first = CourseSound(0);
  EXPECT_EQ(first->VolumeLow(), 63);
  EXPECT_EQ(first->VolumeHigh(), 127);
  EXPECT_EQ(first->Pan(), 127);
  EXPECT_EQ(CourseSoundInterval(0), kMaxCourseSoundIntervalMs);
  EXPECT_EQ(gRandomIndex, gameA);
  EXPECT_EQ(gRandomIndexB, gameB);
  EXPECT_EQ(first->PatchNumber(), -1);  // unloaded until its turn
  DeleteCourseSounds();

  // Chance 0 takes a sound only on a draw of 0 (mod 100).
  int taken = 0, zeros = 0;
  for (int i = 0; i < 400; ++i) {
    uint8_t a = 0, b = 0;
    GetSoundRandomCursor(a, b);
    const bool zero = SoundRand15() % 100 == 0;
    SetSoundRandomCursor(a, b);
    zeros += zero;
    const bool got = SpawnCrowdOneShot("distclap", 0, 45, 50, 90);
    EXPECT_EQ(got, zero);
    taken += got;
  }
  EXPECT_EQ(taken, zeros);
  EXPECT_GT(zeros, 0);
  DeleteCourseSounds();

  // Fifty at most: the 51st line is left out.
  for (int i = 0; i < kMaxCourseSounds; ++i) ASSERT_TRUE(SpawnCrowdOneShot("birdsong", 100, 3, 60, -1));
  EXPECT_FALSE(SpawnCrowdOneShot("distclap", 100, 3, 60, -1));
  EXPECT_EQ(CourseSoundCount(), kMaxCourseSounds);
  DeleteCourseSounds();

  // Silent until the round's loops start; then each recurs about once per
  // interval, and stops with the loops.
  ASSERT_TRUE(SpawnCrowdOneShot("birdsong", 100, 2, 60, -1));
  SoundObject *bird = CourseSound(0);
  Frames(500);
  EXPECT_EQ(bird->VoiceA(), -1);
  CreateGameSounds();
  StartAmbientLoops();
  int plays = 0;
  int32_t last = -1;
  for (int i = 0; i < 6000; ++i) {  // 60 s
    Frames(1);
    if (bird->VoiceA() != -1 && bird->VoiceA() != last) ++plays;
    last = bird->VoiceA();
  }
  EXPECT_GT(plays, 15);
  EXPECT_LT(plays, 50);
  StopAmbientLoops();
  Frames(1000);
  EXPECT_EQ(bird->VoiceA(), -1);
}

// ---- outside a round ----------------------------------------------------------------------

TEST_F(SoundSets, TheRangeStartsOnceWithItsLayersScheduledAndTheCleatsCrossing) {
  StartRangeAmbience();
  ASSERT_TRUE(RangeAmbienceOn());
  SoundObject *base = RangeBaseLoop();
  ASSERT_NE(base, nullptr);
  const int32_t voice = base->VoiceA();
  EXPECT_NE(voice, -1);
  EXPECT_EQ(base->Volume(), 0);  // it glides up from silence
  std::vector<uint32_t> due;
  for (int i = 0; i < 21; ++i) due.push_back(RangeLayer(i)->NextEventTick());
  StartRangeAmbience();  // already on: nothing again
  EXPECT_EQ(base->VoiceA(), voice);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(RangeLayer(i)->NextEventTick(), due[size_t(i)]);
  // The two cleats cross the field in opposite directions.
  SoundObject *one = RangeLayer(19), *other = RangeLayer(20);
  EXPECT_STREQ(one->Name().c_str(), "cleats.bnk");
  EXPECT_EQ(one->PanFirst(), 0);
  EXPECT_EQ(one->PanSecond(), 127);
  EXPECT_EQ(other->PanFirst(), 127);
  EXPECT_EQ(other->PanSecond(), 0);
  EXPECT_NE(one->Flags() & kSndPanSweep, 0u);
  StopRangeAmbience();
  EXPECT_FALSE(RangeAmbienceOn());
  Frames(50);
  EXPECT_EQ(base->VoiceA(), -1);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(RangeLayer(i)->RepeatInterval(), -1);
}

TEST_F(SoundSets, ScenesAndMusicNeedBothSoundPreferencesAndNoRound) {
  gGolfPrefs.SetMenuSounds(0);
  StartClubhouseAmbience();
  StartShellMusic();
  EXPECT_FALSE(ClubhouseAmbienceOn());
  EXPECT_FALSE(ShellMusicOn());
  EXPECT_EQ(ClubhouseBaseLoop(), nullptr);
  gGolfPrefs.SetMenuSounds(1);
  gSoundGameLink.gameInPlay = [] { return true; };
  StartShellMusic();
  EXPECT_FALSE(ShellMusicOn());
  gSoundGameLink.gameInPlay = nullptr;
  // Nothing on: stopping changes nothing.
  StopAmbienceAndMusic();
  EXPECT_FALSE(ShellMusicOn() || KelmarCupMusicOn() || RangeAmbienceOn() || ClubhouseAmbienceOn());
}

TEST_F(SoundSets, CupMusicTakesOverFromTheFrontEndsAndHandsBack) {
  StartShellMusic();
  ASSERT_TRUE(ShellMusicOn());
  SoundObject *shell = ShellMusic();
  EXPECT_EQ(shell->Volume(), 110);
  EXPECT_NE(shell->VoiceA(), -1);
  StartKelmarCupMusic();
  EXPECT_TRUE(KelmarCupMusicOn());
  EXPECT_FALSE(ShellMusicOn());
  EXPECT_NE(shell->Flags() & kSndFading, 0u);
  Frames(120);  // the 1-s fade
  EXPECT_EQ(shell->VoiceA(), -1);
  StartShellMusic();
  EXPECT_TRUE(ShellMusicOn());
  EXPECT_NE(shell->VoiceA(), -1);
  StopAmbienceAndMusic();
  EXPECT_FALSE(ShellMusicOn());
  EXPECT_FALSE(KelmarCupMusicOn());
}

TEST_F(SoundSets, MenuSoundsAreMadeOnceAndReleasedWithoutWaitingForever) {
  CreateGameSounds();
  const char *names[] = {"default.bnk", "action.bnk", "cancel.bnk", "next.bnk", "prev.bnk",
                         "switch.bnk",  "slide.bnk",  "camera.bnk", "phone.bnk"};
  for (int i = 0; i < kMenuSoundCount; ++i) {
    ASSERT_NE(GetMenuSound(i), nullptr);
    EXPECT_EQ(GetMenuSound(i)->Name(), names[i]);
    EXPECT_EQ(GetMenuSound(i)->Volume(), 70);
  }
  EXPECT_EQ(GetMenuSound(9), nullptr);
  SoundObject *click = GetMenuSound(0);
  CreateMenuSounds();
  EXPECT_EQ(GetMenuSound(0), click);
  // The library is not mixing: the click never ends, and release still does.
  click->Play();
  ASSERT_EQ(click->IsPlaying(), 1);
  uint32_t now = 5000;
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) { now += ms; }};
  PLAT_SetTestClock(&clock);
  ReleaseMenuSounds();
  PLAT_SetTestClock(nullptr);
  EXPECT_EQ(GetMenuSound(0), nullptr);
  EXPECT_GE(now - 5000, kMenuSoundDrainMs);
  EXPECT_LT(now - 5000, kMenuSoundDrainMs + 100);
}

}  // namespace

// The result banners of the shot just played, on the first hole of a
// sample course with the game's own texts: the water, the shot's length
// from the fairway, the distance left on the green, and the score's name
// once the ball is in the hole.
#include "hud/shot/shot_banners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "game/records/golfer_stats.h"
#include "support/golf_harness.h"
#include "ui/game_text.h"

namespace {

std::vector<std::string> Banners() { return {gShotBanners, gShotBanners + gShotBannerCount}; }

TEST(ShotBanners, TheLieTheLengthWhatIsLeftAndTheScore) {
  GolfHarness harness;
  harness.UseSampleCourses();
  SetLanguage(1);
  HarnessMode *game = harness.NewGameOnSampleHole("HARROW", 1, 1);
  ASSERT_NE(game, nullptr);
  GolfPlayer *p = gCurrentPlayer;
  ASSERT_NE(p, nullptr);
  ASSERT_NE(gWaterHazardStr, nullptr);
  BallState &ball = p->record.ballAnim.ball;
  const CourseSelection &cs = game->courseSelection;
  int32_t par = 0;
  ASSERT_TRUE(HolePar(cs.currentHole, par));
  p->record.SetHoleStrokes(cs.currentRound, cs.currentHole, 1, 0);

  ball.surfaceType = kSurfWater >> 4;
  ball.inCup = 0;
  WriteShotTextLines();
  EXPECT_EQ(Banners(), std::vector<std::string>{gWaterHazardStr});

  ball.surfaceType = kSurfFairway >> 4;
  gShotDistance = 251.6f;
  WriteShotTextLines();
  char length[64];
  FormatShotLength(length, sizeof length, 1, "252 yds");
  EXPECT_EQ(Banners(), std::vector<std::string>{length});

  // On the green the length gives way to what is left to the pin.
  ball.surfaceType = kSurfGreen >> 4;
  Vec3 pin{};
  game->GetPinPosition(&pin);
  ball.position = {pin.x + 12.0f, pin.y, pin.z};
  WriteShotTextLines();
  ASSERT_EQ(gShotBannerCount, 1);
  EXPECT_EQ(std::string(gShotBanners[0]), std::string("12 yds ") + gDistToPinStr);

  // Holed in one under par: no length, the score's name.
  ball.position = pin;
  ball.inCup = 1;
  p->record.SetHoleStrokes(cs.currentRound, cs.currentHole, static_cast<uint32_t>(par - 1), 1);
  WriteShotTextLines();
  EXPECT_EQ(Banners(), std::vector<std::string>{gBirdieStr});
  p->record.SetHoleStrokes(cs.currentRound, cs.currentHole, static_cast<uint32_t>(par + 1), 1);
  WriteShotTextLines();
  EXPECT_EQ(Banners(), std::vector<std::string>{gBogieStr});
  FreeAllStrings();
}

}  // namespace

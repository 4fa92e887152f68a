// The result banners of the shot just played, on the first hole of a
// sample course with the game's own texts: the water, the shot's length
// from the fairway, the distance left on the green, and the score's name
// once the ball is in the hole.
#include "hud/shot/shot_banners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "course/terrain.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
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

// ---- drawing ----------------------------------------------------------------------------------------

class BannerDrawing : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    clock_.now = [] { return gBannerNow; };
    clock_.sleep = [](uint32_t ms) { gBannerNow += ms; };
    gBannerNow = 0xF0000000u;
    PLAT_SetTestClock(&clock_);
    ASSERT_EQ(LoadFontSet(&gFontsSpec), 0);
    ASSERT_NE(gFnpFontSet[2], 0u);
  }
  void TearDown() override {
    PLAT_SetTestClock(nullptr);
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  static uint16_t At(int32_t x, int32_t y) {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return reinterpret_cast<const uint16_t *>(w->pixels + y * w->pitch)[x];
  }
  static void Fill(int page, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t value) {
    dtest::Fill(gPageWorlds[page].window, x, y, w, h, value);
  }
  static inline uint32_t gBannerNow = 0;
  PlatTestClock clock_{};
};

// A banner fades in on the display over the page as it stands: the hole
// map on the left, which the background page does not hold, stays whole
// beside the words; the page itself keeps no words (a frame the view keeps,
// or a banner that follows, starts from it); and a banner that follows,
// with the page drawn on between the two, shows none of the first one's
// words (the hole's result once came out over the last shot's length).
TEST_F(BannerDrawing, ABannerShowsOnTheDisplayAloneAndTheNextStartsClean) {
  constexpr uint16_t kScene = 0x4208, kMap = 0x07E0, kPanel = 0x001F;
  for (int page : {gWorkPage, gBackgroundPage}) Fill(page, 0, 0, 800, 600, kScene);
  Fill(gWorkPage, 8, 120, 136, 300, kMap);  // the map, drawn after the view was kept
  const int32_t y = gScreenHeight / 2 - 30;
  ShowShotBanner("252 yds shot");
  const std::vector<uint16_t> shown = dtest::ReadDisplay(0, y, 800, 24);
  const auto shownAt = [&](const std::vector<uint16_t> &d, int32_t x, int32_t row) {
    return d[static_cast<size_t>(row - y) * 800 + x];
  };
  // The map's pixels inside the strip, far left of the centred words.
  for (int32_t row : {y + 1, y + 10, y + 20}) EXPECT_EQ(shownAt(shown, 20, row), kMap) << row;
  int words = 0, onPage = 0;
  for (int32_t x = 300; x < 500; ++x)
    for (int32_t row = y; row < y + 24; ++row) {
      words += shownAt(shown, x, row) != kScene ? 1 : 0;
      onPage += At(x, row) != kScene ? 1 : 0;
    }
  EXPECT_GT(words, 0) << "the banner's words are not on the display";
  EXPECT_EQ(onPage, 0) << "the page kept the banner's words";
  // Something drawn on the page between the two banners, away from the
  // words (a panel's corner inside the strip), then a short banner: where
  // only the long one had words, the display shows the scene again.
  Fill(gWorkPage, 700, y, 20, 10, kPanel);
  ShowShotBanner("Par");
  const std::vector<uint16_t> next = dtest::ReadDisplay(0, y, 800, 24);
  FnpSetFont(gFnpFontSet[2], nullptr, kFnpCentre, 0, 0, 0, 0, 0);
  const int32_t half = FnpTextWidth("Par", 3) / 2 + 4;
  for (int32_t x = 220; x < 400 - half; ++x)
    for (int32_t row = y; row < y + 20; ++row) ASSERT_EQ(shownAt(next, x, row), kScene) << x << "," << row;
  EXPECT_EQ(shownAt(next, 20, y + 10), kMap);
  EXPECT_EQ(shownAt(next, 705, y + 5), kPanel);
}

}  // namespace

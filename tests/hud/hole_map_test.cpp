// The hole map: its size rules, its picture over small holes made here
// (sizes, rings, the pin, the range's kinds, the hole-map option), the
// page drawing of the aim line, the ball marker's frames, the snap and
// the cone of the panel's aim drag, the preview's pull-in, and the panel
// on a sample hole as the program installs it (the turn, the 'o' key).
#include "hud/map/hole_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "app/display_setup.h"
#include "course/holes/hole_inf.h"
#include "course/overlay_shapes.h"
#include "sys/archive/archive_mount.h"
#include "course/surface_map_colours.h"
#include "course/terrain.h"
#include "gfx/drovak/drovak.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "hud/game_screen.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/map/hole_map_image.h"
#include "hud_test_start.h"
#include "scene/anims/ball_anim.h"
#include "scene/hardware/hw_backend.h"
#include "scene/texture_manager.h"
#include "platform/platform.h"
#include "support/golf_harness.h"
#include "support/png_image.h"
#include "sys/cora/cora_mem.h"
#include "sys/golf_prefs.h"

namespace {

// ---- rules -----------------------------------------------------------------------------------

TEST(HoleMapRules, SizeLimitsFollowTheScreenTheRendererAndTheRange) {
  struct Case {
    int32_t w, h;
    bool hardware, range;
    int32_t horizontal, vertical;
  } cases[] = {
      {800, 600, false, false, 206, 315},   {640, 480, false, false, 165, 252},
      {1600, 1200, false, false, 300, 600},  // both capped
      {800, 600, true, false, 206, 256},    {1280, 1024, true, false, 256, 256},
      {800, 600, false, true, 103, 157},    {1280, 1024, true, true, 128, 128},
  };
  for (const Case &c : cases) {
    const HoleMapLimits l = HoleMapSizeLimits(c.w, c.h, c.hardware, c.range);
    EXPECT_EQ(l.horizontal, c.horizontal) << c.w << " " << c.hardware << c.range;
    EXPECT_EQ(l.vertical, c.vertical) << c.w << " " << c.hardware << c.range;
  }
}

TEST(HoleMapRules, MarkerFramesStayWithinOneToTwentyOne) {
  struct Case {
    int32_t lift, phase, frame;
  } cases[] = {{-40, 1, 1}, {0, 1, 1}, {0, 3, 3}, {1, 2, 2}, {2, 1, 4}, {5, 3, 9}, {13, 1, 19}, {13, 3, 21}, {500, 3, 21}};
  for (const Case &c : cases) EXPECT_EQ(BackspinMarkerFrame(c.lift, c.phase), c.frame) << c.lift << " " << c.phase;
}

TEST(HoleMapRules, TexelsKeepClearAndSetTheAlphaBit) {
  const uint16_t in[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, kMapShadow};
  const uint16_t want[] = {0x0000, 0xFFFF, 0xFC00, 0x83E0, 0x801F, 0x8401};
  uint16_t out[6] = {};
  ConvertMapTo1555(in, out, 6);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], want[k]) << k;
  EXPECT_EQ(ArgbTo565(kMapPlayerColours[1]), 0xA800);
  EXPECT_EQ(ArgbTo565(kMapPlayerColours[3]), 0xFFFF);
}

TEST(HoleMapRules, TheAimConeIsFortyFiveDegreesTheShortWayRound) {
  struct Case {
    int32_t reference, heading, want;
    bool moved;
  } cases[] = {
      {0x4000, 0x5FFF, 0x5FFF, false}, {0x4000, 0x6001, 0x6000, true}, {0x4000, 0x1000, 0x2000, true},
      {0xF000, 0x0800, 0x0800, false},  // across zero either way: inside
      {0x0100, 0xF000, 0xF000, false},
      {0x0100, 0xD000, 0xE100, true},   // the nearer edge, across zero
      {0xF000, 0x3000, 0x1000, true},
  };
  for (const Case &c : cases) {
    int32_t h = c.heading;
    EXPECT_EQ(ClampHeadingToCone(c.reference, h), c.moved) << c.reference << " " << c.heading;
    EXPECT_EQ(h, c.want) << c.reference << " " << c.heading;
  }
}

float Flat(float, float) { return 3.0f; }

TEST(HoleMapRules, ThePreviewTargetIsPulledInTwoYardsAtATime) {
  // A hole 100 x 100 (origin 50, 50): inside means -56 < x < 43.
  struct Case {
    Vec3 spot;
    float dx, dy, distance, lift;
  } cases[] = {
      {{0.0f, 0.0f, 1.0f}, 1.0f, 0.0f, 24.0f, 6.0f},   // 24 yards on: inside at once
      {{30.0f, 0.0f, 1.0f}, 1.0f, 0.0f, 12.0f, 3.0f},  // 30 + d must stay below 43: 12
      {{42.0f, 0.0f, 1.0f}, 1.0f, 0.0f, 4.0f, 1.0f},   // never inside: stops at 4 yards (lift 1.0)
      {{0.0f, 30.0f, 5.0f}, 0.0f, 1.0f, 12.0f, 3.0f},  // along y the same bound
  };
  for (const Case &c : cases) {
    const PreviewPlacement p = PlacePreviewTarget(c.spot, c.dx, c.dy, 50.0f, 50.0f, Flat);
    EXPECT_FLOAT_EQ(p.distance, c.distance) << c.spot.x << " " << c.spot.y;
    EXPECT_FLOAT_EQ(p.lift, c.lift);
    EXPECT_FLOAT_EQ(p.target.x, c.spot.x + c.dx * c.distance);
    EXPECT_FLOAT_EQ(p.target.y, c.spot.y + c.dy * c.distance);
    EXPECT_FLOAT_EQ(p.target.z, std::max(3.0f, c.spot.z) + c.lift);
  }
}

// ---- the picture over holes made here --------------------------------------------------------

// A game that answers the map's questions: its mode, whether it has a pin,
// and where.
class MapGame : public GameModeBase {
 public:
  uint16_t GetGameMode(uint32_t) override { return mode; }
  uint32_t IsRangeGame0() override { return openRange; }
  Vec3 *GetPinPosition(Vec3 *out) override {
    *out = pin;
    return out;
  }
  uint16_t mode = 0;
  uint32_t openRange = 0;
  Vec3 pin{};
};

// A hole of out of bounds (hidden on the map) with a band of fairway
// columns [c0, c1) on every row; the loaded hole and the settings come back
// afterwards.
class MapHole {
 public:
  MapHole(int32_t w, int32_t d, int32_t c0, int32_t c1) : saved_(gTerrain), settings_(gHoleSettings) {
    cells_.assign(static_cast<size_t>(w) * d, TerrainCell{0, kSurfOB, 0});
    heights_.assign(static_cast<size_t>(w) * d, 1.0f);
    for (int32_t r = 0; r < d; ++r)
      for (int32_t c = c0; c < c1 && c < w; ++c) cells_[static_cast<size_t>(r) * w + c].surface = kSurfFairway;
    gTerrain = TerrainHole{};
    gTerrain.width = w, gTerrain.depth = d;
    gTerrain.halfWidth = static_cast<float>(w / 2), gTerrain.halfDepth = static_cast<float>(d / 2);
    gTerrain.heights = heights_.data();
    gTerrain.heightsAreFloat = true;
    gTerrain.cells = cells_.data();
    std::fill(std::begin(gHoleSettings.holeMapTexture), std::end(gHoleSettings.holeMapTexture), 1);
    gHoleSettings.holeMapTexture[kSurfOB >> 4] = 0;
    std::copy(std::begin(gSurfaceMapColours), std::end(gSurfaceMapColours), colours_);
    gSurfaceMapColours[kSurfFairway] = kFairway;
  }
  ~MapHole() {
    gTerrain = saved_;
    gHoleSettings = settings_;
    std::copy(std::begin(colours_), std::end(colours_), gSurfaceMapColours);
  }
  std::vector<TerrainCell> cells_;
  static constexpr uint16_t kFairway = 0x2C45;

 private:
  TerrainHole saved_;
  HoleSettings settings_;
  uint32_t colours_[kSurfaceMapColourCount];
  std::vector<float> heights_;
};

class HoleMapPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    savedWidth = gScreenWidth, savedHeight = gScreenHeight, savedHardware = gHardware3DMode;
    savedPrefs = gGolfPrefs.GetFlagBit10();
    gGolfPrefs.SetFlagBit10(1);
    gScreenWidth = 800, gScreenHeight = 600, gHardware3DMode = 0;
    savedGame = gCurrentGame, savedPlayer = gCurrentPlayer;
    gCurrentGame = &game;
    gCurrentPlayer = nullptr;
    // A new hole each time, as the course loader leaves it.
    gHoleMapImage.FreeImage();
  }
  void TearDown() override {
    gHoleMapImage.FreeImage();
    gCurrentGame = savedGame, gCurrentPlayer = savedPlayer;
    gScreenWidth = savedWidth, gScreenHeight = savedHeight, gHardware3DMode = savedHardware;
    gGolfPrefs.SetFlagBit10(savedPrefs);
  }
  // The pin at a grid cell.
  void PinAt(int32_t column, int32_t row) {
    game.pin = {gTerrain.halfWidth - static_cast<float>(column), static_cast<float>(row) - gTerrain.halfDepth, 1.0f};
  }
  std::vector<uint16_t> Copy() const {
    const HoleMapImage &m = gHoleMapImage;
    const uint16_t *p = m.Pixels();
    return p ? std::vector<uint16_t>(p, p + static_cast<size_t>(m.surfaceWidth) * m.surfaceHeight) : std::vector<uint16_t>{};
  }

  MapGame game;
  GameModeBase *savedGame = nullptr;
  GolfPlayer *savedPlayer = nullptr;
  int32_t savedWidth = 0, savedHeight = 0;
  uint8_t savedHardware = 0;
  int savedPrefs = 1;
};

TEST_F(HoleMapPicture, SizesFollowTheLimitsAndA256WidePageImageBecomes258) {
  {
    // 800 x 600: 315 rows high at most; 200 rows give scale 200/314.
    MapHole hole(100, 200, 20, 80);
    game.openRange = 1;
    gHoleMapImage.BuildCurrent();
    ASSERT_NE(gHoleMapImage.image, nullptr);
    EXPECT_FLOAT_EQ(gHoleMapImage.scale, 200.0f / 314.0f);
    EXPECT_EQ(gHoleMapImage.mapHeight, static_cast<uint16_t>(static_cast<int32_t>(200.0f * (1.0f / (200.0f / 314.0f)))) + 4);
    EXPECT_EQ(gHoleMapImage.mapRect[0], kMapLeft);
    EXPECT_EQ(gHoleMapImage.mapRect[1], 600 * 222 / 480 - gHoleMapImage.mapHeight / 2);
    EXPECT_EQ(gHoleMapImage.mapRect[2] - gHoleMapImage.mapRect[0], gHoleMapImage.mapWidth);
    EXPECT_EQ(gHoleMapImage.buildState, kMapFresh);
    EXPECT_TRUE(gHoleMapImage.IsCurrent());
    // Course pixels carry their colour, their shadow 4 pixels down and right;
    // hidden ground stays clear.
    const int32_t c = static_cast<int32_t>(50 * gHoleMapImage.inverseScale);
    EXPECT_EQ(gHoleMapImage.PixelAt(c, 10), MapHole::kFairway);
    EXPECT_EQ(gHoleMapImage.PixelAt(2, 10), kMapClear);
    const int32_t right = static_cast<int32_t>(79 * gHoleMapImage.inverseScale);
    EXPECT_EQ(gHoleMapImage.PixelAt(right + 3, 20), kMapShadow);
    // The driving range halves the limits.
    gHoleMapImage.FreeImage();
    game.mode = kRangeMode;
    gHoleMapImage.BuildCurrent();
    EXPECT_FLOAT_EQ(gHoleMapImage.scale, 200.0f / 156.0f);
  }
  {
    // 1280 x 1024: 537 rows at most, so 536 rows map one to one, and 252
    // columns make a map 256 wide.
    gScreenWidth = 1280, gScreenHeight = 1024;
    gHoleMapImage.FreeImage();  // the course loader's, for a new hole
    MapHole hole(252, 536, 0, 252);
    game.mode = 0;
    gHoleMapImage.BuildCurrent();
    ASSERT_NE(gHoleMapImage.image, nullptr);
    EXPECT_EQ(gHoleMapImage.mapWidth, 258);
    EXPECT_EQ(gHoleMapImage.surfaceWidth, 258u);
    // With 3-D hardware the same hole is one 256 x 256 texture's image.
    gHoleMapImage.FreeImage();
    gHardware3DMode = 1;
    gHoleMapImage.BuildCurrent();
    ASSERT_NE(gHoleMapImage.image, nullptr);
    EXPECT_EQ(gHoleMapImage.surfaceWidth, 256u);
    EXPECT_EQ(gHoleMapImage.surfaceHeight, 256u);
    EXPECT_LE(gHoleMapImage.mapHeight, 256);
  }
}

TEST_F(HoleMapPicture, RingsAndPinGoOnlyOverTheCourseAndTheOpenRangeHasNone) {
  MapHole hole(120, 300, 40, 80);
  PinAt(60, 40);  // near the top: the outer rings leave the map
  game.openRange = 1;
  gHoleMapImage.BuildCurrent();
  const std::vector<uint16_t> bare = Copy();
  ASSERT_FALSE(bare.empty());
  EXPECT_EQ(std::count(bare.begin(), bare.end(), kMapPinColour), 0) << "the open range has no pin";
  for (uint16_t ring : kMapRingColours) EXPECT_EQ(std::count(bare.begin(), bare.end(), ring), 0);

  gHoleMapImage.FreeImage();
  game.openRange = 0;
  gHoleMapImage.BuildCurrent();
  const std::vector<uint16_t> pinned = Copy();
  ASSERT_EQ(pinned.size(), bare.size());
  int32_t pin[2];
  gHoleMapImage.WorldToMap(game.pin, pin);
  const int32_t sw = static_cast<int32_t>(gHoleMapImage.surfaceWidth);
  int32_t ringPixels = 0;
  for (size_t i = 0; i < pinned.size(); ++i) {
    if (pinned[i] == bare[i]) continue;
    const int32_t x = static_cast<int32_t>(i) % sw, y = static_cast<int32_t>(i) / sw;
    // The pin icon is copied whole, its clear pixels too.
    if (x >= pin[0] - 1 && x < pin[0] + 4 && y >= pin[1] - 5 && y < pin[1]) continue;
    EXPECT_NE(bare[i], kMapClear) << x << "," << y;
    EXPECT_NE(bare[i], kMapShadow) << x << "," << y;
    ++ringPixels;
  }
  EXPECT_GT(ringPixels, 100);
  for (uint16_t ring : kMapRingColours) EXPECT_GT(std::count(pinned.begin(), pinned.end(), ring), 0) << ring;
  // The icon: a pole with a two-pixel flag at its top; its clear pixels
  // leave the map under them.
  EXPECT_EQ(gHoleMapImage.PixelAt(pin[0], pin[1] - 5), kMapPinColour);
  EXPECT_EQ(gHoleMapImage.PixelAt(pin[0] + 1, pin[1] - 4), kMapPinColour);
  EXPECT_EQ(gHoleMapImage.PixelAt(pin[0], pin[1] - 1), kMapPinColour);
  EXPECT_NE(gHoleMapImage.PixelAt(pin[0] + 1, pin[1] - 1), kMapPinColour);
}

TEST_F(HoleMapPicture, WithTheOptionOffBuildLeavesNoImage) {
  MapHole hole(100, 200, 20, 80);
  gHoleMapImage.BuildCurrent();
  ASSERT_NE(gHoleMapImage.image, nullptr);
  gGolfPrefs.SetFlagBit10(0);
  game.courseSelection.currentHole = 3;  // another hole: built again
  gHoleMapImage.BuildCurrent();
  EXPECT_EQ(gHoleMapImage.image, nullptr);
  EXPECT_FALSE(gHoleMapImage.IsCurrent());
  game.courseSelection.currentHole = 0;
}

TEST_F(HoleMapPicture, SnapMovesOffCourseAimTwoPixelsInsideItsRow) {
  gScreenWidth = 1280, gScreenHeight = 1024;
  MapHole hole(120, 536, 30, 70);  // one cell a pixel: course columns 30..69
  for (int32_t c = 0; c < 120; ++c) hole.cells_[100 * 120 + c].surface = kSurfOB;  // row 100 has none
  game.openRange = 1;
  gHoleMapImage.BuildCurrent();
  ASSERT_FLOAT_EQ(gHoleMapImage.scale, 1.0f);
  struct Case {
    int32_t x, y, wantX, wantY;
  } cases[] = {
      {50, 50, 50, 50},    // on the course: kept
      {35, 50, 35, 50},
      {12, 50, 32, 50},    // the left edge is nearer
      {100, 50, 67, 50},   // the right edge is nearer
      {0, 50, 32, 50},     // first kept 8 pixels in, then snapped
      {50, 0, 50, 8},      // 8 pixels from the top
      {50, 2000, 50, 532},  // and from the bottom (540 - 8)
      {100, 100, 100, 100},  // a row without course: the column stays
      {120, 100, 116, 100},   // ... but the margin still holds (124 - 8)
  };
  for (const Case &c : cases) {
    int32_t m[2] = {c.x, c.y};
    Vec3 world{};
    gHoleMapImage.SnapToMap(m, world);
    EXPECT_EQ(m[0], c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(m[1], c.wantY) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(world.x, gTerrain.halfWidth - static_cast<float>(m[0]));
  }
}

// ---- on the pages ------------------------------------------------------------------------------

class HoleMapPage : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay(softwareOnly);
    savedPrefs = gGolfPrefs.GetFlagBit10();
    gGolfPrefs.SetFlagBit10(1);
    harness.UseSampleCourses();
    game = harness.NewGameOnSampleHole("HARROW", 1, 2);
    ASSERT_NE(game, nullptr);
    game->gameActive = 1;
    player = game->playerGroup->players[0];
    player->record.flags |= kGolferSelected;
    for (int page : {gWorkPage, gSparePage, gBackgroundPage})
      dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, kGrey);
    gHudInputEnabled = 1;
  }
  void TearDown() override {
    delete gHoleMap;
    gHoleMapImage.FreeAll();
    gGolfPrefs.SetFlagBit10(savedPrefs);
    gGolfPrefs.Save();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  uint16_t *Page(int page) { return reinterpret_cast<uint16_t *>(JW_GetImagePixels(gPageWorlds[page].window)); }
  uint16_t At(int32_t x, int32_t y) { return Page(gWorkPage)[static_cast<size_t>(y) * 800 + x]; }

  static constexpr uint16_t kGrey = 0x39E7;
  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
  int savedPrefs = 1;
  int32_t softwareOnly = 1;  // 0: the hardware renderer module
};

TEST_F(HoleMapPage, DrawPutsTheMapOnTheLeftAndAZeroLengthAimLineIsOnePoint) {
  gHoleMapImage.BuildCurrent();
  ASSERT_NE(gHoleMapImage.image, nullptr);
  gHoleMapImage.Draw(0);
  const JW_Rect r = gHoleMapImage.MapRect();
  EXPECT_EQ(r.left, kMapLeft);
  EXPECT_LE(r.right - r.left, 206 + kMapBorder);
  EXPECT_LE(r.bottom - r.top, 315 + kMapBorder);
  int32_t course = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint16_t p = gHoleMapImage.PixelAt(x - r.left, y - r.top);
      if (p == kMapClear) {
        EXPECT_EQ(At(x, y), kGrey);
      } else {
        EXPECT_EQ(At(x, y), p);
        ++course;
      }
    }
  EXPECT_GT(course, 1000);
  // A course pixel in the middle of the map: the line of no length marks it
  // and its erase puts the map back.
  int32_t x = -1, y = (r.top + r.bottom) / 2;
  for (int32_t c = r.left; c < r.right && x < 0; ++c)
    if (gHoleMapImage.PixelAt(c - r.left, y - r.top) != kMapClear && gHoleMapImage.PixelAt(c - r.left, y - r.top) != kMapShadow) x = c;
  ASSERT_GE(x, 0);
  gHoleMapImage.DrawAimLine(x, y, x, y);
  EXPECT_EQ(At(x, y), kMapAimColour);
  EXPECT_EQ(At(x + 1, y), gHoleMapImage.PixelAt(x + 1 - r.left, y - r.top) ? gHoleMapImage.PixelAt(x + 1 - r.left, y - r.top) : kGrey);
  gHoleMapImage.EraseAimLine();
  EXPECT_EQ(At(x, y), gHoleMapImage.PixelAt(x - r.left, y - r.top));
  // A real line: every point on the course, none off it.
  gHoleMapImage.DrawAimLine(r.left, y, r.right - 1, y);
  for (int32_t c = r.left; c < r.right; ++c) {
    const uint16_t p = gHoleMapImage.PixelAt(c - r.left, y - r.top);
    EXPECT_EQ(At(c, y), p == kMapClear ? kGrey : kMapAimColour) << c;
  }
  // The mask layer loses its marker bit under the map, nowhere else.
  PageMask &mask = HudPageMask(&gPageWorlds[gWorkPage]);
  std::fill(mask.cells.begin(), mask.cells.end(), uint16_t{0x8000});
  gHoleMapImage.MaskPage();
  EXPECT_EQ(mask.cells[static_cast<size_t>(y) * mask.width + x] & 0x8000, 0);
  EXPECT_EQ(mask.cells[static_cast<size_t>(y) * mask.width + 700] & 0x8000, 0x8000);
}

TEST_F(HoleMapPage, ABallOverOutOfBoundsIsMarkedInFlightOnly) {
  gHoleMapImage.BuildCurrent();
  gHoleMapImage.Draw(0);
  // The overlay shapes' load: from the interface folder and its archive.
  JW_FileSpec *folder = &gInterfaceArtSpec[1];
  MountArchiveChecked("ui.viv", folder);
  const int16_t loaded = gHoleMapImage.LoadBackspinShape(folder);
  UnmountArchive();
  ASSERT_EQ(loaded, 0) << "backspin.fsh";
  EXPECT_EQ(gHoleMapImage.markerShapes.frameCount, static_cast<uint32_t>(kBackspinFrames));
  gHoleSettings.holeMapTexture[kSurfOB >> 4] = 0;
  BallState &ball = player->record.ballAnim.ball;
  ball.surfaceType = kSurfOB >> 4;
  const Vec3 point = ball.position;
  // In flight: the marker shows.
  ball.moving = 1, ball.onGround = 0;
  gHoleMapImage.ShowBackspinMarker();
  ASSERT_EQ(gHoleMapImage.markerPhase, 1);
  gHoleMapImage.markerRect = {-1, -1, -1, -1};
  gHoleMapImage.TrackBall(point);
  EXPECT_NE(gHoleMapImage.markerRect.left, -1);
  EXPECT_EQ(gHoleMapImage.markerPhase, 2);
  // At rest there: nothing is drawn and the phase stays.
  ball.moving = 0, ball.onGround = 1;
  gHoleMapImage.markerRect = {-1, -1, -1, -1};
  gHoleMapImage.TrackBall(point);
  EXPECT_EQ(gHoleMapImage.markerRect.left, -1);
  EXPECT_EQ(gHoleMapImage.markerPhase, 2);
}

// The same page with the hardware renderer module started: the map's marks
// are small textures over the renderer's picture.
class HoleMapHardwarePage : public HoleMapPage {
 protected:
  HoleMapHardwarePage() { softwareOnly = 0; }
  void SetUp() override {
    HoleMapPage::SetUp();
    // The hole start's texture memory.
    AllocateTextureMemory(0);
  }
  void TearDown() override {
    FreeHudArt();
    gHoleMapImage.FreeAll();
    TextureManagerRelease();
    HoleMapPage::TearDown();
  }
  // A rectangle of the renderer's drawing page.
  static std::vector<uint16_t> Hidden(const JW_Rect &r) {
    std::vector<uint16_t> out(static_cast<size_t>(r.right - r.left) * (r.bottom - r.top));
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    DROVAK.readrect(r.left, r.top, r.right - r.left, r.bottom - r.top, out.data());
    return out;
  }
  static void FillHidden(const JW_Rect &r, uint16_t colour) {
    const std::vector<uint16_t> fill(static_cast<size_t>(r.right - r.left) * (r.bottom - r.top), colour);
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    DROVAK.writerect(r.left, r.top, r.right - r.left, r.bottom - r.top, fill.data());
  }
};

// Channels of two 5-6-5 colours within a 4-bit texel's step.
bool Near565(uint16_t a, uint16_t b) {
  const int d[3] = {(a >> 11) - (b >> 11), ((a >> 5) & 63) - ((b >> 5) & 63), (a & 31) - (b & 31)};
  return std::abs(d[0]) <= 2 && std::abs(d[1]) <= 4 && std::abs(d[2]) <= 2;
}

// What a frame drawn over a plain colour shows: how many pixels are the
// frame's own colours, how many the colour under it, how many neither.
struct Seen {
  int32_t marked = 0, under = 0, other = 0;
};
Seen LookAt(const std::vector<uint16_t> &shown, const Brush &b, uint16_t underColour) {
  uint32_t colours[256];
  ClutColours(b.clut ? b.clut : SHAPE_clut(b.image), colours);
  std::vector<uint16_t> own;
  for (int32_t i = 0; i < b.width * b.height; ++i)
    if (const uint8_t index = b.image->data()[i]; index != 255) own.push_back(ArgbTo565(colours[index]));
  Seen seen;
  for (const uint16_t p : shown) {
    if (p == underColour)
      ++seen.under;
    else if (std::any_of(own.begin(), own.end(), [&](uint16_t c) { return Near565(p, c); }))
      ++seen.marked;
    else
      ++seen.other;
  }
  return seen;
}

// The backspin marker of a ball high over the pin (its largest frames,
// smaller than their texture's side) and the map's ball arrow, drawn with
// the hardware renderer: each shows its frame's colours where the frame
// has pixels and the picture under it where the frame is clear. (Their
// textures were made from the frames' own pixels, which the renderer read
// as a whole texture's side by side texels: past the end of the frame,
// and 8-bit indices as 16-bit texels in rows of the wrong length.)
TEST_F(HoleMapHardwarePage, TheBackspinMarkerAndTheArrowAreTheirFramesPictures) {
  ASSERT_EQ(gHardware3DMode, 1);
  ASSERT_TRUE(DROVAK_loaded());
  gHoleMapImage.BuildCurrent();
  gHoleMapImage.SetHardwareMode(1);
  ASSERT_EQ(gHoleMapImage.textureMode, 1u);
  // The HUD's art (the arrow's among it) from the interface archive; the
  // marker's frames load as the marker is asked for.
  JW_FileSpec *folder = &gInterfaceArtSpec[1];
  MountArchiveChecked("ui.viv", folder);
  ASSERT_EQ(LoadHudArt(folder), 0);
  // The ball in the air halfway between the tee and the pin, the most a
  // ball can rise over it above.
  Vec3 pin{}, at{}, facing{};
  game->GetPinPosition(&pin);
  game->GetTeePosition(player->record.tee, &at, &facing);
  at = {(at.x + pin.x) / 2, (at.y + pin.y) / 2, pin.z + 20.0f};
  BallState &ball = player->record.ballAnim.ball;
  ball.moving = 1, ball.onGround = 0;
  ball.surfaceType = kSurfFairway >> 4;
  int32_t m[2];
  gHoleMapImage.WorldToMap(at, m);
  const int32_t x = gHoleMapImage.mapRect[0] + m[0], y = gHoleMapImage.mapRect[1] + m[1];
  constexpr uint16_t kUnder = 0x4208;
  gHoleMapImage.ShowBackspinMarker();
  UnmountArchive();
  ASSERT_EQ(gHoleMapImage.markerPhase, 1) << "backspin.fsh";
  for (int32_t phase = 1; phase <= 3; ++phase) {
    const int32_t frame = BackspinMarkerFrame(13, phase);
    Brush b{};
    ASSERT_EQ(gHoleMapImage.markerShapes.GetFrameBrush(static_cast<uint32_t>(frame), &b), 0);
    ASSERT_TRUE(b.valid && b.image && SHAPE_depth(b.image) == 8) << frame;
    ASSERT_LT(std::max(b.width, b.height), RoundTextureSize(std::max(b.width, b.height))) << frame;
    // A margin round the frame: what lies beside it stays as it was.
    const JW_Rect r{x - b.anchorX - 2, y - b.anchorY - 2, x - b.anchorX + b.width + 2, y - b.anchorY + b.height + 2};
    FillHidden(r, kUnder);
    gHoleMapImage.TrackBall(at);
    const Seen seen = LookAt(Hidden(r), b, kUnder);
    int32_t ring = 0;
    for (int32_t i = 0; i < b.width * b.height; ++i) ring += b.image->data()[i] != 255;
    EXPECT_EQ(seen.other, 0) << "frame " << frame << ": pixels neither the frame's nor the picture's";
    EXPECT_GE(seen.marked, ring * 9 / 10) << "frame " << frame;
    EXPECT_LE(seen.marked, ring * 3 / 2) << "frame " << frame;
    // The ring's middle is clear: the picture shows there.
    const std::vector<uint16_t> middle = Hidden({x - b.anchorX + b.width / 2 - 2, y - b.anchorY + b.height / 2 - 2,
                                                 x - b.anchorX + b.width / 2 + 2, y - b.anchorY + b.height / 2 + 2});
    EXPECT_EQ(std::count(middle.begin(), middle.end(), kUnder), 16) << "frame " << frame;
  }
  // The map's arrow over the ball, as the aim preview's drag draws it
  // (stretched over its box).
  gHoleMap = MakeHoleMap();
  ASSERT_NE(gHoleMap, nullptr);
  HoleMap *map = TheHoleMap();
  ASSERT_NE(map, nullptr);
  Brush arrow{};
  ASSERT_EQ(GetHudArtFile(5)->GetFrameBrush(1, &arrow), 0);  // "redarrow.fsh"
  ASSERT_TRUE(arrow.valid && arrow.image && SHAPE_depth(arrow.image) == 8);
  const JW_Rect box{x, y - kHoleMapArrowRise, x + 32, y + 20};
  FillHidden(box, kUnder);
  map->DrawBallArrow(x, y, 0);
  ASSERT_NE(map->arrowTexture, nullptr);
  const Seen seen = LookAt(Hidden(box), arrow, kUnder);
  EXPECT_GT(seen.marked, 0) << "the arrow shows";
  EXPECT_GT(seen.under, 0) << "its clear pixels show the picture under it";
  EXPECT_EQ(seen.other, 0) << "pixels neither the arrow's nor the picture's";
}

// A ball on the move casts the shadow its animation draws in the view onto
// the map, beside the ball by its height over the pin (at most 13 pixels);
// the next frame puts the map back under it, and a ball at rest has none.
TEST_F(HoleMapPage, AMovingBallsShadowLiesBesideItByItsHeightAndGoesOnTheNextFrame) {
  gHoleMap = MakeHoleMap();
  ASSERT_NE(gHoleMap, nullptr);
  gHoleMap->Draw(0);
  // The ball's images: from the interface archive.
  MountArchiveChecked("ui.viv", &gInterfaceArtSpec[1]);
  const JW_Error prepared = PrepareBallImages();
  UnmountArchive();
  ASSERT_EQ(prepared, 0) << "the ball's images";
  const JW_Rect r = gHoleMapImage.MapRect();
  Vec3 pin{};
  game->GetPinPosition(&pin);
  // The ball in the air halfway between the tee and the pin.
  Vec3 at{};
  Vec3 facing{};
  game->GetTeePosition(player->record.tee, &at, &facing);
  at = {(at.x + pin.x) / 2, (at.y + pin.y) / 2, 0.0f};
  int32_t m[2];
  gHoleMapImage.WorldToMap(at, m);
  ASSERT_TRUE(gHoleMap->HitTest(r.left + m[0] + 13, r.top + m[1], 0)) << "the point lies on the course";
  BallAnim &anim = player->record.ballAnim;
  BallState &ball = anim.ball;
  ball.moving = 1, ball.onGround = 0;
  ball.surfaceType = kSurfFairway >> 4;
  anim.shadowRect = {100, 100, 104, 103};  // a shadow 4 pixels wide in the view
  const struct {
    float lift;
    int32_t dx;
  } cases[] = {{0.0f, 0}, {5.7f, 5}, {40.0f, 13}};
  for (const auto &c : cases) {
    gHoleMapImage.shadowRect = {-1, -1, -1, -1};
    gHoleMapImage.TrackBall({at.x, at.y, pin.z + c.lift});
    const JW_Rect s = gHoleMapImage.shadowRect;
    EXPECT_EQ(s.left, r.left + m[0] + c.dx) << c.lift;
    EXPECT_EQ(s.top, r.top + m[1]) << c.lift;
    ASSERT_GT(s.right, s.left) << c.lift;
    bool darker = false;
    for (int32_t y = s.top; y < s.bottom; ++y)
      for (int32_t x = s.left; x < s.right; ++x)
        darker = darker || At(x, y) != gHoleMapImage.PixelAt(x - r.left, y - r.top);
    EXPECT_TRUE(darker) << "the shadow shows on the map at " << c.lift;
  }
  // The next frame of a ball at rest: the map comes back where the
  // shadow was, and none is drawn.
  const JW_Rect last = gHoleMapImage.shadowRect;
  ball.moving = 0, ball.onGround = 1;
  gHoleMapImage.shadowRect = last;
  gHoleMapImage.TrackBall({at.x, at.y, pin.z});
  for (int32_t y = last.top; y < last.bottom; ++y)
    for (int32_t x = last.left; x < last.right; ++x) {
      const uint16_t p = gHoleMapImage.PixelAt(x - r.left, y - r.top);
      if (p != kMapClear) {
        EXPECT_EQ(At(x, y), p) << x << "," << y;
      }
    }
  FreeBallImages();
}

TEST_F(HoleMapPage, ThePanelTakesOtherTurnsClicksAndTheOKeyHidesAndSavesTheMap) {
  gHoleMap = MakeHoleMap();
  ASSERT_NE(gHoleMap, nullptr);
  HoleMap *map = TheHoleMap();
  ASSERT_EQ(map, gHoleMap);
  gHoleMap->Draw(0);
  const JW_Rect r = *gHoleMap->Rect();
  // A click on the course while another machine's player is on turn is
  // taken and changes nothing.
  game->SetNetworkGame(1);
  game->localPlayer = 1;
  ASSERT_FALSE(game->IsLocalPlayersTurn());
  const Vec3 aim = gShotAimPoint;
  int32_t x = -1;
  const int32_t y = (r.top + r.bottom) / 2;
  for (int32_t c = r.left; c < r.right && x < 0; ++c)
    if (gHoleMap->HitTest(c, y, 0)) x = c;
  ASSERT_GE(x, 0);
  EXPECT_EQ(gHoleMap->OnMouseDown(x, y, 1), 1);
  EXPECT_EQ(gShotAimPoint.x, aim.x);
  EXPECT_EQ(gShotAimPoint.y, aim.y);
  game->SetNetworkGame(0);
  // Beyond the hole (the map's shadow border) the panel lets the click go.
  EXPECT_EQ(gHoleMap->HitTest(r.right - 1, r.top + 1, 0), 0);

  // 'o': the option off, saved at once, the image gone; again, with Shift
  // ('O'): on, and the next draw builds it. No other letter is the map's.
  EXPECT_EQ(gHoleMap->MatchHotkey('o'), 1);
  EXPECT_EQ(gHoleMap->MatchHotkey('O'), 1);
  EXPECT_EQ(gHoleMap->MatchHotkey('p'), 0);
  EXPECT_EQ(gHoleMap->OnKeyDown('p'), 0);
  EXPECT_EQ(gGolfPrefs.GetFlagBit10(), 1);
  EXPECT_EQ(gHoleMap->OnKeyDown('o'), 1);
  EXPECT_EQ(gGolfPrefs.GetFlagBit10(), 0);
  EXPECT_EQ(gHoleMapImage.image, nullptr);
  GolfPrefs stored;
  stored.Load();
  EXPECT_EQ(stored.GetFlagBit10(), 0) << "qrl3d.dat";
  gHoleMap->Draw(0);
  EXPECT_EQ(gHoleMapImage.image, nullptr);
  EXPECT_EQ(gHoleMap->OnKeyDown('O'), 1);
  EXPECT_EQ(gGolfPrefs.GetFlagBit10(), 1);
  stored.Load();
  EXPECT_EQ(stored.GetFlagBit10(), 1);
  gHoleMap->Draw(0);
  EXPECT_NE(gHoleMapImage.image, nullptr);
}

// ---- the picture -------------------------------------------------------------------------------

// render_hole --hud --map: the first tee of the sample course at 800 x 600
// with the hole map at the left (limits 206 x 315: the course in its
// colours with the trees' overviews, the shadow, the rings round the pin
// only over the course, the pin, the second golfer's ball and the tee
// shot's aim line) matches the reviewed picture. Redrawn with
// QRL_UPDATE_REFERENCES=1 build-test/tests/test_hud --gtest_filter='HoleMapScreen.*'
TEST(HoleMapScreen, TheFirstTeeWithTheMapMatchesTheReviewedPicture) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_mappic_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "hud_map_800.png";
  const std::string command =
      std::string(RENDER_HOLE_TOOL) + " --hud --map --size 800 --out " + file.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  testsupport::RgbImage picture;
  ASSERT_TRUE(testsupport::ReadPng(file.string(), picture));
  EXPECT_EQ(picture.width, 800);
  const auto match = testsupport::MatchReference(picture, std::string(HUD_TEST_SOURCE_DIR) + "/hud_map_800.png", 40.0,
                                                 (dir / "failed_hud_map_800.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  std::filesystem::remove_all(dir);
}

// render_hole --hud --map-texture: the map as the hardware renderer's one
// 256 x 256 texture (the image built at the texture's limits, 256 high)
// over the renderer's own picture of the first tee, as the full-screen
// camera shows it, matches its reviewed picture. Redrawn with
// QRL_UPDATE_REFERENCES=1 build-test/tests/test_hud --gtest_filter='HoleMapScreen.*'
TEST(HoleMapScreen, TheMapAsOneTextureMatchesItsReviewedPicture) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_maptex_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "map.png";
  const std::string command =
      std::string(RENDER_HOLE_TOOL) + " --hud --map-texture --size 800 --out " + file.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  testsupport::RgbImage picture;
  ASSERT_TRUE(testsupport::ReadPng((dir / "map-texture.png").string(), picture));
  const auto match = testsupport::MatchReference(picture, std::string(HUD_TEST_SOURCE_DIR) + "/hud_map_texture_800.png",
                                                 40.0, (dir / "failed_hud_map_texture_800.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  std::filesystem::remove_all(dir);
}

}  // namespace

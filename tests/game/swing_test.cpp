/*
 * Loads swing images through a GolferRecord and checks which folder each came from, what the
 * record's animation received and what the decoded frames show. The fixture writes generated image
 * files to a scratch hard disk or disc; LoadSwingImage then has to fill the view's swingImages
 * slot and point that view's golferAnim at it. Later cases cover SetViewScale, which projects the
 * golfer's height through a replaceable global function, and the remapping of sprite depths. Tests
 * that change those globals reset them at their end, because the SwingImages teardown leaves them
 * alone.
 */
#include "game/records/golfer_swing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "files/files_fixture.h"
#include "game/records/golfer_record.h"
#include "game/records/golfer_roster.h"
#include "gfx/jw/cursor.h"
#include "gfx/shapes/shape_file.h"
#include "golfers/golfer_figure.h"
#include "golfers/swing_art.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"

namespace {

constexpr uint32_t kGolfer = 15;
constexpr uint32_t kFullSwing = 0;   // pair 0
// Two swing ids share a pair, so id / 2 gives the pair: 6 gives 3, while 0 and 1 both give 0. Put
// takes the pair, LoadSwingImage takes the id.
constexpr uint32_t kMotionSwing = 6;  // pair 3: moves the golfer

// A golfer record on a scratch hard disk and disc; the images are written
// by the data tool's writer. The insert-disc box is scripted and counted,
// and the prompt's waits run on a test clock.
class SwingImages : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    InitBuiltInGolfers();
    JW_GetAppFolderSpec(&gProgramFolderSpec);
    GetDiscRootSpec();
    PLAT_SetMessageBoxHook([this](const char *, const char *, uint32_t) {
      ++boxes_;
      // The answer is read when the box opens, so a test can change answer_ between two loads.
      return static_cast<int>(answer_);
    });
    // A wait moves now_ forward by its own length, so a timed prompt runs out at once instead of
    // holding up the test.
    clock_ = PlatTestClock{[this] { return now_; }, [this](uint32_t ms) { now_ += ms; }};
    PLAT_SetTestClock(&clock_);
    r_.golferIndex = kGolfer;
  }
  void TearDown() override {
    // The clock is a member of the fixture, so the global pointer to it has to go before the
    // object does.
    PLAT_SetTestClock(nullptr);
    SetDataFolderServices({});
    std::memset(&gProgramFolderSpec, 0, sizeof gProgramFolderSpec);
    std::memset(&gDiscRootSpec, 0, sizeof gDiscRootSpec);
    FilesFixture::TearDown();
  }
  // Writes the image of (pair, view) below a root's image folder; with
  // frames 1 the single-frame form (so the place it came from shows).
  void Put(const std::filesystem::path &root, uint32_t pair, uint32_t view, bool single = false) {
    const SwingEntry *e = SwingEntryOf(GolferRoster, kGolfer, pair, view);
    const std::vector<uint8_t> bytes = SwingImageFile(GolferRoster, kGolfer, pair, view, single);
    ASSERT_FALSE(bytes.empty());
    Write(root / "data" / "golfer" / e->fileName, std::string(bytes.begin(), bytes.end()));
  }
  std::filesystem::path DiscRoot() const { return disc_ / "MORVEK"; }

  GolferRecord r_;
  int boxes_ = 0;
  uint32_t answer_ = PLAT_IDOK;
  PlatTestClock clock_;
  uint32_t now_ = 1000;
};

TEST_F(SwingImages, FoundOnTheHardDiskWithoutTouchingTheDisc) {
  Put(hd_, kFullSwing, 0);
  // Both files have the same name; the frame count, 1 here, is what tells them apart after the
  // load.
  Put(DiscRoot(), kFullSwing, 0, true);  // a different file on the disc
  InsertDisc();
  // A made-up address, good for comparing only: the test checks that the pointer arrives in the
  // animation, and nothing may read through it.
  WINDOW *window = reinterpret_cast<WINDOW *>(0x1000);
  r_.viewScale[0] = 0x8000;
  r_.position = {10.0f, 20.0f, 1.0f};
  ASSERT_EQ(r_.LoadSwingImage(0, 1, window, 0x9000, 0, 0), 0);
  EXPECT_EQ(boxes_, 0);
  // The slot keeps the swing id, 1, and not the pair, which is 0 for this id.
  EXPECT_EQ(r_.swingAnim[0], 1u);
  const SwingEntry *e = RosterSwingEntry(kGolfer, 0, 0);
  EXPECT_EQ(r_.swingImages[0].frameCount, static_cast<uint32_t>(e->lastFrame));  // not the disc's single frame
  GolferAnim *a = r_.golferAnim[0];
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->imageBank, &r_.swingImages[0]);
  EXPECT_EQ(a->kind, 0);
  EXPECT_EQ(a->scale, 0x8000);
  EXPECT_EQ(a->window, window);
  EXPECT_EQ(a->depth, 0x9000);
  EXPECT_EQ(a->anchor.y, 20.0f);
  EXPECT_EQ(a->impactFrame, e->impactFrame);
  EXPECT_EQ(a->firstFrame, e->frameA);
  EXPECT_EQ(a->endFrame, e->lastFrame);
  EXPECT_EQ(a->motionValue, 0.0f);
  // Rates are 16.16 fixed point, so this is 30 in the upper half and no fraction.
  EXPECT_EQ(a->frameRate, 30 * 65536);
}

TEST_F(SwingImages, MotionSwingHandsOverItsMotion) {
  Put(hd_, 3, 1);
  ASSERT_EQ(r_.LoadSwingImage(1, kMotionSwing, nullptr, 0, 0, 0), 0);
  const SwingEntry *e = RosterSwingEntry(kGolfer, 3, 1);
  ASSERT_EQ(e->hasMotion, 1u);
  GolferAnim *a = r_.golferAnim[1];
  EXPECT_EQ(a->kind, 1);
  // The entry holds 16.16 fixed point and the animation a float: 32768 in the entry would become
  // 0.5.
  EXPECT_EQ(a->motionValue, static_cast<float>(e->motionValue) / 65536.0f);
  // The key names the entry the motion belongs to: golfer 15, pair 3, view 1.
  EXPECT_EQ(a->motionKey[0], 15);
  EXPECT_EQ(a->motionKey[1], 3);
  EXPECT_EQ(a->motionKey[2], 1);
  EXPECT_EQ(a->frameCount, e->lastFrame);
  EXPECT_EQ(a->endFrame, e->lastFrame);
  EXPECT_EQ(a->impactReach, 0.5f);
}

TEST_F(SwingImages, TempFolderAtLevelOneThenTheDiscWithoutAPrompt) {
  Put(hd_ / "TEMP", kFullSwing, 0);
  ASSERT_EQ(r_.LoadSwingImage(0, 0, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(boxes_, 0);
  // The disc, in the drive, at level 2.
  Put(DiscRoot(), 1, 1);
  InsertDisc();
  // Id 2 belongs to pair 1, the image just written to the disc.
  ASSERT_EQ(r_.LoadSwingImage(1, 2, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(boxes_, 0);
  EXPECT_NE(r_.golferAnim[1]->imageBank, nullptr);
}

TEST_F(SwingImages, PictureInPictureAndSingleFrameFolders) {
  Put(hd_, kFullSwing, 1);
  const SwingEntry *e = RosterSwingEntry(kGolfer, 0, 1);
  const std::vector<uint8_t> one = SwingImageFile(GolferRoster, kGolfer, 0, 1, true);
  Write(hd_ / "data" / "golfer" / "pip" / e->fileName, std::string(one.begin(), one.end()));
  Write(hd_ / "data" / "golfer" / "single" / e->fileName, std::string(one.begin(), one.end()));
  // The fifth argument picks the pip folder and the sixth the single folder; with both 0 the plain
  // folder is used. The file name is the same in each, so a count above 1 can only come from the
  // plain folder.
  ASSERT_EQ(r_.LoadSwingImage(1, 0, nullptr, 0, 1, 0), 0);
  EXPECT_EQ(r_.swingImages[1].frameCount, 1u);
  // View 1 loads into the same slot each time, so its images are released before the next load
  // fills it.
  r_.golferAnim[1]->FreeImages();
  ASSERT_EQ(r_.LoadSwingImage(1, 0, nullptr, 0, 0, 1), 0);
  EXPECT_EQ(r_.swingImages[1].frameCount, 1u);
  r_.golferAnim[1]->FreeImages();
  ASSERT_EQ(r_.LoadSwingImage(1, 0, nullptr, 0, 0, 0), 0);
  EXPECT_GT(r_.swingImages[1].frameCount, 1u);
}

// The swing the images show, frame by frame as the game decodes them: the
// club's head on the ball (the image's anchor) at the address and on the
// entry's strike frame, raised high over the golfer at the top of the
// backswing and in the finish; the single-frame image is the address.
TEST_F(SwingImages, TheClubMeetsTheBallOnTheStrikeFrame) {
  for (uint32_t view : {0u, 1u}) {
    Put(hd_, kFullSwing, view);
    ASSERT_EQ(r_.LoadSwingImage(view, kFullSwing, nullptr, 0, 0, 0), 0);
    ShapeFile &file = r_.swingImages[view];
    const SwingEntry *e = RosterSwingEntry(kGolfer, 0, view);
    ASSERT_EQ(file.frameCount, uint32_t(e->lastFrame));
    // Where the club's head is drawn, in golfer heights from the ball (up
    // is positive): its pixel nearest the ball.
    struct Spot {
      // A frame without a club-head pixel returns these distances, far outside the 0.05 allowed at
      // the strike.
      double across = 1e9, up = 1e9;
    };
    const auto headOf = [&](uint32_t frame) {
      Brush b{};
      Spot s;
      EXPECT_EQ(file.GetFrameShape(frame, &b, 0, 1), 0) << frame;
      const auto *image = static_cast<const SHAPE *>(JW_MemLockHandle(b.imageHandle));
      // Rows are stepped by the shape's own row length, which need not equal the brush's width.
      const int pitch = SHAPE_rowbytes(image);
      double best = 1e18;
      for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
          if (image->data()[size_t(y) * pitch + x] != kInkClubHead) continue;
          // Rows count downwards, so the height is anchor minus row. With imageHeight 100 and
          // anchorY 200, a pixel on row 110 gives 0.9.
          const double dx = double(x - b.anchorX) / e->imageHeight, dy = double(b.anchorY - y) / e->imageHeight;
          // Squared distances are enough to find the nearest pixel; the comma keeps both
          // assignments under the if.
          if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, s = {dx, dy};
        }
      JW_MemUnlockHandle(b.imageHandle);
      BrushFree(&b);
      return s;
    };
    const uint32_t strike = uint32_t(e->impactFrame), last = file.frameCount;
    for (uint32_t frame : {1u, strike}) {
      const Spot at = headOf(frame);
      EXPECT_LT(std::hypot(at.across, at.up), 0.05) << "view " << view << " frame " << frame;
    }
    double highest = -1;
    // The address and the strike frame are left out, as the head is down at the ball in both.
    for (uint32_t frame = 2; frame < strike; ++frame) highest = std::max(highest, headOf(frame).up);
    EXPECT_GT(highest, 0.9) << "the top of the backswing, view " << view;
    EXPECT_GT(headOf(last).up, 0.6) << "the finish, view " << view;
    r_.golferAnim[view]->FreeImages();
  }
  // The single frame: the address.
  const std::vector<uint8_t> single = SwingImageFile(GolferRoster, kGolfer, kFullSwing, 0, true);
  const std::vector<uint8_t> whole = SwingImageFile(GolferRoster, kGolfer, kFullSwing, 0, false);
  // Its image lies between the directory and the palette behind it.
  const uint8_t *one = ShapeFileEntry(single.data(), single.size(), 1);
  const uint8_t *palette = ShapeFileEntry(single.data(), single.size(), 0);
  const uint8_t *first = ShapeFileEntry(whole.data(), whole.size(), 1);
  ASSERT_TRUE(one && palette && first && palette > one);
  // Keeps the comparison inside the longer file.
  ASSERT_LE(first + (palette - one), whole.data() + whole.size());
  EXPECT_EQ(std::memcmp(one, first, size_t(palette - one)), 0);
}

TEST_F(SwingImages, MissingEverywhereAsksOnceThenGivesUp) {
  // Each path through the prompt must leave the cursor's show count balanced, whether the box is
  // accepted or cancelled.
  const int32_t shown = gCursorShowCount;
  for (uint32_t answer : {static_cast<uint32_t>(PLAT_IDOK), static_cast<uint32_t>(PLAT_IDCANCEL)}) {
    boxes_ = 0;
    answer_ = answer;
    InsertDisc();  // a disc without the file
    EXPECT_EQ(r_.LoadSwingImage(0, 0, nullptr, 0, 0, 0), 7) << answer;
    EXPECT_EQ(boxes_, 1) << answer;
    EXPECT_EQ(r_.golferAnim[0]->imageBank, nullptr);
    // An empty drive counts as missing too: again one box, then error 7.
    RemoveDisc();
    boxes_ = 0;
    EXPECT_EQ(r_.LoadSwingImage(0, 0, nullptr, 0, 0, 0), 7) << answer;
    EXPECT_EQ(boxes_, 1) << answer;
  }
  EXPECT_EQ(gCursorShowCount, shown);
}

TEST_F(SwingImages, IndicesFromOutsideFindNothing) {
  Put(hd_, kFullSwing, 0);
  const struct {
    uint32_t golfer, id;
    // Golfer indices past the roster, an empty pair (id 10 is pair 5 of golfer 0) and views other
    // than 0 and 1.
    int view;
  } bad[] = {{35, 0, 0}, {0xFFFFFFFFu, 0, 0}, {0, 10, 0}, {kGolfer, 0, 2}, {kGolfer, 0, -1}};
  for (const auto &b : bad) {
    r_.golferIndex = b.golfer;
    EXPECT_EQ(r_.LoadSwingImage(b.view, b.id, nullptr, 0, 0, 0), 7) << b.golfer << " " << b.id;
  }
  // The result is 7, as for a missing file, but bad indices are turned down before the user is
  // asked for a disc.
  EXPECT_EQ(boxes_, 0);
  EXPECT_EQ(IsGolferInstalled(35, 1), 0);
}

TEST_F(SwingImages, AnOpenFailureIsReturned) {
  const SwingEntry *e = RosterSwingEntry(kGolfer, 0, 0);
  Write(hd_ / "data" / "golfer" / e->fileName, "");  // found, but holds nothing
  EXPECT_NE(r_.LoadSwingImage(0, 0, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(r_.golferAnim[0]->imageBank, nullptr);
}

// Screen y runs down from the horizon: 100 pixels per yard of height.
bool TestProjection(const ViewProjection *, const Vec3 &w, Vec3 &s) {
  // A height of 0.5 lands on row 250, and one yard more on row 150.
  s = {w.x * 100.0f, 300.0f - w.z * 100.0f, w.y};
  return true;
}
bool FlatProjection(const ViewProjection *, const Vec3 &w, Vec3 &s) {
  s = {w.x, 200.0f - w.z * 0.5f, w.y};
  return true;
}

TEST_F(SwingImages, ViewScaleFromTheGolfersHeightOnScreen) {
  gViewWorldToScreen = TestProjection;
  const Vec3 at{1.0f, 2.0f, 0.5f};
  ASSERT_EQ(r_.SetViewScale(nullptr, 0, 0, at), 0);
  // The roster's height in 16.16 fixed point: about 1.889 yards, or some 189 pixels in this
  // projection.
  const float h = 123790.0f / 65536.0f;
  const float ih = static_cast<float>(RosterSwingEntry(kGolfer, 0, 0)->imageHeight);
  // Subtracts the two projected rows instead of using h * 100, because a different float rounding
  // could change the truncated scales that are compared exactly.
  const float p = std::fabs((300.0f - (0.5f + h) * 100.0f) - (300.0f - 0.5f * 100.0f));
  EXPECT_EQ(r_.viewScale[0], static_cast<uint32_t>(p / ih * 65536.0f));
  EXPECT_EQ(r_.imageScale[0], static_cast<uint32_t>(ih / h * 65536.0f));
  EXPECT_EQ(r_.golferAnim[0]->placed, 1);
  // The animation keeps the world point: x stays 1, where the projection would give 100.
  EXPECT_EQ(r_.golferAnim[0]->screenPoint.x, 1.0f);
  // Drawn about a pixel high: the floor of 3 pixels.
  gViewWorldToScreen = FlatProjection;
  ASSERT_EQ(r_.SetViewScale(nullptr, 1, 0, at), 0);
  // At half a pixel per yard the golfer would be about 0.94 pixels high, so 3 is used in its
  // place.
  EXPECT_EQ(r_.viewScale[1], static_cast<uint32_t>(3.0f / ih * 65536.0f));
  gViewWorldToScreen = nullptr;
}

TEST_F(SwingImages, ViewScaleRefusesWhatItCannotDivideBy) {
  gViewWorldToScreen = TestProjection;
  // Marker values: a refused call must leave both scales as they were.
  r_.viewScale[0] = 111;
  r_.imageScale[0] = 222;
  const Vec3 at{};
  r_.golferIndex = 0;
  EXPECT_NE(r_.SetViewScale(nullptr, 0, 10, at), 0);  // pair 5 of golfer 0: empty (-1)
  const GolferRosterTable saved = GolferRoster;
  std::memset(&GolferRoster, 0, sizeof GolferRoster);  // before the start-up fills it
  r_.golferIndex = kGolfer;
  EXPECT_NE(r_.SetViewScale(nullptr, 0, 0, at), 0);
  GolferRoster = saved;
  // The image scale divides by this height, so 0 has to be refused.
  GolferRoster.golferInfo[kGolfer].height = 0;
  EXPECT_NE(r_.SetViewScale(nullptr, 0, 0, at), 0);
  r_.golferIndex = 35;
  EXPECT_NE(r_.SetViewScale(nullptr, 0, 0, at), 0);
  EXPECT_EQ(r_.viewScale[0], 111u);
  EXPECT_EQ(r_.imageScale[0], 222u);
  gViewWorldToScreen = nullptr;
}

TEST(SpriteDepth, RemappedByRenderer) {
  const uint8_t saved = gHardware3DMode;
  // Two windows, each with one output depth: 100 to 200 becomes 150 and 40000 to 50000 becomes
  // 45000. Keys just outside, such as 99 and 201, pass unchanged.
  gSpriteDepthWindows = {100, 200, 150, 40000, 50000, 45000, 0};
  gHardware3DMode = 0;
  // With hardware mode off, 32767 comes out one lower; with it on, the same key is left alone.
  EXPECT_EQ(RemapSpriteDepth(32767), 32766);
  EXPECT_EQ(RemapSpriteDepth(150), 150);
  gHardware3DMode = 1;
  const struct {
    uint16_t key, out;
  } cases[] = {{99, 99}, {100, 150}, {201, 201}, {32767, 32767}, {40001, 45000}, {50001, 50001}, {39999, 39999}};
  for (const auto &c : cases) EXPECT_EQ(RemapSpriteDepth(c.key), c.out) << c.key;
  gSpriteDepthWindows.clearsMarkBit = 1;
  // With the flag set, 40001 loses its lowest bit, and the window's 45000 is not used.
  EXPECT_EQ(RemapSpriteDepth(40001), 40000);
  gSpriteDepthWindows = {};
  gHardware3DMode = saved;
}

}  // namespace

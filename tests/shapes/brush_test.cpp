// Brushes: loading from shape files and BMP pictures, plain and clipped
// draws into windows, the scaled and occluded draws' hand-over to the
// scaled-draw entries, and the depth routines.
#include "gfx/cora/blit.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_depth.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_convert.h"
#include "gfx/shapes/shape_file.h"
#include "platform/files_fs.h"
#include "platform/registry_store.h"
#include "sys/appstate.h"
#include "sys/reg_prefs.h"
#include "shapes_fixture.h"

extern uint8_t gDisplayKind;  // read by the scratch set-up as one byte

namespace shapes_test {
namespace {

class BrushTest : public ShapesTest {
 protected:
  void SetUp() override {
    ShapesTest::SetUp();
    const Bytes pal = ClutChunk(42, SamplePalette());
    ShapeImageSpec image = SampleFrame8(6, 5, 1);
    image.flags = 0x4000;
    Write("button.fsh", BrushFile(image, pal));
    image.packMethod = 0x10;
    Write("packed.fsh", BrushFile(image, pal));
    Write("nogrfx.fsh", FramesFile(ShapeLayout::kImagesOnly, {SampleFrame8(2, 2, 0)}, {}));
    BmpSpec picture;
    picture.width = picture.height = 4;
    picture.pixels.assign(16, 0x336699);
    Write("face.bmp", WriteBmp(picture));
    Write("amask.bmp", AlphaMaskBmp());
  }
  static uint32_t Colour(int x, int y) { return SamplePaletteEntry((1 + x + 3 * y) % 200); }

  // Draws the button (anchor (3, 4)) at full size at (6, 6) in front of a
  // scene that is near (depth 10) in its left six columns and far (1000)
  // elsewhere, with the sprite at depth 500, stamping its silhouette.
  void DrawBehindTheScene() {
    Brush b{};
    ASSERT_EQ(BrushLoad(&b, &spec_, "button", 0, 0, 0, 0), 0);
    WINDOW *w = Window(32, 32, 32);
    WINDOW *depth = Window(32, 32, 16);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint16_t d = x < 6 ? 10 : 1000;
        std::memcpy(depth->pixels + depth->pitch * y + 2 * x, &d, 2);
      }
    JW_GraphicsWorld world{};
    world.window = w;
    JW_Rect out;
    BrushDrawScaledOccludedStampAlways(&b, &world, &out, 6, 5, 6, 6, depth, 500, nullptr);
    EXPECT_EQ(out.left, 3);
    EXPECT_EQ(out.right, 8);  // inclusive: left + w - 1
    EXPECT_EQ(Px32(w, 4, 3) & 0xFFFFFF, 0u);                       // behind the near scene
    EXPECT_EQ(Px32(w, 6, 3) & 0xFFFFFF, Colour(3, 1) & 0xFFFFFF);  // in front of the far one
    EXPECT_EQ(Px16(depth, 6, 3), 500);                             // the silhouette stamped
    EXPECT_EQ(Px16(depth, 4, 3), 10);
    EXPECT_EQ(Px16(depth, 3, 2), 10);  // the brush's transparent pixel leaves none
    BrushFree(&b);
  }
};

TEST_F(BrushTest, LoadsFromShapeFilesAndPictures) {
  Brush b{};
  ASSERT_EQ(BrushLoad(&b, &spec_, "button", 0, 0, 0, 0), 0);
  EXPECT_EQ(b.valid, 1);
  EXPECT_EQ(b.depth, 8);
  EXPECT_EQ(b.transparent, 1);
  EXPECT_EQ(b.anchorX, 3);
  EXPECT_EQ(b.packed, 0);
  ASSERT_EQ(BrushLock(&b), 0);
  ASSERT_NE(b.clut, nullptr);
  EXPECT_TRUE(BrushHasAlpha(&b));
  BrushUnlock(&b);
  BrushFree(&b);
  for (uint32_t options : {0u, kBrushUnpackNow}) {
    ASSERT_EQ(BrushLoad(&b, &spec_, "packed", options, 0, 0, 0), 0);
    EXPECT_EQ(b.packed, options ? 0 : kBrushPacked);
    EXPECT_EQ(b.packedHandle != 0, options == 0);
    BrushFree(&b);
  }
  ASSERT_EQ(BrushLoad(&b, &spec_, "face.bmp", 0, 0, 0, 0), 0);
  EXPECT_EQ(b.depth, 32);
  EXPECT_EQ(b.transparent, 1);
  EXPECT_EQ(b.width, 4);
  BrushFree(&b);
  // Failures leave the brush cleared and invalid.
  EXPECT_EQ(BrushLoad(&b, &spec_, "nogrfx", 0, 0, 0, 0), kBrushNoImage);
  EXPECT_EQ(b.valid, 0);
  EXPECT_EQ(BrushLoad(&b, &spec_, "missing", 0, 0, 0, 0), kBrushLoadFailed);
  Bytes broken = BrushFile(SampleFrame8(6, 5, 1), {});
  broken[24 + 6] = 0x70;  // the image's rows run past the file
  Write("broken.fsh", broken);
  EXPECT_EQ(BrushLoad(&b, &spec_, "broken", 0, 0, 0, 0), kBrushLoadFailed);
  EXPECT_EQ(b.valid, 0);
  EXPECT_EQ(b.imageHandle, 0u);
}

TEST_F(BrushTest, PlainAndClippedDrawsIntoWindows) {
  for (const char *name : {"button", "packed"}) {
    SCOPED_TRACE(name);
    Brush b{};
    ASSERT_EQ(BrushLoad(&b, &spec_, name, 0, 0, 0, 0), 0);
    WINDOW *w = Window(16, 12, 32);
    JW_GraphicsWorld world{};
    world.window = w;
    BrushDraw(&b, &world, 3 + 2, 4 + 5);  // anchor (3, 4): top-left at (2, 5)
    EXPECT_EQ(Px32(w, 2, 5), 0u);        // transparent pixel
    EXPECT_EQ(Px32(w, 3, 5), Colour(1, 0));
    EXPECT_EQ(Px32(w, 7, 9), Colour(5, 4));
    EXPECT_EQ(Px32(w, 8, 9), 0u);
    std::memset(w->pixels, 0, size_t(w->pitch) * 12);
    JW_Rect out;
    const JW_Rect clip = {0, 0, 5, 7};
    BrushDrawClipped(&b, &world, 5, 9, &out, &clip);
    EXPECT_EQ(out.left, 2);
    EXPECT_EQ(out.right, 5);
    EXPECT_EQ(out.bottom, 7);
    EXPECT_EQ(Px32(w, 4, 6), Colour(2, 1));
    EXPECT_EQ(Px32(w, 5, 6), 0u);  // clipped
    EXPECT_EQ(Px32(w, 4, 7), 0u);
    EXPECT_EQ(w->clipright, 16);   // the window's clip is put back
    const JW_Rect far = {100, 100, 120, 120};
    BrushDrawClipped(&b, &world, 5, 9, &out, &far);
    EXPECT_EQ(out.left, -1);
    EXPECT_EQ(out.bottom, -1);
    // An invalid brush draws nothing.
    std::memset(w->pixels, 0, size_t(w->pitch) * 12);
    b.valid = 0;
    BrushDraw(&b, &world, 5, 9);
    EXPECT_EQ(Px32(w, 3, 5), 0u);
    BrushFree(&b);
  }
}

TEST_F(BrushTest, PictureBrushesBlendTheirAlpha) {
  Brush b{};
  ASSERT_EQ(BrushLoad(&b, &spec_, "face.bmp", 0, 0, 0, 0), 0);
  WINDOW *w = Window(8, 8, 32);
  JW_GraphicsWorld world{};
  world.window = w;
  BrushDrawAt(&b, &world, 0, 0);
  EXPECT_EQ(Px32(w, 0, 0) & 0xFFFFFF, 0u);  // the mask's corner
  EXPECT_EQ(Px32(w, 2, 2) & 0xFFFFFF, 0x336699u);
  BrushFree(&b);
}

TEST_F(BrushTest, ScaledDrawsHandOverSizesAndExtents) {
  InstallRecorder();
  Brush b{};
  ASSERT_EQ(BrushLoad(&b, &spec_, "button", 0, 0, 0, 0), 0);
  WINDOW *w = Window(64, 64, 32);
  JW_GraphicsWorld world{};
  world.window = w;
  JW_Rect out;
  BrushDrawScaled(&b, &world, &out, 0, 10, 20, 20, nullptr);
  EXPECT_EQ(out.left, -1);
  EXPECT_TRUE(gCalls.empty());
  struct Case {
    int w, h;
    int32_t across, down;
  };
  const Case cases[] = {{6, 5, 7 * 65536, 4 * 65536}, {12, 10, 6 * 65536 - 32768, 5 * 65536 - 32768}};
  for (const Case &c : cases) {
    gCalls.clear();
    BrushDrawScaled(&b, &world, &out, c.w, c.h, 20, 20, nullptr);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].op, "drawquad");  // 8-bit with a 32-bit CLUT on a 32-bit window
    const int left = 20 - 3 * c.w / 6, top = 20 - 4 * c.h / 5;
    EXPECT_EQ(out.left, left);
    EXPECT_EQ(out.right, left + c.w);
    EXPECT_EQ(gCalls[0].source[2], c.across);
    EXPECT_EQ(gCalls[0].source[5], c.down);
    EXPECT_EQ(gCalls[0].points[0], left);
    EXPECT_EQ(gCalls[0].points[5], top + c.h);
  }
  // A global alpha below 255 goes through a shape of its own; 255 does not.
  b.globalAlpha = 1;
  b.alpha = 128;
  gCalls.clear();
  BrushDrawScaled(&b, &world, &out, 12, 10, 20, 20, nullptr);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].op, "drawstretched");
  EXPECT_EQ(gCalls[1].op, "blendfadedcentered");
  EXPECT_EQ(gCalls[1].level, 128);
  b.alpha = 255;
  gCalls.clear();
  BrushDrawScaled(&b, &world, &out, 12, 10, 20, 20, nullptr);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].op, "drawquad");
  // On an 8-bit window the masked stretch draws.
  WINDOW *w8 = Window(64, 64, 8);
  world.window = w8;
  gCalls.clear();
  BrushDrawScaled(&b, &world, &out, 12, 10, 20, 20, nullptr);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].op, "drawscaled");
  EXPECT_EQ(gCalls[0].w, 12);
  BrushFree(&b);
}

TEST_F(BrushTest, OccludedDrawsHideWhatLiesBehindTheScene) {
  InstallRecorder();
  // The scaled draw into the scratch: copy the brush 1:1 so the result is known.
  GFX_scaled.drawquad = [](const SHAPE *s, const int32_t *, const int32_t *points) -> int {
    gCalls.push_back({"drawquad", s, points[0], points[1], 0, 0, 0, {}, {}});
    return SHAPE_blend(s, points[0], points[1]);
  };
  BrushInitScratch();
  ASSERT_NE(gScratchShape32, nullptr);
  DrawBehindTheScene();
  BrushFreeScratch();
}

TEST_F(BrushTest, EightBitScratchWhenTheHardwareViewSavesMemory) {
  REGSTORE_UseFile((root_ / "registry.txt").string());
  ASSERT_EQ(WriteRegPref(kRegObjectDetail, 0), 0);
  gHardware3DMode = 1;
  gDisplayKind = 4;
  BrushInitScratch();
  gHardware3DMode = 0;
  gDisplayKind = 0;
  REGSTORE_UseFile("");
  ASSERT_EQ(gScratchShape32, nullptr);
  ASSERT_NE(gScratchShape8, nullptr);
  EXPECT_EQ(gScratchShape8->width, 600);  // three quarters of the 800-wide mode
  EXPECT_EQ(gScratchShape8->height, 600);
  // A 1:1 stand-in for the opaque stretch into the scratch.
  InstallRecorder();
  GFX_scaled.blitscaled = [](const SHAPE *s, int x, int y, int, int) -> int { return SHAPE_blit(s, x, y); };
  DrawBehindTheScene();
  // The scratch's own colour table is back after the stamp.
  EXPECT_EQ(SHAPE_clut(gScratchShape8->shape)->type(), SHAPE_CLUT_8888);
  BrushFreeScratch();
}

TEST_F(BrushTest, StampedDrawStretchesAPaddedIntermediate) {
  InstallRecorder();
  BrushInitScratch();
  Brush b{};
  ASSERT_EQ(BrushLoad(&b, &spec_, "button", 0, 0, 0, 0), 0);
  WINDOW *w = Window(96, 96, 32);
  WINDOW *depth = Window(96, 96, 16);
  JW_GraphicsWorld world{};
  world.window = w;
  JW_Rect out;
  // Anchor (3, 4) padded to (32, 32); the intermediate is 64 x 64; half size.
  BrushDrawScaledOccludedStamp(&b, &world, &out, 40, 40, depth, 500, nullptr, 0x8000, 0);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].op, "drawscaled");
  EXPECT_EQ(gCalls[0].w, 32);
  EXPECT_EQ(gCalls[0].h, 32);
  const SHAPE *im = gCalls[0].shape;
  EXPECT_EQ(im->width(), 64);
  EXPECT_EQ(im->anchorx(), 32);
  EXPECT_EQ(im->data()[28 * 64 + 29], 255);  // the brush's transparent corner at (29, 28)
  EXPECT_EQ(im->data()[28 * 64 + 30], 2);
  EXPECT_EQ(out.left, 40 - 16);
  EXPECT_EQ(out.right, 40 - 16 + 31);
  BrushFree(&b);
  BrushFreeScratch();
}

TEST_F(BrushTest, PackedFramesUnpackIntoTheGolferCache) {
  Write("frames.fsh", FramesFile(ShapeLayout::kPaired, {[] {
                                   ShapeImageSpec f = SampleFrame8(6, 5, 1);
                                   f.packMethod = 0x10;
                                   return f;
                                 }()},
                                 ClutChunk(42, SamplePalette())));
  ShapeFile file;
  ASSERT_EQ(file.Load(&spec_, "frames", 0), 0);
  Brush b{};
  ASSERT_EQ(file.GetFrameBrush(1, &b), 0);
  WINDOW *w = Window(16, 16, 32);
  JW_GraphicsWorld world{};
  world.window = w;
  for (uint32_t room : {16u, 4096u}) {
    SCOPED_TRACE(room);
    gGolferCache = JW_MemNewHandle(room, 0);
    std::memset(w->pixels, 0, size_t(w->pitch) * 16);
    BrushDrawAt(&b, &world, 0, 0);
    // A frame larger than the cache is not drawn; one that fits is.
    EXPECT_EQ(Px32(w, 1, 0), room > 16 ? Colour(1, 0) : 0u);
    EXPECT_EQ(b.imageHandle, 0u);  // the cache stays the game's
    EXPECT_EQ(b.packed, kBrushPacked);
    JW_MemDisposeHandle(gGolferCache);
    gGolferCache = 0;
  }
}

TEST_F(BrushTest, DepthRoutinesVisitOnlyBothClips) {
  WINDOW *mask = Window(8, 4, 8);
  WINDOW *image = Window(8, 4, 32);
  WINDOW *depth = Window(8, 4, 16);
  std::memset(mask->pixels, 7, size_t(mask->pitch) * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint16_t d = uint16_t(x * 100);
      std::memcpy(depth->pixels + depth->pitch * y + 2 * x, &d, 2);
      const uint32_t p = 0x80000000u | uint32_t(x);
      std::memcpy(image->pixels + image->pitch * y + 4 * x, &p, 4);
    }
  WINDOW_clip(depth, 0, 0, 6, 4);
  const JW_Rect all = {0, 0, 8, 4};
  JW_MaskBehindDepth8(mask, all, depth, all, 350, 255);
  EXPECT_EQ(mask->pixels[3], 255);  // depth 300
  EXPECT_EQ(mask->pixels[4], 7);    // 400
  JW_CutBehindDepth32(image, {2, 0, 8, 4}, depth, all, 150);  // shifted by two columns
  EXPECT_EQ(Px32(image, 2, 0), 0u);  // depth 0 at column 0
  EXPECT_EQ(Px32(image, 4, 0), 0x80000004u);
  JW_StampDepth32(image, all, depth, all, 9);
  EXPECT_EQ(Px16(depth, 5, 1), 9);
  EXPECT_EQ(Px16(depth, 2, 1), 200);  // its pixel was cut
  EXPECT_EQ(Px16(depth, 7, 1), 700);  // outside the depth clip
}

// The sample art the data tool writes loads back and draws.
TEST_F(BrushTest, SampleArtLoadsAndDraws) {
  PLAT_FilesSetRoots({});
  JW_FileSpec menus{};
  ASSERT_EQ(JW_GetAppFolderSpec(&menus), 0);
  JW_AppendFolder(&menus, "|DATA|MENUS");
  ShapeFile f;
  for (const char *name : {"sample", "lead", "plain", "packfile"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(f.Load(&menus, name, 0), 0);
    Brush b{};
    for (uint32_t k = 1; k <= f.frameCount; ++k) EXPECT_EQ(f.GetFrameShape(k, &b, 0, 0), 0);
    BrushFree(&b);
  }
  ASSERT_EQ(f.Load(&menus, "sample", 0), 0);
  Brush b{};
  ASSERT_EQ(f.GetFrameBrush(2, &b), 0);  // the packed frame, drawn from the file's data
  WINDOW *w = Window(20, 10, 32);
  JW_GraphicsWorld world{};
  world.window = w;
  BrushDrawAt(&b, &world, 0, 0);
  EXPECT_EQ(Px32(w, 1, 0), SamplePaletteEntry(41));
  EXPECT_EQ(Px32(w, 2, 1), SamplePaletteEntry(45));
  ASSERT_EQ(f.GetFrameBrush(1, &b), 0);  // plain, transparent, "!pal" chained in place
  std::memset(w->pixels, 0, size_t(w->pitch) * 10);
  BrushDrawAt(&b, &world, 0, 0);
  EXPECT_EQ(Px32(w, 0, 0), 0u);
  EXPECT_EQ(Px32(w, 1, 0), Colour(1, 0));
  EXPECT_EQ(Px32(w, 5, 4), Colour(5, 4));
  // A picture loads as a one-frame shape file.
  ASSERT_EQ(f.Load(&menus, "portrait.bmp", 0), 0);
  EXPECT_EQ(f.frameCount, 1u);
  ASSERT_EQ(f.GetFrameBrush(1, &b), 0);
  EXPECT_EQ(b.depth, 32);
  EXPECT_EQ(b.width, 21);
  EXPECT_EQ(b.height, 15);
  for (const char *name : {"portrait.bmp", "portrait16.bmp", "portraitos2.bmp", "portraittop.bmp",
                           "portrait32.bmp", "portrait8.bmp", "button", "buttonpk"}) {
    SCOPED_TRACE(name);
    Brush p{};
    ASSERT_EQ(BrushLoad(&p, &menus, name, 0, 0, 0, 0), 0);
    ASSERT_EQ(BrushLock(&p), 0);
    if (std::string(name).find("bmp") != std::string::npos && std::string(name) != "portrait8.bmp") {
      uint32_t px;
      std::memcpy(&px, p.image->data() + 4 * (21 * 7 + 10), 4);  // the middle: opaque in the mask
      const uint32_t want = SamplePictureColour(10, 7);
      EXPECT_NEAR(int(px & 0xFF), int(want & 0xFF), 8);
      EXPECT_NEAR(int((px >> 16) & 0xFF), int((want >> 16) & 0xFF), 8);
      EXPECT_EQ(px >> 24, 255u);
    }
    BrushUnlock(&p);
    BrushFree(&p);
  }
}

// Brushes drawn into a page of the started software renderer, read back
// through the renderer.
TEST_F(BrushTest, DrawsIntoARendererPage) {
  if (!DROVAKDRIVER_set("!plainpixz.so")) GTEST_SKIP() << "no renderer module in the program folder";
  DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
  ASSERT_TRUE(DROVAK.init());
  ASSERT_TRUE(DROVAK.setvideomode(1, 2, DROVAK_DEPTH_16));
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.clearwindow();
  Brush b{};
  ASSERT_EQ(BrushLoad(&b, &spec_, "button", 0, 0, 0, 0), 0);
  WINDOW_hidden();
  BrushDraw(&b, nullptr, 10 + 3, 20 + 4);  // top-left at (10, 20)
  JW_Rect out;
  const JW_Rect clip = {0, 0, 12, 480};
  BrushDrawClipped(&b, nullptr, 30 + 3, 20 + 4, &out, &clip);  // wholly left of x 12: nothing
  EXPECT_EQ(out.left, -1);
  WINDOW_unset();
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  std::vector<uint16_t> px(6 * 5);
  DROVAK.readrect(10, 20, 6, 5, px.data());
  EXPECT_EQ(px[0], 0);  // the transparent pixel
  for (int i : {1, 7, 29}) EXPECT_EQ(px[size_t(i)], argbto565(Colour(i % 6, i / 6))) << i;
  std::vector<uint16_t> after(6 * 5);
  DROVAK.readrect(30, 20, 6, 5, after.data());
  EXPECT_EQ(after, std::vector<uint16_t>(30, 0));
  BrushFree(&b);
  DROVAK.restore();
  DROVAKDRIVER_set(nullptr);
}

}  // namespace
}  // namespace shapes_test

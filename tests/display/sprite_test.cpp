#include <gtest/gtest.h>

#include "display_test_util.h"
#include "gfx/jw/jw_sprite.h"
#include "gfx/shapes/shape_file.h"
#include "sys/jw/jw_mem.h"

namespace {

using dtest::kPage;

class Sprite : public dtest::WithArt {
 protected:
  void SetUp() override {
    dtest::WithArt::SetUp();
    // The aim cursor: four frames of 25 x 25 anchored at 12, 12.
    ASSERT_EQ(JW_LoadShapeFile(&gInterfaceArtSpec[1], "mouseaim.fsh", &shapes_), 0);
    gGolferCache = JW_MemNewHandle(64 * 1024, 0);
  }
  void TearDown() override {
    JW_MemDisposeHandle(gGolferCache);
    gGolferCache = 0;
    JW_UnloadShapeFile(&shapes_);
    dtest::WithArt::TearDown();
  }
  ShapeFile shapes_;
};

TEST_F(Sprite, DrawsTheFrameAtItsAnchor) {
  struct JW_Sprite s;
  ASSERT_EQ(JW_Sprite(&gPageWorlds[gWorkPage], &shapes_, 2, &s, 0x10000, 100, 100, nullptr, 0, 7, 9, 0), 0);
  EXPECT_EQ(s.frame, 2);
  EXPECT_EQ(s.decoded, 1);
  int32_t count = 0, time = 0;
  JW_GetSpriteFrameCount(&s, &count);
  JW_GetSpriteFrameTime(&s, &time);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(time, 4369066);  // 66.67 ms at 15 frames a second
  JW_Rect r;
  EXPECT_EQ(JW_DrawSpriteScaled(&s, &r, nullptr), 0);  // natural size: the plain draw
  EXPECT_EQ(r.left, 88);
  EXPECT_EQ(r.top, 88);
  EXPECT_EQ(r.right, 113);
  EXPECT_EQ(r.bottom, 113);
  EXPECT_EQ(WithArt::PagePixel(100, 90), 0x0000);  // the cross hair
  EXPECT_GT(WithArt::PageDifferences(), 0);

  // An owned copy of another frame for the caller.
  Brush copy{};
  EXPECT_EQ(JW_DecodeSpriteFrame(&s, 3, &copy, 0), 0);
  EXPECT_NE(copy.imageHandle, 0u);
  EXPECT_EQ(copy.width, 25);
  BrushFree(&copy);
  // Without decoding only the frame number moves.
  EXPECT_EQ(JW_SetSpriteFrame(&s, 4, 0), 0);
  EXPECT_EQ(s.frame, 4);
  EXPECT_EQ(s.decoded, 0);
  EXPECT_EQ(JW_SetSpriteFrame(&s, 0, 1), kShapeFileNoFrame);  // frames count from 1
  EXPECT_EQ(s.frame, 4);
}

// Width rounded, height truncated; a depth window always takes the scaled
// (occluded) path; a draw below 2 x 2 or beyond the unpack cache is skipped
// and keeps the last rectangle.
TEST_F(Sprite, ScaledDraws) {
  struct Case {
    int32_t scale;
    bool depth;
    uint32_t cache;
    int32_t width, height;  // of the drawn rectangle; 0 = nothing drawn
  };
  const Case cases[] = {
      {0x8000, false, 64 * 1024, 13, 12},  // 25 x 25 at one half
      {0x10000, true, 64 * 1024, 24, 24},  // the occluded draws keep their last column and row
      {0x0800, false, 64 * 1024, 0, 0},    // 1 x 0
      {0x8000, false, 13 * 12 + 1055, 0, 0},
      {0x8000, false, 13 * 12 + 1056, 13, 12},
  };
  for (const Case &c : cases) {
    JW_MemDisposeHandle(gGolferCache);
    gGolferCache = JW_MemNewHandle(c.cache, 0);
    struct JW_Sprite s;
    ASSERT_EQ(JW_Sprite(&gPageWorlds[gWorkPage], &shapes_, 1, &s, c.scale, 200, 200,
                        c.depth ? gPageWorlds[gWorkPage].depthWindow : nullptr, 100, 0, 0, 0),
              0);
    s.lastRect = {1, 2, 3, 4};
    JW_Rect out = {};
    EXPECT_EQ(JW_DrawSpriteScaled(&s, &out, nullptr), 0);
    if (c.width == 0) {
      EXPECT_EQ(s.lastRect.left, 1) << c.scale;
      EXPECT_EQ(s.lastRect.bottom, 4) << c.scale;
    } else {
      EXPECT_EQ(s.lastRect.right - s.lastRect.left, c.width) << c.scale;
      EXPECT_EQ(s.lastRect.bottom - s.lastRect.top, c.height) << c.scale;
      EXPECT_EQ(out.right, s.lastRect.right);
    }
  }
}

TEST_F(Sprite, MissingShapeFileDrawsNothing) {
  ShapeFile missing;
  EXPECT_NE(JW_LoadShapeFile(&gInterfaceArtSpec[1], "nosuch.fsh", &missing), 0);
  struct JW_Sprite s;
  EXPECT_NE(JW_Sprite(&gPageWorlds[gWorkPage], &missing, 1, &s, 0x8000, 50, 50, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(s.decoded, 0);
  EXPECT_EQ(JW_DrawSprite(&s, nullptr), kSpriteNoFrame);
  EXPECT_EQ(JW_DrawSpriteScaled(&s, nullptr, nullptr), 0);  // 0 x 0: skipped
  s.scale = 0x10000;
  EXPECT_EQ(JW_DrawSpriteScaled(&s, nullptr, nullptr), kSpriteNoFrame);
  EXPECT_EQ(WithArt::PageDifferences(), 0);
}

}  // namespace

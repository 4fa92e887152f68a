// The hardware scene's objects and actors: which objects stand shown and
// where the actors give up as off the picture.
#include <gtest/gtest.h>

#include "scene/hw_frame.h"
#include "scene/hw_objects.h"

namespace {

TEST(HwObjects, GalleriesHideNearTheBallAndInTheDetailCircle) {
  gHwFrame.ballCell[0] = 100, gHwFrame.ballCell[1] = 200;
  struct Case {
    uint32_t type;
    int32_t x, z;
    bool circle;
    bool shown;
  };
  const Case cases[] = {
      {20, 130, 200, false, false},  // 30 cells: 900, hidden
      {20, 131, 200, false, true},   // 31 cells
      {16, 118, 224, false, false},  // 18^2 + 24^2 = 900
      {31, 100, 169, false, true},
      {20, 131, 200, true, false},   // inside the detail circle
      {15, 100, 200, true, true},    // not a gallery: always shown
      {32, 100, 200, true, true},
      {0x114, 100, 200, false, false},  // the low byte is the type
  };
  for (const Case &c : cases) {
    bool (*inside)(int32_t, int32_t) = [](int32_t, int32_t) { return true; };
    gInSceneDetailCircle = c.circle ? inside : nullptr;
    EXPECT_EQ(IsObjectShown(c.type, c.x, c.z), c.shown) << c.type << " at " << c.x << "," << c.z;
  }
  gInSceneDetailCircle = nullptr;
}

TEST(HwObjects, FarOffMeansFourHundredPixelsBeyondThePicture) {
  gHwScene.rectF[0] = 100, gHwScene.rectF[1] = 700, gHwScene.rectF[2] = 50, gHwScene.rectF[3] = 550;
  struct Case {
    float x, y;
    bool far;
  };
  // Left and top are measured from -400 itself, not from the rectangle.
  const Case cases[] = {{-400.0f, 0.0f, false}, {-400.5f, 0.0f, true}, {0.0f, -401.0f, true},
                        {1100.0f, 0.0f, false}, {1100.5f, 0.0f, true}, {0.0f, 950.0f, false},
                        {0.0f, 951.0f, true},   {-350.0f, -350.0f, false}};
  for (const Case &c : cases) EXPECT_EQ(IsPointFarOffRect(c.x, c.y), c.far) << c.x << "," << c.y;
}

}  // namespace

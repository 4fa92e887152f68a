// The loading picture: a brush of the menus folder drawn across the screen.
#include "app/display_setup.h"
#include "gfx/shapes/brush.h"
#include "sys/datafolders.h"

// Loads the named brush, draws it pixel for pixel when it already matches the screen size and
// stretched to fit otherwise, then frees it; false means the load failed and nothing was drawn.
bool DrawShapeFilePicture(const char *fileName, JW_GraphicsWorld *world) {
  Brush brush;
  BrushClear(&brush);
  if (BrushLoad(&brush, &gMenusSpec, fileName, 0, 0, 0, 0) != kBrushOk) return false;
  if (brush.width == gScreenWidth && brush.height == gScreenHeight) {
    BrushDrawAt(&brush, world, 0, 0);
  } else {
    JW_Rect drawn;
    const int savedX = brush.anchorX, savedY = brush.anchorY;
    // The anchor is zeroed for this draw alone, so it cannot shift the stretched picture away from
    // the screen's corner.
    brush.anchorX = brush.anchorY = 0;
    BrushDrawScaled(&brush, world, &drawn, gScreenWidth, gScreenHeight, 0, 0, &gScreenRect);
    brush.anchorX = savedX, brush.anchorY = savedY;
  }
  BrushFree(&brush);
  return true;
}

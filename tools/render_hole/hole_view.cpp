#include "hole_view.h"

#include <algorithm>

#include "course/hole_files.h"
#include "course/terrain.h"
#include "gfx/cora/window.h"
#include "gfx/cora/gfx_report.h"
#include "scene/hw_frame.h"
#include "scene/view.h"
#include "sys/jw/jw_mem.h"

namespace render_hole {

bool TeePoint(int tee, float &x, float &y) {
  if (gHoleHeader == 0 || tee < 0 || tee > 3) return false;
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  const int32_t cell = header ? header->tees[tee] : -1;
  JW_MemUnlockHandle(gHoleHeader);
  if (cell < 0 || gGridWidth <= 0 || cell >= gGridWidth * gGridDepth) return false;
  Vec3 p;
  CellToWorld(cell % gGridWidth, cell / gGridWidth, p);
  x = p.x, y = p.y;
  return true;
}

bool DrawHoleView(uint32_t heading, Picture &out, Picture *depth, std::string &error) {
  float tx = 0, ty = 0;
  if (!TeePoint(0, tx, ty)) {
    error = "the hole has no first tee";
    return false;
  }
  const int32_t w = gScreenWidth, h = gScreenHeight;
  WINDOW *colour = WINDOW_make(w, h, 16, GFX_defaultblockflags());
  WINDOW *depthWindow = WINDOW_make(w, h, 16, GFX_defaultblockflags());
  if (!colour || !depthWindow) {
    if (colour) WINDOW_destroy(colour);
    if (depthWindow) WINDOW_destroy(depthWindow);
    error = "no memory for the picture";
    return false;
  }
  JW_GraphicsWorld page{};
  page.window = colour;
  page.depthWindow = depthWindow;
  page.bounds = gScreenRect;

  ViewProjection &view = gMainView;
  // The full-width view of field-of-view mode 0, walked at all four levels.
  view.SetViewport(gScreenRect, nullptr, 0, 0);
  view.SetHeading(heading);
  view.focusX = tx, view.focusY = ty;
  view.baseHeight = TerrainHeightAt(tx, ty);
  view.UpdateTransform();
  RenderSceneHardware(&view, &page, &page, gScreenRect, 0, 0, 0, 2);

  const auto copy = [&](const WINDOW *win, Picture &p) {
    p.width = w, p.height = h;
    p.pixels.resize(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
      std::copy_n(reinterpret_cast<const uint16_t *>(win->pixels + size_t(y) * win->pitch), w,
                  p.pixels.begin() + ptrdiff_t(y) * w);
  };
  copy(colour, out);
  if (depth) copy(depthWindow, *depth);
  WINDOW_destroy(colour);
  WINDOW_destroy(depthWindow);
  return true;
}

}  // namespace render_hole

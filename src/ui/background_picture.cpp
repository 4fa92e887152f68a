/*
 * Draws a named picture at the top left of the background and work pages, choosing the decoder by
 * file extension. One path loads the whole file and unpacks it to a frame, the other goes through
 * a brush, and both release what they loaded before returning. The screen rectangle is then marked
 * dirty.
 */
#include "ui/background_picture.h"

#include <cstring>
#include <strings.h>

#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/movie/mad.h"
#include "gfx/movie/video_presenter.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_file.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "sys/cora/cora_misc.h"

namespace {

// Only the last dot counts, case is ignored, and a name without a dot matches nothing.
bool HasExtension(const char *name, const char *extension) {
  const char *dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot, extension) == 0;
}

// Both pages get the picture, the background page first.
template <typename Draw>
void IntoBothPages(Draw draw) {
  // A page number outside 0 to 2, or a page without a window, is skipped silently.
  for (int32_t page : {gBackgroundPage, gWorkPage})
    if (page >= 0 && page < 3 && gPageWorlds[page].window) draw(gPageWorlds[page]);
}

bool DrawDctPicture(JW_FileSpec *archive, const char *name) {
  const JW_Handle file = LoadWholeFile(archive, name, 0);
  if (!file) return false;
  bool drawn = false;
  const auto *data = static_cast<const uint8_t *>(JW_MemLockHandle(file));
  const uint32_t size = JW_MemGetHandleSize(file);
  if (data && size >= kDctHeaderSize) {
    // Read as signed 16-bit, so 0x8000 and above turn negative and fail the test below.
    const int32_t width = static_cast<int16_t>(getlittleendian(data + 12, 2));
    const int32_t height = static_cast<int16_t>(getlittleendian(data + 14, 2));
    uint32_t *frame = UnpackDctChunk(data, size);
    if (frame && width > 0 && height > 0) {
      IntoBothPages([&](JW_GraphicsWorld &world) {
        WINDOW_set(world.window);
        // One page drawn successfully is enough to report success.
        if (FrameToDisplay(0, 0, frame, width, height, 0) == 0) drawn = true;
        WINDOW_unset();
      });
    }
    // Outside the size test, so a frame with unusable dimensions is released too.
    if (frame) JW_MemFreePtr(frame);
  }
  JW_MemUnlockHandle(file);
  JW_MemDisposeHandle(file);
  return drawn;
}

bool DrawBrushPicture(JW_FileSpec *archive, const char *name) {
  Brush brush;
  BrushClear(&brush);
  if (BrushLoad(&brush, archive, name, 0, 0, 0, 0) != kBrushOk) return false;
  IntoBothPages([&](JW_GraphicsWorld &world) { BrushDrawAt(&brush, &world, 0, 0); });
  BrushFree(&brush);
  // Reports that the brush loaded, even if neither page could take it.
  return true;
}

}  // namespace

int DrawBackgroundPicture(JW_FileSpec *archive, const char *name) {
  if (!name || !*name) return 0;
  bool drawn = false;
  if (HasExtension(name, ".uv"))
    drawn = false;  // a picture format this game does not decode
  else if (HasExtension(name, ".dct"))
    drawn = DrawDctPicture(archive, name);
  else
    drawn = DrawBrushPicture(archive, name);
  // Reached after a failed load as well; only a null or empty name returns before it.
  JW_AddDirtyRect(&gScreenRect);
  return drawn ? 1 : 0;
}

int DrawMenuPicture(const char *name) { return DrawBackgroundPicture(&gMenusSpec, name); }

/*
 * Turns elapsed ticks into a frame number and keeps one sprite drawn on its target world. A
 * constructor passes a shape file through Setup, and Start or Restart fixes startTick. From then
 * on Redraw erases the old image, and Update derives counter from the time since the start, picks
 * a frame by mode and hands it to DrawFrame. DrawFrame decodes through the one-frame cache in
 * brush and leaves the touched area in rect, which the next Erase consumes and nulls. Path sprites
 * also save the pixels below before drawing and restore them on erase, with savePending telling
 * which step is due.
 */
#include "gfx/jw/shell_anim.h"

#include <algorithm>

#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/shapes/shape_file.h"
#include "sys/appstate.h"
#include "sys/frame_due.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"

namespace {

bool IsNullRect(const JW_Rect &r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }

// Copies the world's picture into the window so that (left, top) of the
// world lands on the window's origin; the window clips the copy.
void GrabInto(WINDOW *window, JW_GraphicsWorld *world, int left, int top) {
  if (!window || !world || !world->window) return;
  WINDOW_set(window);
  // A memory window's shape can serve as a blit source, so it is drawn shifted by the negative
  // offset: with left 40 and top 30 the world's pixel (40, 30) lands on (0, 0).
  if (world->window->shape && world->window->drovakid == WINDOW_MEMORY) {
    SHAPE_blit(world->window->shape, -left, -top);
  } else {
    // SHAPE_grab reads from the current window, so the world's window has to become current. The
    // first set is undone beforehand to keep sets and unsets paired with the shared unset below.
    WINDOW_unset();
    WINDOW_set(world->window);
    SHAPE_grab(window->shape, left, top);
  }
  WINDOW_unset();
}

void PutBack(WINDOW *window, JW_GraphicsWorld *world, int left, int top) {
  if (!window || !world || !world->window) return;
  WINDOW_set(world->window);
  SHAPE_blit(window->shape, left, top);
  WINDOW_unset();
}

}  // namespace

JW_FileSpec *ArtFolderSpec() {
  return &gInterfaceArtSpec[std::clamp<int32_t>(gDisplayModeIndex, 0, kInterfaceArtModes - 1)];
}

// ---- construction ----------------------------------------------------------------

ShellAnim::ShellAnim(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame,
                     uint32_t flags) {
  LoadFrom(name, ArtFolderSpec(), x, y, mode, rate, fixedFrame, flags);
}

ShellAnim::ShellAnim(const char *name, JW_FileSpec *folder, int32_t x, int32_t y, int32_t mode, int32_t rate,
                     int32_t fixedFrame, uint32_t flags) {
  LoadFrom(name, folder, x, y, mode, rate, fixedFrame, flags);
}

ShellAnim::ShellAnim(ShapeFile *shared, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame,
                     uint32_t flags) {
  // The ownership bit is masked out so that a caller's flags cannot make the destructor delete a
  // shape file that others still use.
  Setup(shared, x, y, mode, rate, fixedFrame, flags & ~kAnimOwnsShapes);
}

void ShellAnim::LoadFrom(const char *name, JW_FileSpec *folder, int32_t ax, int32_t ay, int32_t amode,
                         int32_t arate, int32_t afixed, uint32_t aflags) {
  auto *loaded = new ShapeFile;
  // On a failed load the sprite keeps its field defaults, with no shapes, no frames and no fixed
  // frame, so Update draws nothing even after Start.
  if (loaded->Load(folder, name, 0) != kShapeFileOk) {
    delete loaded;
    return;
  }
  Setup(loaded, ax, ay, amode, arate, afixed, aflags);
  // Set only after Setup, which overwrites flags as a whole.
  flags |= kAnimOwnsShapes;
}

void ShellAnim::Setup(ShapeFile *s, int32_t ax, int32_t ay, int32_t amode, int32_t arate, int32_t afixed,
                      uint32_t aflags) {
  shapes = s;
  frameCount = s ? int32_t(s->frameCount) : 0;
  x = ax;
  y = ay;
  mode = amode;
  rate = arate;
  fixedFrame = afixed;
  flags = aflags;
  drawWidth = drawHeight = 0;
  rect = gNullRect;
  fadeOn = fadeLevel = fadeCycle = 0;
  reserved[0] = reserved[1] = 0;
  DropSaves();
}

ShellAnim::~ShellAnim() {
  if (decodedFrame != -1) BrushFree(&brush);
  if (flags & kAnimOwnsShapes) delete shapes;
  DropSaves();
}

// May be called repeatedly. savedInto_ only borrows one of the two windows, so it is cleared with
// them and cannot dangle.
void ShellAnim::DropSaves() {
  for (WINDOW **w : {&smallSave, &largeSave}) {
    if (*w) WINDOW_destroy(*w);
    *w = nullptr;
  }
  savedInto_ = nullptr;
}

void ShellAnim::Notify(int32_t argument) {
  if (owner) owner(ownerWord, &rect, argument);
}

void ShellAnim::SetOwner(OwnerCallback callback, uintptr_t word) {
  owner = callback;
  ownerWord = word;
}

// ---- playing -----------------------------------------------------------------------

void ShellAnim::Start() {
  if ((flags & (kAnimPlaying | kAnimPaused | kAnimFrozen)) == kAnimPlaying) return;
  if (flags & kAnimPaused) {
    // Moves the start forward by the length of the pause, so the elapsed time goes on where it
    // stopped. Started at 1000, last updated at 1400 and resumed at 2000, the start becomes 1600
    // and 400 ticks have again passed.
    startTick += gFrameTick - lastTick;
    flags &= ~kAnimPaused;
  } else {
    startTick = gFrameTick;
  }
  lastTick = startTick;
  flags = (flags & ~kAnimFrozen) | kAnimPlaying;
  // A count of -1 differs from the one the clock gives now, so the next NeedsRedraw asks for a
  // draw at once.
  counter = -1;
}

void ShellAnim::Restart() {
  if ((flags & (kAnimPlaying | kAnimPaused | kAnimFrozen)) == kAnimPlaying) return;
  // Unlike Start, this drops a pause instead of making up for it: the animation begins again at
  // its first frame.
  startTick = lastTick = gFrameTick;
  counter = -1;
  flags = (flags & ~(kAnimFrozen | kAnimPaused)) | kAnimPlaying;
}

void ShellAnim::Pause() {
  // kAnimPlaying stays set during a pause, so the sprite can still be drawn and erased, and Start
  // can tell a resume from a fresh start.
  if (flags & kAnimPlaying) flags |= kAnimPaused;
}

void ShellAnim::Stop(int32_t erase) {
  if (!(flags & kAnimPlaying)) return;
  // Erase does nothing once kAnimPlaying is clear, so it has to run before the flags change.
  if (erase) Erase();
  flags &= ~(kAnimPlaying | kAnimPaused);
}

void ShellAnim::MoveTo(int32_t ax, int32_t ay) {
  x = ax;
  // A y of -1 means keep the present row, which allows purely horizontal moves. On a path
  // DrawFrame overwrites both coordinates from the point list.
  if (ay != -1) y = ay;
}

void ShellAnim::SetDrawSize(int32_t w, int32_t h) {
  drawWidth = w;
  drawHeight = h;
}

bool ShellAnim::NeedsRedraw() const {
  if ((flags & (kAnimPlaying | kAnimPaused | kAnimFrozen)) != kAnimPlaying) return false;
  if (frameCount < 2 || fixedFrame != 0) return false;
  // The count is elapsed ticks times rate over 1000, so at rate 15 it is 3 after 200 ticks. The
  // unsigned subtraction survives a wrap of the tick counter, and the 64-bit product keeps long
  // runs from overflowing.
  return int32_t(int64_t(gFrameTick - startTick) * rate / 1000) != counter;
}

int32_t ShellAnim::Redraw() {
  if (!NeedsRedraw() && !fadeOn) return 0;
  Erase();
  Update();
  return 1;
}

void ShellAnim::Update() {
  // Fading uses the same count as a ramp of 256 steps. A count of 300 is cycle 1, level 44; mode 1
  // mirrors odd cycles to 211, mode 3 then holds 255 and mode 4 holds 0.
  if (fadeOn) {
    const int32_t c = int32_t(int64_t(gFrameTick - startTick) * rate / 1000);
    counter = c;
    fadeCycle = c >> 8;
    fadeLevel = c & 0xFF;
    if (mode == 1 && (fadeCycle & 1)) fadeLevel = 255 - fadeLevel;
    if (mode == 3 && fadeCycle > 0) fadeLevel = 255;
    if (mode == 4 && fadeCycle > 0) fadeLevel = 0;
  }
  if (!(flags & kAnimPlaying)) return;
  if (fixedFrame != 0) {
    DrawFrame(fixedFrame);
    return;
  }
  if (frameCount <= 0) return;  // nothing was loaded
  if (frameCount == 1 || (flags & kAnimFrozen)) {
    DrawFrame(1);
    return;
  }
  // While paused lastTick stands still, so repeated updates compute the same count and draw the
  // same frame.
  if (!(flags & kAnimPaused)) lastTick = gFrameTick;
  const int32_t c = int32_t(int64_t(lastTick - startTick) * rate / 1000);
  // The due tick below is rounded up to the first one that yields c + 1. At rate 15 and count 3
  // that is 267 ticks after the start, because 266 would still give 3.
  counter = c;
  // The next picture is due when the count moves on.
  if (!(flags & kAnimPaused) && rate > 0)
    FrameDueAt(startTick + uint32_t((int64_t(c + 1) * 1000 + rate - 1) / rate));
  // Frames are numbered from 1, while f counts from 0. With 8 frames a count of 19 is cycle 2, f
  // 3, and so frame 4.
  const int32_t cycle = c / frameCount;
  const int32_t f = c % frameCount;
  int32_t pathCycle = 0;
  // The path wraps at its own length, independently of the frames. The test on pointCount also
  // keeps its default of -1 out of the divisions.
  if (path && pointCount > 0) {
    pointIndex = c % pointCount;
    pathCycle = c / pointCount;
  }
  switch (mode) {
    case kAnimPingPong:
      // Odd cycles run backwards from frameCount to 1, so the frames at both ends show for two
      // counts in a row.
      if (cycle & 1) {
        DrawFrame(frameCount - f);
        return;
      }
      break;
    case kAnimOnce:
      if (cycle > 0) {
        Stop(1);
        return;
      }
      break;
    case kAnimOnceHold:
      if (cycle > 0) {
        // Pausing stops NeedsRedraw from asking again. A plain Start resumes past the end and
        // holds once more; Restart plays the sequence afresh.
        Pause();
        DrawFrame(frameCount);
        return;
      }
      break;
    case kAnimOnceRest:
      if (cycle > 0) {
        Pause();
        DrawFrame(1);
        return;
      }
      break;
    case kAnimPathOnce:
      // The end of the path stops the sprite, while its frames loop meanwhile. Without a path
      // pathCycle stays 0 and this mode loops endlessly.
      if (pathCycle > 0) {
        Stop(1);
        return;
      }
      break;
    default:
      break;
  }
  DrawFrame(f + 1);
}

JW_GraphicsWorld *ShellAnim::Target() const {
  return (flags & kAnimOnDisplay) ? gCurrentDisplayWorld : &gPageWorlds[gWorkPage];
}

int16_t ShellAnim::LoadFrame(int32_t frame) {
  if (frame == decodedFrame) return 0;
  if (!shapes) return kShapeFileNoFrame;
  // The old pixels go first, and decodedFrame stays -1 until the decode succeeds, so a failure is
  // neither taken for a cached frame nor freed later.
  if (decodedFrame != -1) BrushFree(&brush);
  BrushClear(&brush);
  decodedFrame = -1;
  const int16_t status = shapes->GetFrameShape(uint32_t(frame), &brush, 8, 1);
  if (status == 0) decodedFrame = frame;
  return status;
}

void ShellAnim::DrawFrame(int32_t frame) {
  JW_GraphicsWorld *world = Target();
  if (!world || !world->window) return;
  if (LoadFrame(frame) != 0) return;
  brush.globalAlpha = fadeOn;
  brush.alpha = fadeLevel;
  int32_t dx = x, dy = y;
  if (path && pointCount > 0) {
    const JW_Point &p = path[std::clamp(pointIndex, 0, pointCount - 1)];
    x = p.x;
    y = p.y;
    int32_t left = x - brush.anchorX, top = y - brush.anchorY;
    if (zoomStart >= 0) {
      const int32_t i = pointIndex, z = zoomStart;
      // Up to the zoom start the frame is centred on the point at its own size. The test for 0
      // also keeps the divisions by z below from dividing by zero.
      if (i <= z || z == 0) {
        drawWidth = drawHeight = 0;
        left = x - (brush.width >> 1);
        top = y - (brush.height >> 1);
      } else {
        brush.globalAlpha = 0;
        const double zoom = 0.1 * (pointCount - z);
        // The size jumps up after the zoom start, then falls off as z / i. With 30 points and z
        // 10, zoom is 2: a frame 100 wide is drawn 220 wide at point 11, 100 at point 20 and 80 at
        // point 25.
        const double factor = i < z + zoom ? zoom * i / z : zoom * z / i;
        drawWidth = int32_t(brush.width * factor);
        drawHeight = int32_t(brush.height * factor);
        left = x - drawWidth / 2;
        top = y - drawHeight / 2;
      }
    }
    // The draws place the frame by its anchor: hand them the point that
    // puts its top-left corner at (left, top).
    const int32_t w = drawWidth ? drawWidth : brush.width, h = drawHeight ? drawHeight : brush.height;
    // The anchor scales with the frame: an anchor at 10 in a frame 40 wide drawn 80 wide lies 20
    // right of the left edge.
    dx = left + (brush.width ? int32_t(int64_t(brush.anchorX) * w / brush.width) : 0);
    dy = top + (brush.height ? int32_t(int64_t(brush.anchorY) * h / brush.height) : 0);
    saveLeft_ = left;
    saveTop_ = top;
    // Must precede the draw, or the sprite's own pixels would be saved as background.
    SaveUnder();
  }
  JW_Rect out = gNullRect;
  if (drawWidth != 0 || drawHeight != 0) {
    const int32_t w = drawWidth ? drawWidth : brush.width, h = drawHeight ? drawHeight : brush.height;
    BrushDrawScaled(&brush, world, &out, w, h, dx, dy, &world->bounds);
  } else {
    BrushDrawClipped(&brush, world, dx, dy, &out, &world->bounds);
  }
  flags |= kAnimDrawn;
  // Nothing showed: there is nothing to put back, so the next draw saves.
  if (path && pointCount > 0 && IsNullRect(out)) savePending = 1;
  if (!(flags & kAnimOnDisplay)) JW_AddDirtyRect(&out);
  rect = out;
}

void ShellAnim::Erase() {
  if (!(flags & kAnimPlaying) || IsNullRect(rect)) return;
  JW_GraphicsWorld *world = Target();
  if (path && pointCount > 0) {
    RestoreUnder();
  } else if (!owner) {
    if (const int16_t status = JW_CopyWorldRect(world, &rect, &gPageWorlds[gBackgroundPage], &rect))
      JW_ReportError(JW_Error(status), false);
  } else {
    // Runs before rect is nulled, because Notify hands the owner a pointer to it.
    Notify(0);
  }
  if (!(flags & kAnimOnDisplay)) JW_AddDirtyRect(&rect);
  rect = gNullRect;
}

void ShellAnim::PaintOnce() {
  if (!(flags & kAnimPlaying) || decodedFrame == -1) return;
  JW_GraphicsWorld *world = Target();
  // The background page is its own source, so a sprite drawn there skips this copy.
  if (!IsNullRect(rect) && world && world != &gPageWorlds[gBackgroundPage])
    JW_CopyWorldRect(world, &rect, &gPageWorlds[gBackgroundPage], &rect);
  // What the last save held belongs to the page as it was before.
  if (path && pointCount > 0) savePending = 1;
  DrawFrame(decodedFrame);
}

// ---- path mode ---------------------------------------------------------------------

int16_t ShellAnim::SetPath(const JW_Point *points, int32_t count, int32_t zoom) {
  if (decodedFrame != -1) BrushFree(&brush);
  BrushClear(&brush);
  decodedFrame = -1;
  // On failure the former path and save windows stay in place, since nothing of the new path has
  // been stored yet.
  if (const int16_t status = LoadFrame(1)) return status;
  DropSaves();
  // The points are borrowed, so the caller must keep them alive while the sprite uses the path.
  path = points;
  pointCount = count;
  zoomStart = zoom;
  pointIndex = 0;
  savePending = 1;
  const int depth = gScreenDepth;
  smallSave = WINDOW_make(std::max(brush.width, 1), std::max(brush.height, 1), depth, GFX_defaultblockflags());
  if (zoom >= 0 && zoom + 1 < count && zoom > 0) {
    // The largest size the zoomed part of the path reaches, so that the save
    // under the sprite always covers what it draws.
    const double z = zoom, zoomFactor = 0.1 * (count - zoom);
    double largest = 0;
    for (int32_t i = zoom + 1; i < count; ++i)
      largest = std::max(largest, i < z + zoomFactor ? zoomFactor * i / z : zoomFactor * z / i);
    // Adds five percent and 2 pixels for slack: a frame 100 wide with zoom start 10 and 30 points
    // peaks at 220 and gets a save 233 wide.
    const int w = int(1.05 * int(brush.width * largest)) + 2, h = int(1.05 * int(brush.height * largest)) + 2;
    largeSave = WINDOW_make(std::max(w, 1), std::max(h, 1), depth, GFX_defaultblockflags());
  }
  return 0;
}

void ShellAnim::SaveUnder() {
  // Only the first draw after an erase saves. A second draw on top would otherwise store the
  // sprite itself.
  if (!savePending) return;
  WINDOW *into = (zoomStart < 0 || pointIndex <= zoomStart || !largeSave) ? smallSave : largeSave;
  GrabInto(into, Target(), std::max(saveLeft_, 0), std::max(saveTop_, 0));
  savedInto_ = into;
  savePending = 0;
}

void ShellAnim::RestoreUnder() {
  if (savePending) return;
  PutBack(savedInto_, Target(), rect.left, rect.top);
  savePending = 1;
}

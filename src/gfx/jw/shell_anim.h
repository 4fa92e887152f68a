// ShellAnim: the 2-D animated sprite of the menus, the interface and the
// software cursors. It plays the frames of one shape file at a fixed rate
// measured on gFrameTick from its start, in one of six play modes, can fade
// the whole image in and out, and can run along a list of points while
// growing and shrinking. It draws into the work page (or straight onto the
// display), marks what it drew dirty, and erases itself from the background
// page, from its own save-under windows (path sprites) or by asking its
// owner to repaint. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "sys/jw/jw_file.h"

class ShapeFile;

// The interface art of the current display mode: where the cursors and the
// other named sprites are loaded from.
JW_FileSpec *ArtFolderSpec();

// Play modes.
enum : int32_t {
  kAnimPingPong = 0,
  kAnimLoop = 1,
  kAnimOnce = 2,
  kAnimOnceHold = 3,
  kAnimOnceRest = 4,
  kAnimPathOnce = 5,
};

// Flag bits.
enum : uint32_t {
  kAnimPlaying = 1u << 31,
  kAnimPaused = 1u << 30,
  kAnimOwnsShapes = 1u << 28,
  kAnimFrozen = 1u << 27,
  kAnimDrawn = 1u << 26,
  kAnimOnDisplay = 1u << 0,
};

class ShellAnim {
 public:
  // The owner's word may be a pointer (a dialog repaints under its buttons).
  using OwnerCallback = void (*)(uintptr_t word, const JW_Rect *rect, int32_t argument);

  ShellAnim(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame, uint32_t flags);
  ShellAnim(const char *name, JW_FileSpec *folder, int32_t x, int32_t y, int32_t mode, int32_t rate,
            int32_t fixedFrame, uint32_t flags);
  // Shares a loaded shape file; the sprite does not delete it.
  ShellAnim(ShapeFile *shapes, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame,
            uint32_t flags);
  virtual ~ShellAnim();
  virtual void Notify(int32_t argument);

  ShellAnim(const ShellAnim &) = delete;
  ShellAnim &operator=(const ShellAnim &) = delete;

  void Setup(ShapeFile *shapes, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame,
             uint32_t flags);

  void Start();
  void Restart();
  void Pause();
  void Stop(int32_t erase);
  void MoveTo(int32_t x, int32_t y);
  void SetDrawSize(int32_t w, int32_t h);
  void GetRect(JW_Rect *out) const { *out = rect; }
  void SetOwner(OwnerCallback callback, uintptr_t word);

  bool NeedsRedraw() const;
  int32_t Redraw();
  void Update();
  void DrawFrame(int32_t frame);
  void Erase();
  // Puts the frame drawn last into the work page at the sprite's place once,
  // without moving on: a page painted afresh shows the sprite again. What
  // lies under it is taken anew from the background page.
  void PaintOnce();

  // Path mode: the sprite runs along count points; from the zoom start on
  // it grows and shrinks. Status of decoding frame 1.
  int16_t SetPath(const JW_Point *points, int32_t count, int32_t zoomStart);
  void SaveUnder();
  void RestoreUnder();

  // The target world: the display world or the work page.
  JW_GraphicsWorld *Target() const;
  bool Playing() const { return (flags & kAnimPlaying) != 0; }
  bool Paused() const { return (flags & kAnimPaused) != 0; }

  ShapeFile *shapes = nullptr;
  int32_t x = 0, y = 0;
  int32_t drawWidth = 0, drawHeight = 0;
  JW_Rect rect = gNullRect;
  uint32_t startTick = 0, lastTick = 0;
  int32_t frameCount = 0;
  int32_t counter = -1;
  Brush brush{};
  int32_t decodedFrame = -1;
  int32_t mode = kAnimLoop;
  int32_t rate = 15;
  uint32_t flags = 0;
  int32_t fixedFrame = 0;
  OwnerCallback owner = nullptr;
  uintptr_t ownerWord = 0;
  int32_t fadeOn = 0, fadeLevel = 0, fadeCycle = 0;
  int32_t reserved[2] = {};
  const JW_Point *path = nullptr;
  int32_t pointCount = -1;
  int32_t pointIndex = 0;
  int32_t zoomStart = -1;
  int32_t savePending = 0;
  WINDOW *smallSave = nullptr;
  WINDOW *largeSave = nullptr;

 private:
  void LoadFrom(const char *name, JW_FileSpec *folder, int32_t x, int32_t y, int32_t mode, int32_t rate,
                int32_t fixedFrame, uint32_t flags);
  int16_t LoadFrame(int32_t frame);
  void DropSaves();
  WINDOW *savedInto_ = nullptr;  // the save window the last SaveUnder filled
  int32_t saveLeft_ = 0, saveTop_ = 0;  // top-left of the path draw being saved under
};

/*
 * Plays sprites that stand at a point of the course. Init binds an image file and a view,
 * UpdateScreenPosition projects the anchor, and Update turns elapsed time into frames and draws
 * onto the work page. Without 3D mode a drawn sprite must be erased before its next update, and
 * Erase restores the background through the depth window; in 3D mode Draw3D submits a billboard
 * and nothing is erased. MovingSpriteAnim adds a second clock that moves the anchor over the
 * terrain until it would leave the grid, and repeats its loop frames.
 */
#include "scene/anims/sprite_anim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "course/terrain.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/shapes/shape_file.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"

namespace {

// Given to points behind the eye as both coordinates, to put them off the screen.
constexpr float kBehindEyeScreen = 10000.0f;

// Looked up on each call because gWorkPage can change between draws.
JW_GraphicsWorld &CurrentPage() { return gPageWorlds[gWorkPage]; }

// Milliseconds between two ticks in either direction, correct across the 32-bit wrap: now 5 and
// then 0xFFFFFFFB give 10. The 64-bit step allows the most negative difference to be negated.
uint32_t AbsDiff(uint32_t now, uint32_t then) {
  const int32_t d = static_cast<int32_t>(now - then);
  return d < 0 ? uint32_t(-int64_t(d)) : uint32_t(d);
}

// Full width is what tells the main view from an inset throughout this code; a null view is not
// full width.
bool FullWidth(const ViewProjection *view) { return view && view->width == gScreenWidth; }

// Milliseconds per step as 16.16 (whole milliseconds; a step of more than
// 65,535 ms is taken as that); 0 for no steps.
uint32_t StepTime(uint32_t stepsPerSecond16) {
  if (stepsPerSecond16 == 0) return 0;
  // The constant is 1000 ms in 16.16: 10 steps a second is 655360, giving 100 ms. The cap keeps
  // the shift within 32 bits.
  return std::min<uint32_t>(65536000u / stepsPerSecond16, 0xFFFF) << 16;
}

}  // namespace

bool PointInsideGrid(float x, float y) { return TerrainIsInside(x, y); }

// ---- OverlayAnim ------------------------------------------------------------------------------

OverlayAnim::OverlayAnim() {
  sprite.frame = 1;
  sprite.lastRect = gNullRect;
  clip = gScreenRect;
}

// Inside a destructor the call cannot reach a derived override, so a class with its own FreeImages
// must release its extra images itself.
OverlayAnim::~OverlayAnim() { OverlayAnim::FreeImages(); }

JW_Error OverlayAnim::LoadImages(ShapeFile *images, const char *name) {
  // The interface art: a mounted interface archive first, else the
  // interface folder of the data set.
  JW_FileSpec ui{};
  if (const JW_Error error = JW_GetAppFolderSpec(&ui); error != 0) return error;
  if (const JW_Error error = JW_AppendFolder(&ui, gDataFolderName); error != 0) return error;
  if (const JW_Error error = JW_AppendFolder(&ui, gUiFolderName); error != 0) return error;
  return JW_LoadShapeFile(&ui, name, images);
}

void OverlayAnim::FreeImages() {
  // A borrowed bank is neither unloaded nor forgotten; its owner must keep it alive as long as
  // this sprite uses it.
  if (bank && ownsBank) JW_UnloadShapeFile(bank);
  if (ownsBank) bank = nullptr;
}

void OverlayAnim::Set3DMode(uint32_t flag) {
  in3D = flag;
  // The decoded image differs between the two drawings.
  if (bank) {
    sprite.decoded = 0;
    JW_SetSpriteFrame(&sprite, int32_t(frame), hidden ? 0 : 1);
  }
}

// The stored screen position belongs to the old view, so it is projected again at once.
void OverlayAnim::ChangeView(ViewProjection *oldView, ViewProjection *newView) {
  AnimObject::ChangeView(oldView, newView);
  UpdateScreenPosition();
}

ViewPixel *OverlayAnim::GetScreenPos(ViewPixel *out) {
  *out = {screenX, screenY};
  return out;
}

void OverlayAnim::SetScreenPos(const ViewPixel &point) {
  screenX = point.x;
  screenY = point.y;
}

void OverlayAnim::SetFrameRate(int32_t framesPerSecond16) {
  // A rate of 0 keeps the sprite on its frame; a frame time under 1 ms
  // counts as 1 ms (FrameMs).
  if (framesPerSecond16 <= 0) {
    msPerFrame = 0;
    return;
  }
  // Frame time in 16.16 milliseconds: 15 frames a second gives 66.67 ms, stored as 4369067.
  // Extremely slow rates are capped to fit 32 bits.
  const double ms = 1000.0 / (double(framesPerSecond16) / 65536.0) * 65536.0;
  msPerFrame = uint32_t(std::min<int64_t>(std::llround(ms), UINT32_MAX));
}

// Returns 0 only when there is no frame rate. Callers test for that before dividing, and the
// minimum of 1 covers rates above 1000 frames a second.
uint32_t OverlayAnim::FrameMs() const {
  if (msPerFrame == 0) return 0;
  return std::max<uint32_t>(1, msPerFrame >> 16);
}

// Even words for depths up to 350 yards, with the top bit marking the full-width view: 175 yards
// gives 0x4000 in an inset and 0xC000 in the main view. Larger is farther within each half.
uint16_t OverlayAnim::SoftwareDepthWord(float depth, bool fullWidth) {
  if (depth >= 350.0f) return 65534;
  if (depth <= 0.0f) return 32768;
  uint32_t word = uint32_t(int64_t(depth * 65536.0f) / 700) & ~1u;
  if (fullWidth) word |= 0x8000;
  return uint16_t(word);
}

void OverlayAnim::SetClipForView() {
  if (FullWidth(view) || !view) {
    clip = gScreenRect;
    return;
  }
  // The picture-in-picture window is the narrower view's own viewport.
  clip = {view->originX, view->originY, view->originX + view->width, view->originY + view->height};
}

void OverlayAnim::TargetCurrentPage(uint32_t modeWord) {
  JW_SetSpriteOptions(&sprite, &CurrentPage(), CurrentPage().depthWindow, int32_t(modeWord));
}

JW_Error OverlayAnim::Init(ShapeFile *images, int32_t scale16, ViewProjection *newView, uint16_t depthWord, float x,
                           float y, float height, int32_t) {
  view = newView;
  anchor = {x, y, height};
  behindEye = 0;
  SetClipForView();
  // Uses screenX and screenY as they stand. The caller sets them first, or has the anchor
  // projected before drawing through UpdateScreenPosition or privateView.
  const JW_Error error = JW_Sprite(&CurrentPage(), images, 1, &sprite, scale16, screenX, screenY,
                                   CurrentPage().depthWindow, depthWord, 0, spriteWord, 0);
  int32_t time = 0, count = 0;
  JW_GetSpriteFrameTime(&sprite, &time);
  JW_GetSpriteFrameCount(&sprite, &count);
  msPerFrame = uint32_t(time);
  frameCount = uint32_t(std::max(count, 0));
  // Zero means the clock has not started; the first running Update sets it.
  startTick = 0;
  drawn = 0;
  // On failure the bank, frame and initWord keep their old values, though view, anchor and timing
  // have already been replaced.
  if (error == 0) {
    bank = images;
    frame = 1;
    initWord = depthWord;
  }
  return error;
}

void OverlayAnim::UpdateScreenPosition() {
  if (!view) return;
  ViewPixel pixel{};
  depth = ViewWorldToScreen(view, anchor, pixel);
  screenXf = float(pixel.x);
  screenYf = float(pixel.y);
  // Main-view sprites go into the upper half of the depth range, inset
  // sprites into the lower half.
  const bool fullWidth = FullWidth(view);
  const int32_t mode = fullWidth ? 1 : 3;
  // Tested while depth is still the camera distance; the hardware branch below overwrites it with
  // the renderer's depth value, which Draw3D passes on.
  if (depth < 0.0f) {
    behindEye = 1;
    screenXf = screenYf = kBehindEyeScreen;
  } else {
    behindEye = 0;
  }
  if (gHardware3DMode) {
    // Half a unit nearer than the anchor, so the sprite sorts in front of what lies at its own
    // foot.
    const float distance = depth - 0.5f;
    depth = DistanceToDepth(distance, mode, &depthReciprocal);
    sprite.depth = uint16_t(DistanceToZ16(distance, mode));
  } else {
    sprite.depth = SoftwareDepthWord(depth, fullWidth);
  }
  screenX = int32_t(screenXf);
  screenY = int32_t(screenYf);
  const JW_Point point{screenX, screenY};
  JW_SetSpritePosition(&sprite, &point);
}

uint32_t OverlayAnim::IsDue(uint32_t now) {
  // A linked animation holds this one back until it has finished.
  if (linked && !linked->IsFinished()) return 0;
  if (paused || frame >= frameCount) return 0;
  const uint32_t ms = FrameMs();
  return ms != 0 && AbsDiff(now, startTick) >= ms ? 1 : 0;
}

// Applies the same conditions as IsDue, so a change to one belongs in the other. When it returns
// false the tick is left untouched.
bool OverlayAnim::NextDue(uint32_t, uint32_t *tick) {
  if (linked && !linked->IsFinished()) return false;
  if (paused || frame >= frameCount) return false;
  const uint32_t ms = FrameMs();
  if (ms == 0) return false;
  *tick = startTick + ms;
  return true;
}

uint32_t OverlayAnim::IsFinished() { return loop ? 0 : (frame >= frameCount ? 1 : 0); }

JW_Error OverlayAnim::Update(uint32_t *done, uint32_t now) {
  rect = gNullRect;
  bool advanced = false;
  if (gAnimSkipToEnd) {
    frame = frameCount;
    advanced = true;
  }
  *done = frame >= frameCount ? 1 : 0;
  // The list erases before it updates: a picture still on the page means
  // the erase was skipped.
  if (!in3D && drawn && !hidden) return 0;
  if ((paused && !drawWhilePaused) || frozen) return 0;
  uint32_t remainder = 0;
  if (!paused && frame <= frameCount) {
    uint32_t elapsed = 0;
    // The first running update only starts the clock, so the starting frame gets its full time.
    if (startTick == 0)
      startTick = now;
    else
      elapsed = AbsDiff(now, startTick);
    if (frame >= frameCount) {
      frame = frameCount;
      *done = 1;
    } else if (const uint32_t ms = FrameMs(); ms != 0) {
      // Late updates skip frames instead of slowing down: with 66 ms frames, 150 ms moves 2 frames
      // on and leaves 18 ms for the next one.
      const uint32_t n = elapsed / ms;
      remainder = elapsed % ms;
      if (n != 0) {
        // The sum is 64-bit so a long gap cannot wrap it before the clamp holds it at the last
        // frame.
        frame = uint32_t(std::clamp<uint64_t>(uint64_t(frame) + n, 1, std::max<uint32_t>(frameCount, 1)));
        advanced = true;
      }
    }
  }
  JW_Error error = JW_SetSpriteFrame(&sprite, int32_t(frame), hidden ? 0 : 1);
  const bool decoded = error == 0 && !hidden && sprite.decoded;
  // Set in the same update that reaches the last frame, whereas done was settled before the frame
  // moved on.
  if (stopAtEnd && frame >= frameCount) reachedEnd = 1;
  // Has to come before drawing, because it can change the position, depth and behindEye.
  if (privateView) UpdateScreenPosition();
  bool drew = false;
  if (decoded) {
    if (in3D) {
      error = Draw3D();
      drawn = 0;
    } else if (!behindEye) {
      error = JW_DrawSpriteScaled(&sprite, &rect, &clip);
      drew = error == 0;
      drawn = drew ? 1 : 0;
    }
  }
  // Timing keeps the remainder of the division, so frames do not drift.
  if (!paused && advanced) startTick = gAnimSkipToEnd ? now : now - remainder;
  if (drew) JW_AddDirtyRect(&rect);
  return error;
}

JW_Error OverlayAnim::Erase() {
  if (frozen || in3D || hidden) return 0;
  // Without a depth window there is nothing to mask with, so the base class erases.
  if (!sprite.depthWindow) return AnimObject::Erase();
  if (!drawn) return 0;
  // Only where the scene lies at or behind the sprite: nearer objects drawn
  // over it since stay.
  const auto *depthPixels = reinterpret_cast<const uint16_t *>(sprite.depthWindow->pixels);
  // Relies on the rectangle left by the last draw. Update resets it on entry, which is why the
  // erase must come first.
  JW_DrawImageRect16(&CurrentPage(), &gPageWorlds[gBackgroundPage], rect.left, rect.top, rect.right, rect.bottom,
                     depthPixels, sprite.depth);
  JW_AddDirtyRect(&rect);
  drawn = 0;
  return 0;
}

JW_Error OverlayAnim::Draw3D() {
  if (!billboardEnabled || behindEye || screenYf <= 0.0f) return 0;
  // The scale is 16.16: a 64-pixel brush at 32768 becomes 32 pixels wide. An empty result is not
  // drawn.
  const float scale = float(sprite.scale) / 65536.0f;
  const float width = float(sprite.brush.width) * scale, height = float(sprite.brush.height) * scale;
  if (width <= 0.0f || height <= 0.0f) return 0;
  BillboardNode node{};
  node.handler = DrawBillboardNode;
  node.file = bank;
  node.frame = int32_t(frame);
  node.image = &sprite.brush;
  node.paletteKind = PaletteKind();
  node.x = screenXf;
  node.y = screenYf;
  node.depth = depth;
  node.width = width;
  node.height = height;
  node.anchorScale = scale;
  const HardwareTextureSettings textures = HardwareTextures();
  node.format = textures.billboardFormat;
  node.paletted = textures.spritePalette;
  if (DROVAK.window) DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DrawBillboardNode(&node);
  WINDOW_unset();
  return 0;
}

void OverlayAnim::Stop() {
  // A looping sprite ignores Stop and keeps both its frame and its clock.
  if (loop) return;
  if (drawn) Erase();
  startTick = 0;
  frame = 1;
  paused = 1;
}

// Points the sprite at the page that is the work page now, with that page's depth window.
void OverlayAnim::RetargetWindow(intptr_t arg) {
  TargetCurrentPage(uint32_t(arg));
  if (privateView) UpdateScreenPosition();
}

// ---- MovingSpriteAnim ---------------------------------------------------------------------------

MovingSpriteAnim::MovingSpriteAnim() { billboardEnabled = 1; }

JW_Error MovingSpriteAnim::Start(ShapeFile *images, ViewProjection *newView, float x, float y, float height,
                                 uint32_t stepsPerSecond16, float vx, float vy, float vheight,
                                 uint32_t moveWithGround) {
  behindEye = 0;
  privateView = 1;
  startPoint = {x, y, height};
  stepsPerSecond = stepsPerSecond16;
  msPerStep = StepTime(stepsPerSecond16);
  // The velocity is a distance per step, not per second; the copy lets Rewind restore it.
  velocity = savedVelocity = {vx, vy, vheight};
  followGround = moveWithGround;
  lastStepTick = 0;
  const JW_Error error = Init(images, 0x10000, newView, 1, x, y, height, 0);
  // Replaces the file's count that Init has just stored, so it must follow Init. WrapLoop repeats
  // only while the two counts are equal.
  frameCount = loopFrames;
  return error;
}

uint32_t MovingSpriteAnim::IsInsideGrid() { return PointInsideGrid(anchor.x, anchor.y) ? 1 : 0; }

void MovingSpriteAnim::StopMoving(uint32_t *done) {
  *done = 1;
  // A step time of 0 is the stopped mark that IsDue, NextDue and Update test; Rewind works it out
  // again from stepsPerSecond.
  msPerStep = 0;
}

uint32_t MovingSpriteAnim::IsDue(uint32_t now) {
  if (!PointInsideGrid(anchor.x, anchor.y) || msPerStep == 0) return 0;
  if (lastStepTick == 0 || AbsDiff(now, lastStepTick) >= (msPerFrame >> 16)) return 1;
  return OverlayAnim::IsDue(now);
}

bool MovingSpriteAnim::NextDue(uint32_t now, uint32_t *tick) {
  if (!PointInsideGrid(anchor.x, anchor.y) || msPerStep == 0) return false;
  const uint32_t step = lastStepTick == 0 ? now : lastStepTick + (msPerFrame >> 16);
  // Reports the earlier of the move and the frame change. The signed difference keeps the
  // comparison right when the clock wraps: 980 against 1000 gives -20, so 980 is chosen.
  uint32_t frameTick = 0;
  *tick = OverlayAnim::NextDue(now, &frameTick) && static_cast<int32_t>(frameTick - step) < 0 ? frameTick : step;
  return true;
}

void MovingSpriteAnim::WrapLoop() {
  // Once frameCount is raised above loopFrames this no longer wraps, and the sprite runs on
  // through its remaining frames.
  if (frame >= frameCount && loopFrames == frameCount) frame = 1;
}

uint32_t MovingSpriteAnim::IsFinished() {
  // This query changes state: it may wrap the frame, and it sets loop, which Stop also reads.
  WrapLoop();
  if (frame <= loopFrames) {
    loop = 1;
    return 0;
  }
  loop = 0;
  return OverlayAnim::IsFinished();
}

JW_Error MovingSpriteAnim::Update(uint32_t *done, uint32_t now) {
  if (!IsInsideGrid() || msPerStep == 0) {
    StopMoving(done);
    return 0;
  }
  const uint32_t stepMs = std::max<uint32_t>(StepMs(), 1);
  // The first update counts as one whole step, so the sprite moves at once.
  const uint32_t elapsed = lastStepTick == 0 ? stepMs : AbsDiff(now, lastStepTick);
  WrapLoop();
  // Whole steps only: at 100 ms a step, 250 ms moves it by twice the velocity and carries 50 ms
  // over through lastStepTick.
  const uint32_t n = elapsed / stepMs, remainder = elapsed % stepMs;
  if (n == 0) return OverlayAnim::Update(done, now);
  const Vec3 moved = Vec3Add(anchor, Vec3Scale(velocity, float(n)));
  // Tested before the anchor is assigned, so the anchor itself stays inside the grid. This path
  // also returns without drawing.
  if (!PointInsideGrid(moved.x, moved.y)) {
    // It stays where it left the grid.
    StopMoving(done);
    return 0;
  }
  anchor = moved;
  const float ground = TerrainHeightAt(anchor.x, anchor.y);
  anchor.z = followGround ? ground + 0.1f : std::min(anchor.z, ground);
  lastStepTick = now - remainder;
  privateView = 1;
  return OverlayAnim::Update(done, now);
}

void MovingSpriteAnim::Rewind() {
  msPerStep = StepTime(stepsPerSecond);
  lastStepTick = 0;
  anchor = startPoint;
  velocity = savedVelocity;
  OverlayAnim::Stop();
  // Back to the loop length, in case the count had been raised to play the frames after the loop.
  frameCount = loopFrames;
  // Must follow Stop, which pauses a sprite that is not looping.
  paused = 0;
  drawn = 0;
  SetClipForView();
  RetargetWindow(0);
  privateView = 1;
  UpdateScreenPosition();
}

/*
 * Places the waving flag where the view recorded the top of the pin and keeps it looping. A new
 * view comes in through SetView, which updates the position and lets ApplyWindImageSet pick an
 * image set, start it and put the flag in the animation list; IsDue, NextDue and Update then
 * answer for its timing and drawing. Wind, aim marker and ball state are asked through one
 * replaceable FlagAnimLink that both flag objects share.
 */
#include "scene/anims/flag_anim.h"

#include <algorithm>
#include <cmath>

#include "course/overlay_shapes.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/shapes/shape_file.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"

FlagAnim gFlagAnim;
FlagAnim gInsetFlagAnim;

namespace {

FlagAnimLink gStandInFlagLink;
FlagAnimLink *gFlagLink = &gStandInFlagLink;

constexpr float kFlagImagePixelsPerHalfYard = 70.0f;

// The aim marker's rectangle widened by 10 pixels left and right and 5 up
// and down.
bool Overlaps(const JW_Rect &a, JW_Rect marker) {
  marker = {marker.left - 10, marker.top - 5, marker.right + 10, marker.bottom + 5};
  return a.left < marker.right && marker.left < a.right && a.top < marker.bottom && marker.top < a.bottom;
}

Vec3 PinPosition() {
  Vec3 pin{};
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  return pin;
}

}  // namespace

uint32_t FlagAnimLink::WindClass() { return gCurrentPlayer ? gCurrentPlayer->record.windSetting : 0; }
bool FlagAnimLink::BallOnGreen() { return gCurrentPlayer && gCurrentPlayer->IsBallOnGreenOrFringe(); }
FlagAnimLink &FlagLink() { return *gFlagLink; }
// The link is kept as a bare pointer, so it must stay alive for as long as it is set.
void SetFlagAnimLink(FlagAnimLink *link) { gFlagLink = link ? link : &gStandInFlagLink; }

void FlagAnimShutdown() {}

int32_t FlagFrameRate(uint32_t windClass) {
  return (windClass == 0 ? 2 : windClass == 2 ? 12 : 10) << 16;
}

FlagAnim::FlagAnim() {
  loop = 1;
  billboardEnabled = 1;
  ownsBank = 0;  // the image sets belong to the overlay art
}

uint32_t FlagAnim::ChooseImageSet(const ViewProjection *inView) {
  if (FlagLink().WindClass() == 0 || !inView) return 0;
  // The mask wraps the difference into one turn of 65536 units, so 4096 is 22.5 degrees. Wind
  // 0x0800 with heading 0xF000 gives 0x1800 = 6144, which is set 5. Values from 61440 up fall
  // through to set 1 and complete the sector around 0.
  const uint32_t d = (FlagLink().WindDirection() - inView->heading) & 0xFFFF;
  static const struct {
    uint32_t below, set;
  } kSectors[] = {{4096, 1}, {12288, 5}, {20480, 2}, {28672, 5}, {36864, 3}, {45056, 6}, {53248, 4}, {61440, 6}};
  for (const auto &s : kSectors)
    if (d < s.below) return s.set;
  return 1;
}

void FlagAnim::SetImageSet(uint32_t set) {
  previousSet = int32_t(currentSet);
  bank = &gFlagShapeFiles[std::min<uint32_t>(set, kFlagImageSets - 1)];
  currentSet = set;
}

bool FlagAnim::PinOnScreen() const {
  return view && view->pinDepth != 0 && JW_PtInRect(view->pinX, view->pinTopY, &gScreenRect);
}

void FlagAnim::SetView(ViewProjection *newView) {
  if (!newView) return;
  AnimObject::SetView(newView);
  if (!gAnimList.in3D) {
    AnimListRemove(this);
    listed = 0;
  }
  UpdateScreenPosition();
  // In 3D a flag already listed keeps its images and its place in the list; otherwise it is set up
  // and added again.
  if (!(gAnimList.in3D && listed)) ApplyWindImageSet();
}

void FlagAnim::Detach() {
  if (!listed) return;
  AnimListRemove(this);
  listed = 0;
}

void FlagAnim::ApplyWindImageSet() {
  if (!view || view->pinDepth == 0) return;
  SetImageSet(ChooseImageSet(view));
  // Without the set's images the flag has nothing to draw: listed, its
  // failing frames would stop the list's frame before the later entries.
  if (!bank || bank->frameCount == 0) {
    Detach();
    return;
  }
  // The frame is noted before Init and put back if the new set has that many frames, so a change
  // of set does not restart the waving.
  const uint32_t keep = frame;
  const Vec3 pin = PinPosition();
  const int32_t scale = sprite.scale ? sprite.scale : 0x10000;
  if (Init(bank, scale, view, view->pinDepth, pin.x, pin.y, pin.z, 0) == 0) {
    if (keep >= 1 && keep <= frameCount) frame = keep;
    TargetCurrentPage(0);
  }
  const uint32_t windClass = FlagLink().WindClass();
  SetFrameRate(FlagFrameRate(windClass));
  if (windClass == 1) msPerFrame *= 2;  // a breeze flutters at half the rate
  UpdateScreenPosition();
  if (const int32_t error = AnimListAdd(2, this, 0, 0, 0); error != 0) JW_ReportError(error, false);
  listed = 1;
}

void FlagAnim::UpdateScreenPosition() {
  if (!PinOnScreen()) {
    behindEye = 1;
    return;
  }
  behindEye = 0;
  const Vec3 pin = PinPosition();
  ViewPixel foot{}, top{};
  // The scale is measured over half a yard of height at the pin: if that covers 35 pixels, 35 / 70
  // gives 32768, half size in 16.16.
  ViewWorldToScreen(view, pin, foot);
  ViewWorldToScreen(view, Vec3{pin.x, pin.y, pin.z + 0.5f}, top);
  // 70 image pixels stand for half a yard.
  sprite.scale = int32_t(std::fabs(float(foot.y - top.y)) / kFlagImagePixelsPerHalfYard * 65536.0f);
  sprite.depth = view->pinDepth;
  screenX = view->pinX;
  screenY = view->pinTopY;
  screenXf = float(screenX);
  screenYf = float(screenY);
  const JW_Point at{screenX, screenY};
  JW_SetSpritePosition(&sprite, &at);
  const DepthBand &band = gDepthBands[3];
  // The low 15 bits of the pin's depth become a fraction of 65535 and then a position in the band,
  // scaled by 1000. With lo 0.25 and span 0.5, a value of 32767 gives about 500.
  depth = band.span != 0.0f ? (float(view->pinDepth & 0x7FFF) / 65535.0f - band.lo) * 1000.0f / band.span : 0.0f;
  depth = std::max(depth, 0.0f);
  DistanceToDepth(depth, view->width == gScreenWidth ? 1 : 3, &depthReciprocal);
}

bool FlagAnim::OverlapsAimMarker() const {
  JW_Rect marker;
  return FlagLink().AimMarker(&marker) && Overlaps(rect, marker);
}

uint32_t FlagAnim::IsDue(uint32_t now) {
  if (!GameShown() || FlagLink().CalibrationActive()) return 0;
  uint32_t due;
  // Asking changes state here: past the last frame the loop restarts at once, even if the aim
  // marker then holds the drawing back.
  if (frame >= frameCount) {
    frame = 1;
    startTick = now;
    due = 1;
  } else {
    due = OverlayAnim::IsDue(now);
  }
  return OverlapsAimMarker() ? 0 : due;
}

bool FlagAnim::NextDue(uint32_t now, uint32_t *tick) {
  if (!GameShown() || FlagLink().CalibrationActive()) return false;
  if (frame >= frameCount) {
    *tick = now;  // it starts over
    return true;
  }
  return OverlayAnim::NextDue(now, tick);
}

JW_Error FlagAnim::Update(uint32_t *done, uint32_t now) {
  *done = 0;
  // While the ball lies on the green the flag neither animates nor draws.
  if (!PinOnScreen() || !IsAppActive() || FlagLink().BallOnGreen()) return 0;
  if (gPrimaryView == &gShotView && view == gPrimaryView) FlagLink().RedrawFinishedShotGolfer();
  if (frame >= frameCount) {
    frame = 1;
    startTick = now;
  }
  if (OverlapsAimMarker()) return 0;
  JW_Rect marker;
  const bool aimShown = this == &gFlagAnim && FlagLink().AimMarker(&marker);
  if (aimShown && rect.left != -1)
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect, &gPageWorlds[gBackgroundPage], &rect);
  // Whatever the base puts in done is cleared afterwards, so the looping flag does not report an
  // end.
  const JW_Error error = OverlayAnim::Update(done, now);
  if (aimShown) FlagLink().RedrawAimMarker(rect);
  *done = 0;
  return error;
}

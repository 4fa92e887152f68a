/*
 * Runs the aim target control: it turns keys and mouse drags into a new aim point or new spins and
 * keeps the markers on screen in step with them. Input changes gShotAimPoint or the power meter,
 * then Reset erases the old markers, runs the prediction, and redraws the target and the panels
 * that depend on it. Key and mouse handlers hold control in their own loops while the input is
 * held and finish through OnAimChanged. Update does the timed work, a delayed redraw and turning
 * the view when the aim leaves it. The aim records and the trace are globals shared with the
 * prediction, so they must be current before anything is drawn.
 */
#include "hud/shot/aim_target.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/sound_service.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_replay.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/jw/cursor.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "hud/wind_panel.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/view.h"
#include "scene/view_angle.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/frame_due.h"
#include "sys/golf_prefs.h"

// Indexed by kAimPrimary and kAimAlternative. Whenever the alternative has a kind other than
// kAimKindNone it is the active one, so its kind must be cleared when it no longer applies.
AimRecord gAimRecords[2];
// Allocated by LoadArt and freed by the AimTarget destructor, though it is a global; the
// prediction accepts null and then builds no ribbon.
AimTraceSegment *gAimTrace = nullptr;
int32_t gAimTraceCount = 0;
AimTarget *gAimTargetControl = nullptr;
AimTargetServices gAimTargetServices;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kSpinStep = 2.0f;
constexpr float kSideSpinLimit = 50.0f;

// Brings an angle into the range from 0 up to but not including a full turn, so -0.5 becomes about
// 5.78.
float Wrap(float a) {
  while (a < 0.0f) a += kTwoPi;
  while (a >= kTwoPi) a -= kTwoPi;
  return a;
}

// The aim at polar angle a and range r about the ball, its height kept.
Vec3 FromPolar(const Vec3 &ball, const Vec3 &aim, float a, float r) {
  // MATH_sincos works with 65536 units to a turn and gives 16.16 results, hence the scaling both
  // ways: a quarter turn goes in as 16384, and a sine of 65536 means 1.
  int32_t s = 0, c = 0;
  MATH_sincos(static_cast<int32_t>(Wrap(a) * 65536.0f / kTwoPi), &s, &c);
  return {ball.x + r * static_cast<float>(c) / 65536.0f, ball.y + r * static_cast<float>(s) / 65536.0f, aim.z};
}

void ToPolar(const Vec3 &ball, const Vec3 &aim, float &a, float &r) {
  const float dx = aim.x - ball.x, dy = aim.y - ball.y;
  r = std::sqrt(dx * dx + dy * dy);
  // An aim exactly on the ball has no direction, so it gets angle 0; a key or drag that then
  // changes the range moves it out along the x axis.
  a = r == 0.0f ? 0.0f : Wrap(static_cast<float>(AngleFromDelta(dy, dx)) * kTwoPi / 65536.0f);
}

GolfPlayer *Player() { return gCurrentPlayer; }
bool LocalHuman() {
  const GolfPlayer *p = Player();
  return p && (p->record.flags & kGolferSelected);
}
// Having no game counts as a completed turn here, while InPlay fails without one; the input checks
// ask for both.
bool TurnComplete() { return !gCurrentGame || gCurrentGame->IsLocalPlayersTurn(); }
bool InPlay() { return gCurrentGame && gCurrentGame->gameActive; }
bool CalibrationUp() { return GameParts().calibrationUp && GameParts().calibrationUp(); }
bool Held(uint32_t key) { return (PLAT_GetAsyncKeyState(key) & 0x8000) != 0; }
// Asks for automatic club choice only when the player has not kept the shot setup; with no player
// it is off.
int32_t AutoClub() {
  const GolfPlayer *p = Player();
  return p && p->keepShotSetup == 0 ? 1 : 0;
}
int32_t Club() {
  const GolfPlayer *p = Player();
  return p ? p->record.club : 0;
}
Vec3 BallPosition() {
  const GolfPlayer *p = Player();
  return p ? p->record.ballAnim.ball.position : Vec3{};
}
// The meter's spins through its setters (they hold them to the club's limits).
void WriteSpins(float side, float topBack) {
  gPowerMeter.SetSideSpin(side, -kSideSpinLimit, kSideSpinLimit);
  gPowerMeter.SetTopBackSpin(topBack, -kSideSpinLimit, kSideSpinLimit);
  if (gSwingMeterClubChanged) gSwingMeterClubChanged(0);
}

// What the modal loops keep running for every pass.
void KeepAlive(bool aimDrag, bool spinDrag) {
  // The key and drag loops hold up the normal frame, so this stands in for it. Refreshing
  // gFrameTick matters most: Update compares it with redrawAt, and a stale tick would keep the
  // delayed redraw from coming due. The shot clock pauses during a spin drag and the lie panel
  // during an aim drag.
  AnimFrame();
  if (gWindPanel) gWindPanel->Update();
  const AimTargetServices &s = gAimTargetServices;
  if (!spinDrag && s.updateShotClock) s.updateShotClock();
  if (!aimDrag && s.updateLiePanel) s.updateLiePanel();
  gFrameTick = PLAT_GetTickCount();
  ServiceSounds(1);
}

uint32_t SwingAnimation() {
  return gAimTargetServices.swingAnimation ? gAimTargetServices.swingAnimation() : 0;
}

}  // namespace

// ---- the rules ---------------------------------------------------------------------------------

Vec3 AimMovedByKey(const Vec3 &ball, const Vec3 &aim, int32_t key) {
  // Works in polar form about the ball, so left and right swing the aim at constant range. Up adds
  // 1 percent of the distance and down takes off 2, so on level ground 100 becomes 101 or 98,
  // never less than kAimMinRange. Other keys return the aim untouched, without rounding it through
  // the angle tables.
  float a = 0.0f, r = 0.0f;
  ToPolar(ball, aim, a, r);
  const float d = Vec3Length(Vec3Subtract(aim, ball));
  switch (key) {
    case kKeyLeft: a += kAimTurnStep; break;
    case kKeyRight: a -= kAimTurnStep; break;
    case kKeyUp: r = std::max(r + 0.01f * d, kAimMinRange); break;
    case kKeyDown: r = std::max(r - 0.02f * d, kAimMinRange); break;
    default: return aim;
  }
  return FromPolar(ball, aim, a, r);
}

// Dragging right turns the same way as the right key, and each pixel down shortens the range by
// half a percent: 10 pixels down at 200 gives 190. The range is recomputed only when dy is not
// zero, so a purely sideways drag does not apply the minimum.
Vec3 AimMovedByDrag(const Vec3 &ball, const Vec3 &aim, int32_t dx, int32_t dy) {
  float a = 0.0f, r = 0.0f;
  ToPolar(ball, aim, a, r);
  a -= static_cast<float>(dx) * kAimDragTurn;
  if (dy != 0) r = std::max(r - static_cast<float>(dy) * 0.005f * r, kAimMinRange);
  return FromPolar(ball, aim, a, r);
}

void GetAimPoint(Vec3 &out) {
  out = gAimRecords[kAimAlternative].kind != kAimKindNone ? gAimRecords[kAimAlternative].point
                                                          : gAimRecords[kAimPrimary].point;
}
void GetPrimaryAimPoint(Vec3 &out) { out = gAimRecords[kAimPrimary].point; }

// ---- life ----------------------------------------------------------------------------------------

AimTarget::AimTarget() {
  flags_ = kUiEnabled | kUiShown;
  SetRect(0, 0, gScreenWidth, gScreenHeight);
  BrushClear(&puttMarkerBrush);
  BrushClear(&targetBrush);
}

AimTarget::~AimTarget() {
  // LoadArt can fail before the control is registered, so the pointer is cleared only when it
  // refers to this object.
  if (gAimTargetControl == this) gAimTargetControl = nullptr;
  BrushFree(&puttMarkerBrush);
  BrushFree(&targetBrush);
  delete[] gAimTrace;
  gAimTrace = nullptr;
  gAimTraceCount = 0;
  delete[] puttGridPoints;
  delete[] puttGridTexels;
  delete[] puttGridDepths;
}

bool AimTarget::LoadArt() {
  shown = drawn = redrawAt = 0;
  if (!gAimTrace) gAimTrace = new (std::nothrow) AimTraceSegment[kAimTraceCapacity]{};
  if (!gAimTrace) return false;
  gAimTraceCount = 0;
  // Without its art the aim target still predicts and draws its markers;
  // only the putt target is left out.
  JW_FileSpec *folder = &gInterfaceArtSpec[std::clamp<int32_t>(gDisplayModeIndex, 0, 4)];
  if (BrushLoad(&targetBrush, folder, "targetp.fsh", 0, 0, 0, 0) == kBrushOk) BrushLock(&targetBrush);
  if (BrushLoad(&puttMarkerBrush, folder, "pinsmall.fsh", 0, 0, 0, 0) == kBrushOk) BrushLock(&puttMarkerBrush);
  puttGridPoints = new (std::nothrow) JW_Point[16]{};
  puttGridTexels = new (std::nothrow) JW_Point[16]{};
  puttGridDepths = new (std::nothrow) uint32_t[16]{};
  // Success depends on the trace and these three buffers, not on the brushes. After a failure
  // MakeAimTarget deletes the control, and the destructor frees whatever was allocated.
  artLoaded = puttGridPoints && puttGridTexels && puttGridDepths;
  return artLoaded;
}

// Keeps a single control: a second call returns the existing one, and null means that an
// allocation failed.
UiControl *MakeAimTarget() {
  if (gAimTargetControl) return gAimTargetControl;
  auto *aim = new (std::nothrow) AimTarget;
  if (!aim) return nullptr;
  if (!aim->LoadArt()) {
    delete aim;
    return nullptr;
  }
  gAimTargetControl = aim;
  return aim;
}

// ---- the turn ------------------------------------------------------------------------------------

void AimTarget::BeginShot(BallState &, const Vec3 &aimPoint, GolferRecord *, int32_t resetSpins) {
  SetInsetRect(2);
  insetSide = 0;
  insetStale = 1;
  intoTrouble = 0;
  if (gSwingMeter && resetSpins) WriteSpins(0.0f, 0.0f);
  gShotAimPoint = aimPoint;
  ComputeDefaultAim(0, kAimPrimary);
  shown = drawn = 0;
  lastInViewTick = PLAT_GetTickCount();
}

// The common path after any change of aim, spin or club. The old markers are erased before the
// records are cleared and predicted again, and the new ones are drawn last, over the refreshed
// view and panels.
void AimTarget::Reset(int32_t autoClub, int32_t redrawInset, int32_t fromReplay, int32_t present) {
  intoTrouble = 0;
  Erase(0);
  gAimRecords[kAimPrimary].kind = gAimRecords[kAimAlternative].kind = kAimKindNone;
  // The prediction launches the player's ball, which can change the swing animation. Comparing
  // before and after decides between presenting the whole view with its overlays and redrawing
  // just the HUD bar.
  const uint32_t before = SwingAnimation();
  GolfPlayer *player = Player();
  if (!fromReplay) {
    // The first prediction may move gShotAimPoint, so the aim is put back for the alternative to
    // start from the same point. The primary has then been flown at full power, and the
    // alternative shows the shot at the power set.
    const Vec3 saved = gShotAimPoint;
    ComputeDefaultAim(autoClub, kAimPrimary);
    if (player && player->record.powerGuide != 1) {
      gShotAimPoint = saved;
      ComputeDefaultAim(0, kAimAlternative);
    }
  } else {
    BuildReplayTrace();
  }
  const bool changed = before != SwingAnimation();
  GameView *view = gCurrentGame ? gCurrentGame->gameView : nullptr;
  if (changed && view) view->Present();
  if (redrawInset) DrawLandingInset();
  shown = 1;
  if (player && gAimTargetServices.drawHoleMapAim)
    gAimTargetServices.drawHoleMapAim(player->record.ballAnim.ball.position, landingPoint);
  UpdateShotPanels(1);
  if (!fromReplay && gAimTargetServices.refreshShotBar) gAimTargetServices.refreshShotBar();
  if (!changed) {
    if (gHudBar) {
      gHudBar->Erase(0);
      gHudBar->Draw(0);
    }
  } else {
    RedrawHudOverlays(0);
  }
  Draw(0);
  DrawAimInfoBox();
  if (gAimTargetServices.greenReaderFollow) gAimTargetServices.greenReaderFollow();
  if (present) JW_UpdateScreen();
}

void AimTarget::ResetToDefault() {
  RedrawGameViewNow();
  RefreshGameScreen(0, 0, 0, 1);
  insetStale = 1;
  // The frame came back with the aim it had; the new one replaces it.
  Erase(0);
  ComputeDefaultAim(0, kAimPrimary);
  Draw(0);
  JW_UpdateScreen();
}

// The step is scaled by 256 before it is passed on, so step 6 with sign -1 turns by -1536. The aim
// is predicted again afterwards, because the records hold screen positions that the turn has made
// stale.
void AimTarget::RotateView(ViewProjection *view, int32_t step, int32_t sign) {
  if (view) ViewRotate(view, sign * step * 256);
  ResetToDefault();
}

void AimTarget::OnAimChanged() {
  // Update erases and draws the target once more when a second has passed since the last change.
  redrawAt = gFrameTick + 1000;
  RemoveLandingInset();
  if (gGolfPrefs.GetField28() != 0) {
    Erase(0);
    Draw(0);
  }
  if (gAimTargetServices.drawHoleMap) gAimTargetServices.drawHoleMap();
  UpdateShotPanels(0);
  RedrawLieOrHudBar();
  if (gAimTargetServices.showGreenReader) gAimTargetServices.showGreenReader();
  if (gAimTargetServices.greenReaderFollow) gAimTargetServices.greenReaderFollow();
  JW_WaitForClick();
}

// Returns true only when the aim was moved. The landing point is tested against the view less a
// margin of 1/35 of the screen width, 22 pixels at 800. If it lies outside, the aim keeps its flat
// range but is swung onto the direction the view faces.
bool AimTarget::BringAimIntoView(ViewProjection *view) {
  if (!view || dynamic_cast<SavedShotReplayGame *>(gCurrentGame)) return false;
  ViewPixel pixel{};
  ViewWorldToScreen(view, landingPoint, pixel);
  const int32_t margin = gScreenWidth / 35;
  const JW_Rect inner{view->originX + margin, view->originY + margin, view->originX + view->width - margin,
                      view->originY + view->height - margin};
  if (JW_PtInRect(pixel.x, pixel.y, &inner)) return false;
  const Vec3 ball = BallPosition();
  const float dx = gShotAimPoint.x - ball.x, dy = gShotAimPoint.y - ball.y;
  const float r = std::sqrt(dx * dx + dy * dy);
  // Converts the view heading, 65536 to a turn, into the angle used for the aim: heading 0 gives
  // three quarters of a turn, which is straight along negative y.
  const float angle = Wrap(-(static_cast<float>(view->heading) * kTwoPi / 65536.0f + kTwoPi / 4.0f));
  gShotAimPoint = {ball.x + r * std::cos(angle), ball.y + r * std::sin(angle), gShotAimPoint.z};
  if (GolfPlayer *p = Player()) BeginShot(p->record.ballAnim.ball, gShotAimPoint, &p->record, 0);
  return true;
}

// Refuses the pointer while something else owns that spot or the input. A panel service that is
// not installed counts as a panel that is not open.
bool AimTarget::AcceptsPointer(int32_t x, int32_t y) {
  const AimTargetServices &s = gAimTargetServices;
  return InPlay() && (flags_ & kUiEnabled) && !CalibrationUp() && LocalHuman() && TurnComplete() &&
         !(gHudBar && gHudBar->PointOnBar(x, y)) && !(s.settingsPanelShown && s.settingsPanelShown()) &&
         !(s.shotBarPopupShown && s.shotBarPopupShown()) && !(s.clubListOpen && s.clubListOpen());
}

// ---- input -------------------------------------------------------------------------------------

int32_t AimTarget::OnMouseMove(int32_t x, int32_t y, uint32_t) {
  if (!AcceptsPointer(x, y)) return 0;
  JW_SetAimCursor();
  return 1;
}

int32_t AimTarget::OnKeyDown(uint32_t key) {
  if (!MatchHotkey(key) || !InPlay() || !(flags_ & kUiEnabled) || CalibrationUp() || !LocalHuman() ||
      !TurnComplete())
    return 0;
  if (gAimTargetServices.resetAggrSafeChoice) gAimTargetServices.resetAggrSafeChoice();
  const int32_t k = static_cast<int32_t>(key);
  bool ctrl = false;
  // The body runs before the key is tested, so a short tap still moves one step, and a held key
  // repeats until released.
  for (;;) {
    // Control ends the loop before any aim or spin step, so the view turns once per key press
    // instead of repeating.
    if (Held(VK_CONTROL)) {
      ctrl = true;
      break;
    }
    if (Held(VK_SHIFT)) {
      float side = gPowerMeter.sideSpinSetting, topBack = gPowerMeter.backSpinSetting;
      if (k == kKeyLeft) side += kSpinStep;
      if (k == kKeyRight) side -= kSpinStep;
      if (k == kKeyUp) topBack -= kSpinStep;
      if (k == kKeyDown) topBack += kSpinStep;
      // The putter takes no spin, so its settings stay as they are, but the prediction is still
      // refreshed.
      if (Club() != kPutterClub) WriteSpins(std::clamp(side, -kSideSpinLimit, kSideSpinLimit), topBack);
      Reset(0, 1, 0, 1);
    } else {
      gShotAimPoint = AimMovedByKey(BallPosition(), gShotAimPoint, k);
      redrawAt = gFrameTick + 1000;
      Reset(AutoClub(), 1, 0, 1);
    }
    KeepAlive(false, false);
    Update();
    // Key codes arrive 256 above the virtual key that the platform call expects.
    if (!Held(key - 256)) break;
  }
  if (ctrl) {
    if (k == kKeyLeft) RotateView(&gMainView, 6, -1);
    else if (k == kKeyRight) RotateView(&gMainView, 6, 1);
    else Reset(0, 1, 0, 1);
    BringAimIntoView(&gMainView);
    // Needed after BringAimIntoView, which may go through BeginShot and leave the target hidden;
    // Reset shows it again.
    Reset(0, 0, 0, 1);
  }
  OnAimChanged();
  if (gAimTargetServices.waitForInput) gAimTargetServices.waitForInput(500);
  return 1;
}

int32_t AimTarget::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (!AcceptsPointer(x, y)) return 0;
  JW_ShowCursor();
  insetView = gMainView;
  int32_t autoClub = AutoClub();
  if (gAimTargetServices.resetAggrSafeChoice) gAimTargetServices.resetAggrSafeChoice();
  // Bit 0 of the buttons chooses a spin drag; without it the press places the aim under the
  // pointer and the drag then moves it.
  const bool spinDrag = (buttons & 1) != 0;
  if (spinDrag) {
    Reset(autoClub, 0, 0, 1);
    lastInViewTick = PLAT_GetTickCount();
  } else {
    // Holding Shift keeps automatic club choice off, for the click and for the drag that follows.
    if (Held(VK_SHIFT)) autoClub = 0;
    Vec3 camera{}, world{};
    ViewScreenToCamera(&gMainView, &gPageWorlds[gWorkPage], ViewPixel{x, y}, camera);
    ViewCameraToWorld(&gMainView, camera, world);
    // The height is taken from the terrain at that spot rather than from the converted pixel.
    world.z = TerrainHeightAt(world.x, world.y);
    gShotAimPoint = world;
    // Set only around this Reset, so the prediction solves for a shot that comes to rest at the
    // clicked point. The drag afterwards moves the aim directly, without solving.
    placingByClick = 1;
    redrawAt = gFrameTick + 1000;
    Reset(autoClub, 0, 0, 1);
    placingByClick = 0;
  }
  // The landing inset is drawn once the button has been held for a quarter of a second, so a quick
  // click without movement does not draw it.
  const uint32_t deadline = PLAT_GetTickCount() + 250;
  bool insetDrawn = false;
  int16_t lastX = static_cast<int16_t>(x), lastY = static_cast<int16_t>(y);
  while (JW_IsMouseButtonDown()) {
    autoClub = Held(VK_SHIFT) ? 0 : AutoClub();
    if (!insetDrawn && PLAT_GetTickCount() > deadline) {
      DrawLandingInset();
      insetDrawn = true;
    }
    int16_t px = 0, py = 0;
    JW_GetMousePos(&px, &py);
    const int32_t dx = px - lastX, dy = py - lastY;
    if (dx != 0 || dy != 0) {
      if (!spinDrag) {
        gShotAimPoint = AimMovedByDrag(BallPosition(), gShotAimPoint, dx, dy);
        redrawAt = gFrameTick + 1000;
        Reset(autoClub, 1, 0, 1);
      } else {
        if (Club() != kPutterClub) {
          float side = gPowerMeter.sideSpinSetting, topBack = gPowerMeter.backSpinSetting;
          // Sideways movement is ten times finer than vertical: 20 pixels right lowers side spin
          // by 2, while 20 pixels down raises the other setting by 20.
          if (dx != 0) side = std::clamp(side - 0.1f * static_cast<float>(dx), -kSideSpinLimit, kSideSpinLimit);
          if (dy != 0) topBack += static_cast<float>(dy);
          WriteSpins(side, topBack);
        }
        Reset(autoClub, 1, 0, 1);
        // Restarts the out-of-view timer, so the view does not turn under a spin drag that keeps
        // moving.
        lastInViewTick = PLAT_GetTickCount();
      }
    }
    lastX = px;
    lastY = py;
    // Near an edge the pointer goes back to the centre, so a drag never runs out of room.
    if (px <= 10 || px >= gScreenWidth - 10 || py <= 10 || py >= gScreenHeight - 10) {
      // The last position is set to the centre as well, otherwise the jump would be read as a
      // large drag on the next pass.
      lastX = static_cast<int16_t>(gScreenWidth / 2);
      lastY = static_cast<int16_t>(gScreenHeight / 2);
      JW_SetMousePos(lastX, lastY);
    }
    KeepAlive(!spinDrag, spinDrag);
    Update();
  }
  OnAimChanged();
  // The pointer is left on the active target, so it reappears where the aim is and not where the
  // drag happened to end.
  const AimRecord &active =
      gAimRecords[kAimAlternative].kind != kAimKindNone ? gAimRecords[kAimAlternative] : gAimRecords[kAimPrimary];
  JW_SetMousePos(static_cast<int16_t>(active.x), static_cast<int16_t>(active.y));
  JW_HideCursor();
  return 1;
}

int32_t AimTarget::Update() {
  // The test is strictly later than redrawAt, which is why the frame is requested one tick after
  // it.
  if (redrawAt != 0 && gFrameTick > redrawAt) {
    Erase(0);
    Draw(0);
    redrawAt = 0;
  }
  if (redrawAt != 0) FrameDueAt(redrawAt + 1);
  if (shown && (flags_ & kUiShown) && LocalHuman() && TurnComplete()) {
    // Only the horizontal position counts, with a margin of 1/40 of the screen width: 20 pixels at
    // 800.
    const int32_t margin = gScreenWidth / 40;
    const AimRecord &active = gAimRecords[kAimAlternative].kind != kAimKindNone ? gAimRecords[kAimAlternative]
                                                                                : gAimRecords[kAimPrimary];
    const int32_t left = gMainView.originX + margin, right = gMainView.originX + gMainView.width - margin;
    const uint32_t now = PLAT_GetTickCount();
    if (active.x >= left && active.x <= right) {
      // Time spent out of view is measured from here, so an aim that slips out briefly does not
      // turn the view.
      lastInViewTick = now;
    } else if (now - lastInViewTick > 500) {
      // Faces the aim point first, then turns a further step toward the side where the marker was
      // lost.
      gMainView.FaceToward(gShotAimPoint);
      RotateView(&gMainView, 8, active.x < left ? 1 : -1);
      Reset(0, 1, 0, 1);
      // Restarting the timer leaves at least half a second between turns if the aim is still
      // outside.
      lastInViewTick = now;
    } else {
      FrameDueAt(lastInViewTick + 501);  // the view turns after the aim has been out of it a while
    }
  }
  return 1;
}

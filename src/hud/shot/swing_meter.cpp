/*
 * Draws the dial of the swing meter and runs a stroke on it from the first press to the played
 * shot. A press or Space enters RunSwing, which polls input itself and calls SampleSwing until
 * gPowerMeter.swingState is back at 0: 1 is the backswing into the accuracy zone, 2 the rise, 3
 * the run past the power mark, 4 the way down, 5 the run-out after the accuracy mark. Advance and
 * Retreat move the needle and repaint the dial, Stop turns a press into a mark, and FinishSwing
 * has the marks computed into a shot. The marks and wanted values live in gPowerMeter, so they
 * outlast the swing's own fields. Draw must have run before any needle painting, since it sets the
 * rectangles and the centre which that painting uses.
 */
#include "hud/shot/swing_meter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/calibration/calibration_panels.h"
#include "hud/game_screen.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/road_trace.h"
#include "hud/setup/aggr_safe.h"
#include "hud/setup/spin_selector.h"
#include "hud/shot/shot_meter.h"
#include "platform/platform.h"
#include "platform/relative_pointer.h"
#include "platform/winmsg.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/reg_prefs.h"
#include "sys/trace_stage.h"
#include "sys/util/util.h"
#include "ui/controls/help_popup.h"
#include "ui/game_text.h"
#include "ui/ui_screen.h"

SwingMeter *gSwingMeter = nullptr;
SwingMeterSeams gSwingMeterSeams;
// Set by OnKey (Shift held) or OnMouseDown (bit 0 of the flags) just before RunSwing; such a swing
// runs in full but ends without PlayShot.
uint32_t gPracticeSwing = 0;
// Kept within 10 to 110 by LoadArt; RunSwing turns it into the mouse sensitivity at the start of
// each stroke.
uint32_t gAnalogCalibration = 60;
// Set by Stop when a press comes during a mouse swing before the backswing has gone far enough;
// MouseSwingBudget then adds 0.15 to the strength. Both input handlers clear it before a swing.
uint32_t gSwingPressedEarly = 0;
uint32_t gSwingHoldsAtMarks = 0;

namespace {

// This table and the next four are indexed by Mode(), so each needs an entry for all five display
// modes. The values are pixels.
constexpr int32_t kModeCentreShift[5] = {-2, -3, -4, -6, -6};
constexpr int32_t kMarkBase[5] = {19, 26, 26, 38, 38};
constexpr int32_t kMarkLength[5] = {6, 13, 13, 13, 13};
constexpr int32_t kMarkExtent[5] = {18, 22, 22, 35, 35};
constexpr int32_t kMarkPen[5] = {2, 2, 3, 4, 4};
constexpr const char *kMeterFonts[5] = {"aurora11.ffn", "aurora14.ffn", "aurora14.ffn", "aurora24.ffn",
                                        "aurora24.ffn"};
// Twenty meter steps, about 20 degrees of the dial. PaintWedge takes its box from the wedge's
// corners, so pieces of this size keep the arc from bulging far outside that box.
constexpr int32_t kRangePiece = 3640;
// Four meter steps: a mark this close to freshly painted steps is drawn again, because its pen is
// wide enough to be partly painted over.
constexpr int32_t kMarkRedrawReach = 728;
constexpr uint32_t kCalibrationLow = 10, kCalibrationHigh = 110;

int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

GolfPlayer *Player() { return gCurrentPlayer; }

bool IsComputerGolfer() {
  const GolfPlayer *p = Player();
  return p && p->record.level == kComputerGolferLevel;
}

int32_t Roster() {
  const GolfPlayer *p = Player();
  return p ? static_cast<int32_t>(p->record.golferIndex) : 0;
}

bool IsEmpty(const JW_Rect &r) { return r.right <= r.left || r.bottom <= r.top; }

void Present() { JW_UpdateScreen(); }

// With toFront the rectangle is copied from the drawing page to the display at once; otherwise it
// is just marked dirty and appears with the next Present.
void ShowRect(const JW_Rect &r, int32_t toFront) {
  if (IsEmpty(r)) return;
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &r, &gPageWorlds[gWorkPage], &r);
  else
    JW_AddDirtyRect(&r);
}

// A frame's rectangle when drawn with its anchor on (x, y).
JW_Rect FrameRect(const Brush &b, int32_t x, int32_t y) {
  if (!b.image) return gNullRect;
  const int32_t left = x - b.image->anchorx(), top = y - b.image->anchory();
  return {left, top, left + b.image->width(), top + b.image->height()};
}

// The 8-bit value of a frame at a screen point (255 outside).
uint8_t ArtValue(const Brush &b, const JW_Rect &at, int32_t x, int32_t y) {
  if (!b.image || !JW_PtInRect(x, y, &at)) return 255;
  const int32_t w = b.image->width();
  return b.image->data()[static_cast<size_t>(y - at.top) * static_cast<size_t>(w) + static_cast<size_t>(x - at.left)];
}

// A colour table into 16-bit colours and the drawable entries (alpha 0x7F
// or more, never index 255).
void ConvertColours(const Brush &b, uint16_t *colours, bool *drawable) {
  std::fill(colours, colours + 256, uint16_t{0});
  std::fill(drawable, drawable + 256, false);
  if (!b.image) return;
  const SHAPE *clut = SHAPE_clut(b.image);
  if (!clut || clut->type() != SHAPE_CLUT_8888) return;
  const int32_t n = std::min(clut->width(), 256);
  const uint8_t *e = clut->data();
  for (int32_t i = 0; i < n; ++i, e += 4) {
    const uint32_t argb = e[0] | (e[1] << 8) | (e[2] << 16) | (static_cast<uint32_t>(e[3]) << 24);
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, bl = argb & 0xFF;
    colours[i] = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3));
    drawable[i] = i != 255 && (argb >> 24) >= 0x7F;
  }
}

// Returns 0 or 2. Anything but 8-bit art is refused, because ArtValue and the blitters read the
// frame as one byte per pixel.
int16_t TakeFrame(int32_t slot, uint32_t frame, Brush *brush) {
  ShapeFile *file = GetHudArtFile(slot);
  if (!file) return 2;
  if (file->GetFrameShape(frame, brush, 0, 1) != 0 || BrushLock(brush) != 0 || !brush->image ||
      SHAPE_depth(brush->image) != 8)
    return 2;
  return 0;
}

// The page pixel at (x, y) of the drawing page, or null off the page.
uint16_t *PagePixel(int32_t x, int32_t y) {
  WINDOW *w = gPageWorlds[gWorkPage].window;
  if (!w || !w->pixels || w->storagedepth != 16) return nullptr;
  if (x < 0 || y < 0 || x >= w->width || y >= w->height) return nullptr;
  return reinterpret_cast<uint16_t *>(w->pixels + static_cast<ptrdiff_t>(y) * w->pitch) + x;
}

// GetAsyncKeyState's high bit.
bool KeyHeld(uint32_t vk) { return (PLAT_GetAsyncKeyState(vk) & 0x8000) != 0; }

// The swing's input, polled: a button or Space held now, and whether a
// fresh press came since the last poll (a tap can go down and up between
// two polls). Other messages wait in the queue; nothing is dispatched.
struct SwingInput {
  bool held = false;
  bool pressed = false;
};
SwingInput PollSwingInput() {
  SwingInput in;
  PlatMsg m{};
  // The range also takes in double-clicks, so the second press of a fast pair counts as a press
  // like the first.
  while (PLAT_PeekMessage(&m, 0, WM_LBUTTONDOWN, WM_RBUTTONDBLCLK, PM_REMOVE))
    if (m.message != WM_LBUTTONUP && m.message != WM_RBUTTONUP) in.pressed = true;
  // Bit 30 of lParam says the key was already down, so the auto-repeat of a held Space is no fresh
  // press. All key-down messages are removed here, which means other keys struck during the swing
  // are dropped.
  while (PLAT_PeekMessage(&m, 0, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
    if (m.wParam == VK_SPACE && (m.lParam & (1u << 30)) == 0) in.pressed = true;
  in.held = JW_IsMouseButtonDown() != 0 || KeyHeld(VK_SPACE);
  return in;
}

// Ticks the shot clock during the swing: stopped once the backswing runs.
struct ShotClockTicker {
  bool on = false;
  void Tick(int32_t swingState) {
    if (!on) return;
    if (swingState == 2) {
      if (gSwingMeterSeams.stopShotClock) gSwingMeterSeams.stopShotClock();
      on = false;
      return;
    }
    if (!gShotClockPanel) return;
    // RunSwing has cleared the input flag for the length of the swing; it is set just for the
    // panel's update and then put back as it was.
    const uint32_t saved = gHudInputEnabled;
    gHudInputEnabled = 1;
    gShotClockPanel->Update();
    gHudInputEnabled = saved;
  }
};

int32_t CalibrationUp() { return GameParts().calibrationUp ? GameParts().calibrationUp() : 0; }

}  // namespace

// ---- the free helpers --------------------------------------------------------------------------

int32_t SwingSpeedClass(int32_t skillClass, int32_t club, int32_t lieClass) {
  if (club == kGolferPutter) return 2;
  if (lieClass >= 4 && lieClass <= 6 && (skillClass == 0 || skillClass == 1)) return skillClass + 1;
  return skillClass;
}

// Grows with the square of the setting: 10 gives about 0.52, the default 60 about 1.39 and 110
// gives 3.5.
float MouseSwingSensitivity(uint32_t calibration) {
  const uint32_t c = std::clamp(calibration, kCalibrationLow, kCalibrationHigh);
  const float k = static_cast<float>(c) * (1.0f / 110.0f);
  return 3.0f * k * k + 0.5f;
}

int32_t MouseSwingBudget(int32_t peakMove, float sensitivity, bool pressedEarly, float targetPower) {
  float strength = static_cast<float>(peakMove) * sensitivity / 600.0f;
  if (pressedEarly) strength += 0.15f;
  strength = std::clamp(strength, 0.0f, 1.0f);
  const float budget = (std::sqrt(strength) * 3.2f - 1.6f + targetPower) * 30576.0f;
  return std::clamp(static_cast<int32_t>(budget), 0, kSwingTop);
}

// ---- construction and art -------------------------------------------------------------------------

SwingMeter::SwingMeter(UiScreen *owner) : UiControl(kUiEnabled | kUiShown, 0, 0, 32, owner) {
  for (Brush &b : backArt) BrushClear(&b);
  for (Brush *set : {faceArt, fillArt, fillArtAlt})
    for (int i = 0; i < 9; ++i) BrushClear(&set[i]);
  faceFrame = 1;
  if (FnpLoadFont(&font, &gFontsSpec, kMeterFonts[Mode()], 0) != kFnpOk) {
    font = 0;
    JW_ReportError(7, true);
  }
}

SwingMeter::~SwingMeter() {
  for (Brush &b : backArt) BrushFree(&b);
  for (Brush *set : {faceArt, fillArt, fillArtAlt})
    for (int i = 0; i < 9; ++i) BrushFree(&set[i]);
  if (font) FnpFreeFont(&font);
  // The globals are reset only when they still belong to this meter, so destroying an older one
  // does not unhook its successor.
  if (gSwingMeter == this) {
    gSwingMeter = nullptr;
    gPowerMeter.shown = false;
  }
}

// Each load runs only while status is 0, so the first failure is the one returned and artLoaded
// stays clear. The rest of the set-up runs regardless: the control, the buttons and the panels are
// made even for a meter that cannot draw.
int16_t SwingMeter::LoadArt() {
  int16_t status = TakeFrame(kHudArtBackSlot, 1, &backArt[0]);
  if (status == 0) status = TakeFrame(kHudArtBackSlot, 8, &backArt[1]);
  // The needle's ring begins two pixels outside the background art: a frame 100 pixels wide gives
  // a radius of 52.
  if (status == 0) radius = static_cast<float>(backArt[0].image->width() / 2 + 2);
  const int32_t slots[3] = {kHudArtFaceSlot, kHudArtFillSlot, kHudArtFillAltSlot};
  Brush *sets[3] = {faceArt, fillArt, fillArtAlt};
  for (int s = 0; s < 3 && status == 0; ++s)
    for (uint32_t f = 1; f <= 9 && status == 0; ++f) status = TakeFrame(slots[s], f, &sets[s][f - 1]);
  if (status == 0) {
    // One colour table per set, taken from its first frame, serves all nine frames, so the frames
    // of a set must share their palette.
    ConvertColours(faceArt[0], faceColours, faceDrawable);
    ConvertColours(fillArt[0], fillColours, fillDrawable);
    ConvertColours(fillArtAlt[0], fillColoursAlt, fillAltDrawable);
    artLoaded = 1;
  }
  gPowerMeter.ResetShotValues();
  gPowerMeter.swingState = 0;
  if (owner_) owner_->AddControl(this);
  // The spin buttons and the safe/aggressive pair sit with the meter.
  CreateSpinButtons(this);
  CreateAggrSafePair(owner_);
  uint32_t calibration = 60;
  if (ReadRegPref(kRegAnalogCalibration, &calibration) != 0) calibration = 60;
  gAnalogCalibration = std::clamp(calibration, kCalibrationLow, kCalibrationHigh);
  // The speed and help panels live beside the meter for the whole screen.
  MakeCalibrationPanels(owner_);
  return status;
}

// Returns null only when the allocation fails. LoadArt's status is dropped: a meter with
// incomplete art is still returned, and Ready() then keeps its drawing and hit tests idle.
UiControl *MakeSwingMeter(UiScreen *bar) {
  auto *meter = new (std::nothrow) SwingMeter(bar);
  if (!meter) return nullptr;
  gSwingMeter = meter;
  // From here the launch's previews move the meter's wanted power to the
  // aim.
  gPowerMeter.shown = true;
  meter->LoadArt();
  return meter;
}

// ---- drawing ------------------------------------------------------------------------------------

bool SwingMeter::Ready() const { return artLoaded != 0; }

bool SwingMeter::RosterAlt() const { return Roster() == 15; }

bool SwingMeter::MouseSwing() const {
  const GolfPlayer *p = Player();
  return p && p->record.swingType == kMouseSwingType;
}

const Brush &SwingMeter::FrameOf(const Brush *frames) const {
  return frames[std::clamp<uint32_t>(faceFrame, 1, 9) - 1];
}

// The dial needs a player flagged as selected, the local turn and a visible HUD; a network game
// also hides it in two between-turn states. Drawing, erasing and input all ask here first.
bool SwingMeter::IsShown() {
  if (!(flags_ & kUiShown)) return false;
  const GolfPlayer *p = Player();
  if (!p || !(p->record.flags & kGolferSelected)) return false;
  if (gCurrentGame && !gCurrentGame->IsLocalPlayersTurn()) return false;
  if (!gHudShown) return false;
  if (gCurrentGame && gCurrentGame->IsNetworkGame() &&
      (gGolfState == kGolfTurnSync || gGolfState == kGolfStandingsClosed))
    return false;
  return true;
}

void SwingMeter::UpdateFaceFrame() {
  // Pairs of difficulties share a frame: 1 gives 1, 4 gives 3, 15 gives 8. The result stays within
  // 1 to 8, which leaves frame 9 to ShownFaceFrame.
  faceFrame = static_cast<uint32_t>(std::clamp<int32_t>(gShotDifficulty, 1, 15) / 2 + 1);
}

// Falls back to frame 9 in modes 13 and 15, without a player, or when the player's flag is clear;
// the putter has its own flag bit, 14 instead of 16.
uint32_t SwingMeter::ShownFaceFrame() const {
  const GolfPlayer *p = Player();
  const uint16_t mode = gCurrentGame ? gCurrentGame->GetGameMode(0) : 0;
  const uint32_t bit = p && p->record.club == kGolferPutter ? (1u << 14) : (1u << 16);
  const bool faceShown = mode != 13 && mode != 15 && p && (p->record.flags & bit);
  return faceShown ? faceFrame : 9;
}

void SwingMeter::DrawFace(int32_t which) {
  if (!Ready()) return;
  const uint32_t frame = ShownFaceFrame();
  const Brush *set = which == 0 ? faceArt : RosterAlt() ? fillArtAlt : fillArt;
  const Brush &b = set[std::clamp<uint32_t>(frame, 1, 9) - 1];
  const int32_t ax = gHudBar ? gHudBar->anchorX : gScreenWidth - 1;
  const int32_t ay = gHudBar ? gHudBar->anchorY : gScreenHeight - 1;
  WINDOW_set(gPageWorlds[gWorkPage].window);
  SHAPE_blendcentered(b.image, ax, ay);
  WINDOW_unset();
  // rect_ follows the frame just drawn; hit tests, Erase and the outer radius of the needle's ring
  // all rest on it.
  rect_ = FrameRect(b, ax, ay);
}

void SwingMeter::RedrawFaceIn(const JW_Rect &area) {
  if (!Ready() || !IsShown() || IsEmpty(rect_)) return;
  JW_Rect in;
  JW_IntersectRect(&rect_, &area, &in);
  WINDOW *window = gPageWorlds[gWorkPage].window;
  if (IsEmpty(in) || !window) return;
  // The clip confines the blend to the damaged part, while DrawFace still sets rect_ to the whole
  // frame. The unclip must follow, or later drawing on this page would stay confined too.
  WINDOW_clip(window, in.left, in.top, in.right, in.bottom);
  DrawFace(0);
  WINDOW_unclip(window);
  JW_AddDirtyRect(&in);
}

// Writes the face's first frame into the page's 8-bit mask at the place where DrawFace blends it,
// whatever the difficulty. Without a page the drawing page's mask is used and the blitter's last
// argument becomes 1.
void SwingMeter::DrawFaceInto(JW_GraphicsWorld *page, int32_t flag) {
  (void)flag;
  const Brush &b = faceArt[0];
  if (!Ready() || !b.image || SHAPE_depth(b.image) != 8) return;
  const int32_t ax = gHudBar ? gHudBar->anchorX : gScreenWidth - 1;
  const int32_t ay = gHudBar ? gHudBar->anchorY : gScreenHeight - 1;
  const JW_Rect at = FrameRect(b, ax, ay);
  PageMask &mask = HudPageMask(page ? page : &gPageWorlds[gWorkPage]);
  JW_BlitClipped8(b.image->data(), static_cast<int16_t>(b.image->width()), static_cast<int16_t>(b.image->height()),
                  static_cast<int16_t>(at.left), static_cast<int16_t>(at.top), mask.art.data(),
                  static_cast<int16_t>(mask.width), static_cast<int16_t>(mask.height), page ? 0 : 1);
}

void SwingMeter::DrawBackground() {
  if (!Ready()) return;
  const bool mouse = MouseSwing();
  const Brush &b = backArt[mouse ? 1 : 0];
  const int32_t ax = gHudBar ? gHudBar->anchorX : gScreenWidth - 1;
  const int32_t ay = gHudBar ? gHudBar->anchorY : gScreenHeight - 1;
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  WINDOW_set(page->window);
  SHAPE_blendcentered(b.image, ax, ay);
  WINDOW_unset();
  // A mouse swing uses the other background frame, so the rectangle is taken anew with each draw.
  // Draw derives the needle's centre from it.
  meterRect = FrameRect(b, ax, ay);
  if (!mouse && font && gShotDescOnBallString[0]) {
    FnpSetFont(font, page, kFnpCentre, 0xFFFFFC17u, 0xFF000000u, 1, gFnpShadowByMode[Mode()], 0xFF000000u);
    const int32_t x = (meterRect.left + meterRect.right) / 2;
    const int32_t y = (meterRect.top + meterRect.bottom) / 2 - FnpLineHeight() / 2;
    FnpDrawText(x, y, gShotDescOnBallString[0]);
  }
  JW_AddDirtyRect(&meterRect);
}

// The order matters: UpdateFaceFrame picks the frame, DrawFace sets rect_, DrawBackground sets
// meterRect, and only then can the centre be worked out and the needle art be painted around it.
void SwingMeter::Draw(int32_t toFront) {
  if (!Ready() || !IsShown()) return;
  UpdateFaceFrame();
  DrawFace(0);
  DrawBackground();
  centreX = (meterRect.left + meterRect.right) / 2 + kModeCentreShift[Mode()];
  centreY = (meterRect.top + meterRect.bottom) / 2;
  centreInRectX = centreX - rect_.left;
  centreInRectY = centreY - rect_.top;
  // At rest the accuracy zone, from 0 down to -6553, is shown filled. During a swing the steps
  // painted by Retreat and Advance decide what is filled.
  if (gPowerMeter.swingState == 0) DrawRange(0, kMeterAccuracyFloor);
  const GolfPlayer *p = Player();
  if (p && p->record.powerGuide == 1) {
    DrawMark(gPowerMeter.targetPosition, kMarkTarget);
    // Remembered because MarkAround and BeginDownswing use the on-target colour only while the
    // target mark is visible.
    targetMarkShown = 1;
  } else {
    targetMarkShown = 0;
  }
  ShowRect(rect_, toFront);
  static bool traced = false;
  if (!traced) TraceStage("swing meter"), traced = true;
}

void SwingMeter::Erase(int32_t toFront) {
  if (!Ready() || !IsShown() || IsEmpty(rect_)) return;
  // A rectangle covering the whole screen is left alone instead of copying the complete background
  // over the page.
  if (rect_.left <= 0 && rect_.top <= 0 && rect_.right >= gScreenWidth && rect_.bottom >= gScreenHeight) return;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect_, &gPageWorlds[gBackgroundPage], &rect_);
  ShowRect(rect_, toFront);
}

void SwingMeter::Refresh(int32_t toFront) {
  Erase(toFront);
  Draw(toFront);
}

// Position 0 lies at 49152 of 65536, straight down; 16384 points left and 32768 straight up, so
// power grows clockwise. The sine is subtracted because screen rows grow downward, and both values
// are 16.16 fixed point.
void SwingMeter::DialPoint(int32_t p, float r, int32_t *x, int32_t *y) const {
  int32_t s = 0, c = 0;
  MATH_sincos(kMeterMarkUnset - p, &s, &c);
  *x = centreX + static_cast<int32_t>(r * static_cast<float>(c) / 65536.0f);
  *y = centreY - static_cast<int32_t>(r * static_cast<float>(s) / 65536.0f);
}

// Paints every drawable art pixel between the angles of positions from and
// to (from < to) in the ring from the inner radius out to the face's edge.
void SwingMeter::PaintWedge(int32_t from, int32_t to, const Brush &art, const uint16_t *colours,
                            const bool *drawable, JW_Rect *bounds) {
  const float inner = radius;
  const float outer = radius + static_cast<float>(rect_.bottom - centreY);
  JW_Rect box = gNullRect;
  if (!art.image || outer <= inner) {
    if (bounds) *bounds = box;
    return;
  }
  int32_t xs[4], ys[4];
  DialPoint(from, inner, &xs[0], &ys[0]);
  DialPoint(from, outer, &xs[1], &ys[1]);
  DialPoint(to, inner, &xs[2], &ys[2]);
  DialPoint(to, outer, &xs[3], &ys[3]);
  // The box covers the four corners with a small margin, not the arc between them, so a wide wedge
  // would lose pixels at its bulge; callers pass one step or a DrawRange piece.
  box = {*std::min_element(xs, xs + 4) - 1, *std::min_element(ys, ys + 4) - 1, *std::max_element(xs, xs + 4) + 2,
         *std::max_element(ys, ys + 4) + 2};
  const JW_Rect at = FrameRect(art, gHudBar ? gHudBar->anchorX : gScreenWidth - 1,
                               gHudBar ? gHudBar->anchorY : gScreenHeight - 1);
  // Angles in meter positions: position p lies at 49152 - p.
  for (int32_t y = box.top; y < box.bottom; ++y)
    for (int32_t x = box.left; x < box.right; ++x) {
      const float dx = static_cast<float>(x - centreX), dy = static_cast<float>(centreY - y);
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < inner || d > outer) continue;
      double turn = std::atan2(dy, dx) / (2.0 * 3.14159265358979) * 65536.0;  // angle, 65536 a turn
      // Brings the angle into the dial's range. A pixel 54 degrees below the right-hand horizontal
      // has turn -9830, which gives 58982 and, less a full turn, about -6554: the end of the
      // accuracy zone.
      double pos = static_cast<double>(kMeterMarkUnset) - turn;
      while (pos > 49152.0) pos -= 65536.0;
      while (pos < -16384.0) pos += 65536.0;
      // Half open, so neighbouring wedges share no pixel and none is painted by both.
      if (pos < from || pos >= to) continue;
      const uint8_t v = ArtValue(art, at, x, y);
      if (!drawable[v]) continue;
      if (uint16_t *px = PagePixel(x, y)) *px = colours[v];
    }
  if (bounds) *bounds = box;
}

void SwingMeter::DrawSegment(int32_t p, JW_Rect *bounds) {
  if (!Ready()) {
    if (bounds) *bounds = gNullRect;
    return;
  }
  // While the needle climbs (2 and 3) a step is painted with the fill art; in the other states the
  // plain face goes back, which is how the backswing and the way down empty the dial.
  const int32_t s = gPowerMeter.swingState;
  if (s == 2 || s == 3) {
    if (RosterAlt())
      PaintWedge(p, p + kMeterStep, FrameOf(fillArtAlt), fillColoursAlt, fillAltDrawable, bounds);
    else
      PaintWedge(p, p + kMeterStep, FrameOf(fillArt), fillColours, fillDrawable, bounds);
  } else {
    PaintWedge(p, p + kMeterStep, FrameOf(faceArt), faceColours, faceDrawable, bounds);
  }
}

// Paints from `from` to from + delta in pieces, in either direction: 0 with -6553 goes to -3640
// and then to -6553. The minimum and maximum put each piece in the rising order PaintWedge needs.
void SwingMeter::DrawRange(int32_t from, int32_t delta) {
  if (!Ready() || delta == 0) return;
  const int32_t end = from + delta;
  const int32_t step = delta > 0 ? kRangePiece : -kRangePiece;
  for (int32_t a = from; a != end;) {
    const int32_t b = (delta > 0) ? std::min(a + step, end) : std::max(a + step, end);
    if (RosterAlt())
      PaintWedge(std::min(a, b), std::max(a, b), FrameOf(fillArtAlt), fillColoursAlt, fillAltDrawable, nullptr);
    else
      PaintWedge(std::min(a, b), std::max(a, b), FrameOf(fillArt), fillColours, fillDrawable, nullptr);
    a = b;
  }
}

void SwingMeter::DrawMark(int32_t p, uint16_t colour) {
  if (p == kMeterMarkUnset || !Ready()) return;
  const int32_t m = Mode();
  // The mark starts nearer the centre as power rises: in mode 4 it starts 38 pixels outside the
  // radius at position 0 and 31.5 at half power. From 0.95 on a fixed 0.7 is used, which gives
  // about 28.9.
  float f = static_cast<float>(p) / 32768.0f;
  if (f >= 0.95f) f = 0.7f;
  const float r1 = radius + static_cast<float>(kMarkBase[m]) - static_cast<float>(kMarkLength[m]) * f;
  const float r2 = r1 + static_cast<float>(kMarkExtent[m]);
  int32_t x1, y1, x2, y2;
  DialPoint(p, r1, &x1, &y1);
  DialPoint(p, r2, &x2, &y2);
  const Brush &face = FrameOf(faceArt);
  const JW_Rect at = FrameRect(face, gHudBar ? gHudBar->anchorX : gScreenWidth - 1,
                               gHudBar ? gHudBar->anchorY : gScreenHeight - 1);
  const int32_t pen = kMarkPen[m];
  // Stepping along the longer axis leaves no gaps in the line; when both ends fall on one pixel,
  // steps is 0 and the guarded divisions still draw a single pen square.
  const int32_t steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  JW_Rect box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + pen, std::max(y1, y2) + pen};
  for (int32_t i = 0; i <= steps; ++i) {
    const int32_t x = x1 + (steps ? (x2 - x1) * i / steps : 0);
    const int32_t y = y1 + (steps ? (y2 - y1) * i / steps : 0);
    for (int32_t py = y; py < y + pen; ++py)
      for (int32_t px = x; px < x + pen; ++px) {
        // The line is cut to the face's drawable pixels, so a mark cannot spill onto the course
        // behind the dial.
        if (!faceDrawable[ArtValue(face, at, px, py)]) continue;
        if (uint16_t *pixel = PagePixel(px, py)) *pixel = colour;
      }
  }
  JW_AddDirtyRect(&box);
}

// Redraws the marks that lie near the painted range [low, high].
void SwingMeter::MarkAround(int32_t low, int32_t high) {
  const int32_t mark = gPowerMeter.powerMark;
  if (mark != kMeterMarkUnset && mark >= low - kMarkRedrawReach && mark <= high + kMarkRedrawReach)
    DrawMark(mark, mark == gPowerMeter.targetPosition && targetMarkShown ? kMarkOnTarget : kMarkOff);
}

// Paints the whole steps first .. last - 1 (each once) and marks what they
// covered dirty.
void SwingMeter::PaintSteps(int32_t first, int32_t last) {
  JW_Rect joined = gNullRect;
  for (int32_t k = first; k < last; ++k) {
    JW_Rect r;
    DrawSegment(k * kMeterStep, &r);
    if (IsEmpty(r)) continue;
    if (IsEmpty(joined)) joined = r;
    else JW_UnionRect(&joined, &r, &joined);
  }
  if (!IsEmpty(joined)) JW_AddDirtyRect(&joined);
}

// Moves up only when a step boundary is crossed: from 100, a delta of 50 does nothing, while 90
// paints step 0 and leaves 190. On false the position is unchanged, and SampleSwing returns
// without taking a new lastTick, so in a timed swing the small amount is not lost but measured
// again with the next sample.
bool SwingMeter::Advance(int32_t delta) {
  const int32_t old = position;
  int32_t next = old + delta;
  if (next / kMeterStep <= old / kMeterStep) return false;
  next = std::min(next, kSwingTop);
  PaintSteps(old / kMeterStep, next / kMeterStep);
  MarkAround(old, next);
  position = next;
  return true;
}

// The mirror of Advance, stopping at the accuracy floor. Once there it can still return true
// without painting, which lets SampleSwing go on changing the period or end the swing while the
// needle stands still. The accuracy mark is redrawn as well as the power mark.
bool SwingMeter::Retreat(int32_t delta) {
  const int32_t old = position;
  int32_t next = old - delta;
  if (next / kMeterStep >= old / kMeterStep) return false;
  next = std::max(next, kMeterAccuracyFloor);
  PaintSteps(next / kMeterStep, old / kMeterStep);
  MarkAround(next, old);
  const int32_t dev = gPowerMeter.deviation;
  if (!MouseSwing() && dev != kMeterMarkUnset && dev >= next - kMarkRedrawReach && dev <= old + kMarkRedrawReach)
    DrawMark(dev, dev != 0 ? kMarkOff : kMarkOnTarget);
  position = next;
  return true;
}

bool SwingMeter::HitTestDial(int32_t x, int32_t y) {
  if (!Ready() || !JW_PtInRect(x, y, &meterRect)) return false;
  // Index 255 is the transparent surround, so a point inside the rectangle but off the round dial
  // does not count.
  return ArtValue(backArt[0], meterRect, x, y) < 255;
}

// The inner loop stops at the leftmost column found so far, so later rows and frames can only
// lower the result. If no row holds any art, gScreenWidth comes back.
int32_t SwingMeter::ArtLeftOnRows(int32_t top, int32_t bottom) const {
  const int32_t ax = gHudBar ? gHudBar->anchorX : gScreenWidth - 1;
  const int32_t ay = gHudBar ? gHudBar->anchorY : gScreenHeight - 1;
  int32_t left = gScreenWidth;
  for (const Brush *b : {&backArt[0], &backArt[1], &faceArt[0]}) {
    const JW_Rect at = FrameRect(*b, ax, ay);
    for (int32_t y = std::max(top, at.top); y < std::min(bottom, at.bottom); ++y)
      for (int32_t x = at.left; x < std::min(left, at.right); ++x)
        if (ArtValue(*b, at, x, y) < 255) {
          left = x;
          break;
        }
  }
  return left;
}

bool SwingMeter::HitTestFace(int32_t x, int32_t y) {
  if (!Ready() || !JW_PtInRect(x, y, &rect_)) return false;
  const Brush &face = faceArt[0];
  const JW_Rect at = FrameRect(face, gHudBar ? gHudBar->anchorX : gScreenWidth - 1,
                               gHudBar ? gHudBar->anchorY : gScreenHeight - 1);
  return ArtValue(face, at, x, y) < 255;
}

// ---- input --------------------------------------------------------------------------------------

int32_t SwingMeter::OnMouseMove(int32_t x, int32_t y, uint32_t) {
  if (!(flags_ & kUiEnabled) || !IsShown() || !HitTestDial(x, y)) return 0;
  JW_SetSwingCursor();
  return 1;
}

// Space is consumed even when no swing can start, but a player on the mouse swing gets 0. RunSwing
// does not return until the stroke, including its shot, is over.
int32_t SwingMeter::OnKey(uint32_t key) {
  if (!(flags_ & kUiEnabled) || !IsShown() || MouseSwing() || key != VK_SPACE) return 0;
  if (gGolfState == kGolfTurnBegin && gPowerMeter.swingState == 0) {
    gPracticeSwing = KeyHeld(VK_SHIFT) ? 1 : 0;
    gSwingPressedEarly = 0;
    RunSwing();
  }
  return 1;
}

int32_t SwingMeter::OnMouseDown(int32_t x, int32_t y, uint32_t flags) {
  if (!(flags_ & kUiEnabled) || !IsShown()) return 0;
  // With the calibration panel up, only a press that asks for a practice swing (bit 0) is taken.
  if (CalibrationUp() && !(flags & 1)) return 0;
  // The screen gives the meter the focus when a press lands on the dial;
  // a press that reaches it any other way starts nothing.
  if (HasFocus() && HitTestDial(x, y)) {
    if (gGolfState == kGolfTurnBegin && gPowerMeter.swingState == 0) {
      gPracticeSwing = flags & 1;
      gSwingPressedEarly = 0;
      RunSwing();
    }
    return 1;
  }
  // These controls lie over the face, so a press on one of them is declined before the face's own
  // hit test would claim it.
  for (UiControl *b : spinButtons)
    if (b && b->HitTest(x, y, 255)) return 0;
  if (gHudBar && gHudBar->settingsMenu && gHudBar->settingsMenu->HitTest(x, y, 255)) return 0;
  return HitTestFace(x, y) ? 1 : 0;
}

// ---- the swing ------------------------------------------------------------------------------------

void SwingMeter::MovePointer(int32_t x, int32_t y) { PLAT_MovePointer(gLibraryWindow, x, y); }

// Runs the whole stroke in its own loop. It must leave with swingState 0, HUD input on and, after
// a mouse swing, the pointer restored; FinishSwing or AbandonSwing does the first two, and any new
// way out has to do the same.
void SwingMeter::RunSwing() {
  PowerMeter &v = gPowerMeter;
  GolfPlayer *player = Player();
  // 1: the pointer shows, pop-up help and open lists close.
  for (int i = 0; i < 64 && !JW_IsCursorShown(); ++i) JW_ShowCursor();
  HidePopupHelp();
  CloseShotBarPopups();
  const bool mouse = MouseSwing();
  // 3: the bar redrawn and shown.
  if (gHudBar) {
    gHudBar->Erase(0);
    gHudBar->Draw(0);
  }
  Present();
  // 5: the targets of this stroke survive it.
  const float keptPower = v.targetPower, keptSide = v.sideSpinSetting, keptTopBack = v.backSpinSetting;
  // 6
  peakMove = 0;
  fraction = 0.0f;
  mouseMoved = backswingReached = forwardRun = forwardDetected = 0;
  remaining = 0;
  runRate = 4.0f;
  sensitivity = MouseSwingSensitivity(gAnalogCalibration);
  // 7
  v.powerMark = v.deviation = kMeterMarkUnset;
  value_ = 0;
  // Stays off until FinishSwing or AbandonSwing turns it on again.
  gHudInputEnabled = 0;
  // 8
  if (mouse) {
    JW_GetMousePos(&savedPointerX, &savedPointerY);
    JW_HideCursor();
    screenCentreX = static_cast<int16_t>(gScreenWidth / 2);
    screenCentreY = static_cast<int16_t>(gScreenHeight / 2);
    // Where the display will not move the pointer back, its motion is read.
    PLAT_SetPointerRelative(true);
    MovePointer(screenCentreX, screenCentreY);
  }
  // 9
  if (player && player->record.level == kComputerGolferLevel && gSwingMeterSeams.computerSwingError)
    gSwingMeterSeams.computerSwingError(player);
  // 10
  if (player) {
    const int32_t cls = SwingSpeedClass(std::clamp<int32_t>(player->record.shaft, 0, 2), player->record.club,
                                        player->record.ballAnim.ball.surfaceType);
    if (cls >= 0 && cls <= 2) {
      speedClass = cls;
      // Both begin at the class's period. Later SetPowerMark lowers floorPeriod alone, so the way
      // down can become faster than the rise.
      cruisePeriod = floorPeriod = kSwingSpeedClasses[cls].period;
    }
  }
  period = kSwingStartPeriod;
  v.swingState = 1;
  // The first sample of state 1 replaces this with 0.
  position = kMeterMarkUnset;
  // 11
  if (CalibrationUp() || mouse) DrawBackground();
  Present();
  // 12, 13
  ShotClockTicker clock;
  clock.on = gShotClockPanel && (gPracticeSwing || mouse);
  lastTick = swingStartTick = PLAT_GetTickCount();
  gFrameTick = lastTick;

  // 14: the input loop.
  const bool computer = IsComputerGolfer();
  // A quit (SIGINT, SIGTERM, the window closed) ends the swing where it is:
  // the program is going, and a swing left to run out would play a stroke
  // nobody made.
  bool quit = false;
  // Latched: once a quit is seen the answer stays true for the rest of the loop and for the test
  // after it.
  auto Quitting = [&quit] { return quit || (quit = PLAT_QuitPending()); };
  while (v.swingState != 0 && !Quitting()) {
    // The press that began the swing, or the last one handled, may still be down. The needle runs
    // on until it is released, so one press cannot set two marks.
    while (v.swingState != 0 && !computer && PollSwingInput().held && !Quitting()) {
      SampleSwing();
      clock.Tick(v.swingState);
    }
    bool press = false;
    while (v.swingState != 0 && !Quitting()) {
      if (!computer) {
        const SwingInput in = PollSwingInput();
        if (in.held || in.pressed) {
          press = true;
          break;
        }
      }
      SampleSwing();
      clock.Tick(v.swingState);
    }
    // Leaving the inner loop without a press means the swing has finished or a quit came; only a
    // real press reaches Stop.
    if (!press || quit) break;
    Stop();
  }
  if (quit) {
    AbandonSwing(mouse, keptPower, keptSide, keptTopBack);
    return;
  }
  // 15
  if (!gPracticeSwing && gShotClockPanel && gSwingMeterSeams.stopShotClock) gSwingMeterSeams.stopShotClock();
  // 16
  if (!mouse) {
    DrawMark(v.deviation, v.deviation == 0 ? kMarkOnTarget : kMarkOff);
    JW_AddDirtyRect(&rect_);
    Present();
  }
  // 17
  SleepMs(500);
  // 18
  if (mouse) {
    JW_WaitForClick();
    PLAT_SetPointerRelative(false);
    JW_SetMousePos(savedPointerX, savedPointerY);
    JW_ShowCursor();
    DrawBackground();
  }
  // 19: a pending Escape press is cleared.
  (void)PLAT_GetAsyncKeyState(VK_ESCAPE);
  if (gPracticeSwing) {
    // 20
    JW_WaitForClick();
    // No shot is played, but the wanted values still go back, so the next swing starts from the
    // same set-up.
    v.targetPower = keptPower;
    v.sideSpinSetting = keptSide;
    v.backSpinSetting = keptTopBack;
    return;
  }
  // 21
  if (gSwingMeterSeams.eraseAimTarget) gSwingMeterSeams.eraseAimTarget();
  if (player) {
    player->record.ballAnim.ball.ClearContacts();
    player->PlayShot();
    static bool traced = false;
    if (!traced) TraceStage("shot"), traced = true;
  }
  v.targetPower = keptPower;
  v.sideSpinSetting = keptSide;
  v.backSpinSetting = keptTopBack;
}

// What a press does depends on the state. In the backswing it does nothing; in state 2 it sets the
// power mark once the needle is above 0; in state 4 it sets the accuracy mark once the needle is
// within kSwingAccuracyWindow. A press in state 3 changes nothing unless the mark is still unset.
// For a mouse swing it only counts as early or not at all.
void SwingMeter::Stop() {
  PowerMeter &v = gPowerMeter;
  if (MouseSwing()) {
    if (!backswingReached) gSwingPressedEarly = 1;
  } else {
    switch (v.swingState) {
      case 3:
        if (v.powerMark == kMeterMarkUnset) v.powerMark = position / kMeterStep * kMeterStep;
        break;
      case 4:
        if (position <= kSwingAccuracyWindow) SetAccuracyMark();
        break;
      case 2:
        if (position > 0) SetPowerMark();
        break;
      default:
        break;
    }
  }
  Present();
}

void SwingMeter::SlowBy(double factor, uint32_t elapsed) {
  const double p = static_cast<double>(period) * std::pow(factor, static_cast<double>(elapsed));
  period = static_cast<int32_t>(std::min(p, static_cast<double>(kSwingSlowestPeriod)));
}

void SwingMeter::SpeedBy(double factor, uint32_t elapsed) {
  // A period already at or under the floor is kept as it is, not raised to it.
  if (period <= floorPeriod) return;
  const double p = static_cast<double>(period) * std::pow(factor, static_cast<double>(elapsed));
  period = std::max(static_cast<int32_t>(p), floorPeriod);
}

// One time step of the needle. The early returns after too small a movement leave lastTick alone,
// so a timed swing measures the whole interval again until a full step is due; only a painted step
// or Hold starts a new interval.
int32_t SwingMeter::SampleSwing() {
  PowerMeter &v = gPowerMeter;
  if (v.swingState == 0) return 1;
  const uint32_t now = PLAT_GetTickCount();
  uint32_t elapsed = now - lastTick;
  if (now < lastTick) elapsed -= 1;  // the counter wrapped
  if (elapsed == 0) return 1;
  const bool mouse = MouseSwing();
  const bool computer = IsComputerGolfer();
  const SwingSpeedRow &cls = kSwingSpeedClasses[std::clamp(speedClass, 0, 2)];

  // After 30 seconds the pointer is pushed left of the centre, which the code below reads as
  // motion. At 45 seconds s is 0.5 and the push 500 pixels, at 60 seconds 1000, then it shrinks
  // again; past 90 seconds the swing is ended.
  if (mouse && now - swingStartTick > 30000) {
    float s = static_cast<float>(now - swingStartTick - 30000) / 30000.0f;
    if (s > 2.0f) {
      FinishSwing();
      return 1;
    }
    if (s > 1.0f) s = 2.0f - s;
    int16_t px = 0, py = 0;
    JW_GetMousePos(&px, &py);
    MovePointer(screenCentreX - static_cast<int32_t>(s * 1000.0f), py);
  }
  elapsed = std::min(elapsed, kSwingMaxElapsed);
  int32_t advance = 0;
  if (!mouse) {
    // The period is milliseconds per step in 16.16 fixed point: at 10 ms a step (655360), 16 ms
    // move the needle 16 * 182 / 10 = 291. The 64-bit product keeps long intervals from
    // overflowing.
    const uint64_t a = static_cast<uint64_t>(elapsed) * kMeterStep * 65536u / static_cast<uint32_t>(period);
    advance = static_cast<int32_t>(std::min<uint64_t>(a, kSwingMaxAdvance));
  }
  float dist = 0.0f;
  int32_t dx = 0;
  int32_t frame = 0, markFrame = 0x7FFFFFFF;
  if (mouse && !forwardRun) {
    if (gSwingMeterSeams.golferSwingFrame) gSwingMeterSeams.golferSwingFrame(&frame, &markFrame);
    int16_t px = 0, py = 0;
    JW_GetMousePos(&px, &py);
    // The pointer goes back to the centre after each reading, so this is the movement since the
    // last sample and the screen's edge cannot stop it.
    dx = px - screenCentreX;
    const int32_t dy = py - screenCentreY;
    dist = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    screenCentreX = static_cast<int16_t>(gScreenWidth / 2);
    screenCentreY = static_cast<int16_t>(gScreenHeight / 2);
    MovePointer(screenCentreX, screenCentreY);
    if (!mouseMoved) {
      // The first move must exceed 5 pixels, so a trembling hand does not begin the backswing.
      if (dist <= 5.0f) return 1;
      mouseMoved = 1;
      forwardDetected = 0;
    } else {
      if (dist <= 0.0f) return 1;
      // The forward stroke is a move to the left, and it counts only after a sufficient backswing.
      if (!forwardDetected && backswingReached && dx < 0) forwardDetected = 1;
    }
    if (v.swingState == 1 || v.swingState == 2) {
      // Forward moves count almost three times as much as the backswing. With sensitivity 1.39, a
      // 20-pixel move is worth about 177 backward, less than a step and so kept in fraction, but
      // about 506 forward.
      const float acc = dist * 182.0f * sensitivity * (forwardDetected ? 0.1f : 0.035f) + fraction;
      advance = static_cast<int32_t>(acc);
      fraction = acc - static_cast<float>(advance);
      if (advance < kMeterStep) {
        fraction += static_cast<float>(advance);
        advance = 0;
      }
    }
  }

  switch (v.swingState) {
    case 1:
      if (position == kMeterMarkUnset) position = 0;
      if (mouse) {
        if (forwardDetected) {
          v.swingState = 2;
          fraction = 0.0f;
          advance += kMeterStep;
        } else if (position < -3276 || frame >= markFrame) {
          backswingReached = 1;
        }
        if (v.swingState == 1 && !Retreat(advance)) return 1;
      } else {
        if (!Retreat(advance)) return 1;
        // The turn comes from the period, not the position: the needle slows down, may wait at the
        // floor, and starts to rise once the slowest period is reached.
        if (period >= kSwingSlowestPeriod) v.swingState = 2;
        else SlowBy(1.005, elapsed);
      }
      break;
    case 2:
      if (position == kMeterMarkUnset) position = kMeterAccuracyFloor;
      if (mouse) {
        if (!forwardRun) {
          // The largest move in one sample, not the sum, gives the strength. It is collected until
          // the needle passes 0; from then on forwardRun stops the pointer from being read.
          peakMove = std::max(peakMove, static_cast<int32_t>(dist));
          if (advance + position >= 0) {
            forwardRun = 1;
            runRate = 4.0f;
            remaining = MouseSwingBudget(peakMove, sensitivity, gSwingPressedEarly != 0, v.targetPower);
          }
        } else {
          const float acc = static_cast<float>(elapsed) / runRate * 182.0f + fraction;
          advance = static_cast<int32_t>(acc);
          if (position + advance > kSwingTop) {
            position = kSwingTop;
            remaining = 0;
          }
          fraction = acc - static_cast<float>(advance);
          bool end = remaining == 0;
          if (!end && advance < kMeterStep) {
            fraction += static_cast<float>(advance);
            advance = 0;
          } else if (!end && remaining <= advance) {
            end = true;
          } else if (!end) {
            remaining -= advance;
          }
          if (end) {
            int32_t mark = position + advance + kMeterStep;
            const int32_t target = v.PowerToPosition(Roster());
            // A mark less than two steps (364) from the wanted power is moved onto it: with a
            // target of 32760, 32500 becomes 32760.
            if (std::abs(mark - target) < 2 * kMeterStep) mark = target;
            v.powerMark = mark;
            advance = remaining = 0;
            BeginDownswing();
            return 1;
          }
          // Milliseconds per step: 18 while at least 3640 remains, then longer, 1018 at 1820 and
          // toward 2018 near the end.
          runRate = remaining < 3640 ? 18.0f + static_cast<float>(3640 - remaining) / 3640.0f * 2000.0f : 18.0f;
        }
        if (!Advance(advance)) return 1;
      } else {
        const int32_t before = position;
        const int32_t wanted = v.PowerToPosition(Roster());
        // The roads' swing waits at the stroke's power for the press.
        const bool hold = HoldsAtMarks() && wanted > 0;
        if (hold && before >= wanted) return Hold(now);
        // The wanted position is a whole number of steps, so the shortened move still completes a
        // step and the needle lands exactly on it.
        if (hold) advance = std::min(advance, wanted - before);
        if (!Advance(advance)) return 1;
        // The main road is told the moment the needle reaches the stroke's
        // power, so that its player can stop it there.
        if (position >= wanted && before < wanted) TraceShotStage("power mark", &gMainView);
        if (hold && position >= wanted) return Hold(now);
        if (position >= kSwingOverSwingSlowing) {
          SlowBy(cls.slowing, elapsed);
        } else if (period > cruisePeriod) {
          // The slow start eases toward the cruising period by 1 percent per millisecond, about 15
          // percent in 16 ms.
          const double p = static_cast<double>(period) * std::pow(0.99, static_cast<double>(elapsed));
          period = std::max(static_cast<int32_t>(p), floorPeriod);
        }
        if (position >= kSwingTop) {
          SetPowerMark();
          // SetPowerMark rounds down to a whole step; the mark is then pinned to the very top.
          v.powerMark = kSwingTop;
        } else if (computer) {
          const int32_t target = v.PowerToPosition(Roster());
          if (position >= target - kMeterStep) {
            // Put exactly on the target before marking. PowerToPosition returns whole steps, so
            // the rounding in SetPowerMark leaves it there.
            position = target;
            SetPowerMark();
          }
        }
      }
      break;
    case 3:
      if (!Advance(advance)) return 1;
      // After the power mark the needle runs on, slowing down, and turns only when the slowest
      // period is reached.
      if (period < kSwingSlowestPeriod) {
        SlowBy(cls.slowing, elapsed);
      } else {
        position += kMeterStep;
        BeginDownswing();
      }
      break;
    case 4: {
      const int32_t before = position;
      // The roads' swing comes down to the mark, is told there and waits
      // for the press.
      if (HoldsAtMarks() && before <= 0) return Hold(now);
      if (HoldsAtMarks() && before - advance <= 0) {
        // With less than one step left Retreat refuses to move, so the needle is put on 0 by hand;
        // otherwise it would hang just above the mark.
        if (!Retreat(before)) position = 0;
        TraceShotStage("accuracy mark", &gMainView);
        return Hold(now);
      }
      if (!Retreat(advance)) return 1;
      // The main road is told when the needle is a hand's reaction (40 ms
      // at its present speed) above the accuracy mark, so that its player's
      // press lands near the mark.
      const int64_t lead = int64_t{kMeterStep} * 65536 * 40 / std::max(period, 1);
      // Tests the crossing, so it reports once on the way down. At 10 ms a step the lead is 728,
      // four steps above the mark.
      if (!HoldsAtMarks() && before > lead && position <= lead) TraceShotStage("accuracy mark", &gMainView);
      // No press came: the accuracy mark is set at the floor, the late end of the zone.
      if (position <= kMeterAccuracyFloor) {
        position = kMeterAccuracyFloor;
        SetAccuracyMark();
      } else if (computer && position <= kMeterStep) {
        position = 0;
        SetAccuracyMark();
      } else {
        SpeedBy(cls.speeding, elapsed);
      }
      break;
    }
    case 5:
      if (!Retreat(advance)) return 1;
      // The needle runs out to the floor before the shot is computed, even when the accuracy mark
      // was set early.
      if (position <= kMeterAccuracyFloor) FinishSwing();
      else SpeedBy(cls.speeding, elapsed);
      break;
    default:
      return 0;
  }
  // gFrameTick is also the reference from which SetAccuracyMark measures how long ago the needle
  // last moved.
  lastTick = gFrameTick = now;
  if (mouse) DrawBackground();
  Present();
  return 1;
}

void SwingMeter::SetPowerMark() {
  PowerMeter &v = gPowerMeter;
  // At full power or beyond the floor drops by 18 percent, so the needle may come down faster and
  // the accuracy mark is harder to hit.
  if (position >= v.fullPosition) floorPeriod = static_cast<int32_t>(static_cast<double>(floorPeriod) * 0.82);
  v.swingState = 3;
  v.powerMark = std::clamp(position / kMeterStep * kMeterStep, 0, kSwingTop);
}

void SwingMeter::BeginDownswing() {
  PowerMeter &v = gPowerMeter;
  v.swingState = 4;
  DrawMark(v.powerMark,
           v.powerMark == v.PowerToPosition(Roster()) && targetMarkShown ? kMarkOnTarget : kMarkOff);
  if (MouseSwing()) {
    // A mouse swing has no accuracy press: its deviation is 0 and the shot is computed at once, so
    // the swing is over when this returns.
    v.swingState = 5;
    v.deviation = 0;
    FinishSwing();
  }
}

// Asked to quit, or a minute into the swing, the needle waits no more:
// the swing runs out by itself.
bool SwingMeter::HoldsAtMarks() const {
  return gSwingHoldsAtMarks != 0 && !MouseSwing() && !IsComputerGolfer() && !PLAT_QuitSignalled() &&
         PLAT_GetTickCount() - swingStartTick < kSwingHoldLimit;
}

int32_t SwingMeter::Hold(uint32_t now) {
  // Taking the time here keeps the wait from turning into one large jump when the needle is
  // released.
  lastTick = gFrameTick = now;
  Present();
  return 1;
}

void SwingMeter::SetAccuracyMark() {
  PowerMeter &v = gPowerMeter;
  v.swingState = 5;
  // A needle waiting at the mark has not moved since.
  const uint32_t t =
      HoldsAtMarks() && position <= 0 ? 0 : std::min(PLAT_GetTickCount() - gFrameTick, kSwingMaxElapsed);
  const uint64_t extra = std::min<uint64_t>(
      static_cast<uint64_t>(t) * kMeterStep * 65536u / static_cast<uint32_t>(std::max(period, 1)), kSwingMaxAdvance);
  // The time since the last drawn step is turned into distance and added to the position: 5 ms at
  // 10 ms a step add 91. A result inside kSwingPerfectBand counts as a perfect 0.
  int32_t dev = position + static_cast<int32_t>(extra);
  if (std::abs(dev) < kSwingPerfectBand) dev = 0;
  v.deviation = dev;
}

// Ends a swing without computing or playing anything. The wanted values are written directly, and
// the pointer is restored only if the mouse swing had taken it.
void SwingMeter::AbandonSwing(bool mouse, float power, float sideSpin, float topBackSpin) {
  PowerMeter &v = gPowerMeter;
  v.swingState = 0;
  v.targetPower = power;
  v.sideSpinSetting = sideSpin;
  v.backSpinSetting = topBackSpin;
  if (mouse) {
    PLAT_SetPointerRelative(false);
    JW_SetMousePos(savedPointerX, savedPointerY);
    JW_ShowCursor();
  }
  gHudInputEnabled = 1;
}

void SwingMeter::FinishSwing() {
  gHudInputEnabled = 1;
  if (gGolferInset) gGolferInset->SetValue(1);
  // The shot is computed while swingState is still above 0, which keeps SetPower and SetSideSpin
  // from changing the wanted values meanwhile. Setting it to 0 afterwards ends the loops in
  // RunSwing.
  if (GolfPlayer *p = Player()) gPowerMeter.ComputeShot(p->record.ballAnim.ball, p->record);
  gPowerMeter.swingState = 0;
}

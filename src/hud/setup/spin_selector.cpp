/*
 * Turns a press on a spin button into animated changes of the meter's side spin or top/back spin,
 * and keeps the button pictures and help captions in step. The whole hold runs inside OnMouseDown:
 * each pass gives one of the two animations a target, and the animation writes the meter and has
 * the aim target predict again every frame. Values are read back from gPowerMeter after clamping,
 * so animation lengths and captions follow what the club allows. The side-spin path also moves the
 * shared aim point, which it finds by flying a scratch copy of the ball.
 */
#include "hud/setup/spin_selector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/club_tables.h"
#include "course/physics/lie_effect.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/setup/shot_bar.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "hud/wind_panel.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "ui/game_text.h"

namespace {

GolfPlayer *Player() { return gCurrentPlayer; }
bool LocalHuman() { return Player() && (Player()->record.flags & kGolferSelected); }
// With no current game the turn counts as complete, so that alone does not block the buttons.
bool TurnComplete() { return !gCurrentGame || gCurrentGame->IsLocalPlayersTurn(); }
bool CalibrationUp() { return GameParts().calibrationUp && GameParts().calibrationUp(); }
bool SoundsOn() { return gGolfPrefs.GetGameSounds() && gGolfPrefs.GetMenuSounds(); }
bool SideButton(int32_t id) { return id == kSpinDraw || id == kSpinFade; }
int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

void PlayMenuSound(int32_t n) {
  if (SoundObject *s = GetMenuSound(n)) s->Play();
}

void ShowRect(const JW_Rect &rect, int32_t toFront) {
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect, &gPageWorlds[gWorkPage], &rect);
  else
    JW_AddDirtyRect(&rect);
}

const char *HelpFormat(int32_t id) {
  switch (id) {
    case kSpinKnockdown: return gKnockdownHelpStr;
    case kSpinDraw: return gDrawHelpStr;
    case kSpinFade: return gFadeHelpStr;
    case kSpinBackspin: return gBackspinHelpStr;
    default: return nullptr;
  }
}

// Null for a missing meter, an id outside 1-4 or a slot holding another kind of control, so
// callers may caption any id without testing first.
SpinSelector *Button(int32_t id) {
  if (!gSwingMeter || id < 1 || id > 4) return nullptr;
  return dynamic_cast<SpinSelector *>(gSwingMeter->spinButtons[id - 1]);
}

void Caption(int32_t id, int32_t value) {
  if (SpinSelector *b = Button(id)) b->SetCaption(value);
}

// What a frame of an animation keeps running.
void KeepAlive() {
  // Fraction measures progress against gFrameTick, so the tick has to move on here for the
  // animation loops to end.
  gFrameTick = PLAT_GetTickCount();
  ServiceSounds(1);
  if (gWindPanel) gWindPanel->Update();
  if (gShotClockPanel) gShotClockPanel->Update();
  AnimFrame();
}

float Fraction(uint32_t start, float duration) {
  // The unsigned difference stays right when the tick count wraps. Callers leave early unless
  // duration is above 0, so there is no division by zero; 175 ms into a 350 ms animation gives
  // 0.5.
  const float f = static_cast<float>(gFrameTick - start) / duration;
  return std::min(f, 1.0f);
}

void ResetAim() {
  if (gAimTargetControl) gAimTargetControl->Reset(0, 0, 0, 1);
}

void PreviewStep(BallState &ball) { ball.Step(0.025f); }

}  // namespace

SpinPreviewStep gSpinPreviewStep = PreviewStep;

// ---- rules ----------------------------------------------------------------------------------------

MeterSpinLimits SpinLimitsFor(int club, int shotType) {
  const ClubRecord &r = GetClubRecord(club, shotType);
  // The back-spin limits are taken relative to the club's middle value, so 0 on the meter stands
  // for that middle. A club with low 20, mid 50 and high 90 gets a meter range of -30 to 40.
  return {r.sideSpinLow, r.sideSpinHigh, r.backSpinLow - r.backSpinMid, r.backSpinHigh - r.backSpinMid};
}

namespace {
MeterSpinLimits CurrentLimits() {
  const GolfPlayer *p = Player();
  // Without a player there is no club to ask, and the full range of 50 either way applies.
  if (!p) return {-50.0f, 50.0f, -50.0f, 50.0f};
  return SpinLimitsFor(p->record.club, static_cast<int>(p->record.shotType));
}
}  // namespace

void SetMeterSideSpin(float value) {
  const MeterSpinLimits l = CurrentLimits();
  gPowerMeter.SetSideSpin(value, l.sideLow, l.sideHigh);
}

void SetMeterTopBackSpin(float value) {
  const MeterSpinLimits l = CurrentLimits();
  gPowerMeter.SetTopBackSpin(value, l.backLow, l.topHigh);
}

// Opposite buttons divide by limits of opposite sign: a side spin of 25 reads 50 for draw and -50
// for fade.
int32_t SpinPercent(int32_t id, float value) {
  const float limit = id == kSpinDraw || id == kSpinBackspin ? 50.0f : -50.0f;
  return static_cast<int32_t>(value / limit * 100.0f);
}

void FormatSpinHelp(const char *format, int32_t value, char *out, size_t size) {
  if (!out || size == 0) return;
  // Emptied first, so a null format (an id without a help text) leaves an empty string.
  out[0] = '\0';
  // The loaded formats were checked to take exactly one integer.
  if (format) std::snprintf(out, size, format, static_cast<int>(value));
}

// ---- the button -----------------------------------------------------------------------------------

SpinSelector::SpinSelector(int32_t id, int32_t, int32_t) : GamePanel(static_cast<uint32_t>(id)) {
  for (auto &set : art)
    for (Brush &b : set) BrushClear(&b);
  anchorY_ = 8;
}

SpinSelector::~SpinSelector() {
  for (auto &set : art)
    for (Brush &b : set)
      if (b.valid) BrushFree(&b);
  // The popup must not keep a destroyed button as its owner.
  if (PopupHelpOwner() == this) HidePopupHelp();
}

void SpinSelector::SetUp() {
  const int32_t slots[3] = {kHudArtSpinNormal, kHudArtSpinFocus, kHudArtSpinPressed};
  for (int s = 0; s < 3; ++s) {
    ShapeFile *file = GetHudArtFile(slots[s]);
    for (uint32_t f = 1; f <= 4; ++f) {
      Brush &b = art[s][f];
      // A frame is kept only if it loads, locks, has an image and is 8 bits deep. Otherwise its
      // brush is cleared, and GetStateShape then returns null, so nothing is drawn for that state.
      // Column 0 is not loaded and serves as the blank for a kind outside 1-4.
      if (file && file->GetFrameShape(f, &b, 0, 1) == 0 && BrushLock(&b) == 0 && b.image &&
          SHAPE_depth(b.image) == 8)
        continue;
      if (b.valid) BrushFree(&b);
      BrushClear(&b);
    }
  }
  UpdateCaption();
}

void SpinSelector::SetCaption(int32_t value) {
  FormatSpinHelp(HelpFormat(static_cast<int32_t>(kind)), value, help, sizeof help);
  if (PopupHelpOwner() == this) HidePopupHelp();
  helpText_ = help;
}

void SpinSelector::UpdateCaption() { SetCaption(0); }

bool SpinSelector::IsUsable() { return GamePanel::IsUsable() && LocalHuman() && TurnComplete() && gHudShown; }

// Asks for 100 of each spin, cuts that to the club's range and lets the lie reduce it; the button
// works if anything is left on its own axis. With a side limit of 30 and a lie that takes it to 0,
// draw and fade are dead while knockdown and backspin may still work. The putter skips the lie
// step.
bool SpinSelector::CanSpin() {
  const GolfPlayer *p = Player();
  if (!p) return false;
  const GolferRecord &r = p->record;
  float top = 100.0f, side = 100.0f;
  const ClubRecord &c = GetClubRecord(r.club, static_cast<int>(r.shotType));
  side = side <= c.sideSpinLow ? c.sideSpinLow : side > c.sideSpinHigh ? c.sideSpinHigh : side;
  top = top <= c.backSpinLow ? c.backSpinLow : top > c.backSpinHigh ? c.backSpinHigh : top;
  if (r.club != kGolferPutter) {
    const BallState &b = r.ballAnim.ball;
    ApplyLieToShot(static_cast<uint8_t>(b.surfaceType << 4), b.lieVariant, r.club, 1.0f, nullptr, nullptr, nullptr,
                   nullptr, &top, &side, nullptr);
  }
  return SideButton(static_cast<int32_t>(kind)) ? side != 0.0f : top != 0.0f;
}

SHAPE *SpinSelector::GetStateShape(uint32_t state) {
  int set = 0;
  // A button that cannot spin keeps its normal picture even with the focus. The pressed picture
  // needs both the mouse button down and a nonzero state, for which DrawArt passes pointerInside.
  if (HasFocus() && CanSpin() && !CalibrationUp()) set = gMouseButtonDown && state != 0 ? 2 : 1;
  const Brush &b = kind >= 1 && kind <= 4 ? art[set][kind] : art[0][0];
  return b.valid ? b.image : nullptr;
}

void SpinSelector::DrawArt() {
  SHAPE *shape = GetStateShape(pointerInside);
  eraseMask = shape;
  if (!shape || !gHudBar) return;
  // Each picture carries its own offset from the one HUD anchor: an anchor at 400 and a shape
  // anchor of 30 put the left edge at 370.
  const int32_t left = gHudBar->anchorX - shape->anchorx();
  int32_t top = gHudBar->anchorY - shape->anchory();
  if (kind == kSpinKnockdown && Mode() == 1) top += 3;
  SetRect(left, top, left + shape->width(), top + shape->height());
  WINDOW_set(gPageWorlds[gWorkPage].window);
  SHAPE_blend(shape, left, top);
  WINDOW_unset();
}

void SpinSelector::Draw(int32_t toFront) {
  if (!IsUsable()) return;
  // The old picture goes first, while the rectangle and eraseMask still belong to it; DrawArt
  // replaces both.
  Erase(toFront);
  DrawArt();
  ShowRect(rect_, toFront);
}

int32_t SpinSelector::OnMouseDown(int32_t x, int32_t y, uint32_t flags) {
  if (CalibrationUp() || !CanSpin()) return 0;
  const int32_t id = static_cast<int32_t>(kind);
  const bool usable = IsUsable();
  const bool inside = usable && GamePanel::PointInside(x, y);
  const bool sound = usable && HasFocus() && inside && SoundsOn();
  // Bit 0 marks the press that resets the axis. Both captions of the axis go to 0, since the two
  // buttons show the same value with opposite signs.
  if (flags & 1) {
    if (sound) PlayMenuSound(2);
    if (!inside) return 0;
    if (!SideButton(id)) {
      AnimateTopBackSpin(0.0f);
      Caption(kSpinBackspin, 0);
      Caption(kSpinKnockdown, 0);
      return 1;
    }
    AnimateSideSpin(0.0f);
    Caption(kSpinDraw, 0);
    Caption(kSpinFade, 0);
    JW_WaitForClick();
    return 1;
  }
  if (sound) PlayMenuSound(1);
  if (!inside) return 0;
  const float limit = id == kSpinDraw || id == kSpinBackspin ? 50.0f : -50.0f;
  const bool side = SideButton(id);
  // The hold carries on from the present spin, as a fraction of this button's extreme. Spin lying
  // the other way makes t negative: side spin 10 under the fade button starts at -0.2 and passes
  // through 0 after about four steps.
  float t = (side ? gPowerMeter.sideSpinSetting : gPowerMeter.backSpinSetting) / limit;
  const float step = side ? kSideSpinStep : kTopBackSpinStep;
  while (JW_IsMouseButtonDown()) {
    if (side)
      AnimateSideSpin(limit * t);
    else
      AnimateTopBackSpin(limit * t);
    // Held at 1, so the target stops at the button's extreme; the club's limits may stop the meter
    // sooner.
    t = std::min(t + step, 1.0f);
  }
  if (side) {
    if (gShotSetupSeams.tipHint) gShotSetupSeams.tipHint(id == kSpinDraw ? 7 : 8);
    // Read back from the meter, because the club may have stopped the spin short of the last
    // target.
    Caption(kSpinDraw, SpinPercent(kSpinDraw, gPowerMeter.sideSpinSetting));
    Caption(kSpinFade, SpinPercent(kSpinFade, gPowerMeter.sideSpinSetting));
  } else {
    Caption(kSpinBackspin, SpinPercent(kSpinBackspin, gPowerMeter.backSpinSetting));
    Caption(kSpinKnockdown, SpinPercent(kSpinKnockdown, gPowerMeter.backSpinSetting));
  }
  JW_WaitForClick();
  return 1;
}

void SpinSelector::AnimateTopBackSpin(float target) {
  const float from = gPowerMeter.backSpinSetting;
  // Setting the target first shows where the club's limits will stop it. From 0 toward 50 with a
  // limit of 20, to becomes 20 and the animation lasts 280 ms.
  SetMeterTopBackSpin(target);
  const float to = gPowerMeter.backSpinSetting;
  const float duration = std::fabs(to - from) / 50.0f * kSpinHalfRangeMs;
  // Nothing to animate; the meter already holds the clamped target.
  if (!(duration > 0.0f)) return;
  const uint32_t start = gFrameTick;
  float f = 0.0f;
  do {
    KeepAlive();
    f = Fraction(start, duration);
    SetMeterTopBackSpin((1.0f - f) * from + f * to);
    ResetAim();
  } while (f < 1.0f);
}

void SpinSelector::AnimateSideSpin(float target) {
  const float from = gPowerMeter.sideSpinSetting;
  AimTarget *aim = gAimTargetControl;
  // Aim and landing point are taken once, before the spin changes. Every frame is worked out from
  // this pair and not from the frame before, so errors do not add up.
  const Vec3 a0 = gShotAimPoint;
  const Vec3 l0 = aim ? aim->landingPoint : a0;
  if (aim) aim->useMeterPower = 1;
  SetMeterSideSpin(target);
  const float to = gPowerMeter.sideSpinSetting;
  const float duration = std::fabs(to - from) / 50.0f * kSpinHalfRangeMs;
  if (!(duration > 0.0f)) {
    if (aim) aim->useMeterPower = 0;
    return;
  }
  const uint32_t start = gFrameTick;
  float f = 0.0f;
  do {
    KeepAlive();
    f = Fraction(start, duration);
    // The spin must be in the meter before the preview below, which launches with it.
    SetMeterSideSpin((1.0f - f) * from + f * to);
    if (GolfPlayer *p = Player()) {
      gShotAimPoint = SideSpinPreviewAim(p->record.ballAnim.ball, a0, l0);
      gAimTarget = gShotAimPoint;
    }
    ResetAim();
  } while (f < 1.0f);
  if (aim) aim->useMeterPower = 0;
}

Vec3 SideSpinPreviewAim(const BallState &ball, const Vec3 &a0, const Vec3 &l0) {
  BallState scratch = ball;
  // This leaves both shared aim points at a0, so the caller has to store the returned aim in them.
  gShotAimPoint = a0;
  gAimTarget = a0;
  scratch.probeMode = 1;
  scratch.Launch(0, 0, 0, gPowerMeter.targetPower, 0.0f);
  Vec3 old;
  scratch.SwapWind(old, Vec3{});
  scratch.BeginFlight();
  // A ball that never settles is cut off where a recorded flight would be.
  for (int i = 0; i < kSpinPreviewSteps && scratch.IsInFlight(); ++i) gSpinPreviewStep(scratch);
  const Vec3 rest = scratch.position;
  scratch.probeMode = 0;
  // The aim shifts by as much as the preview missed: with a0 at 100, l0 at 98 and rest at 104, the
  // new aim is 94.
  return Vec3Add(a0, Vec3Subtract(l0, rest));
}

// ---- the meter's buttons ------------------------------------------------------------------------

int16_t CreateSpinButtons(SwingMeter *meter) {
  if (!meter) return 2;
  for (int32_t id = 1; id <= 4; ++id) {
    auto *b = new (std::nothrow) SpinSelector(id, 0, 0);
    // Buttons made before a failed allocation stay in the meter's slots.
    if (!b) return 2;
    b->SetUp();
    meter->spinButtons[id - 1] = b;
    if (UiScreen *bar = meter->Owner()) bar->AddControl(b);
  }
  return 0;
}

void SpinButtonsClubChanged(int captions) {
  if (!Player()) return;
  // Writing each setting back to itself clamps it to the new club: side spin 40 under a limit of
  // 25 becomes 25.
  SetMeterSideSpin(gPowerMeter.sideSpinSetting);
  SetMeterTopBackSpin(gPowerMeter.backSpinSetting);
  if (!captions) return;
  for (int32_t id = 1; id <= 4; ++id)
    if (SpinSelector *b = Button(id)) b->UpdateCaption();
}

/*
 * Keeps a wind arrow and speed line painted in the work page and erases them again from the
 * background page. LoadArt fills the arrow brushes and sets the positions that drawing depends on,
 * so it runs before the first draw. Idle refreshes gWindSpeed and picks a new arrowFrame when the
 * flicker timer runs out, but paints nothing itself; DrawWind does that and widens rect_ to cover
 * what it drew. gWindPanelDrawn links the two halves: DrawWind sets it, and Erase does nothing
 * until it is set.
 */
#include "hud/wind_panel.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "course/physics/ball_links.h"
#include "course/physics/wind.h"
#include "game/flow/current_game.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/calibration/calibration_panels.h"
#include "hud/shot/shot_meter.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/frame_due.h"
#include "sys/pending.h"
#include "sys/util/rand.h"
#include "ui/game_text.h"

WindPanel *gWindPanel = nullptr;
int32_t gWindPanelDrawn = 0;

namespace {

void StandInReferencePoint(int32_t *x, int32_t *y) {
  NotBuiltYet("HudBar reference point");
  *x = gScreenWidth - 1;
  *y = gScreenHeight - 1;
}
void BuiltInPanelSize(int32_t mode, int32_t *width, int32_t *height) {
  mode = std::clamp(mode, 0, 4);
  *width = kHudPanelWidth[mode];
  *height = kHudPanelHeight[mode];
}
int32_t StandInModal() {
  NotBuiltYet("in-game modal state");
  return 0;
}
const WindPanelServices kStandIns{StandInReferencePoint, BuiltInPanelSize, IsCalibrationActive, StandInModal};
const WindPanelServices *gServices = &kStandIns;

int32_t DisplayMode() { return std::clamp(gDisplayModeIndex, 0, kInterfaceArtModes - 1); }

// A light wind's arrow wavers slowly, a strong one quickly.
uint32_t FlickerInterval(int32_t setting) {
  // Setting 1 waits 66 to 1731 ms between flickers, every other setting 50 to 715 ms.
  return setting == 1 ? static_cast<uint32_t>(Rand31() % 1666 + 66) : static_cast<uint32_t>(Rand31() % 666 + 50);
}

bool IsEmpty(const JW_Rect &r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// Only the pointer is kept, so the table passed in must outlive its use here.
void SetWindPanelServices(const WindPanelServices *services) { gServices = services ? services : &kStandIns; }
const WindPanelServices &WindPanelStandIns() { return kStandIns; }

WindPanel::WindPanel() : label(gWindStr) {
  kind_ = kUiKindWindPanel;
  for (Brush &b : arrows) BrushClear(&b);
}

WindPanel::~WindPanel() {
  for (Brush &b : arrows) BrushFree(&b);
  // Another panel may have taken the global since; it is cleared only when it still points here.
  if (gWindPanel == this) gWindPanel = nullptr;
}

int16_t WindPanel::LoadArt() {
  // Old brushes are released first, so the art can be loaded again, for instance after a display
  // mode change.
  for (Brush &b : arrows) {
    BrushFree(&b);
    BrushClear(&b);
  }
  const int32_t mode = DisplayMode();
  int16_t status = art.Load(&gInterfaceArtSpec[mode], kWindArtFile, 0);
  // The first failure ends the loop and its status is returned; later brushes stay cleared.
  // Pictures are numbered from 1 in the art, from 0 in the array.
  for (int k = 0; k < kWindArrowFrames && status == 0; ++k) {
    status = art.GetFrameShape(static_cast<uint32_t>(k + 1), &arrows[k], 0, 1);
    if (status == 0) status = BrushLock(&arrows[k]);
  }
  art.Unload();

  int32_t x = 0, y = 0, panelWidth = 0, panelHeight = 0;
  gServices->hudReferencePoint(&x, &y);
  gServices->panelSize(mode, &panelWidth, &panelHeight);
  // A reference point of 639,479 with a 640 by 480 panel gives left 49 (639 - 589.6) and top 330
  // (479 - 148.8).
  left = static_cast<int32_t>(x - 0.92125 * panelWidth);
  top = static_cast<int32_t>(y - 0.31 * panelHeight);
  width = arrows[0].valid == 1 ? arrows[0].width : 0;
  height = arrows[0].valid == 1 ? arrows[0].height : 0;
  // Room for the wind line below and to the right of the arrow.
  SetRect(left - 12, top, left - 12 + static_cast<int32_t>(width + 0.3 * width),
          top + static_cast<int32_t>(height + 0.25 * height));
  textX = left + width / 2 + 2;
  textY = top + height - height / 4;
  flickerInterval = FlickerInterval(GameLink().WindSetting());
  // Due at once, so the first Idle that gets past the refresh already moves the arrow.
  nextFlicker = gFrameTick;
  arrowFrame = WindArrowFrame();
  return status;
}

namespace {

// The wind the panel shows is the wind of this moment: the first picture of
// a tee is drawn before any frame has run the update.
bool RefreshWindSpeed() {
  // On false gWindSpeed keeps its last value, which DrawWind then still prints.
  if (!IsWindPanelShown() || gServices->modalActive() || gServices->calibrationActive()) return false;
  gWindSpeed = CurrentWindValue();
  return true;
}

}  // namespace

int32_t WindPanel::Idle() {
  if (!RefreshWindSpeed()) return 1;
  const int32_t setting = GameLink().WindSetting();
  // The signed difference survives the tick counter wrapping: due at 0xFFFFFFF0 and now at 0x10
  // gives 32, so the flicker is due.
  if (setting != 0 && static_cast<int32_t>(gFrameTick - nextFlicker) >= 0) {
    nextFlicker = gFrameTick + flickerInterval;
    flickerInterval = FlickerInterval(setting);
    arrowFrame = WindArrowFrame();
  }
  if (setting != 0) FrameDueAt(nextFlicker);
  return 1;
}

void WindPanel::Paint(int32_t present) {
  if (!(flags_ & kUiShown)) return;
  // The old picture must go before the new one is drawn, or the digits would overlap. With a calm
  // setting DrawWind adds nothing and the present copy shows the bare background.
  Erase(0);
  DrawWind(GameLink().WindSetting());
  if (present) JW_CopyWorldRect(gCurrentDisplayWorld, &rect_, &gPageWorlds[gWorkPage], &rect_);
}

void WindPanel::Erase(int32_t present) {
  if (!gWindPanelDrawn) return;
  gWindPanelDrawn = 0;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect_, &gPageWorlds[gBackgroundPage], &rect_);
  if (present)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect_, &gPageWorlds[gWorkPage], &rect_);
  else
    JW_AddDirtyRect(&rect_);
}

void WindPanel::DrawWind(int32_t setting) {
  if (!(flags_ & kUiShown) || setting == 0) return;
  RefreshWindSpeed();
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  const int32_t frame = std::clamp(arrowFrame, 0, kWindArrowFrames - 1);
  JW_Rect drawn;
  BrushDrawClipped(&arrows[frame], page, left, top, &drawn, nullptr);
  if (!IsEmpty(drawn)) JW_UnionRect(&rect_, &drawn, &rect_);
  drawnFrame = frame;
  FormatText();
  // The wind line is part of what the panel drew: its box joins the
  // rectangle too, so the next erase takes the old number away.
  if (gFnpFontSet[1]) {
    FnpSetFont(gFnpFontSet[1], page, kFnpLeft, 0xFFFFFFFFu, 0xFF000000u, 1, gFnpShadowByMode[DisplayMode()],
               0xFF000000u);
    FnpDrawText(textX, textY, text);
    JW_Rect line;
    FnpTextRect(textX, textY, text, &line, -1, -1);
    if (!IsEmpty(line)) JW_UnionRect(&rect_, &line, &rect_);
  }
  gWindPanelDrawn = 1;
  JW_AddDirtyRect(&rect_);
}

void WindPanel::FormatText() {
  char speed[32];
  // The speed is printed doubled: gWindSpeed 7 reads "14  mph", with two spaces because the unit
  // brings its own.
  std::snprintf(speed, sizeof speed, "%d %s", 2 * gWindSpeed, " mph");
  std::snprintf(text, sizeof text, "%s %s", speed, label ? label : "");
}

int16_t CreateWindPanel() {
  WindPanel *panel = new (std::nothrow) WindPanel;
  if (!panel) return 2;
  // Set before loading, so the panel stays in place even when LoadArt returns an error.
  gWindPanel = panel;
  return panel->LoadArt();
}

void UpdateWindPanel() {
  const int32_t setting = GameLink().WindSetting();
  if (setting != 0 && gWindPanel) gWindPanel->DrawWind(setting);
}

bool IsWindPanelShown() {
  return gWindPanel && (gWindPanel->Flags() & kUiShown) && GameLink().WindSetting() != 0;
}

int32_t WindArrowFrame() {
  int32_t view = 0;
  if (!ViewLink().GetViewHeading(view)) view = 0;
  // Unsigned arithmetic wraps the angle within 65536 units a turn. Wind 0x2800 seen from view
  // 0xF000 gives 0x3800; the random 0 to 4095 takes it up to 0x47FF, so the arrow alternates
  // between frames 3 and 4.
  const uint32_t h = (static_cast<uint32_t>(CurrentWindDirection()) - static_cast<uint32_t>(view) +
                      static_cast<uint32_t>(Rand31() & 4095)) & 0xFFFFu;
  return static_cast<int32_t>(h / 4096);
}

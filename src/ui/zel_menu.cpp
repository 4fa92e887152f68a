/*
 * Sets up and runs what the menus have in common. The constructor paints the picture, starts the
 * animation and the light and loads the fonts; Update then moves animation and light on by
 * gFrameTick, and Show and Hide draw and erase. The light and the restart tick are globals shared
 * by all menus, so a light can outlive the menu that made it.
 */
#include "ui/zel_menu.h"

#include <algorithm>
#include <new>

#include "gfx/font/fnp.h"
#include "gfx/jw/shell_anim.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/frame_due.h"
#include "sys/jw/jw_error.h"
#include "ui/background_picture.h"
#include "ui/dialog.h"
#include "ui/generic_control.h"

ShellAnim *gMenuLight = nullptr;
uint32_t gScreenAnimRestartTick = 0;

namespace {

constexpr const char *kFrontEndFontNames[kFrontEndFontCount] = {
    "hal10b.ffn",   "hal12b.ffn",   "hal13i.ffn",   "hal18i.ffn",   "hal24i.ffn",  "aurora10.ffn",
    "aurora10.ffn", "aurora12.ffn", "aurora14.ffn", "aurora16.ffn", "aurora18.ffn"};
// SizeFont(n) returns the font of entry n - 1, so the order here matters to its callers.
constexpr const char *kSizeFontNames[kSizeFontCount] = {
    "aurora8.ffn",  "aurora9.ffn",  "aurora10.ffn", "aurora11.ffn", "aurora12.ffn", "aurora13.ffn",
    "aurora14.ffn", "aurora16.ffn", "aurora18.ffn", "aurora20.ffn", "aurora22.ffn", "aurora24.ffn",
    "aurora26.ffn", "aurora28.ffn", "aurora30.ffn", "aurora32.ffn", "aurora34.ffn", "aurora36.ffn",
    "aurora40.ffn", "aurora45.ffn", "aurora48.ffn", "aurora58.ffn", "aurora72.ffn", "aurora90.ffn"};
constexpr int kHelpSizeFont = 8;  // "aurora16.ffn"

constexpr int32_t kLightPathValue = 99;
constexpr int32_t kLightRate = 60;
constexpr int32_t kScreenAnimRate = 30;
constexpr uint32_t kScreenAnimPeriodS = 15;  // plays again once more than this has passed

// A font that fails to load leaves handle 0, which the destructor skips; the menu still opens.
void LoadFont(JW_Handle *font, const char *name) {
  if (FnpLoadFont(font, &gFontsSpec, name, 0) != kFnpOk) {
    *font = 0;
    JW_ReportError(7, false);
  }
}

}  // namespace

// The light runs right along the bottom of the menu, a little lower with
// every step, turns back halfway along, and ends in a flare near the middle
// while it grows and shrinks (from point 100 on).
const std::array<JW_Point, kMenuLightPoints> kMenuLightPath = [] {
  std::array<JW_Point, kMenuLightPoints> p{};
  for (int32_t i = 0; i < kMenuLightPoints; ++i) {
    int32_t x, y;
    if (i < 64) {
      // x goes from 3 to 633. y drops a pixel per point up to 507, then one every six points:
      // point 63 gives 507 + 58 / 6 = 516.
      x = 3 + 10 * i;
      y = i < 6 ? 502 + i : 507 + (i - 5) / 6;
    } else if (i < 100) {
      // Continues from point 63: point 64 is at (623, 516), point 99 at (273, 510).
      x = 633 - 10 * (i - 63);
      y = 516 - (i - 63) / 6;
    } else {
      // One pixel right per point and one up every three: point 144 ends at (318, 495).
      x = 273 + (i - 99);
      y = 510 - (i - 99) / 3;
    }
    p[static_cast<size_t>(i)] = {x, y};
  }
  return p;
}();

// The null lets a later menu make a new light and makes a second call harmless.
void DeleteMenuLight() {
  delete gMenuLight;
  gMenuLight = nullptr;
}

// 1024 pixels give (1024 - 800) / 2 = 112; a screen narrower than the layout gives 0, not a
// negative offset.
int32_t UiOffsetX() { return std::max(0, (gScreenWidth - 800) / 2); }
int32_t UiOffsetY() { return std::max(0, (gScreenHeight - 600) / 2); }

ZelMenu::ZelMenu(const char *picture, const char *animation, int32_t animX, int32_t animY, JW_FileSpec *archive,
                 int32_t lightOn, int32_t) {
  helpAnchorX_ = gScreenWidth / 2;
  helpAnchorY_ = gScreenHeight - 8;
  helpHorizontalAnchor_ = 1;
  if (picture) DrawBackgroundPicture(archive, picture);
  if (animation) {
    screenAnim_ = new (std::nothrow) ShellAnim(animation, MainArchive(), animX, animY, kAnimOnceHold, 0, 0, 0);
    if (screenAnim_) {
      screenAnim_->rate = kScreenAnimRate;
      // The first frame stands until the first restart, a second from now.
      gScreenAnimRestartTick = gFrameTick - kScreenAnimPeriodS * 1000;
      screenAnim_->Start();
      screenAnim_->Pause();
    }
  }
  if (!lightOn) {
    DeleteMenuLight();
  } else if (!gMenuLight) {
    // Reached only when no light runs, so a running light keeps its place on the path from one
    // menu to the next.
    const JW_Point &first = kMenuLightPath[0];
    gMenuLight = new (std::nothrow) ShellAnim("amlight.fsh", MainArchive(), first.x, first.y, kAnimPathOnce, 0, 0, 0);
    if (gMenuLight) {
      gMenuLight->SetPath(kMenuLightPath.data(), kMenuLightPoints, kLightPathValue);
      gMenuLight->rate = kLightRate;
      gMenuLight->Start();
    }
  }
  keyboardNav_ = 1;
  for (int i = 0; i < kFrontEndFontCount; ++i) LoadFont(&frontEndFonts_[i], kFrontEndFontNames[i]);
  for (int i = 0; i < kSizeFontCount; ++i) LoadFont(&sizeFonts_[i], kSizeFontNames[i]);
}

ZelMenu::~ZelMenu() {
  // The shared light is not deleted here, as the next menu may go on using it.
  delete screenAnim_;
  for (JW_Handle &f : frontEndFonts_)
    if (f) FnpFreeFont(&f);
  for (JW_Handle &f : sizeFonts_)
    if (f) FnpFreeFont(&f);
}

int32_t ZelMenu::Update() {
  UiScreen::Update();
  if (screenAnim_) {
    bool restarted = false;
    // Whole seconds are compared: 15999 ms gives 15 and waits, 16000 ms gives 16 and restarts. The
    // unsigned difference stays right when the tick wraps.
    if ((gFrameTick - gScreenAnimRestartTick) / 1000 > kScreenAnimPeriodS) {
      gScreenAnimRestartTick = gFrameTick;
      screenAnim_->Restart();  // a sprite still playing goes on undisturbed
      restarted = true;
    }
    // Drawn again when its picture moves on; a held picture stays as it is.
    if (restarted || screenAnim_->NeedsRedraw()) {
      screenAnim_->Erase();
      screenAnim_->Update();
    }
    // Asks for a frame at the first tick that passes the test above, 16 s after the last restart.
    FrameDueAt(gScreenAnimRestartTick + (kScreenAnimPeriodS + 1) * 1000);
  }
  // The shared light moves on whenever its next point is due.
  if (gMenuLight) gMenuLight->Redraw();
  return 1;
}

void ZelMenu::Show(int32_t) {
  // The light is painted first, so that controls and animation are drawn over it.
  if (gMenuLight) gMenuLight->PaintOnce();
  DrawAll(0);
  if (screenAnim_) screenAnim_->Update();
}

// The light stays on the screen, since it belongs to all menus.
void ZelMenu::Hide(int32_t) {
  EraseAll(0);
  if (screenAnim_) screenAnim_->Erase();
}

void ZelMenu::SetControlHelp(GenericControl *control, const char *text, int32_t x, int32_t y) {
  // Both must be -1; a single -1 counts as a real coordinate.
  const bool own = x == -1 && y == -1;
  SetPlainControlHelp(control, text, own ? helpAnchorX_ : x, own ? helpAnchorY_ : y, helpHorizontalAnchor_,
                      SizeFont(kHelpSizeFont));
}

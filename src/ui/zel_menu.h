// The menu base of every front-end screen: a full-screen picture painted into
// both pages, a screen animation that plays again every 16 seconds, the
// front end's fonts, the pop-up help of its controls in one line at the
// bottom centre, and the shared light that sweeps along the bottom of the
// menus.
#pragma once

#include <array>
#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "sys/jw/jw_file.h"
#include "ui/controls/push_button.h"
#include "ui/ui_screen.h"

class ShellAnim;
class GenericControl;

// The light shared by all menus ("amlight"); null while none runs.
extern ShellAnim *gMenuLight;
// The tick at which the screen animation was last started again.
extern uint32_t gScreenAnimRestartTick;
inline constexpr int32_t kMenuLightPoints = 145;
extern const std::array<JW_Point, kMenuLightPoints> kMenuLightPath;
void DeleteMenuLight();

// The interface offsets of the display mode: where the 800 x 600 layout of
// the menus sits on a larger screen.
int32_t UiOffsetX();
int32_t UiOffsetY();

inline constexpr int kFrontEndFontCount = 11;
inline constexpr int kSizeFontCount = 24;

class ZelMenu : public UiScreen {
 public:
  // unused: a value without effect. A picture or animation name may be null.
  ZelMenu(const char *picture, const char *animation, int32_t animX, int32_t animY, JW_FileSpec *archive,
          int32_t lightOn, int32_t unused);
  ~ZelMenu() override;

  // Always 1: the menu goes on whatever its controls said.
  int32_t Update() override;
  // The flag is not passed on: a menu always marks its area dirty.
  virtual void Show(int32_t present);
  virtual void Hide(int32_t present);
  // (-1, -1) takes the menu's help anchor.
  virtual void SetControlHelp(GenericControl *control, const char *text, int32_t x, int32_t y);

  // Size font n counted from 1 ("aurora8.ffn" .. "aurora90.ffn").
  JW_Handle SizeFont(int n) const { return n >= 1 && n <= kSizeFontCount ? sizeFonts_[n - 1] : 0; }

  ShellAnim *screenAnim_ = nullptr;
  MenuHolder holder_;
  JW_Handle frontEndFonts_[kFrontEndFontCount] = {};
  JW_Handle sizeFonts_[kSizeFontCount] = {};
  int32_t helpAnchorX_ = 0, helpAnchorY_ = 0;
  int32_t helpHorizontalAnchor_ = 1;
};

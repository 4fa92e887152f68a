/*
 * Builds, draws and runs two in-play calibration panels that share the globals declared below.
 * Opening a panel calls Build, which makes its controls and loads its art and font, and then
 * paints it; Close undoes all of this and restores the pixels. The arrows and slider drags write
 * gAnalogCalibration at once, and only OK stores it, while Cancel reads the stored value back.
 * Painting goes to the work page and always redraws the whole panel, so a button or arrow that is
 * asked to draw itself repaints its panel first.
 */
#include "hud/calibration/calibration_panels.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/sound_object.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/shape_file.h"
#include "hud/hud_art.h"
#include "hud/shot/swing_meter.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/reg_prefs.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/ui_screen.h"

// Filled by MakeCalibrationPanels and set back to null by the destructors, so the button actions
// and free functions test them before use.
AnalogCalibrationScreen *gAnalogCalibrationScreen = nullptr;
ProSwingCalibrationScreen *gProSwingCalibrationScreen = nullptr;

namespace {

constexpr uint32_t kTitleColour = 0xFFFFFC17;
constexpr uint32_t kShadowColour = 0xFF000000;
constexpr uint32_t kTickColour = 0xFFFFFFFF;
constexpr uint32_t kParagraphColour = 0xFF000000;
constexpr const char *kPanelFonts[5] = {"aurora16.ffn", "aurora18.ffn", "aurora24.ffn", "aurora32.ffn",
                                        "aurora38.ffn"};

// Held to 0-4 because the result indexes the five-entry layout and font tables.
int32_t Mode() { return std::clamp(gDisplayModeIndex, 0, 4); }
// The speed panel's height serves as the layout unit of both panels: margins are fifths of it, and
// the slider's half height and full ticks are tenths.
int32_t Ha() { return kAnalogPanelHeight[Mode()]; }
int32_t Arrow() { return kCalibrationArrowSize[Mode()]; }

JW_GraphicsWorld *Page() { return &gPageWorlds[gWorkPage]; }

const char *Text(const char *t) { return t ? t : ""; }
const char *Entry(const char *name, int32_t index) { return Text(LookupGameText(name, index)); }

// Wipes the last paint before a redraw and removes the panel on closing. When the panel brush
// failed to load, this copy alone clears the old knob and text.
void RestoreFromBackground(const JW_Rect &r) {
  JW_CopyWorldRect(Page(), &r, &gPageWorlds[gBackgroundPage], &r);
}

void DrawPanelBrush(Brush &brush, const JW_Rect &r) {
  if (!brush.valid) return;
  JW_Rect clip;
  JW_IntersectRect(&r, &gScreenRect, &clip);
  BrushDrawCached(&brush, Page(), clip, r.right - r.left, r.bottom - r.top, r.left, r.top);
}

// A failure here does not stop the panel from opening: the brush is left cleared or the font 0,
// and the drawing code tests for both.
void LoadPanelArt(Brush *brush, JW_Handle *font) {
  BrushClear(brush);
  // The panel art is the dialogs' own: the interface art of the display mode.
  if (BrushLoad(brush, UiArtArchive(), "bkdialog.fsh", 0, 0, 0, 0) != kBrushOk) BrushClear(brush);
  if (FnpLoadFont(font, &gFontsSpec, kPanelFonts[Mode()], 0) != kFnpOk) {
    *font = 0;
    JW_ReportError(static_cast<JW_Error>(7), false);
  }
}

// Both are left cleared, so a later test of the brush or font finds nothing to free. The buttons
// were constructed with this font, so callers delete them first.
void FreePanelArt(Brush *brush, JW_Handle *font) {
  if (*font) FnpFreeFont(font);
  *font = 0;
  if (brush->valid) BrushFree(brush);
  BrushClear(brush);
}

void RedrawMeterBackground() {
  if (gSwingMeter) gSwingMeter->DrawBackground();
}

void TitleFont(JW_Handle font, uint8_t alignment) {
  FnpSetFont(font, Page(), alignment, kTitleColour, 0, 0, 1, kShadowColour);
}

void StoreAndClose(GenericControl *) {
  if (!gAnalogCalibrationScreen) return;
  WriteRegPref(kRegAnalogCalibration, gAnalogCalibration);
  gAnalogCalibrationScreen->Close();
}

// Close deletes the panel's buttons, so control is not touched after StoreAndClose returns.
int32_t SpeedOk(GenericControl *control) {
  StoreAndClose(control);
  return 0;
}

// Arrows and drags have already changed gAnalogCalibration, so cancelling means reading the stored
// value again.
int32_t SpeedCancel(GenericControl *) {
  uint32_t stored = kCalibrationDefault;
  // A nonzero result counts as a failed read, and the default of 60 replaces whatever stored then
  // holds.
  if (ReadRegPref(kRegAnalogCalibration, &stored) != 0) stored = kCalibrationDefault;
  // The stored value is the user's to edit: it is held to the speed's range
  // as the meter holds it when it reads it.
  gAnalogCalibration = std::clamp<uint32_t>(stored, kCalibrationMin, kCalibrationMax);
  if (gAnalogCalibrationScreen) gAnalogCalibrationScreen->Close();
  return 0;
}

int32_t HelpOk(GenericControl *) {
  if (gProSwingCalibrationScreen) gProSwingCalibrationScreen->Close();
  return 0;
}

// A closed panel keeps no focus in the bar: a key the bar hands to its
// focus (Enter) would go to a panel with nothing in it.
void DropFocus(ControlPanel *panel) {
  UiScreen *bar = panel->Owner();
  // The bar's focus is cleared only when it is this panel, so closing does not take the focus from
  // another piece.
  if (bar && bar->FocusControl() == panel) bar->SetFocusControl(nullptr);
  // The controls have been deleted by the time Close gets here, so the child list must not keep
  // one of them as its focus.
  panel->Children().SetFocusControl(nullptr);
  panel->SetFocus(0);
}

// Immediate copies the work page's pixels straight to the display; otherwise the rectangle is only
// marked dirty for a later update.
void Present(const JW_Rect &r, int32_t immediate) {
  if (immediate)
    JW_CopyWorldRect(gCurrentDisplayWorld, &r, Page(), &r);
  else
    JW_AddDirtyRect(&r);
}

}  // namespace

// ---- the buttons --------------------------------------------------------------------------------

CalibrationButton::CalibrationButton(int32_t x, int32_t y, const char *caption, JW_Handle font, UiScreen *owner,
                                     uint8_t alignment)
    : PushButton(x, y, caption, font, owner, 0, alignment, 0, 0, 0, 0, nullptr) {
  SetColours(kButtonNormalColour, kButtonDisabledColour, kButtonFocusedColour, kButtonPressedColour);
}

// Repaints the panel under the caption, then draws the button again with the caller's present
// value. The panel painters call PushButton::Draw by its qualified name; a virtual call there
// would come back here and recurse without end.
void CalibrationButton::Draw(int32_t present) {
  if (!(flags_ & kUiShown)) return;
  RedrawOpenCalibration();
  PushButton::Draw(present);
}

// The three shapes are borrowed from the panel's locked art brushes, so an arrow must be deleted
// before those are freed. A null shape gives an empty rectangle. With flags_ at 0 the arrow stays
// hidden until kUiShown is set.
CalibrationArrowButton::CalibrationArrowButton(int32_t x, int32_t y, SHAPE *normal, SHAPE *lit, SHAPE *pressed,
                                               uint32_t direction)
    : GamePanel(0), x(x), y(y), normal(normal), lit(lit), pressed(pressed), direction(direction) {
  flags_ = 0;
  image = normal;
  rect_ = image ? JW_Rect{x, y, x + image->width(), y + image->height()} : JW_Rect{x, y, x, y};
}

bool CalibrationArrowButton::IsShown() { return (flags_ & kUiShown) != 0; }

// Focus decides first: without it the normal image shows even under the pointer. The pressed image
// also needs hover, which is as fresh as the last HitTest. The rectangle is recomputed because the
// images may differ in size.
void CalibrationArrowButton::ChooseImage() {
  if (!HasFocus())
    image = normal;
  else if (gMouseButtonDown && hover)
    image = pressed;
  else
    image = lit;
  rect_ = image ? JW_Rect{x, y, x + image->width(), y + image->height()} : JW_Rect{x, y, x, y};
}

// Also records the result in hover, which ChooseImage reads, so a call made merely to test a point
// can change the next image drawn.
int32_t CalibrationArrowButton::HitTest(int32_t px, int32_t py, uint32_t) {
  hover = IsShown() && JW_PtInRect(px, py, &rect_) ? 1 : 0;
  return static_cast<int32_t>(hover);
}

bool CalibrationArrowButton::PointInside(int32_t px, int32_t py) {
  pointerInside = HitTest(px, py, 0) ? 1 : 0;
  return pointerInside != 0;
}

void CalibrationArrowButton::DrawImage() {
  ChooseImage();
  if (!IsShown() || !image) return;
  WINDOW_set(Page()->window);
  SHAPE_blend(image, x, y);
  WINDOW_unset();
}

// The image is blended, so the panel is repainted first to remove the previous state's image.
// DrawAnalogCalibration calls DrawImage rather than Draw, which keeps this from recursing.
void CalibrationArrowButton::Draw(int32_t immediate) {
  if (!IsShown()) return;
  DrawAnalogCalibration();
  DrawImage();
  Present(rect_, immediate);
}

void CalibrationArrowButton::OnClick() {
  if (direction > 1) return;
  if (gGolfPrefs.GetMenuSounds() && gGolfPrefs.GetGameSounds())
    if (SoundObject *s = GetMenuSound(direction == 0 ? 3 : 4)) s->Play();
  const double step = 100.0 / 22.0;
  const double value = static_cast<double>(static_cast<int32_t>(gAnalogCalibration));
  // The cast drops the fraction of the 4.54 step, so up adds 4 and down takes 5: from 60, up gives
  // 64 (64.54) and down gives 55 (55.45). An up followed by a down ends at 59.
  int32_t next = static_cast<int32_t>(direction == 0 ? value + step : value - step);
  // Holds the end stops: 108 plus a step would be 112 and becomes 110.
  next = direction == 0 ? std::min(next, kCalibrationMax) : std::max(next, kCalibrationMin);
  gAnalogCalibration = static_cast<uint32_t>(next);
  DrawAnalogCalibration();
  JW_WaitForClick();
}

// ---- the speed panel ----------------------------------------------------------------------------

AnalogCalibrationScreen::AnalogCalibrationScreen() {
  // Centres the panel on the screen and insets the slider by two fifths of the height. In mode 0
  // (300 by 120) the inset is 48, so the slider is 204 wide, and it runs from 60 to 84 below the
  // panel's top.
  const int32_t m = Mode(), w = kAnalogPanelWidth[m], h = kAnalogPanelHeight[m];
  rect_.left = (gScreenWidth - w) / 2;
  rect_.top = (gScreenHeight - h) / 2;
  rect_.right = rect_.left + w;
  rect_.bottom = rect_.top + h;
  const int32_t ha = Ha();
  slider.left = rect_.left + 2 * (ha / 5);
  slider.top = rect_.top + h / 2;
  slider.right = rect_.right - 2 * (ha / 5);
  slider.bottom = slider.top + 2 * (ha / 10);
  BrushClear(&background);
  for (Brush &b : art) BrushClear(&b);
  InitChildren(4);
}

AnalogCalibrationScreen::~AnalogCalibrationScreen() {
  if (built) {
    // The controls go before the art and font, since the arrows point into the art's images and
    // the buttons were given the font.
    for (UiControl *c : {static_cast<UiControl *>(ok), static_cast<UiControl *>(cancel),
                         static_cast<UiControl *>(right), static_cast<UiControl *>(left)})
      if (c) delete RemoveChild(c);
    FreePanelArt(&background, &font);
  }
  for (Brush &b : art)
    if (b.valid) BrushFree(&b);
  // Cleared only when it names this object, so destroying another instance leaves the global
  // alone.
  if (gAnalogCalibrationScreen == this) gAnalogCalibrationScreen = nullptr;
}

void AnalogCalibrationScreen::Build() {
  if (built) return;
  if (!artLocked) {
    // Without the calibration art the panel still sets the speed by
    // dragging; it shows no knob and no arrows.
    if (ShapeFile *file = GetHudArtFile(kHudArtCalibrationSlot)) {
      artLocked = true;
      // Brush index equals frame number, and frames count from 1, so art[0] stays cleared. Frame 1
      // is the knob, 2-4 are the right arrow's normal, lit and pressed images, and 5-7 the left
      // arrow's.
      for (uint32_t f = 1; f <= 7; ++f) {
        Brush &b = art[f];
        // The image pointer is used only after the copy and the lock both succeed. A frame that
        // fails any test is freed and cleared, and shape() below then passes null for it.
        if (file->GetFrameShape(f, &b, 0, 1) == 0 && BrushLock(&b) == 0 && b.image) continue;
        if (b.valid) BrushFree(&b);
        BrushClear(&b);
      }
    }
  }
  LoadPanelArt(&background, &font);
  const int32_t ha = Ha(), a = Arrow();
  ok = new CalibrationButton(rect_.left + ha / 5, rect_.bottom - ha / 5, Text(gAnalogOKStr), font, &Children(),
                             kFnpLeft);
  ok->SetAction(SpeedOk);
  cancel = new CalibrationButton(rect_.right - ha / 5, rect_.bottom - ha / 5, Text(gCancelStr), font, &Children(),
                                 kFnpRight);
  cancel->SetAction(SpeedCancel);
  AddChild(ok);
  AddChild(cancel);
  // Places the arrows just outside the slider. In mode 0, a is 11 and d is 24 + 5 = 29, so the
  // left arrow starts 29 from the panel's edge and the slider begins at 48.
  const int32_t cy = (slider.top + slider.bottom) / 2, d = ha / 5 + a / 2;
  auto shape = [&](int f) { return art[f].valid ? art[f].image : nullptr; };
  right = new CalibrationArrowButton(rect_.right - a - d, cy - a / 2, shape(2), shape(3), shape(4), 0);
  left = new CalibrationArrowButton(rect_.left + d, cy - a / 2 + 3, shape(5), shape(6), shape(7), 1);
  AddChild(right);
  AddChild(left);
  built = 1;
}

// The order matters: controls are deleted before the art and font they use, and built is cleared
// before the meter redraws, so IsCalibrationActive no longer counts this panel by then.
void AnalogCalibrationScreen::Close() {
  if (!built) return;
  for (UiControl *c : {static_cast<UiControl *>(ok), static_cast<UiControl *>(cancel),
                       static_cast<UiControl *>(right), static_cast<UiControl *>(left)})
    if (c) c->SetActive(0, 0);
  RestoreFromBackground(rect_);
  JW_AddDirtyRect(&rect_);
  for (UiControl *c : {static_cast<UiControl *>(ok), static_cast<UiControl *>(cancel),
                       static_cast<UiControl *>(right), static_cast<UiControl *>(left)})
    if (c) delete RemoveChild(c);
  ok = cancel = nullptr;
  right = left = nullptr;
  FreePanelArt(&background, &font);
  for (Brush &b : art)
    if (b.valid) BrushFree(&b);
  artLocked = false;
  built = 0;
  DropFocus(this);
  RedrawMeterBackground();
}

void AnalogCalibrationScreen::Draw(int32_t) {
  if (built) DrawAnalogCalibration();
}

// Only sets the cursor over the slider; the value itself changes in Update, which polls the mouse.
int32_t AnalogCalibrationScreen::OnMouseMove(int32_t x, int32_t y, uint32_t buttons) {
  if (built && JW_PtInRect(x, y, &slider)) {
    JW_SetHandCursor();
    return 1;
  }
  return ControlPanel::OnMouseMove(x, y, buttons);
}

int32_t AnalogCalibrationScreen::OnKeyDown(uint32_t key) {
  // Closed, the panel holds nothing: its empty list would take the arrow
  // keys for a focus walk and keep them from the bar's other pieces.
  if (!built) return 0;
  if (key == kUiKeyEscape) {
    SpeedCancel(cancel);
    return 1;
  }
  if (key == kUiKeyEnter) {
    SpeedOk(ok);
    return 1;
  }
  return ControlPanel::OnKeyDown(key);
}

int32_t AnalogCalibrationScreen::Update() {
  if (built && gMouseButtonDown) {
    int16_t px = 0, py = 0;
    JW_GetMousePos(&px, &py);
    // A press on an arrow is a step, not a drag, so it is kept from the slider. HitTest also
    // refreshes the arrow's hover here.
    const bool onArrow = (right && right->HitTest(px, py, 0)) || (left && left->HitTest(px, py, 0));
    if (!onArrow && JW_PtInRect(px, py, &slider)) {
      const int32_t w = art[1].valid ? art[1].image->width() : 0;
      const double span = static_cast<double>(slider.right - slider.left);
      // Maps the slider's width onto 10-110. Without a knob image, a pointer 102 into a 204-wide
      // slider gives 0.5 * 100 + 10 = 60. The added half knob can carry the result past 110 near
      // the right end, which the clamp below cuts off.
      const auto value = static_cast<int32_t>((px - slider.left + w / 2) / span * 100.0 + 10.0);
      gAnalogCalibration = static_cast<uint32_t>(std::clamp(value, kCalibrationMin, kCalibrationMax));
      DrawAnalogCalibration();
    }
  }
  return ControlPanel::Update();
}

// Paints from back to front: background, texts, ticks, buttons, arrows, then the knob, which must
// cover the ticks. Missing art or font skips just its own part.
void DrawAnalogCalibration() {
  AnalogCalibrationScreen *p = gAnalogCalibrationScreen;
  if (!p || !p->built) return;
  const JW_Rect &r = p->rect_;
  const JW_Rect &s = p->slider;
  const int32_t ha = Ha();
  RestoreFromBackground(r);
  DrawPanelBrush(p->background, r);
  const int32_t cy = (s.top + s.bottom) / 2;
  if (p->font) {
    TitleFont(p->font, kFnpCentre);
    FnpDrawText((r.left + r.right) / 2, r.top + ha / 10, Text(gCalibrateMouse));
    TitleFont(p->font, kFnpRight);
    FnpDrawText(r.right - ha / 5, cy - ha / 5, Text(gAnalogFastStr));
    TitleFont(p->font, kFnpLeft);
    FnpDrawText(r.left + ha / 5, cy - ha / 5, Text(gAnalogSlowStr));
  }
  WINDOW_set(Page()->window);
  const int32_t h = ha / 10;
  // Twenty-one ticks stand 5 units of speed apart, the even ones longer; tick 10 marks the middle,
  // 60.
  for (int i = 0; i <= 20; ++i) {
    const auto x = static_cast<int32_t>(s.left + i * 0.05 * (s.right - s.left));
    const double half = (i % 2 == 0 ? 0.5 : 0.3) * h;
    GRAPH_drawline(x, static_cast<int32_t>(cy - half), x, static_cast<int32_t>(cy + half), kTickColour);
  }
  WINDOW_unset();
  for (PushButton *b : {static_cast<PushButton *>(p->ok), static_cast<PushButton *>(p->cancel)})
    if (b) b->PushButton::Draw(0);
  for (CalibrationArrowButton *a : {p->right, p->left})
    if (a) a->DrawImage();
  if (p->art[1].valid) {
    SHAPE *knob = p->art[1].image;
    const int32_t w = knob->width(), k = knob->height();
    // Turns the speed into the knob's left edge, with its centre on the value. At 60 on a 204-wide
    // slider, a 20-wide knob starts at 102 - 10 = 92 from the slider's left.
    const auto x = s.left + static_cast<int32_t>((static_cast<int32_t>(gAnalogCalibration) - 10) * 0.01 *
                                                     (s.right - s.left) - w / 2);
    WINDOW_set(Page()->window);
    SHAPE_blend(knob, x, cy - k / 2);
    WINDOW_unset();
  }
  JW_AddDirtyRect(&r);
}

// ---- the help panel -----------------------------------------------------------------------------

ProSwingCalibrationScreen::ProSwingCalibrationScreen() {
  const int32_t m = Mode(), w = kProSwingPanelWidth[m], h = kProSwingPanelHeight[m];
  rect_.left = (gScreenWidth - w) / 2;
  // A quarter of the free height goes above the panel: with 200 to spare, 50 lie above and 150
  // below.
  rect_.top = (gScreenHeight - h) / 4;
  rect_.right = rect_.left + w;
  rect_.bottom = rect_.top + h;
  const int32_t ha = Ha();
  // All paragraphs get the same zero-height box at the top; DrawProSwingCalibration moves a copy
  // of each down by the lines already used.
  for (JW_Rect &p : paragraphs) {
    p.left = rect_.left + 2 * (ha / 5);
    p.right = rect_.right - 2 * (ha / 5);
    p.top = p.bottom = rect_.top + ha / 5;
  }
  BrushClear(&background);
  InitChildren(1);
}

ProSwingCalibrationScreen::~ProSwingCalibrationScreen() {
  if (built) {
    if (ok) delete RemoveChild(ok);
    FreePanelArt(&background, &font);
  }
  if (gProSwingCalibrationScreen == this) gProSwingCalibrationScreen = nullptr;
}

void ProSwingCalibrationScreen::Build() {
  if (built) return;
  LoadPanelArt(&background, &font);
  ok = new CalibrationButton((rect_.left + rect_.right) / 2, rect_.bottom - Ha() / 5, Text(gAnalogOKStr), font,
                             &Children(), kFnpCentre);
  ok->SetAction(HelpOk);
  AddChild(ok);
  built = 1;
}

void ProSwingCalibrationScreen::Close() {
  if (!built) return;
  if (ok) ok->SetActive(0, 0);
  RestoreFromBackground(rect_);
  JW_AddDirtyRect(&rect_);
  if (ok) delete RemoveChild(ok);
  ok = nullptr;
  FreePanelArt(&background, &font);
  built = 0;
  DropFocus(this);
  RedrawMeterBackground();
}

void ProSwingCalibrationScreen::Draw(int32_t) {
  if (built) DrawProSwingCalibration();
}

int32_t ProSwingCalibrationScreen::OnKeyDown(uint32_t key) {
  if (!built) return 0;
  if (key == kUiKeyEnter) {
    HelpOk(ok);
    return 1;
  }
  return ControlPanel::OnKeyDown(key);
}

void DrawProSwingCalibration() {
  ProSwingCalibrationScreen *p = gProSwingCalibrationScreen;
  if (!p || !p->built) return;
  const JW_Rect &r = p->rect_;
  const int32_t ha = Ha();
  RestoreFromBackground(r);
  DrawPanelBrush(p->background, r);
  // With no current player the click-swing texts are shown.
  const bool mouse = gCurrentPlayer && gCurrentPlayer->record.swingType == kMouseSwingType;
  const char *help = mouse ? "gAnalogSwingCalibrationHelp" : "gClickSwingCalibrationHelp";
  if (p->font) {
    p->shownTitle = mouse ? gCalibratProSwingTitle : g3ClickSetting;
    TitleFont(p->font, kFnpCentre);
    FnpDrawText((r.left + r.right) / 2, r.top + ha / 10, Text(p->shownTitle));
    FnpSetFont(p->font, Page(), kFnpLeft, kParagraphColour, 0, 0, 0, 0);
    // FnpLineHeight takes no font argument, so it must follow the FnpSetFont call that selects the
    // paragraph font.
    const int32_t line = FnpLineHeight();
    // Each paragraph starts below the lines the ones before it took; the
    // rectangles themselves stay where the panel put them, so every redraw
    // lays the text out the same.
    int32_t n = 1;
    // Closing puts back the panel's rectangle only: a long text must not
    // reach past it.
    WINDOW_clip(Page()->window, r.left, r.top, r.right, r.bottom);
    for (int i = 0; i < kProSwingParagraphs; ++i) {
      JW_Rect box = p->paragraphs[i];
      box.top += n * line;
      box.bottom += n * line;
      p->shownTops[i] = box.top;
      // The number stands in the margin, a fifth of the unit height left of its paragraph's text.
      FnpDrawText(box.left - ha / 5, box.top, Entry("gAnalogSwingCalibrationNum", i + 1));
      const int32_t breaks = FnpDrawTextBox(0, Entry(help, i + 1), &box, line);
      // Advances by the returned breaks plus one line, and one more unless the language is
      // localized. If the first paragraph returns 2, n goes from 1 to 5, or to 4 when localized.
      n += breaks + (IsLocalizedLanguage() ? 1 : 2);
    }
    // Opens the clip to the whole window again; otherwise later drawing there would still be cut
    // to this panel.
    WINDOW_clip(Page()->window, 0, 0, Page()->window->width, Page()->window->height);
  }
  // The direct call skips the shown test in CalibrationButton::Draw, so it is made here.
  if (p->ok && (p->ok->Flags() & kUiShown)) p->ok->PushButton::Draw(0);
  JW_AddDirtyRect(&r);
}

// ---- opening ------------------------------------------------------------------------------------

int32_t IsCalibrationActive() {
  return (gAnalogCalibrationScreen && gAnalogCalibrationScreen->built) ||
                 (gProSwingCalibrationScreen && gProSwingCalibrationScreen->built)
             ? 1
             : 0;
}

// Build does nothing on an open panel, so a second call just activates and repaints it. The
// controls exist only after Build, hence the order.
int32_t OpenAnalogCalibration() {
  AnalogCalibrationScreen *p = gAnalogCalibrationScreen;
  if (!p) return 0;
  p->Build();
  for (UiControl *c : {static_cast<UiControl *>(p->ok), static_cast<UiControl *>(p->cancel),
                       static_cast<UiControl *>(p->right), static_cast<UiControl *>(p->left)})
    if (c) c->SetActive(1, 0);
  DrawAnalogCalibration();
  RedrawMeterBackground();
  return 0;
}

int32_t OpenProSwingCalibration() {
  ProSwingCalibrationScreen *p = gProSwingCalibrationScreen;
  if (!p) return 0;
  p->Build();
  if (p->ok) p->ok->SetActive(1, 0);
  DrawProSwingCalibration();
  RedrawMeterBackground();
  return 0;
}

// The help panel is painted second, so it lies on top where both are open.
void RedrawOpenCalibration() {
  if (gAnalogCalibrationScreen && gAnalogCalibrationScreen->built) DrawAnalogCalibration();
  if (gProSwingCalibrationScreen && gProSwingCalibrationScreen->built) DrawProSwingCalibration();
}

void MakeCalibrationPanels(UiScreen *bar) {
  if (!gAnalogCalibrationScreen) gAnalogCalibrationScreen = new AnalogCalibrationScreen;
  if (!gProSwingCalibrationScreen) gProSwingCalibrationScreen = new ProSwingCalibrationScreen;
  if (bar) {
    for (ControlPanel *panel : {static_cast<ControlPanel *>(gAnalogCalibrationScreen),
                                static_cast<ControlPanel *>(gProSwingCalibrationScreen)}) {
      // The owner is what DropFocus asks for when a closing panel has to give up the bar's focus.
      panel->owner_ = bar;
      bar->AddControl(panel);
    }
  }
}

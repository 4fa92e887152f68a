/*
 * Turns a copy of the main view and shows it in a half-size picture. RotateViewDialogAction
 * changes only that copy and keeps currentHeading in step with it; RunRotateViewDialog hands the
 * heading to the main view once the dialog has ended with 1. The constructor lays everything out
 * for a width of 640 and scales it to the size chosen by the display mode.
 */
#include "frontend/camera/rotate_view_dialog.h"

#include <algorithm>
#include <new>

#include "frontend/camera/dialog_image_button.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/shell_anim.h"
#include "gfx/shapes/shape_file.h"
#include "scene/anims/anim_list.h"
#include "scene/render_view.h"
#include "scene/sky.h"
#include "sys/appstate.h"
#include "ui/game_text.h"

namespace {

// Indexed by display mode. Both tables grow by the same factor (767/640 and 551/460 are about 1.2,
// 896/640 and 644/460 are 1.4), which lets the constructor derive one scale from the width alone.
constexpr int32_t kWidths[5] = {640, 640, 767, 896, 896};
constexpr int32_t kHeights[5] = {460, 460, 551, 644, 644};
constexpr uint32_t kFrameColour = 0xFF000000;

enum RotateControl : uint16_t { kCancel = 0, kOk = 1, kLeft = 2, kReset = 3, kRight = 4 };

// Clamped because the size tables have five entries.
int32_t Mode() { return std::clamp(gDisplayModeIndex, 0, 4); }
JW_GraphicsWorld *Page() { return &gPageWorlds[gWorkPage]; }

void ShowOrMark(const JW_Rect &r, int32_t immediate) {
  if (immediate)
    JW_CopyWorldRect(gCurrentDisplayWorld, &r, Page(), &r);
  else
    JW_AddDirtyRect(&r);
}

// The fraction is cut off: a height of 551 on a screen of 768 gives 108.5, so 108.
int32_t Centred(int32_t screen, int32_t size) { return static_cast<int32_t>((screen - size) / 2.0); }

}  // namespace

// Out-of-range modes get the nearest table entry. Both pointers must be valid.
void RotateViewDialogSize(int32_t mode, int32_t *width, int32_t *height) {
  const int32_t m = std::clamp(mode, 0, 4);
  *width = kWidths[m];
  *height = kHeights[m];
}

// The size and position come from the current display mode; the mode argument is only stored.
RotateViewDialog::RotateViewDialog(int32_t mode)
    : ZelDialog(UiArtArchive(), "bkdialog.fsh", Centred(gScreenWidth, kWidths[Mode()]),
                Centred(gScreenHeight, kHeights[Mode()]), 0, "aurora16.ffn", kWidths[Mode()], kHeights[Mode()]),
      dialogMode(mode) {
  title_ = gRotateViewStr;
  centreTitles_ = 1;
  const float s = static_cast<float>(width_) / 640.0f;
  // Scales a layout position and adds the dialog's corner before truncating: at scale 1.4 with x_
  // = 64, 494 becomes 691.6 + 64 = 755.6, so 755.
  auto at = [&](int32_t x, int32_t y, int32_t *px, int32_t *py) {
    *px = static_cast<int32_t>(static_cast<float>(x) * s + static_cast<float>(x_));
    *py = static_cast<int32_t>(static_cast<float>(y) * s + static_cast<float>(y_));
  };
  struct TextRow {
    uint16_t id;
    const char *text;
    int32_t x, y;
  };
  const TextRow texts[] = {{kCancel, gCancelStr, 494, 290}, {kOk, gOkStr, 494, 264}, {kReset, gResetStr, 494, 142}};
  for (const TextRow &row : texts) {
    int32_t x = 0, y = 0;
    at(row.x, row.y, &x, &y);
    auto *button = new DialogButton(x, y, row.text ? row.text : "", font1_, this, 0, kFnpLeft, row.id, 0,
                                    kUiEnabled | kUiShown, 0, nullptr);
    button->SetColours(kButtonNormalColour, kButtonDisabledColour, kButtonFocusedColour, kButtonPressedColour);
    button->SetAction(RotateViewDialogAction);
    controls[row.id] = button;
  }
  struct ImageRow {
    uint16_t id;
    const char *art;
    uint16_t hotkey;
    int32_t x, y;
  };
  const ImageRow images[] = {{kLeft, "btncarol.fsh", kUiKeyLeft, 208, 348}, {kRight, "btncaror.fsh", kUiKeyRight, 400, 348}};
  int k = 0;
  for (const ImageRow &row : images) {
    int32_t x = 0, y = 0;
    at(row.x, row.y, &x, &y);
    auto *button = new DialogImageButton(this, row.hotkey, row.id, 3, kUiEnabled | kUiShown, 0, nullptr);
    button->style_ |= kStyleActOnPress;
    button->SetAction(RotateViewDialogAction);
    auto *art = new ShapeFile;
    // The three images of an arrow share this one shape file, and the destructor frees it through
    // arrowArt.
    arrowArt[k++] = art;
    // Load returns 0 on success. If it fails, the button has no pictures but keeps its hotkey and
    // action.
    if (art->Load(UiArtArchive(), row.art, 0) == 0) {
      button->SetNormalArtShape(art, x, y, kAnimLoop, 15, 1);
      button->SetFocusArtShape(art, x, y, kAnimLoop, 15, 2);
      button->SetPressedArtShape(art, x, y, kAnimLoop, 15, 3);
      for (ShellAnim *image : {button->normalArt_, button->focusArt_, button->pressedArt_})
        if (image) image->SetOwner(RepaintDialogUnderImage, reinterpret_cast<uintptr_t>(this));
      button->ScaleArt(s);
    }
    controls[row.id] = button;
  }
  // Added only now, so the controls join the dialog in id order, although the ids are spread over
  // two tables.
  for (UiControl *c : controls) AddControl(c);
  // Half the dialog's size, centred across and set a little above the middle of the lower part. At
  // 640 by 460 with y_ = 10 the picture is 320 by 230, and its top is 138 + 10 - 27.6 = 120.4, so
  // 120.
  const int32_t w = static_cast<int32_t>(0.5 * width_), h = static_cast<int32_t>(0.5 * height_);
  preview.left = static_cast<int32_t>(0.5 * (width_ - w) + x_);
  preview.top = static_cast<int32_t>(0.6 * (height_ - h) + y_ - 0.06 * height_);
  preview.right = preview.left + w;
  preview.bottom = preview.top + h;
  working = gMainView;
  savedHeading = currentHeading = working.heading;
}

RotateViewDialog::~RotateViewDialog() {
  // The arrows' images share the art: they go before it does.
  for (UiControl *&c : controls)
    if (c && dynamic_cast<DialogImageButton *>(c)) {
      // Taken out of the dialog before deletion, so that it keeps no pointer to a dead button.
      delete RemoveControl(c);
      c = nullptr;
    }
  for (ShapeFile *&art : arrowArt) {
    delete art;
    art = nullptr;
  }
  RunningAverageDisable();
}

// The average is enabled only after the first picture is drawn; the destructor disables it again.
void RotateViewDialog::Show(int32_t immediate) {
  ZelDialog::DrawAll(0);
  RenderPreview(0);
  RunningAverageEnable();
  DrawTexts();
  ShowOrMark(frame_, immediate);
}

void RotateViewDialog::RenderPreview(int32_t immediate) {
  // Reset before every drawing, so the average starts afresh with each new heading.
  RunningAverageReset(0);
  const uint32_t software = gHardware3DMode ? 0 : 1;
  working.SetViewport(preview, &software, 0, working.fovMode);
  working.UpdateFromOffsets();
  const uint8_t flags = 0;
  const int32_t mode = 0;
  const uint32_t options = 0;
  RenderView(&working, Page(), nullptr, &preview, &flags, &mode, &options, 0);
  WINDOW_set(Page()->window);
  GRAPH_drawbox(preview.left, preview.top, preview.right, preview.bottom, kFrameColour);
  WINDOW_unset();
  ShowOrMark(preview, immediate);
}

// Turns and resets only mark the picture as dirty (immediate 0). OK just ends the dialog with 1
// and leaves the main view to RunRotateViewDialog.
int32_t RotateViewDialogAction(GenericControl *control) {
  auto *dialog = control ? dynamic_cast<RotateViewDialog *>(control->Owner()) : nullptr;
  if (!dialog) return 0;
  switch (control->Id()) {
    case kCancel: dialog->EndDialog(0); break;
    case kOk: dialog->EndDialog(1); break;
    case kLeft:
    case kRight:
      ViewRotate(&dialog->working, control->Id() == kLeft ? kRotateViewStep : -kRotateViewStep);
      // Must follow every turn, since this field is what RunRotateViewDialog reads as the outcome.
      dialog->currentHeading = dialog->working.heading;
      dialog->RenderPreview(0);
      break;
    case kReset:
      ViewSetHeading(&dialog->working, dialog->savedHeading);
      dialog->currentHeading = dialog->savedHeading;
      dialog->RenderPreview(0);
      break;
    default: break;
  }
  return 0;
}

int32_t RunRotateViewDialog(int32_t mode) {
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(1);
  auto *dialog = new RotateViewDialog(mode);
  const int32_t result = dialog->DoModal();
  // Read before the dialog is deleted, and used only after OK.
  const uint32_t heading = dialog->currentHeading;
  JW_ShowCursor();
  delete dialog;
  JW_HideCursor();
  if (result == 1) ViewSetHeading(&gMainView, heading);
  SetAnimationsSuspended(suspended);
  return result;
}

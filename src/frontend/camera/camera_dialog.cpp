/*
 * Edits a private copy of the main view, working, and redraws it as a small picture after each
 * change. Button presses arrive in CameraDialogAction, which picks a step by control id; the step
 * changes working, RenderPreview draws it, and the sideways and back steps then refresh their
 * arrows. The main view is written in ApplyCameraDialogView alone, so leaving by Cancel needs no
 * undo. RunCameraDialog keeps animations suspended for as long as the dialog exists.
 */
#include "frontend/camera/camera_dialog.h"

#include <new>

#include "game/flow/current_game.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/anims/anim_list.h"
#include "scene/render_view.h"
#include "sys/appstate.h"
#include "ui/controls/image_button.h"
#include "ui/game_text.h"

namespace {

constexpr uint32_t kTitleColour = 0xFF000000;
constexpr uint32_t kFrameColour = 0xFF000000;
constexpr int32_t kGermanShift = 25;
constexpr int32_t kGerman = 3;

// The ids double as indexes into controls[], so they must stay unique and below
// kCameraDialogControls.
enum CameraControl : uint16_t {
  kCancel = 0,
  kOk = 1,
  kRandom = 2,
  kSideLess = 3,
  kBackMore = 4,
  kBackLess = 5,
  kSideMore = 6,
  kReset = 7,
  kTurnLeft = 8,
  kTurnRight = 9,
};

// The caption is the address of the string pointer, so the text is read when the dialog is built
// and not when this table is initialised.
struct ControlRow {
  uint16_t id;
  bool hotspot;
  const char *const *caption;  // text buttons
  uint16_t hotkey;             // hotspots
  int32_t x, y, width, height;
};

// Text buttons leave width and height at 0 because MakeControl passes them only a position;
// hotspots need all four numbers.
const ControlRow kRows[kCameraDialogControls] = {
    {kCancel, false, &gCancelStr, 0, 529, 382, 0, 0},
    {kOk, false, &gOkStr, 0, 529, 357, 0, 0},
    {kRandom, false, &gRandomStr, 0, 529, 269, 0, 0},
    {kSideLess, true, nullptr, kUiKeyLeft, 233, 407, 25, 22},
    {kBackMore, true, nullptr, kUiKeyUp, 261, 393, 22, 15},
    {kBackLess, true, nullptr, kUiKeyDown, 261, 432, 25, 22},
    {kSideMore, true, nullptr, kUiKeyRight, 290, 407, 25, 22},
    {kReset, false, &gResetStr, 0, 529, 294, 0, 0},
    {kTurnLeft, true, nullptr, 0, 194, 395, 27, 50},
    {kTurnRight, true, nullptr, 0, 325, 395, 27, 50},
};

JW_GraphicsWorld *Page() { return &gPageWorlds[gWorkPage]; }

void ShowOrMark(const JW_Rect &r, int32_t immediate) {
  if (immediate)
    JW_CopyWorldRect(gCurrentDisplayWorld, &r, Page(), &r);
  else
    JW_AddDirtyRect(&r);
}

UiControl *MakeControl(CameraDialog *dialog, const ControlRow &row) {
  // The shift moves text buttons and hotspots alike: with language id 3, OK goes from x_ + 529 to
  // x_ + 504.
  const int32_t shift = gLanguageId == kGerman ? kGermanShift : 0;
  const int32_t x = dialog->x_ + row.x - shift, y = dialog->y_ + row.y;
  GenericControl *made = nullptr;
  if (row.hotspot) {
    auto *spot = new HotspotButton(dialog, row.hotkey, row.id, 3, kUiEnabled | kUiShown, 0, nullptr);
    spot->repeat_ = 1;
    spot->SetRect(x, y, x + row.width, y + row.height);
    made = spot;
  } else {
    auto *button = new DialogButton(x, y, *row.caption ? *row.caption : "", dialog->font1_, dialog, 0, kFnpLeft,
                                    row.id, 0, kUiEnabled | kUiShown, 0, nullptr);
    button->SetColours(kButtonNormalColour, kButtonDisabledColour, kButtonFocusedColour, kButtonPressedColour);
    made = button;
  }
  made->SetAction(CameraDialogAction);
  dialog->AddControl(made);
  return made;
}

// The comparisons include the limit and whatever lies past it: a side offset of 0.5 still allows a
// step, 1.0 does not.
bool Disabled(uint16_t id, const ViewProjection &v) {
  switch (id) {
    case kBackLess: return v.backOffset <= -7.0f;
    case kBackMore: return v.backOffset >= 1.5f;
    case kSideLess: return v.sideOffset <= -2.5f;
    case kSideMore: return v.sideOffset >= 1.0f;
    default: return false;
  }
}

}  // namespace

CameraDialog::CameraDialog() : ZelDialog(UiArtArchive(), "camback.fsh", 0, 0, 0, "aurora16.ffn", 0, 0) {
  title_ = gCamPosStr;
  titleColour_ = kTitleColour;
  for (const ControlRow &row : kRows) controls[row.id] = MakeControl(this, row);
  working = gMainView;
  preview = {x_ + 47, y_ + 63, x_ + 494, y_ + 383};
  // Taken before the offsets are zeroed below, so Reset returns to what the main view held on
  // entry.
  saved = working;
  savedHeading = working.heading;
  // A player who takes a random camera each turn starts from the plain one.
  if (gCurrentGame && gCurrentGame->GetTurnViewA() == kRandomViewOffset &&
      gCurrentGame->GetTurnViewB() == kRandomViewOffset)
    working.SetOffsets(0.0f, 0.0f);
  // Needs both controls[] and the final offsets, hence its place at the end.
  UpdateArrowStates();
}

CameraDialog::~CameraDialog() = default;

// Everything is composed on the work page with immediate 0, and frame_ goes out once at the end.
// The title is drawn last so that no earlier pass can cover it.
void CameraDialog::Show(int32_t immediate) {
  DrawAll(0);
  RenderPreview(0);
  UiScreen::DrawAll(0);
  DrawTitle();
  ShowOrMark(frame_, immediate);
}

void CameraDialog::DrawTitle() {
  if (!title_) return;
  FnpSetFont(font4_, Page(), kFnpCentre, titleColour_, 0, 0, 0, 0);
  FnpDrawText(x_ + width_ / 2, y_ + 20, title_);
}

void CameraDialog::RenderPreview(int32_t immediate) {
  const uint32_t software = gHardware3DMode ? 0 : 1;
  working.SetViewport(preview, &software, 0, working.fovMode);
  working.UpdateFromOffsets();
  const uint8_t flags = 0;
  const int32_t mode = 0;
  const uint32_t options = 0;
  RenderView(&working, Page(), Page(), &preview, &flags, &mode, &options, 1);
  WINDOW_set(Page()->window);
  GRAPH_drawline(preview.left, preview.top, preview.right, preview.top, kFrameColour);
  GRAPH_drawline(preview.left, preview.top, preview.left, preview.bottom, kFrameColour);
  GRAPH_drawline(preview.left, preview.bottom, preview.right + 1, preview.bottom, kFrameColour);
  GRAPH_drawline(preview.right, preview.top, preview.right, preview.bottom + 1, kFrameColour);
  WINDOW_unset();
  // The right and bottom lines lie on the preview's edge and run one pixel past it. With the edge
  // at x_ + 494 they reach x_ + 495, so the rectangle ends at x_ + 496.
  const JW_Rect framed{preview.left, preview.top, preview.right + 2, preview.bottom + 2};
  ShowOrMark(framed, immediate);
}

// Does not test the range itself; the arrow is disabled once the new offset reaches a limit, which
// is why the states are refreshed after the change.
void CameraDialog::MoveSide(float delta) {
  working.SetSideOffset(working.sideOffset + delta);
  RenderPreview(1);
  UpdateArrowStates();
}

void CameraDialog::MoveBack(float delta) {
  working.SetBackOffset(working.backOffset + delta);
  RenderPreview(1);
  UpdateArrowStates();
}

// Disabled looks only at the two offsets, so turning has no end stop and no arrow to refresh.
void CameraDialog::Rotate(int32_t delta) {
  ViewRotate(&working, delta);
  RenderPreview(1);
}

void CameraDialog::ResetView() {
  // The copy also brings back the main view's own viewport; RenderPreview, called through Show,
  // sets the preview rectangle again.
  working = saved;
  ViewSetHeading(&working, savedHeading);
  Show(1);
}

void CameraDialog::UpdateArrowStates() {
  for (uint16_t id : {kBackLess, kBackMore, kSideLess, kSideMore}) {
    UiControl *c = controls[id];
    if (!c) continue;
    if (Disabled(id, working)) {
      // Focus is dropped before disabling, and the focus control is cleared, so that keyboard
      // focus does not stay on a dead arrow.
      c->SetFocus(0);
      c->SetEnabled(0, 1);
      SetFocusControl(nullptr);
    } else {
      c->SetEnabled(1, 0);
    }
  }
}

void ApplyCameraDialogView(CameraDialog *dialog) {
  // The moved camera, seen through the main view's own window: the
  // preview's small one drew the hole zoomed until the next shot's set-up.
  const JW_Rect window{gMainView.originX, gMainView.originY, gMainView.originX + gMainView.width,
                       gMainView.originY + gMainView.height};
  // This overwrites the origin and size that window was computed from, so window has to be taken
  // first.
  gMainView = dialog->working;
  gMainView.SetViewport(window, nullptr, 0, gMainView.fovMode);
  gMainView.UpdateFromOffsets();
  if (gCurrentGame) {
    gCurrentGame->SetTurnViewA(gMainView.sideOffset);
    gCurrentGame->SetTurnViewB(gMainView.backOffset);
  }
  dialog->EndDialog(1);
}

// A null control, or one whose owner is not this dialog, is ignored. The result is 0 in every
// case.
int32_t CameraDialogAction(GenericControl *control) {
  auto *dialog = control ? dynamic_cast<CameraDialog *>(control->Owner()) : nullptr;
  if (!dialog) return 0;
  switch (control->Id()) {
    case kCancel: dialog->EndDialog(0); break;
    case kOk: ApplyCameraDialogView(dialog); break;
    case kRandom:
      // The constructor looks for this same value in both of the player's stored offsets.
      dialog->working.SetOffsets(kRandomViewOffset, kRandomViewOffset);
      dialog->Show(1);
      break;
    // Sideways steps are half as long as back steps. From a side offset of 0, two steps of +0.5
    // reach 1.0, where that arrow goes dead.
    case kSideLess: dialog->MoveSide(-0.5f); break;
    case kBackMore: dialog->MoveBack(1.0f); break;
    case kBackLess: dialog->MoveBack(-1.0f); break;
    case kSideMore: dialog->MoveSide(0.5f); break;
    case kReset: dialog->ResetView(); break;
    case kTurnLeft: dialog->Rotate(gCameraRotateStep); break;
    case kTurnRight: dialog->Rotate(-gCameraRotateStep); break;
    default: break;
  }
  return 0;
}

int32_t RunCameraDialog() {
  // The earlier state is put back at the end, so animations that were already suspended stay so.
  const uint32_t suspended = AnimationsSuspended();
  SetAnimationsSuspended(1);
  auto *dialog = new CameraDialog;
  const int32_t result = dialog->DoModal();
  JW_ShowCursor();
  delete dialog;
  JW_HideCursor();
  SetAnimationsSuspended(suspended);
  return result;
}

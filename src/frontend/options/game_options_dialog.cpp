/*
 * Lets the player change the shared view preferences and the current game's fast play in a modal
 * dialog. The constructor fills the global text lists, makes one choice row for each list and sets
 * the rows from the stored preferences. While the dialog runs, its buttons and rows report to
 * GameOptionsAction, which keeps the two camera rows consistent and ends the dialog on OK or
 * Cancel. Nothing is stored before OK; ApplyGameOptions then reads the row indexes back and turns
 * them into stored values through the tables in the header.
 */
#include "frontend/options/game_options_dialog.h"

#include <initializer_list>
#include <iterator>
#include <new>

#include "frontend/options/options_dialog_parts.h"
#include "game/flow/current_game.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "ui/game_text.h"

// One row per choice, in the order of the ids from kGameOptHoleMap on: row 0 is the hole map, row
// 7 fast play. The choice controls are given pointers into this array, so it has static storage
// and is refilled for each new dialog.
const char *gGameOptionLists[kGameOptionListCount][kGameOptionListSize] = {};

namespace {

// The game mode in which the fast play row is made inactive.
constexpr int32_t kModeRange = 11;

// Stored value to choice index. With kFullCameraValues, 7 gives index 4 and 4 gives index 5, as
// the table is not in numeric order.
template <size_t N>
int32_t IndexOf(const int32_t (&values)[N], int32_t value) {
  for (size_t i = 0; i < N; ++i)
    if (values[i] == value) return static_cast<int32_t>(i);
  return 0;
}
// The reverse of IndexOf: index 5 of kFullCameraValues gives 4. An index outside the table gives
// its first value.
template <size_t N>
int32_t ValueAt(const int32_t (&values)[N], int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < N ? values[index] : values[0];
}

bool HardwareRenderer() { return gHardware3DMode != 0; }

// The id must be from kGameOptHoleMap to kGameOptFastPlay; it is not checked here.
const char **List(int id) { return gGameOptionLists[id - kGameOptHoleMap]; }

// A list is its label, the value texts, dialog text 1, then nulls. The longest, the full camera's,
// takes 1 + 7 + 1 = 9 of the 10 slots and keeps one null at the end. Seven values are the limit if
// that null is to stay, and the count is not checked.
void FillList(int id, const char *label, std::initializer_list<int> values) {
  const char **list = List(id);
  int n = 0;
  list[n++] = OrEmpty(label);
  for (int v : values) list[n++] = DialogStrText(v);
  list[n++] = DialogStrText(1);
  while (n < kGameOptionListSize) list[n++] = nullptr;
}

// The order of the value texts must match the value tables in the header, because a row yields
// just an index: the fifth full camera text, 85, stands for the stored value 7.
void FillLists() {
  FillList(kGameOptHoleMap, DialogStrText(53), {21, 22});
  FillList(kGameOptFullCamera, DialogStrText(54), {55, 56, 57, 65, 85, 64, 83});
  FillList(kGameOptPipCamera, DialogStrText(58), {21, 62, 64, 65, 85});
  FillList(kGameOptAimMarker, DialogStrText(67), {21, 68, 69});
  FillList(kGameOptTerrainGrid, DialogStrText(72), {21, 22});
  FillList(kGameOptGreenGrid, DialogStrText(74), {21, 119, 120, 75, 117, 118});
  FillList(kGameOptHardwareView, DialogStrText(84), {21, 22});
  FillList(kGameOptFastPlay, gFastPlayStr, {21, 22});
}

}  // namespace

int32_t FullCameraIndex(int32_t value) { return IndexOf(kFullCameraValues, value); }
int32_t PipCameraIndex(int32_t value) { return IndexOf(kPipCameraValues, value); }

GameOptionsDialog::GameOptionsDialog()
    : ZelDialog(UiArtArchive(), "bkdialog.fsh", (gScreenWidth - OptionsDialogWidth()) / 2,
                (gScreenHeight - OptionsDialogHeight()) / 2, 0, "aurora16.ffn", OptionsDialogWidth(),
                OptionsDialogHeight()) {
  // Positions are laid out for a dialog 640 wide. At a width of 896 the scale is 1.4, so the
  // buttons' 364 becomes 509, the fraction being dropped.
  const float scale = static_cast<float>(width_) / 640.0f;
  auto s = [scale](int32_t v) { return static_cast<int32_t>(static_cast<float>(v) * scale); };
  FillLists();
  title_ = DialogStrText(52);
  titleColour_ = 0xFF000000;
  controls_[kGameOptCancel] = AddOptionsButton(this, s(400), s(364), gGameDialogStrings[12], kGameOptCancel, 2,
                                               gCancelHelp, GameOptionsAction);
  controls_[kGameOptOk] =
      AddOptionsButton(this, s(240), s(364), gGameDialogStrings[10], kGameOptOk, 1, gContinueHelp, GameOptionsAction);
  // Unscaled, the rows go down from 27 * 2 + 66 = 120 to 27 * 9 + 66 = 309, which leaves them
  // above the buttons at 364.
  for (int id = kGameOptHoleMap; id < kGameOptControlCount; ++id)
    controls_[id] = AddOptionsChoice(this, width_ / 2, s(27 * id + 66), List(id), static_cast<uint16_t>(id),
                                     GameOptionsAction);
  // A network game shows fast play but does not let it be changed.
  if (GenericControl *fast = controls_[kGameOptFastPlay]) {
    if (gCurrentGame && gCurrentGame->IsNetworkGame()) fast->SetEnabled(0, 0);
    if (gCurrentGame && gCurrentGame->GetGameMode(0) == kModeRange) fast->SetActive(0, 0);
  }
  // Comes last, since it sets indexes on controls that must exist and disables some of them.
  InitChoices();
}

// The cast relies on ids from kGameOptHoleMap up being made by AddOptionsChoice. Cancel and OK are
// plain buttons, so their ids give null.
DialogChoiceButton *GameOptionsDialog::Choice(int id) const {
  return id >= kGameOptHoleMap && id < kGameOptControlCount ? static_cast<DialogChoiceButton *>(controls_[id])
                                                              : nullptr;
}
// A row that could not be created reads as index 0.
int32_t GameOptionsDialog::Index(int id) const {
  DialogChoiceButton *c = Choice(id);
  return c ? static_cast<int32_t>(c->GetIndex()) : 0;
}

void GameOptionsDialog::InitChoices() {
  auto set = [this](int id, int32_t index) {
    if (DialogChoiceButton *c = Choice(id)) c->SetIndex(index);
  };
  set(kGameOptHoleMap, GameModeBase::IsPrefBit10Set() ? 1 : 0);
  const int32_t full = GameModeBase::GetFullCameraPref();
  set(kGameOptFullCamera, FullCameraIndex(full));
  set(kGameOptPipCamera, PipCameraIndex(gGolfPrefs.GetPipCamera()));
  // The picture-in-picture camera goes with the first three full cameras. This tests the stored
  // value while GameOptionsAction tests the index; both work with 3 because the table keeps 0, 1
  // and 2 in the first three places.
  if (full >= 3)
    if (GenericControl *pip = controls_[kGameOptPipCamera]) pip->SetEnabled(0, 0);
  set(kGameOptHardwareView, GameModeBase::IsPrefBit12Set() ? 1 : 0);
  // ApplyGameOptions makes the same test, so the stored flag is left alone when this row cannot be
  // used.
  if (!HardwareRenderer())
    if (GenericControl *hw = controls_[kGameOptHardwareView]) hw->SetEnabled(0, 0);
  set(kGameOptAimMarker, IndexOf(kAimMarkerValues, gGolfPrefs.GetAimMarkerStyle()));
  set(kGameOptTerrainGrid, GameModeBase::IsPrefBit11Set() ? 1 : 0);
  set(kGameOptGreenGrid, IndexOf(kGreenGridValues, GameModeBase::GetPrefWord6()));
  set(kGameOptFastPlay, gCurrentGame && gCurrentGame->IsFastPlay() ? 1 : 0);
}

void GameOptionsDialog::Show(int32_t present) {
  DrawAll(present);
  // After DrawAll, so that the title lies over the background.
  DrawTitle();
  JW_AddDirtyRect(&frame_);
}

void GameOptionsDialog::DrawTitle() {
  if (!title_) return;
  FnpSetFont(font4_, &gPageWorlds[gWorkPage], kFnpCentre, titleColour_, 0, 0, 0, 0);
  FnpDrawText(x_ + width_ / 2, y_ + 50, title_);
}

// The action of all the dialog's controls. The cast gives null when the control's owner is some
// other kind of dialog, and nothing happens then.
int32_t GameOptionsAction(GenericControl *control) {
  auto *dialog = control ? dynamic_cast<GameOptionsDialog *>(control->Owner()) : nullptr;
  if (!dialog) return 0;
  GenericControl *pip = dialog->controls_[kGameOptPipCamera];
  switch (control->Id()) {
    case kGameOptCancel:
      dialog->EndDialog(0);
      break;
    case kGameOptOk:
      ApplyGameOptions(dialog);
      dialog->EndDialog(1);
      break;
    case kGameOptFullCamera: {
      const int32_t v = dialog->Index(kGameOptFullCamera);
      // Index 3 and up is allowed with the hardware renderer, at the price of the
      // picture-in-picture row, which is set to index 0 and disabled.
      if (v >= 3 && HardwareRenderer()) {
        if (DialogChoiceButton *p = dialog->Choice(kGameOptPipCamera)) p->SetIndex(0);
        if (pip) pip->SetEnabled(0, 0);
      } else if (v >= 3) {
        // The software renderer has only the first three cameras: the step
        // passes over the rest.
        if (DialogChoiceButton *full = dialog->Choice(kGameOptFullCamera)) full->SetIndex(control->rightButton_ ? 2 : 0);
      } else if (pip) {
        pip->SetEnabled(1, 0);
      }
      // The whole dialog is redrawn because the change may have altered the other camera's row as
      // well.
      dialog->Show(0);
      break;
    }
    case kGameOptPipCamera:
      // The same rule seen from the other row: while a full camera past index 2 is chosen, this
      // one is held at 0.
      if (HardwareRenderer() && dialog->Index(kGameOptFullCamera) > 2) {
        if (DialogChoiceButton *p = dialog->Choice(kGameOptPipCamera)) p->SetIndex(0);
        if (pip) pip->SetEnabled(0, 0);
        dialog->Show(0);
      } else if (pip) {
        pip->SetEnabled(1, 0);
      }
      break;
    default:
      break;
  }
  return 0;
}

void ApplyGameOptions(GameOptionsDialog *dialog) {
  if (!dialog) return;
  gGolfPrefs.SetHoleMap(dialog->Index(kGameOptHoleMap));
  gGolfPrefs.SetFullCamera(ValueAt(kFullCameraValues, dialog->Index(kGameOptFullCamera)));
  gGolfPrefs.SetPipCamera(ValueAt(kPipCameraValues, dialog->Index(kGameOptPipCamera)));
  if (HardwareRenderer()) gGolfPrefs.SetFlagBit12(dialog->Index(kGameOptHardwareView));
  // Fast play belongs to the running game, not to the preferences, so without a game it is
  // dropped.
  if (gCurrentGame) gCurrentGame->SetFastPlay(dialog->Index(kGameOptFastPlay) != 0);
  gGolfPrefs.SetAimMarkerStyle(ValueAt(kAimMarkerValues, dialog->Index(kGameOptAimMarker)));
  gGolfPrefs.SetTerrainGrid(dialog->Index(kGameOptTerrainGrid));
  // The index serves as the value here, since kGreenGridValues maps each index to itself.
  gGolfPrefs.SetGreenGridStyle(dialog->Index(kGameOptGreenGrid));
  // Last, so that the file gets all the values set above.
  gGolfPrefs.Save();
}

// A failed allocation returns 0, the same as Cancel. The animations stay suspended until the
// dialog has been deleted.
int32_t RunGameOptionsDialog() {
  ScopedAnimationPause pause;
  auto *dialog = new (std::nothrow) GameOptionsDialog;
  if (!dialog) return 0;
  const int32_t result = dialog->DoModal();
  delete dialog;
  return result;
}

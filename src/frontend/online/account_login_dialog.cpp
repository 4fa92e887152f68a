/*
 * Asks for an account name and password in a modal dialog and hands back what was typed.
 * RunAccountLoginDialog creates and shows the dialog, then copies the fields out before deleting
 * it. Enter in a field and the OK button both lead to TryAccept, which ends the dialog with 0 once
 * both fields hold text. The key and mouse handlers finish with FollowFocus, which keeps the caret
 * in the field that has the focus.
 */
#include "frontend/online/account_login_dialog.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "ui/game_text.h"

namespace {

constexpr int32_t kX = 230, kY = 190, kWidth = 503, kHeight = 250;
constexpr uint32_t kMaxChars = 15;
// kFieldWidth is an upper limit: in a dialog 503 wide, MakeField gets 503 - 185 - 8 = 310.
constexpr int32_t kFieldX = 185, kNameY = 89, kPasswordY = 147, kFieldWidth = 370;
constexpr uint32_t kFieldNormal = 0xFF00308F, kFieldDisabled = 0xFF5B5B5B, kFieldFocused = 0xFFD40139;
constexpr int32_t kSaveMargin = 6;
constexpr int32_t kFrameInside = 8;


const char *Text(const char *t) { return t ? t : ""; }

// Serves the OK button and both fields, and finds the dialog through the control's owner.
int32_t Accept(GenericControl *control) {
  if (auto *dialog = dynamic_cast<AccountLoginDialog *>(control->Owner())) dialog->TryAccept();
  return 0;
}

DialogEditBox *MakeField(AccountLoginDialog *dialog, int32_t y, bool masked) {
  // A field repaints its whole width as it changes: it ends inside the
  // dialog's frame, whose picture is the one kept and put back (15
  // characters need far less).
  const int32_t width = std::min(kFieldWidth, dialog->width_ - kFieldX - kFrameInside);
  auto *edit = new (std::nothrow) DialogEditBox(dialog->x_ + kFieldX, dialog->y_ + y, width, dialog->font2_,
                                                dialog, "", kMaxChars, 0, kFnpLeft, 0, 3, kUiEnabled | kUiShown);
  if (!edit) return nullptr;
  edit->SetColours(kFieldNormal, kFieldDisabled, kFieldFocused, kFieldFocused);
  if (masked) edit->SetPasswordMask(1);
  // Enter in either field acts as OK.
  edit->SetAction(Accept);
  if (dialog->AddControl(edit) != 0) {
    // The dialog did not take the field, so it is freed here. Callers get null and must check for
    // it.
    delete edit;
    return nullptr;
  }
  return edit;
}

DialogButton *MakeButton(AccountLoginDialog *dialog, int32_t x, int32_t y, const char *caption, uint16_t id,
                         int32_t (*action)(GenericControl *)) {
  auto *button = new (std::nothrow) DialogButton(x, y, Text(caption), dialog->font2_, dialog, 0, kFnpCentre, id, 0,
                                                 kUiEnabled | kUiShown, 0, nullptr);
  if (!button) return nullptr;
  button->SetActive(1, 0);
  button->SetAction(action);
  if (dialog->AddControl(button) != 0) {
    delete button;
    return nullptr;
  }
  return button;
}

}  // namespace

AccountLoginDialog::AccountLoginDialog()
    : ZelDialog(UiArtArchive(), "loginback.fsh", kX, kY, 0, nullptr, kWidth, kHeight) {
  title_ = gTournamentLoginStr;
  hideOnClose_ = 0;
  redrawParentOnClose_ = 0;
  // The page is saved before anything is drawn, with 6 pixels more on each side: 503 by 250 needs
  // 515 by 262.
  saveUnder_ = WINDOW_trycreate(width_ + 2 * kSaveMargin, height_ + 2 * kSaveMargin, 16, 0);
  SaveOrRestorePageRect(saveUnder_, x_ - kSaveMargin, y_ - kSaveMargin, false);
  name_ = MakeField(this, kNameY, false);
  password_ = MakeField(this, kPasswordY, true);
  // Button positions are page coordinates, while the fields are placed relative to the dialog: the
  // name field lands at 230 + 185 = 415, 190 + 89 = 279. Moving the dialog means changing these
  // numbers too.
  ok_ = MakeButton(this, 430, 390, gOkStr, 0, Accept);
  cancel_ = MakeButton(this, 505, 390, gCancelStr, 1, EndDialogWithButtonId);
  if (name_) {
    name_->SetFocus(1);
    SetFocusControl(name_);
  }
  // Not drawn yet: the password field starts without its caret.
  if (password_) password_->editFlags_ |= kEditCaretOff;
}

// Without a save-under window nothing is put back. The restored area includes the margin, so the
// dirty rectangle does as well.
AccountLoginDialog::~AccountLoginDialog() {
  if (!saveUnder_) return;
  SaveOrRestorePageRect(saveUnder_, x_ - kSaveMargin, y_ - kSaveMargin, true);
  const JW_Rect area{x_ - kSaveMargin, y_ - kSaveMargin, x_ + width_ + kSaveMargin, y_ + height_ + kSaveMargin};
  JW_AddDirtyRect(&area);
  WINDOW_destroy(saveUnder_);
  saveUnder_ = nullptr;
}

void AccountLoginDialog::Show(int32_t present) {
  DrawAll(present);
  if (title_) DrawTexts();
  // Localized labels start further left, which leaves 180 pixels before the field instead of 115.
  const int32_t margin = IsLocalizedLanguage() ? 5 : 70;
  FnpSetFont(font2_, &gPageWorlds[gWorkPage], kFnpLeft, kFieldNormal, 0, 0, 0, 0);
  FnpDrawText(x_ + margin, y_ + kNameY, Text(gUsernameStr));
  FnpDrawText(x_ + margin, y_ + kPasswordY, Text(gPasswordStr));
  JW_AddDirtyRect(&frame_);
}

// Null means the focus is on a button or nowhere.
DialogEditBox *AccountLoginDialog::FocusField() const {
  UiControl *focus = FocusControl();
  if (name_ && focus == name_) return name_;
  if (password_ && focus == password_) return password_;
  return nullptr;
}

// Acts only on a field whose caret state disagrees with the focus, so a caret that is already
// right is not switched on again.
void AccountLoginDialog::FollowFocus() {
  DialogEditBox *focus = FocusField();
  for (DialogEditBox *field : {name_, password_}) {
    if (!field) continue;
    const bool on = !(field->editFlags_ & kEditCaretOff);
    if (field == focus && !on) {
      field->CaretOn();
      field->Draw(0);
    } else if (field != focus && on) {
      field->CaretOff();
    }
  }
}

int32_t AccountLoginDialog::OnKeyDown(uint32_t key) {
  // Each field alone would take every key (and the focus with it), so the
  // first of them would get the password too: the focus decides here.
  // Keys past the characters (the arrows, F1) that the field leaves go to
  // the dialog's own navigation.
  DialogEditBox *field = FocusField();
  int32_t taken = field && key != kUiKeyTab ? field->OnKeyDown(key) : 0;
  // A character the focused field does not take stops here, so it cannot reach the other field.
  // Tab, keys above 255 that the field left, and all keys while no field has the focus go to the
  // dialog.
  if (!taken && (!field || key == kUiKeyTab || key > 255)) taken = ZelDialog::OnKeyDown(key);
  FollowFocus();
  return taken;
}

int32_t AccountLoginDialog::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  const int32_t taken = ZelDialog::OnMouseDown(x, y, buttons);
  FollowFocus();
  return taken;
}

int32_t AccountLoginDialog::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  const int32_t taken = ZelDialog::OnMouseUp(x, y, buttons);
  FollowFocus();
  return taken;
}

// The name is tested first, so with both fields empty the message asks for the name. The dialog
// then stays open and is drawn again.
void AccountLoginDialog::TryAccept() {
  const char *missing = nullptr, *headline = nullptr;
  if (!name_ || name_->Text()[0] == '\0') {
    missing = gPleaseEnterAccountStr;
    headline = gNoNameStr;
  } else if (!password_ || password_->Text()[0] == '\0') {
    missing = gPleaseEnterPasswordStr;
    headline = gNoPasswordStr;
  }
  if (!missing) {
    EndDialog(0);
    return;
  }
  ShowMessageBox(Text(missing), 1, 0, headline, 0, nullptr);
  Show(1);
}

// Writes name and password only when the result is 0. Each 16-byte buffer is zeroed and takes at
// most 15 characters, so it ends in a terminator. A failed allocation returns 1, so callers should
// treat any non-zero result as no login.
int32_t RunAccountLoginDialog(char name[16], char password[16]) {
  auto *dialog = new (std::nothrow) AccountLoginDialog;
  if (!dialog) return 1;
  dialog->Show(1);
  const int32_t result = dialog->DoModal();
  if (result == 0) {
    const char *n = dialog->name_ ? dialog->name_->Text() : "";
    const char *p = dialog->password_ ? dialog->password_->Text() : "";
    std::memset(name, 0, 16);
    std::memset(password, 0, 16);
    std::memcpy(name, n, strnlen(n, kMaxChars));
    std::memcpy(password, p, strnlen(p, kMaxChars));
  }
  // The typed password leaves the field's own copy too.
  if (dialog->password_) {
    // The volatile pointer keeps the compiler from dropping writes to an object that is deleted
    // next. This has to come after the copy above, which reads the same text.
    volatile char *t = dialog->password_->text_;
    for (size_t i = 0; i < sizeof dialog->password_->text_; ++i) t[i] = 0;
  }
  delete dialog;
  return result;
}

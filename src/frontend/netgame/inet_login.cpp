/*
 * Handles the internet login and the password of a single game, which share one dialog class.
 * InternetLogin takes a stored or typed login, sends it through gNetSession, and waits in
 * LoginWaitBox until TakeLoginReply has read the server's answer. LoginRefusalOutcome then decides
 * whether a refusal ends the login or brings the dialog up again. RunGamePasswordDialog either
 * sets a password or checks one against the record. It leaves the plain text in
 * gTypedGamePassword, which its caller has to read before the next call clears it.
 */
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/netgame/net_game.h"
#include "game/online/services/login_store.h"
#include "game/online/services/tourtrak_client.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/session/net_session.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_mem.h"
#include "sys/trace_stage.h"
#include "ui/game_text.h"

namespace {

constexpr int32_t kSaveMargin = 6;
constexpr uint32_t kNormal = 0xFF00308F, kDisabled = 0xFF5B5B5B, kFocused = 0xFFD40139;
constexpr uint32_t kLoginTimeoutMs = 45000;
// The message follows four 32-bit words. With its terminator it needs up to 256 bytes in
// LoginReply::text.
constexpr uint32_t kReplyTextAt = 16, kReplyTextMax = 255;
// Offsets in a tournament reply, which go on where 256 bytes of text would end: 16 + 256 = 272.
constexpr uint32_t kTourneyValueAt = 272, kTourneyCountAt = 276, kTourneyScoresAt = 280;

const char *Text(const char *t) { return t ? t : ""; }


// OPENSSL_cleanse is used because a plain memset on a buffer about to go away may be optimised
// out.
void Wipe(char *text, size_t size) { OPENSSL_cleanse(text, size); }

// Reads a little-endian word byte by byte, so neither alignment nor the machine's byte order
// matters. Bytes 2C 01 00 00 give 300.
uint32_t Get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int32_t OnLoginButton(GenericControl *control) {
  if (auto *dialog = dynamic_cast<LoginDialog *>(control->Owner())) return dialog->OnButton(control);
  return 0;
}

// Enter in either field acts as the OK button. OnButton is given ok_ and not the field, because it
// decides by the control's id.
int32_t OnLoginFieldEnter(GenericControl *control) {
  auto *dialog = dynamic_cast<LoginDialog *>(control->Owner());
  if (dialog && dialog->ok_) dialog->OnButton(dialog->ok_);
  return 0;
}

// Takes 15 characters, which fits the 16-byte buffers used for names and passwords here. Returns
// null if the field cannot be made or added, so users of user_ and password_ test for that.
LoginEdit *MakeField(LoginDialog *dialog, int32_t y, bool masked) {
  auto *edit = new (std::nothrow) LoginEdit(dialog->x_ + 185, dialog->y_ + y, 370, dialog->font1_, dialog, "", 15, 0,
                                            kFnpLeft, 0, 3, kUiEnabled | kUiShown);
  if (!edit) return nullptr;
  edit->SetColours(kNormal, kDisabled, kFocused, kFocused);
  if (masked) edit->SetPasswordMask(1);
  edit->SetAction(OnLoginFieldEnter);
  edit->CaretOff();
  if (dialog->AddControl(edit) != 0) {
    delete edit;
    return nullptr;
  }
  return edit;
}

// The id is also the dialog's result: 0 for OK, 1 for Cancel.
DialogButton *MakeButton(LoginDialog *dialog, int32_t x, int32_t y, const char *caption, uint16_t id) {
  auto *button = new (std::nothrow) DialogButton(x, y, Text(caption), dialog->font2_, dialog, 0, kFnpCentre, id, 3,
                                                 kUiEnabled | kUiShown, 0, nullptr);
  if (!button) return nullptr;
  button->SetColours(kNormal, kDisabled, kFocused, kFocused);
  button->SetAction(OnLoginButton);
  if (dialog->AddControl(button) != 0) {
    delete button;
    return nullptr;
  }
  return button;
}

}  // namespace

// ---- the edit fields ----

void LoginEdit::SetEditing(int32_t on) {
  // Any non-zero value becomes 1, so the comparison below catches a repeated call and avoids a
  // needless redraw.
  const uint32_t next = on ? 1 : 0;
  if (next == editing_) return;
  editing_ = next;
  Erase(0);
  if (on)
    CaretOn();
  else
    CaretOff();
  Draw(0);
}

// Gaining focus ends editing in both fields and then starts it in this one, so one caret shows at
// a time. Losing focus leaves editing_ set, which OnKeyDown relies on.
void LoginEdit::SetFocus(int32_t on) {
  if (on)
    if (auto *dialog = dynamic_cast<LoginDialog *>(Owner())) {
      if (dialog->user_) dialog->user_->SetEditing(0);
      if (dialog->password_) dialog->password_->SetEditing(0);
      SetEditing(1);
    }
  DialogEditBox::SetFocus(on);
}

int32_t LoginEdit::OnKeyDown(uint32_t key) {
  if (HasFocus()) return DialogEditBox::OnKeyDown(key);
  // A field without focus takes a key only if it was the last one edited. It then claims the focus
  // back before handling the key, so typing goes on after focus has moved to a button.
  if (!editing_) return 0;
  if (UiScreen *owner = Owner()) owner->SetFocusControl(this);
  SetFocus(1);
  return DialogEditBox::OnKeyDown(key);
}

// ---- the dialog, both forms ----

LoginDialog::LoginDialog(bool passwordForm, bool setMode)
    : ZelDialog(UiArtArchive(), "loginback.fsh", 230, 190, 0, "aurora18.ffn", 503, 250),
      setMode_(setMode ? 1 : 0), passwordForm_(passwordForm) {
  title_ = passwordForm ? gPleaseEnterPasswordStr : gTournamentLoginStr;
  centreTitles_ = 1;
  titleY_ = 40;
  hideOnClose_ = 0;
  redrawParentOnClose_ = 0;
  saveUnder_ = WINDOW_trycreate(width_ + 2 * kSaveMargin, height_ + 2 * kSaveMargin, 16, 0);
  // The page has to be saved before the dialog is first drawn over it; the destructor puts it
  // back.
  SaveOrRestorePageRect(saveUnder_, x_ - kSaveMargin, y_ - kSaveMargin, false);
  cancel_ = MakeButton(this, 605, 390, gCancelStr, 1);
  ok_ = MakeButton(this, 430, 390, gOkStr, 0);
  // The first field is masked only when a new game password is being set, since it is then typed
  // in both fields. For a login it holds the user name.
  user_ = MakeField(this, 85, passwordForm && setMode);
  password_ = MakeField(this, 147, true);
  ClearFields();
  // Joining a game needs one password, so only the second field is shown.
  if (passwordForm && !setMode && user_) user_->SetShown(0, 0);
}

LoginDialog::~LoginDialog() {
  // The typed passwords leave the fields' own copies too.
  if (user_) Wipe(user_->text_, sizeof user_->text_);
  if (password_) Wipe(password_->text_, sizeof password_->text_);
  if (!saveUnder_) return;
  SaveOrRestorePageRect(saveUnder_, x_ - kSaveMargin, y_ - kSaveMargin, true);
  const JW_Rect area{x_ - kSaveMargin, y_ - kSaveMargin, x_ + width_ + kSaveMargin, y_ + height_ + kSaveMargin};
  JW_AddDirtyRect(&area);
  WINDOW_destroy(saveUnder_);
  saveUnder_ = nullptr;
}

void LoginDialog::ClearFields() {
  if (user_) user_->SetText("");
  if (password_) password_->SetText("");
}

const char *LoginDialog::GetFirstLabel() { return gUsernameStr; }
const char *LoginDialog::GetSecondLabel() { return gPasswordStr; }
const char *GamePasswordDialog::GetFirstLabel() { return gPasswordStr; }
// When a password is set the second field repeats the first; when joining it is the only field, so
// it takes the password label.
const char *GamePasswordDialog::GetSecondLabel() { return setMode_ ? gReEnterStr : gPasswordStr; }

// The first label is drawn only if its field is shown. Each call ends with the focus on the first
// visible field, so after an error message the player starts there again.
void LoginDialog::Show(int32_t present) {
  DrawAll(present);
  DrawTexts();
  FnpSetFont(font1_, &gPageWorlds[gWorkPage], kFnpLeft, 0xFF9E9E9Eu, 0xFF000000u, 0, 1, 0xFF9E9E9Eu);
  if (user_ && (user_->Flags() & kUiShown)) FnpDrawText(x_ + 50, y_ + 85, Text(GetFirstLabel()));
  FnpDrawText(x_ + 50, y_ + 147, Text(GetSecondLabel()));
  JW_AddDirtyRect(&frame_);
  LoginEdit *first = user_ && (user_->Flags() & kUiShown) ? user_ : password_;
  if (first) {
    SetFocusControl(first);
    first->SetFocus(1);
  }
}

// Cancel ends the dialog before the fields are looked at. A return without EndDialog, after a
// message, keeps it open for another try.
int32_t LoginDialog::OnButton(GenericControl *control) {
  if (control->Id() == 1) {
    EndDialog(1);
    return 0;
  }
  const char *first = user_ ? user_->Text() : "";
  const char *second = password_ ? password_->Text() : "";
  if (passwordForm_) {
    // A new password must not be empty and must match in both fields. When joining, any text
    // passes here and RunGamePasswordDialog checks it against the record.
    if (setMode_ && (!first[0] || std::strcmp(first, second) != 0)) {
      ShowMessageBox(Text(gPleaseTryAgain), 1, 0, gInvalidTournPassStr, 0, nullptr);
      Show(1);
      return 0;
    }
    EndDialog(control->Id());
    return 0;
  }
  if (!first[0]) {
    ShowMessageBox(Text(gPleaseEnterAccountStr), 1, 0, gNoNameStr, 0, nullptr);
    Show(1);
    return 0;
  }
  if (!second[0]) {
    ShowMessageBox(Text(gPleaseEnterPasswordStr), 1, 0, gNoPasswordStr, 0, nullptr);
    Show(1);
    return 0;
  }
  EndDialog(0);
  return 0;
}

// ---- the game passwords ----

int32_t RunGamePasswordDialog(SessionRecord &record, int32_t setMode) {
  std::memset(gTypedGamePassword, 0, sizeof gTypedGamePassword);
  // Joining a game without a password needs no dialog and succeeds with an empty typed password.
  if (!setMode && !RecordHasPassword(record)) return 0;
  auto *dialog = new (std::nothrow) GamePasswordDialog(setMode != 0);
  if (!dialog) return 1;
  // Told at each showing: a joiner may type twice.
  static int shown = 0;
  char stage[32];
  std::snprintf(stage, sizeof stage, "game password %d", ++shown);
  TraceStage(stage);
  int32_t result = dialog->DoModal();
  // This points into the dialog's own field, which the destructor wipes, so it must be used before
  // the delete below.
  const char *typed = dialog->password_ ? dialog->password_->Text() : "";
  if (result == 0) {
    if (setMode) {
      // The typed password stays with the host; the record gets its digest.
      StrCopyBounded(gTypedGamePassword, sizeof gTypedGamePassword, typed);  // the field takes 15
      char field[kPasswordFieldChars + 1];
      MakePasswordField(typed, field);
      SetRecordPassword(record, field);
    } else if (!CheckRecordPassword(record, typed)) {
      ShowMessageBox(Text(gInvalidTournPassStr), 1, 0, nullptr, 0, nullptr);
      // A wrong password ends as a cancel does, with gTypedGamePassword still empty from the
      // start.
      result = 1;
    } else {
      StrCopyBounded(gTypedGamePassword, sizeof gTypedGamePassword, typed);  // the field takes 15
    }
  } else if (setMode) {
    ShowMessageBox(Text(gTournamentWontHavePassword), 1, 0, nullptr, 0, nullptr);
    // Cancelling while setting a password leaves the record without one, and the result stays
    // non-zero.
    SetRecordPassword(record, "");
  }
  delete dialog;
  return result;
}

// ---- the wait for the server's answer ----

int32_t TakeLoginReply(LoginReply &reply, uint32_t code, const uint8_t *block, uint32_t size) {
  // Returns 0 for success and 1 for a refusal, which LoginWaitBox passes on as its own result.
  // Cleared first, so a refusal from a short block carries status 0 and no text.
  reply.status = 0;
  reply.text[0] = '\0';
  // A block too short for its words is no answer: a refusal, nothing shown.
  if (!block || size < kReplyTextAt) return 1;
  const bool success = Get32(block + 4) != 0;
  if (success) {
    gTournamentId = Get32(block + 8);
    if (code == kNetEvTourneyReply) {
      if (size < kTourneyScoresAt) return 1;
      gTournamentNumber = Get32(block + kTourneyValueAt);
      // The count stands as sent only as far as its values are there.
      const uint32_t there = (size - kTourneyScoresAt) / 4;
      // The count is the smallest of what was sent, what fits in the block and what the array
      // holds. A block of 292 bytes has room for (292 - 280) / 4 = 3 scores, so a sent count of 4
      // becomes 3.
      const uint32_t count = std::min({Get32(block + kTourneyCountAt), there, kStoredRoundScores});
      gPriorRoundCount = count;
      for (uint32_t i = 0; i < count; ++i) gPriorRoundTotals[i] = Get32(block + kTourneyScoresAt + 4 * i);
    }
    return 0;
  }
  reply.status = Get32(block + 12);
  // The text need not be terminated in the block: a block of 20 bytes gives at most 4 characters,
  // and the terminator is added below.
  const uint32_t room = std::min(size - kReplyTextAt, kReplyTextMax);
  const size_t length = strnlen(reinterpret_cast<const char *>(block + kReplyTextAt), room);
  std::memcpy(reply.text, block + kReplyTextAt, length);
  reply.text[length] = '\0';
  return 1;
}

// Takes at most one event each time. Events other than the two replies are removed from the queue
// and dropped while the box is up.
int32_t LoginWaitBox::Update() {
  UiScreen::Update();
  CommEvent event;
  if (!gCommManager || !gCommManager->PopEvent(event)) return 1;
  // Only some event codes carry a pointer to a block. For the others the data must not be read or
  // freed as one.
  auto *block = CommEventOwnsData(event.code) ? reinterpret_cast<uint8_t *>(event.data) : nullptr;
  if (event.code == kNetEvValidateReply || event.code == kNetEvTourneyReply)
    EndDialog(TakeLoginReply(reply_, event.code, block, block ? JW_MemGetPtrSize(block) : 0));
  // Freed only after TakeLoginReply has copied what it needs.
  if (block) FreeCommData(block);
  return 1;
}

// ---- the login ----

int32_t LoginRefusalOutcome(uint32_t status) {
  // Sorts a refusal by its three lowest hex digits: 0 means carry on as logged in, 1 show the
  // message and stop, 2 show it and ask again. Status 0x020 gives 0, 0x030 gives 1, 0x035 gives 2
  // because its low digit is not 0, and 0x300 gives 2 because its high digit is over 2. Status 0,
  // as from a short block, gives 1.
  const uint32_t low = status & 15u, kind = (status >> 4) & 15u, high = (status >> 8) & 15u;
  if (kind == 2) return 0;
  if (low != 0) return 2;
  if (kind == 1 || kind >= 6) return 2;
  if (kind >= 3) return 1;
  return high <= 2 ? 1 : 2;
}

// Returns 0 once logged in, 2 when no answer came in time, and 1 when the player cancels, the
// server's refusal is final or the dialog cannot be made.
int32_t InternetLogin(SessionRecord &record) {
  char user[16] = {}, password[16] = {};
  // A stored login is tried only on the first pass. After a refusal worth another try the dialog
  // comes up, so a bad stored login is not sent again and again.
  for (bool firstPass = true;; firstPass = false) {
    bool dialogShown = false;
    if (firstPass) {
      LoadLogin(user, password);
      // The login of this run, one copy with the account manager's.
      if (!user[0] || !password[0]) LoadSessionLogin(user, password);
    }
    if (!firstPass || !user[0] || !password[0]) {
      auto *dialog = new (std::nothrow) LoginDialog;
      if (!dialog) return 1;
      const int32_t result = dialog->DoModal();
      if (result != 0) {
        delete dialog;
        Wipe(password, sizeof password);
        return 1;
      }
      // Copied before the delete, as the dialog's destructor wipes its fields.
      StrCopyBounded(user, sizeof user, dialog->user_ ? dialog->user_->Text() : "");  // the fields take 15
      StrCopyBounded(password, sizeof password, dialog->password_ ? dialog->password_->Text() : "");
      delete dialog;
      dialogShown = true;
    }
    // Only A to Z in the password are lowered; the user name goes out as typed.
    for (char &c : password)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Hosting reads both names later: gNetPlayerName for the host's entry in the record,
    // gNetGolferName for the profile to load.
    std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", user);
    std::snprintf(gNetGolferName, sizeof gNetGolferName, "%s", user);
    if (gNetSession) gNetSession->Login(record, user, password, password);
    if (gCommManager) gCommManager->SetLocalPlayerName(gNetPlayerName);
    LoginWaitBox box(gValidatingStr, gScreenWidth / 4, 2 * gScreenHeight / 5, gScreenWidth / 2, gScreenHeight / 5);
    box.timeout_ = kLoginTimeoutMs;
    // TakeLoginReply gives only 0 or 1, so a result of 2 can be told apart as no answer.
    box.defaultResult_ = 2;
    const int32_t result = box.DoModal();
    if (result == 2) {
      ShowMessageBox(Text(gTimeoutWaitingStr), 1, 0, gErrorStr, 0, nullptr);
      Wipe(password, sizeof password);
      return 2;
    }
    if (result != 0) {
      const int32_t outcome = LoginRefusalOutcome(box.reply_.status);
      // Outcome 0 falls through to the code for an accepted login, so the login is kept in that
      // case too.
      if (outcome != 0) {
        ShowMessageBox(box.reply_.text, 1, 0, "Message from Server:", 0, nullptr);
        if (outcome == 1) {
          Wipe(password, sizeof password);
          return 1;
        }
        continue;
      }
    }
    // Kept in the registry only while the player asks to keep the login;
    // otherwise for this run alone.
    if (gGolfPrefs.GetSaveLogin()) {
      SaveLogin(user, password);
      if (dialogShown) ShowMessageBox(Text(gRememberedInetPassword), 1, 0, nullptr, 0, nullptr);
    } else {
      KeepSessionLogin(user, password);
    }
    Wipe(password, sizeof password);
    return 0;
  }
}

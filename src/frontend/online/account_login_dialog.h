// The online account's login: the user name and the masked password, OK
// and Cancel. It keeps the picture under itself and puts it back when it
// goes. Keys go to the field with the focus (the name's at first; Tab or a
// click moves it), and only that field shows a caret.
#pragma once

#include <cstdint>

#include "ui/controls/message_box.h"
#include "ui/dialog.h"

struct WINDOW;

class AccountLoginDialog : public ZelDialog {
 public:
  AccountLoginDialog();
  ~AccountLoginDialog() override;
  void Show(int32_t present) override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  // OK: both fields are needed; the player is told which is missing.
  void TryAccept();

  DialogEditBox *name_ = nullptr;
  DialogEditBox *password_ = nullptr;
  DialogButton *ok_ = nullptr;
  DialogButton *cancel_ = nullptr;
  WINDOW *saveUnder_ = nullptr;

 private:
  // The field with the focus, or none.
  DialogEditBox *FocusField() const;
  // Only the field with the focus takes keys and shows its caret.
  void FollowFocus();
};

// Runs the dialog modally: 0 with the user name and password (at most 15
// characters each) in the buffers, non-zero when cancelled.
int32_t RunAccountLoginDialog(char name[16], char password[16]);

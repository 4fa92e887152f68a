// The online account's login: the user name and the masked password, OK
// and Cancel. It keeps the picture under itself and puts it back when it
// goes.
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
  // OK: both fields are needed; the player is told which is missing.
  void TryAccept();

  DialogEditBox *name_ = nullptr;
  DialogEditBox *password_ = nullptr;
  DialogButton *ok_ = nullptr;
  DialogButton *cancel_ = nullptr;
  WINDOW *saveUnder_ = nullptr;
};

// Runs the dialog modally: 0 with the user name and password (at most 15
// characters each) in the buffers, non-zero when cancelled.
int32_t RunAccountLoginDialog(char name[16], char password[16]);

// The program's one modal message box and its smaller entry points: a
// dialog that shows a word-wrapped message, an optional headline and one,
// two or three buttons laid out on a 640 x 460 grid scaled to the box.
// Each entry point builds the box, runs its modal loop with the input lock
// lifted, deletes it and returns the button pressed (first 0, middle 2,
// last 1; Escape 1).
#pragma once

#include <cstdint>

#include "ui/controls/edit_box.h"
#include "ui/dialog.h"

// Position and size arguments that take the display mode's defaults.
inline constexpr int32_t kBoxDefault = -1;

// The box height / 460 of the last box built: the design grid's scale.
extern float gMessageBoxScale;

class GameMessageBox : public ZelDialog {
 public:
  // No picture: "bkdialog.fsh" of the interface art; a picture comes from
  // the main archive. Width and height 0, x and y kBoxDefault: the mode's
  // size, centred.
  GameMessageBox(int32_t x, int32_t y, const char *message, int32_t buttonSet, int32_t unused, int32_t width,
                 int32_t height, const char *fontName, const char *pictureName);
  ~GameMessageBox() override;

  int32_t OnKeyDown(uint32_t key) override;
  void Show(int32_t present) override;

  DialogButton *first_ = nullptr;   // result 0
  DialogButton *middle_ = nullptr;  // result 2
  DialogButton *last_ = nullptr;    // result 1
  const char *message_ = nullptr;
  WINDOW *saveUnder_ = nullptr;
  JW_Rect textRect_ = kUnsetRect;  // where Show put the message

 protected:
  // The step between message lines beyond the line height (6; 2 for the centred notice).
  int32_t lineGap_ = 6;
};

class MenuMessageBox : public GameMessageBox {
 public:
  MenuMessageBox(const char *message, int32_t buttonSet, const char *fontName)
      : GameMessageBox(kBoxDefault, kBoxDefault, message, buttonSet, 0, 0, 0, fontName, "mdlback.fsh") {}
};

class GameNoticeBox : public GameMessageBox {
 public:
  explicit GameNoticeBox(const char *message)
      : GameMessageBox(kBoxDefault, kBoxDefault, message, 1, 0, 0, 0, nullptr, nullptr) {}
};

class MenuNoticeBox : public GameMessageBox {
 public:
  explicit MenuNoticeBox(const char *message)
      : GameMessageBox(kBoxDefault, kBoxDefault, message, 1, 0, 0, 0, nullptr, "mdlback.fsh") {}
};

class CentredNoticeBox : public GameMessageBox {
 public:
  explicit CentredNoticeBox(const char *message);
};

// The edit box of the text-input dialog: a key takes the focus first; it
// erases through its dialog.
class DialogEditBox : public EditBox {
 public:
  using EditBox::EditBox;
  int32_t OnKeyDown(uint32_t key) override;
  void Erase(int32_t present) override;
};

class TextInputDialog : public GameMessageBox {
 public:
  TextInputDialog(const char *title, uint32_t maxLength);
  int32_t OnKeyDown(uint32_t key) override;

  uint32_t maxLength_ = 0;
  DialogEditBox *edit_ = nullptr;
  int32_t firstKey_ = 1;
};

using MessageBoxCallback = void (*)(int32_t answer);

// set: 1 OK; 2 OK, Cancel; 3 OK, No, Cancel; 4 Yes, No. timeout in ms (0
// none) ends the box with defaultResult. Before the display exists the
// platform's box asks. With a platform message-box hook installed the box
// opens and the hook's answer presses the button it names.
int32_t ShowMessageBox(const char *message, int32_t buttonSet, int32_t defaultResult, const char *headline,
                       uint32_t timeout, const char *fontName);
int32_t RunSmallMessageDialog(const char *message, MessageBoxCallback a, MessageBoxCallback b, MessageBoxCallback c);
int32_t RunNoticeDialog(const char *message, const char *headline, int32_t overMenus, int32_t centred);
// Result 0: the text typed, at most size - 1 characters and a zero, is in
// the buffer; otherwise the buffer is as it was.
int32_t RunTextInputDialog(const char *title, char *buffer, uint32_t size, const char *helpText);
// The action of every message-box button: ends its dialog with its id.
int32_t EndDialogWithButtonId(GenericControl *control);
// A box that says what the game waits for, with one button, Cancel, while
// `done` is asked every tenth of a second: 0 when it answered true or `ms`
// ran out, 1 when the player cancelled (Cancel or Escape). The box answers
// the pointer and keys all the while. Before the display exists the wait
// runs without a box.
int32_t RunWaitBox(const char *message, bool (*done)(), uint32_t ms);

/*
 * Builds the modal boxes of the game and the menus, runs them and turns the way they closed into a
 * number. The entry points share one path: a ModalScope suspends animations, a box is allocated,
 * RunUnlocked runs its modal loop and the box is deleted, which puts the saved page back. Buttons
 * close their box with their id as the result: 0 for the first, 1 for the last, 2 for the middle
 * one. Where the draw page has no window, ShowMessageBox asks through the platform's box and
 * RunWaitBox merely sleeps.
 */
#include "ui/controls/message_box.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "audio/sound_object.h"
#include "game/flow/current_game.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/frame_due.h"
#include "sys/trace_stage.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

// Set by each GameMessageBox as it is constructed and read when its buttons are placed, so it
// describes the box made last.
float gMessageBoxScale = 1.0f;

namespace {

// Button places are laid out for a box 460 high. A height of 644 gives a scale of about 1.4, so a
// button at x 320 lands near 448, the middle of the 896 wide box.
constexpr float kDesignScale = 0.002173913043478261f;  // 1 / 460
constexpr int32_t kBoxWidth[5] = {640, 640, 767, 896, 896};
constexpr int32_t kBoxHeight[5] = {460, 460, 551, 644, 644};
constexpr int32_t kEditX[5] = {200, 250, 320, 400, 500};
constexpr int32_t kEditY[5] = {230, 230, 275, 322, 322};
constexpr int32_t kEditWidth[5] = {580, 568, 677, 786, 762};
constexpr const char *kClubSelectPicture = "ClubSelectBack.dct";
constexpr const char *kInGamePicture = "bkdialog.fsh";
constexpr const char *kMenuPicture = "mdlback.fsh";
constexpr const char *kNoticeFont = "aurora16.ffn";
constexpr uint32_t kMessageColour = 0xFF000000;

// Clamped because the result indexes the five-entry tables above.
int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

struct ButtonPlace {
  int32_t x, y;
  int32_t entry;  // of gGameDialogStrings; -1: no button
};
struct ButtonSet {
  ButtonPlace first, middle, last;
};
// Indexed by the button set number, 0 to 4. Set 0 has no buttons; the wait box uses it and adds
// its own. Coordinates are in the 640 by 460 layout and relative to the box's corner.
constexpr ButtonSet kSets[5] = {
    {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}},
    {{320, 400, 10}, {0, 0, -1}, {0, 0, -1}},
    {{240, 400, 10}, {0, 0, -1}, {400, 400, 12}},
    {{160, 400, 10}, {320, 400, 11}, {480, 400, 12}},
    {{240, 400, 14}, {0, 0, -1}, {400, 400, 11}},
};

int32_t Width(int32_t width) { return width ? width : kBoxWidth[Mode()]; }
int32_t Height(int32_t height) { return height ? height : kBoxHeight[Mode()]; }
// The default centres the box on the screen, with a width of 0 first resolved to the mode's own:
// 767 on a screen 1024 wide gives (1024 - 767) / 2 = 128.
int32_t X(int32_t x, int32_t width) { return x == kBoxDefault ? (gScreenWidth - Width(width)) / 2 : x; }
int32_t Y(int32_t y, int32_t height) { return y == kBoxDefault ? (gScreenHeight - Height(height)) / 2 : y; }
const char *FontName(const char *name) {
  return name ? name : Mode() <= 2 ? "aurora18.ffn" : "aurora24.ffn";
}

JW_GraphicsWorld *DrawPage() { return &gPageWorlds[gWorkPage]; }


// What every entry point does around its box: animations suspended and the
// game's modal flag set; afterwards both put back.
struct ModalScope {
  // The earlier state is kept so that a box opened while animations were already suspended leaves
  // them suspended.
  uint32_t suspended = AnimationsSuspended();
  ModalScope() {
    SetAnimationsSuspended(1);
    if (gCurrentGame) gCurrentGame->modalDialog = 1;
  }
  ~ModalScope() {
    SetAnimationsSuspended(suspended);
    if (gCurrentGame) gCurrentGame->modalDialog = 0;
  }
};

// The modal loop with the input lock lifted, then the lock as it was.
int32_t RunUnlocked(ZelDialog *box) {
  // The lock is lifted for the loop, as the box could not be answered otherwise, and the caller's
  // value is put back whatever the result.
  const uint32_t locked = gInputLocked;
  gInputLocked = 0;
  JW_TakeCursorMoved();
  const int32_t result = box->DoModal();
  gInputLocked = locked;
  return result;
}


bool HaveDisplay() { return DrawPage()->window != nullptr; }

uint32_t PlatformType(int32_t set) {
  return set == 2 || set == 3 ? PLAT_MB_OKCANCEL : set == 4 ? PLAT_MB_YESNO : PLAT_MB_OK;
}

// The platform box's answer as the button of the set it stands for.
int32_t ButtonOfAnswer(int32_t set, int answer) {
  switch (set) {
    case 1: return 0;
    case 2: return answer == PLAT_IDOK ? 0 : 1;
    case 3: return answer == PLAT_IDOK || answer == PLAT_IDYES ? 0 : answer == PLAT_IDNO ? 2 : 1;
    case 4: return answer == PLAT_IDYES || answer == PLAT_IDOK ? 0 : 1;
    default: return 1;
  }
}

}  // namespace

// ---- GameMessageBox ------------------------------------------------------------------

GameMessageBox::GameMessageBox(int32_t x, int32_t y, const char *message, int32_t buttonSet, int32_t,
                               int32_t width, int32_t height, const char *fontName, const char *pictureName)
    : ZelDialog(pictureName ? MainArchive() : UiArtArchive(), pictureName ? pictureName : kInGamePicture,
                X(x, width), Y(y, height), 0, FontName(fontName), Width(width), Height(height)) {
  // Follows the actual height, including one passed by the caller, and must be set before the
  // buttons below are placed.
  gMessageBoxScale = static_cast<float>(height_) * kDesignScale;
  message_ = message;
  upDownNav_ = 0;
  leftRightNav_ = 1;
  hideOnClose_ = 0;
  redrawParentOnClose_ = 1;

  // The page is saved here, before anything of the box is drawn, with a margin of 6 pixels on each
  // side, hence the 12 added to both sizes. The destructor restores from the same x_ and y_, so
  // the box must not move in between.
  saveUnder_ = WINDOW_trycreate(width_ + 12, height_ + 12, 16, 0);
  SaveOrRestorePageRect(saveUnder_, x_ - 6, y_ - 6, false);

  // Any other set leaves the box without buttons.
  if (buttonSet < 1 || buttonSet > 4) return;
  const ButtonSet &set = kSets[buttonSet];
  const bool clubSelect = pictureName && std::strcmp(pictureName, kClubSelectPicture) == 0;
  auto make = [&](const ButtonPlace &place, uint16_t id, int32_t sound, bool isFirst) -> DialogButton * {
    if (place.entry < 0) return nullptr;
    int32_t bx = x_ + static_cast<int32_t>(place.x * gMessageBoxScale);
    int32_t by = y_ + static_cast<int32_t>(place.y * gMessageBoxScale);
    // On this picture the first and last buttons take fixed places, neither scaled nor relative to
    // the box: the first at the right, the last at the left. The middle button, the one made with
    // sound -1, keeps its scaled place.
    if (clubSelect && sound >= 0) {
      bx = isFirst ? 700 : 100;
      by = 555;
    }
    auto *button = new (std::nothrow) DialogButton(bx, by, gGameDialogStrings[place.entry], font2_, this, 0,
                                                   kFnpCentre, id, 0, kUiEnabled | kUiShown, 0, nullptr);
    if (!button) return nullptr;
    button->SetColours(kButtonNormalColour, kButtonDisabledColour, kButtonFocusedColour, kButtonFocusedColour);
    if (sound >= 0) {
      button->ReleaseSound();
      button->clickSound_ = GetMenuSound(sound);
    }
    button->SetActive(1, 0);
    button->SetAction(EndDialogWithButtonId);
    // The dialog takes the button over only when this returns 0; otherwise it is still ours to
    // delete.
    if (AddControl(button) != 0) {
      delete button;
      return nullptr;
    }
    return button;
  };
  // The middle button gets id 2 and the last id 1, so 1 is the last button's answer whether or not
  // there is a middle one.
  first_ = make(set.first, 0, 1, true);
  middle_ = make(set.middle, 2, -1, false);
  last_ = make(set.last, 1, 2, false);
}

GameMessageBox::~GameMessageBox() {
  if (saveUnder_) {
    // The page has to be restored before the window holding the saved picture is destroyed.
    SaveOrRestorePageRect(saveUnder_, x_ - 6, y_ - 6, true);
    JW_AddDirtyRect(&frame_);
    WINDOW_destroy(saveUnder_);
    saveUnder_ = nullptr;
  }
}

int32_t GameMessageBox::OnKeyDown(uint32_t key) {
  // With at most a first button there is nothing to choose between, so Enter closes the box with 0
  // even when that button could not be made.
  if (key == kUiKeyEnter && !middle_ && !last_) {
    EndDialog(0);
    return 1;
  }
  // Enter with no button chosen by the arrows or the pointer answers as the
  // first button does (OK, Yes): the answer a player who presses Enter
  // on a question means. A focused button keeps Enter for itself.
  if (key == kUiKeyEnter && first_ && !FocusControl()) {
    first_->Fire();
    return 1;
  }
  return UiScreen::OnKeyDown(key);
}

void GameMessageBox::Show(int32_t present) {
  DrawAll(present);
  if (title_) DrawTexts();
  // The message font is selected after the titles are drawn and before the line height is read,
  // because the height is that of the font in use.
  FnpSetFont(font2_, DrawPage(), kFnpCentre, kMessageColour, 0, 0, 0, 0);
  // Counts line breaks, so a message of three lines gives 2.
  const int32_t lines = message_ ? static_cast<int32_t>(std::count(message_, message_ + std::strlen(message_), '\n')) : 0;
  const int32_t h = FnpLineHeight();
  int32_t top;
  if (lines < 2)
    top = height_ / 2 - (2 * h + 12);
  else
    top = std::max(((height_ - (h + lineGap_) * (lines - 1)) + 12) / 2, 5);
  // The same distance is kept at top and bottom, which centres the text area. With fewer than two
  // breaks, a box 460 high and a line height of 20, top is 230 - 52 = 178 and the area is 104
  // high. Longer messages widen it until top reaches its lower limit of 5.
  textRect_ = {x_ + 50, y_ + top, x_ + width_ - 50, y_ + height_ - top};
  if (message_) FnpDrawTextBox(0, message_, &textRect_, h);
  JW_AddDirtyRect(&textRect_);
}

CentredNoticeBox::CentredNoticeBox(const char *message)
    : GameMessageBox(kBoxDefault, kBoxDefault, message, 1, 0, 0, 0, nullptr, kMenuPicture) {
  SetFont2(kNoticeFont);
  centreTitles_ = 1;
  lineGap_ = 2;
}

// ---- the text input ---------------------------------------------------------------------

int32_t DialogEditBox::OnKeyDown(uint32_t key) {
  // A key typed while a button has the focus moves the focus back to the field before the key is
  // handled, so typing always lands in the text.
  if (!HasFocus()) {
    SetFocus(1);
    if (owner_) owner_->SetFocusControl(this);
  }
  return EditBox::OnKeyDown(key);
}

void DialogEditBox::Erase(int32_t) { EraseThroughDialog(owner_, &rect_, 0); }

TextInputDialog::TextInputDialog(const char *title, uint32_t maxLength)
    : GameMessageBox(kBoxDefault, kBoxDefault, title, 2, 0, 0, 0, nullptr, nullptr) {
  // The limit follows the caller's buffer size but never exceeds what the edit box can hold.
  maxLength_ = std::min<uint32_t>(maxLength, kEditTextMax);
  // Hotkeys are cleared so that typed letters reach the field instead of pressing a button.
  for (DialogButton *b : {first_, last_})
    if (b) b->hotkeys_[0] = b->hotkeys_[1] = b->hotkeys_[2] = 0;
  leftRightNav_ = 0;
  upDownNav_ = 1;
  firstKey_ = 1;
}

int32_t TextInputDialog::OnKeyDown(uint32_t key) {
  // The first key to arrive here empties the pre-filled text, so typing replaces it instead of
  // adding to it; later keys edit as usual.
  if (firstKey_) {
    if (edit_) edit_->SetCaption("");
    firstKey_ = 0;
  }
  return GameMessageBox::OnKeyDown(key);
}

// ---- entry points ---------------------------------------------------------------------

int32_t EndDialogWithButtonId(GenericControl *control) {
  // The cast makes this harmless on a control whose owner is not a dialog: nothing is closed.
  if (auto *dialog = dynamic_cast<ZelDialog *>(control->Owner())) dialog->EndDialog(control->Id());
  return 0;
}

int32_t ShowMessageBox(const char *message, int32_t buttonSet, int32_t defaultResult, const char *headline,
                       uint32_t timeout, const char *fontName) {
  TraceBox("box", message);
  if (!HaveDisplay())
    return ButtonOfAnswer(buttonSet, PLAT_MessageBox(message, headline ? headline : "qrl3d", PlatformType(buttonSet)));

  ModalScope scope;
  GameMessageBox *box;
  if (GameShown())
    box = new (std::nothrow) GameMessageBox(kBoxDefault, kBoxDefault, message, buttonSet, 0, 0, 0, fontName, nullptr);
  else
    box = new (std::nothrow) MenuMessageBox(message, buttonSet, fontName);
  // A box that cannot be made asks nothing: the answer is that of Escape.
  if (!box) return 1;
  if (headline) {
    box->title_ = headline;
    box->centreTitles_ = 1;
    box->titleX_ = 320;
    box->titleY_ = 75;
  }
  // A timeout of 0 leaves the box's own settings alone, and defaultResult is then not used.
  if (timeout) {
    box->timeout_ = timeout;
    box->defaultResult_ = defaultResult;
  }
  if (PLAT_MessageBoxHookSet()) {
    // The box is drawn first, then the question is put through the platform's box. Its answer is
    // played back on the matching button, so the result still comes out of the modal loop below;
    // an answer without a button ends the box directly.
    box->Show(0);
    const int32_t id = ButtonOfAnswer(buttonSet, PLAT_MessageBox(message, headline ? headline : "",
                                                                 PlatformType(buttonSet)));
    // The answer presses its button: the button's action ends the box.
    DialogButton *button = id == 0 ? box->first_ : id == 2 ? box->middle_ : box->last_;
    if (button)
      button->Fire();
    else
      box->EndDialog(id);
  }
  const int32_t result = RunUnlocked(box);
  delete box;
  // Clicks still queued when the box goes are dropped so that they do not reach the screen
  // beneath.
  DropQueuedClicks();
  return result;
}

namespace {

constexpr uint32_t kWaitLookMs = 100;

// The wait box: no button of a set, its own Cancel; it looks whether the
// wait is over at every frame and asks for one a tenth of a second on.
class WaitBox : public GameMessageBox {
 public:
  WaitBox(const char *message, bool (*done)(), const char *picture)
      : GameMessageBox(kBoxDefault, kBoxDefault, message, 0, 0, 0, 0, nullptr, picture), done_(done) {
    // Only the place is borrowed from the single-button set; the caption comes from another entry
    // and the id is 1, which RunWaitBox reports as cancelled.
    const ButtonPlace &place = kSets[1].first;
    auto *cancel = new (std::nothrow)
        DialogButton(x_ + static_cast<int32_t>(place.x * gMessageBoxScale), y_ + static_cast<int32_t>(place.y * gMessageBoxScale),
                     gGameDialogStrings[12], font2_, this, 0, kFnpCentre, 1, 0, kUiEnabled | kUiShown, 0, nullptr);
    if (!cancel) return;
    cancel->SetColours(kButtonNormalColour, kButtonDisabledColour, kButtonFocusedColour, kButtonFocusedColour);
    cancel->ReleaseSound();
    cancel->clickSound_ = GetMenuSound(2);
    cancel->SetActive(1, 0);
    cancel->SetAction(EndDialogWithButtonId);
    if (AddControl(cancel) != 0) delete cancel;
  }
  int32_t Update() override {
    // Done() is tested first so that a box already closing, by Cancel for instance, neither asks
    // again nor has its result replaced by 0.
    if (!Done() && done_ && done_()) {
      EndDialog(0);
      return 1;
    }
    FrameDueIn(kWaitLookMs);
    return GameMessageBox::Update();
  }

 private:
  bool (*done_)();
};

}  // namespace

int32_t RunWaitBox(const char *message, bool (*done)(), uint32_t ms) {
  if (!HaveDisplay()) {
    // The condition is asked before each sleep, and time is counted in whole steps: with ms at 250
    // and a condition that stays false it sleeps three times, 300 ms in all. A null done waits the
    // full time.
    for (uint32_t waited = 0; waited < ms && !(done && done()); waited += kWaitLookMs) PLAT_Sleep(kWaitLookMs);
    return 0;
  }
  ModalScope scope;
  auto *box = new (std::nothrow) WaitBox(message, done, GameShown() ? nullptr : kMenuPicture);
  if (!box) return 1;
  box->timeout_ = ms;
  // Running out of time gives 0, the same as the condition coming true; the caller cannot tell the
  // two apart.
  box->defaultResult_ = 0;
  const int32_t result = RunUnlocked(box);
  delete box;
  DropQueuedClicks();
  return result == 0 ? 0 : 1;
}

int32_t RunSmallMessageDialog(const char *message, MessageBoxCallback a, MessageBoxCallback b, MessageBoxCallback c) {
  int32_t result;
  {
    ModalScope scope;
    // Equal first and second callbacks need just one button; a third callback brings in the middle
    // button, whose id is 2.
    const int32_t set = a == b ? 1 : c ? 3 : 2;
    auto *box = new (std::nothrow) MenuMessageBox(message, set, kNoticeFont);
    // No callback is called when the box cannot be made, although the result is 1.
    if (!box) return 1;
    box->defaultResult_ = set == 1 ? 0 : 1;
    result = RunUnlocked(box);
    delete box;
  }
  if (result == 0 && a) a(0);
  if (result == 1 && b) b(0);
  if (result == 2 && c) c(0);
  return result;
}

int32_t RunNoticeDialog(const char *message, const char *headline, int32_t overMenus, int32_t centred) {
  ModalScope scope;
  GameMessageBox *box;
  // The centred form takes precedence, so overMenus matters only when centred is 0.
  if (centred)
    box = new (std::nothrow) CentredNoticeBox(message);
  else if (overMenus)
    box = new (std::nothrow) MenuNoticeBox(message);
  else
    box = new (std::nothrow) GameNoticeBox(message);
  if (!box) return 1;
  box->defaultResult_ = 1;
  if (headline) box->title_ = headline;
  const int32_t result = RunUnlocked(box);
  delete box;
  return result;
}

int32_t RunTextInputDialog(const char *title, char *buffer, uint32_t size, const char *helpText) {
  ModalScope scope;
  auto *box = new (std::nothrow) TextInputDialog(title, size);
  if (!box) return 1;
  // The pre-filled text: the buffer's string, read no further than its size.
  const std::string prefill = buffer && size > 0 ? std::string(buffer, strnlen(buffer, size)) : std::string();
  const int32_t m = Mode();
  // Created without the shown flag; it is shown further down, once the pre-filled text is in it.
  auto *edit = new (std::nothrow) DialogEditBox(box->x_ + kEditX[m], box->y_ + kEditY[m], kEditWidth[m], box->font2_,
                                                box, "", box->maxLength_, 0, kFnpLeft, 0, 3, kUiEnabled);
  if (edit) {
    // The field's own action closes the dialog with 0, the same result as the first button.
    edit->SetAction([](GenericControl *c) {
      if (auto *dialog = dynamic_cast<ZelDialog *>(c->Owner())) dialog->EndDialog(0);
      return int32_t{0};
    });
    box->SetControlHelp(edit, helpText);
    if (box->AddControl(edit) != 0) {
      delete edit;
      edit = nullptr;
    }
  }
  if (edit) {
    box->edit_ = edit;
    edit->SetCaption(prefill.c_str());
    edit->SetShown(1, 1);
    box->SetFocusControl(edit);
  }
  const int32_t result = RunUnlocked(box);
  // The buffer is written only on a result of 0, so cancelling leaves the caller's text as it was.
  // The copy is cut to fit with its terminator: a size of 8 takes at most 7 characters. It must
  // come before the box is deleted, because the edit box goes with it.
  if (result == 0 && edit && buffer && size > 0) {
    const size_t n = std::min<size_t>(std::strlen(edit->Text()), size - 1);
    std::memmove(buffer, edit->Text(), n);
    buffer[n] = 0;
  }
  delete box;
  return result;
}

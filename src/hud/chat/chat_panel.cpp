/*
 * Keeps up to four received chat lines and one input field and paints both onto the current work
 * page. A received line goes from AddChatLine through ComposeChatLine into the line array, and
 * DrawText repaints the panel; keys go from OnKeyDown to InputKey, and SendInput turns the field's
 * text into a record for gChatServices.send. Painting is undone by copying the same rectangle back
 * from gBackgroundPage, so that page must hold a picture to return to. backgroundSaved and the
 * field's visible flag tell which of the two rectangles is painted now.
 */
#include "hud/chat/chat_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/clock/shot_clock.h"
#include "hud/game_screen.h"
#include "hud/hud_bar.h"
#include "hud/shot/aim_target.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/util/util.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/generic_control.h"
#include "ui/ui_screen.h"

MessagePanel *gChatMessagePanel = nullptr;
uint32_t gChatInputOpen = 0;
uint32_t gChatInputWasOpen = 0;
ChatServices gChatServices;

namespace {

constexpr int32_t kBorder[5] = {8, 10, 10, 15, 15};
constexpr int32_t kBaseline[5] = {1, 1, 2, 2, 3};
constexpr uint32_t kTextColour = 0xFFFFFC17u, kShadowColour = 0xFF000000u;

int32_t Mode() { return std::clamp(gDisplayModeIndex, 0, 4); }
JW_GraphicsWorld *Page() { return &gPageWorlds[gWorkPage]; }
uint32_t Now() { return PLAT_GetTickCount(); }

bool CtrlHeld() {
  if (gChatServices.ctrlHeld) return gChatServices.ctrlHeld();
  return (PLAT_GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

int32_t TextLineHeight() {
  if (!gFnpFontSet[1]) return 14;
  FnpSetFont(gFnpFontSet[1], Page(), kFnpLeft, kTextColour, 0, 0, 0, 0);
  return FnpLineHeight();
}

void PresentOrDirty(const JW_Rect &r, int32_t toScreen) {
  if (toScreen && gCurrentDisplayWorld)
    JW_CopyWorldRect(gCurrentDisplayWorld, &r, Page(), &r);
  else
    JW_AddDirtyRect(&r);
}

// With set 0 the cells are claimed for the panel, with 1 they go back to the picture. The
// rectangle is cut to the mask first, so a part outside it marks nothing.
void MarkCells(const JW_Rect &r, int32_t set) {
  PageMask &mask = HudPageMask(Page());
  const JW_Rect whole{0, 0, mask.width, mask.height};
  JW_Rect cells;
  JW_IntersectRect(&r, &whole, &cells);
  if (cells.right > cells.left && cells.bottom > cells.top && !mask.cells.empty())
    JW_MarkRectCells(mask.cells.data(), &cells, mask.width, set);
}

void RestoreRect(const JW_Rect &r) { JW_CopyWorldRect(Page(), &r, &gPageWorlds[gBackgroundPage], &r); }

bool AimShown() { return gAimTargetControl && gAimTargetControl->shown; }

// Copies at most n bytes of text, dropping control characters.
size_t CopyPrintable(char *out, size_t room, const char *text, size_t n) {
  size_t k = 0;
  // n bounds the reading, so a field without a terminator is not read past its end, and k + 1 <
  // room keeps one byte for the closing zero. Dropped characters still count towards n.
  for (size_t i = 0; i < n && text[i] && k + 1 < room; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) continue;
    out[k++] = static_cast<char>(c);
  }
  out[k] = '\0';
  return k;
}

}  // namespace

void BuildChatRecord(const char *text, const char *name, uint8_t (&record)[kChatRecordBytes]) {
  std::memset(record, 0, sizeof record);
  // The code goes in lowest byte first whatever the machine's byte order: 0x703 becomes 03 07 00
  // 00. The zeroed record supplies the terminators, since both text copies stop a byte short of
  // their fields.
  for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(kChatRecordCode >> (8 * i));
  if (text) std::memcpy(record + kChatRecordTextAt, text, strnlen(text, kChatRecordTextBytes - 1));
  if (name) std::memcpy(record + kChatRecordNameAt, name, strnlen(name, kChatRecordNameBytes - 1));
}

void ComposeChatLine(const char *name, const char *text, char (&line)[kChatLineBytes]) {
  char cleanName[kChatRecordNameBytes + 1], cleanText[kChatRecordTextBytes + 1];
  CopyPrintable(cleanName, sizeof cleanName, name ? name : "", kChatRecordNameBytes);
  CopyPrintable(cleanText, sizeof cleanText, text ? text : "", kChatRecordTextBytes);
  // A full name and text from a peer are longer than the line, which cuts
  // them.
  size_t used = StrCopyBounded(line, sizeof line, cleanName);
  used += StrCopyBounded(line + used, sizeof line - used, ": ");
  // After a name of 16 bytes the separator ends at 18, so 77 of 80 text bytes fit before the
  // terminator.
  StrCopyBounded(line + used, sizeof line - used, cleanText);
}

// ---- the input field ----------------------------------------------------------------------------

ChatEditBox::ChatEditBox(MessagePanel *owner, int32_t x, int32_t y, int32_t width, JW_Handle font)
    : EditBox(x, y, width, font, nullptr, "", kChatInputMax, 0, 2, 0, 3, kUiEnabled), panel(owner) {
  SetText("");
  allowAll_ = 1;
  SetColours(0xFFFFFFFFu, 0xFF5B5B5Bu, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

int32_t ChatEditBox::Update() {
  // The clock keeps running while the player types.
  UpdateShotClock();
  return EditBox::Update();
}

void ChatEditBox::Draw(int32_t present) {
  if (!gChatLinesShown) return;
  if (visible) Erase(0);
  RestoreRect(box);
  const JW_Rect inner{box.left + 5, box.top + 5, box.right - 5, box.bottom - 5};
  DrawShadedFrame(&inner, 5, 0, Page(), nullptr);
  // The base class draws with 0, so the box is presented once, after frame and text are both on
  // the page.
  EditBox::Draw(0);
  PresentOrDirty(box, present);
  MarkCells(box, 0);
  visible = 1;
}

void ChatEditBox::Erase(int32_t present) {
  if (!visible) return;
  RestoreRect(box);
  PresentOrDirty(box, present);
  MarkCells(box, 1);
  visible = 0;
}

// ---- the panel --------------------------------------------------------------------------------------

MessagePanel::MessagePanel() {
  // Both boxes take their height from the font. With a border of 8 and the fallback height of 14,
  // four rows of 14 + 4 plus 20 give a text box from 8 to 100. On a 640 by 480 screen it spans 352
  // to 632, and the input box, equally wide and centred, covers 180 to 460 and 418 to 456.
  const int32_t t = kBorder[Mode()];
  const int32_t l = TextLineHeight();
  textRect = {static_cast<int32_t>(0.55 * gScreenWidth), t, gScreenWidth - t, t + (l + t / 2) * kChatLines + 20};
  const int32_t width = textRect.right - textRect.left;
  inputRect.left = static_cast<int32_t>(gScreenWidth / 2.0 - width / 2.0);
  inputRect.right = inputRect.left + width;
  inputRect.bottom = static_cast<int32_t>(gScreenHeight - 0.05 * gScreenHeight);
  inputRect.top = inputRect.bottom - (l + t / 2) - 20;
  rect_ = textRect;
  input = new (std::nothrow) ChatEditBox(this, inputRect.left + 10, inputRect.top + 10, width - 15, gFnpFontSet[1]);
  if (input) {
    input->box = inputRect;
    input->helpText_ = gChatHelp;
  }
  gChatInputOpen = gChatInputWasOpen = 0;
  gChatMessagePanel = this;
  gMessagePanel = this;
}

MessagePanel::~MessagePanel() {
  delete input;
  if (gChatMessagePanel == this) gChatMessagePanel = nullptr;
  if (gMessagePanel == this) gMessagePanel = nullptr;
  gChatInputOpen = 0;
}

void MessagePanel::AddChatLine(const char *name, const char *text) {
  if (lineCount >= kChatLines) DropOldestLine();
  ComposeChatLine(name, text, lines[lineCount]);
  const bool first = lineCount == 0;
  // The first line makes the panel appear, so the aim target is lifted off before and put back on
  // top afterwards. The timer also starts only for this line, so a second line does not prolong
  // the first.
  if (first && AimShown()) gAimTargetControl->Erase(0);
  ++lineCount;
  DrawText(0);
  if (first) {
    if (AimShown()) gAimTargetControl->Draw(0);
    nextExpiry = Now() + kChatLineLifeMs;
  }
}

void MessagePanel::DropOldestLine() {
  if (lineCount == 0) return;
  // The array has one spare row that stays empty, so the last step of the shift reads an empty
  // string: A, B, C, empty becomes B, C, empty, empty, and the count goes from 3 to 2.
  for (int i = 0; i < kChatLines; ++i) std::memcpy(lines[i], lines[i + 1], kChatLineBytes);
  --lineCount;
  lines[kChatLines][0] = '\0';
  lines[lineCount][0] = '\0';
}

void MessagePanel::DrawText(int32_t toScreen) {
  // The flag says that the panel is painted now; no picture is stored with it. The old painting
  // has to go first, or the new text would lie over it.
  if (backgroundSaved) RestoreBackground(toScreen);
  if (!gFnpFontSet[1]) return;
  const int32_t t = kBorder[Mode()];
  const JW_Rect area{textRect.left + 10, textRect.top + 10, textRect.right - 10, textRect.bottom - 10};
  const JW_Rect inner{textRect.left + 5, textRect.top + 5, textRect.right - 5, textRect.bottom - 5};
  for (;;) {
    FnpSetFont(gFnpFontSet[1], Page(), kFnpLeft, kTextColour, kShadowColour, 1, kBaseline[Mode()], kShadowColour);
    const int32_t step = FnpLineHeight2() + t / 2;
    DrawShadedFrame(&inner, 5, 0, Page(), nullptr);
    char text[kChatLineBytes * kChatLines + 8];
    std::snprintf(text, sizeof text, "%s\n%s\n%s\n%s\n", lines[0], lines[1], lines[2], lines[3]);
    const int32_t rows = FnpDrawTextBox(0, text, &area, step);
    // Unused lines still add a newline and count as a row each, which the test takes off again.
    // Four lines with one wrapped give 5 + 4 - 4 = 5, too many; two lines with one wrapped give 5
    // + 2 - 4 = 3 and stay. A single line is kept however long it is, which also ends the loop.
    if (rows + lineCount - kChatLines <= kChatLines || lineCount <= 1) break;
    // The lines need more rows than the panel holds: the oldest goes.
    DropOldestLine();
    RestoreRect(textRect);
  }
  MarkCells(textRect, 0);
  PresentOrDirty(textRect, toScreen);
  backgroundSaved = 1;
}

void MessagePanel::RestoreBackground(int32_t toScreen) {
  if (!backgroundSaved) return;
  RestoreRect(textRect);
  PresentOrDirty(textRect, toScreen);
  MarkCells(textRect, 1);
  backgroundSaved = 0;
}

void MessagePanel::CloseInputLine() {
  if (!gChatInputOpen) return;
  // SendInput leaves this flag alone; it is set here so that ReopenInputLine opens only a line
  // that was closed this way.
  gChatInputWasOpen = 1;
  OpenInput(false);
  HideInput(1);
  RestoreBackground(1);
}

void MessagePanel::ReopenInputLine() {
  if (!gChatInputWasOpen) return;
  OpenInput(true);
  gChatInputWasOpen = 0;
}

// Nothing is repainted here. With backgroundSaved cleared, the next DrawText does not restore the
// area first, so the picture under the panel has to be fresh by then.
void MessagePanel::ResetLines() {
  for (auto &line : lines) line[0] = '\0';
  lineCount = 0;
  backgroundSaved = 0;
  nextExpiry = Now() + kChatLineLifeMs;
}

void MessagePanel::MarkAreas() {
  MarkCells(textRect, 1);
  MarkCells(inputRect, 1);
}

int32_t MessagePanel::IsChatInputOpen() { return gChatInputOpen ? 1 : 0; }

void MessagePanel::OpenInput(bool on) {
  UiScreen *screen = gCurrentScreen;
  const bool gameScreen = screen && (screen == gGameScreen || screen == gReplayBar);
  // A request to open while the chat is hidden, or without a field, falls through to the closing
  // part, so focus, capture mode and flag end up closed together.
  if (on && gChatLinesShown && input) {
    gChatInputOpen = 1;
    if (gameScreen) screen->SetCaptureMode(1);
    input->SetFocus(1);
    ShowInput(0);
    return;
  }
  if (screen) screen->SetCaptureMode(0);
  // HideInput returns early when the field is not painted, so the focus is taken away here as
  // well.
  if (input) input->SetFocus(0);
  HideInput(0);
  gChatInputOpen = 0;
}

void MessagePanel::ShowInput(int32_t toScreen) {
  if (!gChatLinesShown || !input) return;
  if (input->visible) HideInput(0);
  input->SetActive(1, 0);
  input->SetFocus(1);
  input->Draw(toScreen);
}

void MessagePanel::HideInput(int32_t toScreen) {
  if (!input || !input->visible) return;
  input->Erase(toScreen);
  input->SetActive(0, 0);
  input->SetFocus(0);
}

void MessagePanel::SendInput() {
  if (!gChatInputOpen || !input) return;
  // Closing leaves the text in the field, to be read below. An empty field closes without sending,
  // and the sender's own line is not added to the panel here.
  OpenInput(false);
  if (input->Text()[0]) {
    uint8_t record[kChatRecordBytes];
    BuildChatRecord(input->Text(), gChatServices.localName ? gChatServices.localName() : "", record);
    if (gChatServices.send) gChatServices.send(record, kChatRecordBytes);
  }
  input->SetText("");
}

int32_t MessagePanel::InputKey(uint32_t key) {
  if (!gChatInputOpen || !gChatLinesShown || !input) return 0;
  if (CtrlHeld()) {
    // Ctrl with a letter arrives as the letter or as its control code.
    int32_t phrase = 0;
    // The three forms agree: C as 67, c as 99 and control code 3 all give 3, which is entry 2 of
    // the table. The phrase replaces whatever was typed.
    if (key >= 'a' && key <= 'z') phrase = static_cast<int32_t>(key - 'a' + 1);
    if (key >= 'A' && key <= 'Z') phrase = static_cast<int32_t>(key - 'A' + 1);
    if (key >= 1 && key <= 26) phrase = static_cast<int32_t>(key);
    if (phrase) {
      const char *text = gCannedMessageStr[phrase - 1];
      input->SetText(text ? text : "");
      SendInput();
    }
    return 1;
  }
  input->OnKeyDown(key);
  // The field handles the key first. Escape then takes the same path as Enter, so text the field
  // still holds is sent.
  if (key == kUiKeyEscape || key == kUiKeyEnter) SendInput();
  return 1;
}

int32_t MessagePanel::OnMouseDown(int32_t, int32_t, uint32_t) {
  if (gChatLinesShown && input) input->SetFocus(0);
  return gChatInputOpen ? 1 : 0;
}

int32_t MessagePanel::OnMouseUp(int32_t, int32_t, uint32_t) { return gChatInputOpen ? 1 : 0; }

int32_t MessagePanel::OnKeyDown(uint32_t key) {
  if (!gChatLinesShown) return 0;
  if (gChatInputOpen) return InputKey(key);
  if (key == kUiKeyEnter && !CtrlHeld() && !gDialogOpen) {
    OpenInput(true);
    return 1;
  }
  if (input) input->SetFocus(0);
  return 0;
}

int32_t MessagePanel::OnKeyUp(uint32_t) { return gChatInputOpen && gChatLinesShown ? 1 : 0; }

int32_t MessagePanel::Update() {
  const uint32_t now = Now();
  if (!gChatLinesShown) {
    nextExpiry = now + kChatLineLifeMs;
    return 0;
  }
  // The signed difference survives a wrap of the tick counter: a limit of 0xFFFFFFF0 and a tick of
  // 0x10 give 32, so the line is due. One line goes per period, so four lines need four periods to
  // clear.
  if (static_cast<int32_t>(now - nextExpiry) > 0) {
    nextExpiry = now + kChatLineLifeMs;
    if (lineCount > 0) {
      DropOldestLine();
      if (lineCount > 0) {
        DrawText(0);
      } else {
        // With the last line the panel itself goes. Restoring its area could cut into the aim
        // target, so the target comes off first and is drawn again afterwards.
        const bool aim = AimShown();
        if (aim) gAimTargetControl->Erase(0);
        RestoreBackground(0);
        if (aim) gAimTargetControl->Draw(1);
      }
    }
  }
  if (input) input->Update();
  return 1;
}

void MessagePanel::Draw(int32_t toScreen) {
  if (!gChatLinesShown) return;
  if (lineCount > 0) DrawText(toScreen);
  if (gChatInputOpen) ShowInput(toScreen);
}

void MessagePanel::Erase(int32_t toScreen) {
  RestoreBackground(toScreen);
  HideInput(toScreen);
}

UiControl *MakeChatPanel() { return new (std::nothrow) MessagePanel; }

bool IsChatInputOpen() { return gChatInputOpen != 0; }

void AddChatLineToPanel(const char *name, const char *text) {
  if (gChatMessagePanel) gChatMessagePanel->AddChatLine(name, text);
}

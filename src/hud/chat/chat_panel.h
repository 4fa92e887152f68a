// The chat of a network round: a small panel in the upper right of the view
// shows the players' last four lines, and an input line near the bottom
// takes the local player's. Enter opens the line and sends it; Ctrl with a
// letter sends one of 26 prepared phrases at once. A fifth line, or lines
// that no longer fit, push the oldest out, and one line goes every 20
// seconds.
//
// A line travels as a 100-byte record: the code 0x703, the text in 80
// bytes, the sender's name in 16. The receiver trusts neither field: it
// cuts the text at 80 bytes and shows the line under the name of the
// machine it came from.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/controls/edit_box.h"
#include "ui/screen_manager.h"
#include "ui/ui_control.h"

inline constexpr uint32_t kChatRecordBytes = 100;
inline constexpr uint32_t kChatRecordCode = 0x703;
inline constexpr size_t kChatRecordTextAt = 4, kChatRecordTextBytes = 80;
inline constexpr size_t kChatRecordNameAt = 84, kChatRecordNameBytes = 16;
inline constexpr int kChatLines = 4;
inline constexpr size_t kChatLineBytes = 96;
inline constexpr uint32_t kChatLineLifeMs = 20000;
inline constexpr uint32_t kChatInputMax = 78;
inline constexpr int kCannedPhrases = 26;

// What the chat asks of the rest of the game; each may be null.
struct ChatServices {
  // The record to every other machine of the game.
  void (*send)(const uint8_t *record, uint32_t size) = nullptr;
  // This machine's player name on the network.
  const char *(*localName)() = nullptr;
  // Ctrl is held now (null: the keyboard says).
  bool (*ctrlHeld)() = nullptr;
};
extern ChatServices gChatServices;

// Builds a record of a line; the text is cut at 79 characters, the name at 15.
void BuildChatRecord(const char *text, const char *name, uint8_t (&record)[kChatRecordBytes]);
// "name: text" in a line's 96 bytes, control characters dropped.
void ComposeChatLine(const char *name, const char *text, char (&line)[kChatLineBytes]);

class MessagePanel;

// The input line and its edit field.
class ChatEditBox : public EditBox {
 public:
  ChatEditBox(MessagePanel *panel, int32_t x, int32_t y, int32_t width, JW_Handle font);
  int32_t Update() override;
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;
  JW_Rect box{};
  int32_t visible = 0;
  MessagePanel *panel;
};

class MessagePanel : public UiControl, public ChatPanel {
 public:
  MessagePanel();
  ~MessagePanel() override;

  // A received line under its sender's name.
  void AddChatLine(const char *name, const char *text);
  void DropOldestLine();
  void DrawText(int32_t toScreen);
  void RestoreBackground(int32_t toScreen);
  void CloseInputLine() override;
  void ReopenInputLine();
  void ResetLines();
  // Hands the panel's two areas back to the picture (bit 15 set).
  void MarkAreas();
  int32_t IsChatInputOpen() override;

  // The input line.
  void OpenInput(bool on);
  void ShowInput(int32_t toScreen);
  void HideInput(int32_t toScreen);
  void SendInput();
  int32_t InputKey(uint32_t key);

  int32_t OnMouseMove(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnKeyUp(uint32_t key) override;
  int32_t Update() override;
  void Draw(int32_t toScreen) override;
  void Erase(int32_t toScreen) override;

  uint32_t nextExpiry = 0;
  char lines[kChatLines + 1][kChatLineBytes] = {};
  int32_t lineCount = 0;
  ChatEditBox *input = nullptr;
  JW_Rect textRect{}, inputRect{};
  int32_t backgroundSaved = 0;
};

extern MessagePanel *gChatMessagePanel;
extern uint32_t gChatInputOpen;
extern uint32_t gChatInputWasOpen;

// The in-game screen's factory of the panel.
UiControl *MakeChatPanel();
bool IsChatInputOpen();
// A received line, when there is a panel.
void AddChatLineToPanel(const char *name, const char *text);

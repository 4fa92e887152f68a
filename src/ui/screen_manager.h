// The screen manager: the thin layer between the main window and the current
// screen. The idle step runs its frame; the window procedure hands it the
// mouse and the keys, which it gates (input lock, attract demo, busy cursor),
// offers to the in-game chat panel while its input line is open, and
// otherwise gives to the current screen.
#pragma once

#include <cstdint>

#include "ui/ui_screen.h"

extern UiScreen *gCurrentScreen;
// While set (and no attract demo runs) all input is dropped.
extern uint32_t gInputLocked;
// Set while the self-running demo round plays; a mouse-down or key-down ends it.
extern uint32_t gAttractDemo;
// Tick of the last music service (0 at start).
extern uint32_t gLastMusicUpdate;

// The in-game chat panel as the screen manager asks it; the in-game
// interface makes it. Each event answer is non-zero when the panel took it.
class ChatPanel {
 public:
  virtual ~ChatPanel() = default;
  virtual int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) = 0;
  virtual int32_t OnKeyDown(uint32_t key) = 0;
  virtual int32_t OnKeyUp(uint32_t key) = 0;
  virtual int32_t IsChatInputOpen() = 0;
  virtual void CloseInputLine() = 0;
};
extern ChatPanel *gMessagePanel;  // null when absent
// The in-game screen and the replay bar: the chat panel is asked first only
// while one of them is the current screen. Null when absent.
extern UiScreen *gGameScreen;
extern UiScreen *gReplayBar;

// What the frame and the end of the attract demo call in the parts built
// with the game: the animation list's frame, the game's display, the way
// back to the menus and the announcer's fade. Each starts as a stand-in that
// records itself as not built yet.
struct ScreenManagerLinks {
  void (*animFrame)();
  void (*closeGameView)();
  void (*exitGameToMenus)(int32_t flag);
  void (*fadeCommentary)(uint32_t milliseconds);
};
// Null puts the stand-ins back.
void SetScreenManagerLinks(const ScreenManagerLinks *links);
// Whether the stand-ins are still in place (nothing was handed in).
bool ScreenManagerLinksAreStandIns();

void ScreenManagerFrame();
// Pointer events in client pixels; buttons: bit 0 right, 1 Ctrl, 2 Shift,
// 3 double click.
void ScreenManagerMouseMove(int32_t x, int32_t y, uint32_t buttons);
void ScreenManagerMouseDown(int32_t x, int32_t y, uint32_t buttons);
void ScreenManagerMouseUp(int32_t x, int32_t y, uint32_t buttons);
// A UI key code: a character, 289-296, 302 and 368 for the special keys,
// virtual key + 0x2000 for Alt+digit or letter.
void ScreenManagerKeyDown(uint32_t key);
// A virtual key (+ 0x2000 with Alt): Page Up .. F1 map to the codes of
// key-down, letters to lower case.
void ScreenManagerKeyUp(uint32_t virtualKey);

constexpr uint32_t kDeferredClickMessage = 0x900;
constexpr uint32_t kDeferredClickId = 0x901;

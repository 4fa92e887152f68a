// The process-wide state of the main loop, kept here so the drawing,
// renderer and game libraries below the program can read it. The program
// (WinMain, InitInstance, MainWndProc, IdleFrame) writes it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/winmsg.h"

class MessageQueue;

// Window title; copied at start from the title text of language 1.
constexpr int kWindowTitleSize = 260;
extern char gWindowTitle[kWindowTitleSize];

extern PlatHwnd gQueueWindow;    // the hidden queue window ("QWindow")
extern PlatHwnd gLibraryWindow;  // the library's display window
extern MessageQueue *gMessageQueue;

extern uint32_t gQuitRequested;    // set by WM_DESTROY of the queue window
extern uint32_t gRelaunchPending;  // a new copy was started; ends the main loop
extern uint32_t gFrameTick;        // tick at the top of every main-loop turn
extern uint32_t gLastInputTick;    // frame tick of the last key or mouse message
extern uint32_t gLastClickTick;    // frame tick of the last button-down
extern int32_t gMouseX, gMouseY;
extern uint32_t gMouseButtonDown;
extern uint32_t gKeyDown;
// Set by the keyboard filter (window thread) and by SuspendApp; while set
// the idle step does nothing.
extern std::atomic<uint32_t> gAltTabSeen;

extern uint32_t gHardwareAcceleration;    // registry "Hardware Acceleration"; 1 when absent
extern uint32_t gHardwareAccelPrefFound;  // the preference was present
extern uint32_t gSoftwareRenderOnly;      // /SWRENDER, or hardware acceleration off
extern int32_t gDisplayModeIndex;         // 0..4 (640, 800, 1024, 1280, 1600 wide); 1 at start
extern uint8_t gDisplayModeFromRegistry;  // gDisplayModeIndex came valid from the registry
extern uint32_t gDisplayModeFellBack;     // a registry mode was not available: a smaller one was taken
extern uint32_t gDisplayDowngraded;       // the display set-up fell back: the main menu says so once
extern uint8_t gHardware3DMode;           // a hardware renderer draws the scene

// The application-active flag (read by sound, drawing and the renderer).
int IsAppActive();
void SetAppActive();
void ClearAppActive();

// The display modes by index: screen width and height.
constexpr int kDisplayModeCount = 5;
constexpr int32_t kDisplayModeWidth[kDisplayModeCount] = {640, 800, 1024, 1280, 1600};
constexpr int32_t kDisplayModeHeight[kDisplayModeCount] = {480, 600, 768, 1024, 1200};

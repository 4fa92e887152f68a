// Process entry, the queue window and the main loop.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"

#include "platform/winmsg.h"

struct WINDOW;

int WinMain(void *instance, void *previousInstance, const char *commandLine, int showCommand);
// 1 when the program is ready to run, 0 when it is to end (several failures
// end the process itself).
int InitInstance();
// The processor requirement of the start: a Pentium class or later, MMX, an
// AMD or a Cyrix processor (from PROCINFO).
int ProcessorMeetsRequirement();
// The queue window's procedure: runs the whole game on the main thread.
PlatResult MainWndProc(PlatHwnd window, uint32_t message, PlatWParam wParam, PlatLParam lParam);
// One idle step. Returns how many milliseconds the caller may rest before
// the next (0: none); a message that comes in ends the rest at once. Also
// called by modal loops while they wait.
int IdleFrame();
// Registered with the library window for the forwarded messages: posts them
// unchanged to the queue window; consumes only Alt+F4.
int LibraryMessageHook(void *display, void *hwnd, uint32_t message, uintptr_t wParam,
                       intptr_t lParam, intptr_t *result);

void InvalidateScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void SaveScreenshot(WINDOW *window);
void ShowDebugMessage(const char *text);
// The product key of the settings path, formed from the title at start.
const char *ProductKey();
// Hands the busy cursor to the loaders: the archive reader and the data
// folder lookup animate it during long work.
void InstallBusyCursorCalls();
// Hands the players the main view (placed on the tee) and the replay buffer.
void InstallPlayerViewCalls();
// The shot's hooks the program can fill (app/wiring/shot_services.cpp).
void InstallShotServices();
// The in-game screen's pieces the program builds (the swing meter).
void InstallHudParts();
// The after-shot handling and its menu (app/wiring/shot_services.cpp).
void InstallAfterShot();
// The shot bar, the spin buttons and the safe/aggressive pair as the
// settings menu, the aim target and the after-shot handling reach them.
void InstallShotSetup();
// The replay's swing: the player's two swings played again from address
// (app/wiring/shot_services.cpp). -> error code.
int16_t StartReplaySwing(class GolfPlayer *player);
// Hands the golf flow the program's display, input, course and sound calls.
void InstallGolfFlowCalls();
// Hands the front end the program's display switch, keyboard filter and
// movie player; the golf flow and the screen manager return through it.
void InstallFrontEndCalls();
bool OpenGameDisplay(const JW_Rect *rect, int32_t depth);
// The window of a page world by role (work, spare, background); null until
// the page worlds exist.
WINDOW *PageWorldWindow(int which);
enum { kWorkPage = 0, kSparePage = 1, kBackgroundPage = 2 };

// At entry: the display-mode index from "Game Screen Resolution".
void ReadDisplayModeFromRegistry();
// During the instance set-up: lowers the index to an available mode and
// writes it back.
void ChooseAvailableDisplayMode();
// The main loop: peeks and dispatches, one idle step when nothing waits.
// Ends on WM_QUIT (its code is returned), on the queue window's destruction
// or on a relaunch (0). Between messages it rests as the idle step says.
// With quitAfterFrames it posts WM_QUIT after that many idle steps; with
// relaunchAfterFrames it relaunches the program then, as the display set-up
// does after a change that needs a restart. Either runs the steps at the
// display's pace at least.
int RunMainLoop(uint64_t quitAfterFrames, uint64_t relaunchAfterFrames = 0);

// The thread that last ran MainWndProc.
extern uint32_t gMainWndProcThread;
// The ids LibraryMessageHook is registered for, in order.
extern const uint32_t kForwardedMessages[20];

// The network message and the message 0x800 the window procedure answers 1.
constexpr uint32_t kMessage800 = 0x800;

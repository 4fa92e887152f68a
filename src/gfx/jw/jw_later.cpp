// Calls of the drawing layer into parts built later: the software cursor.
// Each does no work and says so through the not-built log.
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/pending.h"

void JW_SetBusyCursor(int32_t) { NotBuiltYet("JW_SetBusyCursor"); }
void JW_DrawCursor() { NotBuiltYet("JW_DrawCursor"); }
void JW_EraseCursor() { NotBuiltYet("JW_EraseCursor"); }
void JW_ClearCursorSaves() { NotBuiltYet("JW_ClearCursorSaves"); }
void JW_HideCursor() { NotBuiltYet("JW_HideCursor"); }
void JW_ShowCursor() { NotBuiltYet("JW_ShowCursor"); }

uint32_t JW_WaitForClick() {
  PLAT_Sleep(125);
  PlatMsg m;
  bool button = false, key = false;
  while (PLAT_PeekMessage(&m, gQueueWindow, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE))
    if (m.message != WM_MOUSEMOVE) button = true;
  while (PLAT_PeekMessage(&m, gQueueWindow, WM_KEYDOWN, 0x0108, PM_REMOVE)) key = true;
  gKeyDown = 0;
  gMouseButtonDown = 0;
  return key ? 1 : (button ? 1 : 0);
}

// Calls of the drawing layer into parts built later: the software cursor.
// Each does no work and says so through the not-built log.
#include "gfx/jw/jw_graphics.h"
#include "sys/appstate.h"
#include "sys/pending.h"

namespace {
int32_t gBusyCursorOn = 0;
}  // namespace

void JW_SetBusyCursor(int32_t on) {
  gBusyCursorOn = on ? 1 : 0;
  NotBuiltYet("JW_SetBusyCursor");
}
int32_t JW_IsBusyCursorOn() { return gBusyCursorOn; }
void JW_SetArrowCursor() { NotBuiltYet("JW_SetArrowCursor"); }
void JW_GetMousePos(int32_t *x, int32_t *y) {
  if (x) *x = gMouseX;
  if (y) *y = gMouseY;
}
void JW_DrawCursor() { NotBuiltYet("JW_DrawCursor"); }
void JW_EraseCursor() { NotBuiltYet("JW_EraseCursor"); }
void JW_ClearCursorSaves() { NotBuiltYet("JW_ClearCursorSaves"); }

// Calls of the drawing layer into parts built later: the software cursor.
// Each does no work and says so through the not-built log.
#include "gfx/jw/jw_graphics.h"
#include "sys/pending.h"

void JW_SetBusyCursor(int32_t) { NotBuiltYet("JW_SetBusyCursor"); }
void JW_DrawCursor() { NotBuiltYet("JW_DrawCursor"); }
void JW_EraseCursor() { NotBuiltYet("JW_EraseCursor"); }
void JW_ClearCursorSaves() { NotBuiltYet("JW_ClearCursorSaves"); }

// The game's own mouse pointer and the mouse calls of the drawing layer.
//
// The system pointer stays hidden over the game's window; the selected
// cursor sprite is drawn into the work page at every present, with a
// save-under so the page is clean again right after it, at every present
// that shows something new (nothing changed: nothing is presented). The busy cursor is
// drawn straight onto the display, so it keeps animating while loaders run
// (JW_IdleCursor) and nothing is presented; the next present ends it.
//
// Cursor art must fit the 25 x 25 save-under measured from frame 1's anchor:
// a cursor file with a frame that does not is refused (its sprite is not
// made) rather than leaving trails on the page. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"

class ShellAnim;
class ShapeFile;
struct WINDOW;

inline constexpr int32_t kCursorSaveSize = 25;

// gCursorState bits.
enum : uint32_t { kCursorBusy = 1, kCursorCaptured = 2 };

extern ShellAnim *gCursorSprite;  // arrow, wait, hand, swing or aim; may be null
extern ShellAnim *gArrowCursor, *gBusyCursor, *gWaitCursor, *gHandCursor, *gSwingCursor, *gAimCursor;
extern WINDOW *gCursorSave, *gCursorSave2;
extern int32_t gCursorShowCount;
extern uint32_t gCursorState;
extern JW_Rect gCursorRect;
extern int32_t gCursorFreshDraw;
extern int32_t gCursorsInitialised;

// True when every frame of the file lies inside the save-under placed by
// frame 1's anchor.
bool CursorArtFits(ShapeFile *shapes);

void JW_InitCursors();
void JW_RestoreSystemCursor();
void JW_FreeCursors();
void JW_ClearCursorSaves();

void JW_SetArrowCursor();
void JW_SetWaitCursor();
void JW_SetHandCursor();
void JW_SetSwingCursor();
void JW_SetAimCursor();
void JW_SetCursorSprite(ShellAnim *sprite);
void JW_HideCursor();
void JW_ShowCursor();
bool JW_IsCursorShown();
void JW_SetPointerCaptured(int32_t on);
bool JW_IsPointerCaptured();
// Nothing sets the moved flag: always 0.
int32_t JW_TakeCursorMoved();

// Called by JW_UpdateScreen around the present.
void JW_DrawCursor();
void JW_EraseCursor();
// Whether the display would show the pointer anew: it moved, changed its
// sprite or picture, or the display was drawn on since it was last shown.
bool JW_CursorNeedsDrawing();
// The present that showed the pointer is done.
void JW_CursorShown();

void JW_SetBusyCursor(int32_t on);
void JW_BeginBusyCursor();
void JW_IdleCursor();

void JW_GetMousePos(int16_t *x, int16_t *y);
// Whether the busy cursor is up (it drops clicks).
int32_t JW_IsBusyCursorOn();
void JW_ClampPointer();
void JW_SetMousePos(int16_t x, int16_t y);
uint32_t JW_IsMouseButtonDown();
// Sleeps 125 ms and swallows pending mouse and key messages: 1 when a key
// or a button message was among them.
int32_t JW_WaitForClick();

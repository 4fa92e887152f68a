/*
 * Draws the game's own mouse pointer and keeps the pixels beneath it in a save-under so that they
 * can be put back. JW_DrawCursor copies the area under the pointer, then moves and updates the
 * sprite; JW_EraseCursor writes the copy back, so it must run before the next draw replaces it.
 * Normally both work with the current work page, but in the busy state they go straight to the
 * display. A show count decides visibility, and a record of the last drawn sprite and position
 * lets JW_CursorNeedsDrawing skip needless work. The mouse position and button queries here feed
 * the same globals that place the pointer.
 */
#include "gfx/jw/cursor.h"

#include <algorithm>

#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/jw/shell_anim.h"
#include "gfx/shapes/shape_file.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"

ShellAnim *gCursorSprite = nullptr;
ShellAnim *gArrowCursor = nullptr, *gBusyCursor = nullptr, *gWaitCursor = nullptr, *gHandCursor = nullptr,
          *gSwingCursor = nullptr, *gAimCursor = nullptr;
WINDOW *gCursorSave = nullptr, *gCursorSave2 = nullptr;
// Hides and shows nest: the pointer is visible while this is above 0, so two hides from 1 give -1
// and need two shows.
int32_t gCursorShowCount = 1;
uint32_t gCursorState = 0;
JW_Rect gCursorRect = {0, 0, 0, 0};
// Set when the pointer reappears: the save-under is then out of date and must not be written back
// until a draw renews it.
int32_t gCursorFreshDraw = 0;
int32_t gCursorsInitialised = 0;

namespace {

constexpr JW_Rect kNoRect = {0, 0, 0, 0};

// Where the save-under was last taken from: the erase puts it back there.
int32_t gSaveLeft = 0, gSaveTop = 0;

// What the display shows of the pointer: the sprite and the place it was
// last drawn at, and the display's lock count after that present.
const ShellAnim *gShownSprite = nullptr;
int32_t gShownX = 0, gShownY = 0;
uint32_t gShownLocks = 0;

JW_GraphicsWorld &WorkPage() { return gPageWorlds[gWorkPage]; }

// The second save is made only when the depth isn't 16; otherwise both states share the first.
WINDOW *BusySave() { return gCursorSave2 ? gCursorSave2 : gCursorSave; }

// Frame 1's anchor: the cursor's hot spot.
void HotSpot(ShellAnim *sprite, int32_t *ax, int32_t *ay) {
  *ax = *ay = 0;
  // A sprite without art gets the hot spot 0, 0.
  if (!sprite || !sprite->shapes) return;
  Brush frame{};
  if (sprite->shapes->GetFrameBrush(1, &frame) == kShapeFileOk) {
    *ax = frame.anchorX;
    *ay = frame.anchorY;
  }
}

// The save-under's corner for the pointer: raised to 0 at the screen's
// top and left edges. Also gives the unclamped rectangle.
JW_Rect SaveRect(ShellAnim *sprite) {
  int32_t ax, ay;
  HotSpot(sprite, &ax, &ay);
  // With the mouse at 3 and an anchor of 10, left is -7: the save starts at 0, while the right
  // edge stays at kCursorSaveSize - 7.
  const int32_t left = gMouseX - ax, top = gMouseY - ay;
  return {std::max(left, 0), std::max(top, 0), left + kCursorSaveSize, top + kCursorSaveSize};
}

ShellAnim *MakeCursor(const char *name, int32_t rate, uint32_t flags) {
  auto *sprite = new ShellAnim(name, 0, 0, kAnimLoop, rate, 0, flags);
  // Art reaching past the save-under would leave pixels that the erase can't restore. A sprite
  // whose shapes are missing is still returned, so callers must expect either that or null.
  if (sprite->shapes && !CursorArtFits(sprite->shapes)) {
    DebugOutputText("Cursor art larger than the save-under refused");
    delete sprite;
    return nullptr;
  }
  return sprite;
}

void CopyWindow(WINDOW *from, WINDOW *to) {
  // Missing windows make this a no-op. Otherwise it ends with WINDOW_unset, so a caller that needs
  // its own window must set it again.
  if (!from || !to || !from->shape) return;
  WINDOW_set(to);
  SHAPE_blit(from->shape, 0, 0);
  WINDOW_unset();
}

void SetPointer(int32_t x, int32_t y) { PLAT_MovePointer(gLibraryWindow, x, y); }

}  // namespace

bool CursorArtFits(ShapeFile *shapes) {
  if (!shapes) return true;
  Brush first{};
  if (shapes->GetFrameBrush(1, &first) != kShapeFileOk) return true;  // draws nothing
  for (uint32_t f = 1; f <= shapes->frameCount; ++f) {
    Brush frame{};
    if (shapes->GetFrameBrush(f, &frame) != kShapeFileOk) continue;
    // Places each frame relative to frame 1's corner, where the save begins. With anchors 8 and 5
    // the frame starts at 3 and may be at most kCursorSaveSize - 3 wide; a negative start would
    // fall outside the save.
    const int32_t left = first.anchorX - frame.anchorX, top = first.anchorY - frame.anchorY;
    if (left < 0 || top < 0 || left + frame.width > kCursorSaveSize || top + frame.height > kCursorSaveSize)
      return false;
  }
  return true;
}

// ---- set-up ------------------------------------------------------------------------

void JW_InitCursors() {
  // The game draws its own pointer: the system's stays hidden over the window.
  while (PLAT_ShowCursor(false) >= 0) {
  }
  // Hiding the system pointer is repeated on each call, but the sprites and saves are made once
  // until JW_FreeCursors.
  if (gCursorsInitialised) return;
  gArrowCursor = MakeCursor("mouseptr.fsh", 15, 0);
  gBusyCursor = MakeCursor("animwait.fsh", 7, kAnimOnDisplay);
  // Reuses the shapes loaded for the busy cursor, without its kAnimOnDisplay flag, and loads the
  // art separately only if those are missing.
  gWaitCursor = gBusyCursor && gBusyCursor->shapes
                    ? new ShellAnim(gBusyCursor->shapes, 0, 0, kAnimLoop, 7, 0, 0)
                    : MakeCursor("animwait.fsh", 7, 0);
  gHandCursor = MakeCursor("ptrhand.fsh", 15, 0);
  gSwingCursor = MakeCursor("mouseswing.fsh", 15, 0);
  gAimCursor = MakeCursor("mouseaim.fsh", 15, 0);
  // Cleared first so that selecting the arrow doesn't stop an earlier sprite.
  gCursorSprite = nullptr;
  JW_SetArrowCursor();
  const int depth = gScreenDepth;
  gCursorSave = WINDOW_make(kCursorSaveSize, kCursorSaveSize, depth, GFX_defaultblockflags());
  if (depth != 16) gCursorSave2 = WINDOW_make(kCursorSaveSize, kCursorSaveSize, depth, GFX_defaultblockflags());
  JW_ClearCursorSaves();
  gCursorState = 0;
  gCursorsInitialised = 1;
  gCursorShowCount = 1;
}

void JW_FreeCursors() {
  // The wait cursor shares the busy cursor's shape file: it goes first.
  for (ShellAnim **s : {&gWaitCursor, &gArrowCursor, &gBusyCursor, &gHandCursor, &gSwingCursor, &gAimCursor}) {
    delete *s;
    *s = nullptr;
  }
  for (WINDOW **w : {&gCursorSave, &gCursorSave2}) {
    if (*w) WINDOW_destroy(*w);
    *w = nullptr;
  }
  // This pointer only borrows a sprite, which may be one of those just deleted.
  gCursorSprite = nullptr;
  gCursorState &= ~kCursorBusy;
  gCursorsInitialised = 0;
}

void JW_RestoreSystemCursor() {
  JW_FreeCursors();
  // Repeats until the returned count is 0 or more, undoing however many hides came before.
  while (PLAT_ShowCursor(true) < 0) {
  }
}

void JW_ClearCursorSaves() {
  for (WINDOW *w : {gCursorSave, gCursorSave2}) {
    if (!w) continue;
    WINDOW_set(w);
    WINDOW_clear(0);
    WINDOW_unset();
  }
}

// ---- selecting and showing ---------------------------------------------------------

void JW_SetArrowCursor() { JW_SetCursorSprite(gArrowCursor); }
void JW_SetWaitCursor() { JW_SetCursorSprite(gWaitCursor); }
void JW_SetHandCursor() { JW_SetCursorSprite(gHandCursor); }
void JW_SetSwingCursor() { JW_SetCursorSprite(gSwingCursor); }
void JW_SetAimCursor() { JW_SetCursorSprite(gAimCursor); }

void JW_SetCursorSprite(ShellAnim *sprite) {
  // Selecting the current sprite again leaves its animation running instead of restarting it. Null
  // is accepted and leaves no normal pointer to draw.
  if (sprite == gCursorSprite) return;
  if (gCursorSprite) gCursorSprite->Stop(0);
  gCursorSprite = sprite;
  if (sprite) sprite->Start();
}

void JW_HideCursor() {
  // Only the step from visible to hidden marks the old area for repainting; deeper hides change
  // nothing on screen.
  if (--gCursorShowCount == 0) JW_AddDirtyRect(&gCursorRect);
}

void JW_ShowCursor() {
  if (++gCursorShowCount == 1) gCursorFreshDraw = 1;
}

bool JW_IsCursorShown() { return gCursorShowCount > 0; }

void JW_SetPointerCaptured(int32_t on) {
  if (on)
    gCursorState |= kCursorCaptured;
  else
    gCursorState &= ~kCursorCaptured;
}

bool JW_IsPointerCaptured() { return (gCursorState & kCursorCaptured) != 0; }

int32_t JW_TakeCursorMoved() { return 0; }

// ---- per present -------------------------------------------------------------------

void JW_DrawCursor() {
  // An undrawn pointer gets an empty rectangle, so later dirty marks don't refer to an old place.
  if (!gCursorsInitialised || gCursorShowCount < 1) {
    gCursorRect = kNoRect;
    return;
  }
  ShellAnim *sprite = (gCursorState & kCursorBusy) ? gBusyCursor : gCursorSprite;
  if (!sprite || !gCursorSave) {
    gCursorRect = kNoRect;
    return;
  }
  const JW_Rect save = SaveRect(sprite);
  // The corner is kept because the mouse may move before the erase, which must write back to where
  // the pixels came from.
  gSaveLeft = save.left;
  gSaveTop = save.top;
  if (gCursorState & kCursorBusy) {
    WINDOW_display();
    // The display has to be grabbed before the sprite is updated, or the pointer's own image would
    // end up in the save.
    SHAPE_grab(BusySave()->shape, save.left, save.top);
    WINDOW_unset();
  } else {
    JW_GraphicsWorld &page = WorkPage();
    if (!page.window || !page.window->shape) {
      gCursorRect = kNoRect;
      return;
    }
    WINDOW_set(gCursorSave);
    // Negative offsets bring the wanted area to the save's corner: with save.left 200, page column
    // 200 lands in column 0.
    SHAPE_blit(page.window->shape, -save.left, -save.top);
    WINDOW_unset();
    // Here gCursorRect still holds the previous draw, so the old and new places are both
    // repainted. This must come before GetRect overwrites it below.
    JW_AddDirtyRect(&gCursorRect);
    JW_AddDirtyRect(&save);
  }
  sprite->MoveTo(gMouseX, gMouseY);
  sprite->Update();
  sprite->GetRect(&gCursorRect);
  gCursorFreshDraw = 0;
  gShownSprite = sprite;
  gShownX = gMouseX;
  gShownY = gMouseY;
}

bool JW_CursorNeedsDrawing() {
  if (!gCursorsInitialised || gCursorShowCount < 1 || !gCursorSave) return false;
  // A busy pointer asks for a draw at each check, with no comparison against what was last shown.
  if (gCursorState & kCursorBusy) return true;
  const ShellAnim *sprite = gCursorSprite;
  if (!sprite) return false;
  // Drawn elsewhere onto the display (a rectangle presented at once) may
  // have covered the pointer.
  return gCursorFreshDraw || sprite != gShownSprite || gMouseX != gShownX || gMouseY != gShownY ||
         sprite->NeedsRedraw() || WINDOW_displaylocks() != gShownLocks;
}

// Has to be called after the pointer's own present; otherwise those display locks would look like
// someone else's drawing and force another draw.
void JW_CursorShown() { gShownLocks = WINDOW_displaylocks(); }

void JW_EraseCursor() {
  // After a show with no draw yet, the save holds pixels from before the hide, so nothing is
  // written back.
  if (!gCursorsInitialised || gCursorShowCount < 1 || gCursorFreshDraw || !gCursorSave) return;
  if (gCursorState & kCursorBusy) {
    WINDOW_display();
    SHAPE_blit(BusySave()->shape, gSaveLeft, gSaveTop);
  } else {
    if (!WorkPage().window) return;
    WINDOW_set(WorkPage().window);
    SHAPE_blit(gCursorSave->shape, gSaveLeft, gSaveTop);
  }
  WINDOW_unset();
}

// ---- busy cursor -------------------------------------------------------------------

void JW_SetBusyCursor(int32_t on) {
  // The busy state holds (and drops clicks) even before the cursor art is loaded.
  if (on && !(gCursorState & kCursorBusy)) {
    gCursorState |= kCursorBusy;
    if (!gBusyCursor) return;
    gBusyCursor->Start();
    // The pointer may already be on screen, so its saved pixels move to the save that the busy
    // state erases from. Leaving the state copies them back; with one shared save no copy is
    // needed.
    if (gCursorSave2) CopyWindow(gCursorSave, gCursorSave2);
  } else if (!on && (gCursorState & kCursorBusy)) {
    gCursorState &= ~kCursorBusy;
    if (!gBusyCursor) return;
    gBusyCursor->Stop(0);
    if (gCursorSave2) CopyWindow(gCursorSave2, gCursorSave);
  }
}

void JW_BeginBusyCursor() { JW_SetBusyCursor(1); }

int32_t JW_IsBusyCursorOn() { return (gCursorState & kCursorBusy) ? 1 : 0; }

void JW_IdleCursor() {
  if (!(gCursorState & kCursorBusy) || gAnimIn3DMode) return;
  int16_t x, y;
  JW_GetMousePos(&x, &y);
  gFrameTick = PLAT_GetTickCount();
  WINDOW_saved saved;
  // Erasing and drawing switch windows and unset them, so the interrupted caller's window is kept
  // and put back.
  WINDOW_save(&saved);
  // The erase comes first, as the draw that follows overwrites both the save and its position.
  JW_EraseCursor();
  JW_DrawCursor();
  WINDOW_restore(&saved);
}

// ---- mouse -------------------------------------------------------------------------

void JW_GetMousePos(int16_t *x, int16_t *y) {
  int px, py;
  PLAT_GetPointer(&px, &py);
  // Only a changed position counts as input; a resting mouse leaves gLastInputTick alone.
  if (px != gMouseX || py != gMouseY) {
    gMouseX = px;
    gMouseY = py;
    JW_ClampPointer();
    gLastInputTick = gFrameTick;
  }
  *x = int16_t(gMouseX);
  *y = int16_t(gMouseY);
}

void JW_ClampPointer() {
  if (!IsAppActive()) return;
  bool changed = false;
  // Limits the right and bottom edges only: on a 640 wide screen x stops at 637. The real pointer
  // is moved too, so the next read agrees with the globals.
  if (gMouseX > gScreenWidth - 3) {
    gMouseX = gScreenWidth - 3;
    changed = true;
  }
  if (gMouseY > gScreenHeight - 3) {
    gMouseY = gScreenHeight - 3;
    changed = true;
  }
  if (changed) SetPointer(gMouseX, gMouseY);
}

void JW_SetMousePos(int16_t x, int16_t y) {
  // Requests within 250 ticks of the last click are dropped: a click at 800 and a frame at 1000
  // leave the pointer where it is.
  if (gFrameTick - gLastClickTick <= 250) return;
  SetPointer(x, y);
  gMouseX = x;
  gMouseY = y;
}

uint32_t JW_IsMouseButtonDown() {
  // Bit 0x8000 tells that a button is down at this moment; the other bits are masked off.
  gMouseButtonDown =
      ((PLAT_GetAsyncKeyState(VK_LBUTTON) | PLAT_GetAsyncKeyState(VK_RBUTTON)) & 0x8000) != 0 ? 1 : 0;
  PlatMsg m;
  // Removes the queued left and right button messages, so no later handler sees those clicks; the
  // last one's position becomes the mouse position.
  while (PLAT_PeekMessage(&m, gQueueWindow, WM_LBUTTONDOWN, WM_RBUTTONDBLCLK, PM_REMOVE)) {
    gMouseX = PLAT_GET_X_LPARAM(m.lParam);
    gMouseY = PLAT_GET_Y_LPARAM(m.lParam);
  }
  return gMouseButtonDown;
}

int32_t JW_WaitForClick() {
  // The only wait is this fixed 125 ms; after it the queue is checked once, and 0 is returned if
  // no key or button message came.
  PLAT_Sleep(125);
  PlatMsg m;
  bool button = false, key = false;
  while (PLAT_PeekMessage(&m, gQueueWindow, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE))
    button = button || m.message != WM_MOUSEMOVE;
  while (PLAT_PeekMessage(&m, gQueueWindow, WM_KEYDOWN, WM_KEYDOWN + 8, PM_REMOVE)) key = true;
  // Clears the remembered presses so that the input just taken isn't acted on again by code
  // reading these flags.
  gKeyDown = 0;
  gMouseButtonDown = 0;
  return key ? 1 : (button ? 1 : 0);
}

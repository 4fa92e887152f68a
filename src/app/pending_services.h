// Start-up, main-loop and shut-down calls into parts of the game that are not
// built yet. Each one is named for what the program needs; it does no work,
// records its name in the not-built log (sys/pending.h) and answers so the
// program can go on running. Where a part exists, its real call is used
// instead and its seam is gone from this file.
#pragma once

#include <cstdint>

struct WINDOW;

// ---- screen globals of the graphics worlds --------------------------------------

// The screen size and rectangle of the drawing layer (left, top, right,
// bottom; right and bottom exclusive), kept here until the graphics worlds
// and display pages exist.
extern int32_t gScreenWidth, gScreenHeight, gScreenDepth;
extern int32_t gScreenRect[4];

// ---- localized texts --------------------------------------------------------------

// Loads the texts of a language (0 does nothing). Not built: the texts below
// keep their plain English stand-ins.
void SetLanguage(int32_t language);
void FreeAllStrings();
extern const char *gDarvoHanroStr;       // the window title
extern const char *gPentiumOrBetterStr;  // the processor requirement
extern const char *gNoDirectXStr;        // display failure
extern const char *gQRLTourErrorStr;     // caption of that box
extern const char *gFilesMissingStr;     // data folders missing

// ---- library start-up -----------------------------------------------------------

void TEXT_stateinit();
void TEXT_init();
void TEXT_setdefaultfont();
void TEXT_setcolours(uint32_t foreground, uint32_t background);
// 1 when the mouse layer has been started already.
int MOUSE_started();
void MOUSE_init();
void KEY_init();
void KEY_keyboardtype();
void KEY_setstate(int32_t state);
void KEY_setemptyhook();
void KEY_shutdown();

// ---- 3-D set-up and display modes ----------------------------------------------

// The 3-D set-up: starts the software renderer module in the 3-D video mode
// of the display request; 1 when the mode was set. The hardware choice
// (probing, registry driver, capability test) is not built yet.
int32_t Setup3D(int32_t softwareOnly, int32_t d3d);
// The kind of display the 3-D set-up chose (0 until it is built).
extern int32_t gDisplayKind;
// The table of available display modes; not built: every mode counts as
// available unless a test narrows the mask (bit n = mode n).
void BuildDisplayModeTable();
int IsDisplayModeAvailable(int32_t mode);
extern uint32_t gDisplayModeAvailableMask;
void SetDisplayResolution(int32_t a, int32_t b);
void ApplyDisplayMode(int32_t a, int32_t b);
int32_t AllocateTextureMemory(int32_t flags);

// ---- display, drawing and cursor --------------------------------------------------

// 0 on success (the display world is not built: nothing is opened).
int16_t JW_CreateDisplay(int32_t rect[4], int32_t depth);
void JW_DisposeDisplay();
void JW_AddDirtyRect(const int32_t rect[4]);
void JW_UpdateScreen();
void JW_ClampPointer();
void JW_RestoreSystemCursor();
void JW_InitCursors();
void JW_TakeCursorMoved();
// Flushes pending mouse and key input of the queue window.
void JW_FlushInput();
void JW_RebuildDisplayWorld();
void BrushInitScratch();
void BrushFreeScratch();
// The window of a page world (work, spare, background); null until the
// page worlds exist.
WINDOW *PageWorldWindow(int which);
enum { kWorkPage = 0, kSparePage = 1, kBackgroundPage = 2 };
// Writes a window to an uncompressed TGA file; not built.
int32_t SCREEN_save(int32_t kind, const char *name);

// ---- game objects ------------------------------------------------------------

void CreateUserBitmapList();
// The game's start-up and shut-down; 0 on success. What exists of the start
// is run (the data folders); the rest is recorded as not built.
int16_t StartupSequence();
void ShutdownSequence();

// The built-in start-up palette: 256 entries of red, green, blue.
const uint8_t *StartupPalette();

// DROVAK: the 3-D drawing interface that a renderer module implements.
//
// The library never links a renderer. It loads one at run time from the
// program folder (drovak_loader.cpp), resolves its 34 entry points into the
// table `DROVAK`, and every part of the program draws through that table.
// While no module is loaded every entry is null: check `DROVAK_loaded()`
// before relying on the table.
//
// The module exports the entry points as plain C symbols ("DROVAK_about",
// "DROVAK_window", ...); the loader maps the historical export names
// ("_DROVAK_about@0", ...) onto them through a fixed table.
//
// This header is shared by the program and by the renderer module in
// renderer/, so it holds only types, numbers and the table.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- texture formats -------------------------------------------------------

enum DROVAK_texformat : int32_t {
  DROVAK_TEX_NA = 0,
  DROVAK_TEX_INDEX_4 = 1,
  DROVAK_TEX_INDEX_8 = 2,
  DROVAK_TEX_ARGB_1555 = 3,
  DROVAK_TEX_RGB_565 = 4,
  DROVAK_TEX_RGB_888 = 5,
  DROVAK_TEX_ARGB_8888 = 6,
  DROVAK_TEX_ARGB_4444 = 7,
  DROVAK_TEX_ALPHAINTEN_44 = 8,
  DROVAK_TEX_ALPHAINDEX_88 = 9,
  DROVAK_TEX_YUV_8888 = 10,
  DROVAK_TEX_RGB_555 = 11,
  DROVAK_TEX_COUNT = 12,
};

// ---- the driver description ------------------------------------------------

enum : uint32_t {
  DROVAK_INTERFACE_VERSION = 107,
  // When no mode with the asked depth buffer exists, one without may be used.
  DROVAK_CAP_DEPTHOPTIONAL = 0x10,
  // The module can render into a window (not only full screen).
  DROVAK_CAP_WINDOWED = 0x20,
};

struct DROVAK_mode;

// Returned by DROVAK_about. The word numbers of the original record are kept
// in the comments; the two words that carry addresses are pointer-sized.
struct DROVAK_aboutrecord {
  uint32_t word0;
  uint32_t word1;
  uint32_t version;        // word 2: interface version (107)
  uint32_t caps;           // word 3: DROVAK_CAP_* bits
  uint32_t minTexWidth;    // word 4
  uint32_t maxTexWidth;    // word 5
  uint32_t word6;
  uint32_t minTexHeight;   // word 7
  uint32_t maxTexHeight;   // word 8
  uint32_t word9;
  uint32_t word10;
  uint32_t word11;
  const uint32_t *textureFormats;  // word 12: one word per DROVAK_texformat, bit 0 = supported
  uint32_t word13;
  uint32_t word14;
  uint32_t modeCount;      // word 15
  const DROVAK_mode *modes;        // word 16: modes[1..modeCount]; modes[0] is not a mode
};

// One video mode, ten 32-bit words. Modes are numbered from 1; entry 0 of
// the table is not a mode.
struct DROVAK_mode {
  int32_t width;           // word 0
  int32_t height;          // word 1
  int32_t bitsPerPixel;    // word 2 (15 and 16 both count as 16-bit)
  int32_t pixelFormat;     // word 3: DROVAK_texformat of the pages (RGB_565, ARGB_1555 or RGB_555)
  int32_t available;       // word 4: non-zero when the mode can be set
  int32_t pagesNoDepth;    // word 5: pages possible without a depth buffer
  int32_t pagesWithDepth;  // word 6: pages possible with one
  int32_t word7;
  int32_t word8;
  int32_t word9;
};
static_assert(sizeof(DROVAK_mode) == 40, "a mode is ten words");

// Returned by DROVAK_lockwindow: direct access to the selected window.
struct DROVAK_lock {
  void *pixels;
  int32_t pitch;           // bytes from one row to the next
  int32_t format;          // DROVAK_texformat of the pixels
  int32_t width;
  int32_t height;
};

// The vertex of every draw entry: projected screen position, depth 0..1,
// reciprocal w, ARGB colour, specular word, texture coordinates.
struct DROVAK_vertex {
  float x;
  float y;
  float z;
  float rhw;
  uint32_t colour;
  uint32_t specular;
  float u;
  float v;
};
static_assert(sizeof(DROVAK_vertex) == 32, "vertex arrays have a 32-byte stride");
static_assert(offsetof(DROVAK_vertex, colour) == 16 && offsetof(DROVAK_vertex, u) == 24);

// Vertex mode 1 of the clipper: a second texture pair behind the first.
struct DROVAK_vertex2 {
  DROVAK_vertex v;
  float u2;
  float v2;
};
static_assert(sizeof(DROVAK_vertex2) == 40);

// ---- windows of the renderer -----------------------------------------------

enum : int32_t {
  DROVAK_WINDOW_NONE = 0,     // after every unlock and while suspended
  DROVAK_WINDOW_DISPLAY = 1,  // the page shown
  DROVAK_WINDOW_HIDDEN = 2,   // the page every frame is drawn into
  DROVAK_WINDOW_DEPTH = 3,    // a further target the scene reads back (the depth picture)
};

// Depth-buffer kinds of DROVAK_setvideomode.
enum : int32_t {
  DROVAK_DEPTH_NONE = 0,
  DROVAK_DEPTH_16 = 1,
  DROVAK_DEPTH_24 = 2,
};

// ---- render and control states ----------------------------------------------

enum DROVAK_state : int32_t {
  DROVAK_STATE_TEXTURE = 1,       // the texture handle of the following draws (0 = untextured)
  DROVAK_STATE_FILTER = 2,        // 0 nearest texel, 1 bilinear
  DROVAK_STATE_PERSPECTIVE = 4,   // 1 perspective-correct texture coordinates, 0 affine
  DROVAK_STATE_DITHER = 5,        // accepted, no effect on 16-bit pages here
  DROVAK_STATE_ZWRITE = 6,        // 1 draws write the depth buffer
  DROVAK_STATE_ZTEST = 7,         // 1 draws test against the depth buffer
  DROVAK_STATE_BLEND = 10,        // DROVAK_BLEND_*
  DROVAK_STATE_CULL = 11,         // 0 none, 1 drop clockwise, 2 drop counter-clockwise
  DROVAK_STATE_KEYCOLOUR = 12,    // ARGB key of DROVAK_BLEND_KEY (0xff000000 when reset)
  DROVAK_STATE_FOGCOLOUR = 15,    // ARGB
  DROVAK_STATE_WINDOWED = 18,     // 1 windowed, 0 full screen; before init
  DROVAK_STATE_CALLBACKS = 19,    // address of a DROVAK_callbacks; before init
  DROVAK_STATE_FOGTABLE = 20,     // address of the 64-byte fog table
  DROVAK_STATE_FOG = 21,          // 0 off, 1 on
  DROVAK_STATE_HWND = 25,         // the library window handle; before init
  DROVAK_STATE_VERSION = 31,      // the program's interface version (107)
  DROVAK_STATE_POLL = 37,         // non-zero answer: the module wants polling every tick
  DROVAK_STATE_MODECALLBACK = 39, // address of a DROVAK_modecallbackfn, 0 removes it
  DROVAK_STATE_SUSPEND = 108,     // 1 while the application is suspended
};

enum : int32_t {
  DROVAK_BLEND_OPAQUE = 0,
  DROVAK_BLEND_KEY = 1,
  DROVAK_BLEND_ALPHA = 2,
};

// Code of the mode callback that reports a new mode number.
enum : int32_t { DROVAK_MODECODE_SETMODE = 58 };
// Code of the event callback that reports a display reset.
enum : int32_t { DROVAK_EVENT_RESET = 2 };

using DROVAK_modecallbackfn = void (*)(int32_t code, intptr_t value);

// ---- callbacks the library hands the module (state 19) ------------------------

// Handler of one library-window message (src/gfx/cora/libwindow.h): gets the
// display record, the window handle, the message and its parameters; returns
// non-zero when it handled the message and may store the window procedure's
// result through `result`.
using GRAPH_handler = int (*)(void *display, void *hwnd, uint32_t message, uintptr_t wParam,
                              intptr_t lParam, intptr_t *result);

struct DROVAK_callbacks {
  void (*synctasks)();                                           // 0: run due synchronous tasks
  void *(*gethwnd)();                                            // 1: library window handle
  int (*sethandler)(uint32_t message, GRAPH_handler handler);    // 2
  GRAPH_handler (*gethandler)(uint32_t message);                 // 3
  intptr_t (*directdraw)(void *object);                          // 4: hand over / release the display object
  void (*lock)(int32_t enter);                                   // 5: 1 enter the display lock, 0 leave it
  void (*message)(int32_t kind, const char *text);               // 6: 0 error report, 2 channel 2, else channel 6
  void (*event)(int32_t code, intptr_t value);                   // 7: code 2 = display reset
  void (*resethook)();  // the word after the table: the display-reset hook
  // Platform addition behind the original words: the on-screen window behind
  // a library window handle (an SDL_Window on this platform), or null when
  // there is none (headless). The module presents its pages into it.
  void *(*nativewindow)(void *hwnd);
  // Runs task(argument) on the library window thread, which owns the
  // on-screen window, and waits for it; at once when there is no window.
  // The module presents and resizes through it.
  void (*runonwindowthread)(void (*task)(void *argument), void *argument);
};

// ---- the entry-point table ---------------------------------------------------

// One pointer per export. Every draw entry returns the module's result word.
struct DROVAK_entries {
  const DROVAK_aboutrecord *(*about)();
  void (*clearwindow)();
  int32_t (*clip)(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int32_t (*drawline)(const DROVAK_vertex *a, const DROVAK_vertex *b);
  int32_t (*drawlinemesh)(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices);
  int32_t (*drawlinestrip)(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices);
  int32_t (*drawpoint)(const DROVAK_vertex *a);
  int32_t (*drawpointmesh)(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices);
  int32_t (*drawquad)(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c,
                      const DROVAK_vertex *d);
  int32_t (*drawquadmesh)(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices);
  int32_t (*drawtri)(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c);
  // A fan of `count` triangles over count + 2 indices (the flat polygons
  // pass n - 2 for a polygon of n vertices).
  int32_t (*drawtrifan)(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices);
  int32_t (*drawtrimesh)(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices);
  int32_t (*drawtristrip)(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices);
  void (*flushwindow)();
  int32_t (*init)();
  int32_t (*is)();
  DROVAK_lock *(*lockwindow)();
  void (*pageflip)();
  int32_t (*readrect)(int32_t x, int32_t y, int32_t width, int32_t height, void *destination);
  void (*restore)();
  void (*selectdisplay)(int32_t which);
  intptr_t (*setstate)(int32_t state, intptr_t value);
  intptr_t (*getstate)(int32_t state);
  int32_t (*settexture)(uint32_t handle);
  int32_t (*setvideomode)(int32_t mode, int32_t pages, int32_t depthKind);
  int32_t (*sync)(int32_t word);
  uint32_t (*talloc)(int32_t width, int32_t height, int32_t format, int32_t flags, int32_t extra);
  void (*tfree)(uint32_t handle);
  void (*treset)();
  int32_t (*tupdate)(uint32_t handle, const void *pixels, const uint32_t *palette);
  void (*unlockwindow)(DROVAK_lock *lock);
  int32_t (*window)(int32_t number);
  int32_t (*writerect)(int32_t x, int32_t y, int32_t width, int32_t height, const void *source);
};
inline constexpr int DROVAK_ENTRY_COUNT = 34;
static_assert(sizeof(DROVAK_entries) == DROVAK_ENTRY_COUNT * sizeof(void *));

// The export names the program asks for, in table order, and the plain C
// symbols a module on this platform exports for them.
struct DROVAK_exportname {
  const char *exportName;  // "_DROVAK_about@0"
  const char *symbol;      // "DROVAK_about"
};
extern const DROVAK_exportname DROVAK_exportnames[DROVAK_ENTRY_COUNT];

// ---- program side -----------------------------------------------------------

// The active table (null entries while no module is loaded).
extern DROVAK_entries DROVAK;
// True while a renderer module is loaded (the module handle is set).
bool DROVAK_loaded();

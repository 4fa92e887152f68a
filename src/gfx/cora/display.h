// The display record: the library window, the display size, depth and
// full-screen state, the renderer's display object and the palette of
// palette-indexed displays. The renderer module owns modes, pages and
// surfaces; the library window thread fills the window fields and the
// palette calls the palette fields.
#pragma once

#include <atomic>
#include <cstdint>

struct CORA_paletteentry {
  uint8_t red, green, blue, flags;
};

struct CORA_displayrecord {
  void *directdraw;          // the renderer's display object, or null
  int32_t width, height;     // client size of the library window
  int32_t depth;             // bits per pixel (0 until recorded)
  void *paletteobject;       // no display palette object exists here: stays null
  CORA_paletteentry palette[256];
  int16_t changedfirst;      // changed range; empty is 256 .. -1
  int16_t changedlast;
  void *lockedsurface;       // the library locks no display surface of its own
  void *hwnd;                // library window, null while there is none
  uint8_t fullscreen;
  std::atomic<uint8_t> active;  // written on the library window thread
  int32_t windowx, windowy;  // window position in screen coordinates
  // Called after a windowed window moved, was resized or repainted, and by the
  // renderer's display-reset event. Starts as the display-reset counter.
  void (*displaychanged)();
};

// The display request: filled by the program before the display starts, read
// by the renderer set-up.
struct CORA_displayrequestrecord {
  int32_t width, height;     // also the clamp of WINDOW_setclip on a window without size
  int32_t defaultdepth;      // 0 means 16; default of WINDOW_create and SHAPE_create
  uint32_t flags;            // bit 0 full screen, bit 5 resizable frame
  int32_t pagecount;
  int32_t depthbuffer;
  uint32_t basestyle;
};

enum : uint32_t { CORA_DISPLAY_FULLSCREEN = 0x01, CORA_DISPLAY_RESIZABLE = 0x20 };

extern CORA_displayrecord CORA_display;
extern CORA_displayrequestrecord CORA_displayrequest;

// Count of display resets (moves, resizes, repaints of a windowed window and
// the renderer's reset events). The library window's thread counts them
// while the program reads the count.
extern std::atomic<uint32_t> CORA_displayresets;
void CORA_countreset();

// The library window handle.
void *GRAPH_gethwnd();
// The allocation pair handed to other modules: an unnamed block with the
// library's default block flags.
void *CORA_alloc(int size);
void CORA_free(void *block);
// Hands the changed palette range to the display palette object. There is no
// such object here, so it changes nothing. Null means CORA_display.
void setwinpalette(CORA_displayrecord *display);

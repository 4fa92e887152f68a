// Display record and its small services.
#include "gfx/cora/display.h"

#include "gfx/cora/gfx_report.h"

std::atomic<uint32_t> CORA_displayresets{0};

void CORA_countreset() { ++CORA_displayresets; }

CORA_displayrecord CORA_display = {
    nullptr, 0, 0, 0, nullptr, {}, 256, -1, nullptr, nullptr, 0, 0, 0, 0, CORA_countreset,
};

// Built-in values: 640 x 480, default depth 0 (= 16), flags 9; the program
// sets its own before the display starts.
CORA_displayrequestrecord CORA_displayrequest = {640, 480, 0, 9, 2, 0, 0};

void *GRAPH_gethwnd() { return CORA_display.hwnd; }

void *CORA_alloc(int size) { return GFX_alloc(nullptr, size, GFX_defaultblockflags()); }

void CORA_free(void *block) { GFX_free(block); }

void setwinpalette(CORA_displayrecord *display) {
  if (!display) display = &CORA_display;
  // Acts only with a palette object on a display of 8 bits or less; no such
  // object exists here, so the entries and the changed range stay as they are.
  if (!display->paletteobject || display->depth > 8) return;
}

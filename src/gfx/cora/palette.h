// The current palette (256 ARGB words, stored as the bytes blue, green, red,
// alpha), the usable-entry mask of the nearest-colour search, the remap table
// and the optional 5-5-5 inverse table.
#pragma once

#include <cstdint>

extern uint32_t GRAPH_palette[256];
extern uint8_t GRAPH_usable[256];
extern uint8_t GRAPH_remap[256];
// 32768 bytes indexed by (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3),
// or null.
extern const uint8_t *GRAPH_inversetable;
extern uint32_t GRAPH_palettechanges;

void setpalette(int first, int count, const uint8_t *rgb);
void setpalette32(int first, int count, const uint32_t *argb);
void setvgapalette(int first, int count, const uint8_t *rgb6);
void getpalette(int first, int count, uint8_t *rgb);
void getpalette32(int first, int count, uint32_t *argb);
void makeremap(int first, int count, const uint8_t *rgb);
void setremaptable(const uint8_t *table);
int getvgapalette(int first, int count, uint8_t *rgb6);
struct CORA_displayrecord;
// Counts the change; while a 3-D video mode is set and the display is 8 bits
// or less, also copies the entries into the display record.
void updatepalette(CORA_displayrecord *display, int first, int count);

// Glue of the library.
void movevideowindow(int a, int b, int c, int d, int e);
void selecthiddenpage();
void selecthiddenpage2();
int GRAPH_returnzero(int unused);
int GRAPH_returnzero2(int unused);

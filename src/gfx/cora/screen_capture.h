// Screen capture: the clip rectangle of the current window written as an
// uncompressed TGA image (8-bit windows colour-mapped with the current
// palette, 16-bit 565 windows as 1-5-5-5, others as they are), the pixel
// reader every capture goes through, and a field-by-field window check.
#pragma once

#include <cstdint>

struct WINDOW;

inline constexpr int32_t kTgaHeaderSize = 18;

// Flag bit 0: TGA. 1 written, 0 failed.
int32_t SCREEN_save(int32_t flags, const char *name);
// Writes the current window's clip rectangle to the file (through savefile);
// 1 written, 0 failed. A failed write is reported on debug channel 2.
int32_t SCREEN_savetga(const char *name);
// Bytes of the image of the current window's clip rectangle.
int32_t SCREEN_tgasize();
// Header, palette and pixels into buffer (SCREEN_tgasize bytes); the size.
int32_t SCREEN_writetga(uint8_t *buffer);
// The pixel bytes of a rectangle, top row first; the byte count.
int32_t SCREEN_writetgapixels(int32_t left, int32_t top, int32_t width, int32_t height, uint8_t *destination);

// The pixel value at (x, y) of the current window; 0 outside its clip.
uint32_t GRAPH_getpixel(int32_t x, int32_t y);

// 1 when the record is sound (a record with tag 0 is), else 0; every failed
// check is reported on debug channel 2 by name.
int32_t WINDOW_validate(const WINDOW *window);

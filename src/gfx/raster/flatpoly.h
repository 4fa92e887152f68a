// Flat polygons: one colour over a convex polygon of the current window,
// written as spans into memory windows or handed to the renderer as a
// triangle fan on its windows. The library's assertion box and its
// formatted debug line live here too.
#pragma once

#include <cstdint>

// (colour, vertex count, vertices as x, y pairs, winding, mode) → 1 drawn,
// 0 nothing visible (or too few or too many vertices), -1 the outline was
// found not convex (the rows drawn so far stay). Winding 0 = find it from
// the points. Mode 0 fills with the colour (a window pixel value; ARGB on
// renderer windows), mode 1 darkens (on renderer windows: the colour with
// its alpha halved, blended as the caller set it up).
int flatpoly(uint32_t colour, int count, const int32_t *vertices, int winding, int mode);
// The same with an array of vertex addresses (at most 64).
int flatpolyptrs(uint32_t colour, int count, const int32_t *const *vertices, int winding, int mode);

// Span routines over count pixels of the current window from an address:
// the fill value set by flatpoly, or every pixel halved. 24-bit pixels are
// left alone by both.
void flatspanfill(uint8_t *address, int count);
void flatspandarken(uint8_t *address, int count);
// The value flatspanfill writes, widened to 32 bits by the window's storage
// depth, and the storage depth both spans work on.
void flatsetspan(uint32_t colour, int storagedepth, int depth);

// Formats a line (truncated to 511 characters) for the library's debug
// channel 2; returns the characters written.
int dbgprintf2(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Reports a failed assertion on the debug line and in an abort / retry /
// ignore box titled "CORA Library". Abort ends the program; Retry returns 1
// (debug), Ignore 0.
int libassert(const char *file, int line, const char *expression);

// Image conversion and resampling: 8-bit palette art turned into 16-bit
// texels in the renderer's formats (4444, 1555, 565, or index and alpha),
// palettes converted between CLUT forms, shapes split, stretched or
// resampled into texture-sized shapes, statistics for choosing a fill
// colour, and a shape made together with a window over it.
//
// Colour tables: a CLUT header's flag bit 15 marks colours stored with
// straight alpha; without it an entry whose alpha lies strictly between 0
// and 255 holds premultiplied colours, which the converters divide by
// alpha / 255 before packing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "sys/jw/jw_mem.h"

// Texture formats of the renderer.
enum : int { kTexture4444 = 7, kTexture1555 = 3, kTexture565 = 4 };

// ---- shapes with a window ---------------------------------------------------------
// A window over a new zeroed shape of the depth; an 8-bit shape with a CLUT
// depth of 16, 24 or 32 gets a 256-entry CLUT chained behind its pixels.
// With outHandle the shape lives in a handle (left locked), else in a plain
// block. Null when memory runs out.
WINDOW *ShapeCreate(int width, int height, int depth, int clutDepth, uint32_t memFlags, JW_Handle *outHandle);
// Frees the shape block the window still points at, then the window.
void ShapeFree(WINDOW *window);
// Bits of the entries of the shape's first CLUT (16, 24 or 32), 0 without.
int ShapeClutDepth(const SHAPE *shape);

// ---- resampling (an unlocked handle of a new shape, or 0) ----------------------------
// fill: a byte the new pixels start as, or -1.
JW_Handle ShapeResample(const SHAPE *shape, int w, int h, int size, int fill, int bottom);
JW_Handle ShapeStretchRows(const SHAPE *shape, int h, int extra, int fill, int bottom);
JW_Handle ShapeStretchColumns(const SHAPE *shape, int w, int extra, int fill);
// Two new 8-bit shapes: the left split columns wide and leftHeight high (0:
// the shape's), the right the rest. 0, or 2 when memory runs out.
int16_t ShapeSplitColumns(const SHAPE *shape, JW_Handle *left, JW_Handle *right, int split, int leftHeight,
                          uint8_t fill);

// ---- 16-bit textures of 8-bit shapes ------------------------------------------------
// Rows of rowLength texels; after each row shorter than rowLength a pair of
// palette[255] texels, and one more padding row of them when there is room.
// Nothing is written at or past destinationTexels.
void ShapeToTexture16(const uint8_t *pixels, const uint16_t palette[256], int width, int height,
                      uint16_t *destination, int rowLength, size_t destinationTexels);
// Texture palettes from a CLUT chunk; formats other than 3, 4 and 7 leave the
// palette untouched; with key only 255 entries are made and the last is 0.
void TexturePaletteFrom16(const SHAPE *clut, int format, uint16_t palette[256], int key);
void TexturePaletteFrom565A(const SHAPE *clut, int format, uint16_t palette[256], int key);
void TexturePaletteFrom8888(const SHAPE *clut, int format, uint16_t palette[256], int key);
// Entry packers; straight: the entry's colours are not premultiplied.
uint16_t Pack565ATo4444(uint32_t entry, bool straight);
uint16_t Pack565ATo1555(uint32_t entry, bool straight);
uint16_t Pack565ATo565(uint32_t entry, bool straight);
uint16_t Pack8888To4444(uint32_t entry, bool straight);
uint16_t Pack8888To1555(uint32_t entry, bool straight);
uint16_t Pack8888To565(uint32_t entry, bool straight);
// Build the palette from the shape's CLUT and convert.
void ShapeToTexture16Pal16(const SHAPE *shape, int format, uint16_t *destination, int rowLength,
                           size_t destinationTexels);
void ShapeToTexture16Pal565A(const SHAPE *shape, int format, uint16_t *destination, int rowLength,
                             size_t destinationTexels);
void ShapeExpandKeyed(const SHAPE *shape, int format, uint16_t *destination, int rowLength,
                      size_t destinationTexels);
// Two textures of at most maxRows rows each, sharing one row.
void ShapeToTexture16Split(const SHAPE *shape, const uint16_t palette[256], int maxRows, int rowLength,
                           uint16_t *first, size_t firstTexels, uint16_t *second, size_t secondTexels);

// Index-and-alpha texels (index in the low byte). Mode 2: 0xFF00 | index,
// and 0x00FF for index 255; modes 0 and 4: the palette entry's alpha above
// the index. After each row shorter than rowLength one 0x00FF texel.
void ShapeToIndexAlpha16(const uint8_t *pixels, int width, int height, const uint32_t palette[256],
                         uint16_t *destination, int mode, int rowLength, size_t destinationTexels);
void ShapeToIndexAlpha16Pal16(const SHAPE *shape, uint16_t *destination, int rowLength,
                              size_t destinationTexels);
void ShapeExpand8To16(const SHAPE *shape, uint16_t *destination, int rowLength, size_t destinationTexels);
void ShapeExpand8To32(const SHAPE *shape, uint16_t *destination, int rowLength, size_t destinationTexels);
void ShapeToIndexAlpha16Split(const SHAPE *shape, const uint32_t palette[256], int mode, int maxRows,
                              int rowLength, uint16_t *first, size_t firstTexels, uint16_t *second,
                              size_t secondTexels);

// ---- palettes -----------------------------------------------------------------------
void PaletteTo32(const uint16_t source[256], uint32_t out[256]);
void Palette565AToARGB(const uint32_t source[256], bool straight, uint32_t out[256]);
void PaletteTo565(const uint32_t source[256], uint16_t out[256]);
// Entries whose alpha is neither 0 nor 255 get their colours multiplied by
// alpha / 255.
void PremultiplyPalette32(uint32_t *entries, int count);
void PaletteReplaceLowAlpha(SHAPE *clut, uint32_t threshold, uint32_t value);
void ShapeFillPalette(SHAPE *clut, uint16_t value);
bool PaletteSearch(const uint32_t entries[256], uint32_t value);
bool ShapePaletteLookup(const SHAPE *clut, uint32_t value);

// ---- statistics of 8-bit shapes --------------------------------------------------------
int ShapeMostFrequentIndex(const SHAPE *shape, int countKey, uint8_t key, int *second);
int ShapeMostFrequentEdgeIndex(const SHAPE *shape, uint8_t key, int *second);

// False outside the image; else true when the 8-bit pixel is below 255.
bool ShapePixelOpaque(const SHAPE *shape, int x, int y);

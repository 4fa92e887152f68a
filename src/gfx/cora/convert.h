// Pixel-format conversion: shapes change type through a chain of single
// steps over a fixed table of intermediate types; palette images go through
// a colour table made from their CLUT (or the current palette).
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"

// One row: (destination, source, pixel count).
using GFX_rowroutine = void (*)(void *destination, const void *source, int count);

// Conversion class of a shape type, -1 when it has none.
int SHAPE_convclass(int type);
// Type produced by one step from a source class towards a target class.
int SHAPE_convstep(int fromclass, int toclass);

SHAPE *SHAPE_converttype(const SHAPE *shape, int targetType, int useRemap, int keyed);
SHAPE *SHAPE_convert(const SHAPE *shape, int targetType);
SHAPE *SHAPE_convertdepth(const SHAPE *shape, int depth);
GFX_rowroutine SHAPE_rowconverter(const SHAPE *shape, int targetType, int keyed);
SHAPE *SHAPE_unpack(SHAPE *shape);

// The pixels a draw reads: the shape itself, or for a packed shape its
// unpacked copy, freed when the draw ends; null when it cannot be unpacked.
class SHAPE_unpacked {
 public:
  explicit SHAPE_unpacked(const SHAPE *shape);
  ~SHAPE_unpacked();
  SHAPE_unpacked(const SHAPE_unpacked &) = delete;
  SHAPE_unpacked &operator=(const SHAPE_unpacked &) = delete;
  const SHAPE *get() const { return shape_; }

 private:
  const SHAPE *shape_;
  SHAPE *owned_ = nullptr;
};

// The colour table read by the palette row routines (ARGB entries, or 16-bit
// colours in the low half for steps to 16 bits).
extern uint32_t SHAPE_convtable[256];

const uint32_t *getclutptr(const SHAPE *shape, uint32_t buffer[256]);
const uint16_t *getclut16ptr(const SHAPE *shape, uint16_t buffer[256]);
const uint32_t *getclut16aptr(const SHAPE *shape, uint32_t buffer[256]);

// The single-pixel rules the row routines share.
uint16_t CONV_8888to565keyed(uint32_t argb);
uint16_t CONV_8888to565(uint32_t argb);
uint16_t CONV_8888to1555keyed(uint32_t argb);
uint16_t CONV_8888to1555(uint32_t argb);
uint16_t CONV_8888to4444(uint32_t argb);
uint32_t CONV_565to8888(uint16_t p);   // 0 stays 0
uint32_t CONV_1555to8888(uint16_t p);  // 0 stays 0

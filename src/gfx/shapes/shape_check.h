// Checks of shapes that come from files: an image and its chained chunks
// must lie inside the bytes that were loaded.
#pragma once

#include <cstddef>

#include "gfx/cora/shape.h"

// Bytes of a CLUT chunk (header and entries); 0 for an unknown kind or more
// than 256 entries.
size_t ShapeClutBytes(const SHAPE *clut);
// True when the image has pixels (width and height above 0) and its header, pixels (or packed data, which must unpack to
// exactly its rows) and next-chunk offset lie inside room bytes from it.
bool ShapeImageFits(const SHAPE *image, size_t room);
// True when the chain behind the shape stays inside room bytes from it up
// to its end or its first CLUT chunk, which must lie whole inside them too:
// what the colour-table lookups read. *clut is that CLUT, or null.
bool ShapeChainFits(const SHAPE *shape, size_t room, const SHAPE **clut);
// The first CLUT chunk chained behind the shape that lies whole inside room
// bytes from it; null when the chain has none or leaves them.
const SHAPE *ShapeChainClut(const SHAPE *shape, size_t room);

// BMP pictures (Windows and OS/2 headers; 1, 4, 8, 16, 24 and 32 bits; bit
// fields; RLE4, RLE8 and RLE24; both row orders) turned into one 32-bit
// shape (blue, green, red, alpha) in a handle, with an alpha channel from an
// 8-bit mask picture stretched over it.
//
// Files are outside input: every read is bounded by the file's size, runs
// are clipped to their row, and sizes beyond the library's largest shape,
// other depths and other codings (JPEG or PNG inside) are refused.
#pragma once

#include <cstdint>

#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

// The mask every caller passes: 105 x 105, 8 bits, its colour indices used
// as alpha values.
inline constexpr const char *kBmpAlphaMask = "amask.bmp";
inline constexpr int kBmpMaskSize = 105;

// Loads the mask (when a name is given and it is not loaded), then the
// picture, decodes it and frees the mask. A shape handle, or 0.
JW_Handle LoadBmpShape(JW_FileSpec *archive, const char *name, uint32_t handleFlags, const char *maskName);
// Decodes a loaded BMP file; the file handle is always unlocked and freed.
// A shape handle, or 0 (no handle, not "BM", a damaged or oversized file).
JW_Handle BmpDecode(JW_Handle file);

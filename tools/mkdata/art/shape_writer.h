// Shape-file and image writers of the data tool. A shape file is a header
// ("SHPI"), a directory of (identifier, offset) pairs and the entries' data;
// images are 16-byte shape headers with their pixels (or packed pixels) and
// an optional chained CLUT.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ShapeImageSpec {
  uint8_t type = 123;  // plain type code; packing adds bit 7
  int width = 0, height = 0;
  int anchorX = 0, anchorY = 0;
  int homeX = 0, homeY = 0;
  uint16_t flags = 0;  // bits 12-15 of the home-x word (0x4000: transparent)
  std::vector<uint8_t> pixels;  // rows top first, the type's row size
  std::vector<uint8_t> clut;    // a CLUT chunk chained behind the pixels, or empty
  uint8_t packMethod = 0;       // 0: plain; else PackData's method
};

// An 8-bit image whose colour 0 lets what lies under it through, painted
// pixel by pixel, rows top first.
ShapeImageSpec PaintedImage(int width, int height, int anchorX, int anchorY,
                            const std::function<uint8_t(int x, int y)> &paint);

// A 256-entry CLUT chunk: type 42 (8888, entries 0xAARRGGBB), 41 (565) or
// 36 (888). straight sets header flag bit 15 (colours with straight alpha).
std::vector<uint8_t> ClutChunk(uint8_t type, const std::vector<uint32_t> &entries, bool straight = false);
// The bytes of one image entry; empty when packing fails.
std::vector<uint8_t> ShapeImageBytes(const ShapeImageSpec &image);

struct ShapeEntrySpec {
  std::string id;  // four characters
  std::vector<uint8_t> data;
};

enum class ShapeLayout {
  kPaired,        // a chunk before every image (N = 2F)
  kLeadingChunk,  // "!pal" first in the directory (N = F + 1)
  kImagesOnly,    // N = F
};

// Lays out a shape file: directory in the given order, data in dataOrder
// (indices into entries; empty = the directory's order), each on a 4-byte
// boundary.
std::vector<uint8_t> ShapeFileBytes(const std::vector<ShapeEntrySpec> &entries,
                                    const std::vector<size_t> &dataOrder = {}, const char *signature = "SHPI");
// A shape file of frames in one of the layouts. kPaired puts a chunk before
// every frame: the palette ("!pal") before the first when one is given,
// else small name chunks; kLeadingChunk needs the palette, listed first;
// kImagesOnly takes no palette (its images chain their own). A palette's
// data always lie behind the images.
std::vector<uint8_t> FramesFile(ShapeLayout layout, const std::vector<ShapeImageSpec> &frames,
                                const std::vector<uint8_t> &palette);
// A brush file: the "grfx" image and, when given, the "!pal" chunk.
std::vector<uint8_t> BrushFile(const ShapeImageSpec &image, const std::vector<uint8_t> &palette);

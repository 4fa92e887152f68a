// The sample art of the data set: shape files of frames in the three
// layouts, brush files, BMP pictures and the alpha mask beside them, all in
// the menus folder. The tests rebuild the same content to check what the
// game loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art/bmp_writer.h"
#include "art/shape_writer.h"

struct ArtFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Palette entry i (0xAARRGGBB): opaque colours from the index; entry 255 is
// fully transparent.
uint32_t SamplePaletteEntry(int i);
std::vector<uint32_t> SamplePalette();
// An 8-bit frame w x h whose pixel (x, y) is (seed + x + 3y) % 200, with a
// transparent (255) top-left pixel.
ShapeImageSpec SampleFrame8(int w, int h, int seed);
// The picture of the BMP samples: pixel (x, y) as 0x00RRGGBB.
uint32_t SamplePictureColour(int x, int y);

// Every sample file with its name.
std::vector<ArtFile> SampleArtFiles();

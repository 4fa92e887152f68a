// BMP writer of the data tool: Windows and OS/2 headers, 8 to 32 bits, bit
// fields, RLE8 and both row orders.
#pragma once

#include <cstdint>
#include <vector>

struct BmpSpec {
  int width = 0, height = 0;
  int bits = 24;         // 8, 16, 24 or 32
  int header = 40;       // 12 (OS/2), 40 or 108
  bool topDown = false;  // rows stored top first (a negative height)
  bool rle = false;      // RLE8 (8 bits only)
  bool bitFields = false;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
  std::vector<uint32_t> palette;  // 0xAARRGGBB entries (8 bits)
  std::vector<uint32_t> pixels;   // top row first: indices, or the stored pixel value
};

std::vector<uint8_t> WriteBmp(const BmpSpec &spec);

// The alpha mask picture: 105 x 105, 8 bits, a grey colour table; each index
// is the alpha of that place: opaque inside, fading to 0 at the corners.
std::vector<uint8_t> AlphaMaskBmp();

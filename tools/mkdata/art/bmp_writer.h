// BMP writer of the data tool: Windows and OS/2 headers (12, 40, 108 and
// 124 bytes), 1 to 32 bits, bit fields, RLE4, RLE8 and both row orders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BmpSpec {
  int width = 0, height = 0;
  int bits = 24;         // 1, 4, 8, 16, 24 or 32
  int header = 40;       // 12 (OS/2), 40, 108 or 124
  bool topDown = false;  // rows stored top first (a negative height)
  bool rle = false;      // RLE8 (8 bits) or RLE4 (4 bits)
  int skipIndex = -1;    // run-length coded: pixels of this index are skipped by offset escapes
  bool bitFields = false;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
  std::vector<uint32_t> palette;  // 0xAARRGGBB entries (1, 4 and 8 bits)
  std::vector<uint32_t> pixels;   // top row first: indices, or the stored pixel value
};

std::vector<uint8_t> WriteBmp(const BmpSpec &spec);

// The alpha mask picture: 105 x 105, 8 bits, a grey colour table; each index
// is the alpha of that place: opaque inside, fading to 0 at the corners.
std::vector<uint8_t> AlphaMaskBmp();

// One picture of every kind the readers take: 1, 4, 8 and 24 bits with each
// header, both row orders, RLE4 and RLE8 (one with offset escapes), and the
// colours each must give (0xAARRGGBB, top row first; a skipped pixel is 0).
struct BmpSample {
  std::string name;
  std::vector<uint8_t> bytes;
  int width, height;
  std::vector<uint32_t> argb;
};
std::vector<BmpSample> BmpSampleSet();

/*
 * Builds the sample files in memory and returns them as name and byte pairs. Frames, palettes and
 * pictures come from formulas over index and position, so the same content can be computed again
 * elsewhere. The shape and BMP writers turn those specs into bytes, and SampleArtFiles combines
 * them so that layouts, packing, pixel depths and palette formats vary from file to file.
 */
#include "art/sample_art.h"

#include "pack/pack.h"

uint32_t SamplePaletteEntry(int i) {
  if (i == 255) return 0;
  // Red rises with the index while green falls: entry 100 is 0xFF649B32.
  return 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i / 2);
}

std::vector<uint32_t> SamplePalette() {
  std::vector<uint32_t> p;
  for (int i = 0; i < 256; ++i) p.push_back(SamplePaletteEntry(i));
  return p;
}

// The modulus keeps the pattern below 200, so the transparent index 255 occurs just at the top
// left. Width and height must be at least 1, since that pixel is overwritten afterwards.
ShapeImageSpec SampleFrame8(int w, int h, int seed) {
  ShapeImageSpec s;
  s.type = 123;
  s.width = w;
  s.height = h;
  s.anchorX = w / 2;
  s.anchorY = h - 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.pixels.push_back(uint8_t((seed + x + 3 * y) % 200));
  s.pixels[0] = 255;
  return s;
}

// Each product must fit its byte, which holds up to x = 21 and y = 15 and so covers the 21 x 15
// picture. A larger x or y would spill into the bits above.
uint32_t SamplePictureColour(int x, int y) { return uint32_t(x * 12) << 16 | uint32_t(y * 16) << 8 | 0x40; }

namespace {

BmpSpec Picture(int bits, int header) {
  BmpSpec s;
  s.width = 21;
  s.height = 15;
  s.bits = bits;
  s.header = header;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint32_t c = SamplePictureColour(x, y);
      // Sixteen bits keep the top five of each channel: the last pixel, 0xF0E040, becomes 0x7B88.
      // The 32-bit form adds a half alpha of 0x80, and 24 bits take the colour as it is.
      if (bits == 16)
        s.pixels.push_back(((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
      else if (bits == 32)
        s.pixels.push_back(0x80000000u | c);
      else
        s.pixels.push_back(c);
    }
  return s;
}

// The loading picture shown while a hole loads: 800 x 600, 8 bits, packed,
// a sky over striped fairway grass with a flag on a green.
std::vector<uint8_t> LoadingPicture(uint32_t flagColour) {
  std::vector<uint32_t> pal(256);
  for (int i = 0; i < 128; ++i)  // sky, deep blue to haze
    pal[i] = 0xFF000000u | uint32_t(60 + i) << 16 | uint32_t(110 + i) << 8 | uint32_t(200 + i / 3);
  // Grass ends at entry 247, which leaves 250 to 252 free for the flagstick, flag and sun set
  // below.
  for (int i = 0; i < 120; ++i)  // grass, light to dark
    pal[128 + i] = 0xFF000000u | uint32_t(40 + i / 3) << 16 | uint32_t(170 - i / 2) << 8 | uint32_t(50 + i / 4);
  pal[250] = 0xFF202020u;  // the flagstick
  pal[251] = 0xFF000000u | flagColour;
  pal[252] = 0xFFF8F0C0u;  // the sun
  ShapeImageSpec s;
  s.type = 123;
  s.width = 800;
  s.height = 600;
  s.packMethod = 0x10;
  constexpr int kHorizon = 330;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      uint8_t v;
      const int sx = x - 620, sy = y - 110;
      // Tested before the sky, because the sun's disc lies wholly above the horizon and would
      // otherwise be painted over by the gradient.
      if (sx * sx + sy * sy < 40 * 40) {
        v = 252;
      } else if (y < kHorizon) {
        v = uint8_t(y * 127 / kHorizon);
      } else {
        // Depth runs from 0 at the horizon to 99 on the bottom row. The stripes slant, shifting
        // three columns with each row.
        const int depth = (y - kHorizon) * 100 / (s.height - kHorizon);
        const int stripe = ((x + (y - kHorizon) * 3) / 90) & 1;
        // The index stays between 129 and 240, inside the grass entries. Changing the depth range
        // or the stripe's 12 must keep it below 248.
        v = uint8_t(128 + 100 - depth + stripe * 12);
      }
      // The stick and flag come last so they replace the sky or grass chosen above; the stick
      // crosses the horizon.
      if (x >= 398 && x < 401 && y >= 250 && y < 345) v = 250;
      if (x >= 401 && x < 441 && y >= 250 && y < 275) v = 251;
      s.pixels.push_back(v);
    }
  return BrushFile(s, ClutChunk(42, pal));
}

}  // namespace

std::vector<ArtFile> SampleArtFiles() {
  const std::vector<uint8_t> pal = ClutChunk(42, SamplePalette());
  ShapeImageSpec transparent = SampleFrame8(6, 5, 1);
  transparent.flags = 0x4000;
  ShapeImageSpec packed = SampleFrame8(16, 8, 40);
  packed.packMethod = 0x10;
  ShapeImageSpec deep;
  deep.type = 125;
  deep.width = deep.height = 2;
  // Pixels go in lowest byte first, so 0xFF102030 is stored as 30 20 10 FF.
  for (uint32_t v : {0xFF102030u, 0x80405060u, 0x00000000u, 0xFFFFFFFFu})
    for (int i = 0; i < 4; ++i) deep.pixels.push_back(uint8_t(v >> (8 * i)));
  // This frame chains its own two-byte palette, so it can sit in a file that is given none.
  ShapeImageSpec own = SampleFrame8(3, 3, 7);
  own.clut = ClutChunk(41, SamplePalette());

  std::vector<ArtFile> files;
  files.push_back({"sample.fsh", FramesFile(ShapeLayout::kPaired, {transparent, packed, deep}, pal)});
  files.push_back({"lead.fsh", FramesFile(ShapeLayout::kLeadingChunk, {packed, transparent}, pal)});
  files.push_back({"plain.fsh", FramesFile(ShapeLayout::kImagesOnly, {deep, own}, {})});
  // Packs the finished sample.fsh as a whole, so that file must stay first in the list.
  files.push_back({"packfile.fsh", PackData(0x10, files[0].bytes)});
  files.push_back({"button.fsh", BrushFile(transparent, pal)});
  files.push_back({"buttonpk.fsh", BrushFile(packed, pal)});
  files.push_back({"load.fsh", LoadingPicture(0xE02020)});
  files.push_back({"kcload.fsh", LoadingPicture(0x2040E0)});

  files.push_back({"amask.bmp", AlphaMaskBmp()});
  files.push_back({"portrait.bmp", WriteBmp(Picture(24, 40))});
  files.push_back({"portrait16.bmp", WriteBmp(Picture(16, 40))});
  files.push_back({"portraitos2.bmp", WriteBmp(Picture(24, 12))});
  BmpSpec top = Picture(24, 40);
  top.topDown = true;
  files.push_back({"portraittop.bmp", WriteBmp(top)});
  BmpSpec alpha = Picture(32, 108);
  alpha.bitFields = true;
  alpha.redMask = 0xFF0000, alpha.greenMask = 0xFF00, alpha.blueMask = 0xFF, alpha.alphaMask = 0xFF000000;
  files.push_back({"portrait32.bmp", WriteBmp(alpha)});
  BmpSpec runs;
  runs.width = 21;
  runs.height = 15;
  runs.bits = 8;
  runs.rle = true;
  runs.palette = SamplePalette();
  // The first ten columns of a row repeat one value and the rest change at each step, so each row
  // holds both a run and a stretch without repeats.
  for (int y = 0; y < runs.height; ++y)
    for (int x = 0; x < runs.width; ++x) runs.pixels.push_back(x < 10 ? uint32_t(y) : uint32_t((x * 7 + y) % 200));
  files.push_back({"portrait8.bmp", WriteBmp(runs)});
  // The reference is not const, so the bytes can be moved out instead of copied.
  for (BmpSample &b : BmpSampleSet()) files.push_back({b.name, std::move(b.bytes)});
  return files;
}


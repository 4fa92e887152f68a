/*
 * Works out 256 red, green, blue triples during compilation and hands out a pointer to that one
 * constant table, so callers neither free it nor wait for a set-up call.
 */
#include "app/startup_palette.h"

// The start-up palette: the 16 VGA text colours, a 6 x 6 x 6 colour cube
// and a grey ramp.
namespace {
struct PaletteBuilder {
  uint8_t rgb[768] = {};
  constexpr PaletteBuilder() {
    const uint8_t vga[16][3] = {{0, 0, 0},          {0, 0, 0xA8},       {0, 0xA8, 0},
                                {0, 0xA8, 0xA8},    {0xA8, 0, 0},       {0xA8, 0, 0xA8},
                                {0xA8, 0x54, 0},    {0xA8, 0xA8, 0xA8}, {0x54, 0x54, 0x54},
                                {0x54, 0x54, 0xFC}, {0x54, 0xFC, 0x54}, {0x54, 0xFC, 0xFC},
                                {0xFC, 0x54, 0x54}, {0xFC, 0x54, 0xFC}, {0xFC, 0xFC, 0x54},
                                {0xFC, 0xFC, 0xFC}};
    int i = 0;
    for (; i < 16; ++i)
      for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = vga[i][c];
    // i runs on from 16, so the cube takes entries 16 to 231, blue changing fastest.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b, ++i) {
          rgb[i * 3] = static_cast<uint8_t>(r * 51);
          rgb[i * 3 + 1] = static_cast<uint8_t>(g * 51);
          rgb[i * 3 + 2] = static_cast<uint8_t>(b * 51);
        }
    for (int k = 0; i < 256; ++i, ++k) {
      // The last 24 entries give k from 0 to 23, and dividing by 23 ends the ramp at exactly 255.
      const uint8_t v = static_cast<uint8_t>(k * 255 / 23);
      rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = v;
    }
  }
};
constexpr PaletteBuilder kBuilt;
}  // namespace

const uint8_t *StartupPalette() { return kBuilt.rgb; }

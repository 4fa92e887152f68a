// Font files (".ffn"): glyph records and one glyph image of coverage levels.
#pragma once

#include <cstdint>
#include <vector>

struct FfnGlyph {
  uint16_t code = 0;
  int width = 0, height = 0;
  int xoffset = 0;   // glyph box from the pen
  int yoffset = 0;   // glyph box below the pen (the top of the line)
  int advance = 0;
  std::vector<uint8_t> levels;  // width x height coverage levels 0..15 (0/1 for a 1-bit image)
};

struct FfnSpec {
  int ascent = 0, descent = 0;
  int xorigin = 0, yorigin = 0;
  uint32_t flags = 0;
  bool oneBit = false;     // a 1-bit image (shape type 121) instead of 4-bit (122)
  int imageWidth = 1024;   // glyphs are packed into rows this wide
  std::vector<FfnGlyph> glyphs;  // sorted by code
};

// The file image; glyphs start at even image x so each begins on a whole byte.
std::vector<uint8_t> WriteFfn(const FfnSpec &spec);

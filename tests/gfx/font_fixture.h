// Shared pieces of the font tests: the recording error hook, solid block
// glyphs for fonts made by the data tool's font writer, and pixel reads.
#pragma once

#include "../support/report_hook.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "art/ffn_writer.h"
#include "gfx/cora/window.h"

namespace font_test {

using testsupport::gReports;
inline constexpr auto RecordHook = testsupport::RecordReport;

// A solid w x h glyph at one coverage level (1 for 1-bit images).
inline FfnGlyph Block(uint16_t code, int w, int h, int advance, int yoffset = 0, uint8_t level = 15) {
  FfnGlyph g;
  g.code = code;
  g.width = w;
  g.height = h;
  g.advance = advance;
  g.yoffset = yoffset;
  g.levels.assign(size_t(w * h), level);
  return g;
}

// Space (advance 5) and the capitals as 4 x 6 blocks y below the pen, advance 6.
inline FfnSpec BlockCapitals(int ascent, int descent, int y, bool oneBit = false) {
  FfnSpec s;
  s.ascent = ascent;
  s.descent = descent;
  s.oneBit = oneBit;
  s.glyphs.push_back(Block(32, 0, 0, 5));
  for (uint16_t c = 'A'; c <= 'Z'; ++c) s.glyphs.push_back(Block(c, 4, 6, 6, y, oneBit ? 1 : 15));
  return s;
}

// The stored value of one pixel (any storage depth of 8 bits or more).
inline uint32_t PixelAt(const WINDOW *w, int x, int y) {
  const int bytes = w->storagedepth / 8;
  uint32_t v = 0;
  std::memcpy(&v, w->pixels + w->pitch * y + x * bytes, size_t(bytes));
  return v;
}

}  // namespace font_test

// The tile atlas of a hole: every composite tile of the hole's ground, every
// shadow tile and every level terrain texture, composed, lent a texture by
// the texture manager, drawn as quads through the renderer module and read
// back into one picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render_hole {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;  // 5-6-5, rows top to bottom
};

struct AtlasCounts {
  int composites = 0, shadows = 0, levels = 0;
};

// Needs the renderer module started, the texture manager set up and the
// hole bound (LockHoleRenderData). Draws through the module's hidden window
// page by page. False with a message when a texture could not be had.
bool DrawTileAtlas(Picture &out, AtlasCounts &counts, std::string &error);

}  // namespace render_hole

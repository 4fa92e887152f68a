// A view of the bound hole from its first tee, turned to a heading, drawn
// through the hardware scene into a picture and its depth image.
#pragma once

#include <cstdint>
#include <string>

#include "tile_atlas.h"

namespace render_hole {

// Needs the renderer module started at the picture's size (gScreenWidth x
// gScreenHeight), the texture manager set up, the hole bound and the scene
// buffers allocated. depth may be null.
bool DrawHoleView(uint32_t heading, Picture &out, Picture *depth, std::string &error);

// The focus point of a tee (0-3) of the loaded hole; false when it has none.
bool TeePoint(int tee, float &x, float &y);

}  // namespace render_hole

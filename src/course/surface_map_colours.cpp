/*
 * Fills two colour tables indexed by surface byte, whose high four bits pick the texture slot and
 * low four the shade.
 */
#include "course/surface_map_colours.h"

#include "course/holes/hole_inf.h"

uint32_t gSurfaceMapColours[kSurfaceMapColourCount] = {};
uint32_t gSurfaceDropColours[kSurfaceMapColourCount] = {};

namespace {

uint32_t DropHighlight(uint32_t colour) {
  const uint32_t r = colour >> 11 & 0x1F, g = colour >> 5 & 0x3F, b = colour & 0x1F;
  // Averages each channel with its maximum, rounding up: red 0 becomes 16, red 31 stays 31.
  return ((r + 0x1F + 1) / 2) << 11 | ((g + 0x3F + 1) / 2) << 5 | (b + 0x1F + 1) / 2;
}

}  // namespace

void FillSurfaceMapColours() {
  for (int byte = 0; byte < kSurfaceMapColourCount; ++byte) {
    const int code = byte >> 4, shade = byte & 15;
    const TerrainTextureSlot &slot = gHoleSettings.slots[code];
    gSurfaceMapColours[byte] = code != 0 && slot.image != nullptr ? slot.colour16[shade] : 0u;
    gSurfaceDropColours[byte] = DropHighlight(gSurfaceMapColours[byte] & 0xFFFF);
  }
}

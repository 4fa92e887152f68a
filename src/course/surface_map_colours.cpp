#include "course/surface_map_colours.h"

#include "course/holes/hole_inf.h"

uint32_t gSurfaceMapColours[kSurfaceMapColourCount] = {};

void FillSurfaceMapColours() {
  for (int byte = 0; byte < kSurfaceMapColourCount; ++byte) {
    const int code = byte >> 4, shade = byte & 15;
    const TerrainTextureSlot &slot = gHoleSettings.slots[code];
    gSurfaceMapColours[byte] = code != 0 && slot.image != nullptr ? slot.colour16[shade] : 0u;
  }
}

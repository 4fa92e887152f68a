// The spectator gallery around a green: after each hole load the gallery
// objects (ids 16-31, whose images the hole description loaded) are
// scattered over rough, heavy rough, cart path and out-of-bounds cells near
// the green, away from the green's edge, water, sand and other objects.
// How many appear depends on the game mode.
#pragma once

#include <cstdint>

#include "course/terrain.h"

struct GalleryParams {
  uint8_t allowed[4];
  uint8_t avoided[6];
  int32_t nearCodes;  // codes of avoided the near check uses
  int32_t nearRadius;
  int32_t greenRadius;
  float referenceHeight;
  int32_t maxPerKind;
  int32_t spread;
};

void PlaceObjectsOnLies(int32_t gameMode);
bool CellAllowsGallery(int32_t column, int32_t row, int32_t cellIndex, const GalleryParams &params);
bool GalleryKindNearby(int32_t column, int32_t row, uint8_t objectId);
void GrowCellBox(CellBox &box, int32_t n, bool growTop, bool growBottom);

/*
 * Lets shut-down code free two globals without including their headers.
 */
#include "hud/hud_seams.h"

#include "hud/green/green_grid.h"
#include "hud/map/hole_map_image.h"

void DestroyHoleMapImage() { gHoleMapImage.FreeAll(); }
void ReleaseGreenGrid() { gGreenGrid.Release(); }

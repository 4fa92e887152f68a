#include "hud/hud_seams.h"

#include "hud/green/green_grid.h"
#include "sys/pending.h"

void DestroyHoleMapImage() { NotBuiltYet("DestroyHoleMapImage"); }
void ReleaseGreenGrid() { gGreenGrid.Release(); }

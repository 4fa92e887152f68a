#include "hud/hud_seams.h"

#include "sys/pending.h"

void DestroyHoleMapImage() { NotBuiltYet("DestroyHoleMapImage"); }
void ReleaseGreenGrid() { NotBuiltYet("ReleaseGreenGrid"); }

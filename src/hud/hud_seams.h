// What the shut-down asks of the in-game interface that is not built yet:
// the global hole-map image and green grid are destroyed (their storage is
// static). Each call records its name in the not-built log (sys/pending.h).
#pragma once

void DestroyHoleMapImage();
void ReleaseGreenGrid();

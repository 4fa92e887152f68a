// What the shut-down asks of the in-game interface: the global hole-map
// image and green grid let go of what they hold (their storage is static).
// The hole map is not built yet: its call records its name in the
// not-built log (sys/pending.h).
#pragma once

void DestroyHoleMapImage();
void ReleaseGreenGrid();

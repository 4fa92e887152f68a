// Calls of the drawing layer into parts built later: the textured
// four-corner draw. It does no work and says so through the not-built log.
#include "gfx/jw/jw_graphics.h"
#include "sys/pending.h"

int TEXPOLY_drawquad(const SHAPE *, const int32_t *) {
  NotBuiltYet("TEXPOLY_drawquad");
  return 0;
}

/*
 * Both calls ignore their arguments, log their names and return fixed answers, 1 and null.
 */
#include "gfx/movie_seams.h"

#include "sys/pending.h"

int32_t PlayMovie(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char *) {
  NotBuiltYet("PlayMovie");
  return 1;
}

uint16_t *UnpackDctChunk(const uint8_t *, size_t) {
  NotBuiltYet("UnpackDctChunk");
  return nullptr;
}

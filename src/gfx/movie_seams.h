// The movie player and the picture decoder, as the start-up and the menus'
// pictures call them. They are being built apart; until they arrive the
// calls record their names in the not-built log (sys/pending.h) and answer
// "nothing played" / "no picture".
#pragma once

#include <cstddef>
#include <cstdint>

// Plays a movie file: 0 when it played to its end (or was stopped), 1 when
// the name is not a movie, -1 for a ".uv" name.
int32_t PlayMovie(int32_t mode, int32_t x, int32_t y, int32_t unused1, int32_t unused2, int32_t width,
                  int32_t height, int32_t switchMode, int32_t restore, const char *path);
// Decodes a ".dct" picture (the whole file, size bytes) into a new block of
// width x height 16-bit pixels (freed with JW_MemFreePtr); null when it is
// not one.
uint16_t *UnpackDctChunk(const uint8_t *data, size_t size);

// Distances shown to the player are taken to the nearest multiple of 5: a
// yardage of 143 reads 145, 142 reads 140. Values ending in 3 or 8 go up,
// 1, 2, 6 and 7 down.
#pragma once

#include <cstdint>

constexpr int32_t RoundToNearest5(int32_t value) {
  if (value < 0) return -RoundToNearest5(-value);
  constexpr int32_t kCorrection[10] = {0, -1, -2, 2, 1, 0, -1, -2, 2, 1};
  return value + kCorrection[value % 10];
}

// How the file layer turns system error numbers into porting-layer codes.
#pragma once

#include <cstdint>

// The system error numbers of the platform layer's file calls -> codes:
// not found 7, bad handle 4, no memory 2, no volume 8, disk full 10,
// already exists 11, anything else 1.
inline int16_t JWF_MapSystem(uint32_t system) {
  switch (system) {
    case 0: return 0;
    case 2: case 3: return 7;
    case 6: return 4;
    case 8: case 14: return 2;
    case 15: case 20: case 53: case 55: return 8;
    case 39: case 112: return 10;
    case 52: case 80: case 183: return 11;
    case 157: return 3;
    default: return 1;
  }
}

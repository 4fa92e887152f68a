// The palette the display starts with, before any picture brings its own.
#pragma once

#include <cstdint>

// The built-in start-up palette: 256 entries of red, green, blue.
const uint8_t *StartupPalette();

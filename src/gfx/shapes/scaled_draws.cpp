#include "gfx/shapes/scaled_draws.h"

GFX_scaleddraws GFX_scaled = {};

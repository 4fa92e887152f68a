/*
 * Defines the one shared table; the entries are positional, so they must follow the struct's field
 * order.
 */
#include "gfx/shapes/scaled_draws.h"

#include "gfx/raster/scaled.h"

GFX_scaleddraws GFX_scaled = {SHAPE_blitscaled, SHAPE_drawscaled,  SHAPE_drawstretched,
                              SHAPE_drawquad,   SHAPE_blendfaded, SHAPE_blendfadedcentered};

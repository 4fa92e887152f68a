// A full-screen view placed by its eye and heading, as the view tests make
// them.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/view.h"

// A full-screen view with its eye at `eye`, looking along `heading`.
inline ViewProjection ViewAt(const Vec3 &eye, int32_t heading) {
  ViewProjection v;
  const uint32_t keep = 0;
  v.SetViewport(gScreenRect, &keep, 0, 0);
  v.SetHeading(heading);
  v.PlaceEye(eye.x, eye.y, eye.z);
  return v;
}

// The hole's list of tagged points where the ball left a mark: a divot's
// ball position (tag 0) and a pitch mark's landing point (tag 1). It keeps at
// most 20 distinct points and is cleared when every ball is on the green and
// when a hole starts. Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"

inline constexpr int kPointEventCapacity = 20;

struct PointEvent {
  Vec3 point;
  int32_t tag;
};

class PointEventList {
 public:
  // Adds the point unless the same point with the same tag is held or the
  // list is full; whether it was added.
  bool Add(const Vec3 &point, int32_t tag);
  void Clear() { count = 0; }

  int32_t count = 0;
  PointEvent events[kPointEventCapacity] = {};
};

extern PointEventList gPointEventList;

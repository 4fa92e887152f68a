/*
 * Keeps a fixed-size list of tagged points; a point is a duplicate only when tag and all
 * coordinates match exactly.
 */
#include "course/physics/point_events.h"

PointEventList gPointEventList;

bool PointEventList::Add(const Vec3 &point, int32_t tag) {
  for (int32_t i = 0; i < count; ++i) {
    const PointEvent &e = events[i];
    if (e.tag == tag && e.point.x == point.x && e.point.y == point.y && e.point.z == point.z) return false;
  }
  if (count >= kPointEventCapacity) return false;
  events[count++] = {point, tag};
  return true;
}

// The sample courses: every hole is designed in code from a fixed seed (the
// same bytes on every run) and built with the hole builder. A hole has four
// tees on tee boxes with an aim point each, a fairway that bends on the
// longer holes, a green raised on a gentle plateau with a tilt, its fringe
// and four pins, rough and heavy rough, bunkers, ponds lying below the
// ground around them, a cart path, trees in the rough and out of bounds
// round the edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "course/holes/hole_builder.h"

struct SampleHoleSpec {
  int par;    // 3, 4 or 5
  int yards;  // back tee to the centre of the green
};

struct SampleCourse {
  const char *folder;  // a folder of the built-in course table
  int style;           // 0 range, 1 parkland, 2 seaside
  std::vector<SampleHoleSpec> holes;
};

// The holes' trees are objects TREE_0 .. TREE_5 (ids 32-37), described by
// every hole description.
inline constexpr uint8_t kSampleTreeFirst = 32;
inline constexpr int kSampleTreeKinds = 6;

// The hole of the parkland course whose pond lies five yards and more above
// the lowest ground of the hole (a downhill hole, the pond held by its banks).
inline constexpr int kPerchedPondHole = 14;

// The range and the two 18-hole courses.
const std::vector<SampleCourse> &SampleCourses();

// Hole number (from 1) of a course; the hole's identifier is set from the
// built-in course table.
BuiltHole BuildSampleHole(const SampleCourse &course, int hole);

// The rules every sample hole keeps: pins on the green, tees on tee ground,
// aim points inside the grid, ponds below the ground around them, out of
// bounds round the edge. False with the first broken rule named.
bool CheckSampleHole(const BuiltHole &hole, std::string &problem);

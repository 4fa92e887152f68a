#include "courses/course_gen.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>

#include "course/course_catalogue.h"
#include "course/holes/hole_files.h"

namespace {

// A small deterministic generator (splitmix64), seeded per hole.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [a, b).
  float Range(float a, float b) { return a + (b - a) * static_cast<float>(Next() >> 40) / 16777216.0f; }
  int Int(int a, int b) { return a + static_cast<int>(Next() % static_cast<uint64_t>(b - a + 1)); }
  bool Chance(float p) { return Range(0.0f, 1.0f) < p; }

 private:
  uint64_t s_;
};

// A hash of a cell for the scattered trees (independent of the draw order).
uint32_t CellHash(uint32_t seed, int32_t c, int32_t r) {
  uint32_t h = seed ^ (static_cast<uint32_t>(c) * 0x8DA6B343u) ^ (static_cast<uint32_t>(r) * 0xD8163841u);
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

// How far a pond's banks reach from its edge (in units of its smaller radius
// times the ellipse measure, about yards across the pond's narrow way).
constexpr float kPondBank = 10.0f;

float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

struct P {
  float c, r;  // column, row (grid units)
};

// The hole's centre line: tee to green with its bends.
struct Line {
  std::vector<P> pts;
  std::vector<float> at;  // arc length at each point
  float length = 0.0f;

  void Finish() {
    at.assign(pts.size(), 0.0f);
    for (size_t i = 1; i < pts.size(); ++i)
      at[i] = at[i - 1] + std::hypot(pts[i].c - pts[i - 1].c, pts[i].r - pts[i - 1].r);
    length = at.back();
  }
  // Distance from the line and arc length at the nearest point.
  void Nearest(float c, float r, float &dist, float &s) const {
    dist = 1e9f;
    s = 0.0f;
    for (size_t i = 1; i < pts.size(); ++i) {
      const float ax = pts[i - 1].c, ay = pts[i - 1].r, bx = pts[i].c, by = pts[i].r;
      const float dx = bx - ax, dy = by - ay;
      const float len2 = dx * dx + dy * dy;
      const float t = len2 > 0.0f ? std::clamp(((c - ax) * dx + (r - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
      const float d = std::hypot(c - (ax + t * dx), r - (ay + t * dy));
      if (d < dist) {
        dist = d;
        s = at[i - 1] + t * (at[i] - at[i - 1]);
      }
    }
  }
  P PointAt(float s) const {
    s = std::clamp(s, 0.0f, length);
    for (size_t i = 1; i < pts.size(); ++i) {
      if (s <= at[i] || i + 1 == pts.size()) {
        const float seg = at[i] - at[i - 1];
        const float t = seg > 0.0f ? (s - at[i - 1]) / seg : 0.0f;
        return {pts[i - 1].c + t * (pts[i].c - pts[i - 1].c), pts[i - 1].r + t * (pts[i].r - pts[i - 1].r)};
      }
    }
    return pts.back();
  }
};

struct Ellipse {
  P centre;
  float rc, rr;    // radii along columns and rows
  float wobble;    // edge waviness
  float phase;
  // 1 at the edge, below inside.
  float Q(float c, float r) const {
    const float dc = (c - centre.c) / rc, dr = (r - centre.r) / rr;
    const float raw = std::sqrt(dc * dc + dr * dr);
    if (raw > 4.0f) return raw;  // far off: every caller only asks nearer
    const float a = std::atan2(dr, dc);
    const float k = 1.0f + wobble * std::sin(3.0f * a + phase);
    return raw / k;
  }
};

struct Design {
  int32_t w = 0, d = 0;
  Line line;
  Ellipse green;
  float fairwayStart = 0.0f, fairwayHalf = 14.0f, fwPhase = 0.0f;
  bool hasFairway = true;
  std::vector<Ellipse> greenBunkers, fairwayBunkers, ponds;
  std::vector<P> extraGreens;  // range targets
  std::vector<P> tees;
  float teeHalfC = 4.0f, teeHalfR = 3.5f;
  float pathOffset = 0.0f;  // signed, from the centre line
  // Ground.
  float amp1 = 1.2f, amp2 = 1.6f, fall = 0.0f, duneRise = 0.0f;
  float ph[4] = {};
  float greenRise = 0.9f, tiltR = 0.02f, tiltC = 0.01f;
  // The ground under the tees, the green and the range targets.
  std::vector<float> teeBase, targetBase;
  float greenBase = 0.0f;
  // The pond's level is set by its own banks rather than by the lowest
  // ground of the hole; it lies on a level shelf cut into the hillside at
  // this height, dammed on its downhill side.
  bool perchedPond = false;
  float shelf = 0.0f;
};

float BaseGround(const Design &g, float c, float r) {
  float h = g.amp1 * std::sin(c / 23.0f + g.ph[0]) * std::sin(r / 31.0f + g.ph[1]) +
            g.amp2 * std::sin((c + 0.6f * r) / 57.0f + g.ph[2]) + 0.5f * std::sin((c - r) / 17.0f + g.ph[3]);
  h -= g.fall * r / static_cast<float>(g.d);  // the hole runs downhill (or up, when negative)
  if (g.duneRise > 0.0f) {
    const float edge = std::min(c, static_cast<float>(g.w) - c);
    h += g.duneRise * (1.0f - Smooth(4.0f, 28.0f, edge));
  }
  return h;
}

float FairwayHalf(const Design &g, float s) { return g.fairwayHalf + 3.0f * std::sin(s / 37.0f + g.fwPhase); }

// The surface at a point of the grid (cell c spans c .. c + 1).
uint8_t SurfaceAtPoint(const Design &g, float cc, float rr) {
  if (cc < 3.0f || rr < 3.0f || cc >= static_cast<float>(g.w - 3) || rr >= static_cast<float>(g.d - 3)) return kSurfOB;
  const float gq = g.green.Q(cc, rr);
  if (gq <= 1.0f) return kSurfGreen;
  for (const P &t : g.extraGreens) {
    const float q = std::hypot(cc - t.c, rr - t.r);
    if (q <= 7.0f) return kSurfGreen;
    if (q <= 9.0f) return kSurfFringe;
  }
  if (gq <= 1.0f + 2.5f / std::min(g.green.rc, g.green.rr)) return kSurfFringe;
  for (const P &t : g.tees)
    if (std::fabs(cc - t.c) <= g.teeHalfC && std::fabs(rr - t.r) <= g.teeHalfR) return kSurfTee;
  for (const Ellipse &e : g.greenBunkers)
    if (e.Q(cc, rr) <= 1.0f) return kSurfSand;
  for (const Ellipse &e : g.ponds)
    if (e.Q(cc, rr) <= 1.0f) return kSurfWater;
  for (const Ellipse &e : g.fairwayBunkers)
    if (e.Q(cc, rr) <= 1.0f) return kSurfBunker;
  float dist, s;
  g.line.Nearest(cc, rr, dist, s);
  if (g.pathOffset != 0.0f) {
    // The path runs beside the hole from the tees to the green.
    float pd, ps;
    g.line.Nearest(cc - g.pathOffset, rr, pd, ps);
    if (pd < 1.1f && ps > 2.0f && ps < g.line.length - 4.0f) return kSurfCartpath;
  }
  const float half = FairwayHalf(g, s);
  if (g.hasFairway && s >= g.fairwayStart && s <= g.line.length && dist <= half) return kSurfFairway;
  if (dist <= half + 9.0f || gq <= 2.0f) return kSurfRough;
  return kSurfHeavyRough;
}

uint8_t SurfaceAt(const Design &g, int32_t c, int32_t r) {
  return SurfaceAtPoint(g, static_cast<float>(c) + 0.5f, static_cast<float>(r) + 0.5f);
}

// Cells whose ground changes inside them get a patch: the two surfaces that
// cover most of the cell besides its own, each with its coverage mask.
void AddSurfacePatches(const Design &g, const std::vector<uint8_t> &surf, HoleBuilder &b) {
  for (int32_t r = 3; r < g.d - 3; ++r)
    for (int32_t c = 3; c < g.w - 3; ++c) {
      const uint8_t own = surf[static_cast<size_t>(r) * g.w + c];
      bool edge = false;
      for (int32_t dr = -1; dr <= 1 && !edge; ++dr)
        for (int32_t dc = -1; dc <= 1 && !edge; ++dc) edge = surf[static_cast<size_t>(r + dr) * g.w + (c + dc)] != own;
      if (!edge) continue;
      uint8_t sub[256];
      int count[16] = {};
      for (int k = 0; k < 256; ++k) {
        sub[k] = SurfaceAtPoint(g, c + (k % 16 + 0.5f) / 16.0f, r + (k / 16 + 0.5f) / 16.0f);
        if (sub[k] != own) ++count[sub[k] >> 4];
      }
      int first = 0, second = 0;
      for (int code = 1; code < 16; ++code) {
        if (count[code] > count[first]) {
          second = first;
          first = code;
        } else if (count[code] > count[second]) {
          second = code;
        }
      }
      if (count[first] == 0) continue;
      bool cover1[256], cover2[256];
      for (int k = 0; k < 256; ++k) {
        cover1[k] = sub[k] >> 4 == first;
        cover2[k] = second != 0 && sub[k] >> 4 == second;
      }
      if (second != 0 && count[second] > 0)
        b.Patch(c, r, static_cast<uint8_t>(first), EncodeRunMask(cover1), static_cast<uint8_t>(second), EncodeRunMask(cover2));
      else
        b.Patch(c, r, static_cast<uint8_t>(first), EncodeRunMask(cover1));
    }
}

// Every tree casts a round shadow a little behind it: cells the shadow
// covers whole are in shadow, cells it reaches get its mask.
void AddTreeShadows(const BuiltHole &h, HoleBuilder &b) {
  constexpr float kRadius = 1.8f, kShift = 0.8f;
  for (int32_t r = 0; r < h.depth; ++r)
    for (int32_t c = 0; c < h.width; ++c) {
      const uint8_t object = h.cells[static_cast<size_t>(r) * h.width + c].object;
      if (object < kSampleTreeFirst || object >= kSampleTreeFirst + kSampleTreeKinds) continue;
      const float sc = c + 0.5f + kShift, sr = r + 0.5f + kShift;
      for (int32_t y = r - 1; y <= r + 3; ++y)
        for (int32_t x = c - 1; x <= c + 3; ++x) {
          if (x < 0 || y < 0 || x >= h.width || y >= h.depth) continue;
          bool covered[256];
          int n = 0;
          for (int k = 0; k < 256; ++k) {
            const float px = x + (k % 16 + 0.5f) / 16.0f, py = y + (k / 16 + 0.5f) / 16.0f;
            covered[k] = std::hypot(px - sc, py - sr) <= kRadius;
            n += covered[k];
          }
          if (n == 256) b.Shadow(x, y, {});
          else if (n > 0) b.Shadow(x, y, EncodeRunMask(covered));
        }
    }
}

float GroundAt(const Design &g, float c, float r) {
  float h = BaseGround(g, c, r);
  // The perched pond's shelf reaches past its banks, so the banks rise from
  // the water to the shelf alone and the water lies open to the view down
  // the hill.
  if (g.perchedPond)
    for (const Ellipse &e : g.ponds) {
      const float banks = 1.0f + kPondBank / std::min(e.rc, e.rr) + 0.1f;
      const float k = 1.0f - Smooth(banks, banks + 1.2f, e.Q(c, r));
      h = h + (g.shelf - h) * k;
    }
  // Tee boxes: flat, a little raised.
  for (size_t i = 0; i < g.tees.size(); ++i) {
    const P &t = g.tees[i];
    const float top = g.teeBase[i] + 0.4f;
    const float out = std::max(std::fabs(c - t.c) - g.teeHalfC, std::fabs(r - t.r) - g.teeHalfR);
    const float k = 1.0f - Smooth(0.5f, 3.5f, out);
    h = h + (top - h) * k;
  }
  // The green's plateau, tilted from back to front.
  const float gq = g.green.Q(c, r);
  const float plateau = g.greenBase + g.greenRise +
                        g.tiltR * (r - g.green.centre.r) + g.tiltC * (c - g.green.centre.c);
  const float k = 1.0f - Smooth(1.18f, 1.75f, gq);
  h = h + (plateau - h) * k;
  for (size_t i = 0; i < g.extraGreens.size(); ++i) {
    const P &t = g.extraGreens[i];
    const float top = g.targetBase[i] + 0.3f;
    const float kk = 1.0f - Smooth(9.0f, 13.0f, std::hypot(c - t.c, r - t.r));
    h = h + (top - h) * kk;
  }
  // Bunkers are dug in.
  for (const auto *list : {&g.greenBunkers, &g.fairwayBunkers})
    for (const Ellipse &e : *list) {
      const float q = e.Q(c, r);
      if (q < 1.15f) h -= 0.9f * (1.0f - Smooth(0.2f, 1.15f, q));
    }
  return h;
}

// Ponds lie flat below the lowest ground of the hole, in a basin whose
// banks fall towards them; tee boxes and greens keep their shape.
void SinkPonds(const Design &g, BuiltHole &hole) {
  if (g.ponds.empty()) return;
  const int32_t w = g.w, d = g.d;
  auto wetCell = [&](int32_t c, int32_t r) {
    return c >= 0 && r >= 0 && c < w && r < d && (hole.cells[static_cast<size_t>(r) * w + c].surface & 0xF0) == kSurfWater;
  };
  // A vertex is wet when one of the four cells it touches is.
  auto wetVertex = [&](int32_t c, int32_t r) {
    return wetCell(c, r) || wetCell(c - 1, r) || wetCell(c, r - 1) || wetCell(c - 1, r - 1);
  };
  // A dry cell whose every corner touches water would lie level with it.
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t r = 0; r < d; ++r)
      for (int32_t c = 0; c < w; ++c) {
        uint8_t &surface = hole.cells[static_cast<size_t>(r) * w + c].surface;
        const uint8_t code = surface & 0xF0;
        if (code == kSurfWater || code == kSurfTee || code == kSurfGreen || code == kSurfFringe) continue;
        if (wetVertex(c, r) && wetVertex(c + 1, r) && wetVertex(c, r + 1) && wetVertex(c + 1, r + 1)) {
          surface = kSurfWater;
          hole.cells[static_cast<size_t>(r) * w + c].object = 0;
        }
      }
  // Cells from a vertex to the nearest pond's edge (0 or less inside).
  auto edgeOf = [&](int32_t c, int32_t r) {
    float edge = 1e9f;
    for (const Ellipse &e : g.ponds)
      edge = std::min(edge, (e.Q(static_cast<float>(c), static_cast<float>(r)) - 1.0f) * std::min(e.rc, e.rr));
    return edge;
  };
  auto keepsItsGround = [&](int32_t c, int32_t r) {
    const uint8_t here = hole.cells[static_cast<size_t>(r) * w + c].surface & 0xF0;
    return here == kSurfTee || here == kSurfGreen || here == kSurfFringe;
  };
  int32_t lowest = INT32_MAX;
  for (int32_t r = 0; r < d; ++r)
    for (int32_t c = 0; c < w; ++c)
      if (!wetVertex(c, r) && (!g.perchedPond || edgeOf(c, r) < kPondBank))
        lowest = std::min(lowest, hole.heights[static_cast<size_t>(r) * w + c]);
  const float level = static_cast<float>(lowest) / 65536.0f - 0.8f;
  const int32_t levelFixed = static_cast<int32_t>(std::lround(level * 65536.0f));
  for (int32_t r = 0; r < d; ++r)
    for (int32_t c = 0; c < w; ++c) {
      int32_t &v = hole.heights[static_cast<size_t>(r) * w + c];
      if (wetVertex(c, r)) {
        v = levelFixed;
        continue;
      }
      if (keepsItsGround(c, r)) continue;
      const float edge = edgeOf(c, r);
      if (edge >= kPondBank) continue;
      const float h = static_cast<float>(v) / 65536.0f;
      const float bank = level + 0.5f;
      const float k = Smooth(0.0f, kPondBank, std::max(edge, 0.0f));
      v = static_cast<int32_t>(std::lround((bank + (h - bank) * k) * 65536.0f));
    }
}

Design DesignHole(const SampleCourse &course, int hole, const SampleHoleSpec &spec, Rng &rng) {
  Design g;
  const bool range = course.style == 0;
  const bool seaside = course.style == 2;
  const float L = static_cast<float>(spec.yards);
  g.w = spec.par == 3 ? 150 : 200;
  if (range && hole == 1) g.w = 220;
  g.d = static_cast<int32_t>(L) + 70;
  // The range plays toward row 0: its ball cart drives across the rows
  // between the tees and the far end, which must lie nearer row 0.
  const float dir = range && hole == 1 ? -1.0f : 1.0f;
  const float teeRow = dir > 0.0f ? 26.0f : static_cast<float>(g.d) - 26.0f;
  for (float &p : g.ph) p = rng.Range(0.0f, 6.2831853f);
  g.amp1 = range ? 0.3f : (seaside ? 0.8f : 1.1f);
  g.amp2 = range ? 0.4f : (seaside ? 0.9f : 1.4f);
  g.fall = range ? 0.0f : rng.Range(-2.0f, 2.5f);
  g.duneRise = seaside ? 3.5f : 0.0f;
  g.fwPhase = rng.Range(0.0f, 6.28f);
  const float mid = static_cast<float>(g.w) / 2.0f;

  // The centre line: straight for a par 3, one bend for a par 4, two for a par 5.
  const float side = rng.Chance(0.5f) ? 1.0f : -1.0f;
  if (range && hole == 1) {
    g.line.pts = {{mid, teeRow}, {mid, teeRow + dir * L}};
  } else if (spec.par == 3) {
    const float off = rng.Range(-12.0f, 12.0f);
    g.line.pts = {{mid - off / 2, teeRow}, {mid + off / 2, teeRow + L}};
  } else if (spec.par == 4) {
    const float dog = rng.Range(30.0f, 52.0f);
    const float at = rng.Range(0.52f, 0.64f);
    g.line.pts = {{mid - side * dog * 0.45f, teeRow}, {mid - side * dog * 0.45f, teeRow + at * L},
                  {mid + side * dog * 0.55f, teeRow + L}};
  } else {
    const float dog1 = rng.Range(24.0f, 40.0f), dog2 = rng.Range(20.0f, 36.0f);
    g.line.pts = {{mid - side * dog1 * 0.5f, teeRow},
                  {mid - side * dog1 * 0.5f, teeRow + 0.42f * L},
                  {mid + side * dog1 * 0.5f, teeRow + 0.72f * L},
                  {mid + side * (dog1 * 0.5f - dog2 * 0.6f), teeRow + L}};
  }
  for (P &p : g.line.pts) p.c = std::clamp(p.c, 40.0f, static_cast<float>(g.w) - 40.0f);
  g.line.Finish();

  const P gc = g.line.pts.back();
  const float gsize = range ? (hole == 1 ? 10.0f : 11.0f) : (spec.par == 3 ? rng.Range(12.0f, 15.0f) : rng.Range(13.0f, 17.0f));
  g.green = {gc, gsize * rng.Range(0.85f, 1.05f), gsize * rng.Range(1.0f, 1.2f), rng.Range(0.04f, 0.1f),
             rng.Range(0.0f, 6.28f)};
  if (range && hole == 1) {
    // The driving range: one wide fairway, target greens along it and the
    // last target at the far end.
    g.fairwayStart = 18.0f;
    g.fairwayHalf = 75.0f;
    const float targets[3] = {100.0f, 150.0f, 200.0f};
    for (int k = 0; k < 3; ++k) g.extraGreens.push_back({mid + (k % 2 ? 30.0f : -28.0f), teeRow + dir * targets[k]});
  } else {
    g.hasFairway = spec.par > 3 || L > 120.0f;
    g.fairwayStart = spec.par == 3 ? L - 40.0f : std::min(L * 0.28f, 110.0f);
    g.fairwayHalf = spec.par == 5 ? 15.0f : (spec.par == 4 ? 14.0f : 9.0f);
  }
  g.greenRise = range ? 0.3f : rng.Range(0.6f, 1.3f);
  g.tiltR = dir * rng.Range(0.012f, 0.028f);  // back higher than front
  g.tiltC = rng.Range(-0.012f, 0.012f);

  // Tees: back, middle, forward and front, along the centre line.
  const float spacing = L < 100.0f ? 5.0f : (spec.par == 3 ? 9.0f : 14.0f);
  if (range && hole == 1) {
    g.teeHalfC = 9.0f;
    g.teeHalfR = 4.0f;
    for (int k = 0; k < 4; ++k) g.tees.push_back({mid - 45.0f + 30.0f * k, teeRow});
  } else {
    for (int k = 0; k < 4; ++k) g.tees.push_back(g.line.PointAt(spacing * k));
  }

  // Bunkers round the green: one or two in front corners, sometimes behind.
  const int gb = range ? (hole == 2 ? 2 : 1) : rng.Int(1, 3);
  for (int k = 0; k < gb; ++k) {
    const float ang = (k == 0 ? -0.6f : (k == 1 ? 0.7f : 3.1f)) + rng.Range(-0.3f, 0.3f);
    const float dist = 1.0f + 0.65f + rng.Range(0.0f, 0.15f);
    const P at{gc.c + std::sin(ang) * g.green.rc * dist * (k % 2 ? 1.0f : -1.0f) * side,
               gc.r - dir * std::cos(ang) * g.green.rr * dist};
    g.greenBunkers.push_back({at, rng.Range(4.0f, 6.5f), rng.Range(3.0f, 4.5f), 0.12f, rng.Range(0.0f, 6.28f)});
  }
  if (!range && spec.par > 3) {
    // Fairway bunkers at the corner of the bend, on its inside.
    const P corner = g.line.pts[1];
    const float cs = g.line.at[1];
    const int fb = rng.Int(1, 2);
    for (int k = 0; k < fb; ++k) {
      const P on = g.line.PointAt(cs - 10.0f + 22.0f * k);
      const float inside = corner.c < g.line.pts[2].c ? 1.0f : -1.0f;
      g.fairwayBunkers.push_back({{on.c + inside * (FairwayHalf(g, cs) + rng.Range(1.0f, 4.0f)), on.r},
                                  rng.Range(4.0f, 6.0f), rng.Range(6.0f, 9.0f), 0.1f, rng.Range(0.0f, 6.28f)});
    }
  }
  // Water: in front of some short holes, beside the landing area of others.
  const float waterChance = range ? 0.0f : (seaside ? 0.55f : 0.3f);
  if (rng.Chance(waterChance)) {
    if (spec.par == 3) {
      const P at = g.line.PointAt(L * 0.55f);
      g.ponds.push_back({at, rng.Range(18.0f, 26.0f), std::min(L * 0.16f, 22.0f), 0.08f, rng.Range(0.0f, 6.28f)});
    } else {
      const float s = L * rng.Range(0.45f, 0.7f);
      const P on = g.line.PointAt(s);
      const float away = -side;  // the bend's outside
      const float rc = rng.Range(10.0f, 16.0f);
      g.ponds.push_back({{on.c + away * (FairwayHalf(g, s) + rc + 9.0f), on.r}, rc, rng.Range(16.0f, 28.0f), 0.1f,
                         rng.Range(0.0f, 6.28f)});
    }
  }
  // One hole of the parkland course runs well downhill with a pond across
  // its fairway in reach from the tee: the pond's level is set by its own
  // banks, high above the hole's lowest ground. Its shelf lies level with
  // the ground past the front tee, so the water is in sight from the tees.
  if (course.style == 1 && hole == kPerchedPondHole) {
    g.perchedPond = true;
    g.fall = 14.0f;
    g.ponds = {{g.line.PointAt(L * 0.2f), 26.0f, 14.0f, 0.08f, 1.0f}};
    const P shelfAt = g.line.PointAt(L * 0.1f);
    g.shelf = BaseGround(g, shelfAt.c, shelfAt.r);
  }
  // The cart path runs on the side away from the water.
  g.pathOffset = range && hole == 1 ? 0.0f : side * (g.fairwayHalf + 16.0f);
  if (!g.ponds.empty() && spec.par == 3) g.pathOffset = 0.0f;
  for (const P &t : g.tees) g.teeBase.push_back(BaseGround(g, t.c, t.r));
  for (const P &t : g.extraGreens) g.targetBase.push_back(BaseGround(g, t.c, t.r));
  g.greenBase = BaseGround(g, g.green.centre.c, g.green.centre.r);
  return g;
}

}  // namespace

const std::vector<SampleCourse> &SampleCourses() {
  static const std::vector<SampleCourse> courses = {
      {"RANGE", 0, {{3, 260}, {3, 75}, {3, 32}}},
      {"HARROW",
       1,
       {{4, 392}, {4, 417}, {3, 168}, {5, 521}, {4, 364}, {4, 438}, {3, 194}, {4, 401}, {5, 548},
        {4, 426}, {3, 152}, {4, 385}, {5, 503}, {4, 447}, {4, 371}, {3, 207}, {4, 409}, {5, 532}}},
      {"SALTMARSH",
       2,
       {{5, 512}, {4, 376}, {4, 423}, {3, 183}, {4, 398}, {5, 539}, {4, 355}, {3, 141}, {4, 442},
        {4, 408}, {5, 527}, {3, 176}, {4, 389}, {4, 431}, {3, 201}, {5, 556}, {4, 362}, {4, 414}}},
  };
  return courses;
}

BuiltHole BuildSampleHole(const SampleCourse &course, int hole) {
  const SampleHoleSpec &spec = course.holes[static_cast<size_t>(hole - 1)];
  Rng rng(0x51A7E5EEDull * static_cast<uint64_t>(course.style + 1) + static_cast<uint64_t>(hole) * 7919u);
  const Design g = DesignHole(course, hole, spec, rng);

  HoleBuilder b(g.w, g.d);
  std::vector<uint8_t> surf(static_cast<size_t>(g.w) * g.d);
  for (int32_t r = 0; r < g.d; ++r)
    for (int32_t c = 0; c < g.w; ++c) {
      surf[static_cast<size_t>(r) * g.w + c] = SurfaceAt(g, c, r);
      b.Surface(c, r, surf[static_cast<size_t>(r) * g.w + c]);
    }
  // Vertex heights: the grid point (c, r) is the corner shared by four cells.
  for (int32_t r = 0; r < g.d; ++r)
    for (int32_t c = 0; c < g.w; ++c) b.Height(c, r, GroundAt(g, static_cast<float>(c), static_cast<float>(r)));

  // Trees: one chance per 6 x 6 block, in the heavy rough and the outer rough.
  const uint32_t seed = static_cast<uint32_t>(course.style * 1000 + hole);
  for (int32_t br = 0; br < g.d; br += 6)
    for (int32_t bc = 0; bc < g.w; bc += 6) {
      const uint32_t h = CellHash(seed, bc, br);
      const int32_t c = bc + static_cast<int32_t>(h % 6), r = br + static_cast<int32_t>((h >> 8) % 6);
      if (c < 5 || r < 5 || c >= g.w - 5 || r >= g.d - 5) continue;
      const uint8_t s = surf[static_cast<size_t>(r) * g.w + c];
      float dist, at;
      g.line.Nearest(c + 0.5f, r + 0.5f, dist, at);
      const float half = FairwayHalf(g, at);
      const bool heavy = s == kSurfHeavyRough;
      if (!(heavy || (s == kSurfRough && dist > half + 6.0f))) continue;
      if (g.green.Q(c + 0.5f, r + 0.5f) < 2.6f || dist < half + 5.0f) continue;
      if (g.pathOffset != 0.0f) {
        float pd, ps;
        g.line.Nearest(c + 0.5f - g.pathOffset, r + 0.5f, pd, ps);
        if (pd < 4.0f) continue;
      }
      if (((h >> 16) & 0xFF) > (heavy ? 150u : 60u)) continue;
      b.Object(c, r, static_cast<uint8_t>(kSampleTreeFirst + (h >> 24) % kSampleTreeKinds));
    }

  AddSurfacePatches(g, surf, b);
  // Pins: front left, back right, middle right, back left.
  const float pinAt[4][2] = {{-0.45f, -0.4f}, {0.4f, 0.45f}, {0.5f, 0.0f}, {-0.35f, 0.5f}};
  static constexpr uint8_t kPinIds[4] = {kPinFlag1, kPinFlag2, kPinFlag3, kPinFlag4};
  for (int k = 0; k < 4; ++k) {
    P p{g.green.centre.c + pinAt[k][0] * g.green.rc, g.green.centre.r + pinAt[k][1] * g.green.rr};
    if (course.style == 0 && hole == 1 && k < 3) p = g.extraGreens[static_cast<size_t>(k)];
    const int32_t c = static_cast<int32_t>(p.c), r = static_cast<int32_t>(p.r);
    b.Pin(k, c, r).Object(c, r, kPinIds[k]);
  }
  // Tees and the aim point of each: the green on a short hole, else the
  // landing area of a good drive from that tee.
  for (int k = 0; k < 4; ++k) {
    const P t = g.tees[static_cast<size_t>(k)];
    b.Tee(k, static_cast<int32_t>(t.c), static_cast<int32_t>(t.r));
    float dist, s;
    g.line.Nearest(t.c, t.r, dist, s);
    P aim = spec.par == 3 || (course.style == 0) ? g.green.centre : g.line.PointAt(std::min(s + 235.0f, g.line.length - 20.0f));
    aim.c += static_cast<float>(k) - 1.5f;  // one cell each
    const int32_t c = static_cast<int32_t>(aim.c), r = static_cast<int32_t>(aim.r);
    b.TeeAim(k, c, r).Object(c, r, static_cast<uint8_t>(kTeeAim1 + k));
  }
  AddTreeShadows(b.Build(), b);
  BuiltHole out = b.Build();
  SinkPonds(g, out);
  if (const BuiltInCourse *table = FindBuiltInCourse(course.folder)) BuiltInCourseGuid(*table, hole, out.guid);
  return out;
}

bool CheckSampleHole(const BuiltHole &h, std::string &problem) {
  const int32_t w = h.width, d = h.depth;
  auto surfaceOf = [&](int32_t i) { return static_cast<uint8_t>(h.cells[static_cast<size_t>(i)].surface & 0xF0); };
  auto cellHeight = [&](int32_t c, int32_t r) {
    // Mean of the cell's four corners (the last row and column repeat).
    const int32_t c1 = std::min(c + 1, w - 1), r1 = std::min(r + 1, d - 1);
    const double s = static_cast<double>(h.heights[static_cast<size_t>(r) * w + c]) + h.heights[static_cast<size_t>(r) * w + c1] +
                     h.heights[static_cast<size_t>(r1) * w + c] + h.heights[static_cast<size_t>(r1) * w + c1];
    return s / (4.0 * 65536.0);
  };
  if (h.pins[0] == 0) return problem = "no first pin", false;
  for (int k = 0; k < 4; ++k) {
    if (h.pins[k] != 0 && surfaceOf(h.pins[k]) != kSurfGreen) return problem = "pin " + std::to_string(k + 1) + " is off the green", false;
    if (h.tees[k] == 0 || surfaceOf(h.tees[k]) != kSurfTee) return problem = "tee " + std::to_string(k + 1) + " is off the tee ground", false;
    if (h.teeAims[k] <= 0 || h.teeAims[k] >= w * d) return problem = "tee aim " + std::to_string(k + 1) + " is outside", false;
  }
  for (int32_t c = 0; c < w; ++c)
    if (surfaceOf(c) != kSurfOB || surfaceOf((d - 1) * w + c) != kSurfOB) return problem = "an edge is in bounds", false;
  for (int32_t r = 0; r < d; ++r)
    if (surfaceOf(r * w) != kSurfOB || surfaceOf(r * w + w - 1) != kSurfOB) return problem = "an edge is in bounds", false;
  // Water may lie high above the lowest ground of the hole (a pond on a
  // rise) as long as its own banks hold it: every dry neighbour is higher.
  for (int32_t r = 0; r < d; ++r)
    for (int32_t c = 0; c < w; ++c) {
      if (surfaceOf(r * w + c) != kSurfWater) continue;
      const double here = cellHeight(c, r);
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int32_t nc = c + dc, nr = r + dr;
          if (nc < 0 || nr < 0 || nc >= w || nr >= d || surfaceOf(nr * w + nc) == kSurfWater) continue;
          if (cellHeight(nc, nr) <= here)
            return problem = "water at column " + std::to_string(c) + " row " + std::to_string(r) + " is not below its bank", false;
        }
    }
  return true;
}

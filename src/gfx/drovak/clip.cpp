// The 3-D clipper. Unclipped primitives go to the renderer with the caller's
// own vertex records; clipped ones are rebuilt in fixed scratch buffers (no
// allocation) and drawn as a fan through the triangle-mesh entry.
#include "gfx/drovak/clip.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "sys/cora/cora_error.h"
#include "sys/cora/cora_print.h"

namespace {

// Clipper state.
float gLeft = 0, gTop = 0, gRight = 640, gBottom = 480;
// Both limits are rhw values, so nearer means larger: a vertex is too near when its rhw exceeds
// gNear and too far as rhw falls below gFar.
float gNear = 10.0f, gFar = 1.0f / 65535.0f;
// The depth pair turns a distance w into z as (w - gNearDist) * gDepthScale. CLIP_setviewport
// derives both from the limits.
float gNearDist = 0.1f, gDepthScale = 1.0f;
float gFarZ = 1.0f;
int gMode = 0;
// ANDed with a union of outcodes to decide which planes need work. The shared-side rejections use
// the unmasked codes instead.
uint8_t gMask = 255;
// The low half selects how z is produced for cut vertices, the high half how texture coordinates
// are interpolated.
uint32_t gFlags = 0;
int gVertexMode = 0;
CLIP_outputs gOut{};

// Scratch buffers of both vertex sizes; the current one is chosen by the
// vertex mode.
DROVAK_vertex gScratch32[CLIP_SCRATCH];
DROVAK_vertex2 gScratch40[CLIP_SCRATCH];
// Filled by the quad list functions with the caller's vertex numbers. Clipped polygons use a local
// index array instead, so a pending batch survives while one of them is drawn.
uint32_t gIndexBuffer[CLIP_INDEXBUFFER];

int VertexSize() { return gVertexMode ? 40 : 32; }
uint8_t *ScratchBase() {
  return gVertexMode ? reinterpret_cast<uint8_t *>(gScratch40) : reinterpret_cast<uint8_t *>(gScratch32);
}
// Steps in bytes, because the record is 32 or 40 bytes long while the pointer type is the short
// one. Plain indexing on the result would use the wrong stride in vertex mode 1.
DROVAK_vertex *Slot(int i) { return reinterpret_cast<DROVAK_vertex *>(ScratchBase() + i * VertexSize()); }
// Valid just for 40-byte records, so callers test gVertexMode first.
float *SecondPair(DROVAK_vertex *v) { return &reinterpret_cast<DROVAK_vertex2 *>(v)->u2; }

int32_t Bits(float f) {
  int32_t i;
  std::memcpy(&i, &f, 4);
  return i;
}

// Strict comparisons keep a point lying exactly on an edge inside. With limits 0 and 640, x = 640
// gives 0 and x = 640.5 gives CLIP_RIGHT.
uint8_t XBits(float x) { return x < gLeft ? CLIP_LEFT : (x > gRight ? CLIP_RIGHT : 0); }
uint8_t YBits(float y) { return y < gTop ? CLIP_ABOVE : (y > gBottom ? CLIP_BELOW : 0); }

void DebugPrint(const char *text) { debugprint(PRINT_3D, "%s", text); }

// ---- polygon clipping ----------------------------------------------------------

enum class Colour { Flat, Intensity, Argb, Alpha, AlphaIntensity };

// Moves one 8-bit channel from p towards c. The step is truncated towards zero, so the result
// leans to p: from 200 to 100 at t = 0.255 the step 25.5 becomes 25 and the channel 175.
uint32_t Channel(uint32_t p, uint32_t c, int shift, float t) {
  const float cp = static_cast<float>((p >> shift) & 0xFF), cc = static_cast<float>((c >> shift) & 0xFF);
  const int v = static_cast<int>(cp) - static_cast<int>(std::trunc((cp - cc) * t));
  return static_cast<uint32_t>(v & 0xFF);
}

uint32_t NewColour(Colour mode, uint32_t p, uint32_t c, float t) {
  switch (mode) {
    case Colour::Flat:
      return p;
    // The lowest byte stands for the grey level and is copied into all three colour channels;
    // alpha becomes 255 whatever the ends had.
    case Colour::Intensity: {
      uint32_t i = Channel(p, c, 0, t);
      return 0xFF000000u | (i << 16) | (i << 8) | i;
    }
    case Colour::Argb:
      return (Channel(p, c, 24, t) << 24) | (Channel(p, c, 16, t) << 16) | (Channel(p, c, 8, t) << 8) |
             Channel(p, c, 0, t);
    case Colour::Alpha:
      return (Channel(p, c, 24, t) << 24) | (p & 0x00FFFFFF);
    case Colour::AlphaIntensity: {
      uint32_t i = Channel(p, c, 0, t);
      return (Channel(p, c, 24, t) << 24) | (i << 16) | (i << 8) | i;
    }
  }
  return p;
}

// A convex polygon during clipping: pointers into the scratch buffer with a parallel outcode for
// each. A quad gains at most one vertex at each of the six planes, so it reaches 10 and fits in
// 12.
struct Poly {
  DROVAK_vertex *v[12];
  uint8_t o[12];
  int n;
};

enum class Plane { Near, Far, Bottom, Top, Left, Right };

uint8_t PlaneBit(Plane plane) {
  switch (plane) {
    case Plane::Near: return CLIP_NEAR;
    case Plane::Far: return CLIP_FAR;
    case Plane::Bottom: return CLIP_BELOW;
    case Plane::Top: return CLIP_ABOVE;
    case Plane::Left: return CLIP_LEFT;
    case Plane::Right: return CLIP_RIGHT;
  }
  return 0;
}

// Builds the vertex where edge p-c crosses the plane, in the next scratch slot.
DROVAK_vertex *Cut(Plane plane, const DROVAK_vertex *p, uint8_t op, const DROVAK_vertex *c, Colour colour,
                   bool affine, int &next, uint8_t &outcode) {
  // Claims a scratch slot for good; Pass checks beforehand that one is left.
  DROVAK_vertex *r = Slot(next++);
  // t is the fraction of the way from p to c. For p.x = -10, c.x = 30 and a left edge of 0, t =
  // -10 / -40 = 0.25. The division relies on the two outcodes being right: ends on different sides
  // of the plane can't have equal coordinates there.
  float t = 0;
  switch (plane) {
    case Plane::Near: t = (p->rhw - gNear) / (p->rhw - c->rhw); break;
    case Plane::Far: t = (p->rhw - gFar) / (p->rhw - c->rhw); break;
    case Plane::Bottom: t = (p->y - gBottom) / (p->y - c->y); break;
    case Plane::Top: t = (p->y - gTop) / (p->y - c->y); break;
    case Plane::Left: t = (p->x - gLeft) / (p->x - c->x); break;
    case Plane::Right: t = (p->x - gRight) / (p->x - c->x); break;
  }
  float tuv = t;
  // When one end is behind the eye its rhw is negative, and t can leave 0..1: rhw -10 to 5 with a
  // near limit of 10 gives -20 / -15, about 1.33. Screen position needs that extrapolation, but
  // affine texture coordinates would run past the edge's own range, so they are held to its ends.
  if (plane == Plane::Near && affine) tuv = t < 0 ? 0 : (t > 1 ? 1 : t);
  auto lerp = [](float a, float b, float s) { return a - (a - b) * s; };
  r->x = lerp(p->x, c->x, t);
  r->y = lerp(p->y, c->y, t);
  r->rhw = lerp(p->rhw, c->rhw, t);
  r->z = lerp(p->z, c->z, t);
  r->u = lerp(p->u, c->u, tuv);
  r->v = lerp(p->v, c->v, tuv);
  // Without the mode test this would read and write beyond 32-byte records.
  if (gVertexMode) {
    const float *ps = SecondPair(const_cast<DROVAK_vertex *>(p)), *cs = SecondPair(const_cast<DROVAK_vertex *>(c));
    float *rs = SecondPair(r);
    rs[0] = lerp(ps[0], cs[0], tuv);
    rs[1] = lerp(ps[1], cs[1], tuv);
  }
  r->colour = NewColour(colour, p->colour, c->colour, t);
  r->specular = 0;
  // With a low half of 0, z is interpolated along the edge. Otherwise the side planes take z from
  // p, and with CLIP_FLAG_ZFROMW Emit replaces it later.
  const bool zAlong = (gFlags & 0xFFFF) == 0;
  switch (plane) {
    case Plane::Near:
      // z and rhw are set to the exact limit, dropping rounding from the interpolation. The side
      // bits come from the new position, since those of p say nothing about where the cut landed.
      // CLIP_NEAR may stay set because no later pass tests it.
      r->z = 0.0f;
      r->rhw = gNear;
      outcode = static_cast<uint8_t>(CLIP_NEAR | YBits(r->y) | XBits(r->x));
      break;
    case Plane::Far:
      r->z = gFarZ;
      r->rhw = gFar;
      outcode = static_cast<uint8_t>(CLIP_FAR | YBits(r->y) | XBits(r->x));
      break;
    case Plane::Bottom:
      if (!zAlong) r->z = p->z;
      r->y = gBottom;
      // A point on the bottom edge can't be above the top, so that bit goes, and the left and
      // right bits are recomputed for the new x. The left and right passes depend on them.
      outcode = static_cast<uint8_t>(((op & ~(CLIP_ABOVE | CLIP_LEFT | CLIP_RIGHT)) | CLIP_BELOW) | XBits(r->x));
      break;
    case Plane::Top:
      if (!zAlong) r->z = p->z;
      r->y = gTop;
      outcode = static_cast<uint8_t>(((op & ~(CLIP_BELOW | CLIP_LEFT | CLIP_RIGHT)) | CLIP_ABOVE) | XBits(r->x));
      break;
    case Plane::Left:
      if (!zAlong) r->z = p->z;
      r->x = gLeft;
      // Top and bottom are finished by now, so just the opposite side bit has to be cleared before
      // the right pass.
      outcode = static_cast<uint8_t>((op & ~CLIP_RIGHT) | CLIP_LEFT);
      break;
    case Plane::Right:
      if (!zAlong) r->z = p->z;
      r->x = gRight;
      outcode = static_cast<uint8_t>((op & ~CLIP_LEFT) | CLIP_RIGHT);
      break;
  }
  return r;
}

// One Sutherland-Hodgman pass. False when fewer than 3 vertices are left.
bool Pass(Poly &poly, Plane plane, Colour colour, bool affine, int &next) {
  // Walks the edges from previous to current vertex, keeping p if it is inside and adding a cut
  // where the edge crosses. A triangle with one vertex outside becomes four vertices, with two
  // outside it stays at three. Kept vertices are carried over by pointer, not copied.
  const uint8_t bit = PlaneBit(plane);
  Poly out{};
  for (int i = 0; i < poly.n; ++i) {
    // For i = 0 this wraps to the last vertex, which covers the closing edge.
    const int pi = (i + poly.n - 1) % poly.n;
    DROVAK_vertex *p = poly.v[pi], *c = poly.v[i];
    const uint8_t op = poly.o[pi], oc = poly.o[i];
    if (!(op & bit)) {
      out.v[out.n] = p;
      out.o[out.n++] = op;
    }
    if ((op ^ oc) & bit) {
      // Running out of room ends the pass with false, which the callers treat like an empty
      // polygon.
      if (next >= CLIP_SCRATCH || out.n >= 12) return false;
      uint8_t code = 0;
      out.v[out.n] = Cut(plane, p, op, c, colour, affine, next, code);
      out.o[out.n++] = code;
    }
  }
  poly = out;
  return poly.n >= 3;
}

uint8_t UnionOf(const Poly &poly) {
  uint8_t u = 0;
  for (int i = 0; i < poly.n; ++i) u |= poly.o[i];
  return u;
}

// Finishes the vertices in place and draws the fan. Each pointer must occur once in the polygon,
// or its coordinates would be scaled twice. The result is 0 whatever the draw entry returns.
int32_t Emit(Poly &poly, bool affine) {
  for (int i = 0; i < poly.n; ++i) {
    DROVAK_vertex *v = poly.v[i];
    // r is the distance w. Multiplying by it undoes the rhw scaling that CopyIn applied.
    const float r = 1.0f / v->rhw;
    if (!affine) {
      v->u *= r;
      v->v *= r;
      if (gVertexMode) {
        float *s = SecondPair(v);
        s[0] *= r;
        s[1] *= r;
      }
    }
    // Maps the near distance to 0 and the far one to 1. With limits 10 and 0.01 the distances are
    // 0.1 and 100, the scale is 1 / 99.9, and w = 100 gives z = 1.
    if ((gFlags & 0xFFFF) == CLIP_FLAG_ZFROMW) v->z = (r - gNearDist) * gDepthScale;
  }
  // Twelve vertices, the capacity of Poly, make ten triangles.
  uint32_t indices[3 * 10];
  const uint8_t *base = ScratchBase();
  const int size = VertexSize();
  // Indices are scratch slot numbers, not positions in the polygon, because clipping leaves the
  // surviving vertices scattered over the buffer. In 40-byte mode an offset of 80 is slot 2.
  auto slotOf = [&](const DROVAK_vertex *v) {
    return static_cast<uint32_t>((reinterpret_cast<const uint8_t *>(v) - base) / size);
  };
  int k = 0;
  // Five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4). This needs a convex polygon, which
  // clipping a convex one preserves.
  for (int i = 1; i + 1 < poly.n; ++i) {
    indices[k++] = slotOf(poly.v[0]);
    indices[k++] = slotOf(poly.v[i]);
    indices[k++] = slotOf(poly.v[i + 1]);
  }
  CLIP_outtrimesh(poly.n - 2, reinterpret_cast<const DROVAK_vertex *>(base), indices);
  return 0;
}

// Copies the input to slots 0 to count - 1, so the caller's records stay unchanged. Texture
// coordinates are multiplied by rhw because u / w, unlike u, is linear across the screen; Emit
// divides it out again. Affine mode skips both steps.
Poly CopyIn(const DROVAK_vertex *const *vertices, const uint8_t *outcodes, int count, bool affine) {
  Poly poly{};
  for (int i = 0; i < count; ++i) {
    DROVAK_vertex *s = Slot(i);
    std::memcpy(static_cast<void *>(s), vertices[i], static_cast<size_t>(VertexSize()));
    if (!affine) {
      s->u *= s->rhw;
      s->v *= s->rhw;
      if (gVertexMode) {
        float *p = SecondPair(s);
        p[0] *= s->rhw;
        p[1] *= s->rhw;
      }
    }
    poly.v[i] = s;
    poly.o[i] = outcodes[i];
  }
  poly.n = count;
  return poly;
}

int32_t ClipFull(const DROVAK_vertex *const *vertices, const uint8_t *outcodes, uint8_t clipUnion, int count,
                 Colour colour) {
  // Affine needs the high half to be exactly 1; further bits there switch it off.
  const bool affine = (gFlags >> 16) == 1;
  Poly poly = CopyIn(vertices, outcodes, count, affine);
  // New vertices start behind the copies, so a cut never overwrites an input that is still needed.
  int next = count;
  uint8_t u = clipUnion;
  // Near comes first: a vertex behind the eye has mirrored screen coordinates, and side cuts make
  // sense only after it has been replaced by a point on the near plane.
  if ((u & CLIP_NEAR) && !Pass(poly, Plane::Near, colour, affine, next)) return -1;
  if ((u & CLIP_FAR) && !Pass(poly, Plane::Far, colour, affine, next)) return -1;
  // Cutting at near or far drops vertices and creates others with fresh side bits, so the caller's
  // union no longer describes the polygon.
  u = UnionOf(poly) & gMask;
  if ((u & CLIP_BELOW) && !Pass(poly, Plane::Bottom, colour, affine, next)) return -1;
  if ((u & CLIP_ABOVE) && !Pass(poly, Plane::Top, colour, affine, next)) return -1;
  // Recomputed again, since cuts at the bottom and top edges set new left and right bits.
  u = UnionOf(poly) & gMask;
  if ((u & CLIP_LEFT) && !Pass(poly, Plane::Left, colour, affine, next)) return -1;
  if ((u & CLIP_RIGHT) && !Pass(poly, Plane::Right, colour, affine, next)) return -1;
  return Emit(poly, affine);
}

// Texture coordinates are perspective correct here whatever the affine flag says, and a new vertex
// takes the colour of its edge's first end.
int32_t ClipNear(const DROVAK_vertex *const *vertices, const uint8_t *outcodes, uint8_t clipUnion, int count) {
  Poly poly = CopyIn(vertices, outcodes, count, false);
  int next = count;
  if ((clipUnion & CLIP_NEAR) && !Pass(poly, Plane::Near, Colour::Flat, false, next)) return -1;
  return Emit(poly, false);
}

int32_t DrawTriangleOfQuad(const DROVAK_vertex *const *v, const uint8_t *o) {
  // Rejects with the unmasked codes, so even in mode 5 a triangle wholly beyond one side is
  // dropped.
  if (o[0] & o[1] & o[2]) return -1;
  const uint8_t u = (o[0] | o[1] | o[2]) & gMask;
  if (u == 0) return CLIP_outtri(v[0], v[1], v[2]);
  return CLIP_polygon(v, o, u, 3);
}

}  // namespace

// ---- set-up ------------------------------------------------------------------

void CLIP_setviewport(float x0, float y0, float width, float height, float nearLimit, float farLimit) {
  // The limits are passed as rhw, not distances. Both must be nonzero and they must differ,
  // because their reciprocals and the difference of those are divided by.
  gLeft = x0;
  gTop = y0;
  gRight = x0 + width;
  gBottom = y0 + height;
  gNear = nearLimit;
  gFar = farLimit;
  gNearDist = 1.0f / nearLimit;
  gDepthScale = 1.0f / (1.0f / farLimit - 1.0f / nearLimit);
  gFarZ = 1.0f;
  for (int i = 0; i < CLIP_SCRATCH; ++i) Slot(i)->specular = 0;
}

// The mode isn't checked here. One without a case in CLIP_polygon, such as 1, makes polygons that
// need clipping return -1, while unclipped ones are still drawn.
void CLIP_setmode(int mode) {
  gMode = mode;
  gMask = mode == 5 ? CLIP_NEAR : 255;
}

void CLIP_setflags(uint32_t flags) { gFlags = flags; }

// Sets the stride for the caller's vertex lists as well as the scratch buffers, so it must match
// the records passed to the draws that follow.
void CLIP_setvertexmode(int mode) { gVertexMode = mode ? 1 : 0; }

// The table is copied, so the caller's structure need not outlive the call.
void CLIP_setoutput(const CLIP_outputs *outputs) { gOut = outputs ? *outputs : CLIP_outputs{}; }

const DROVAK_vertex *CLIP_scratch() { return reinterpret_cast<const DROVAK_vertex *>(ScratchBase()); }

// ---- outcodes ----------------------------------------------------------------

void CLIP_outcode(const DROVAK_vertex *v, uint8_t *out) {
  // Integer comparisons of the float patterns: the rectangle and the limits
  // are never negative, so the order of the patterns is the order of the values.
  const int32_t x = Bits(v->x), y = Bits(v->y);
  uint8_t code = 0;
  if (x < Bits(gLeft)) code |= CLIP_LEFT;
  else if (x > Bits(gRight)) code |= CLIP_RIGHT;
  if (y < Bits(gTop)) code |= CLIP_ABOVE;
  else if (y > Bits(gBottom)) code |= CLIP_BELOW;
  const int32_t rhw = Bits(v->rhw);
  // The flip also sets CLIP_NEAR, which isn't set yet at this point. A code of CLIP_LEFT (0x10)
  // becomes 0x2D: near, above, below and right. A vertex inside the rectangle gets both bits of
  // each pair, so its side bits mean little until the near pass has replaced it.
  if (rhw < 0) {
    // Behind the eye the projection is mirrored: the side bits flip.
    *out = static_cast<uint8_t>(code ^ 0x3D);
    return;
  }
  // Near is judged by rhw but far by z, with z = 1 already counting as far. A vertex gets at most
  // one of the two.
  if (rhw > Bits(gNear)) code |= CLIP_NEAR;
  else if (Bits(v->z) >= Bits(1.0f)) code |= CLIP_FAR;
  *out = code;
}

void CLIP_outcodez(const DROVAK_vertex *v, uint8_t *out) {
  // A near vertex gets no side bits, so it can't help to reject a primitive by a side. Its
  // replacement on the near plane gets real ones.
  if (v->z < 0.0f) {
    *out = CLIP_NEAR;
    return;
  }
  uint8_t code = v->z >= 1.0f ? CLIP_FAR : 0;
  *out = static_cast<uint8_t>(code | XBits(v->x) | YBits(v->y));
}

// Goes with clip mode 5, where the side bits would be masked out anyway.
void CLIP_outcodenear(const DROVAK_vertex *v, uint8_t *out) { *out = v->z < 0.0f ? CLIP_NEAR : 0; }

// Depth is ignored, so primitives coded this way are never cut at near or far.
void CLIP_outcode2d(const DROVAK_vertex *v, uint8_t *out) {
  *out = static_cast<uint8_t>(XBits(v->x) | YBits(v->y));
}

// ---- drawing -----------------------------------------------------------------

int32_t CLIP_polygon(const DROVAK_vertex *const *vertices, const uint8_t *outcodes, uint8_t clipUnion, int count) {
  if (count < 3 || count > 4) return -1;
  switch (gMode) {
    case 0: return ClipFull(vertices, outcodes, clipUnion, count, Colour::Flat);
    case 2: return ClipFull(vertices, outcodes, clipUnion, count, Colour::Intensity);
    case 3: return ClipFull(vertices, outcodes, clipUnion, count, Colour::Argb);
    case 4: return ClipFull(vertices, outcodes, clipUnion, count, Colour::Alpha);
    case 5: return ClipNear(vertices, outcodes, clipUnion, count);
    case 6: return ClipFull(vertices, outcodes, clipUnion, count, Colour::AlphaIntensity);
    default:
      DebugPrint("[CORAGRAPH] unsupported clip mode selected\n");
      return -1;
  }
}

// Does no rejection of its own; the callers here drop triangles with a shared outside bit first.
// Without clipping, the caller's own records go to the output.
int32_t CLIP_tri(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c, uint8_t oa, uint8_t ob,
                 uint8_t oc) {
  const uint8_t u = (oa | ob | oc) & gMask;
  if (u == 0) return CLIP_outtri(a, b, c);
  const DROVAK_vertex *v[3] = {a, b, c};
  const uint8_t o[3] = {oa, ob, oc};
  return CLIP_polygon(v, o, u, 3);
}

int32_t CLIP_trivertices(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c) {
  uint8_t oa, ob, oc;
  CLIP_outcode(a, &oa);
  CLIP_outcode(b, &ob);
  CLIP_outcode(c, &oc);
  if (oa & ob & oc) return -1;
  return CLIP_tri(a, b, c, oa, ob, oc);
}

// A quad that needs no clipping is drawn whole; otherwise it is split along the diagonal from a to
// c, and each half is rejected, drawn or clipped by itself.
int32_t CLIP_quad(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c, const DROVAK_vertex *d,
                  uint8_t oa, uint8_t ob, uint8_t oc, uint8_t od) {
  if (((oa | ob | oc | od) & gMask) == 0) return CLIP_outquad(a, b, c, d);
  const DROVAK_vertex *v[4] = {a, b, c, d};
  uint8_t o[4] = {oa, ob, oc, od};
  int32_t r = DrawTriangleOfQuad(v, o);
  // The second triangle (0, 2, 3) reuses the quad's own arrays.
  v[1] = v[2];
  // Slot 1 must be taken from slot 2 before slot 2 receives the last vertex, or c would be lost.
  o[1] = o[2];
  v[2] = v[3];
  o[2] = o[3];
  int32_t r2 = DrawTriangleOfQuad(v, o);
  // The second half's result wins unless negative, so one drawn half is enough for success.
  return r2 >= 0 ? r2 : r;
}

int32_t CLIP_quadvertices(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c,
                          const DROVAK_vertex *d) {
  uint8_t oa, ob, oc, od;
  CLIP_outcode(a, &oa);
  CLIP_outcode(b, &ob);
  CLIP_outcode(c, &oc);
  CLIP_outcode(d, &od);
  if (oa & ob & oc & od) return -1;
  return CLIP_quad(a, b, c, d, oa, ob, oc, od);
}

// Works on the unmasked codes, so unlike polygons a line is cut at the sides in mode 5 too.
int32_t CLIP_line(const DROVAK_vertex *a, const DROVAK_vertex *b, uint8_t oa, uint8_t ob) {
  if ((oa | ob) == 0) return CLIP_outline(a, b);
  if (oa & ob) return -1;
  // Copies of the first six words; the renderer's line entry reads no texture words.
  DROVAK_vertex e[2]{};
  std::memcpy(static_cast<void *>(&e[0]), a, 24);
  std::memcpy(static_cast<void *>(&e[1]), b, 24);
  uint8_t o[2] = {oa, ob};
  // At most one end is near here, as a shared bit was rejected above. Going first removes ends
  // behind the eye, whose codes can hold left and right together.
  for (int i = 0; i < 2; ++i) {
    if (!(o[i] & CLIP_NEAR)) continue;
    DROVAK_vertex &p = e[i];
    const DROVAK_vertex &q = e[1 - i];
    const float t = (p.rhw - gNear) / (p.rhw - q.rhw);
    p.x = p.x - (p.x - q.x) * t;
    p.y = p.y - (p.y - q.y) * t;
    p.z = 0.0f;
    p.rhw = gNear;
    o[i] = static_cast<uint8_t>(XBits(p.x) | YBits(p.y));
    // The moved end may now lie beyond the same side as the other one.
    if (o[0] & o[1]) return -1;
  }
  for (int i = 0; i < 2; ++i) {
    if (!(o[i] & (CLIP_LEFT | CLIP_RIGHT))) continue;
    DROVAK_vertex &p = e[i];
    const DROVAK_vertex &q = e[1 - i];
    const float edge = (o[i] & CLIP_LEFT) ? gLeft : gRight;
    // y has to be computed while p.x still holds the old value. From (-10, 0) to (30, 40) with a
    // left edge of 0 it is 0 - 0.25 * -40 = 10.
    p.y = p.y - (p.x - edge) / (p.x - q.x) * (p.y - q.y);
    p.x = edge;
    o[i] = YBits(p.y);
    if (o[0] & o[1]) return -1;
  }
  // Both ends are within left and right by now, so a point between them is too, and no further
  // code is needed. The side cuts leave z and rhw as they were.
  for (int i = 0; i < 2; ++i) {
    if (!(o[i] & (CLIP_ABOVE | CLIP_BELOW))) continue;
    DROVAK_vertex &p = e[i];
    const DROVAK_vertex &q = e[1 - i];
    const float edge = (o[i] & CLIP_ABOVE) ? gTop : gBottom;
    p.x = p.x - (p.y - edge) / (p.y - q.y) * (p.x - q.x);
    p.y = edge;
  }
  return CLIP_outline(&e[0], &e[1]);
}

namespace {
// Steps by the current vertex size, since the pointer type would give 32 bytes in either mode.
const DROVAK_vertex *At(const DROVAK_vertex *vertices, uint32_t index) {
  return reinterpret_cast<const DROVAK_vertex *>(reinterpret_cast<const uint8_t *>(vertices) +
                                                 static_cast<size_t>(index) * VertexSize());
}
}  // namespace

// Results of the single draws are dropped, so the return is 0 even if no line was visible.
int32_t CLIP_linelist(int32_t count, const DROVAK_vertex *vertices, const uint32_t *pairs, const uint8_t *outcodes) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t a = pairs[2 * i], b = pairs[2 * i + 1];
    if (outcodes[a] & outcodes[b]) continue;
    CLIP_line(At(vertices, a), At(vertices, b), outcodes[a], outcodes[b]);
  }
  return 0;
}

int32_t CLIP_trilist(int32_t count, const DROVAK_vertex *vertices, const uint32_t *triples, const uint8_t *outcodes) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t *t = triples + 3 * i;
    // The shared-side test belongs here because CLIP_tri doesn't make it.
    if (outcodes[t[0]] & outcodes[t[1]] & outcodes[t[2]]) continue;
    CLIP_tri(At(vertices, t[0]), At(vertices, t[1]), At(vertices, t[2]), outcodes[t[0]], outcodes[t[1]],
             outcodes[t[2]]);
  }
  return 0;
}

// Issues each quad separately; the mesh and triangle variants below batch the unclipped ones.
int32_t CLIP_quadlist(int32_t count, const DROVAK_vertex *vertices, const uint32_t *quads, const uint8_t *outcodes) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t *q = quads + 4 * i;
    if (outcodes[q[0]] & outcodes[q[1]] & outcodes[q[2]] & outcodes[q[3]]) continue;
    CLIP_quad(At(vertices, q[0]), At(vertices, q[1]), At(vertices, q[2]), At(vertices, q[3]), outcodes[q[0]],
              outcodes[q[1]], outcodes[q[2]], outcodes[q[3]]);
  }
  return 0;
}

namespace {
// Splits each quad into (0, 1, 2) and (0, 2, 3); unclipped triangles are
// batched into the index buffer, clipped ones go to `clip`.
template <typename ClipFn>
int32_t QuadsAsTriangles(int32_t count, const DROVAK_vertex *vertices, const uint32_t *quads, const uint8_t *oc,
                         ClipFn clip) {
  int pending = 0;  // entries in the index buffer
  auto flush = [&] {
    if (pending) CLIP_outtrimesh(pending / 3, vertices, gIndexBuffer);
    pending = 0;
  };
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t *q = quads + 4 * i;
    const uint32_t tris[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
    for (const auto &t : tris) {
      if (oc[t[0]] & oc[t[1]] & oc[t[2]]) continue;
      const uint8_t u = (oc[t[0]] | oc[t[1]] | oc[t[2]]) & gMask;
      if (u == 0) {
        // pending is a multiple of 3, so the buffer goes out at 1998 entries, or 666 triangles.
        if (pending > CLIP_INDEXBUFFER - 3) flush();
        gIndexBuffer[pending++] = t[0];
        gIndexBuffer[pending++] = t[1];
        gIndexBuffer[pending++] = t[2];
        continue;
      }
      // Five or more waiting triangles are drawn before the clipped one. Up to four keep waiting
      // and come out after it, so list order isn't strictly kept.
      if (pending > 4 * 3) flush();
      const DROVAK_vertex *v[3] = {At(vertices, t[0]), At(vertices, t[1]), At(vertices, t[2])};
      const uint8_t o[3] = {oc[t[0]], oc[t[1]], oc[t[2]]};
      clip(v, o, u);
    }
  }
  flush();
  return 0;
}

// The checking clipper: recomputes each vertex's outcode and reports a caller
// whose codes do not match, then clips without colour interpolation.
int32_t PolyCheck(const DROVAK_vertex *const *v, const uint8_t *o, uint8_t u) {
  // Sees just triangles that need clipping. The reference is CLIP_outcode, so codes made by the
  // other outcode functions can be reported as mismatches.
  for (int i = 0; i < 3; ++i) {
    uint8_t code;
    CLIP_outcode(v[i], &code);
    if (code != o[i]) {
      debugprint(PRINT_3D, "vertex xyzw , %f , %f , %f , %f \n", v[i]->x, v[i]->y, v[i]->z, v[i]->rhw);
      ERROR_REPORT(
          " Vertex %d: debug and supplied flags do not match!\n debug flags: %d != supplied flags: %d\nSupplied "
          "flags are incorrect or corrupt.\n",
          i, code, o[i]);
      return -1;
    }
  }
  // Calls the clipper directly, so the clip mode's colour handling doesn't apply, though its mask
  // has already shaped u.
  return ClipFull(v, o, u, 3, Colour::Flat);
}
}  // namespace

int32_t CLIP_quadlisttri(int32_t count, const DROVAK_vertex *vertices, const uint32_t *quads,
                         const uint8_t *outcodes) {
  return QuadsAsTriangles(count, vertices, quads, outcodes,
                          [](const DROVAK_vertex *const *v, const uint8_t *o, uint8_t u) {
                            return CLIP_polygon(v, o, u, 3);
                          });
}

int32_t CLIP_quadlistbatch(int32_t count, const DROVAK_vertex *vertices, const uint32_t *quads,
                           const uint8_t *outcodes) {
  return QuadsAsTriangles(count, vertices, quads, outcodes, PolyCheck);
}

int32_t CLIP_quadlistmesh(int32_t count, const DROVAK_vertex *vertices, const uint32_t *quads,
                          const uint8_t *outcodes) {
  // Same batching as QuadsAsTriangles, but quads stay whole: unclipped ones go to the quad mesh
  // entry, and clipped ones become a single four-vertex polygon.
  int pending = 0;
  auto flush = [&] {
    if (pending) CLIP_outquadmesh(pending / 4, vertices, gIndexBuffer);
    pending = 0;
  };
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t *q = quads + 4 * i;
    const uint8_t *o = outcodes;
    if (o[q[0]] & o[q[1]] & o[q[2]] & o[q[3]]) continue;
    const uint8_t u = (o[q[0]] | o[q[1]] | o[q[2]] | o[q[3]]) & gMask;
    if (u == 0) {
      // pending is a multiple of 4, so the buffer fills completely, 500 quads, before it is sent.
      if (pending > CLIP_INDEXBUFFER - 4) flush();
      for (int k = 0; k < 4; ++k) gIndexBuffer[pending++] = q[k];
      continue;
    }
    // Up to 200 waiting quads are held back and drawn after the clipped one.
    if (pending / 4 > 200) flush();
    const DROVAK_vertex *v[4] = {At(vertices, q[0]), At(vertices, q[1]), At(vertices, q[2]), At(vertices, q[3])};
    const uint8_t oc[4] = {o[q[0]], o[q[1]], o[q[2]], o[q[3]]};
    CLIP_polygon(v, oc, u, 4);
  }
  flush();
  return 0;
}

// ---- output ------------------------------------------------------------------

int32_t CLIP_outtri(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c) {
  // An override takes precedence; with neither an override nor a module entry the result is -1.
  // The other output functions choose the same way.
  if (gOut.tri) return gOut.tri(a, b, c);
  return DROVAK.drawtri ? DROVAK.drawtri(a, b, c) : -1;
}

int32_t CLIP_outquad(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c, const DROVAK_vertex *d) {
  if (gOut.quad) return gOut.quad(a, b, c, d);
  return DROVAK.drawquad ? DROVAK.drawquad(a, b, c, d) : -1;
}

int32_t CLIP_outtrimesh(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices) {
  // Receives either the caller's vertices with batched indices or the scratch buffer with slot
  // numbers, so an override can't assume whose memory it reads.
  if (gOut.trimesh) return gOut.trimesh(count, vertices, indices);
  return DROVAK.drawtrimesh ? DROVAK.drawtrimesh(count, vertices, indices) : -1;
}

int32_t CLIP_outquadmesh(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices) {
  if (gOut.quadmesh) return gOut.quadmesh(count, vertices, indices);
  return DROVAK.drawquadmesh ? DROVAK.drawquadmesh(count, vertices, indices) : -1;
}

int32_t CLIP_outline(const DROVAK_vertex *a, const DROVAK_vertex *b) {
  // After clipping, the ends are temporaries in CLIP_line with zeroed texture coordinates, so an
  // override must not keep the pointers.
  if (gOut.line) return gOut.line(a, b);
  return DROVAK.drawline ? DROVAK.drawline(a, b) : -1;
}

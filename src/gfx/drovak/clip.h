// The 3-D vertex pipeline in front of the renderer module: outcodes, the
// clipping of triangles, quadrilaterals and lines against the near and far
// limits and the view rectangle, and the hand-over of what is left to the
// module's draw entries. Vertices arrive projected (screen x, y, depth z,
// rhw); nothing here transforms them. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/drovak/drovak.h"

// Outcode bits.
enum : uint8_t {
  CLIP_NEAR = 0x01,
  CLIP_FAR = 0x02,
  CLIP_ABOVE = 0x04,
  CLIP_BELOW = 0x08,
  CLIP_LEFT = 0x10,
  CLIP_RIGHT = 0x20,
};

// Flag word of CLIP_setflags.
enum : uint32_t {
  CLIP_FLAG_AFFINE = 0x10000,  // high half: texture coordinates interpolated affinely
  CLIP_FLAG_ZFROMW = 1,        // low half 1: z of every output vertex recomputed from its w
};

inline constexpr int CLIP_SCRATCH = 100;
inline constexpr int CLIP_INDEXBUFFER = 2000;

// ---- set-up ------------------------------------------------------------------

void CLIP_setviewport(float x0, float y0, float width, float height, float nearLimit, float farLimit);
// 0..6; 5 clips against the near plane only and leaves the sides to the module.
void CLIP_setmode(int mode);
void CLIP_setflags(uint32_t flags);
// 0: 32-byte vertices; 1: 40-byte vertices with a second texture pair.
void CLIP_setvertexmode(int mode);

// Output overrides; a null entry means the renderer's draw entry.
struct CLIP_outputs {
  int32_t (*quad)(const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *);
  int32_t (*quadmesh)(int32_t, const DROVAK_vertex *, const uint32_t *);
  int32_t (*tri)(const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *);
  int32_t (*trimesh)(int32_t, const DROVAK_vertex *, const uint32_t *);
  int32_t (*line)(const DROVAK_vertex *, const DROVAK_vertex *);
};
// Null restores the renderer's entries.
void CLIP_setoutput(const CLIP_outputs *outputs);

// ---- outcodes ----------------------------------------------------------------

void CLIP_outcode(const DROVAK_vertex *v, uint8_t *out);
void CLIP_outcodez(const DROVAK_vertex *v, uint8_t *out);
void CLIP_outcodenear(const DROVAK_vertex *v, uint8_t *out);
void CLIP_outcode2d(const DROVAK_vertex *v, uint8_t *out);

// ---- drawing -----------------------------------------------------------------
// Each returns the renderer's result, or -1 when nothing was drawn.

int32_t CLIP_tri(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c, uint8_t oa, uint8_t ob,
                 uint8_t oc);
int32_t CLIP_quad(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c, const DROVAK_vertex *d,
                  uint8_t oa, uint8_t ob, uint8_t oc, uint8_t od);
int32_t CLIP_trivertices(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c);
int32_t CLIP_quadvertices(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c,
                          const DROVAK_vertex *d);
int32_t CLIP_line(const DROVAK_vertex *a, const DROVAK_vertex *b, uint8_t oa, uint8_t ob);

// List entries: indices are vertex numbers; one outcode byte per vertex.
int32_t CLIP_linelist(int32_t count, const DROVAK_vertex *vertices, const uint32_t *pairs, const uint8_t *outcodes);
int32_t CLIP_trilist(int32_t count, const DROVAK_vertex *vertices, const uint32_t *triples, const uint8_t *outcodes);
int32_t CLIP_quadlist(int32_t count, const DROVAK_vertex *vertices, const uint32_t *quads, const uint8_t *outcodes);
int32_t CLIP_quadlisttri(int32_t count, const DROVAK_vertex *vertices, const uint32_t *quads,
                         const uint8_t *outcodes);
int32_t CLIP_quadlistmesh(int32_t count, const DROVAK_vertex *vertices, const uint32_t *quads,
                          const uint8_t *outcodes);
int32_t CLIP_quadlistbatch(int32_t count, const DROVAK_vertex *vertices, const uint32_t *quads,
                           const uint8_t *outcodes);

// Clips a polygon of 3 or 4 vertices by the clip mode; 0 drawn, -1 nothing left
// or the mode is not supported. `clipUnion` is the masked union of the outcodes.
int32_t CLIP_polygon(const DROVAK_vertex *const *vertices, const uint8_t *outcodes, uint8_t clipUnion, int count);

// ---- output ------------------------------------------------------------------

int32_t CLIP_outtri(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c);
int32_t CLIP_outquad(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c, const DROVAK_vertex *d);
int32_t CLIP_outtrimesh(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices);
int32_t CLIP_outquadmesh(int32_t count, const DROVAK_vertex *vertices, const uint32_t *indices);
int32_t CLIP_outline(const DROVAK_vertex *a, const DROVAK_vertex *b);

// The scratch vertices that clipped output is built in (tests look at them).
const DROVAK_vertex *CLIP_scratch();

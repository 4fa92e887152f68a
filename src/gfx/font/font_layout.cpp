// Font states, the layout of strings into glyph quads, measuring, meshes and
// the colour ramps handed to the driver with the glyph image.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/font/font.h"
#include "sys/cora/cora_error.h"

// One list shared by all fonts: entry i holds i, four entries to a glyph. It is null until the
// first string or FONT_initindex makes it, and it never shrinks through GrowIndex.
uint32_t *FONT_indexlist = nullptr;
int32_t FONT_indexsize = 0;

namespace {

// During a batch, DrawQuads skips the driver's settexture while the texture equals gLastTexture.
bool gBatch = false;
FONT_texture gLastTexture = nullptr;

// States given as integers are 16.16 fixed point: 0x18000 is 1.5.
float Fixed(uint32_t v) { return float(double(v) / 65536.0); }
uint32_t ToFixed(float v) { return uint32_t(int32_t(std::lround(double(v) * 65536.0))); }

void SetColour(FONT *font, uint32_t &slot, uint32_t value) {
  // Ramp colours reach the driver together with the texture, so a real change must force a new
  // upload; setting the same value again costs nothing.
  if (slot != value) font->dirty = 1;
  slot = value;
}

void SetFlag(FONT *font, uint32_t bit, bool on) {
  if (on)
    font->flags |= bit;
  else
    font->flags &= ~bit;
}

// The float forms of states 1-4 (state 0 resets them).
bool SetTransform(FONT *font, int state, float v) {
  switch (state) {
    case 1: font->slant = v; return true;
    case 2: font->xscale = v; return true;
    case 3: font->yscale = v; return true;
    // The line height is stored unscaled: 24 at yscale 2 is kept as 12, and BuildQuads multiplies
    // it back. Set the scale first, since a later change of yscale changes the line step too.
    case 4: font->lineheight = int32_t(std::lround(v / font->yscale)); return true;
    default: return false;
  }
}

bool GetTransform(const FONT *font, int state, float &v) {
  switch (state) {
    case 1: v = font->slant; return true;
    case 2: v = font->xscale; return true;
    case 3: v = font->yscale; return true;
    case 4: v = float(font->lineheight) * font->yscale; return true;
    default: return false;
  }
}

void MakeIndex(int size) {
  // The new list is made before the old one is released, so a failed allocation leaves the old
  // list and its size in place.
  auto *list = static_cast<uint32_t *>(FONT_driverp->alloc(int32_t(size * sizeof(uint32_t))));
  if (!list) return;
  for (int i = 0; i < size; ++i) list[i] = uint32_t(i);
  if (FONT_indexlist) FONT_driverp->free(FONT_indexlist);
  FONT_indexlist = list;
  FONT_indexsize = size;
}

// Room for the quads of n codes: the list grows to 4n entries, or doubles.
void GrowIndex(int n) {
  // Doubling spares a new allocation for each slightly longer string: with 400 entries, 120 codes
  // need 480 and the list grows to 800.
  if (4 * n > FONT_indexsize) MakeIndex(std::max(4 * n, 2 * FONT_indexsize));
}

// Moves the outside coordinates of a quad onto the clip rectangle, and the
// texture coordinates in proportion along each edge.
void ClipQuad(const FONT *f, FONTVERTEX q[4]) {
  // Moves vertex a along its edge towards b. From x 10 to 18 with u 40 to 48, a left limit of 12
  // gives u = 40 + 8 * 2 / 8 = 42. An edge of no length has no proportion, so u stays.
  auto clipx = [&](FONTVERTEX &a, const FONTVERTEX &b) {
    const float span = b.x - a.x;
    float nx = std::clamp(a.x, f->clipleft, f->clipright);
    if (span != 0 && nx != a.x) a.u += (b.u - a.u) * (nx - a.x) / span;
    a.x = nx;
  };
  auto clipy = [&](FONTVERTEX &a, const FONTVERTEX &b) {
    const float span = b.y - a.y;
    float ny = std::clamp(a.y, f->cliptop, f->clipbottom);
    if (span != 0 && ny != a.y) a.v += (b.v - a.v) * (ny - a.y) / span;
    a.y = ny;
  };
  // The edges are measured on the unclipped copy, so moving one vertex doesn't distort the
  // calculation for its neighbour.
  FONTVERTEX o[4] = {q[0], q[1], q[2], q[3]};
  clipx(q[0], o[1]);
  clipx(q[1], o[0]);
  clipx(q[2], o[3]);
  clipx(q[3], o[2]);
  clipy(q[0], o[3]);
  clipy(q[1], o[2]);
  clipy(q[2], o[1]);
  clipy(q[3], o[0]);
}

// Four vertices of one glyph at the pen; 0 when clipped away.
int BuildGlyphQuad(const FONT *f, const FONTGLYPH &g, float penx, float peny, FONTVERTEX *q) {
  const float sx = f->xscale, sy = f->yscale;
  const float top = peny + f->yoffset + float(g.yoffset()) * sy;
  const float bottom = top + float(g.height()) * sy;
  // The slant shifts a point by its height above the baseline, so points on the baseline stay put.
  // With slant 0.25, baseline 9, yoffset 1 and height 8, the top moves by 2 and the bottom by 0.
  const float topShift = f->slant * (float(f->baseline) * sy - float(g.yoffset()) * sy);
  const float bottomShift = f->slant * (float(f->baseline) * sy - float(g.yoffset()) * sy - float(g.height()) * sy);
  const float tl = penx + f->xoffset + topShift + float(g.xoffset()) * sx;
  const float bl = penx + f->xoffset + bottomShift + float(g.xoffset()) * sx;
  const float w = float(g.width()) * sx;
  // Texture coordinates are pixels of the glyph image and ignore the scale; the scale acts on the
  // screen size alone.
  const float u0 = float(g.x()) + f->uoffset, v0 = float(g.y()) + f->voffset;
  const float u1 = u0 + float(g.width()), v1 = v0 + float(g.height());
  const float xs[4] = {tl, tl + w, bl + w, bl};
  const float ys[4] = {top, top, bottom, bottom};
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) q[i] = {xs[i], ys[i], f->z, f->w, f->vertexcolour[i], 0, us[i], vs[i]};
  if (f->flags & FONT_CLIP) {
    // A slant of either sign may put the top or the bottom edge further left, so both are
    // compared.
    const float minx = std::min(tl, bl), maxx = std::max(tl, bl) + w;
    if (minx >= f->clipleft && maxx <= f->clipright && top >= f->cliptop && bottom <= f->clipbottom) return 4;
    // A quad that merely touches the clip rectangle from outside counts as outside.
    if (maxx <= f->clipleft || top >= f->clipbottom || minx >= f->clipright || bottom <= f->cliptop) return 0;
    ClipQuad(f, q);
  }
  return 4;
}

// count is in vertices, not glyphs. endx is the pen after the last code, and minblank the leftmost
// pen position at which a blank or control code was met.
struct Layout {
  int count = 0;
  float endx = 0;
  float minblank = 0;
};

// Lays a string out from (x, y) into vertices (room for 4 per code).
Layout BuildQuads(const FONT *f, float x, float y, const char *string, FONTVERTEX *out) {
  Layout r;
  float penx = x + float(f->xorigin) * f->xscale;
  float peny = y + float(f->yorigin) * f->xscale;
  const float lineStart = std::nearbyint(x);
  const FONTGLYPH *space = FONT_findglyph(f, 32);
  const float spaceAdvance = space ? float(space->advance()) : 0.0f;
  // Stands for no blank met: FONT_extent takes a minimum with it, so it has to lie well to the
  // right of ordinary text.
  r.minblank = x + 1000.0f;
  const auto *cursor = reinterpret_cast<const uint8_t *>(string);
  uint32_t previous = 0;
  for (;;) {
    uint32_t code = f->reader(&cursor);
    if (code == 0) break;
    // Codes up to 32 make no vertices. Those other than newline, and tab when a table is set,
    // advance the pen like a space.
    if (code <= 32) {
      r.minblank = std::min(r.minblank, penx);
      if (code == 10) {
        penx = lineStart;
        peny += float(f->lineheight) * f->yscale;
      } else if (code == 9 && f->tabs) {
        // Stops are positions in the same coordinates as the pen, not distances from the start of
        // the string. The first one beyond the pen wins, so they should ascend: with 40 and 80, a
        // pen at 52 goes to 80. Past the last stop the pen stays where it is.
        for (int i = 0; i < f->tabcount; ++i) {
          if (float(f->tabs[i]) > penx) {
            penx = float(f->tabs[i]);
            break;
          }
        }
      } else {
        penx += spaceAdvance * f->xscale;
      }
      previous = code;
      continue;
    }
    const FONTGLYPH *g = FONT_findglyph(f, code);
    // A font holding one case still draws the other: a missing 'a' is shown as 'A'. A code with no
    // glyph in either case draws nothing and leaves the pen alone.
    if (!g) {
      const uint32_t other = foldcase(code);
      g = other ? FONT_findglyph(f, other) : nullptr;
      if (!g) {
        if (!other) previous = 0;
        continue;
      }
    }
    // Applied before the quad is built, so the adjustment moves this glyph against the one before
    // it. The pair uses the code from the string even when the other case supplies the glyph.
    if ((f->flags & FONT_KERNING) && f->kerns) penx += float(FONT_kern(f, code, previous)) * f->xscale;
    previous = code;
    // A glyph that is clipped away adds 0, so the vertices stay packed, while the pen still
    // advances past it.
    r.count += BuildGlyphQuad(f, *g, penx, peny, out + r.count);
    penx += float(g->advance()) * f->xscale;
  }
  r.endx = penx;
  return r;
}

int DrawQuads(FONT *font, const FONTVERTEX *vertices, int count) {
  // The upload waits until something is drawn, so several colour changes in a row cost one.
  if (font->dirty || !font->texture) FONT_prepare(font);
  // A font for which no texture could be made draws nothing; that includes fonts with a 1-bit
  // image, which FONT_prepare refuses.
  if (!font->texture) return 0;
  if (!gBatch || gLastTexture != font->texture) font->driver->settexture(font->texture);
  gLastTexture = font->texture;
  return font->driver->draw(count / 4, vertices, FONT_indexlist);
}

// Whether a < b in kerning order: by second code, then first.
bool KernLess(const FONTKERN &a, const FONTKERN &b) {
  // FONT_kern searches with this same comparison, so a change here alters both the sorting and the
  // lookup.
  return a.second != b.second ? a.second < b.second : a.first < b.first;
}

void InsertionSort(FONTKERN *t, int n) {
  for (int i = 1; i < n; ++i) {
    FONTKERN v = t[i];
    int j = i;
    for (; j > 0 && KernLess(v, t[j - 1]); --j) t[j] = t[j - 1];
    t[j] = v;
  }
}

// In-place quicksort, median-of-three pivots, insertion sort for short runs.
void SortRecords(FONTKERN *t, int n) {
  while (n > 12) {
    // Ordering the first, middle and last records also leaves one at each end that stops the scans
    // below from running off the array.
    FONTKERN &a = t[0], &m = t[n / 2], &z = t[n - 1];
    if (KernLess(m, a)) std::swap(m, a);
    if (KernLess(z, a)) std::swap(z, a);
    if (KernLess(z, m)) std::swap(z, m);
    // A copy, because the swaps may move the middle record while it is still being compared
    // against.
    const FONTKERN pivot = m;
    int i = 0, j = n - 1;
    // On leaving the loop, 0..j holds records not above the pivot and i..n - 1 records not below
    // it; a record left between them is already in place.
    while (i <= j) {
      while (KernLess(t[i], pivot)) ++i;
      while (KernLess(pivot, t[j])) --j;
      if (i <= j) std::swap(t[i++], t[j--]);
    }
    // Recurse into the smaller side, loop on the larger.
    if (j + 1 < n - i) {
      // The recursive part is at most half the run, so the stack depth stays near log2 of n even
      // for badly ordered tables.
      SortRecords(t, j + 1);
      t += i;
      n -= i;
    } else {
      SortRecords(t + i, n - i);
      n = j + 1;
    }
  }
  InsertionSort(t, n);
}

}  // namespace

// ---- states ------------------------------------------------------------------

void FONT_setstate(FONT *font, int state, uint32_t value) {
  // Colours and switches take value as it is, while states 1 to 4 read it as 16.16 fixed point.
  // Ramp colours (8 to 11) mark the font dirty; vertex colours (12 to 16) don't, since they travel
  // with the quads.
  switch (state) {
    case 0: font->slant = 0.0f; font->xscale = font->yscale = 1.0f; return;
    case 5: SetFlag(font, FONT_FLAG5, value == 1); return;
    case 6: SetFlag(font, FONT_CLIP, value != 0); return;
    case 7: SetFlag(font, FONT_KERNING, value != 0); return;
    case 8: case 9: case 10: case 11: SetColour(font, font->rampcolour[state - 8], value); return;
    case 12: for (uint32_t &c : font->vertexcolour) c = value; return;
    case 13: case 14: case 15: case 16: font->vertexcolour[state - 13] = value; return;
    default:
      if (SetTransform(font, state, Fixed(value))) return;
      ERROR_REPORT("FONT_setstate - Invalid state %d\n", state);
  }
}

void FONT_setstatef(FONT *font, int state, float value) {
  switch (state) {
    // States 18 to 23 exist in the float form alone; FONT_setstate reports them as invalid. States
    // 1 to 4 are accepted by both.
    case 18: font->uoffset = value; return;
    case 19: font->voffset = value; return;
    case 20: font->xoffset = value; return;
    case 21: font->yoffset = value; return;
    case 22: font->z = value; return;
    case 23: font->w = value; return;
    default:
      if (SetTransform(font, state, value)) return;
      ERROR_REPORT("FONT_setstatef - Invalid state %d\n", state);
  }
}

uint32_t FONT_getstate(const FONT *font, int state) {
  // Read from the file image at each call, as the object keeps no copy of the header flags.
  const uint32_t fileFlags = uint32_t(font->file[FONT_HDR_FLAGS] | font->file[FONT_HDR_FLAGS + 1] << 8 |
                                      font->file[FONT_HDR_FLAGS + 2] << 16) |
                             uint32_t(font->file[FONT_HDR_FLAGS + 3]) << 24;
  float v;
  switch (state) {
    case 0: return 0;
    case 5: return (font->flags & FONT_FLAG5) ? 1 : 0;
    case 6: return (font->flags & FONT_CLIP) ? 1 : 0;
    case 7: return (font->flags & FONT_KERNING) ? 1 : 0;
    case 8: case 9: case 10: case 11: return font->rampcolour[state - 8];
    // State 12 sets four corners but reads back the first, which need not match the others after
    // states 14 to 16.
    case 12: return font->vertexcolour[0];
    case 13: case 14: case 15: case 16: return font->vertexcolour[state - 13];
    // The number of ramp colours the font wants, which buildblendtable switches on. If both bits
    // are set, 3 wins.
    case 17: return (fileFlags & FONT_FLAG_RAMP3) ? 3 : (fileFlags & FONT_FLAG_RAMP4) ? 4 : 2;
    case 24: return (fileFlags >> FONT_FLAG_MODESHIFT) & 3;
    default:
      if (GetTransform(font, state, v)) return ToFixed(v);
      ERROR_REPORT("FONT_getstate - Invalid state %d\n", state);
      return 0;
  }
}

float FONT_getstatef(const FONT *font, int state) {
  float v;
  switch (state) {
    case 18: return font->uoffset;
    case 19: return font->voffset;
    case 20: return font->xoffset;
    case 21: return font->yoffset;
    case 22: return font->z;
    case 23: return font->w;
    default:
      if (GetTransform(font, state, v)) return v;
      ERROR_REPORT("FONT_getstatef - Invalid state %d\n", state);
      return 0.0f;
  }
}

void FONT_settabs(FONT *font, int count, const int32_t *table) {
  // The table is kept by pointer, so it must stay valid while the font uses it. A null table makes
  // a tab advance like a space.
  font->tabcount = count;
  font->tabs = table;
}

void FONT_gettabs(const FONT *font, int *count, const int32_t **table) {
  if (count) *count = font->tabcount;
  if (table) *table = font->tabs;
}

void FONT_setkerning(FONT *font, FONTKERN *table, int32_t sizeBytes) {
  // Bytes after the last whole record are ignored: a size of 20 gives 2 records.
  const int n = sizeBytes > 0 ? int(sizeBytes / int32_t(sizeof(FONTKERN))) : 0;
  // The caller's own array is sorted in place and then kept by pointer, so it must be writable
  // unless already in order, and must outlive its use by the font.
  if (table && !std::is_sorted(table, table + n, KernLess)) SortRecords(table, n);
  font->kerns = table;
  font->kerncount = n;
  FONT_setstate(font, 7, 1);
}

void FONT_getkerning(const FONT *font, FONTKERN **table, int32_t *sizeBytes) {
  if (table) *table = font->kerns;
  if (sizeBytes) *sizeBytes = font->kerncount * int32_t(sizeof(FONTKERN));
}

int FONT_kern(const FONT *font, uint32_t current, uint32_t previous) {
  // The previous code is the left one of the pair. Codes are cut to 16 bits to match the records,
  // and a pair not in the table gives 0.
  const FONTKERN key{uint16_t(previous), uint16_t(current), 0, {}};
  const FONTKERN *end = font->kerns + font->kerncount;
  const FONTKERN *p = std::lower_bound(static_cast<const FONTKERN *>(font->kerns), end, key, KernLess);
  return (p != end && p->first == key.first && p->second == key.second) ? p->adjust : 0;
}

// ---- drawing and measuring -------------------------------------------------------

void FONT_initindex(int n) {
  // Does nothing once a list exists. n counts entries, not glyphs: the default of 400 is enough
  // for 100 glyphs.
  if (FONT_indexlist) return;
  MakeIndex(n == 0 ? 400 : n);
}

void FONT_beginbatch() {
  gBatch = true;
  // Forgetting the last texture makes the first draw of the batch set its own. Within a batch
  // nothing else may change the driver's texture, or later draws would use the wrong one.
  gLastTexture = nullptr;
}
void FONT_endbatch() { gBatch = false; }

int FONT_drawstring(FONT *font, float x, float y, const char *string) {
  // The string is read twice, once to count its codes and once to lay it out, so the buffer holds
  // the worst case of four vertices per code.
  const int n = FONT_strlen(font, string);
  if (n == 0) return 0;
  GrowIndex(n);
  std::vector<FONTVERTEX> scratch(size_t(n) * 4);
  const Layout l = BuildQuads(font, x, y, string, scratch.data());
  // Nothing is left to draw when the string is all blanks or wholly clipped, and the driver isn't
  // called.
  if (l.count == 0) return 0;
  return DrawQuads(font, scratch.data(), l.count);
}

int FONT_printf(FONT *font, float x, float y, const char *format, ...) {
  char text[FONT_PRINTFSIZE];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);  // truncates, never overruns
  va_end(ap);
  return FONT_drawstring(font, x, y, text);
}

void FONT_extent(FONT *font, const char *string, float *left, float *top, float *width, float *height) {
  float l = 0, t = 0, w = 0, h = 0;
  const int n = string ? FONT_strlen(font, string) : 0;
  if (n > 0) {
    const uint32_t saved = font->flags;
    // Clipping is switched off while measuring, or parts outside the clip rectangle would shrink
    // the result. The caller's flags come back right after the layout.
    font->flags &= ~FONT_CLIP;
    std::vector<FONTVERTEX> v(size_t(n) * 4);
    const Layout lay = BuildQuads(font, 0, 0, string, v.data());
    font->flags = saved;
    float minx = 10000, maxx = -10000, miny = 10000, maxy = -10000;
    for (int i = 0; i < lay.count; ++i) {
      minx = std::min(minx, v[size_t(i)].x);
      maxx = std::max(maxx, v[size_t(i)].x);
      miny = std::min(miny, v[size_t(i)].y);
      maxy = std::max(maxy, v[size_t(i)].y);
    }
    // Blanks have no vertices, so leading ones are counted through minblank and trailing ones
    // through endx. A single space with advance 4, unscaled and with xorigin 0, measures 4 wide.
    minx = std::min(minx, lay.minblank);
    maxx = std::max(maxx, lay.endx);
    // A bound no vertex has touched becomes 0, so a string of blanks gets top 0 and height 0.
    auto settled = [](float v, float start) { return v == start ? 0.0f : v; };
    l = settled(minx, 10000);
    const float r = settled(maxx, -10000);
    t = settled(miny, 10000);
    const float b = settled(maxy, -10000);
    w = r - l;
    h = b - t;
  }
  if (left) *left = l;
  if (top) *top = t;
  if (width) *width = w;
  if (height) *height = h;
}

FONTMESH *FONT_buildmesh(FONT *font, float x, float y, const char *string) {
  const int n = FONT_strlen(font, string);
  // Must happen here: FONT_drawmesh passes the shared index list on without growing it.
  GrowIndex(n);
  auto *mesh = static_cast<FONTMESH *>(FONT_driverp->alloc(int32_t(sizeof(FONTMESH))));
  if (!mesh) return nullptr;
  // An empty string still gets a block for one glyph, so its mesh is valid with count 0 and null
  // means just that memory ran out.
  auto *vertices = static_cast<FONTVERTEX *>(FONT_driverp->alloc(int32_t(std::max(n, 1) * 4 * sizeof(FONTVERTEX))));
  if (!vertices) {
    FONT_driverp->free(mesh);
    return nullptr;
  }
  // Clipping and vertex colours are fixed at this point; moving the mesh later doesn't clip it
  // again.
  const Layout l = BuildQuads(font, x, y, string, vertices);
  *mesh = {font, l.count, vertices, x, y, font->z, l.endx, l.minblank};
  return mesh;
}

void FONT_movemesh(FONTMESH *mesh, float x, float y, float z) {
  if (!mesh) {
    ERROR_REPORT("FONT_movemesh - NULL mesh\n");
    return;
  }
  for (int i = 0; i < mesh->count; ++i) {
    // The target is absolute: a mesh at x 10 moved to 25 gets 15 added to its vertices. The stored
    // position must therefore be updated after the loop, not before.
    mesh->vertices[i].x += x - mesh->x;
    mesh->vertices[i].y += y - mesh->y;
    mesh->vertices[i].z += z - mesh->z;
  }
  mesh->x = x;
  mesh->y = y;
  mesh->z = z;
}

void FONT_drawmesh(FONTMESH *mesh) {
  if (!mesh) {
    ERROR_REPORT("FONT_drawmesh - NULL mesh\n");
    return;
  }
  if (mesh->count == 0) return;
  std::vector<FONTVERTEX> copy(mesh->vertices, mesh->vertices + mesh->count);
  // Ramp colours are those the font has now, not those it had when the mesh was built. The mesh
  // refers to its font, which must still exist.
  DrawQuads(mesh->font, copy.data(), mesh->count);
}

void FONT_freemesh(FONTMESH *mesh) {
  if (!mesh) {
    ERROR_REPORT("FONT_freemesh - NULL mesh\n");
    return;
  }
  // The vertices go first, since their pointer lies in the mesh block.
  FONT_driverp->free(mesh->vertices);
  FONT_driverp->free(mesh);
}

int FONT_prepare(FONT *font) {
  // Drivers take 4-bit coverage images; 1-bit images are the text writer's.
  if (font->imagedepth != 4) return 0;
  if (!font->texture) {
    // The font remembers the driver that made its texture, so later updates, draws and the release
    // go to that one even if another is installed meanwhile.
    font->driver = FONT_driverp;
    font->texture = font->driver->talloc(font->image->width(), font->image->height());
    font->dirty = 1;
    if (!font->texture) return 0;
  }
  // The ramp has to be rebuilt before tupdate, which is given the sixteen colours along with the
  // pixels.
  buildblendtable(font);
  const auto *pixels = reinterpret_cast<const uint8_t *>(font->image) + SHAPE_HEADERSIZE;
  // A failed update leaves dirty set, so the next draw tries again.
  if (!font->driver->tupdate(font->texture, pixels, font->ramp)) return 0;
  font->dirty = 0;
  return 1;
}

// ---- colour ramps -------------------------------------------------------------

uint32_t colourblend(uint32_t a, int wa, uint32_t b, int wb) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = int(a >> shift & 0xFF), cb = int(b >> shift & 0xFF);
    // A weighted mean of each channel, alpha included, rounded down; the weights must not add up
    // to 0. Channels 255 and 0 with weights 5 and 10 give 85.
    const int c = std::clamp((ca * wa + cb * wb) / (wa + wb), 0, 255);
    out |= uint32_t(c) << shift;
  }
  return out;
}

void colourramp2(uint32_t *ramp, uint32_t c8, uint32_t c9) {
  // An odd c9 selects the text colour itself with alpha 0 as the background, so glyph edges fade
  // out without a tint; an even c9 is used as the background colour. Level 0 is the background and
  // level 15 is c8.
  const uint32_t base = (c9 & 1) ? (c8 & 0x00FFFFFFu) : c9;
  for (int i = 0; i < 16; ++i) ramp[i] = colourblend(c8, i, base, 15 - i);
}

void colourramp3(uint32_t *ramp, uint32_t c8, uint32_t c9, uint32_t c10) {
  // A background with alpha 0 becomes fully transparent black.
  const uint32_t d = c9 > 0x00FFFFFFu ? c9 : 0;
  ramp[0] = d;
  ramp[1] = c10;
  // Levels 1 to 4 run from c10 towards the background, 5 to 9 from there up to c8, and 10 to 13
  // from c8 back towards c10. Level 2, for example, is three parts c10 to one part background.
  for (int k = 1; k <= 3; ++k) ramp[1 + k] = colourblend(c10, 4 - k, d, k);
  for (int k = 1; k <= 4; ++k) ramp[4 + k] = colourblend(d, 5 - k, c8, k);
  ramp[9] = c8;
  for (int k = 1; k <= 4; ++k) ramp[9 + k] = colourblend(c8, 5 - k, c10, k);
  ramp[14] = ramp[15] = 0;
}

void colourramp(uint32_t *ramp, uint32_t c8, uint32_t c9, uint32_t, uint32_t c11) {
  // A background with alpha 0 is replaced by c11 made transparent, so the outer edge fades in the
  // colour next to it. The third colour plays no part in this ramp.
  const uint32_t base = (c9 >> 24) ? c9 : (c11 & 0x00FFFFFFu);
  for (int i = 0; i < 8; ++i) ramp[i] = colourblend(base, 8 - i, c11, i);
  // Level 8 is pure c11 and level 15 pure c8. The weights add up to 7 here but to 8 in the lower
  // half, which stops one step short of c11.
  for (int i = 8; i < 16; ++i) ramp[i] = colourblend(c11, 15 - i, c8, i - 8);
}

void buildblendtable(FONT *font) {
  const uint32_t *c = font->rampcolour;
  switch (FONT_getstate(font, 17)) {
    case 3: colourramp3(font->ramp, c[0], c[1], c[2]); break;
    case 4: colourramp(font->ramp, c[0], c[1], c[2], c[3]); break;
    default: colourramp2(font->ramp, c[0], c[1]); break;
  }
}

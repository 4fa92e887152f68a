// Texture chopping and the renderer-window primitives.
#include "gfx/drovak/texchop.h"

#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/convert.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"

uint32_t TEXCHOP_vertexcolour = 0xFFFFFFFFu;

namespace {

// Made on demand by TEXCHOP_drawstaged; null means the next staged draw has to build it.
TEXCHOP *gStaging = nullptr;

DROVAK_vertex Vertex(float x, float y, float u, float v, uint32_t colour) {
  return DROVAK_vertex{x, y, 0.0f, 1.0f, colour, 0, u, v};
}

// The value is a depth code, not always a bit count: the 16-bit layouts are told apart by their
// channel digits, such as 565 against 1555. 0 marks a format that tiles cannot use.
int ShapeDepthOfFormat(int format) {
  switch (format) {
    case DROVAK_TEX_ARGB_8888: return 32;
    case DROVAK_TEX_ARGB_4444: return 4444;
    case DROVAK_TEX_RGB_565: return 565;
    case DROVAK_TEX_ARGB_1555: return 1555;
    case DROVAK_TEX_RGB_555: return 555;
    case DROVAK_TEX_INDEX_8: return 8;
    default: return 0;
  }
}

}  // namespace

int TEXCHOP_shapetype(int format) {
  const int depth = ShapeDepthOfFormat(format);
  return depth ? SHAPE_typefordepth(depth) : 0;
}

// Returns a complete set or null. The renderer must be loaded, since both textures are allocated
// from it here.
TEXCHOP *TEXCHOP_create(int tilewidth, int tileheight, int format, uint32_t flags) {
  const int depth = ShapeDepthOfFormat(format);
  if (!depth || tilewidth <= 0 || tileheight <= 0 || !DROVAK_loaded()) return nullptr;
  auto *set = static_cast<TEXCHOP *>(GFX_alloc("CHOP texes", sizeof(TEXCHOP), GFX_defaultblockflags()));
  if (!set) return nullptr;
  // Zeroed fields let TEXCHOP_free take a half-built set: it skips a null work shape and textures
  // that are 0.
  std::memset(set, 0, sizeof *set);
  set->tilewidth = tilewidth;
  set->tileheight = tileheight;
  set->format = format;
  set->flags = flags;
  set->work = SHAPE_create(tilewidth, tileheight, depth, GFX_defaultblockflags());
  // A tile smaller than the work shape fills only part of it, yet the whole shape is uploaded;
  // clearing it gives the rest defined contents.
  if (set->work) std::memset(set->work->data(), 0, static_cast<size_t>(SHAPE_rowbytes(set->work)) * tileheight);
  set->texture[0] = DROVAK.talloc(tilewidth, tileheight, format, 0, 0);
  set->texture[1] = DROVAK.talloc(tilewidth, tileheight, format, 0, 0);
  if (!set->work || !set->texture[0] || !set->texture[1]) {
    TEXCHOP_free(set);
    return nullptr;
  }
  return set;
}

void TEXCHOP_free(TEXCHOP *set) {
  if (!set) return;
  if (set->work) GFX_free(set->work);
  // The textures go back too while the renderer that made them is loaded.
  if (DROVAK_loaded()) {
    for (uint32_t t : set->texture)
      if (t) DROVAK.tfree(t);
  }
  GFX_free(set);
}

namespace {

// TEXCHOP_draw; `uploadFailed` tells the renderer refused a tile's pixels
// (its textures were reset under the set), the one failure that making the
// set again can mend.
int DrawTiles(TEXCHOP *set, const SHAPE *shape, float x, float y, float width, float height,
              bool &uploadFailed) {
  uploadFailed = false;
  if (!set || !shape || !DROVAK_loaded()) return 0;
  // Packed pixels are unpacked into a temporary copy for the draw.
  const SHAPE_unpacked unpacked(shape);
  // The pointer now depends on the temporary above, which has to stay in scope until the last row
  // is read.
  shape = unpacked.get();
  if (!shape) return 0;
  const int W = shape->width(), H = shape->height();
  const int worktype = set->work->type();
  GFX_rowroutine convert = nullptr;
  // Only the low seven bits of the type are compared; when they match, rows are copied as they are
  // and no converter is needed.
  const bool same = (shape->type() & 0x7F) == worktype;
  if (!same) {
    convert = SHAPE_rowconverter(shape, worktype, 1);
    if (!convert) return 0;
  }
  // An empty shape counts as drawn. Leaving here also keeps the scale below from dividing by zero.
  if (W <= 0 || H <= 0) return 1;
  const int TW = set->tilewidth, TH = set->tileheight;
  // 15-bit pixels occupy 16 bits in memory, so offsets and row lengths must be reckoned with 16.
  const int srcbits = SHAPE_depth(shape) == 15 ? 16 : SHAPE_depth(shape);
  const int srcrow = SHAPE_rowbytes(shape), workrow = SHAPE_rowbytes(set->work);
  // Screen units per shape pixel. A shape 100 wide drawn 200 wide with 64-pixel tiles has sx = 2:
  // the first tile covers 0 to 128 and the second, 36 pixels wide, covers 128 to 200.
  const float sx = width / static_cast<float>(W), sy = height / static_cast<float>(H);
  for (int ty = 0; ty < H; ty += TH) {
    const int th = H - ty < TH ? H - ty : TH;
    for (int tx = 0; tx < W; tx += TW) {
      const int tw = W - tx < TW ? W - tx : TW;
      for (int r = 0; r < th; ++r) {
        const uint8_t *src = shape->data() + static_cast<size_t>(ty + r) * srcrow + (static_cast<size_t>(tx) * srcbits) / 8;
        uint8_t *dst = set->work->data() + static_cast<size_t>(r) * workrow;
        if (same) std::memcpy(dst, src, (static_cast<size_t>(tw) * srcbits + 7) / 8);
        else convert(dst, src, tw);
      }
      // Both edges are computed from the shape's origin, so a tile's right edge comes from the
      // same expression as its neighbour's left edge and no gap opens between them.
      const float left = x + tx * sx, right = x + (tx + tw) * sx;
      const float top = y + ty * sy, bottom = y + (ty + th) * sy;
      // Limits the quad to the filled part of the texture: a 36-pixel tile in a 64-pixel texture
      // ends at u = 0.5625. What earlier tiles left beyond that is not addressed.
      const float u1 = static_cast<float>(tw) / TW, v1 = static_cast<float>(th) / TH;
      const uint32_t c = TEXCHOP_vertexcolour;
      DROVAK_vertex a = Vertex(left, top, 0, 0, c), b = Vertex(right, top, u1, 0, c);
      DROVAK_vertex d = Vertex(right, bottom, u1, v1, c), e = Vertex(left, bottom, 0, v1, c);
      const uint32_t texture = set->texture[set->next];
      // Alternating the two textures sends each upload to a different one from the quad before it,
      // also across separate draws with the same set.
      set->next ^= 1;
      // The upload has to precede the draw. If it is refused midway, the tiles before it have
      // already been drawn.
      if (!DROVAK.tupdate(texture, set->work->data(), nullptr)) {
        uploadFailed = true;
        return 0;
      }
      DROVAK.settexture(texture);
      DROVAK.drawquad(&a, &b, &d, &e);
    }
  }
  return 1;
}

}  // namespace

// Gives 0 for a refused upload as well as for a missing converter, without telling the caller
// which; TEXCHOP_drawstaged uses the distinction to retry.
int TEXCHOP_draw(TEXCHOP *set, const SHAPE *shape, float x, float y, float width, float height) {
  bool uploadFailed;
  return DrawTiles(set, shape, x, y, width, height, uploadFailed);
}

int TEXCHOP_drawstaged(const SHAPE *shape, int x, int y, int width, int height) {
  if (!DROVAK_loaded()) return 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!gStaging) {
      int format = DROVAK_TEX_ARGB_4444;
      const DROVAK_aboutrecord *about = DROVAK.about ? DROVAK.about() : nullptr;
      // Asks for bit 0 set and bit 1 clear in the format's entry; any other combination, or no
      // format table, falls back to ARGB_4444.
      if (about && about->textureFormats && (about->textureFormats[DROVAK_TEX_ARGB_8888] & 3) == 1)
        format = DROVAK_TEX_ARGB_8888;
      gStaging = TEXCHOP_create(64, 64, format, 0);
      if (!gStaging) return 0;
    }
    bool uploadFailed;
    if (DrawTiles(gStaging, shape, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                  static_cast<float>(height), uploadFailed))
      return 1;
    // A shape the tiles cannot take keeps the set: making it again would
    // only leave two more textures in the renderer on every draw.
    if (!uploadFailed) return 0;
    // The renderer no longer knows the tiles (its textures were reset):
    // make the set again once.
    TEXCHOP_dropstaging();
  }
  // Reached when the rebuilt set was refused too. That set has been dropped as well, so the next
  // call starts afresh.
  return 0;
}

// Unlike TEXCHOP_free, this does not hand the textures back, as their handles mean nothing after a
// reset. Used while they are still valid, it would leave both allocated in the renderer.
void TEXCHOP_dropstaging() {
  if (!gStaging) return;
  if (gStaging->work) GFX_free(gStaging->work);
  GFX_free(gStaging);
  gStaging = nullptr;
}

// ---- primitives ----------------------------------------------------------------

void rendrect(float x, float y, float w, float h, uint32_t colour) {
  if (w <= 0 || h <= 0 || !DROVAK_loaded()) return;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  // The far edges must be taken before x and y are moved. w and h keep the unclipped size, because
  // the coordinate shifts are fractions of it.
  float x1 = x + w, y1 = y + h;
  if (x < WINDOW_fclipleft) {
    u0 = (WINDOW_fclipleft - x) / w;
    x = WINDOW_fclipleft;
  }
  if (y < WINDOW_fcliptop) {
    v0 = (WINDOW_fcliptop - y) / h;
    y = WINDOW_fcliptop;
  }
  if (x1 > WINDOW_fclipright) {
    u1 -= (x1 - WINDOW_fclipright) / w;
    x1 = WINDOW_fclipright;
  }
  if (y1 > WINDOW_fclipbottom) {
    v1 -= (y1 - WINDOW_fclipbottom) / h;
    y1 = WINDOW_fclipbottom;
  }
  // A rectangle wholly outside the clip area ends up with crossed edges and is dropped here.
  if (x1 <= x || y1 <= y) return;
  DROVAK_vertex a = Vertex(x, y, u0, v0, colour), b = Vertex(x1, y, u1, v0, colour);
  DROVAK_vertex c = Vertex(x1, y1, u1, v1, colour), d = Vertex(x, y1, u0, v1, colour);
  DROVAK.drawquad(&a, &b, &c, &d);
}

// Both corners belong to the box. From (10,10) to (13,12) the rows are 4 wide and the sides 1
// high, so corner pixels are not covered twice by a side and a row.
void rendbox(float x0, float y0, float x1, float y1, uint32_t colour) {
  rendrect(x0, y0, x1 - x0 + 1, 1, colour);
  rendrect(x0, y1, x1 - x0 + 1, 1, colour);
  rendrect(x0, y0 + 1, 1, y1 - y0 - 1, colour);
  rendrect(x1, y0 + 1, 1, y1 - y0 - 1, colour);
}

void rendpixel(float x, float y, uint32_t colour) { rendrect(x, y, 1, 1, colour); }

void rendline(float x0, float y0, float x1, float y1, uint32_t colour) {
  if ((x0 == x1 && y0 == y1) || !DROVAK_loaded()) return;
  const float l = WINDOW_fclipleft, t = WINDOW_fcliptop, r = WINDOW_fclipright, b = WINDOW_fclipbottom;
  // Move each end outside the clip rectangle along the line onto the edge it
  // crosses; a line wholly beyond one edge is not drawn.
  for (int i = 0; i < 2; ++i) {
    float &px = i ? x1 : x0, &py = i ? y1 : y0;
    // The second pass measures against the first end as already moved, which still lies on the
    // same line.
    const float qx = i ? x0 : x1, qy = i ? y0 : y1;
    // The other end must not be beyond the same edge, which also keeps the divisor from being
    // zero. py is updated before px because it needs the old px: from (-10,0) to (10,20) with l =
    // 0 the end moves to (0,10).
    if (px < l && qx >= l) py += (l - px) / (qx - px) * (qy - py), px = l;
    else if (px > r && qx <= r) py += (r - px) / (qx - px) * (qy - py), px = r;
    if (py < t && qy >= t) px += (t - py) / (qy - py) * (qx - px), py = t;
    else if (py > b && qy <= b) px += (b - py) / (qy - py) * (qx - px), py = b;
  }
  if ((x0 < l && x1 < l) || (x0 > r && x1 > r) || (y0 < t && y1 < t) || (y0 > b && y1 > b)) return;
  DROVAK_vertex a = Vertex(x0, y0, 0, 0, colour), c = Vertex(x1, y1, 0, 0, colour);
  DROVAK.drawline(&a, &c);
}

void TEXCHOP_installprims() {
  // The staged variant is installed because it supplies its own chop set.
  GFX_renderer.texchopdraw = TEXCHOP_drawstaged;
  GFX_renderer.rendline = rendline;
  GFX_renderer.rendbox = rendbox;
}

// Immediate 2-D drawing through the renderer.
#include "scene/hardware/hw_prims.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/drovak/clip.h"
#include "scene/texture_manager.h"

namespace {

// Puts vertices together on the stack and hands them to the renderer table at once, after checking
// that it is loaded and has drawquad. Rectangles go through CutToClip, which cuts x and y
// separately with CutAxis and moves the texture coordinates along with the edges, and then through
// DrawCut. Lines and free quads are tested by outcode and go to the CLIP routines only when they
// cross an edge. The selected texture is shared renderer state: some functions set it, some clear
// it, and the tiled and free quads draw with whatever the caller selected.
bool Ready() { return DROVAK_loaded() && DROVAK.drawquad != nullptr; }

// The cleared texture stays in force after the caller returns, so textured drawing that follows
// has to select its own again.
void Untextured() { DROVAK.setstate(DROVAK_STATE_TEXTURE, 0); }

void DrawQuadOf(const DROVAK_vertex q[4]) { DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]); }

// The four edges of a rectangle cut by a clip rectangle, with texture
// coordinates interpolated at the cuts. False when nothing is left.
struct CutRect {
  // Edges are in pixels; u0, v0 belong to the top left corner and u1, v1 to the bottom right.
  float x0, y0, x1, y1, u0, v0, u1, v1;
};

// One axis of a rectangle from lo to lo + length, cut to clipLo..clipHi,
// its texture coordinate running from t0 to t1: the kept span and its
// coordinates. False when nothing is left.
bool CutAxis(int32_t lo, float length, int32_t clipLo, int32_t clipHi, float t0, float t1, float &a, float &b,
             float &ta, float &tb) {
  // With lo -10, length 40, clip 0..20 and t 0..1, the low cut gives a 0, ta 0.25 and kept 30. The
  // high cut then takes b from 30 to 20 and tb to 0.75.
  a = float(lo), ta = t0, tb = t1;
  float kept = length;
  if (lo < clipLo) {
    const float d = float(clipLo - lo);
    a = float(clipLo);
    ta = t0 + d / length * (t1 - t0);
    kept = length - d;
    if (kept <= 0.0f) return false;
  }
  b = a + kept;
  if (b > float(clipHi)) {
    // The fraction is measured from the uncut start over the full length, so a cut already made at
    // the low end does not shift it.
    tb = t0 + (length - (b - float(clipHi))) / length * (t1 - t0);
    b = float(clipHi);
  }
  return a < b;
}

bool CutToClip(const JW_Rect &rect, const JW_Rect &clip, float uLeft, float vTop, float uRight, float vBottom,
               CutRect &out) {
  const float w = float(rect.right - rect.left), h = float(rect.bottom - rect.top);
  // Empty or reversed rectangles stop here, which also keeps CutAxis from dividing by a zero
  // length.
  if (w <= 0.0f || h <= 0.0f) return false;
  return CutAxis(rect.left, w, clip.left, clip.right, uLeft, uRight, out.x0, out.x1, out.u0, out.u1) &&
         CutAxis(rect.top, h, clip.top, clip.bottom, vTop, vBottom, out.y0, out.y1, out.v0, out.v1);
}

void DrawCut(const CutRect &c, float z, uint32_t colour) {
  const DROVAK_vertex q[4] = {MakeVertex(c.x0, c.y0, z, colour, c.u0, c.v0), MakeVertex(c.x1, c.y0, z, colour, c.u1, c.v0),
                              MakeVertex(c.x1, c.y1, z, colour, c.u1, c.v1), MakeVertex(c.x0, c.y1, z, colour, c.u0, c.v1)};
  DrawQuadOf(q);
}

}  // namespace

float TextureUExtent(const TextureRecord *t) { return t ? t->uExtent : 1.0f; }
float TextureVExtent(const TextureRecord *t) { return t ? t->vExtent : 1.0f; }
int32_t TextureSide(const TextureRecord *t, int32_t axis) {
  // A side of 0 means unknown; DrawTextureCropped then takes the extent and never divides by it.
  if (t == nullptr || t->pool == nullptr) return 0;
  return 1 + (axis == 0 ? t->pool->widthLess1 : t->pool->heightLess1);
}
uint32_t TextureKeyOf(const TextureRecord *t) { return t ? t->key : 0xFFFFFFFFu; }

float RhwForDepth(float z) { return z > 0.0f ? 1.0f / (z * 65535.0f) : 10000000.0f; }

DROVAK_vertex MakeVertex(float x, float y, float z, uint32_t colour, float u, float v) {
  return DROVAK_vertex{x, y, z, RhwForDepth(z), colour, 0, u, v};
}

void DrawLine3D(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
  if (!Ready()) return;
  Untextured();
  const DROVAK_vertex a = MakeVertex(x0, y0, z, colour), b = MakeVertex(x1, y1, z, colour);
  uint8_t oa = 0, ob = 0;
  CLIP_outcode(&a, &oa);
  CLIP_outcode(&b, &ob);
  // A bit set in both codes puts both ends beyond the same edge, so no part of the line can show.
  if (oa & ob) return;
  if (oa | ob)
    CLIP_line(&a, &b, oa, ob);
  else
    DROVAK.drawline(&a, &b);
}

void DrawFilledQuad(int32_t left, int32_t top, float z, int32_t width, int32_t height, uint32_t colour) {
  if (!Ready()) return;
  Untextured();
  const float l = float(left), t = float(top), r = float(left + width), b = float(top + height);
  const DROVAK_vertex q[4] = {MakeVertex(l, t, z, colour), MakeVertex(r, t, z, colour), MakeVertex(r, b, z, colour),
                              MakeVertex(l, b, z, colour)};
  DrawQuadOf(q);
}

void DrawSpriteClipped(const JW_Rect &rect, float z, TextureRecord *texture, const JW_Rect &clip, uint32_t colour,
                       uint32_t flipV) {
  if (!Ready() || !TextureIsCurrent(texture, TextureKeyOf(texture))) return;
  // Selected before the cut is known, so the texture changes even when the clip leaves nothing to
  // draw.
  DROVAK.settexture(TextureSelect(texture));
  const float uMax = TextureUExtent(texture), vMax = TextureVExtent(texture);
  CutRect c;
  // A flipped image runs from vMax at the top to 0 at the bottom.
  if (CutToClip(rect, clip, 0.0f, flipV ? vMax : 0.0f, uMax, flipV ? 0.0f : vMax, c)) DrawCut(c, z, colour);
}

void DrawTexturedRectClipped(const JW_Rect &rect, float z, TextureRecord *texture, const JW_Rect &clip,
                             uint32_t colour, float uLeft, float vTop, float uRight, float vBottom) {
  if (!Ready() || !TextureIsCurrent(texture, TextureKeyOf(texture))) return;
  DROVAK.settexture(TextureSelect(texture));
  CutRect c;
  if (CutToClip(rect, clip, uLeft, vTop, uRight, vBottom, c)) DrawCut(c, z, colour);
}

void DrawTextureCropped(const JW_Rect &rect, float z, TextureRecord *texture) {
  if (!Ready() || texture == nullptr) return;
  DROVAK.settexture(TextureSelect(texture));
  const float w = float(rect.right - rect.left), h = float(rect.bottom - rect.top);
  const float tw = float(TextureSide(texture, 0)), th = float(TextureSide(texture, 1));
  // A rectangle narrower than the texture shows its left part at one texel per pixel: 100 pixels
  // of a 256 texel side end at u 0.39. A rectangle at least as wide stretches the whole image
  // extent over itself. The height follows the same rule.
  const float uMax = w < tw ? w / tw : TextureUExtent(texture);
  const float vMax = h < th ? h / th : TextureVExtent(texture);
  const CutRect c{float(rect.left), float(rect.top), float(rect.left) + w, float(rect.top) + h, 0, 0, uMax, vMax};
  DrawCut(c, z, 0xFFFFFFFFu);
}

void ReadScreenRect(const JW_Rect &rect, int32_t imageWidth, int32_t imageHeight, uint16_t *pixels, uint8_t mode) {
  // The rectangle is cut to the image and not to the window, since the image's size bounds what
  // may be written to pixels.
  if (!DROVAK_loaded() || pixels == nullptr || rect.top >= imageHeight || rect.left >= imageWidth) return;
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t width = std::min(rect.right, imageWidth) - left;
  const int32_t bottom = std::min(rect.bottom, imageHeight);
  if (width <= 0 || bottom <= top) return;
  DROVAK_lock *lock = DROVAK.lockwindow();
  const int32_t format = lock ? lock->format : 0;
  if (format == DROVAK_TEX_RGB_565 || mode != 0) {
    // The lock served only to learn the format here, and it is given back before readrect is
    // called.
    if (lock) DROVAK.unlockwindow(lock);
    // Full-width rows lie end to end in the image, so one call covers them; a narrower rectangle
    // needs a call per row to step over the rest of each image row.
    if (left == 0 && width == imageWidth) {
      DROVAK.readrect(0, top, width, bottom - top, pixels + size_t(top) * imageWidth);
    } else {
      for (int32_t y = top; y < bottom; ++y) DROVAK.readrect(left, y, width, 1, pixels + size_t(y) * imageWidth + left);
    }
    return;
  }
  if (lock && (format == DROVAK_TEX_ARGB_1555 || format == DROVAK_TEX_RGB_555) && lock->pixels) {
    // The window's rows are as long as the image's; only what both hold is read.
    const int32_t rows = std::min(bottom, lock->height), cols = std::min(left + width, lock->width);
    for (int32_t y = top; y < rows; ++y) {
      const auto *src = reinterpret_cast<const uint16_t *>(static_cast<const uint8_t *>(lock->pixels) +
                                                           size_t(y) * lock->pitch);
      uint16_t *dst = pixels + size_t(y) * imageWidth;
      // Turns 5-5-5 into 5-6-5: red and green move up one bit, blue stays, and the lowest green
      // bit becomes 0. An alpha bit is shifted out by the 16-bit cast, so 0x7FFF becomes 0xFFDF.
      for (int32_t x = left; x < cols; ++x) dst[x] = uint16_t(((src[x] & 0xFFE0) << 1) | (src[x] & 0x1F));
    }
  }
  if (lock) DROVAK.unlockwindow(lock);
}

void DrawTiledRect(JW_Rect *rect, float z, uint32_t colour, int32_t tileWidth, int32_t tileHeight,
                   uint32_t overrideColour) {
  if (rect == nullptr || !Ready() || tileWidth <= 0 || tileHeight <= 0) return;
  // The caller's rectangle keeps the clamped values, even when nothing is left to draw.
  rect->left = std::max(rect->left, 0);
  rect->top = std::max(rect->top, 0);
  rect->right = std::min(rect->right, gScreenWidth);
  rect->bottom = std::min(rect->bottom, gScreenHeight);
  if (rect->left >= rect->right || rect->top >= rect->bottom) return;
  // 0 stands for no override, so a colour of 0 can only come in through the colour argument.
  const uint32_t c = overrideColour != 0 ? overrideColour : colour;
  constexpr int kMeshTiles = 19;
  DROVAK_vertex vertices[kMeshTiles * 4];
  uint32_t indices[kMeshTiles * 4];
  for (uint32_t i = 0; i < kMeshTiles * 4; ++i) indices[i] = i;
  for (int32_t x = rect->left; x < rect->right; x += tileWidth) {
    const int32_t w = std::min(tileWidth, rect->right - x);
    // The last column is cropped and not squeezed: 100 pixels with tiles of 64 leave w 36 and u1
    // 0.5625. Rows do the same with v1.
    const float x0 = float(x), x1 = float(x + w), u1 = float(w) / float(tileWidth);
    int n = 0;
    for (int32_t y = rect->top; y < rect->bottom; y += tileHeight) {
      const int32_t h = std::min(tileHeight, rect->bottom - y);
      const float y0 = float(y), y1 = float(y + h), v1 = float(h) / float(tileHeight);
      vertices[4 * n + 0] = MakeVertex(x0, y0, z, c, 0.0f, 0.0f);
      vertices[4 * n + 1] = MakeVertex(x1, y0, z, c, u1, 0.0f);
      vertices[4 * n + 2] = MakeVertex(x1, y1, z, c, u1, v1);
      vertices[4 * n + 3] = MakeVertex(x0, y1, z, c, 0.0f, v1);
      // A full mesh is sent at once because the arrays hold 19 tiles; the remainder goes out after
      // the column, so n starts at 0 for the next one.
      if (++n == kMeshTiles) {
        DROVAK.drawquadmesh(n, vertices, indices);
        n = 0;
      }
    }
    if (n > 0) DROVAK.drawquadmesh(n, vertices, indices);
  }
}

void DrawTexturedQuad3D(TextureRecord *texture, const float corners[4][3], uint32_t colour, uint32_t flipV) {
  if (!Ready()) return;
  const float uMax = texture ? TextureUExtent(texture) : 1.0f, vMax = texture ? TextureVExtent(texture) : 1.0f;
  const float vTop = flipV ? vMax : 0.0f, vBottom = flipV ? 0.0f : vMax;
  const float us[4] = {0.0f, uMax, uMax, 0.0f}, vs[4] = {vTop, vTop, vBottom, vBottom};
  DROVAK_vertex q[4];
  uint8_t o[4];
  for (int i = 0; i < 4; ++i) {
    const float z = corners[i][2];
    // From 65534/65535 upward the rhw is fixed at 1/65535, the value RhwForDepth gives for a depth
    // of exactly 1.
    q[i] = DROVAK_vertex{corners[i][0], corners[i][1], z, z >= 0.99998474f ? 1.0f / 65535.0f : RhwForDepth(z), colour,
                         0, us[i], vs[i]};
    CLIP_outcode(&q[i], &o[i]);
  }
  // Dropped only when all four corners are beyond one common edge; corners beyond different edges
  // may still span the screen.
  if (o[0] & o[1] & o[2] & o[3]) return;
  // Corners run top left, top right, bottom right, bottom left. At least one horizontal edge must
  // run rightward and one vertical edge downward, so mirrored or collapsed quads are not drawn.
  const bool wide = q[0].x < q[1].x || q[3].x < q[2].x;
  const bool tall = q[0].y < q[3].y || q[1].y < q[2].y;
  if (!wide || !tall) return;
  if (o[0] | o[1] | o[2] | o[3])
    CLIP_quad(&q[0], &q[1], &q[2], &q[3], o[0], o[1], o[2], o[3]);
  else
    DrawQuadOf(q);
}

// The hardware draw handlers and the flush.
#include "scene/hardware/hw_draw.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "course/course_graphics.h"
#include "course/holes/hole_inf.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/clip.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_convert.h"
#include "gfx/shapes/shape_file.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_prims.h"
#include "scene/hole_render_data.h"
#include "scene/object_packer.h"
#include "scene/texture_manager.h"
#include "scene/tile_compose.h"
#include "sys/jw/jw_mem.h"

// Texture priority by object kind. An entry of 0 counts as 1 in ObjectTextureFor.
uint8_t gObjectKindPriority[256] = {};
// Counts the terrain tiles put together from their layers; tiles found again by their key do not
// add to it.
uint32_t gTilesComposed = 0;

namespace {

bool Ready() { return DROVAK_loaded() && DROVAK.setstate != nullptr; }

void SetState(int32_t state, intptr_t value) {
  if (Ready()) DROVAK.setstate(state, value);
}

// Opaque blending and a black key colour are the state the terrain handlers start from, so whoever
// changes either one calls this when done.
void ResetBlend() {
  SetState(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  SetState(DROVAK_STATE_KEYCOLOUR, static_cast<intptr_t>(0xFF000000u));
}

void LoadPalette(const uint32_t *palette) {
  if (Ready() && palette) DROVAK.tupdate(0, nullptr, palette);
}

// The draw library is given one palette at a time here, so a handler that loads its own has to put
// the terrain palette back, or later paletted tiles show wrong colours.
void LoadTerrainPalette() { LoadPalette(gExpandedPalettes[15]); }

// Object images: paletted ones load their palette and key on its entry
// 255, the others blend by their alpha.
void BeginObjectBlend(bool paletted, const uint32_t palette[256]) {
  // The state calls below are made directly, so the caller must have checked Ready first.
  if (paletted) {
    LoadPalette(palette);
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_KEY);
    DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, static_cast<intptr_t>(palette[255]));
  } else {
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  }
}

// Lays the whole texture over the quad, in the same corner order as BuildCellQuad, and clears the
// specular colour.
void StandardUV(DROVAK_vertex v[4]) {
  constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) v[i].u = kU[i], v[i].v = kV[i], v[i].specular = 0;
}

// Outcodes of a quad; true when all four share an outside bit.
bool OutcodesOf(const DROVAK_vertex v[4], uint8_t o[4]) {
  for (int i = 0; i < 4; ++i) CLIP_outcode(&v[i], &o[i]);
  return (o[0] & o[1] & o[2] & o[3]) != 0;
}

// A quad, or two triangles split from the second to the fourth vertex,
// through the clipper when any corner lies outside.
void DrawSplitQuad(const DROVAK_vertex v[4], const uint8_t o[4], bool split) {
  const bool clip = (o[0] | o[1] | o[2] | o[3]) != 0;
  if (!split) {
    if (clip)
      CLIP_quad(&v[0], &v[1], &v[2], &v[3], o[0], o[1], o[2], o[3]);
    else
      DROVAK.drawquad(&v[0], &v[1], &v[2], &v[3]);
    return;
  }
  // Both triangles contain vertices 1 and 3 and go round in the same direction as the quad.
  // EmitPatchCell asks for the split when corners 0 and 2, on either side of this line, differ in
  // height.
  constexpr int kTris[2][3] = {{3, 0, 1}, {1, 2, 3}};
  for (const auto &t : kTris) {
    if (clip)
      CLIP_tri(&v[t[0]], &v[t[1]], &v[t[2]], o[t[0]], o[t[1]], o[t[2]]);
    else
      DROVAK.drawtri(&v[t[0]], &v[t[1]], &v[t[2]]);
  }
}

// The bytes a mask may be read from: up to the end of the hole's mask data
// when it lies there, else one run byte per mask pixel at most.
std::span<const uint8_t> MaskSpan(const uint8_t *mask) {
  if (mask == nullptr) return {};
  const uint8_t *begin = gHoleRenderData.maskData, *end = HoleMaskDataEnd();
  if (begin && end && mask >= begin && mask < end) return {mask, size_t(end - mask)};
  return {mask, 256};
}

}  // namespace

// Returns the slot's texture while it is current for the key and otherwise makes a new one from
// the brush. The caller must have locked the brush. The result is null without an image, for a
// depth that cannot be converted and for an image larger than its texture.
TextureRecord *ImageTexture(Brush &image, uint32_t key, int32_t format, int32_t flags, uint8_t priority,
                            TextureRecord **slot, const uint32_t palette[256]) {
  TextureRecord *record = *slot;
  if (TextureIsCurrent(record, key)) return record;
  const SHAPE *shape = image.image;
  if (shape == nullptr) return nullptr;
  const bool indexed = format == DROVAK_TEX_INDEX_8;
  // A prepared image already lies in rows of its texture's side, in the
  // format when that has 16-bit texels.
  const int prepared = int(PreparedTextureSide(&image));
  if (prepared != 0 && (SHAPE_depth(shape) == 16 || (indexed && SHAPE_depth(shape) == 8)))
    return CreateTextureFromShape(shape, prepared, format, uint32_t(flags), key, priority, flags ? palette : nullptr,
                                  slot);
  if (SHAPE_depth(shape) != 8) return nullptr;
  const int w = shape->width(), h = shape->height();
  const int size = prepared != 0 ? prepared : RoundTextureSize(std::max(w, h));
  // A prepared image has rows as long as its texture's side, not as its own width; reading it by
  // width would slant the picture.
  const int rowLength = prepared != 0 ? prepared : w;
  if (w > size || h > size) return nullptr;
  // 8-bit indices stay as they are; every other format is converted (the
  // alpha-index format keeps the index beside its colour's alpha).
  std::vector<uint8_t> staged(SHAPE_HEADERSIZE + size_t(size) * size * (indexed ? 1 : 2), 0);
  auto *target = reinterpret_cast<SHAPE *>(staged.data());
  std::memcpy(target->b, shape->b, SHAPE_HEADERSIZE);
  // The copied header still has the source's link to a following shape, which does not belong to
  // this single staging image.
  target->setnext(0);
  if (indexed) {
    // Rows are spread to the texture's side. A 40-pixel row in a 64-texel texture leaves 24 zero
    // bytes from the initial fill.
    for (int y = 0; y < h; ++y)
      std::memcpy(target->data() + size_t(y) * size, shape->data() + size_t(y) * rowLength, size_t(w));
  } else {
    target->settype(SHAPE_TYPE_565);
    ConvertPixelsTo16(shape->data(), w, h, rowLength, palette, format, 1,
                      reinterpret_cast<uint16_t *>(target->data()), size, size);
  }
  return CreateTextureFromShape(target, size, format, uint32_t(flags), key, priority, flags ? palette : nullptr, slot);
}

// ---- simple handlers ---------------------------------------------------------------------------------

uint32_t DrawUntexturedQuadNode(DrawNode *node) {
  auto *n = static_cast<UntexturedQuadNode *>(node);
  if (Ready()) {
    DROVAK.setstate(DROVAK_STATE_TEXTURE, 0);
    // clip is the four outcodes combined, set when the node was built; at zero no corner lies
    // outside, and the clipper can be passed over.
    if (n->clip)
      CLIP_quad(&n->v[0], &n->v[1], &n->v[2], &n->v[3], n->outcodes[0], n->outcodes[1], n->outcodes[2], n->outcodes[3]);
    else
      DROVAK.drawquad(&n->v[0], &n->v[1], &n->v[2], &n->v[3]);
  }
  return sizeof(UntexturedQuadNode);
}

uint32_t DrawTexturedQuadNode(DrawNode *node) {
  auto *n = static_cast<TexturedQuadNode *>(node);
  if (Ready()) {
    // The node has a ready texture handle and no outcodes, and the quad goes straight to the
    // library, so its builder must supply corners that need no clipping.
    DROVAK.settexture(n->handle);
    DROVAK.drawquad(&n->v[0], &n->v[1], &n->v[2], &n->v[3]);
  }
  return sizeof(TexturedQuadNode);
}

uint32_t DrawUntexturedTriNode(DrawNode *node) {
  auto *n = static_cast<UntexturedTriNode *>(node);
  if (Ready()) {
    DROVAK.setstate(DROVAK_STATE_TEXTURE, 0);
    CLIP_trivertices(&n->v[0], &n->v[1], &n->v[2]);
  }
  return sizeof(UntexturedTriNode);
}

uint32_t DrawFilledRectNode(DrawNode *node) {
  auto *n = static_cast<FilledRectNode *>(node);
  if (Ready()) {
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    // The node stores two corners while the call wants a size: x0 10 and x1 30 give a width of 20.
    DrawFilledQuad(n->x0, n->y0, n->depth, n->x1 - n->x0, n->y1 - n->y0, n->colour);
    WINDOW_unset();
  }
  return sizeof(FilledRectNode);
}

uint32_t DrawSpriteNode(DrawNode *node) {
  auto *n = static_cast<SpriteNode *>(node);
  if (!Ready() || TextureSelect(n->texture) == 0) return sizeof(SpriteNode);
  const HardwareTextureSettings s = HardwareTextures();
  // A palette is loaded just when the sprite has one and the hardware's sprite format uses
  // palettes; otherwise the texture's own alpha does the blending.
  const bool paletted = n->palette != nullptr && s.spritePalette != 0;
  if (paletted) {
    uint32_t palette[256];
    ClutColours(n->palette, palette);
    LoadPalette(palette);
  } else {
    SetState(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  }
  const JW_Rect rect = {int32_t(n->rect[0]), int32_t(n->rect[1]), int32_t(n->rect[2]), int32_t(n->rect[3])};
  // A u0 of -1 stands for the whole texture. Other coordinates count in 64ths, so 32 means the
  // middle of the texture.
  if (n->u0 == -1.0f) {
    DrawSpriteClipped(rect, n->depth, n->texture, gFrameTarget.rect, n->colour, 0);
  } else {
    constexpr float k = 1.0f / 64.0f;
    DrawTexturedRectClipped(rect, n->depth, n->texture, gFrameTarget.rect, n->colour, n->u0 * k, n->v0 * k, n->u1 * k,
                            n->v1 * k);
  }
  // Drawing set blending on; it goes back to opaque for what follows.
  if (paletted) LoadTerrainPalette();
  SetState(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  return sizeof(SpriteNode);
}

namespace {

// The texture of a callback node's fields: made when the slot does not
// hold the key; the palette is loaded for paletted textures.
TextureRecord *NodeTextureReady(NodeTexture &t) {
  TextureRecord *record = t.slot ? *t.slot : nullptr;
  // The source's texels must be of the texture's size: a 16-bit format
  // never reads an 8-bit image.
  const bool fits = t.source && t.format < 12 && (SHAPE_depth(t.source) + 7) / 8 == kTextureFormatBytes[t.format];
  if (!TextureIsCurrent(record, t.key) && fits) {
    // The new record is tied to the slot just when the node owns it; otherwise the slot stays as
    // it was.
    record = CreateTextureFromShape(t.source, t.size, t.format, t.flags, t.key, t.priority,
                                    static_cast<const uint32_t *>(t.palette), t.slotOwned ? t.slot : nullptr);
  }
  if (record == nullptr) return nullptr;
  // Loaded on each draw, even for an existing texture, because nodes drawn in between may have
  // loaded another palette.
  if (t.palette && t.flags) LoadPalette(static_cast<const uint32_t *>(t.palette));
  return record;
}

}  // namespace

uint32_t DrawCallbackQuadNode(DrawNode *node) {
  auto *n = static_cast<CallbackQuadNode *>(node);
  if (!Ready()) return sizeof(CallbackQuadNode);
  // The hooks run in the order before, after, last. The closing two run even when no texture could
  // be made, so state set by the first can be put back in any case.
  if (n->t.before) n->t.before(n);
  if (TextureRecord *record = NodeTextureReady(n->t)) {
    DROVAK.settexture(TextureSelect(record));
    const uint8_t *o = n->outcodes;
    // A quad with a corner beyond the near plane is dropped whole; for the other sides the clipper
    // cuts it.
    if (((o[0] | o[1] | o[2] | o[3]) & CLIP_NEAR) == 0)
      CLIP_quad(&n->v[0], &n->v[1], &n->v[2], &n->v[3], o[0], o[1], o[2], o[3]);
  }
  if (n->t.after) n->t.after(n);
  if (n->t.last) n->t.last(n);
  return sizeof(CallbackQuadNode);
}

uint32_t DrawTexturedRectNode(DrawNode *node) {
  auto *n = static_cast<TexturedRectNode *>(node);
  if (!Ready()) return sizeof(TexturedRectNode);
  if (n->t.before) n->t.before(n);
  if (TextureRecord *record = NodeTextureReady(n->t)) {
    // The corners are cut towards zero to whole pixels, so 10.9 becomes 10.
    const JW_Rect rect = {int32_t(n->rect[0]), int32_t(n->rect[1]), int32_t(n->rect[2]), int32_t(n->rect[3])};
    DrawSpriteClipped(rect, n->depth, record, gFrameTarget.rect, 0xFFFFFFFFu, 0);
  }
  if (n->t.after) n->t.after(n);
  if (n->t.last) n->t.last(n);
  return sizeof(TexturedRectNode);
}

// ---- terrain and shadow tiles ------------------------------------------------------------------------------

uint32_t DrawTerrainTileNode(DrawNode *node) {
  auto *n = static_cast<TerrainTileNode *>(node);
  // Turns the four-bit shades into vertex colours. This waits until drawing, so the nodes
  // themselves need hold just the small shade numbers.
  for (int i = 0; i < 4; ++i) n->v[i].colour = gShadeRamp[n->shades[i] & 15];
  StandardUV(n->v);
  uint8_t o[4];
  // Leaving here for a tile outside the view also saves composing its texture.
  if (OutcodesOf(n->v, o) || !Ready()) return sizeof(TerrainTileNode);
  const HardwareTextureSettings s = HardwareTextures();
  const bool paletted = s.terrainFlags != 0;
  // A composite tile has open places where its other part shows. Without a palette they need a
  // format with an alpha bit; with one, the key colour does the job.
  const bool argb1555 = n->composite && !paletted;
  const int32_t format = argb1555 ? int32_t(DROVAK_TEX_ARGB_1555) : int32_t(s.compositeFormat);
  const int32_t flags = argb1555 ? 0 : s.compositeFlags;
  const int size = n->tileSize == 64 ? 64 : 16;
  TextureRecord *record = FindTextureByKey(n->key, size - 1, format);
  if (!TextureIsCurrent(record, n->key)) {
    TileImagePair &tile = gTileImages[0][n->kind == 5 ? 0 : 2];
    const int side = n->kind == 5 ? 16 : 64;
    // The staging image is shared by all tiles of its size, and the 16-bit path below leaves
    // another type in it, so type and size are set anew each time.
    tile.shape->settype(SHAPE_TYPE_8);
    tile.shape->setwidth(side);
    tile.shape->setheight(side);
    const auto textured = [](uint16_t texture) {
      // The index is tested before the table is read, so a number past the table counts as
      // untextured.
      return texture < kTerrainTextureCount && gTerrainTextures[texture].textured != 0;
    };
    const std::span<const uint8_t> mask0 = MaskSpan(n->mask2), mask1 = MaskSpan(n->mask3);
    bool composed;
    if (paletted) {
      const TerrainTileLayers<uint8_t> layers{n->base, n->second, n->third, textured(n->texture[0]),
                                              textured(n->texture[1]), textured(n->texture[2])};
      composed = ComposeTerrainTile(n->kind, layers, mask0, mask1, std::span<uint8_t>(tile.pixels, size_t(side) * side));
    } else {
      const auto wide = [](const uint8_t *p) { return reinterpret_cast<const uint16_t *>(p); };
      const TerrainTileLayers<uint16_t> layers{wide(n->base), wide(n->second), wide(n->third), textured(n->texture[0]),
                                               textured(n->texture[1]), textured(n->texture[2])};
      auto *texels = reinterpret_cast<uint16_t *>(tile.pixels);
      composed = ComposeTerrainTile(n->kind, layers, mask0, mask1, std::span<uint16_t>(texels, size_t(side) * side));
      // Turns 565 texels into 1555: red and the upper five green bits move down one place, blue
      // stays, and the top bit makes the texel opaque. Pure green 0x07E0 becomes 0x83E0. Zero
      // stays zero and is therefore open.
      if (composed && argb1555)
        for (int i = 0; i < side * side; ++i)
          if (texels[i] != 0) texels[i] = uint16_t(((texels[i] >> 1) & 0x7FE0) | (texels[i] & 0x1F) | 0x8000);
      if (composed) tile.shape->settype(argb1555 ? SHAPE_TYPE_1555 : SHAPE_TYPE_565);
    }
    record = composed ? CreateTextureFromShape(tile.shape, side, format, uint32_t(flags), n->key, 4, nullptr, nullptr)
                      : nullptr;
    if (composed) ++gTilesComposed;
  }
  // Composing or creating the texture can fail; the tile is then left out, and its size is still
  // returned.
  if (record == nullptr) return sizeof(TerrainTileNode);
  DROVAK.settexture(TextureSelect(record));
  const bool keyed = n->composite && paletted;
  if (keyed) {
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_KEY);
    DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, static_cast<intptr_t>(gFrameColourKey));
  }
  // The corner heights decided the split when the node was built, and the outcodes come from the
  // test above, so nothing is worked out twice.
  DrawSplitQuad(n->v, o, n->split != 0);
  if (keyed) ResetBlend();
  return sizeof(TerrainTileNode);
}

uint32_t DrawShadowTileNode(DrawNode *node) {
  auto *n = static_cast<ShadowTileNode *>(node);
  if (!Ready()) return sizeof(ShadowTileNode);
  const HardwareTextureSettings s = HardwareTextures();
  TextureRecord *record = nullptr;
  if (n->textured) {
    // The key is the mask's offset in the hole data, so cells with the same mask find one shared
    // texture; 15 is the tile's side less one.
    record = FindTextureByKey(n->key, 15, s.shadowFormat);
    if (!TextureIsCurrent(record, n->key)) {
      TileImagePair &tile = gTileImages[1][0];
      tile.shape->setwidth(16);
      tile.shape->setheight(16);
      const std::span<const uint8_t> mask = MaskSpan(n->mask);
      // The same shadow is composed either as one byte a texel, with four bits each of alpha and
      // intensity, or as 16-bit 4444. The image type has to agree with the pixels before the
      // texture is made.
      if (s.shadowFormat == DROVAK_TEX_ALPHAINTEN_44) {
        tile.shape->settype(SHAPE_TYPE_8);
        ComposeAlphaShadowTile16(mask, n->maskKind != 0, tile.pixels);
      } else {
        tile.shape->settype(SHAPE_TYPE_4444);
        ComposeAlphaShadowTile16(mask, n->maskKind != 0, reinterpret_cast<uint16_t *>(tile.pixels));
      }
      record = CreateTextureFromShape(tile.shape, 16, s.shadowFormat, s.shadowFlags, n->key, 1, nullptr, nullptr);
    }
  }
  // Without a texture the cell is darkened evenly by the vertex alpha.
  const uint32_t colour = record ? 0xFF000000u : 0x40000000u;
  if (record) {
    DROVAK.settexture(TextureSelect(record));
    if (s.shadowFlags == 0) DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  } else {
    if (s.shadowFlags == 0) DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
    DROVAK.setstate(DROVAK_STATE_TEXTURE, 0);
  }
  for (DROVAK_vertex &v : n->v) v.colour = colour;
  StandardUV(n->v);
  uint8_t o[4];
  // Visibility is tested after the state changes, and just the draw call depends on it, so the
  // blend state below is restored for hidden cells too.
  if (!OutcodesOf(n->v, o)) DrawSplitQuad(n->v, o, n->split != 0);
  if (s.shadowFlags == 0) DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  return sizeof(ShadowTileNode);
}

// ---- the flag ---------------------------------------------------------------------------------------------------

uint32_t DrawFlagNode(DrawNode *node) {
  auto *n = static_cast<FlagNode *>(node);
  if (!Ready()) return sizeof(FlagNode);
  // Two values of the frame target's flags select the pin flag brush; the others take the hole
  // object's image.
  Brush &image = (gFrameTarget.flags == 1 || gFrameTarget.flags == 2) ? gPinFlagBrush : gHoleObjects[0x50].main;
  if (BrushLock(&image) != 0 || image.image == nullptr || image.height <= 0) return sizeof(FlagNode);
  // The height in pixels sets the scale: an image 60 high and 40 wide drawn 30 high gets scale 0.5
  // and width 20. The test above rules out a division by zero. Scale and width are kept in the
  // node.
  n->scale = n->height / float(image.height);
  n->width = float(image.width) * n->scale;
  const HardwareTextureSettings s = HardwareTextures();
  uint32_t palette[256];
  ClutColours(image.clut ? image.clut : SHAPE_clut(image.image), palette);
  TextureRecord *record =
      ImageTexture(image, image.reserved0, s.objectFormat, s.objectFlags, 1, BrushTextureSlot(&image), palette);
  BrushUnlock(&image);
  if (record) {
    BeginObjectBlend(s.objectFlags != 0, palette);
    const float k = n->scale != 0.0f ? n->scale : 1.0f;
    // The anchor is scaled with the image, so the anchor point lands exactly on the node's
    // position.
    const float left = n->x - float(image.anchorX) * k, top = n->y - float(image.anchorY) * k;
    const JW_Rect rect = {int32_t(left), int32_t(top), int32_t(left + n->width), int32_t(top + n->height)};
    DrawSpriteClipped(rect, n->depth, record, gFrameTarget.rect, 0xFFFFFFFFu, 0);
    if (s.objectFlags) LoadTerrainPalette();
    ResetBlend();
  }
  const JW_Rect &frame = gFrameTarget.rect;
  // The pole runs from the node's position up by its height. It is cut to the frame by hand here
  // and is drawn even when the flag's texture is missing.
  const float top = std::max(n->y - n->height, float(frame.top)), bottom = std::min(n->y, float(frame.bottom));
  if (float(frame.left) < n->x && n->x < float(frame.right) && bottom > top)
    DrawLine3D(n->x, top, n->x, bottom, n->depth, 0xFFD9C111u);
  return sizeof(FlagNode);
}

// ---- billboards ---------------------------------------------------------------------------------------------------

int32_t BillboardClass(int32_t width, int32_t height) {
  // Returns the side of the staging texture, or 0 for an image too tall to draw. 33 by 20 gives
  // 128 and 100 by 200 gives 256. The 256 class allows up to 509 rows because DrawBillboardNode
  // splits tall images in two.
  if (height >= 510) return 0;
  if (width <= 32 && height <= 32) return 32;
  if (width <= 128 && height <= 128) return 128;
  return 256;
}

uint32_t DrawBillboardNode(DrawNode *node) {
  auto *n = static_cast<BillboardNode *>(node);
  const JW_Rect &frame = gFrameTarget.rect;
  const float frameW = float(frame.right - frame.left), frameH = float(frame.bottom - frame.top);
  // Positions more than 400 pixels outside the frame are skipped before any image is decoded or
  // locked.
  if (!Ready() || n->image == nullptr || n->x < -400.0f || n->x > frameW + 400.0f || n->y < -400.0f ||
      n->y > frameH + 400.0f)
    return sizeof(BillboardNode);
  // The image: the record's own plain pixels, a decoded shape-file frame,
  // or the record's image locked.
  Brush temporary{};
  Brush *source = n->image;
  bool fromFile = false;
  if (!(n->paletteKind != 0 && n->image->packed == 0) && n->file != nullptr) {
    // The global mode is switched on for this one decode and put back before the status is looked
    // at, so a failed decode does not leave it changed.
    const uint8_t held = gAnimIn3DMode;
    gAnimIn3DMode = 1;
    const int16_t status = n->file->GetFrameShape(uint32_t(n->frame), &temporary, 0, 1);
    gAnimIn3DMode = held;
    if (status != 0) {
      BrushFree(&temporary);
      return sizeof(BillboardNode);
    }
    source = &temporary;
    fromFile = true;
  }
  if (BrushLock(source) != 0 || source->image == nullptr || SHAPE_depth(source->image) != 8) {
    BrushFree(&temporary);
    return sizeof(BillboardNode);
  }
  // A colour table attached to the image itself goes before the brush's own.
  const SHAPE *clut = SHAPE_clut(source->image) ? SHAPE_clut(source->image) : source->clut;
  SHAPE *image = source->image;
  JW_Handle resampled = 0;
  // Decoded frames that are too wide are shrunk in proportion: 512 by 300 becomes 256 by 150. A
  // record's own image wider than 256 gets class 0 below and is not drawn.
  if (image->width() > 256 && fromFile) {
    const int h = image->height() * 256 / image->width();
    resampled = ShapeResample(image, 256, h, 256, 255, 0);
    image = resampled ? static_cast<SHAPE *>(JW_MemLockHandle(resampled)) : nullptr;
  }
  const int32_t w = image ? image->width() : 0, h = image ? std::min(image->height(), 256 * 2) : 0;
  const int32_t klass = image && w <= 256 ? BillboardClass(w, image->height()) : 0;
  const bool known = n->paletteKind == 4 || n->paletteKind == 2 || (clut && (SHAPE_depth(clut) == 16 || SHAPE_depth(clut) == 32));
  if (klass != 0 && known) {
    uint32_t palette[256];
    ClutColours(clut, palette);
    SHAPE *stage = klass == 32 ? gBillboardImages[kBillboard32]
                               : klass == 128 ? gBillboardImages[kBillboard128] : gBillboardImages[kBillboard256A];
    // These keys are fixed and shared by all billboards of a class, so they do not identify a
    // picture; that is why each record is released right after drawing.
    const uint32_t key = klass == 32 ? 312 : klass == 128 ? 311 : 300;
    // Images taller than the staging image go in two parts, the lower 256
    // rows into the second one, drawn one above the other.
    struct Part {
      SHAPE *stage;
      uint32_t key;
      int32_t firstRow, rows;
    } parts[2] = {{stage, key, 0, h}, {}};
    int count = 1;
    // With 300 rows, the first part takes rows 0 to 43 and the second the remaining 256. The order
    // matters because the first part's row count depends on how much the second holds.
    if (h > 256) {
      parts[0] = {gBillboardImages[kBillboard256A], 300, 0, h - 256};
      parts[1] = {gBillboardImages[kBillboard256B], 301, h - 256, 256};
      count = 2;
    }
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
    const float k = n->anchorScale != 0.0f ? n->anchorScale : 1.0f;
    // A width or height of zero or less means the image's own size.
    const float drawW = n->width > 0.0f ? n->width : float(w), drawH = n->height > 0.0f ? n->height : float(h);
    const float left = n->x - float(image->anchorx()) * k, top = n->y - float(image->anchory()) * k;
    for (int p = 0; p < count; ++p) {
      Part &part = parts[p];
      auto *texels = reinterpret_cast<uint16_t *>(part.stage->data());
      const uint8_t *rows = image->data() + size_t(part.firstRow) * w;
      if (n->paletted)
        ConvertPixelsTo16(rows, w, part.rows, w, palette, DROVAK_TEX_ALPHAINDEX_88, 0, texels, klass, klass);
      else
        ConvertPixelsTo16(rows, w, part.rows, w, palette, n->format, 1, texels, klass, klass);
      // The staging image carries the part's true size just while the texture is made; afterwards
      // it returns to its full side for the next user.
      part.stage->setwidth(w);
      part.stage->setheight(part.rows);
      TextureRecord *record = CreateTextureFromShape(part.stage, klass, n->format, n->paletted, part.key, 1,
                                                     n->paletted ? palette : nullptr, nullptr);
      part.stage->setwidth(klass);
      part.stage->setheight(klass);
      if (record == nullptr) continue;
      TextureSelect(record);
      // Both parts use the same formula for their common edge, so they meet without a gap. With
      // top 10, a drawn height of 150 and 300 rows, a first part of 44 rows ends at 32 and the
      // second starts there.
      const float y0 = top + drawH * float(part.firstRow) / float(h), y1 = top + drawH * float(part.firstRow + part.rows) / float(h);
      const JW_Rect rect = {int32_t(left), int32_t(y0), int32_t(left + drawW), int32_t(y1)};
      DrawSpriteClipped(rect, n->depth, record, frame, 0xFFFFFFFFu, 0);
      ReleaseTextureRecord(record);
    }
    if (n->paletted) LoadTerrainPalette();
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  }
  // The shrunken copy belongs to this call and goes once both parts are drawn, since the image
  // pointer refers into it until then.
  if (resampled) {
    JW_MemUnlockHandle(resampled);
    JW_MemDisposeHandle(resampled);
  }
  // The source may be the temporary brush itself, so it is unlocked before the temporary is freed.
  BrushUnlock(source);
  BrushFree(&temporary);
  return sizeof(BillboardNode);
}

// ---- objects ------------------------------------------------------------------------------------------------------

namespace {

// The object's texture in the object pools; null when it cannot be made.
// A prepared image is keyed by its object texture number, so the kinds
// that share it share one texture; an image the packer never saw by its
// kind.
TextureRecord *ObjectTextureFor(HoleObject &object, uint32_t id, uint32_t palette[256]) {
  Brush &image = const_cast<Brush &>(ObjectImage(object));
  if (BrushLock(&image) != 0 || image.image == nullptr) return nullptr;
  // The palette is handed back to the caller as well, who loads it and takes entry 255 as the key
  // colour.
  ClutColours(image.clut ? image.clut : SHAPE_clut(image.image), palette);
  const HardwareTextureSettings s = HardwareTextures();
  const uint32_t key = (PreparedTextureSide(&image) != 0 ? image.reserved0 : id) + kObjectTextureKeyBase;
  // Placements of a kind with an alias count for the alias.
  const uint32_t kind = object.alias != 0 && object.alias < uint32_t(kHoleObjectCount) ? object.alias : id;
  // The priority table has 256 entries, hence the mask. An existing texture that is still current
  // for the key is returned without converting the image.
  TextureRecord *record = ImageTexture(image, key, s.objectFormat, s.objectFlags,
                                       std::max<uint8_t>(gObjectKindPriority[kind & 0xFF], 1),
                                       BrushTextureSlot(&image), palette);
  BrushUnlock(&image);
  return record;
}

// The number is the object's place in gHoleObjects, so the reference must be to an element of that
// array and not to a copy.
uint32_t ObjectId(const HoleObject &object) { return uint32_t(&object - gHoleObjects); }

}  // namespace

// Draws each list with a single texture in batches of up to 30 quads, which saves a texture change
// and a draw call for each object. 75 quads go out as 30, 30 and 15.
void DrawObjectQuadLists() {
  if (!Ready()) return;
  const HardwareTextureSettings s = HardwareTextures();
  bool drawn = false;
  constexpr int kMeshQuads = 30;
  DROVAK_vertex vertices[kMeshQuads * 4];
  uint32_t indices[kMeshQuads * 4];
  for (uint32_t i = 0; i < kMeshQuads * 4; ++i) indices[i] = i;
  for (NodeList &list : gDrawLists.objectLists) {
    auto *first = static_cast<ObjectSpriteRecord *>(list.head);
    // The first record's object supplies the texture and palette for the whole list, so a list
    // must hold objects of one image.
    if (first == nullptr || first->object == nullptr) continue;
    uint32_t palette[256];
    TextureRecord *record = ObjectTextureFor(*first->object, ObjectId(*first->object), palette);
    if (record == nullptr) continue;
    // The blend mode is set once, before the first list that can be drawn; if there is none, the
    // state is neither changed nor restored.
    if (!drawn) DROVAK.setstate(DROVAK_STATE_BLEND, s.objectFlags ? DROVAK_BLEND_KEY : DROVAK_BLEND_ALPHA);
    drawn = true;
    if (s.objectFlags) {
      LoadPalette(palette);
      DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, static_cast<intptr_t>(palette[255]));
    }
    DROVAK.settexture(TextureSelect(record));
    int quads = 0;
    for (DrawNode *node = list.head; node; node = node->next) {
      const auto *object = static_cast<const ObjectSpriteRecord *>(node);
      // An object whose quad cannot be built does not raise the count, so the next one overwrites
      // its place. A full batch is sent at once, before the vertex array could overflow.
      if (BuildObjectQuad(*object, &vertices[4 * quads], 1, 0.0f, 1.0f, 0.0f, 1.0f) == 0 && ++quads == kMeshQuads) {
        DROVAK.drawquadmesh(quads, vertices, indices);
        quads = 0;
      }
    }
    if (quads) DROVAK.drawquadmesh(quads, vertices, indices);
  }
  if (drawn) {
    if (s.objectFlags) LoadTerrainPalette();
    ResetBlend();
  }
}

// Draws one object by itself from the terrain or front list, at its place in the drawing order,
// and so loads and restores the state for each call.
uint32_t DrawObjectQuadNode(DrawNode *node) {
  auto *n = static_cast<ObjectQuadNode *>(node);
  if (!Ready() || n->object == nullptr) return sizeof(ObjectQuadNode);
  const HardwareTextureSettings s = HardwareTextures();
  uint32_t palette[256];
  TextureRecord *record = ObjectTextureFor(*n->object, ObjectId(*n->object), palette);
  if (record == nullptr) return sizeof(ObjectQuadNode);
  BeginObjectBlend(s.objectFlags != 0, palette);
  DROVAK.settexture(TextureSelect(record));
  DROVAK_vertex q[4];
  if (n->kind >= 0x20 && n->kind <= 0x4F) {
    // Trees: crown and trunk, each over its own part of the image.
    // Each part: the u of its four corners, then their v.
    const float *f = gTreeProfiles[n->kind];
    // Each part takes eight numbers of the profile. Both are built from the same node, and a part
    // whose quad fails does not stop the other.
    for (int part = 0; part < 2; ++part, f += 8)
      if (BuildObjectQuad(*n, q, 1, f[4], f[6], f[0], f[1]) == 0) DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
  } else if (BuildObjectQuad(*n, q, 1, 0.0f, 1.0f, 0.0f, 1.0f) == 0) {
    DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
  }
  if (s.objectFlags) LoadTerrainPalette();
  ResetBlend();
  return sizeof(ObjectQuadNode);
}

// ---- the flush ------------------------------------------------------------------------------------------------------

void FlushHardwareScene(ViewProjection *, JW_GraphicsWorld *, const JW_Rect *, int32_t drawObjectLists) {
  if (Ready()) {
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    // Texture number 0 is left out. A chain holds buckets of one texture linked backwards, so the
    // newest is drawn first and its handle serves them all.
    for (int t = 1; t < kTerrainTextureCount; ++t) {
      const TextureBucket *bucket = gDrawLists.buckets[t];
      if (bucket == nullptr) continue;
      DROVAK.settexture(bucket->handle);
      for (; bucket; bucket = bucket->previous) DROVAK.drawquadmesh(int32_t(bucket->count), bucket->v, bucket->indices);
    }
    // The flat quads go first, then the linked terrain nodes in list order, the object lists if
    // asked for, and the front list last. The nodes lie in the arena, which must not be reused
    // before this is done. The returned sizes are not needed, since the links lead on.
    for (DrawNode *node = gDrawLists.terrain.head; node; node = node->next) node->handler(node);
    if (drawObjectLists) DrawObjectQuadLists();
    for (DrawNode *node = gDrawLists.front; node; node = node->next) node->handler(node);
    WINDOW_unset();
  }
  // The texture frame moves on even when nothing could be drawn.
  AdvanceTextureFrame(1);
}

#include "tile_atlas.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <utility>

#include "course/hole_inf.h"
#include "gfx/cora/shape.h"
#include "gfx/drovak/drovak.h"
#include "scene/hole_render_data.h"
#include "scene/texture_manager.h"
#include "scene/tile_compose.h"
#include "sys/util/rand.h"

namespace render_hole {
namespace {

constexpr int kCell = 64;         // every tile is shown 64 x 64
constexpr int kPitch = kCell + 4;  // with a 2-pixel border around it
constexpr int kColumns = 9;
constexpr int kAtlasWidth = kColumns * kPitch;
constexpr uint16_t kBackground = 0x2104;  // dark grey between the tiles
constexpr int kCompositeKind = 6;         // 64 x 64, layers read by their textured flags
constexpr uint8_t kCompositePriority = 4, kShadowPriority = 1;

// A tile to show: its 5-6-5 texels (size x size) and its texture key.
struct Tile {
  int size = 0;
  uint32_t key = 0;
  std::vector<uint16_t> texels;
};

uint16_t TerrainColour(uint8_t index) {
  const uint16_t *palette = gTerrainPalettes[15];
  return palette ? palette[index] : static_cast<uint16_t>(index * 0x0841 >> 3);
}

Tile FromIndices(const uint8_t *indices, int size, uint32_t key) {
  Tile t{size, key, std::vector<uint16_t>(static_cast<size_t>(size) * size)};
  for (size_t k = 0; k < t.texels.size(); ++k) t.texels[k] = TerrainColour(indices[k]);
  return t;
}

// The texture key of a composite tile of the finest level at a cell.
uint32_t CompositeKey(uint32_t cell) {
  return (static_cast<uint32_t>(kCompositeKind) * 4u) | ((cell | 0xFF000000u) << 7);
}

std::span<const uint8_t> MaskData() {
  return {gHoleRenderData.maskData, gHoleRenderData.maskDataSize};
}

const TerrainTextureRecord *Layer(int surface) {
  if (surface < 0 || surface >= kTerrainTextureCount) return nullptr;
  const TerrainTextureRecord &r = gTerrainTextures[surface];
  return r.image ? &r : nullptr;
}

// Every patch cell of the finest level, one tile per patch and base surface.
void CompositeTiles(std::vector<Tile> &tiles) {
  const HoleRenderData &d = gHoleRenderData;
  if (!d.cells || !d.patchTable) return;
  std::map<std::pair<uint32_t, int>, bool> seen;
  const int64_t cellCount = int64_t(gGridWidth) * gGridDepth;
  for (int64_t i = 0; i < cellCount; ++i) {
    const TerrainCell c = d.cells[i];
    if (c.patch == 0 || c.patch > d.patchCount) continue;
    const int base = c.surface >> 4;
    if (!seen.emplace(std::pair{uint32_t(c.patch), base}, true).second) continue;
    const uint8_t *e = d.patchTable + size_t(c.patch - 1) * 8;
    const int second = e[0], third = e[1];
    uint16_t pair;
    std::memcpy(&pair, e + 2, 2);
    const TerrainTextureRecord *b = Layer(base), *o = Layer(second), *t = third ? Layer(third) : nullptr;
    if (!b || !o) continue;
    const uint32_t off0 = pair < d.maskPairCount ? d.maskTable[pair * 2] : kNoMask;
    const uint32_t off1 = pair < d.maskPairCount ? d.maskTable[pair * 2 + 1] : kNoMask;
    TerrainTileLayers<uint8_t> layers;
    layers.base = b->image->data();
    layers.overlay = o->image->data();
    layers.third = t ? t->image->data() : nullptr;
    layers.baseTextured = b->textured != 0;
    layers.overlayTextured = o->textured != 0;
    layers.thirdTextured = t && t->textured != 0;
    uint8_t indices[kLayerTexels];
    if (!ComposeTerrainTile(kCompositeKind, layers, CoverageMaskAt(MaskData(), off0), CoverageMaskAt(MaskData(), off1),
                            indices))
      continue;
    tiles.push_back(FromIndices(indices, kLayerSize, CompositeKey(static_cast<uint32_t>(i))));
  }
}

// One soft shadow tile per shadow mask the patch entries name.
void ShadowTiles(std::vector<Tile> &tiles) {
  const HoleRenderData &d = gHoleRenderData;
  std::map<uint32_t, bool> seen;
  for (uint32_t p = 0; p < d.patchCount; ++p) {
    int32_t shadow;
    std::memcpy(&shadow, d.patchTable + size_t(p) * 8 + 4, 4);
    if (shadow == 0 || shadow == -1 || static_cast<uint32_t>(shadow) >= d.maskDataSize) continue;
    if (!seen.emplace(static_cast<uint32_t>(shadow), true).second) continue;
    uint8_t values[256];
    ComposeShadowTile16(CoverageMaskAt(MaskData(), static_cast<uint32_t>(shadow)), true, values);
    Tile t{16, 0xC0000000u | static_cast<uint32_t>(shadow), std::vector<uint16_t>(256)};
    // Shown as the darkening they stand for: 3/4 and 7/8 of white.
    for (int k = 0; k < 256; ++k)
      t.texels[k] = values[k] == kShadowTexel ? 0xBDF7 : values[k] == kHalfShadowTexel ? 0xDEFB : 0xFFFF;
    tiles.push_back(std::move(t));
  }
}

void LevelTiles(std::vector<Tile> &tiles) {
  for (int n = 0; n < kTerrainTextureCount; ++n)
    if (const SHAPE *image = gTerrainTextures[n].image)
      tiles.push_back(FromIndices(image->data(), kTerrainTextureSize, static_cast<uint32_t>(n)));
}

DROVAK_vertex Corner(float x, float y, float u, float v) { return DROVAK_vertex{x, y, 0.5f, 1.0f, 0xFFFFFFFF, 0, u, v}; }

// Draws one row of the atlas into the module's hidden window, through
// textures lent by the manager, and reads it back.
bool DrawRow(const std::vector<const Tile *> &page, Picture &out, int top, std::string &error) {
  constexpr int pageHeight = kPitch;
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.clearwindow();
  for (size_t k = 0; k < page.size(); ++k) {
    const Tile &tile = *page[k];
    std::vector<uint8_t> shape(SHAPE_HEADERSIZE + tile.texels.size() * 2);
    auto *s = reinterpret_cast<SHAPE *>(shape.data());
    s->settype(SHAPE_TYPE_565);
    s->setwidth(tile.size);
    s->setheight(tile.size);
    std::memcpy(s->data(), tile.texels.data(), tile.texels.size() * 2);
    TextureRecord *r = FindTextureByKey(tile.key, tile.size - 1, DROVAK_TEX_RGB_565);
    if (!TextureIsCurrent(r, tile.key))
      r = CreateTextureFromShape(s, tile.size, DROVAK_TEX_RGB_565, 0, tile.key,
                                 tile.size == 16 ? kShadowPriority : kCompositePriority, nullptr, nullptr);
    if (!r) {
      error = "no texture for the tile of key " + std::to_string(tile.key);
      return false;
    }
    DROVAK.settexture(TextureSelect(r));
    const float x = static_cast<float>(int(k) % kColumns * kPitch + 2);
    const float y = 2.0f;
    const DROVAK_vertex a = Corner(x, y, 0, 0), b = Corner(x + kCell, y, r->uExtent, 0);
    const DROVAK_vertex c = Corner(x + kCell, y + kCell, r->uExtent, r->vExtent), e = Corner(x, y + kCell, 0, r->vExtent);
    DROVAK.drawquad(&a, &b, &c, &e);
  }
  DROVAK.flushwindow();
  AdvanceTextureFrame(1);
  std::vector<uint16_t> shown(static_cast<size_t>(kAtlasWidth) * pageHeight);
  DROVAK.readrect(0, 0, kAtlasWidth, pageHeight, shown.data());
  DROVAK.window(DROVAK_WINDOW_NONE);
  // The module's cleared window is black: the gaps take the atlas colour.
  for (int y = 0; y < pageHeight && top + y < out.height; ++y)
    for (int x = 0; x < kAtlasWidth; ++x) {
      const int inX = x % kPitch, inY = y;
      const size_t index = size_t(x / kPitch);
      const bool inside = inX >= 2 && inX < 2 + kCell && inY >= 2 && inY < 2 + kCell && index < page.size();
      out.pixels[size_t(top + y) * out.width + x] = inside ? shown[size_t(y) * kAtlasWidth + x] : kBackground;
    }
  return true;
}

}  // namespace

bool DrawTileAtlas(Picture &out, AtlasCounts &counts, std::string &error) {
  if (!DROVAK_loaded() || !TextureManagerIsActive() || !gHoleRenderData.textureBank) {
    error = "the renderer, the texture manager and the hole must be ready";
    return false;
  }
  // The frame's noise repeats: the same tiles every run.
  const uint8_t savedIndex = gRandomIndex;
  gRandomIndex = 37;
  std::vector<Tile> composites, shadows, levels;
  CompositeTiles(composites);
  ShadowTiles(shadows);
  LevelTiles(levels);
  gRandomIndex = savedIndex;
  counts = {static_cast<int>(composites.size()), static_cast<int>(shadows.size()), static_cast<int>(levels.size())};

  // Each group starts a new row.
  std::vector<const Tile *> order;
  for (const std::vector<Tile> *group : {&composites, &shadows, &levels}) {
    for (const Tile &t : *group) order.push_back(&t);
    while (order.size() % kColumns) order.push_back(nullptr);
  }
  const int rows = static_cast<int>(order.size()) / kColumns;
  out.width = kAtlasWidth;
  out.height = std::max(rows, 1) * kPitch;
  out.pixels.assign(size_t(out.width) * out.height, kBackground);

  DROVAK.setstate(DROVAK_STATE_ZTEST, 0);
  DROVAK.setstate(DROVAK_STATE_ZWRITE, 0);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  DROVAK.setstate(DROVAK_STATE_FILTER, 0);
  // Row by row: a row of tiles is drawn into the hidden window and read back.
  for (int row = 0; row < rows; ++row) {
    std::vector<const Tile *> line;
    for (int c = 0; c < kColumns; ++c)
      if (const Tile *t = order[size_t(row * kColumns + c)]) line.push_back(t);
    if (!line.empty() && !DrawRow(line, out, row * kPitch, error)) return false;
  }
  return true;
}

}  // namespace render_hole

#include "tile_atlas.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <utility>

#include "course/holes/hole_inf.h"
#include "gfx/cora/shape.h"
#include "gfx/drovak/drovak.h"
#include "scene/hole_render_data.h"
#include "scene/texture_manager.h"
#include "scene/tile_compose.h"
#include "sys/util/rand.h"

namespace render_hole {
namespace {

constexpr int kAtlasWidth = 612;
constexpr uint16_t kBackground = 0x2104;  // dark grey between the tiles
// Composite tiles as the hardware draws distant patch cells: 16 x 16, the
// layers read by their textured flags.
constexpr int kCompositeKind = 5;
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
  std::map<std::vector<uint8_t>, bool> seen;
  const int64_t cellCount = int64_t(gGridWidth) * gGridDepth;
  for (int64_t i = 0; i < cellCount; ++i) {
    const TerrainCell c = d.cells[i];
    if (c.patch == 0 || c.patch > d.patchCount) continue;
    const int base = c.surface >> 4;
    const uint8_t *e = d.patchTable + size_t(c.patch - 1) * 8;
    const int second = e[0], third = e[1];
    uint16_t pair;
    std::memcpy(&pair, e + 2, 2);
    const TerrainTextureRecord *b = Layer(base), *o = Layer(second), *t = third ? Layer(third) : nullptr;
    if (!b || !o) continue;
    const uint32_t off0 = pair < d.maskPairCount ? d.maskTable[pair * 2] : kNoMask;
    const uint32_t off1 = pair < d.maskPairCount ? d.maskTable[pair * 2 + 1] : kNoMask;
    // Cells of the same layers and masks show the same tile (but for the
    // noise): one of them stands for all.
    const std::span<const uint8_t> mask0 = CoverageMaskAt(MaskData(), off0), mask1 = CoverageMaskAt(MaskData(), off1);
    CoverageRows rows0{}, rows1{};
    DecodeCoverageMask(mask0, rows0);
    DecodeCoverageMask(mask1, rows1);
    std::vector<uint8_t> content = {uint8_t(base), uint8_t(second), uint8_t(t ? third : 0)};
    content.insert(content.end(), reinterpret_cast<const uint8_t *>(rows0.row),
                   reinterpret_cast<const uint8_t *>(rows0.row) + sizeof rows0.row);
    if (t)
      content.insert(content.end(), reinterpret_cast<const uint8_t *>(rows1.row),
                     reinterpret_cast<const uint8_t *>(rows1.row) + sizeof rows1.row);
    if (!seen.emplace(std::move(content), true).second) continue;
    TerrainTileLayers<uint8_t> layers;
    layers.base = b->image->data();
    layers.overlay = o->image->data();
    layers.third = t ? t->image->data() : nullptr;
    layers.baseTextured = b->textured != 0;
    layers.overlayTextured = o->textured != 0;
    layers.thirdTextured = t && t->textured != 0;
    const int size = TileKindSize(kCompositeKind);
    std::vector<uint8_t> indices(static_cast<size_t>(size) * size);
    if (!ComposeTerrainTile(kCompositeKind, layers, mask0, mask1, indices)) continue;
    tiles.push_back(FromIndices(indices.data(), size, CompositeKey(static_cast<uint32_t>(i))));
  }
}

// One soft shadow tile per shadow mask the patch entries name.
void ShadowTiles(std::vector<Tile> &tiles) {
  const HoleRenderData &d = gHoleRenderData;
  std::map<std::vector<uint8_t>, bool> seen;
  for (uint32_t p = 0; p < d.patchCount; ++p) {
    int32_t shadow;
    std::memcpy(&shadow, d.patchTable + size_t(p) * 8 + 4, 4);
    if (shadow == 0 || shadow == -1 || static_cast<uint32_t>(shadow) >= d.maskDataSize) continue;
    uint8_t values[256];
    ComposeShadowTile16(CoverageMaskAt(MaskData(), static_cast<uint32_t>(shadow)), true, values);
    // Trees cast the same shadows: each one once.
    if (!seen.emplace(std::vector<uint8_t>(values, values + 256), true).second) continue;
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

// Draws one row of tiles of one size into the module's hidden window,
// through textures lent by the manager, and reads it back into the atlas.
bool DrawRow(const std::vector<const Tile *> &row, int pitch, Picture &out, int top, std::string &error) {
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.clearwindow();
  for (size_t k = 0; k < row.size(); ++k) {
    const Tile &tile = *row[k];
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
    const float x = static_cast<float>(int(k) * pitch + 1), y = 1.0f, n = static_cast<float>(tile.size);
    const DROVAK_vertex a = Corner(x, y, 0, 0), b = Corner(x + n, y, r->uExtent, 0);
    const DROVAK_vertex c = Corner(x + n, y + n, r->uExtent, r->vExtent), e = Corner(x, y + n, 0, r->vExtent);
    DROVAK.drawquad(&a, &b, &c, &e);
  }
  DROVAK.flushwindow();
  AdvanceTextureFrame(1);
  std::vector<uint16_t> shown(static_cast<size_t>(kAtlasWidth) * pitch);
  DROVAK.readrect(0, 0, kAtlasWidth, pitch, shown.data());
  DROVAK.window(DROVAK_WINDOW_NONE);
  // Only the tiles are taken: the gaps keep the atlas colour.
  for (int y = 0; y < pitch && top + y < out.height; ++y)
    for (int x = 0; x < kAtlasWidth; ++x) {
      const int inX = x % pitch;
      const bool inside = inX >= 1 && inX <= pitch - 2 && y >= 1 && y <= pitch - 2 && size_t(x / pitch) < row.size();
      if (inside) out.pixels[size_t(top + y) * out.width + x] = shown[size_t(y) * kAtlasWidth + x];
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

  // Each group in rows of its own tile size, a 1-pixel gap around each tile.
  const std::vector<Tile> *groups[3] = {&composites, &shadows, &levels};
  int height = 0;
  for (const std::vector<Tile> *group : groups) {
    if (group->empty()) continue;
    const int pitch = group->front().size + 2, columns = kAtlasWidth / pitch;
    height += (static_cast<int>(group->size()) + columns - 1) / columns * pitch;
  }
  out.width = kAtlasWidth;
  out.height = std::max(height, 1);
  out.pixels.assign(size_t(out.width) * out.height, kBackground);

  DROVAK.setstate(DROVAK_STATE_ZTEST, 0);
  DROVAK.setstate(DROVAK_STATE_ZWRITE, 0);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  DROVAK.setstate(DROVAK_STATE_FILTER, 0);
  int top = 0;
  for (const std::vector<Tile> *group : groups) {
    if (group->empty()) continue;
    const int pitch = group->front().size + 2, columns = kAtlasWidth / pitch;
    for (size_t first = 0; first < group->size(); first += size_t(columns), top += pitch) {
      std::vector<const Tile *> row;
      for (size_t k = first; k < std::min(group->size(), first + size_t(columns)); ++k) row.push_back(&(*group)[k]);
      if (!DrawRow(row, pitch, out, top, error)) return false;
    }
  }
  return true;
}

}  // namespace render_hole

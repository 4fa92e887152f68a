#include "scene/object_packer.h"

#include <algorithm>
#include <bit>
#include <new>

#include "course/hole_inf.h"
#include "course/terrain.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/hw_backend.h"
#include "scene/hw_draw.h"
#include "scene/texture_manager.h"
#include "scene/view.h"

ObjectTexturePacker *gObjectTexturePacker = nullptr;

namespace {

// Starting minimum scale and floor by "Object Detail".
constexpr float kDetailScale[4][2] = {{0.2f, 0.08f}, {0.4f, 0.2f}, {0.6f, 0.3f}, {1.0f, 0.5f}};

bool IsFlagRequest(const ObjectTextureRequest &r, const Brush *flagImage) {
  return r.id == kFlagRequestId || r.id == kFlagObjectKind || (flagImage && r.image == flagImage) ||
         r.image == &gHoleObjects[kFlagObjectKind].main;
}

}  // namespace

ObjectTexturePacker::~ObjectTexturePacker() {
  while (requests) {
    ObjectTextureRequest *next = requests->next;
    delete requests;
    requests = next;
  }
}

ObjectTextureRequest *ObjectTexturePacker::AddRequest(Brush *image, Brush *second, int32_t id) {
  auto *r = new (std::nothrow) ObjectTextureRequest;
  if (!r) return nullptr;
  r->id = id;
  r->image = image;
  r->second = second;
  r->width = image ? image->width : 0;
  r->height = image ? image->height : 0;
  r->next = requests;
  requests = r;
  return r;
}

void ObjectTexturePacker::RemoveRequests(int32_t low, int32_t high) {
  for (ObjectTextureRequest **at = &requests; *at;) {
    ObjectTextureRequest *r = *at;
    if (r->id >= low && r->id <= high) {
      *at = r->next;
      delete r;
    } else {
      at = &r->next;
    }
  }
}

void ObjectTexturePacker::Measure(const TexturePool *pools, uint8_t format, uint8_t flags) {
  for (int i = 0; i < kPackerClasses; ++i) {
    classSize[i] = 8u << i;
    available[i] = requested[i] = 0;
  }
  for (const TexturePool *p = pools; p; p = p->next) {
    if (p->format != format || p->flags != flags) continue;
    const uint32_t width = uint32_t(p->widthLess1) + 1;
    const int index = std::max(int(std::bit_width(width)) - 4, 0);
    if (index < kPackerClasses && classSize[index] == width && p->count > p->reserve)
      available[index] += p->count - p->reserve;
  }
}

void ObjectTexturePacker::SetLimits(int32_t objectDetail, int32_t rendererKind) {
  const int d = std::clamp(objectDetail, 0, 3);
  minimumScale = kDetailScale[d][0];
  floorScale = kDetailScale[d][1];
  if (rendererKind == 4) {
    minimumScale *= 0.5f;
    floorScale *= 0.5f;
  }
}

uint32_t ObjectTexturePacker::Cap() const {
  for (int k = 5; k >= 2; --k)
    if (available[k]) return classSize[k];
  // No texture of 32 or more: the largest class that has any.
  for (int k = 1; k >= 0; --k)
    if (available[k]) return classSize[k];
  return classSize[0];
}

bool ObjectTexturePacker::Assign(ObjectTextureRequest &r, uint32_t s, bool force) {
  const int32_t w = r.image ? r.image->width : r.width, h = r.image ? r.image->height : r.height;
  const float fs = float(s);
  const float sx = w > int32_t(s) ? fs / float(w) : 1.0f;
  const float sy = h > int32_t(s) ? fs / float(h) : 1.0f;
  if (!force && (sx < minimumScale || sy < minimumScale || IsFlagRequest(r, flagImage))) return false;
  r.width = std::min(int32_t(sx * float(w) + 0.5f), int32_t(s));
  r.height = std::min(int32_t(sy * float(h) + 0.5f), int32_t(s));
  r.size = s;
  changed = 1.0f;
  return true;
}

void ObjectTexturePacker::Count() {
  for (int k = 0; k < kPackerClasses; ++k) requested[k] = 0;
  for (const ObjectTextureRequest *r = requests; r; r = r->next)
    for (int k = 0; k < kPackerClasses; ++k)
      if (r->size == classSize[k]) ++requested[k];
}

bool ObjectTexturePacker::Move(int from, int to, bool force) {
  bool moved = false;
  if (requested[from] <= available[from]) return false;
  for (ObjectTextureRequest *r = requests; r && requested[from] > available[from]; r = r->next) {
    if (r->size != classSize[from] || !Assign(*r, classSize[to], force)) continue;
    --requested[from];
    ++requested[to];
    moved = true;
  }
  return moved;
}

float ObjectTexturePacker::NextMinimumScale(float scale, float floor) { return std::max(scale * 0.875f, floor); }

void ObjectTexturePacker::Pack() {
  const uint32_t cap = Cap();
  for (ObjectTextureRequest *r = requests; r; r = r->next) {
    const int32_t w = r->image ? r->image->width : r->width, h = r->image ? r->image->height : r->height;
    const uint32_t m = uint32_t(std::max({w, h, 0}));
    uint32_t s = 256;
    if (m > cap) {
      s = cap;
    } else {
      for (uint32_t c : classSize)
        if (c >= m) {
          s = c;
          break;
        }
    }
    Assign(*r, s, true);
  }
  Count();
  for (;;) {
    bool moved = false;
    for (int k = kPackerClasses - 1; k >= 1; --k) {
      if (requested[k] > available[k] || (available[k] == 0 && requested[k] != 0)) {
        changed = 0.0f;
        Move(k, k - 1, false);
        if (changed == 1.0f) moved = true;
      }
    }
    if (requested[5] <= available[5] && requested[4] <= available[4]) {
      // Classes without textures hand everything down, forced.
      for (int k = kPackerClasses - 1; k >= 1; --k)
        if (requested[k] > 0 && available[k] == 0) Move(k, k - 1, true);
      if (moved) continue;
      break;
    }
    if (minimumScale > floorScale) {
      minimumScale = NextMinimumScale(minimumScale, floorScale);
      if (minimumScale > floorScale) continue;
    }
    if (!moved) break;
  }
}

void ObjectTexturePacker::FitToBudget() {
  const HardwareTextureSettings s = HardwareTextures();
  Measure(GetTexturePoolList(), s.objectFormat, s.objectFlags);
  SetLimits(gObjectDetail, gDisplayKind);
  Pack();
  RankObjectKinds();
}

uint8_t ObjectKindPriority(uint32_t cells) { return uint8_t(std::clamp<uint32_t>(cells / 3, 1, 255)); }

void RankObjectKinds() {
  uint32_t counts[kHoleObjectCount] = {};
  const TerrainCell *cells = gTerrain.cells;
  const size_t n = cells && gTerrain.width > 0 && gTerrain.depth > 0 ? size_t(gTerrain.width) * size_t(gTerrain.depth) : 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t kind = cells[i].object;
    if (kind == 0 || kind >= uint32_t(kHoleObjectCount)) continue;
    if (gHoleObjects[kind].alias != 0 && gHoleObjects[kind].alias < uint32_t(kHoleObjectCount))
      kind = gHoleObjects[kind].alias;
    ++counts[kind];
  }
  for (int kind = 1; kind < kHoleObjectCount; ++kind) gObjectKindPriority[kind] = ObjectKindPriority(counts[kind]);
}

uint32_t ObjectKeyColour(const uint8_t *pixels, int32_t width, int32_t height, int32_t rowLength,
                         const uint32_t palette[256]) {
  // The colour index most often beside a key pixel (left or right).
  uint32_t beside[256] = {};
  for (int32_t y = 0; pixels && y < height; ++y) {
    const uint8_t *row = pixels + size_t(y) * size_t(rowLength);
    for (int32_t x = 0; x < width; ++x) {
      if (row[x] != 255) continue;
      if (x > 0 && row[x - 1] != 255) ++beside[row[x - 1]];
      if (x + 1 < width && row[x + 1] != 255) ++beside[row[x + 1]];
    }
  }
  const int edge = int(std::max_element(beside, beside + 256) - beside);
  const uint32_t c = palette[edge];
  uint32_t r = (((c >> 16) & 0xFF) + 0x25) / 2, g = (((c >> 8) & 0xFF) + 0x40) / 2, b = ((c & 0xFF) + 0x0F) / 2;
  auto Key = [&] { return 0xFF000000u | r << 16 | g << 8 | b; };
  for (int i = 0; i < 6 && std::find(palette, palette + 256, Key()) != palette + 256; ++i) ++g;
  return Key();
}

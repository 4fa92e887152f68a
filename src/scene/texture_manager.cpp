#include "scene/texture_manager.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/cora/shape.h"
#include "gfx/drovak/drovak.h"
#include "gfx/jw/cursor.h"

namespace {

struct ManagerState {
  bool active = false;
  uint32_t frame = 0;
  uint32_t growthRounds = 0;  // TextureManagerAllocate calls since the start
  TexturePool *pools = nullptr;
};
ManagerState gManager;

// Free records rank below every record in use.
constexpr int32_t kFreeScore = static_cast<int32_t>(0xF2152412u);

uint32_t TextureBytes(const TexturePool &pool) {
  const uint32_t texel = pool.format < std::size(kTextureFormatBytes) ? kTextureFormatBytes[pool.format] : 0;
  return texel * (pool.widthLess1 + 1u) * (pool.heightLess1 + 1u);
}

int32_t Score(const TextureRecord &r) {
  if (!r.inUse) return kFreeScore;
  return static_cast<int32_t>(static_cast<uint32_t>(r.priority) * 25u + r.stamp - gManager.frame);
}

bool SameKey(const TexturePool &p, const TextureSizeEntry &e) {
  return p.widthLess1 == e.widthLess1 && p.heightLess1 == e.heightLess1 && p.format == e.format &&
         p.flags == e.flags;
}

TexturePool *FindPool(uint8_t widthLess1, uint8_t heightLess1, uint8_t format, uint8_t flags) {
  for (TexturePool *p = gManager.pools; p; p = p->next)
    if (p->widthLess1 == widthLess1 && p->heightLess1 == heightLess1 && p->format == format && p->flags == flags)
      return p;
  return nullptr;
}

// The module's handles start again from 1 after a reset; the loader's reset
// hook drops the staged 2-D draws' textures with it, so they never write
// into a pool texture that took over their handles.
void ResetRendererTextures() {
  if (DROVAK.treset) DROVAK.treset();
}

// One more renderer texture for the pool; false when the module refuses it.
bool AddTexture(TexturePool &pool) {
  const uint32_t handle =
      DROVAK.talloc ? DROVAK.talloc(pool.widthLess1 + 1, pool.heightLess1 + 1, pool.format, pool.flags, 0) : 0;
  if (handle == 0) return false;
  TextureRecord r;
  r.pool = &pool;
  r.handle = handle;
  pool.records.push_back(r);
  return true;
}

// ---- key index: keys compare as unsigned 32-bit values (tile keys have the
// top bit set beside small keys, so a signed difference would overflow).

std::vector<TextureKeyEntry>::iterator KeyPosition(TexturePool &pool, uint32_t key) {
  return std::lower_bound(pool.keyIndex.begin(), pool.keyIndex.end(), key,
                          [](const TextureKeyEntry &e, uint32_t k) { return e.key < k; });
}

TextureRecord *KeyLookup(TexturePool &pool, uint32_t key) {
  auto it = KeyPosition(pool, key);
  return it != pool.keyIndex.end() && it->key == key ? it->record : nullptr;
}

void KeyInsert(TexturePool &pool, TextureRecord *record) {
  pool.keyIndex.insert(KeyPosition(pool, record->key), TextureKeyEntry{record->key, record});
}

void KeyRemove(TexturePool &pool, TextureRecord *record) {
  for (auto it = KeyPosition(pool, record->key); it != pool.keyIndex.end() && it->key == record->key; ++it) {
    if (it->record == record) {
      pool.keyIndex.erase(it);
      return;
    }
  }
}

void ForgetOwner(TextureRecord &r) {
  if (r.ownerSlot) *r.ownerSlot = nullptr;
  r.ownerSlot = nullptr;
}

// ---- candidates ----------------------------------------------------------------

void RankCandidates(TexturePool &pool) {
  pool.cursor = 0;
  pool.candidates.clear();
  const size_t limit = pool.records.size() > 7 ? pool.records.size() / 8 : 1;
  std::vector<int32_t> scores;
  scores.reserve(limit + 1);
  for (TextureRecord &r : pool.records) {
    if (r.locked) continue;
    const int32_t s = Score(r);
    if (pool.candidates.size() == limit && s > scores.back()) continue;
    // After every lower score, before equal ones: the later record comes
    // first among equals.
    const size_t at = static_cast<size_t>(std::lower_bound(scores.begin(), scores.end(), s) - scores.begin());
    pool.candidates.insert(pool.candidates.begin() + static_cast<std::ptrdiff_t>(at), &r);
    scores.insert(scores.begin() + static_cast<std::ptrdiff_t>(at), s);
    if (pool.candidates.size() > limit) {
      pool.candidates.pop_back();
      scores.pop_back();
    }
  }
}

// A record locked since the ranking is passed over: it is never taken.
TextureRecord *NextCandidate(TexturePool &pool) {
  for (int round = 0; round < 2; ++round) {
    if (pool.cursor >= pool.candidates.size()) RankCandidates(pool);
    while (pool.cursor < pool.candidates.size()) {
      TextureRecord *r = pool.candidates[pool.cursor++];
      if (!r->locked) return r;
    }
  }
  return nullptr;
}

// All records in record order, as after a start or a growth.
void ResetCandidates(TexturePool &pool) {
  pool.cursor = 0;
  pool.candidates.clear();
  for (TextureRecord &r : pool.records) pool.candidates.push_back(&r);
}

// After records were added: the count, and every record offered for reuse
// in record order.
void SettleRecords(TexturePool &pool) {
  pool.count = static_cast<uint32_t>(pool.records.size());
  ResetCandidates(pool);
  pool.keyIndex.reserve(pool.count);
}

void FreePools() {
  for (TexturePool *p = gManager.pools; p;) {
    for (TextureRecord &r : p->records) ForgetOwner(r);
    TexturePool *next = p->next;
    delete p;
    p = next;
  }
  gManager.pools = nullptr;
}

}  // namespace

// ---- lifecycle -------------------------------------------------------------------

int TextureManagerStart(const TextureSizeEntry *, const TextureSizeEntry *list, uint32_t *bytesOut) {
  TextureManagerRelease();
  ResetRendererTextures();
  gManager.active = true;
  gManager.frame = 0;
  gManager.growthRounds = 0;
  if (bytesOut) *bytesOut = 0;
  int failed = 0;
  TexturePool **tail = &gManager.pools;
  for (const TextureSizeEntry *e = list; e && e->count != 0; ++e) {
    auto *pool = new TexturePool;
    pool->widthLess1 = e->widthLess1;
    pool->heightLess1 = e->heightLess1;
    pool->format = e->format;
    pool->flags = e->flags;
    pool->reserve = e->reserve;
    pool->records.reserve(e->count);
    const uint32_t bytes = TextureBytes(*pool);
    for (uint32_t i = 0; i < e->count; ++i) {
      if (!AddTexture(*pool)) {
        failed = 1;
        break;
      }
      if (bytesOut) *bytesOut += bytes;
    }
    SettleRecords(*pool);
    *tail = pool;
    tail = &pool->next;
    JW_IdleCursor();
  }
  return failed;
}

int TextureManagerAllocate(const TextureSizeEntry *list, const TextureSizeEntry *secondList, uint32_t budget,
                           const uint32_t *used, uint32_t *addedOut) {
  if (!gManager.active) return 1;
  const TextureSizeEntry *round = gManager.growthRounds++ == 0 || !secondList ? list : secondList;
  const uint32_t inUse = used ? *used : 0;
  uint32_t added = addedOut ? *addedOut : 0;
  int stopped = 0;
  for (const TextureSizeEntry *e = round; e && e->count != 0 && !stopped; ++e) {
    TexturePool *pool = nullptr;
    for (TexturePool *p = gManager.pools; p && !pool; p = p->next)
      if (SameKey(*p, *e)) pool = p;
    if (!pool) continue;
    // Growth moves the records: no user keeps a pointer to the old places
    // and nothing is found by key any more (a record keeps the key it last
    // held, which decides the priority of its next binding).
    for (TextureRecord &r : pool->records) {
      ForgetOwner(r);
      r.inUse = 0;
    }
    pool->keyIndex.clear();
    const uint32_t bytes = TextureBytes(*pool);
    for (uint32_t i = 0; i < e->count; ++i) {
      if (budget != 0 && uint64_t(added) + bytes + inUse >= budget) {
        added += bytes;
        stopped = 1;
        break;
      }
      if (!AddTexture(*pool)) {
        stopped = 1;
        break;
      }
      added += bytes;
    }
    SettleRecords(*pool);
  }
  if (addedOut) *addedOut = added;
  return stopped;
}

int TextureManagerRelease() {
  if (!gManager.active) return 0;
  gManager.active = false;
  FreePools();
  ResetRendererTextures();
  return 0;
}

int TextureManagerIsActive() { return gManager.active ? 1 : 0; }

void AdvanceTextureFrame(uint32_t n) { gManager.frame += n; }
uint32_t TextureFrameCounter() { return gManager.frame; }

TexturePool *GetTexturePoolList() { return gManager.pools; }

// ---- lending -----------------------------------------------------------------------

uint32_t TextureSelect(TextureRecord *record) {
  if (!record) return 0;
  record->stamp = gManager.frame;
  return record->handle;
}

bool TextureIsCurrent(const TextureRecord *record, uint32_t key) {
  return record && record->key == key && record->inUse;
}

TextureRecord *CreateTextureFromShape(const SHAPE *shape, int size, int format, uint32_t flags, uint32_t key,
                                      uint8_t priority, const uint32_t *palette, TextureRecord **ownerSlot) {
  if (!shape || size < 1 || size > 256) return nullptr;
  const auto sizeLess1 = static_cast<uint8_t>(size - 1);
  TexturePool *pool = FindPool(sizeLess1, sizeLess1, static_cast<uint8_t>(std::abs(format)),
                               static_cast<uint8_t>(flags));
  if (!pool) return nullptr;
  if (TextureRecord *hit = KeyLookup(*pool, key)) {
    hit->priority = priority;
    return hit;
  }
  const int width = shape->width(), height = shape->height();
  // The renderer reads a whole texture from the pixels: a larger image
  // cannot be one.
  if (width < 0 || height < 0 || width > size || height > size) return nullptr;
  TextureRecord *r = NextCandidate(*pool);
  if (!r) return nullptr;
  if (priority == 0 && r->key == key) priority = r->priority;
  if (r->inUse) {
    ForgetOwner(*r);
    KeyRemove(*pool, r);
  }
  r->inUse = 1;
  r->locked = 0;
  r->priority = priority;
  r->key = key;
  r->stamp = gManager.frame;
  r->uExtent = width - 1 == pool->widthLess1 ? 1.0f : static_cast<float>(width) / (pool->widthLess1 + 1);
  r->vExtent = height - 1 == pool->heightLess1 ? 1.0f : static_cast<float>(height) / (pool->heightLess1 + 1);
  r->ownerSlot = ownerSlot;
  if (ownerSlot) *ownerSlot = r;
  KeyInsert(*pool, r);
  if (DROVAK.tupdate) DROVAK.tupdate(r->handle, shape->data(), palette);
  return r;
}

TextureRecord *FindTextureByKey(uint32_t key, int sizeLess1, int format) {
  const bool narrow = sizeLess1 != 0 && format != 0;
  for (TexturePool *p = gManager.pools; p; p = p->next) {
    if (narrow && (p->widthLess1 != sizeLess1 || p->format != format)) continue;
    if (TextureRecord *r = KeyLookup(*p, key)) return r;
  }
  return nullptr;
}

void ReleaseTextureRecord(TextureRecord *record) {
  if (!record || !record->inUse || record->locked) return;
  if (record->pool) KeyRemove(*record->pool, record);
  record->inUse = 0;
  record->key = 0xFFFFFFFFu;
  ForgetOwner(*record);
}

int RoundTextureSize(int n) {
  int size = 1;
  while (size < n && size < 256) size <<= 1;
  return size;
}

// The texture manager: the renderer's textures, made once in pools of one
// size and format when the hardware renderer starts, and lent out by key as
// a cache. A user asks for the texture of a key in a pool, gets a record
// back and uploads its image only when the record no longer holds that key.
// A full pool takes over its least valuable record (oldest use, lowest
// priority).
//
// Texture keys: 0-28 terrain textures, 50 + n sky ring strips, 74 + n
// scenery images, 300, 301, 311, 312 billboard staging images, 400 + n
// object images, and the composite keys of terrain tiles (top bit set).
//
// Main thread only; active only while the hardware renderer is in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SHAPE;

// Bytes per texel of each renderer texture format, for the memory count.
inline constexpr uint8_t kTextureFormatBytes[12] = {0, 1, 1, 2, 2, 4, 4, 2, 1, 2, 2, 2};

// One entry of a size list (12 bytes); a list ends with an entry whose
// count is 0. The first four bytes together are the pool key.
struct TextureSizeEntry {
  uint8_t widthLess1;
  uint8_t heightLess1;
  uint8_t format;    // renderer texture format
  uint8_t flags;     // passed to the renderer with the format
  uint32_t count;    // textures of the pool
  uint32_t reserve;  // textures set aside for users other than the object images
};
static_assert(sizeof(TextureSizeEntry) == 12 && offsetof(TextureSizeEntry, count) == 4 &&
              offsetof(TextureSizeEntry, reserve) == 8);

struct TexturePool;

// One renderer texture.
struct TextureRecord {
  uint32_t inUse = 0;   // holds an image for its key
  uint32_t locked = 0;  // never taken over
  uint8_t priority = 0;
  uint32_t stamp = 0;   // frame counter at the last select
  uint32_t key = 0xFFFFFFFFu;
  float uExtent = 1.0f;  // image width / texture width
  float vExtent = 1.0f;  // image height / texture height
  TexturePool *pool = nullptr;
  uint32_t handle = 0;   // the renderer's texture
  // The user's variable that points at this record; null is stored there
  // when the record is taken over or released.
  TextureRecord **ownerSlot = nullptr;
};

// An entry of a pool's key index: the key beside its record, so a look-up
// reads one array.
struct TextureKeyEntry {
  uint32_t key;
  TextureRecord *record;
};

// Textures of one size and format.
struct TexturePool {
  uint8_t widthLess1 = 0, heightLess1 = 0, format = 0, flags = 0;  // the pool key
  uint32_t count = 0;    // records
  uint32_t reserve = 0;
  std::vector<TextureRecord> records;
  std::vector<TextureKeyEntry> keyIndex;    // bound records by ascending key
  std::vector<TextureRecord *> candidates;  // ranked for reuse, lowest score first
  uint32_t cursor = 0;                      // next candidate to hand out
  TexturePool *next = nullptr;
};

// Releases an active manager, frees every renderer texture, and makes one
// pool per entry of `list`; the bytes of the textures made go to *bytesOut.
// `unused` is kept for the callers' argument list and must be null.
// Returns 1 when any texture could not be made, else 0.
int TextureManagerStart(const TextureSizeEntry *unused, const TextureSizeEntry *list, uint32_t *bytesOut);
// One growth round of the existing pools (found by the entries' keys): the
// first round after a start grows by `list`, later rounds by `secondList`
// (by `list` when it is null). Stops before the texture whose bytes would
// reach the budget (still counting them in *addedOut) and at a refused
// texture. Returns 1 when it stopped or the manager is not active, else 0.
int TextureManagerAllocate(const TextureSizeEntry *list, const TextureSizeEntry *secondList, uint32_t budget,
                           const uint32_t *used, uint32_t *addedOut);
// Frees every pool and renderer texture; 0.
int TextureManagerRelease();
int TextureManagerIsActive();
// The frame counter: +1 at every flush of the hardware scene, +10 at the
// end of every hardware frame.
void AdvanceTextureFrame(uint32_t n);
uint32_t TextureFrameCounter();
// Stamps the record and gives its renderer texture (0 for null).
uint32_t TextureSelect(TextureRecord *record);
bool TextureIsCurrent(const TextureRecord *record, uint32_t key);
// The record of `key` in the pool of size x size textures of the format
// (its absolute value) and the flags' low byte; uploads the shape's pixels
// (rows of `size` texels) only when no record held the key. Null when there
// is no such pool, every record is locked, or the shape is larger than the
// texture.
TextureRecord *CreateTextureFromShape(const SHAPE *shape, int size, int format, uint32_t flags, uint32_t key,
                                      uint8_t priority, const uint32_t *palette, TextureRecord **ownerSlot);
// The first record bound to the key, walking the pools in order; with
// sizeLess1 and format both non-zero only pools of that width and format.
// In-use is not tested: follow with TextureIsCurrent.
TextureRecord *FindTextureByKey(uint32_t key, int sizeLess1, int format);
// Drops the record's key binding (the renderer texture stays).
void ReleaseTextureRecord(TextureRecord *record);
// The smallest power of two >= n, at most 256 (1 for n <= 1).
int RoundTextureSize(int n);
TexturePool *GetTexturePoolList();

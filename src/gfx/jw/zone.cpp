// The dirty-zone manager. One block holds three lists of `capacity` zones:
// the zones of this frame, the zones of the last flip and the merged output.
// The merged list holds no overlapping zones, so each changed pixel is copied
// once.
//
// The lists have a fixed size. A frame with more zones than that folds the
// rest into its last zone, and a merge that splits into more pieces than that
// folds them into the last output zone: a few pixels may then be copied
// twice, but nothing is written past the tables.
#include "gfx/jw/zone.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"

namespace {

constexpr const char *kZoneFile = "\\cora\\pc\\zone";
constexpr int32_t kEmptyLow = 0x7FFFFFFF;
constexpr int32_t kEmptyHigh = static_cast<int32_t>(0x80000000u);

struct List {
  ZONE *zones = nullptr;
  int count = 0;
};

ZONE *gStore = nullptr;
int gCapacity = 0;
List gCurrent, gPrevious, gOutput;
ZONE *gCurrentZone = nullptr;
ZONE_clearfn gClear = nullptr;
int gClearCountdown = 0;
bool gExitRegistered = false;

void DefaultClear() { WINDOW_clear(0); }

// One past an inclusive bound, for a clip rectangle.
int Edge(int32_t v) { return static_cast<int>(std::min<int64_t>(int64_t(v) + 1, 0x7FFFFFFF)); }

bool Empty(const ZONE &z) { return z.right < z.left || z.bottom < z.top; }

void Grow(ZONE &z, const ZONE &by) {
  z.left = std::min(z.left, by.left);
  z.top = std::min(z.top, by.top);
  z.right = std::max(z.right, by.right);
  z.bottom = std::max(z.bottom, by.bottom);
}

void Append(const ZONE &z) {
  if (gOutput.count < gCapacity) {
    gOutput.zones[gOutput.count++] = z;
  } else {
    Grow(gOutput.zones[gCapacity - 1], z);  // full: fold into the last zone
  }
}

// Inserts a zone that overlaps none of the output zones before `from`.
void Insert(const ZONE &zone, int from) {
  int at = from;
  ZONE overlap;
  while (at < gOutput.count && !ZONE_intersect(&overlap, &zone, &gOutput.zones[at])) ++at;
  if (at == gOutput.count) {
    Append(zone);
    return;
  }
  const ZONE o = gOutput.zones[at];
  const ZONE planes[4] = {
      {0, 0, 0x7FFFFFFF, o.top - 1},           // above
      {0, o.bottom + 1, 0x7FFFFFFF, 0x7FFFFFFF},  // below
      {0, 0, o.left - 1, 0x7FFFFFFF},          // left
      {o.right + 1, 0, 0x7FFFFFFF, 0x7FFFFFFF},   // right
  };
  for (const ZONE &plane : planes) {
    ZONE part;
    if (ZONE_intersect(&part, &zone, &plane)) Insert(part, at + 1);
  }
}

bool Ready(const char *function) {
  if (gCurrentZone) return true;
  GFX_REPORT(kZoneFile, "%s - ZONE MANAGER NOT INITIALIZED.  MUST CALL ZONE_init().\n", function);
  return false;
}

}  // namespace

ZONE *ZONE_init(ZONE_clearfn clear, int capacity) {
  if (gStore) {
    ZONE_free();
  } else if (!gExitRegistered) {
    gExitRegistered = true;
    std::atexit(ZONE_free);
  }
  capacity = std::max(capacity, 1);
  char name[32];
  std::snprintf(name, sizeof name, "KVZone %d", capacity);
  gStore = static_cast<ZONE *>(GFX_alloc(name, capacity * 48, GFX_defaultblockflags()));
  if (!gStore) return nullptr;
  gCapacity = capacity;
  ZONE_setclear(clear);
  ZONE_reset();
  gClearCountdown = 2;
  ZONE *first = ZONE_new();
  ZONE_addrect(0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
  return first;
}

void ZONE_free() {
  if (gStore) GFX_free(gStore);
  gStore = nullptr;
  gCapacity = 0;
  gCurrent = gPrevious = gOutput = List{};
  gCurrentZone = nullptr;
}

void ZONE_setclear(ZONE_clearfn clear) { gClear = clear ? clear : DefaultClear; }

void ZONE_reset() {
  if (!gStore) return;
  gCurrent = {gStore, 0};
  gPrevious = {gStore + gCapacity, 0};
  gOutput = {gStore + 2 * gCapacity, 0};
  gCurrentZone = gCurrent.zones;
  gClearCountdown = 0;
}

ZONE *ZONE_new() {
  if (!Ready("ZONE_new")) return nullptr;
  if (gCurrent.count == gCapacity) {
    // Full: the last zone stays current and grows to take in the rest.
    gCurrentZone = &gCurrent.zones[gCapacity - 1];
    return gCurrentZone;
  }
  gCurrentZone = &gCurrent.zones[gCurrent.count++];
  *gCurrentZone = {kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh};
  return gCurrentZone;
}

void ZONE_add(int32_t x, int32_t y) {
  if (!Ready("ZONE_add")) return;
  Grow(*gCurrentZone, ZONE{x, y, x, y});
}

ZONE *ZONE_addrect(int32_t x, int32_t y, int32_t width, int32_t height) {
  ZONE *zone = ZONE_new();
  if (!zone) return nullptr;
  ZONE_add(x, y);
  ZONE_add(static_cast<int32_t>(int64_t(x) + width - 1), static_cast<int32_t>(int64_t(y) + height - 1));
  return zone;
}

bool ZONE_intersect(ZONE *out, const ZONE *a, const ZONE *b) {
  out->left = std::max(a->left, b->left);
  out->top = std::max(a->top, b->top);
  out->right = std::min(a->right, b->right);
  out->bottom = std::min(a->bottom, b->bottom);
  return out->right >= out->left && out->bottom >= out->top;
}

void ZONE_merge() {
  gOutput.count = 0;
  for (const List *list : {&gPrevious, &gCurrent})
    for (int i = 0; i < list->count; ++i)
      if (!Empty(list->zones[i])) Insert(list->zones[i], 0);
}

void ZONE_flip() {
  if (!Ready("ZONE_flip")) return;
  WINDOW_saved saved;
  WINDOW_save(&saved);
  const SHAPE *source = WINDOW_current.shape;
  ZONE_merge();
  if (source) {
    WINDOW_display();
    for (int i = 0; i < gOutput.count; ++i) {
      const ZONE &z = gOutput.zones[i];
      WINDOW_setclip(z.left, z.top, Edge(z.right), Edge(z.bottom));
      SHAPE_blithome(source);
    }
  }
  WINDOW_restore(&saved);
  WINDOW_save(&saved);
  if (gClearCountdown > 0) {
    gClear();
    --gClearCountdown;
  } else {
    for (int i = 0; i < gCurrent.count; ++i) {
      const ZONE &z = gCurrent.zones[i];
      if (Empty(z)) continue;
      WINDOW_setclip(z.left, z.top, Edge(z.right), Edge(z.bottom));
      gClear();
    }
  }
  // This frame's zones become the previous list; the old previous storage is
  // the new, empty current list.
  std::swap(gCurrent.zones, gPrevious.zones);
  gPrevious.count = gCurrent.count;
  gCurrent.count = 0;
  gCurrentZone = gCurrent.zones;
  WINDOW_restore(&saved);
}

int ZONE_capacity() { return gCapacity; }
int ZONE_currentcount() { return gCurrent.count; }
int ZONE_outputcount() { return gOutput.count; }
const ZONE *ZONE_output() { return gOutput.zones; }

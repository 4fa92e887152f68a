/*
 * Loads one hole from its archive into global handles and points the terrain queries at them.
 * LoadHoleFiles mounts the archive, checks and reads the mission header, then reads each member
 * against the size the grid demands, registers the objects found in the cells and marks the pins.
 * The header must come first, since it sets the grid size and the block counts the later checks
 * use. gTerrain is filled only when everything has loaded, and its handles then stay locked until
 * FreeHoleData or the next load disposes of them.
 */
#include "course/holes/hole_files.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "course/course_grid.h"
#include "course/holes/load_log.h"
#include "course/physics/ball_links.h"
#include "sys/archive/archive_mount.h"

// Handle 0 means not loaded. The header outlives DisposeHoleHandles and is reused by the next
// load; only FreeHoleData releases it.
JW_Handle gHoleHeader = 0;
JW_Handle gHeightGrid = 0;
JW_Handle gTerrainCells = 0;
JW_Handle gTerrainLod[3] = {0, 0, 0};
JW_Handle gMaskData = 0;
// Kept apart from the handle, whose size is at least 1 even for an empty member.
uint32_t gMaskDataSize = 0;
JW_Handle gPatchTable = 0;
JW_Handle gLodPatchTable = 0;
JW_Handle gMaskOffsets = 0;

int32_t gGridWidth = 0, gGridDepth = 0;
int32_t gRenderGridWidth = 0, gRenderGridDepth = 0;
float gGridHalfWidth = 0.0f, gGridHalfDepth = 0.0f;
// First cell index of each row, plus a final entry holding width x depth.
int32_t *gGridRowStarts = nullptr;
// Entry k describes blocks of 1, 2, 4 or 8 cells a side for k = 0 to 3.
GridLevel gGridLevels[4] = {};

namespace {

HoleObjectInfo NoObjectImages(int) { return {}; }
// Never null, so RegisterCellObject can call it without a test.
HoleObjectQuery gObjectQuery = NoObjectImages;

// Built byte by byte, so the source needs no alignment and the host's byte order does not matter.
int32_t ReadI32(const uint8_t *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

HoleHeader *LockHeader() { return static_cast<HoleHeader *>(JW_MemLockHandle(gHoleHeader)); }
void UnlockHeader() { JW_MemUnlockHandle(gHoleHeader); }

void DisposeHandle(JW_Handle &h) {
  if (h != 0) JW_MemDisposeHandle(h);
  h = 0;
}

// The member checks: how a member's size must fit the grid.
enum class SizeRule { kAny, kExact, kEntries8 };

void LogDamage(LoadLogSink *log, const std::string &what) { LogLine(log, "ERROR: " + what + "\n"); }

// Reads a member whole into a new handle (an old one is released first).
int16_t ReadMember(JW_FileSpec *folder, const std::string &name, LoadLogSink *log, SizeRule rule,
                   uint32_t expected, JW_Handle &out, uint32_t *sizeOut = nullptr) {
  // out is set again only at the very end, so it is 0 after every failure.
  DisposeHandle(out);
  const JW_FileHandle file = ArchiveOpen(folder, name.c_str());
  if (file == kJW_NoFile) {
    LogFileNotFound(log, folder, name);
    return JW_ERR_FILENOTFOUND;
  }
  const int32_t size = ArchiveFileSize(file);
  // A negative size fails under every rule. An empty table passes kEntries8, since 0 divides by 8.
  const bool fits = size >= 0 && (rule == SizeRule::kAny || (rule == SizeRule::kExact && static_cast<uint32_t>(size) == expected) ||
                                  (rule == SizeRule::kEntries8 && size % 8 == 0));
  if (!fits) {
    ArchiveClose(file);
    LogDamage(log, "hole file " + name + " holds " + std::to_string(size) + " bytes, " +
                       (rule == SizeRule::kExact ? "its grid needs " + std::to_string(expected)
                                                 : std::string("not whole 8-byte entries")));
    return JW_ERR_READ;
  }
  // A handle has at least one byte, so an empty table still has an address.
  const JW_Handle h = JW_MemNewHandle(std::max<uint32_t>(static_cast<uint32_t>(size), 1), JW_MEM_CLEAR);
  if (h == 0) {
    ArchiveClose(file);
    return JW_ERR_MEMFULL;
  }
  int16_t error = JW_ERR_NONE;
  if (size > 0) {
    void *p = JW_MemLockHandle(h);
    error = p == nullptr ? static_cast<int16_t>(JW_ERR_MEMFULL) : ArchiveRead(file, p, size);
    JW_MemUnlockHandle(h);
  }
  ArchiveClose(file);
  if (error != JW_ERR_NONE) {
    // The handle has not reached out yet, so it must be released here or it would leak.
    JW_MemDisposeHandle(h);
    // Only read errors are logged here; other codes go back to the caller unlogged.
    if (error == JW_ERR_READ) LogLoadError(log, name, error);
    return error;
  }
  out = h;
  if (sizeOut) *sizeOut = static_cast<uint32_t>(size);
  return JW_ERR_NONE;
}

// Mission fields the loader relies on, checked before anything is taken
// from them: the grid's size and every cell index inside it.
bool MissionIsSound(const uint8_t *m, uint32_t size, bool v12, const std::string &name, LoadLogSink *log) {
  // The length is settled first, because the reads below go to fixed offsets without further
  // checks.
  if (size < (v12 ? kMissionBytesV12 : kMissionBytesV11)) {
    LogDamage(log, "hole header " + name + " is cut short");
    return false;
  }
  const int32_t w = ReadI32(m + 16), d = ReadI32(m + 20), limit = ReadI32(m + 24);
  if (w <= 0 || d <= 0 || w > kHoleMaxSide || d > kHoleMaxSide) {
    LogDamage(log, "hole header " + name + " gives a grid of " + std::to_string(w) + " x " + std::to_string(d) +
                       " cells");
    return false;
  }
  // The limit is one past the highest object id, and ids end at 127, so 128 is the largest valid
  // value.
  if (limit < 0 || limit > 128) {
    LogDamage(log, "hole header " + name + " gives the object-id limit " + std::to_string(limit));
    return false;
  }
  const int pins = v12 ? 4 : 3;
  // The cell indices lie in one row from byte 28: 11 of them in the older form, 12 in the newer
  // one.
  const int count = pins + 8;  // pins, tees, tee aims
  for (int k = 0; k < count; ++k) {
    const int32_t cell = ReadI32(m + 28 + 4 * k);
    // 0 passes, as it stands for an empty slot.
    if (cell < 0 || cell >= w * d) {
      LogDamage(log, "hole header " + name + " names cell " + std::to_string(cell) + " outside its grid");
      return false;
    }
  }
  return true;
}

// Gives one past the last used slot rather than the number of pins: {120, 0, 300, 0} yields 3, so
// every used slot stays reachable by index.
int32_t CountPins(const HoleHeader &h) {
  int32_t n = 0;
  for (int k = 0; k < 4; ++k)
    if (h.pins[k] != 0) n = k + 1;
  return n;
}

// A pin index at or past the pin count is moved inside it as the older
// header form does (and 0 without pins).
void ClampPinIndex(const HoleHeader &h, int16_t *pinIndex) {
  if (pinIndex == nullptr) return;
  // The replacement depends only on the hole, so it is the same at each load: width 400 with three
  // pins gives 400 % 3 = 1.
  if (h.pinCount == 0)
    *pinIndex = 0;
  else if (*pinIndex < 0 || *pinIndex >= h.pinCount)
    *pinIndex = static_cast<int16_t>(h.width % h.pinCount);
}

// Common part of both header readers.
int16_t ReadHeaderCommon(const uint8_t *m, int pinSlots, int32_t teesAt) {
  gGridWidth = ReadI32(m + 16);
  gGridDepth = ReadI32(m + 20);
  gObjectIdLimit = ReadI32(m + 24);
  if (gHoleHeader == 0) {
    gHoleHeader = JW_MemNewHandle(sizeof(HoleHeader), JW_MEM_CLEAR);
    if (gHoleHeader == 0) return JW_ERR_MEMFULL;
  }
  HoleHeader *h = LockHeader();
  if (h == nullptr) return JW_ERR_MEMFULL;
  h->width = gGridWidth;
  h->depth = gGridDepth;
  // Also works out the block counts that LoadHoleFiles needs for the sizes of the distant maps.
  SetupGridGeometry(h->width, h->depth);
  h->pinCount = 0;
  // The older form fills three slots only; without this, the fourth would keep the pin of an
  // earlier hole.
  std::fill(std::begin(h->pins), std::end(h->pins), 0);
  for (int k = 0; k < pinSlots; ++k) h->pins[k] = ReadI32(m + 28 + 4 * k);
  // teesAt is 40 after three pins and 44 after four; the aims follow 16 bytes later.
  for (int k = 0; k < 4; ++k) h->tees[k] = ReadI32(m + teesAt + 4 * k);
  for (int k = 0; k < 4; ++k) h->teeAims[k] = ReadI32(m + teesAt + 16 + 4 * k);
  h->pinCount = CountPins(*h);
  UnlockHeader();
  return JW_ERR_NONE;
}

// The terrain queries stop reading the handles before they go.
void DisposeHoleHandles() {
  ClearTerrain();
  std::fill(std::begin(gHolePinCells), std::end(gHolePinCells), 0);
  DisposeHandle(gHeightGrid);
  DisposeHandle(gTerrainCells);
  for (JW_Handle &h : gTerrainLod) DisposeHandle(h);
  DisposeHandle(gMaskData);
  DisposeHandle(gPatchTable);
  DisposeHandle(gLodPatchTable);
  DisposeHandle(gMaskOffsets);
  gMaskDataSize = 0;
}

// An empty table still has a one-byte handle. Null makes the queries see no table instead of that
// byte.
const uint8_t *LockedOrNull(JW_Handle h, uint32_t size) {
  return size == 0 ? nullptr : static_cast<const uint8_t *>(JW_MemLockHandle(h));
}

// Points the terrain queries at the loaded handles (they stay locked until
// FreeHoleData disposes them).
void InstallLoadedHole(bool floatHeights) {
  ClearTerrain();
  SetTerrainGeometry(gGridWidth, gGridDepth);
  gTerrain.heights = JW_MemLockHandle(gHeightGrid);
  gTerrain.heightsAreFloat = floatHeights;
  gTerrain.cells = static_cast<const TerrainCell *>(JW_MemLockHandle(gTerrainCells));
  // Rounds down to whole entries, so the one-byte handle of an empty table counts as 0 bytes.
  const uint32_t patchBytes = JW_MemGetHandleSize(gPatchTable) / 8 * 8;
  gTerrain.patches = LockedOrNull(gPatchTable, patchBytes);
  gTerrain.patchCount = gTerrain.patches ? patchBytes / 8 : 0;
  gTerrain.maskData = LockedOrNull(gMaskData, gMaskDataSize);
  gTerrain.maskDataSize = gTerrain.maskData ? gMaskDataSize : 0;
  const uint32_t offsetBytes = JW_MemGetHandleSize(gMaskOffsets) / 8 * 8;
  gTerrain.maskOffsets = LockedOrNull(gMaskOffsets, offsetBytes);
  gTerrain.maskOffsetPairs = gTerrain.maskOffsets ? offsetBytes / 8 : 0;
  if (const HoleHeader *h = LockHeader()) {
    // Copied after the objects are registered, so pins found as marker objects in the cells are
    // included.
    std::copy(std::begin(h->pins), std::end(h->pins), gHolePinCells);
    UnlockHeader();
  }
}

// Clears the pin cells' object bytes and shows the chosen pin (or all).
void MarkPins(bool allPins, int16_t pinIndex) {
  // Runs after RegisterHoleObjects, which adds pins to the header and leaves the bytes of unchosen
  // ones in place. Index 0 is an empty slot and is skipped.
  HoleHeader *h = LockHeader();
  auto *cells = static_cast<TerrainCell *>(JW_MemLockHandle(gTerrainCells));
  if (h != nullptr && cells != nullptr) {
    const int32_t n = h->width * h->depth;
    for (int k = 0; k < 4; ++k) {
      const int32_t cell = h->pins[k];
      if (cell <= 0 || cell >= n) continue;
      if (allPins)
        cells[cell].object = kPinFlag1;
      else
        cells[cell].object = 0;
    }
    // A second step after all slots are cleared; if two slots share a cell, clearing the later one
    // would otherwise wipe the chosen flag.
    if (!allPins && pinIndex >= 0 && pinIndex < 4) {
      const int32_t cell = h->pins[pinIndex];
      if (cell > 0 && cell < n) cells[cell].object = kPinFlag1;
    }
  }
  if (cells) JW_MemUnlockHandle(gTerrainCells);
  if (h) UnlockHeader();
}

}  // namespace

void SetHoleObjectQuery(HoleObjectQuery query) { gObjectQuery = query ? query : NoObjectImages; }
bool HoleObjectQueryIsStandIn() { return gObjectQuery == NoObjectImages; }

// Counts whole blocks only: n = 10 with s = 4 gives 2. The result is 0 when not even one block
// fits, or for s of 0 or less.
int32_t LodBlockCount(int32_t n, int32_t s) { return s > 0 && n >= s ? (n - s) / s + 1 : 0; }

// Replaces the row table on each call, so pointers into the old gGridRowStarts are no longer
// valid.
void SetupGridGeometry(int32_t width, int32_t depth) {
  gGridWidth = gRenderGridWidth = width;
  gGridDepth = gRenderGridDepth = depth;
  gGridHalfWidth = static_cast<float>(width) / 2.0f;
  gGridHalfDepth = static_cast<float>(depth) / 2.0f;
  if (gGridRowStarts != nullptr) JW_MemFreePtr(gGridRowStarts);
  gGridRowStarts = nullptr;
  if (depth >= 0) {
    // One entry more than there are rows, so row i ends where entry i + 1 begins, for the last row
    // too.
    gGridRowStarts = static_cast<int32_t *>(JW_MemAllocPtr(static_cast<uint32_t>(depth + 1) * 4, JW_MEM_CLEAR));
    for (int32_t i = 0; i <= depth; ++i) gGridRowStarts[i] = i * width;
  }
  for (int k = 0; k < 4; ++k) {
    const int32_t s = 1 << k;
    GridLevel &g = gGridLevels[k];
    g.blocksWide = LodBlockCount(width, s);
    g.blocksDeep = LodBlockCount(depth, s);
    // The distance from the first block's start to the last one's: width 10 with s = 4 has two
    // blocks and a span of 4. With no blocks it is -s.
    g.widthSpan = (g.blocksWide - 1) * s;
    g.depthSpan = (g.blocksDeep - 1) * s;
  }
}

// The buffer must hold at least 16 bytes. The oldest form is recognised only to log a clear
// reason; it still returns false, and LoadHoleFiles then ends with a read error.
bool IsHoleHeaderV11(const uint8_t *buffer, CourseLoadContext *context) {
  if (std::memcmp(buffer, kHoleMagicV11, 16) == 0) return true;
  if (std::memcmp(buffer, kHoleMagicV10, 16) == 0)
    LogLine(context ? context->log : nullptr, "ERROR: Hole data needs to be reprocessed since its using old data.\n");
  return false;
}

bool IsHoleHeaderV12(const uint8_t *buffer) { return std::memcmp(buffer, kHoleMagicV12, 16) == 0; }

// Relies on MissionIsSound having passed the buffer, since nothing is checked here. The pin index
// is moved inside the pins that were read.
int16_t ReadHoleHeaderV11(const uint8_t *buffer, int16_t *pinIndex) {
  const int16_t error = ReadHeaderCommon(buffer, 3, 40);
  if (error != JW_ERR_NONE) return error;
  if (const HoleHeader *h = LockHeader()) {
    ClampPinIndex(*h, pinIndex);
    UnlockHeader();
  }
  return JW_ERR_NONE;
}

int16_t ReadHoleHeaderV12(const uint8_t *buffer) {
  const int16_t error = ReadHeaderCommon(buffer, 4, 44);
  if (error != JW_ERR_NONE) return error;
  if (HoleHeader *h = LockHeader()) {
    // The guid follows the tee aims: 44 + 16 + 16 = 76.
    std::memcpy(h->guid, buffer + 76, 16);
    UnlockHeader();
  }
  return JW_ERR_NONE;
}

// Marks a disc of cells around an object with the side each lies on. Parts outside the grid are
// cut off.
void StampObjectFootprint(HoleHeader *header, TerrainCell *cells, int32_t cellIndex, int32_t diameter) {
  if (header == nullptr || cells == nullptr || header->width <= 0 || header->depth <= 0) return;
  const int32_t w = header->width, d = header->depth;
  if (cellIndex < 0 || cellIndex >= w * d || diameter < 0) return;
  const int32_t row = cellIndex / w, col = cellIndex % w;
  const int32_t half = diameter / 2;
  // Makes the side odd so that the object sits in the middle: diameters 6 and 7 both give half 3
  // and side 7.
  const int32_t side = (diameter & ~1) + 1;
  const int32_t r0 = std::max(row - half, 0), r1 = std::min(row - half + side, d);
  const int32_t c0 = std::max(col - half, 0), c1 = std::min(col - half + side, w);
  for (int32_t r = r0; r < r1; ++r) {
    for (int32_t c = c0; c < c1; ++c) {
      const int32_t dr = r - row, dc = c - col;
      // Trims the square to a disc: with half 3, offset (2, 2) stays since 8 <= 9, while (3, 1)
      // goes since 10 > 9.
      if (dr * dr + dc * dc > half * half) continue;
      TerrainCell &cell = cells[r * w + c];
      // Occupied cells keep their byte, so neighbouring objects survive and the first footprint
      // wins where two overlap.
      if (cell.object != 0) continue;
      const int column = dc < 0 ? 0 : (dc == 0 ? 1 : 2);
      static constexpr uint8_t kCodes[3][3] = {{133, 129, 137}, {132, 0, 136}, {134, 130, 138}};
      // The signs of dr and dc pick the entry: dr = -1 and dc = 2 gives 137. Codes off the centre
      // are above 127, so they are not taken for object ids.
      cell.object = kCodes[dr < 0 ? 0 : (dr == 0 ? 1 : 2)][column];
    }
  }
}

// Sorts one object byte by its id. Pins and tee aims update the header, special ids move to cell
// lists and leave the map, and what remains is placed with its footprint.
void RegisterCellObject(HoleHeader *header, TerrainCell *cells, int32_t cellIndex, uint8_t objectId, bool allPins,
                        int16_t pinIndex, bool specialObjects) {
  if (header == nullptr || cells == nullptr || objectId == 0) return;
  if (cellIndex < 0 || cellIndex >= header->width * header->depth) return;
  uint8_t id = objectId;
  // Raised before the branches below, so ids that end up unplaced count as well.
  if (id >= gObjectIdLimit) gObjectIdLimit = id + 1;

  static constexpr uint8_t kPinIds[4] = {kPinFlag1, kPinFlag2, kPinFlag3, kPinFlag4};
  const uint8_t *pinId = std::find(std::begin(kPinIds), std::end(kPinIds), id);
  if (pinId != std::end(kPinIds)) {
    // The header already knows this pin. Its byte is left for MarkPins to set or clear.
    if (std::find(std::begin(header->pins), std::end(header->pins), cellIndex) != std::end(header->pins)) return;
    // The search starts at the flag's own slot and only goes up: kPinFlag3 tries slot 2, then 3,
    // and goes unrecorded if both are taken.
    for (int slot = static_cast<int>(pinId - kPinIds); slot < 4; ++slot) {
      if (header->pins[slot] != 0) continue;
      header->pins[slot] = cellIndex;
      header->pinCount = std::max(header->pinCount, slot + 1);
      break;
    }
    const bool chosen = pinIndex >= 0 && pinIndex < 4 && id == kPinIds[pinIndex];
    // An unchosen pin stays in the header, but gets no footprint.
    if (!chosen && !allPins) return;
    // Whichever pin is shown, it uses the first flag's object.
    id = kPinFlag1;
  }
  // A tee aim found in the cells replaces the one from the mission header.
  if (id >= kTeeAim1 && id < kTeeAim1 + 4) header->teeAims[id - kTeeAim1] = cellIndex;

  if (specialObjects) {
    int slot = -1;
    if (id >= 70 && id <= 72) slot = id - 70;
    // Ids 70 to 72 take slots 0 to 2, and 112 to 119 take slots 3 to 10: id 115 goes to slot 6.
    if (id >= 112 && id <= 119) slot = id - 109;
    if (slot >= 0) {
      // A second object with the same id goes to the first free slot, whatever id that slot
      // belongs to. With none free, the cell is cleared without being recorded.
      if (header->specialCells[slot] != 0) {
        int32_t *free = std::find(std::begin(header->specialCells), std::end(header->specialCells), 0);
        if (free != std::end(header->specialCells)) *free = cellIndex;
      } else {
        header->specialCells[slot] = cellIndex;
      }
      cells[cellIndex].object = 0;
      return;
    }
    if (id == 120) {
      int32_t *free = std::find(std::begin(header->id120Cells), std::end(header->id120Cells), 0);
      if (free != std::end(header->id120Cells)) *free = cellIndex;
      cells[cellIndex].object = 0;
      return;
    }
  }

  const HoleObjectInfo info = gObjectQuery(id);
  // Without an image the cell keeps its byte but blocks no cells around it.
  if (!info.hasImage) return;
  cells[cellIndex].object = id;
  // The footprint reaches one cell past the radius: radius 2 gives diameter 6, hence half 3.
  StampObjectFootprint(header, cells, cellIndex, 2 * info.radius + 2);
}

void RegisterHoleObjects(bool allPins, int16_t pinIndex, bool specialObjects) {
  HoleHeader *h = LockHeader();
  auto *cells = static_cast<TerrainCell *>(JW_MemLockHandle(gTerrainCells));
  // The whole grid must be there, since the loop below and the footprints index the cells by the
  // header's size.
  if (h != nullptr && cells != nullptr &&
      JW_MemGetHandleSize(gTerrainCells) >= static_cast<uint32_t>(h->width * h->depth) * 4) {
    const int32_t n = h->width * h->depth;
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t b = cells[i].object;
      // Footprints may be stamped on cells the loop has yet to reach; their codes are 128 or more,
      // so they are passed over.
      if (b > 0 && b < 128) RegisterCellObject(h, cells, i, b, allPins, pinIndex, specialObjects);
    }
  }
  if (cells) JW_MemUnlockHandle(gTerrainCells);
  if (h) UnlockHeader();
}

// Converts in place, each value being read before its four bytes are overwritten. It may run only
// once per load, as a second pass would take float bits for fixed point. 98304 becomes 1.5.
void ConvertHeightGridToFloat(int32_t width, int32_t depth) {
  if (width <= 0 || depth <= 0) return;
  const uint32_t n = static_cast<uint32_t>(width) * static_cast<uint32_t>(depth);
  if (JW_MemGetHandleSize(gHeightGrid) < n * 4) return;
  auto *p = static_cast<uint8_t *>(JW_MemLockHandle(gHeightGrid));
  if (p == nullptr) return;
  for (uint32_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(ReadI32(p + 4 * i)) * (1.0f / 65536.0f);
    std::memcpy(p + 4 * i, &f, 4);
  }
  JW_MemUnlockHandle(gHeightGrid);
}

int16_t LoadHoleFiles(JW_FileSpec *courseFolder, const char *archiveName, bool hardware3D, bool allPins,
                      int16_t *pinIndex, bool specialObjects, CourseLoadContext *context, bool checkOnly) {
  LoadLogSink *log = context ? context->log : nullptr;
  if (archiveName == nullptr) return JW_ERR_FILENOTFOUND;
  const char *dot = std::strchr(archiveName, '.');
  if (dot == nullptr) return JW_ERR_FILENOTFOUND;
  // Member names use the part before the first dot: "H01.HBF" gives "H01".
  const std::string base(archiveName, dot);
  if (MountArchive(courseFolder, archiveName) != JW_ERR_NONE) {
    LogFileNotFound(log, courseFolder, archiveName);
    return JW_ERR_FILENOTFOUND;
  }
  // A local copy lets the steps below work when the caller passes no pin index.
  int16_t pinWord = pinIndex ? *pinIndex : 0;

  // The mission, by its own name or else the first member with its extension.
  std::string missionName = base + ".MIS";
  uint32_t missionSize = 0;
  uint8_t *mission = LoadArchiveFile(courseFolder, missionName.c_str(), nullptr, 0, 0, &missionSize);
  if (mission == nullptr) {
    char found[260];
    if (FindArchiveMemberByExtension(".MIS", found, sizeof found) != nullptr) {
      mission = LoadArchiveFile(courseFolder, found, nullptr, 0, 0, &missionSize);
      if (mission) missionName = found;
    }
  }
  int16_t error = JW_ERR_NONE;
  if (mission == nullptr) {
    LogFileNotFound(log, courseFolder, base + ".MIS");
    error = JW_ERR_FILENOTFOUND;
  } else {
    // The magic is compared over 16 bytes: a shorter member has no header.
    static const uint8_t kNone[16] = {};
    const uint8_t *magic = missionSize >= 16 ? mission : kNone;
    if (IsHoleHeaderV11(magic, context)) {
      error = MissionIsSound(mission, missionSize, false, missionName, log) ? ReadHoleHeaderV11(mission, &pinWord)
                                                                           : static_cast<int16_t>(JW_ERR_READ);
    } else if (IsHoleHeaderV12(magic)) {
      error = MissionIsSound(mission, missionSize, true, missionName, log) ? ReadHoleHeaderV12(mission)
                                                                          : static_cast<int16_t>(JW_ERR_READ);
      if (error == JW_ERR_NONE) {
        // Unlike the older form, this one leaves the pin index as given; one
        // past the pins would mark no pin at all, so it is moved inside too.
        if (const HoleHeader *h = LockHeader()) {
          ClampPinIndex(*h, &pinWord);
          UnlockHeader();
        }
      }
    } else {
      // Any other magic is refused without a log line here.
      error = JW_ERR_READ;
    }
    JW_MemFreePtr(mission);
  }
  // The caller gets the index really used, which may differ from the one passed in.
  if (pinIndex) *pinIndex = pinWord;
  // A check stops once the header is accepted. By then the header handle, grid sizes and row table
  // already describe the checked hole.
  if (error != JW_ERR_NONE || checkOnly) {
    UnmountArchive();
    return error;
  }

  const int32_t w = gGridWidth, d = gGridDepth;
  const uint32_t cellCount = static_cast<uint32_t>(w) * static_cast<uint32_t>(d);
  DisposeHoleHandles();  // nothing of an earlier hole is taken for this one's
  error = ReadMember(courseFolder, base + ".QZH", log, SizeRule::kExact, cellCount * 4, gHeightGrid);
  // Must match the flag given to InstallLoadedHole, which tells the queries how to read the
  // heights.
  if (error == JW_ERR_NONE && hardware3D) ConvertHeightGridToFloat(w, d);
  if (error == JW_ERR_NONE) {
    error = ReadMember(courseFolder, base + ".QF1", log, SizeRule::kExact, cellCount * 4, gTerrainCells);
    if (error == JW_ERR_NONE) {
      // Needs the full cell grid, and comes before MarkPins so that pins found in the cells can be
      // marked.
      RegisterHoleObjects(allPins, pinWord, specialObjects);
      static const char *const kLodNames[3] = {".QF2", ".QF4", ".QF8"};
      for (int k = 0; k < 3 && error == JW_ERR_NONE; ++k) {
        // Level 0 is the full grid, hence k + 1. A 10 x 10 grid needs 2 x 2 blocks x 4 = 16 bytes
        // for ".QF4".
        const uint32_t blocks = static_cast<uint32_t>(gGridLevels[k + 1].blocksWide * gGridLevels[k + 1].blocksDeep);
        error = ReadMember(courseFolder, base + kLodNames[k], log, SizeRule::kExact, blocks * 4, gTerrainLod[k]);
      }
    }
  }
  // Runs even when a distant map failed, as long as the cells themselves were read.
  if (gTerrainCells != 0) MarkPins(allPins, pinWord);
  if (error == JW_ERR_NONE)
    error = ReadMember(courseFolder, base + ".QMD", log, SizeRule::kAny, 0, gMaskData, &gMaskDataSize);
  if (error == JW_ERR_NONE)
    error = ReadMember(courseFolder, base + ".QMT", log, SizeRule::kEntries8, 0, gPatchTable);
  if (error == JW_ERR_NONE)
    error = ReadMember(courseFolder, base + ".QMB", log, SizeRule::kEntries8, 0, gLodPatchTable);
  if (error == JW_ERR_NONE)
    error = ReadMember(courseFolder, base + ".QM2", log, SizeRule::kEntries8, 0, gMaskOffsets);
  // Reached on success and failure alike, so the mount is undone once in either case.
  UnmountArchive();
  // After an error the queries stay cleared, and the handles read so far wait for FreeHoleData or
  // the next load.
  if (error == JW_ERR_NONE) InstallLoadedHole(hardware3D);
  return error;
}

// Works on a hole that loaded only in part and may be repeated, since released handles and
// pointers are reset to 0. The grid sizes keep their last values.
int16_t FreeHoleData() {
  DisposeHandle(gHoleHeader);
  DisposeHoleHandles();
  FreeCourseGrid();
  gObjectIdLimit = 0;
  if (gGridRowStarts != nullptr) JW_MemFreePtr(gGridRowStarts);
  gGridRowStarts = nullptr;
  return 0;
}

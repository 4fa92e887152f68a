// A hole's files: the hole archive "H%02d.HBF" of the course folder and its
// members (mission header, height grid, terrain maps of four levels of
// detail, sub-cell masks and patch tables), read into the hole handles and
// made the current hole of the terrain queries; the objects standing in the
// hole's cells are registered on the way. Everything is released again by
// FreeHoleData.
//
// Main thread only (the hole handles and the terrain are single globals).
#pragma once

#include <cstdint>

#include "course/holes/load_log_sink.h"
#include "course/terrain.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

// ---- the course load's context ---------------------------------------------------

// One record on the course loader's stack for one load, cleared first and
// handed to every reader.
struct HoleHeader;
struct CourseLoadContext {
  JW_FileSpec *rootSpec;  // data root the course was found on
  JW_FileSpec *uiSpec;    // root + DATA\UI
  HoleHeader *header;     // locked header while the description is read
  int32_t skyGiven;
  int32_t gallery;        // 1: read the general gallery after the description
  int32_t textReaderOption;
  void (*soundCallback)(const char *name, int32_t percent, int32_t a, int32_t b, int32_t c);
  int32_t editor;
  void (*editorTextureLine)(const char *line);
  void (*editorHorizonLine)(const char *line);
  void (*editorObjectLine)(const char *line);
  void (*editorObjectCount)(int32_t count);
  void (*editorEnd)();
  int32_t hardware3D;
  int32_t packObjectTextures;
  int16_t objectTextureSize;  // 256, 128 or 64
  void (*addObjectTexture)(int32_t objectId);
  void (*removeObjectTextures)(int32_t objectId);
  LoadLogSink *log;           // the load log, or null when it was not created
  int32_t tolerateMissingFile;
  int32_t tolerateMissingImage;
  int32_t tolerateErrors;
};

// ---- the hole header ---------------------------------------------------------------

inline constexpr int kHoleSpecialCells = 23;

struct HoleHeader {
  int32_t flags;
  int32_t width, depth;
  int32_t texture, shade;
  int32_t light[2];  // 16.16
  int32_t pinCount;  // highest used pin slot (1-4), 0 when none
  int32_t pins[4];
  int32_t tees[4];
  int32_t teeAims[4];
  int32_t horizonValue;  // 16.16
  uint16_t horizonNumber;
  int32_t specialCells[kHoleSpecialCells];  // ids 70-72, 112-119 and their repeats
  int32_t id120Cells[4];
  uint8_t guid[16];
};

// Mission member forms.
inline constexpr char kHoleMagicV10[] = "QRLZEL HOLE V1.0";
inline constexpr char kHoleMagicV11[] = "QRLZEL HOLE V1.1";
inline constexpr char kHoleMagicV12[] = "QRLZEL HOLE V1.2";
inline constexpr uint32_t kMissionBytesV11 = 72;
inline constexpr uint32_t kMissionBytesV12 = 92;
// The largest grid side the loader accepts (a long par 5 is 700 cells).
inline constexpr int32_t kHoleMaxSide = 2048;

// Object ids with a meaning of their own.
inline constexpr uint8_t kPinFlag1 = 80, kPinFlag2 = 81, kPinFlag3 = 82, kPinFlag4 = 91;
inline constexpr uint8_t kTeeAim1 = 83;  // 83-86

// ---- the hole handles and the grid geometry -----------------------------------------

extern JW_Handle gHoleHeader;
extern JW_Handle gHeightGrid;       // ".QZH"
extern JW_Handle gTerrainCells;     // ".QF1"
extern JW_Handle gTerrainLod[3];    // ".QF2", ".QF4", ".QF8"
extern JW_Handle gMaskData;         // ".QMD"
extern uint32_t gMaskDataSize;
extern JW_Handle gPatchTable;       // ".QMT"
extern JW_Handle gLodPatchTable;    // ".QMB"
extern JW_Handle gMaskOffsets;      // ".QM2"

extern int32_t gGridWidth, gGridDepth;
extern int32_t gRenderGridWidth, gRenderGridDepth;  // the renderer's copies
extern float gGridHalfWidth, gGridHalfDepth;
extern int32_t *gGridRowStarts;  // depth + 1 entries, i x width
// Per level of detail s = 1, 2, 4, 8 (index 0-3): width and depth less s
// rounded down to a multiple of s, and the block counts along each axis.
struct GridLevel {
  int32_t widthSpan, depthSpan;
  int32_t blocksWide, blocksDeep;
};
extern GridLevel gGridLevels[4];

// Blocks of side s along a grid side of n cells (0 when n < s).
int32_t LodBlockCount(int32_t n, int32_t s);

// ---- what the loader asks of the object records ----------------------------------------

// Whether an object id's record has an image, and the larger of its two
// footprint radius bytes. Until the hole description's records are there the
// answer is "no image", so object bytes stay as read.
struct HoleObjectInfo {
  bool hasImage = false;
  uint8_t radius = 0;
};
using HoleObjectQuery = HoleObjectInfo (*)(int objectId);
void SetHoleObjectQuery(HoleObjectQuery query);  // null puts the default back
bool HoleObjectQueryIsStandIn();

// ---- calls ------------------------------------------------------------------------------

// Reads the hole archive's members. 0, 7 (a missing archive or member), 28
// (damaged data) or 2 (out of memory); every problem has its log line. The
// pin index may be corrected. With check-only only the mission is read.
// A full load makes the hole current for the terrain queries.
int16_t LoadHoleFiles(JW_FileSpec *courseFolder, const char *archiveName, bool hardware3D, bool allPins,
                      int16_t *pinIndex, bool specialObjects, CourseLoadContext *context, bool checkOnly);

bool IsHoleHeaderV11(const uint8_t *buffer, CourseLoadContext *context);
bool IsHoleHeaderV12(const uint8_t *buffer);
// Both read a mission of at least kMissionBytesV11 / V12 bytes.
int16_t ReadHoleHeaderV11(const uint8_t *buffer, int16_t *pinIndex);
int16_t ReadHoleHeaderV12(const uint8_t *buffer);

void SetupGridGeometry(int32_t width, int32_t depth);
void RegisterHoleObjects(bool allPins, int16_t pinIndex, bool specialObjects);
void RegisterCellObject(HoleHeader *header, TerrainCell *cells, int32_t cellIndex, uint8_t objectId, bool allPins,
                        int16_t pinIndex, bool specialObjects);
void StampObjectFootprint(HoleHeader *header, TerrainCell *cells, int32_t cellIndex, int32_t diameter);
void ConvertHeightGridToFloat(int32_t width, int32_t depth);

// Releases every hole handle, the octant blocks and the row table, and
// forgets the current hole. Returns 0.
int16_t FreeHoleData();

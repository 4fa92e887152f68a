// Course-wide graphics and the scorecard: the sky tiles, the twelve horizon
// images, the pin flag, and the course's score card data ("SCRCARD.ASC":
// yardages of four tee rows, par, handicaps, ratings, slopes, purses and the
// hole directions). Everything is freed again by FreeCourseGraphics, the
// first step of every hole change.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/holes/hole_files.h"
#include "gfx/shapes/brush.h"

inline constexpr int kSkyTileCount = 24;
extern Brush gSkyTiles[kSkyTileCount];
extern int32_t gSkyUpperCount, gSkyLowerCount;
extern Brush gHorizonImages[12];
extern Brush gHorizonPrepared[12];  // made from the above by the renderer
extern Brush gPinFlagBrush;

struct ScorecardRecord {
  int32_t rating[4];  // KRN, BLUE, WHITE, RED; 16.16
  int32_t krn[18];
  int32_t krnSlope;
  int32_t blue[18];
  int32_t blueSlope;
  int32_t white[18];
  int32_t whiteSlope;
  int32_t red[18];
  int32_t redSlope;
  int32_t par[18];
  int32_t handicap[18];
  int32_t handicapL[18];
  int32_t tournament;
  int32_t tourneyPurse[70];
  int32_t skinsPurse[5][18];
};
static_assert(sizeof(ScorecardRecord) == 4 * (4 + 4 * 19 + 3 * 18 + 1 + 70 + 90));

extern JW_Handle gScorecard;      // the record, 0 until the first read
extern int32_t gScorecardLoaded;  // read for the loaded course
extern int32_t gRoundPosition[2];
extern int32_t gHoleDirections[21];

// 0, 2 (no record), 4 (lock failed) or 7 (missing file, 0 when tolerated).
int16_t LoadScorecardFile(JW_FileSpec *courseFolder, CourseLoadContext *context);
// The scorecard keywords over text of a given length (tests and the loader).
void ParseScorecard(const char *text, size_t length, ScorecardRecord *record);
int32_t GetHoleTableValue(int32_t unused, int32_t hole);

int16_t LoadPinFlag(JW_FileSpec *coursesFolder, CourseLoadContext *context);
int16_t LoadSkyTiles(JW_FileSpec *generalFolder, const char *preset, int32_t textureSize);
int16_t LoadAllHorizons(JW_FileSpec *courseFolder, CourseLoadContext *context);
void FreeSkyTiles();
int16_t FreeCourseGraphics();

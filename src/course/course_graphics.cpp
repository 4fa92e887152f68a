/*
 * Loads a course's sky tiles, horizon images, pin flag and scorecard into globals and frees them
 * again. Sky tiles and pin flag pass through LoadLocked, which leaves a brush either loaded and
 * locked or cleared, while the horizons are loaded without a lock. The sky and horizon loaders
 * mount an archive of their own and unmount it before they return. ParseScorecard walks the
 * scorecard text with ScorecardText and fills the record behind gScorecard. FreeCourseGraphics
 * releases the brushes and that record together with the hole header, hole objects and terrain
 * palettes.
 */
#include "course/course_graphics.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "course/holes/hole_inf.h"
#include "course/holes/load_log.h"
#include "sys/archive/archive_mount.h"

Brush gSkyTiles[kSkyTileCount];
int32_t gSkyUpperCount = 0, gSkyLowerCount = 0;
Brush gHorizonImages[12];
Brush gHorizonPrepared[12];
Brush gPinFlagBrush;
JW_Handle gScorecard = 0;
int32_t gScorecardLoaded = 0;
int32_t gRoundPosition[2];
// Starting values, indexed by hole number. A HOLEDIRECTION list overwrites elements 1 to 19, so
// elements 0 and 20 keep what stands here.
int32_t gHoleDirections[21] = {0, 1, 7, 5, 2, 1, 4, 3, 1, 3, 3, 0, 6, 6, 7, 6, 5, 4, 6, 7, 0};

namespace {

// The lock is given back before the memory, and a brush that is not valid is only cleared, so
// unused slots can be passed too.
void FreeBrush(Brush &brush) {
  if (brush.valid) {
    BrushUnlock(&brush);
    BrushFree(&brush);
  }
  BrushClear(&brush);
}

// Loads and locks one image of the mounted archive (or the folder).
int16_t LoadLocked(Brush &brush, JW_FileSpec *folder, const char *name, uint32_t handleFlags) {
  // Whatever the brush held is cleared here, not freed, so callers must run FreeBrush on a used
  // slot first.
  BrushClear(&brush);
  int16_t status = BrushLoad(&brush, folder, name, kBrushUnpackNow, 0, 0, handleFlags);
  if (status == 0 && BrushLock(&brush) != 0) status = kBrushLockFailed;
  if (status != 0) FreeBrush(brush);
  return status;
}

std::string FolderPath(const JW_FileSpec *folder) {
  char path[300] = {};
  if (folder != nullptr) JW_GetFolderName(folder, path, sizeof path);
  return path;
}

// The scorecard's words and numbers, read over a pointer and a length.
class ScorecardText {
 public:
  // Only the two pointers are kept, so the text must outlive the reader. It needs no terminator.
  ScorecardText(const char *text, size_t length) : p_(text), end_(text + length) {}

  bool AtEnd() {
    SkipSpace();
    return p_ >= end_;
  }
  // The next word, at most 31 characters (a longer one is no keyword).
  std::string Word() {
    // Letters are raised to upper case, so the keywords match in any case.
    SkipSpace();
    std::string word;
    while (p_ < end_ && !IsSpace(*p_)) word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p_++)));
    // A word of 32 characters or more becomes "#", which ParseScorecard treats as the end of the
    // card.
    return word.size() > 31 ? std::string("#") : word;
  }
  // A number in the characters allowed; false when none stands here.
  bool Number(const char *allowed, double &value) {
    SkipSpace();
    char buffer[32];
    size_t n = 0;
    // Scanning goes on with a copy of the position, so a failed read leaves the word in place for
    // Word. NUL is tested apart because strchr would also find the terminator of the allowed set.
    const char *q = p_;
    while (q < end_ && *q != '\0' && std::strchr(allowed, *q) != nullptr && n < sizeof buffer - 1) buffer[n++] = *q++;
    // strtod needs a terminated string, which the text itself does not promise, hence the bounded
    // copy.
    buffer[n] = '\0';
    char *stop = nullptr;
    value = std::strtod(buffer, &stop);
    if (stop == buffer) return false;
    p_ = q;
    return true;
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void SkipSpace() {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
  }
  const char *p_;
  const char *end_;
};

// A list may be shorter than count: the first word that is no number ends it, the remaining
// elements keep their values, and that word is read next as a keyword.
void ReadList(ScorecardText &text, int32_t *values, int count) {
  for (int k = 0; k < count; ++k) {
    double v;
    if (!text.Number("-0123456789", v)) return;
    // Up to 31 digits can come in, and converting a double outside the int32 range is undefined,
    // so the value is clamped first.
    values[k] = static_cast<int32_t>(v < -2147483648.0 ? -2147483648.0 : v > 2147483647.0 ? 2147483647.0 : v);
  }
}

}  // namespace

// Keywords may come in any order, except that RATE and SLOPE belong to the tee row named last, or
// to KRN when none was named. "RED ... RATE 71.5 SLOPE 120" sets rating[3] and redSlope. Fields
// whose keyword is absent are left untouched.
void ParseScorecard(const char *text, size_t length, ScorecardRecord *r) {
  static const char *const kWords[] = {"END",          "KRN",         "BLUE",        "RED",
                                       "WHITE",        "PAR",         "HANDICAP",    "HANDICAPL",
                                       "TOURNAMENT",   "TOURNEYPURSE", "SKINSPURSE1", "SKINSPURSE2",
                                       "SKINSPURSE3",  "SKINSPURSE4", "SKINSPURSE5", "RATE",
                                       "SLOPE",        "OVERVIEWBRUSH", "ROUNDPOS",  "HOLEDIRECTION"};
  // The order must match rating[], with WHITE before RED, which differs from the keyword order.
  int32_t *rows[4] = {r->krn, r->blue, r->white, r->red};
  int32_t *slopes[4] = {&r->krnSlope, &r->blueSlope, &r->whiteSlope, &r->redSlope};
  int row = 0;
  ScorecardText in(text, length);
  while (!in.AtEnd()) {
    const std::string word = in.Word();
    int index = 20;
    if (word.empty() || word[0] != '#')
      for (int k = 0; k < 20; ++k)
        if (word == kWords[k]) index = k;
    switch (index) {
      case 1: case 2: case 3: case 4:
        // Keywords 3 (RED) and 4 (WHITE) change places here to reach rows 3 and 2.
        row = index == 1 ? 0 : index == 2 ? 1 : index == 3 ? 3 : 2;
        ReadList(in, rows[row], 18);
        break;
      case 5: ReadList(in, r->par, 18); break;
      case 6: ReadList(in, r->handicap, 18); break;
      case 7: ReadList(in, r->handicapL, 18); break;
      case 8: ReadList(in, &r->tournament, 1); break;
      case 9: ReadList(in, r->tourneyPurse, 70); break;
      case 10: case 11: case 12: case 13: case 14: ReadList(in, r->skinsPurse[index - 10], 18); break;
      case 15: {
        double v;
        // Stored as 16.16 fixed point: 71.5 becomes 71.5 * 65536 = 4685824.
        if (in.Number("-.0123456789", v)) r->rating[row] = static_cast<int32_t>(v * 65536.0);
        break;
      }
      case 16: ReadList(in, slopes[row], 1); break;
      // Accepted without reading a value; parsing goes on with the next word.
      case 17: break;
      case 18: ReadList(in, gRoundPosition, 2); break;
      case 19: ReadList(in, gHoleDirections + 1, 19); break;
      // Surplus numbers end the parse as well: a 19th value after PAR is read as a word and
      // matches no keyword.
      default: return;  // END, "#" or a word that is no keyword
    }
  }
}

int16_t LoadScorecardFile(JW_FileSpec *courseFolder, CourseLoadContext *context) {
  // The record is allocated cleared, so fields the text never mentions read as zero.
  if (gScorecard == 0) gScorecard = JW_MemNewHandle(sizeof(ScorecardRecord), JW_MEM_CLEAR);
  if (gScorecard == 0) return 2;
  auto *record = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  if (record == nullptr) return 4;
  uint32_t size = 0;
  uint8_t *text = LoadArchiveFile(courseFolder, "SCRCARD.ASC", nullptr, 0, 0, &size);
  if (text == nullptr) {
    JW_MemUnlockHandle(gScorecard);
    LogFileNotFound(context->log, courseFolder, "SCRCARD.ASC");
    // A tolerated miss returns 0 but leaves gScorecardLoaded at 0, so the next hole load tries the
    // file again.
    return context->tolerateMissingFile ? 0 : 7;
  }
  ParseScorecard(reinterpret_cast<const char *>(text), size, record);
  JW_MemFreePtr(text);
  JW_MemUnlockHandle(gScorecard);
  gScorecardLoaded = 1;
  return 0;
}

int32_t GetHoleTableValue(int32_t, int32_t hole) { return hole >= 0 && hole <= 20 ? gHoleDirections[hole] : 0; }

int16_t LoadPinFlag(JW_FileSpec *coursesFolder, CourseLoadContext *context) {
  FreeBrush(gPinFlagBrush);
  const int16_t status = LoadLocked(gPinFlagBrush, coursesFolder, "pinflag.fsh", 0);
  // The folder is searched only after a failed load, to tell a missing file (7) from one that
  // exists but could not be loaded.
  if (status == kBrushLoadFailed && !JW_FileExists(coursesFolder, "pinflag.fsh")) {
    LogFileNotFound(context->log, coursesFolder, "pinflag.fsh");
    return 7;
  }
  if (status != 0) LogLoadError(context->log, "pinflag.fsh", status);
  return status;
}

void FreeSkyTiles() {
  for (Brush &tile : gSkyTiles) FreeBrush(tile);
  gSkyUpperCount = gSkyLowerCount = 0;
}

// Tiles are numbered from 01 and the first one that fails to load ends its group. Upper tiles fill
// the array from the front and lower tiles follow directly: with 8 of each, "u" tiles take
// elements 0 to 7 and "d" tiles 8 to 15.
int16_t LoadSkyTiles(JW_FileSpec *generalFolder, const char *preset, int32_t textureSize) {
  FreeSkyTiles();
  char archive[64];
  std::snprintf(archive, sizeof archive, "%.15s%d.viv", preset, static_cast<int>(textureSize));
  if (const int16_t error = MountArchive(generalFolder, archive); error != 0) return error;
  int16_t error = 0;
  char name[64];
  for (int i = 1; i <= kSkyTileCount; ++i) {
    std::snprintf(name, sizeof name, "u%.15s%02d.fsh", preset, i);
    const int16_t status = LoadLocked(gSkyTiles[i - 1], generalFolder, name, 1);
    if (status != 0) {
      // Only a failure on the first upper tile is an error; a later one just fixes the count.
      if (i == 1) error = status;
      break;
    }
    gSkyUpperCount = i;
  }
  // With all 24 slots taken by upper tiles there is no room for lower ones, and none are looked
  // for.
  if (error == 0 && gSkyUpperCount >= 1 && gSkyUpperCount <= 23) {
    for (int j = 1; gSkyUpperCount + j <= kSkyTileCount; ++j) {
      std::snprintf(name, sizeof name, "d%.15s%02d.fsh", preset, j);
      const int16_t status = LoadLocked(gSkyTiles[gSkyUpperCount + j - 1], generalFolder, name, 1);
      if (status != 0) {
        // There must be at least as many lower tiles as upper ones. With 8 upper tiles a failure
        // on lower tile 8 is an error, while one on tile 9 ends the group normally.
        if (j <= gSkyUpperCount) error = status;
        break;
      }
      gSkyLowerCount = j;
    }
  }
  UnmountArchive();
  // The sky is kept whole or not at all, so the counts never describe a partial set after an
  // error.
  if (error != 0) FreeSkyTiles();
  return error;
}

int16_t LoadAllHorizons(JW_FileSpec *courseFolder, CourseLoadContext *context) {
  // The base name comes from the hole settings, which must be filled in before this call.
  const char *base = gHoleSettings.horizonBase;
  char archive[64];
  std::snprintf(archive, sizeof archive, "%.15s.viv", base);
  const std::string path = FolderPath(courseFolder);
  char text[512];
  if (const int16_t error = MountArchive(courseFolder, archive); error != 0) {
    std::snprintf(text, sizeof text, "ERROR: LoadAllHorizons did not find bigfile: %s%s.", path.c_str(), archive);
    LogLine(context->log, text);
    std::snprintf(text, sizeof text, "ERROR: LoadAllHorizons did not find horizon %d in %s%s", 0, path.c_str(),
                  archive);
    LogLine(context->log, text);
    return error;
  }
  for (int i = 1; i <= 12; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%.15s%02d.fsh", base, i);
    FreeBrush(gHorizonImages[i - 1]);
    const int16_t status = BrushLoad(&gHorizonImages[i - 1], courseFolder, name, kBrushUnpackNow, 0, 0, 0);
    if (status != 0) {
      // Horizons loaded before the failing one stay in their slots until the next load replaces
      // them or FreeCourseGraphics runs.
      BrushClear(&gHorizonImages[i - 1]);
      std::snprintf(text, sizeof text, "ERROR: LoadAllHorizons did not find horizon %d in %s%s", i, path.c_str(),
                    archive);
      LogLine(context->log, text);
      UnmountArchive();
      return status;
    }
  }
  UnmountArchive();
  return 0;
}

int16_t FreeCourseGraphics() {
  if (gHoleHeader != 0) {
    JW_MemDisposeHandle(gHoleHeader);
    gHoleHeader = 0;
  }
  FreeHoleObjects();
  FreeBrush(gPinFlagBrush);
  for (Brush &b : gHorizonImages) FreeBrush(b);
  for (Brush &b : gHorizonPrepared) FreeBrush(b);
  FreeTerrainPalettes();
  // Dropping the record as well as the flag makes the next course start from a cleared one.
  if (gScorecard != 0) JW_MemDisposeHandle(gScorecard);
  gScorecard = 0;
  gScorecardLoaded = 0;
  FreeSkyTiles();
  return 0;
}

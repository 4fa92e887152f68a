// The hole description: a text file per hole ("H%02d.hnf" or "course.hnf")
// and the general "gallery.inf" that every course shares. A description names
// the sky, the horizon, the terrain textures and palettes, the surface types
// with their names, physics and landing sounds, the images of the objects
// standing on the hole and the renderer's and the game's hole settings.
// Commands are known by a checksum of their upper-cased first word, not by
// its spelling. Problems go to the load log.
//
// Main thread only: the settings and object records are single globals.
#pragma once

#include <cstdint>
#include <string_view>

#include "course/holes/hole_files.h"
#include "gfx/shapes/brush.h"
#include "sys/archive/archive_mount.h"

// ---- object records ------------------------------------------------------------------

inline constexpr int kHoleObjectCount = 128;

struct HoleObject {
  Brush main;
  Brush second;
  Brush overhead;
  int32_t heightFixed, ratioFixed, scaleFixed;  // 16.16 copies of the three below
  float height;  // world units
  float ratio;   // image width / image height
  float scale;   // height (3D) or height / image height in pixels (software)
  uint8_t radiusLeft, radiusRight;
  uint32_t alias;          // object whose main image this one shares, 0 when its own
  uint32_t overheadAlias;  // the same for the overhead image
  char name[12];
};
extern HoleObject gHoleObjects[kHoleObjectCount];
// The trees' drawing profiles (ids 32-79): crown quad and trunk quad in
// texture coordinates, read by the renderer.
extern float gTreeProfiles[kHoleObjectCount][16];

// ---- hole settings -------------------------------------------------------------------

inline constexpr int kSkyPresetCount = 6;
extern const char *const kSkyPresetNames[kSkyPresetCount];  // "clud" ... "suset"

struct TerrainTextureSlot {
  const SHAPE *image;  // inside the terrain palette file, or null
  char name[5];        // the first four characters of the texture's name
  uint8_t used;        // named by a pre-scanned 478 command
  uint8_t rendererMark;
  uint16_t colour16[16];  // the texture's average colour in each palette, 5:6:5
  uint32_t colour32[16];  // the same as 0xFFRRGGBB
};

struct HoleSettings {
  char skyPreset[16];
  uint8_t presetEnabled[kSkyPresetCount];
  char horizonBase[16];
  int32_t horizonSkyTiles;  // 1: a 960 command set the horizon
  float horizonScale[2];
  uint8_t horizonSegments[12][2];  // texture, shade
  TerrainTextureSlot slots[17];    // 1-16
  uint16_t waterColour16;
  uint32_t waterColour32;
  int32_t blur;
  int32_t overlayOn;
  int32_t overlayLevels[3];
  int32_t rendererFlagA;
  int32_t scenery;
  int32_t skyMode;
  int32_t afterShot;
  int32_t clipLimits[3];  // 16.16
  float value513, value540;  // stored, read by nobody
  uint8_t texturePhysicsGiven[16];
  uint8_t nonStandard[16];
  uint8_t holeMapTexture[16];
  char landSounds[16][32];
};
extern HoleSettings gHoleSettings;

// The terrain palette file of the hole (a loaded shape file) and its
// sixteen palettes (entry 16 repeats 15).
extern JW_Handle gTerrainPaletteFile;
extern const uint16_t *gTerrainPalettes[17];

// The game's sky preset index (where the preset rotation starts) and the
// tee-start word a "NULL" tee-start object sets; the game owns both.
extern int32_t gSkyPresetIndex;
extern int32_t gTeeStartWord;

// Object-texture packer count of the scene (the description refuses a hole
// whose objects made 128 or more textures).
extern int32_t gObjectTextureCount;

// ---- calls ------------------------------------------------------------------------------

// The command id of a word: upper-cased, the first character's code plus the
// sum of all codes.
int32_t InfCommandId(std::string_view word);
// Object id of a name of the object command; any other word is read as a
// decimal id; a word that is neither gives 0. -1 for a number outside 0-127.
int32_t ObjectIdFromName(std::string_view word);

void ResetHoleGlobals();
int16_t LoadHoleDescription(JW_FileSpec *courseFolder, JW_FileSpec *generalFolder, const char *name,
                            CourseLoadContext *context);
// 0, 1 for a description error, or a file error code. Closes the reader.
int16_t ParseHoleInf(ArchiveTextReader *reader, CourseLoadContext *context);
void PreScanHoleInf(ArchiveTextReader *reader, CourseLoadContext *context, JW_FileSpec *generalFolder);
int16_t SetTerrainTexture(int slot, const char *name, CourseLoadContext *context);
int16_t LoadTerrainPalettes(JW_FileSpec *root, const char *path, CourseLoadContext *context);
void ComputeTextureColours(int slot);
void AverageTextureColour(const uint8_t *pixels, const uint16_t *palette, uint16_t *colour16,
                          uint32_t *colour32);
void MeasureTreeImages();
// Frees every object image and clears the records.
void FreeHoleObjects();
// What the ball's object test reads of object `type`: its 16.16 height and
// image ratio and its main image (an alias's shared image included). False
// when the object has no 8-bit image in memory, so it is never hit.
struct HoleObjectShape;
bool HoleObjectShapeOf(uint8_t type, HoleObjectShape &out);
// Disposes the terrain palette file.
void FreeTerrainPalettes();

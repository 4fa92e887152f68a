// Interface archives mounted with a size check, and the in-round overlay
// shapes: the ground effects where the ball lands (divot, sand, splash) and
// the seven flag animations, with the hole map's backspin marker.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/shapes/shape_file.h"
#include "sys/jw/jw_file.h"

inline constexpr int kGroundEffectCount = 3;
inline constexpr int kFlagShapeCount = 7;
extern const char *const kGroundEffectFiles[kGroundEffectCount];  // "divot.fsh", "sand.fsh", "splash.fsh"
extern const char *const kFlagShapeFiles[kFlagShapeCount];        // "flagsoft.fsh" ... "flaghnw.fsh"
// The ground effects are gOverlayShapeFiles; the flags live here.
extern ShapeFile gFlagShapeFiles[kFlagShapeCount];

// What the overlays need of the interface, the scene and the fonts; the
// stand-ins answer 0 and record themselves as not built yet, except the font
// set, which loads the shared fonts from the fonts folder.
struct OverlayServices {
  int16_t (*loadBackspinShape)(JW_FileSpec *folder);
  void (*freeHoleMapImages)();
  void (*initGroundEffectFrameCounts)();
  void (*loadFontSet)();
};
void SetOverlayServices(const OverlayServices *services);  // null puts the stand-ins back
const OverlayServices &CurrentOverlayServices();

// 0 when the archive was read into the reserved buffer (gDepthScratch),
// 1 when it got memory of its own; failures are reported, not returned.
int MountArchiveChecked(const char *name, JW_FileSpec *folder);
void LoadOverlayShapes(JW_FileSpec *folder);
void FreeOverlayShapes();
int16_t InitOverlayShapes(int32_t, int32_t, JW_FileSpec *folder, bool skip);
uint32_t UnpackWithReportFlag(const void *source, size_t sourceLength, void *destination, size_t capacity,
                              int32_t report);
const uint8_t *LocateArchiveDataQuiet(const void *archive, size_t length, const char *name);

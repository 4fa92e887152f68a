#include "course/overlay_shapes.h"

#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/archive/archive_mount.h"
#include "sys/archive/bigfile.h"
#include "sys/archive/unpack.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"

const char *const kGroundEffectFiles[kGroundEffectCount] = {"divot.fsh", "sand.fsh", "splash.fsh"};
const char *const kFlagShapeFiles[kFlagShapeCount] = {"flagsoft.fsh", "flaghn.fsh",  "flaghe.fsh", "flaghs.fsh",
                                                      "flaghw.fsh",   "flaghne.fsh", "flaghnw.fsh"};
ShapeFile gFlagShapeFiles[kFlagShapeCount];

namespace {

// The 0 means no error, so LoadOverlayShapes goes on to the real shape files.
int16_t StandInBackspin(JW_FileSpec *) {
  NotBuiltYet("HoleMapImage::LoadBackspinShape");
  return 0;
}
void StandInFreeHoleMap() { NotBuiltYet("HoleMapImage::FreeAll"); }
void StandInFrameCounts() { NotBuiltYet("InitGroundEffectFrameCounts"); }
// The shared font set is real: it comes from the fonts folder.
void LoadSharedFonts() { LoadFontSet(&gFontsSpec); }
const OverlayServices kDefaultServices{StandInBackspin, StandInFreeHoleMap, StandInFrameCounts, LoadSharedFonts};
const OverlayServices *gServices = &kDefaultServices;

}  // namespace

// The table is kept by pointer and not copied, so it must live until another one, or null, is
// installed.
void SetOverlayServices(const OverlayServices *services) { gServices = services ? services : &kDefaultServices; }
const OverlayServices &CurrentOverlayServices() { return *gServices; }

int MountArchiveChecked(const char *name, JW_FileSpec *folder) {
  if (!JW_FileExists(folder, name)) {
    JW_ReportError(JW_ERR_FILENOTFOUND, false);
    return 0;
  }
  JW_FileHandle file = 0;
  int32_t size = 0;
  if (JW_OpenFile(folder, name, JW_OPEN_READ, &file) != 0 || file == 0) {
    JW_ReportError(JW_ERR_MEMFULL, false);
    return 0;
  }
  // The file is opened only to learn its size, which decides below where the archive goes, and is
  // closed again before the mount.
  JW_GetFileSize(file, &size);
  JW_CloseFile(file);
  // While the display has made no depth window the reserved buffer is
  // empty and every archive gets memory of its own.
  const bool own = gDepthScratch == nullptr || size > gDepthScratchSize;
  // An archive exactly as large as the reserved buffer still goes into it. Mounting there
  // overwrites what the buffer held.
  const int16_t error = own ? MountArchive(folder, name)
                            : MountArchive(folder, name, gDepthScratch, static_cast<uint32_t>(gDepthScratchSize));
  if (error != 0) JW_ReportError(JW_ERR_MEMFULL, false);
  // The answer names the memory that was chosen, even when the mount failed. A missing or
  // unopenable file has already returned 0, so 0 alone does not prove that an archive is mounted.
  return own ? 1 : 0;
}

void LoadOverlayShapes(JW_FileSpec *folder) {
  int16_t error = gServices->loadBackspinShape(folder);
  // The first error ends this loop and keeps the flag loop from starting, so the report at the end
  // carries that first code.
  for (int k = 0; k < kGroundEffectCount && error == 0; ++k) error = gOverlayShapeFiles[k].Load(folder, kGroundEffectFiles[k], 0);
  // Runs after the ground effect files and before the flags, even when a load has failed.
  gServices->initGroundEffectFrameCounts();
  for (int k = 0; k < kFlagShapeCount && error == 0; ++k) error = gFlagShapeFiles[k].Load(folder, kFlagShapeFiles[k], 0);
  if (error != 0) JW_ReportError(error, false);
}

void FreeOverlayShapes() {
  gServices->freeHoleMapImages();
  for (ShapeFile &f : gOverlayShapeFiles) f.Unload();
  for (ShapeFile &f : gFlagShapeFiles) f.Unload();
}

// The three unnamed arguments are ignored, the folder included: the shapes come from the program's
// folder. Only a failure to find that folder is returned; a failed shape load is reported and
// still gives 0.
int16_t InitOverlayShapes(int32_t, int32_t, JW_FileSpec *, bool skip) {
  JW_FileSpec program{};
  if (const int16_t error = JW_GetAppFolderSpec(&program); error != 0) return error;
  if (!skip) {
    gServices->loadFontSet();
    LoadOverlayShapes(&program);
  }
  return 0;
}

uint32_t UnpackWithReportFlag(const void *source, size_t sourceLength, void *destination, size_t capacity,
                              int32_t report) {
  BIG_reporterrors = report;
  const uint32_t result = unpackdata(source, sourceLength, destination, capacity);
  // The flag goes back to 1, not to the value it had before the call.
  BIG_reporterrors = 1;
  return result;
}

const uint8_t *LocateArchiveDataQuiet(const void *archive, size_t length, const char *name) {
  BIG_reporterrors = 0;
  const uint8_t *data = BIG_locatedata(archive, length, name);
  BIG_reporterrors = 1;
  return data;
}

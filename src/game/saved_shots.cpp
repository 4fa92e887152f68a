/*
 * Resolves the program's folder, then creates the saved-shots folder, returning the first error.
 */
#include "game/saved_shots.h"

int16_t GetSavedShotsFolder(JW_FileSpec *out) {
  if (int16_t e = JW_GetAppFolderSpec(out)) return e;
  return JW_CreateFolder(out, kSavedShotsFolderName);
}

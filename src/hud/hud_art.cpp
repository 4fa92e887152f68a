/*
 * Keeps two parallel arrays for the HUD art: gHudArtFiles owns the loaded shape files, and
 * HudArtTable mirrors their handles for quick lookup. The work slot is the exception, because its
 * handle is allocated here and owned by the table. LoadHudArt fills both and FreeHudArt empties
 * both.
 */
#include "hud/hud_art.h"

#include <cstdio>
#include <string_view>

#include "sys/jw/jw_error.h"
#include "ui/game_text.h"

JW_Handle HudArtTable[kHudArtCount] = {};

namespace {

ShapeFile gHudArtFiles[kHudArtCount];

bool InTable(int32_t n) { return n >= 0 && n < kHudArtCount; }

const char *BuiltInLoadError() {
  for (const GameTextFormat &f : GameTextFormats())
    if (std::string_view(f.name) == "sGameUILoadErrorString") return f.builtIn;
  return "%s";
}

}  // namespace

JW_Handle GetHudArt(int32_t n) { return InTable(n) ? HudArtTable[n] : 0; }

ShapeFile *GetHudArtFile(int32_t n) {
  // The work slot is refused because its memory is no shape file.
  if (!InTable(n) || n == kHudArtWorkSlot || gHudArtFiles[n].dataHandle == 0) return nullptr;
  return &gHudArtFiles[n];
}

void FormatHudArtLoadError(const char *file, char *out, size_t size) {
  // The loaded text was checked against the built-in one's single %s when
  // the texts were read; an absent or empty one is the built-in.
  const char *format =
      sGameUILoadErrorString && *sGameUILoadErrorString ? sGameUILoadErrorString : BuiltInLoadError();
  std::snprintf(out, size, format, file);
}

int16_t LoadHudArt(JW_FileSpec *folder) {
  for (int32_t n = 0; n < kHudArtCount; ++n) {
    if (n == kHudArtWorkSlot) {
      if (!HudArtTable[n]) HudArtTable[n] = JW_MemNewHandle(kHudArtWorkBytes, 1);
      if (!HudArtTable[n]) return 2;
      continue;
    }
    ShapeFile &file = gHudArtFiles[n];
    // A file already holding data is not loaded again, so a repeated call only refreshes the
    // table.
    if (file.dataHandle == 0 && file.Load(folder, kHudArtFiles[n], 0) != 0) {
      char text[512];
      FormatHudArtLoadError(kHudArtFiles[n], text, sizeof text);
      FatalDebugExit(text);
    }
    HudArtTable[n] = file.dataHandle;
  }
  return 0;
}

void FreeHudArt() {
  for (int32_t n = 0; n < kHudArtCount; ++n) {
    if (n == kHudArtWorkSlot) {
      if (HudArtTable[n]) JW_MemDisposeHandle(HudArtTable[n]);
    } else {
      gHudArtFiles[n].Unload();
    }
    // Zeroing matters for the work slot too: LoadHudArt allocates only where the handle is 0.
    HudArtTable[n] = 0;
  }
}

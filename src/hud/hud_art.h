// The HUD art: the 31 pieces every in-game panel reads, loaded from the
// interface archive "ui.viv" of the display mode's art folder when the
// in-game screen is built and freed when it is torn down. Each entry is the
// handle of a loaded shape file, except entry 3, a 4116-byte work block of
// the ball animation.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/shape_file.h"
#include "hud/wind_panel.h"
#include "sys/jw/jw_mem.h"

inline constexpr int kHudArtCount = 31;
inline constexpr int kHudArtWorkSlot = 3;  // no file: a block of kHudArtWorkBytes
inline constexpr uint32_t kHudArtWorkBytes = 4116;
inline constexpr int kHudArtBarSlot = 9;   // "pmback98.fsh"
// The swing meter's face, fill, long hitter's fill and dial background.
inline constexpr int kHudArtFaceSlot = 6, kHudArtFillSlot = 7, kHudArtFillAltSlot = 8, kHudArtBackSlot = 10;
inline constexpr const char *kHudArtArchive = "ui.viv";

// The file of each slot (null for the work block).
inline constexpr const char *kHudArtFiles[kHudArtCount] = {
    "swball.fsh",   "swshadow.fsh", "swrough.fsh",  nullptr,        "hwballs.fsh",  "redarrow.fsh",
    "powerb98.fsh", "powerh98.fsh", "powert98.fsh", "pmback98.fsh", "shtart98.fsh", "shotdota.fsh",
    "shotdotb.fsh", "shotdotc.fsh", "lieinf98.fsh", "settings.fsh", "clubsel.fsh",  "shotclok.fsh",
    "dstinfui.fsh", "ballssbg.fsh", "bssbutn1.fsh", "bssbutn2.fsh", "bssbutn3.fsh", "aggrsafe.fsh",
    "darvotip.fsh", "analog.fsh",   "mcalib.fsh",   "ironicon.fsh", "chipicon.fsh", "putticon.fsh",
    "BarIcons.fsh"};

// The bar art's top-left corner (reference sizes kHudPanelWidth and
// kHudPanelHeight by mode): its anchor is the screen's bottom-right
// pixel, and it reaches 0.9436 of the reference width to the left and 0.3081
// of the reference height up (single-precision factors, the whole
// expression truncated).
inline void HudBarArtOrigin(int32_t screenWidth, int32_t screenHeight, int32_t mode, int32_t *left, int32_t *top) {
  const int32_t m = mode < 0 ? 0 : mode > 4 ? 4 : mode;
  *left = static_cast<int32_t>(static_cast<long double>(screenWidth - 1) -
                               static_cast<long double>(kHudPanelWidth[m]) * static_cast<long double>(0.9436f));
  *top = static_cast<int32_t>(static_cast<long double>(screenHeight - 1) -
                              static_cast<long double>(kHudPanelHeight[m]) * static_cast<long double>(0.3081f));
}

// The table: handles of the loaded files (the work block in slot 3), 0 where
// nothing is loaded.
extern JW_Handle HudArtTable[kHudArtCount];

// Entry n, 0 for n outside the table.
JW_Handle GetHudArt(int32_t n);
// The loaded shape file of a slot (frames and colour table), null when the
// slot holds no file.
ShapeFile *GetHudArtFile(int32_t n);
// Loads every file from the mounted archive (or the folder) and makes the
// work block. A file that cannot be loaded ends the program with exit code 1
// and the game text sGameUILoadErrorString formatted with its name. 0, or 2
// when the work block cannot be had.
int16_t LoadHudArt(JW_FileSpec *folder);
// Frees every entry (the panels' brushes kept from the art first).
void FreeHudArt();
// The message that ends the program when a file is missing.
void FormatHudArtLoadError(const char *file, char *out, size_t size);

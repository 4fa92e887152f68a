// The two fonts the lobby and the clubhouse share: one copy each, loaded by
// whichever of the screens is built first and kept until FreeSharedNetFonts.
#pragma once

#include "sys/jw/jw_mem.h"

extern JW_Handle gNetSmallFont;     // "aurora10.ffn"
extern JW_Handle gNetSubtitleFont;  // "aurora18.ffn"

// Loads each handle that is still empty from the fonts folder; a font that
// does not load is reported (error 7) and its handle stays empty.
void LoadSharedNetFonts();
void FreeSharedNetFonts();

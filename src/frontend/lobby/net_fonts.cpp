/*
 * Keeps two shared font handles filled on demand; a non-zero handle counts as loaded, so repeated
 * calls skip it.
 */
#include "frontend/lobby/net_fonts.h"

#include "gfx/font/fnp.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"

JW_Handle gNetSmallFont = 0;
JW_Handle gNetSubtitleFont = 0;

namespace {

void LoadInto(JW_Handle *handle, const char *name) {
  if (*handle) return;
  // A zero handle after failure lets a later call try again.
  if (FnpLoadFont(handle, &gFontsSpec, name, 8) != kFnpOk) {
    *handle = 0;
    JW_ReportError(7, false);
  }
}

}  // namespace

void LoadSharedNetFonts() {
  LoadInto(&gNetSmallFont, "aurora10.ffn");
  LoadInto(&gNetSubtitleFont, "aurora18.ffn");
}

void FreeSharedNetFonts() {
  if (gNetSmallFont) FnpFreeFont(&gNetSmallFont);
  if (gNetSubtitleFont) FnpFreeFont(&gNetSubtitleFont);
}

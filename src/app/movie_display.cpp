#include "app/movie_display.h"

#include "app/display_setup.h"
#include "gfx/cora/display.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/movie/movie_player.h"

namespace {
// The game's screen size while a movie has the display; 0 when it has not.
int32_t gSavedWidth = 0, gSavedHeight = 0;

void SetScreenSize(int32_t width, int32_t height) {
  gScreenWidth = width;
  gScreenHeight = height;
  JW_SetRect(&gScreenRect, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  CORA_displayrequest.width = width;
  CORA_displayrequest.height = height;
  gScreenSizeChanged = 1;
}
}  // namespace

void EnterMovieDisplayMode(int32_t width, int32_t height) {
  if (width == gScreenWidth && height == gScreenHeight) return;
  if (gSavedWidth == 0) gSavedWidth = gScreenWidth, gSavedHeight = gScreenHeight;
  SetScreenSize(width, height);
  ApplyDisplayMode(0, 0);
}

void RestoreGameDisplayMode() {
  if (gSavedWidth != 0) {
    SetScreenSize(gSavedWidth, gSavedHeight);
    gSavedWidth = gSavedHeight = 0;
  }
  ApplyDisplayMode(0, 0);
}

void LeaveMovieDisplayMode() {
  if (gSavedWidth != 0) {
    SetScreenSize(gSavedWidth, gSavedHeight);
    gSavedWidth = gSavedHeight = 0;
  }
  // Laid out as the start lays out the menus' display, whether a movie
  // changed the size or only the renderer's mode.
  gScreenSizeChanged = 1;
  ApplyDisplayMode(1, 0);
}

void InstallMovieDisplayHooks() { gMovieDisplayHooks = {EnterMovieDisplayMode, RestoreGameDisplayMode}; }

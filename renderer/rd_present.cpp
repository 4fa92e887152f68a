// Presentation of the renderer module's pages: into the library window's
// on-screen SDL window when there is one, else nowhere (headless: the pages
// stay in memory, where the program reads them back).
#include <SDL.h>

#include "rd_internal.h"

namespace rd {

void PresentPage(void *nativeWindow, const uint16_t *pixels, int32_t width, int32_t height, int32_t pitch) {
  if (!nativeWindow || !pixels) return;
  auto *window = static_cast<SDL_Window *>(nativeWindow);
  SDL_Surface *screen = SDL_GetWindowSurface(window);
  if (!screen) return;
  SDL_Surface *page = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t *>(pixels), width, height, 16,
                                                         pitch * 2, SDL_PIXELFORMAT_RGB565);
  if (!page) return;
  if (screen->w == width && screen->h == height) SDL_BlitSurface(page, nullptr, screen, nullptr);
  else SDL_BlitScaled(page, nullptr, screen, nullptr);
  SDL_FreeSurface(page);
  SDL_UpdateWindowSurface(window);
}

void ResizePresentation(void *nativeWindow, int32_t width, int32_t height) {
  if (!nativeWindow) return;
  auto *window = static_cast<SDL_Window *>(nativeWindow);
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w != width || h != height) SDL_SetWindowSize(window, width, height);
}

}  // namespace rd

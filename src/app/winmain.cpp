#include "app/winmain.h"

#include <cstdio>

#include "platform/platform.h"

// The foundation replaces this with the real entry, instance set-up and main loop.
int WinMain(void *, void *, const char *, int) {
  std::fprintf(stderr, "qrl3d: the main loop is not built yet\n");
  return PLAT_EXIT_FAILURE;
}

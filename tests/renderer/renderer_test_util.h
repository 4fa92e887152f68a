// Shared by the renderer tests: the test module folder as the program
// folder, a recording error hook, and the software renderer started on its
// own (no library window) for drawing tests.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/drovak/drovak_driver.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace rtest {

inline std::vector<std::string> &Reports() {
  static std::vector<std::string> r;
  return r;
}

inline void RecordingHook(const char *format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Reports().push_back(buffer);
}

// Points the program folder at the test modules and catches error reports.
inline void UseTestFolder() {
  static const bool memory = MEM_initdefault() > 0;
  (void)memory;
  setenv("QRL_PROGRAM_DIR", RENDERER_TEST_MODULES, 1);
  unsetenv("DROVAK_DRIVERNAME");
  ERROR_hook = RecordingHook;
  Reports().clear();
}

inline std::string Folder() { return std::string(RENDERER_TEST_MODULES) + "/"; }

// The software renderer with a 640 x 480 mode, two pages and a depth buffer,
// the hidden page selected and cleared.
inline bool StartSoftware(int pages = 2, int depthKind = DROVAK_DEPTH_16) {
  UseTestFolder();
  if (!DROVAKDRIVER_set("!plainpixz.so")) return false;
  DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
  if (!DROVAK.init()) return false;
  if (!DROVAK.setvideomode(1, pages, depthKind)) return false;
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.clearwindow();
  return true;
}

inline void StopSoftware() {
  if (DROVAK_loaded()) DROVAK.restore();
  DROVAKDRIVER_set(nullptr);
}

inline DROVAK_vertex V(float x, float y, uint32_t colour = 0xFFFFFFFF, float z = 0.5f, float rhw = 1.0f,
                       float u = 0, float v = 0) {
  return DROVAK_vertex{x, y, z, rhw, colour, 0, u, v};
}

// FNV-1a over a rectangle read back from the selected window.
inline uint64_t HashRect(int x, int y, int w, int h) {
  std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
  DROVAK.readrect(x, y, w, h, pixels.data());
  uint64_t hash = 1469598103934665603ull;
  for (uint16_t p : pixels) {
    hash = (hash ^ (p & 0xFF)) * 1099511628211ull;
    hash = (hash ^ (p >> 8)) * 1099511628211ull;
  }
  return hash;
}

inline std::vector<uint16_t> Read(int x, int y, int w, int h) {
  std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
  DROVAK.readrect(x, y, w, h, pixels.data());
  return pixels;
}

}  // namespace rtest

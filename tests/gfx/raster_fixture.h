// Shared by the raster tests: a recording error hook, and windows and shapes
// in memory made for one test and freed after it.
#pragma once

#include "../support/report_hook.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace rastertest {

using testsupport::gReports;
inline constexpr auto RecordHook = testsupport::RecordReport;

class RasterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!MEM_pools[0]) MEM_init(64u << 20);
  }
  void SetUp() override {
    gReports.clear();
    ERROR_hook = RecordHook;
  }
  void TearDown() override {
    WINDOW_unset();
    for (WINDOW *w : windows_) WINDOW_destroy(w);
    for (SHAPE *s : shapes_) MEM_free(s);
    installabortbox();
  }
  // A window made current and cleared to `fill`.
  WINDOW *Window(int w, int h, int depth, uint32_t fill = 0) {
    WINDOW *win = WINDOW_make(w, h, depth, 0);
    EXPECT_NE(win, nullptr);
    windows_.push_back(win);
    WINDOW_set(win);
    WINDOW_clear(fill);
    return win;
  }
  // A shape whose pixel at (x, y) is pixel(x, y).
  SHAPE *Shape(int w, int h, int depth, const std::function<uint32_t(int, int)> &pixel) {
    SHAPE *s = SHAPE_create(w, h, depth, 0);
    EXPECT_NE(s, nullptr);
    shapes_.push_back(s);
    const int row = SHAPE_rowbytes(s), bytes = depth == 15 ? 2 : depth / 8;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = pixel(x, y);
        std::memcpy(s->data() + y * row + x * bytes, &p, size_t(bytes));
      }
    return s;
  }
  SHAPE *Keep(SHAPE *s) {
    if (s) shapes_.push_back(s);
    return s;
  }
  static uint32_t Pixel(const WINDOW *w, int x, int y) {
    const uint8_t *p = w->pixels + int64_t(w->pitch) * y + int64_t(x) * (w->storagedepth / 8);
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(w->storagedepth / 8));
    return v;
  }
  std::vector<WINDOW *> windows_;
  std::vector<SHAPE *> shapes_;
};

}  // namespace rastertest

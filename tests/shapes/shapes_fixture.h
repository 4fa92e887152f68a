// Shared set-up of the shape tests: the library's pools, a scratch folder
// the tests write files into (and load them from), windows in memory, and a
// recording stand-in for the scaled draws.
#pragma once

#include "../support/report_hook.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "art/sample_art.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "gfx/shapes/scaled_draws.h"
#include "platform/files_fs.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

namespace shapes_test {

using Bytes = std::vector<uint8_t>;

// One call of a scaled draw.
struct DrawCall {
  std::string op;
  const SHAPE *shape;
  int x, y, w, h, level;
  // Filled by drawquad; the other draws leave both arrays zero.
  int32_t source[8], points[8];
};
inline std::vector<DrawCall> gCalls;

// The draws are plain function pointers, so the lambdas capture nothing and note their calls in
// the global gCalls. Call this after SetUp, which clears GFX_scaled.
inline void InstallRecorder() {
  gCalls.clear();
  GFX_scaled.blitscaled = [](const SHAPE *s, int x, int y, int w, int h) {
    gCalls.push_back({"blitscaled", s, x, y, w, h, 0, {}, {}});
    return 0;
  };
  GFX_scaled.drawscaled = [](const SHAPE *s, int x, int y, int w, int h) {
    gCalls.push_back({"drawscaled", s, x, y, w, h, 0, {}, {}});
    return 0;
  };
  // This draw takes the size before the shape; the note puts the arguments in the common order x,
  // y, w, h.
  GFX_scaled.drawstretched = [](int w, int h, const SHAPE *s, int x, int y) {
    gCalls.push_back({"drawstretched", s, x, y, w, h, 0, {}, {}});
    return 0;
  };
  // The eight numbers of each list are copied, since src and dst need only last for the call.
  GFX_scaled.drawquad = [](const SHAPE *s, const int32_t src[8], const int32_t dst[8]) {
    DrawCall c{"drawquad", s, 0, 0, 0, 0, 0, {}, {}};
    std::memcpy(c.source, src, sizeof c.source);
    std::memcpy(c.points, dst, sizeof c.points);
    gCalls.push_back(c);
    return 0;
  };
  GFX_scaled.blendfaded = [](const SHAPE *s, int x, int y, int level) {
    gCalls.push_back({"blendfaded", s, x, y, 0, 0, level, {}, {}});
    return 0;
  };
  GFX_scaled.blendfadedcentered = [](const SHAPE *s, int x, int y, int level) {
    gCalls.push_back({"blendfadedcentered", s, x, y, 0, 0, level, {}, {}});
    return 0;
  };
}

using testsupport::gReports;
inline constexpr auto RecordReport = testsupport::RecordReport;

class ShapesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The pools outlive a suite, so a later one in the same process finds them made and skips
    // this.
    if (!MEM_pools[0]) MEM_init(64u << 20);
  }
  void SetUp() override {
    gReports.clear();
    ERROR_hook = RecordReport;
    GFX_scaled = {};
    // Process number and test name keep tests that run side by side out of each other's files.
    root_ = std::filesystem::temp_directory_path() /
            ("qrl_shapes_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "ART");
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    ASSERT_EQ(JW_GetAppFolderSpec(&spec_), 0);
    JW_SetFolder(&spec_, "\\ART");
    // Taken last, so handles made by the set-up itself do not count as leaks in TearDown.
    probe_ = NextHandle();
  }
  void TearDown() override {
    // The windows are destroyed next, so none of them may stay the current one.
    WINDOW_unset();
    for (WINDOW *w : windows_) WINDOW_destroy(w);
    GFX_scaled = {};
    installabortbox();
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::filesystem::remove_all(root_);
    // Every handle a test made has been given back.
    EXPECT_EQ(NextHandle(), probe_);
  }
  // The handle number the next allocation gets: unchanged when nothing leaked.
  static JW_Handle NextHandle() {
    // This rests on the memory layer giving a freed number to the next allocation: with nothing
    // leaked, the call in TearDown gets the same one as the call in SetUp.
    JW_Handle h = JW_MemNewHandle(4, 0);
    JW_MemDisposeHandle(h);
    return h;
  }
  void Write(const std::string &name, const Bytes &bytes) {
    // The stream is a temporary and closes at the end of the statement, so a Load right after sees
    // the whole file. An older file of that name is replaced.
    std::ofstream(root_ / "ART" / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  }
  // A file kept beside the tests.
  static Bytes Fixture(const std::string &name) {
    std::ifstream in(std::filesystem::path(QRL_SOURCE_DIR) / "tests" / "shapes" / "fixtures" / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The fixture keeps the window and destroys it in TearDown, so tests must not.
  WINDOW *Window(int w, int h, int depth) {
    WINDOW *win = WINDOW_make(w, h, depth, 0);
    EXPECT_NE(win, nullptr);
    windows_.push_back(win);
    std::memset(win->pixels, 0, size_t(win->pitch) * h);
    return win;
  }
  // The pitch counts bytes: at pitch 128, pixel (3, 2) is at 2 * 128 + 4 * 3 = 268. Nothing here
  // checks x and y against the window.
  static uint32_t Px32(const WINDOW *w, int x, int y) {
    uint32_t v;
    std::memcpy(&v, w->pixels + w->pitch * y + 4 * x, 4);
    return v;
  }
  static uint16_t Px16(const WINDOW *w, int x, int y) {
    uint16_t v;
    std::memcpy(&v, w->pixels + w->pitch * y + 2 * x, 2);
    return v;
  }

  std::filesystem::path root_;
  JW_FileSpec spec_{};
  JW_Handle probe_ = 0;
  std::vector<WINDOW *> windows_;
};

}  // namespace shapes_test

// The font package: loading the fonts the data tool writes, selection,
// aligned and shadowed drawing, word-wrapped boxes, measuring and the shared
// font set.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "art/ffn_writer.h"
#include "font_fixture.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/font/font.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/files_fs.h"
#include "sys/appstate.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"
#include "sys/jw/jw_error.h"
#include "../support/scratch_program.h"

namespace {

using Bytes = std::vector<uint8_t>;

using namespace font_test;

// Letters as solid 4 x 6 blocks two below the pen, advance 6; space 5.
FfnSpec Blocks(int ascent = 8, int descent = 2) { return BlockCapitals(ascent, descent, 2); }

int gHookCalls = 0;
void CountHook(const char *, ...) { ++gHookCalls; }

class Fnp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!MEM_pools[0]) MEM_init(64u << 20);
  }
  void SetUp() override {
    ERROR_hook = CountHook;
    gHookCalls = 0;
    gFnp = {};
    for (int i = 0; i < 256; ++i) GRAPH_palette[i] = 0xFF000000u | uint32_t(i * 0x010101);
  }
  void TearDown() override {
    FnpFreeFont(&gFnp.handle);
    for (JW_Handle h : handles_) JW_MemDisposeHandle(h);
    for (WINDOW *w : windows_) WINDOW_destroy(w);
    gFnp = {};
    installabortbox();
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
  }
  JW_Handle Handle(const Bytes &b) {
    JW_Handle h = JW_MemNewHandle(uint32_t(b.size()), 0);
    std::memcpy(JW_MemLockHandle(h), b.data(), b.size());
    JW_MemUnlockHandle(h);
    handles_.push_back(h);
    return h;
  }
  JW_GraphicsWorld *World(int w, int h, int depth) {
    WINDOW *win = WINDOW_make(w, h, depth, 0);
    windows_.push_back(win);
    std::memset(win->pixels, 0, size_t(win->pitch) * size_t(h));
    worlds_.push_back(std::make_unique<JW_GraphicsWorld>());
    worlds_.back()->window = win;
    return worlds_.back().get();
  }
  static uint32_t Pixel(const WINDOW *w, int x, int y) { return PixelAt(w, x, y); }
  // Columns and rows that hold drawn pixels: left, top, right, bottom (exclusive).
  static JW_Rect Inked(const WINDOW *w) {
    JW_Rect r{w->width, w->height, 0, 0};
    for (int y = 0; y < w->height; ++y)
      for (int x = 0; x < w->width; ++x)
        if (Pixel(w, x, y)) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    return r;
  }
  // Select a font made from a spec, left-aligned by default.
  void Select(const FfnSpec &spec, JW_GraphicsWorld *world, uint8_t align = kFnpLeft, int shadow = 0) {
    FnpSetFont(Handle(WriteFfn(spec)), world, align, 0xFFFFFFFFu, 0xFF000000u, 1, shadow, 0xFF000000u);
    ASSERT_NE(gFnp.font, nullptr);
  }

  std::vector<JW_Handle> handles_;
  std::vector<WINDOW *> windows_;
  std::vector<std::unique_ptr<JW_GraphicsWorld>> worlds_;
};

// Every font the data tool writes loads and draws a shadowed, right-aligned
// line into windows of each depth, wholly inside its text rectangle.
TEST_F(Fnp, DataToolFontsLoadAndDrawInsideTheirRectangles) {
  PLAT_FilesSetRoots({testsupport::ProgramDrive(QRL_TEST_PROGRAM_DIR)});
  PLAT_FilesForgetAll();
  JW_FileSpec fonts{};
  ASSERT_EQ(JW_GetAppFolderSpec(&fonts), 0);
  JW_AppendFolder(&fonts, "|DATA|FONTS");
  int seen = 0;
  std::vector<JW_GraphicsWorld *> worlds;
  for (int depth : {8, 15, 16, 32}) worlds.push_back(World(360, 120, depth));
  for (const auto &entry : std::filesystem::directory_iterator(std::string(QRL_TEST_PROGRAM_DIR) + "/DATA/FONTS")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".ffn") continue;
    ++seen;
    JW_Handle h = 1;
    ASSERT_EQ(FnpLoadFont(&h, &fonts, name.c_str(), 0), kFnpOk) << name;
    for (JW_GraphicsWorld *world : worlds) {
      const int depth = world->window->depth;
      std::memset(world->window->pixels, 0, size_t(world->window->pitch) * 120);
      FnpSetFont(h, world, kFnpRight, 0xFFFFFFFFu, 0xFF000000u, 1, 2, 0xFF404040u);
      const char *text = "Wind 14 mph, Hole 7";
      EXPECT_GT(FnpDrawText(340, 10, text), 0) << name;
      JW_Rect box;
      FnpTextRect(340, 10, text, &box, -1, -1);
      const JW_Rect ink = Inked(world->window);
      ASSERT_LT(ink.left, ink.right) << name << " " << depth;
      EXPECT_GE(ink.left, box.left) << name << " " << depth;
      EXPECT_GE(ink.top, box.top) << name << " " << depth;
      EXPECT_LE(ink.right, box.right) << name << " " << depth;
      EXPECT_LE(ink.bottom, box.bottom) << name << " " << depth;
    }
    FnpFreeFont(&h);
    EXPECT_EQ(gFnp.font, nullptr);
  }
  EXPECT_GE(seen, 30);
  EXPECT_EQ(gHookCalls, 0);
}

TEST_F(Fnp, LoadingRefusesMissingAndDamagedFiles) {
  const auto root = std::filesystem::temp_directory_path() / ("qrl_fnp_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "FONTS");
  Bytes good = WriteFfn(Blocks());
  Bytes bad = good;
  bad[32 + 11 * 4 + 4] = 0xFF;  // a glyph rectangle outside the image
  std::ofstream(root / "FONTS" / "good.ffn", std::ios::binary).write(reinterpret_cast<char *>(good.data()), std::streamsize(good.size()));
  std::ofstream(root / "FONTS" / "bad.ffn", std::ios::binary).write(reinterpret_cast<char *>(bad.data()), std::streamsize(bad.size()));
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
  JW_FileSpec spec{};
  ASSERT_EQ(JW_GetAppFolderSpec(&spec), 0);
  JW_AppendFolder(&spec, "|FONTS");
  JW_Handle h = 5;
  EXPECT_EQ(FnpLoadFont(&h, &spec, "bad.ffn", 0), kFnpDamaged);
  EXPECT_EQ(h, 0u);
  h = 5;
  EXPECT_EQ(FnpLoadFont(&h, &spec, "none.ffn", 0), kFnpFileNotFound);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(FnpLoadFont(&h, &spec, "good.ffn", 0), kFnpOk);
  EXPECT_NE(h, 0u);
  FnpFreeFont(&h);
  EXPECT_EQ(h, 0u);
  FnpFreeFont(nullptr);

  // The shared set: three fonts for the mode; a second call loads nothing.
  for (const char *n : {"aurora14.ffn", "aurora18.ffn", "aurora48.ffn"})
    std::filesystem::copy_file(root / "FONTS" / "good.ffn", root / "FONTS" / n);
  gDisplayModeIndex = 2;
  EXPECT_EQ(LoadFontSet(&spec), 0);
  const JW_Handle first[3] = {gFnpFontSet[0], gFnpFontSet[1], gFnpFontSet[2]};
  EXPECT_NE(first[0] * first[1] * first[2], 0u);
  std::filesystem::remove(root / "FONTS" / "aurora48.ffn");
  EXPECT_EQ(LoadFontSet(&spec), 0);
  EXPECT_EQ(std::vector<JW_Handle>(gFnpFontSet, gFnpFontSet + 3), std::vector<JW_Handle>(first, first + 3));
  FreeFontSet();
  EXPECT_EQ(gFnpFontSet[2], 0u);
  EXPECT_EQ(LoadFontSet(&spec), 1);  // slot 2's file is gone: reported, not fatal
  EXPECT_EQ(gFnpFontSet[2], 0u);
  FreeFontSet();
  gDisplayModeIndex = 1;
  std::filesystem::remove_all(root);
}

TEST_F(Fnp, SelectionAlignmentAndShadow) {
  JW_GraphicsWorld *world = World(100, 20, 16);
  Select(Blocks(), world, kFnpRight, 2);
  // A null handle changes only the shadow settings.
  FONT *font = gFnp.font;
  FnpSetFont(0, nullptr, 0, 0xFF00FF00u, 0, 0, 3, 0xFF0000FFu);
  EXPECT_EQ(gFnp.font, font);
  EXPECT_EQ(gFnp.world, world);
  EXPECT_EQ(gFnp.alignment, kFnpRight);
  EXPECT_EQ(FONT_getstate(font, 8), 0xFFFFFFFFu);
  EXPECT_EQ(gFnp.shadow, 3);
  EXPECT_EQ(gFnp.shadowColour, 0xFF0000FFu);

  // Widths: "AB" is 12 wide (to the pen); the shadow counts in text widths, not char widths.
  EXPECT_EQ(FnpTextWidth("AB", 0), 15);
  EXPECT_EQ(FnpCharWidth('A'), 6);
  EXPECT_EQ(FnpTextWidthUpper("ab", 0), 15);
  FnpSetFont(0, nullptr, 0, 0, 0, 0, 0, 0);
  struct { uint8_t align; int left; } cases[] = {{kFnpRight, 38}, {kFnpCentre, 44}, {kFnpLeft, 50}};
  for (auto c : cases) {
    std::memset(world->window->pixels, 0, size_t(world->window->pitch) * 20);
    FnpSetFont(0, nullptr, c.align, 0, 0, 0, 0, 0);
    EXPECT_EQ(FnpDrawText(50, 0, "AB"), 12);  // to the pen after B
    EXPECT_EQ(Inked(world->window).left, c.left) << int(c.align);
    EXPECT_EQ(Inked(world->window).right, c.left + 10) << int(c.align);
  }
  FnpSetAlpha(0x40);
  EXPECT_EQ(FONT_getstate(gFnp.font, 8), 0x40FFFFFFu);

  // Nothing current: draws and measures give 0.
  FnpFreeFont(&gFnp.handle);
  EXPECT_EQ(FnpDrawText(0, 0, "AB"), 0);
  EXPECT_EQ(FnpTextWidth("AB", 0), 0);
  EXPECT_EQ(FnpLineHeight(), 0);
}

TEST_F(Fnp, TextRectanglesAndLineHeight) {
  JW_GraphicsWorld *world = World(40, 20, 16);
  Select(Blocks(12, 8), world, kFnpCentre, 2);
  EXPECT_EQ(FnpLineHeight(), 16);  // 20 - 6 + shadow 2
  JW_Rect r;
  FnpTextRect(50, 10, "ABC", &r, -1, -1);  // width 18 + shadow 2
  EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({40, 9, 62, 27}));
  FnpTextRect(50, 10, nullptr, &r, 7, 3);
  EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({47, 9, 56, 14}));
  FnpSetFont(0, nullptr, kFnpRight, 0, 0, 0, 0, 0);
  FnpTextRect(50, 10, "ABC", &r, -1, 4);
  EXPECT_EQ(std::vector<int>({r.left, r.right, r.bottom}), std::vector<int>({32, 52, 15}));
  FnpSetFont(0, nullptr, kFnpLeft, 0, 0, 0, 0, 0);
  FnpTextRect(50, 10, "ABC", &r, 5, 4);
  EXPECT_EQ(std::vector<int>({r.left, r.right}), std::vector<int>({50, 57}));
}

// Word wrap: lines break at blanks, a word wider than the box breaks inside
// itself, no line starts with a space, and the count is lines - 1.
TEST_F(Fnp, WordWrappedBoxes) {
  JW_GraphicsWorld *world = World(120, 80, 16);
  Select(Blocks(), world, kFnpLeft);
  struct Case {
    const char *text;
    int width;  // box width
    int breaks;
    int letters;  // glyphs drawn (24 pixels each)
  } cases[] = {
      {"", 60, 0, 0},
      {"AB CD", 60, 0, 4},
      {"ABCDE FGHIJ KLMNO", 40, 2, 15},
      {"ABCDEFGHIJKLMN", 22, 4, 14},  // 3 advances fit in 23 pixels
      {"AB     CD", 12, 1, 4},
      {"AB\r\nCD", 60, 2, 4},
  };
  for (const Case &c : cases) {
    std::memset(world->window->pixels, 0, size_t(world->window->pitch) * 80);
    const JW_Rect box{10, 5, 10 + c.width, 75};
    EXPECT_EQ(FnpDrawTextBox(0, c.text, &box, 10), c.breaks) << c.text;
    int inked = 0;
    for (int y = 0; y < 80; ++y) {
      bool rowInk = false;
      for (int x = 0; x < 120; ++x) {
        inked += Pixel(world->window, x, y) != 0;
        rowInk |= Pixel(world->window, x, y) != 0;
      }
      // Every drawn row starts at the box's left edge: no leading blanks.
      if (rowInk) {
        EXPECT_NE(Pixel(world->window, 10, y), 0u) << c.text << " row " << y;
      }
    }
    EXPECT_EQ(inked, 24 * c.letters) << c.text;
  }
}

}  // namespace

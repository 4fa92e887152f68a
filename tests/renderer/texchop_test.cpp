// Texture chopping and the renderer-window primitives, and the 3-D video
// mode through the whole start-up path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/cora/blit.h"

#include "gfx/cora/display.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/clip.h"
#include "gfx/drovak/texchop.h"
#include "renderer_test_util.h"
#include "sys/cora/cora_mem.h"

namespace {

struct Quad {
  float left, top, right, bottom, u1, v1;
};
std::vector<Quad> gQuads;

int32_t RecordQuad(const DROVAK_vertex *a, const DROVAK_vertex *, const DROVAK_vertex *c, const DROVAK_vertex *) {
  gQuads.push_back({a->x, a->y, c->x, c->y, c->u, c->v});
  return 1;
}

class Primitives : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rtest::StartSoftware());
    WINDOW_fclipleft = WINDOW_fcliptop = 0;
    WINDOW_fclipright = 640;
    WINDOW_fclipbottom = 480;
  }
  void TearDown() override { rtest::StopSoftware(); }
};

TEST_F(Primitives, ChoppingAShapeIntoTiles) {
  TEXCHOP *set = TEXCHOP_create(64, 64, DROVAK_TEX_RGB_565, 0);
  ASSERT_NE(set, nullptr);
  SHAPE *shape = SHAPE_create(100, 70, 565, 0);
  ASSERT_NE(shape, nullptr);
  gQuads.clear();
  const auto saved = DROVAK.drawquad;
  DROVAK.drawquad = RecordQuad;
  EXPECT_EQ(TEXCHOP_draw(set, shape, 10, 20, 100, 70), 1);
  DROVAK.drawquad = saved;
  ASSERT_EQ(gQuads.size(), 4u);
  const Quad expected[4] = {
      {10, 20, 74, 84, 1, 1},
      {74, 20, 110, 84, 36.0f / 64, 1},
      {10, 84, 74, 90, 1, 6.0f / 64},
      {74, 84, 110, 90, 36.0f / 64, 6.0f / 64},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(gQuads[i].left, expected[i].left);
    EXPECT_FLOAT_EQ(gQuads[i].top, expected[i].top);
    EXPECT_FLOAT_EQ(gQuads[i].right, expected[i].right);
    EXPECT_FLOAT_EQ(gQuads[i].bottom, expected[i].bottom);
    EXPECT_FLOAT_EQ(gQuads[i].u1, expected[i].u1);
    EXPECT_FLOAT_EQ(gQuads[i].v1, expected[i].v1);
  }
  // A type with no row converter to the tiles is refused.
  SHAPE *clut = SHAPE_create(4, 4, 8, 0);
  clut->settype(SHAPE_CLUT_8888);
  EXPECT_EQ(TEXCHOP_draw(set, clut, 0, 0, 4, 4), 0);
  GFX_free(clut);
  GFX_free(shape);
  TEXCHOP_free(set);
}

TEST_F(Primitives, ShapeDrawnThroughTilesShowsItsPixels) {
  SHAPE *shape = SHAPE_create(3, 2, 565, 0);
  uint16_t *p = reinterpret_cast<uint16_t *>(shape->data());
  const uint16_t pixels[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0xF81F};
  for (int i = 0; i < 6; ++i) p[i] = pixels[i];
  TEXCHOP *set = TEXCHOP_create(64, 64, DROVAK_TEX_RGB_565, 0);
  ASSERT_EQ(TEXCHOP_draw(set, shape, 5, 7, 3, 2), 1);
  auto px = rtest::Read(5, 7, 3, 2);
  EXPECT_EQ(px, std::vector<uint16_t>(pixels, pixels + 6));
  TEXCHOP_free(set);
  GFX_free(shape);
}

int gTallocs = 0;
uint32_t (*gModuleTalloc)(int32_t, int32_t, int32_t, int32_t, int32_t);
uint32_t CountTalloc(int32_t w, int32_t h, int32_t format, int32_t a, int32_t b) {
  ++gTallocs;
  return gModuleTalloc(w, h, format, a, b);
}

TEST_F(Primitives, StagedDrawsKeepTheirTilesUntilTheTexturesAreReset) {
  gModuleTalloc = DROVAK.talloc;
  DROVAK.talloc = CountTalloc;
  gTallocs = 0;
  SHAPE *shape = SHAPE_create(2, 1, 565, 0);
  uint16_t *p = reinterpret_cast<uint16_t *>(shape->data());
  p[0] = 0xF800;
  p[1] = 0x07E0;
  EXPECT_EQ(TEXCHOP_drawstaged(shape, 4, 4, 2, 1), 1);
  EXPECT_EQ(gTallocs, 2);  // one set of two tiles, made on first use
  // A shape the tiles cannot take is refused without making the set again.
  SHAPE *clut = SHAPE_create(4, 4, 8, 0);
  clut->settype(SHAPE_CLUT_8888);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TEXCHOP_drawstaged(clut, 0, 0, 4, 4), 0);
  EXPECT_EQ(gTallocs, 2);
  // After the renderer's textures are reset the set is made again.
  DROVAK.treset();
  EXPECT_EQ(TEXCHOP_drawstaged(shape, 4, 6, 2, 1), 1);
  EXPECT_EQ(gTallocs, 4);
  EXPECT_EQ(rtest::Read(4, 6, 2, 1), (std::vector<uint16_t>{0xF800, 0x07E0}));
  DROVAK.talloc = gModuleTalloc;
  GFX_free(clut);
  GFX_free(shape);
}

TEST_F(Primitives, BoxRectPixelAndLine) {
  rendbox(0, 0, 2, 2, 0xFFFFFFFF);
  auto px = rtest::Read(0, 0, 4, 4);
  const std::vector<uint16_t> box = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0,
                                     0xFFFF, 0xFFFF, 0xFFFF, 0, 0,      0, 0,      0};
  EXPECT_EQ(px, box);

  DROVAK.clearwindow();
  WINDOW_fclipleft = 10;
  rendrect(5, 0, 10, 2, 0xFFFF0000);  // cut at the left clip
  px = rtest::Read(0, 0, 16, 1);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(px[x], x >= 10 && x < 15 ? 0xF800 : 0) << x;
  rendrect(20, 0, 0, 5, 0xFFFFFFFF);  // empty
  rendpixel(30, 0, 0xFF00FF00);
  EXPECT_EQ(rtest::Read(30, 0, 1, 1)[0], 0x07E0);

  DROVAK.clearwindow();
  WINDOW_fclipleft = 0;
  WINDOW_fclipright = 8;
  rendline(0, 3, 100, 3, 0xFFFFFFFF);  // clipped at the right edge
  px = rtest::Read(0, 3, 12, 1);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(px[x] != 0, x < 8) << x;
  rendline(4, 4, 4, 4, 0xFFFFFFFF);  // zero length: nothing
  EXPECT_EQ(rtest::Read(4, 4, 1, 1)[0], 0);
}

struct ModeCall {
  int32_t mode, pages, depthKind;
} gModeCall;
int32_t (*gModuleSetvideomode)(int32_t, int32_t, int32_t);
int32_t RecordSetvideomode(int32_t mode, int32_t pages, int32_t depthKind) {
  gModeCall = {mode, pages, depthKind};
  return gModuleSetvideomode(mode, pages, depthKind);
}

TEST(Set3dMode, StartsTheRendererOnTheLibraryWindowAndFlips) {
  rtest::UseTestFolder();
  CORA_displayrequest.flags = 0;  // windowed
  ASSERT_EQ(DROVAKDRIVER_set("!plainpixz.so"), 1);
  gModuleSetvideomode = DROVAK.setvideomode;
  DROVAK.setvideomode = RecordSetvideomode;
  gModeCall = {};
  ASSERT_EQ(GRAPH_set3dmode(0, 0, 0, 0, 1), 1);
  // 640 x 480 x 16, two pages, a 16-bit depth buffer.
  EXPECT_EQ(gModeCall.mode, 1);
  EXPECT_EQ(gModeCall.pages, 2);
  EXPECT_EQ(gModeCall.depthKind, DROVAK_DEPTH_16);
  DROVAK.setvideomode = gModuleSetvideomode;
  EXPECT_EQ(CORA_display.depth, 16);
  EXPECT_EQ(GRAPH_get3dmode(), 1);
  EXPECT_NE(GRAPH_gethwnd(), nullptr);
  const WINDOW *display = WINDOW_getdisplay();
  EXPECT_EQ(display->width, 640);
  EXPECT_EQ(display->height, 480);
  EXPECT_EQ(display->type, SHAPE_TYPE_565);
  EXPECT_EQ(CORA_displayrequest.pagecount, 2);
  EXPECT_EQ(DROVAK.window(DROVAK_WINDOW_DEPTH), 1);  // a depth buffer was made

  // A frame: clipped triangles into the hidden page, then the flip.
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  EXPECT_EQ(GRAPH_current3dwindow(), DROVAK_WINDOW_HIDDEN);  // the window hook keeps the record
  DROVAK.clearwindow();
  CLIP_setviewport(0, 0, 640, 480, 10.0f, 1.5259022e-05f);
  CLIP_setmode(3);
  DROVAK_vertex a = rtest::V(-100, 10, 0xFFFFFFFF, 0.5f, 1), b = rtest::V(100, 10, 0xFFFFFFFF, 0.5f, 1),
                c = rtest::V(-100, 200, 0xFFFFFFFF, 0.5f, 1);
  EXPECT_EQ(CLIP_trivertices(&a, &b, &c), 0);
  DROVAK.sync(0);
  DROVAK.pageflip();
  DROVAK.window(DROVAK_WINDOW_DISPLAY);
  auto px = rtest::Read(0, 10, 8, 1);
  for (uint16_t p : px) EXPECT_EQ(p, 0xFFFF);
  EXPECT_EQ(DROVAK_islocked(), 0);

  GRAPH_close3d();
  EXPECT_EQ(GRAPH_get3dmode(), 0);
  EXPECT_EQ(GRAPH_gethwnd(), nullptr);

  // The window hook goes with the module: the next module's table holds its
  // own window entry.
  ASSERT_EQ(DROVAKDRIVER_set("!fakefull"), 1);
  const auto own = DROVAK.window;
  DROVAK_installwindowhook();
  EXPECT_NE(DROVAK.window, own);
  ASSERT_EQ(DROVAKDRIVER_set("!fakefull"), 1);
  EXPECT_EQ(DROVAK.window(1), 1);
  DROVAK_installwindowhook();
  DROVAK_removewindowhook();
  EXPECT_NE(DROVAK.window, nullptr);
  DROVAKDRIVER_set(nullptr);
}

TEST(Set3dMode, LoadsTheRememberedModuleItselfAndUnloadsIt) {
  rtest::UseTestFolder();
  CORA_displayrequest.flags = 0;
  ASSERT_EQ(DROVAKDRIVER_set("!plainpixz.so"), 1);
  DROVAKDRIVER_set(nullptr);  // unloaded; the name is remembered
  EXPECT_STREQ(DROVAK_dllname(), "plainpixz.so");
  ASSERT_EQ(GRAPH_set3dmode(800, 600, 16, 2, 0), 1);
  EXPECT_EQ(GRAPH_get3dmode(), 2);
  EXPECT_TRUE(DROVAK_loaded());
  GRAPH_close3d();
  EXPECT_FALSE(DROVAK_loaded());
  EXPECT_EQ(GRAPH_set3dmode(123, 45, 16, 2, 0), 0 + 1);  // no such size: mode 1 is set
  GRAPH_close3d();
}


// ---- 2-D shapes on a started renderer window ------------------------------------

// The renderer started through the whole 3-D start-up, its hidden page the
// current window (a renderer window: no pixels of its own).
class RendererWindow : public ::testing::Test {
 protected:
  static constexpr int kW = 13, kH = 7;
  void SetUp() override {
    rtest::UseTestFolder();
    CORA_displayrequest.flags = 0;
    std::memcpy(savedPalette_, GRAPH_palette, sizeof savedPalette_);
    ASSERT_EQ(DROVAKDRIVER_set("!plainpixz.so"), 1);
    ASSERT_EQ(GRAPH_set3dmode(0, 0, 0, 0, 1), 1);
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    ASSERT_EQ(WINDOW_current.pixels, nullptr);
    WINDOW_setclip(0, 0, 640, 480);
  }
  void TearDown() override {
    for (SHAPE *s : shapes_) GFX_free(s);
    GRAPH_close3d();
    DROVAKDRIVER_set(nullptr);
    std::memcpy(GRAPH_palette, savedPalette_, sizeof savedPalette_);
  }
  SHAPE *Shape(int depth) {
    SHAPE *s = SHAPE_create(kW, kH, depth, 0);
    shapes_.push_back(s);
    return s;
  }
  // A background of many colours, so that blends meet every kind of pixel.
  static std::vector<uint16_t> Background() {
    std::vector<uint16_t> bg(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        bg[y * kW + x] = static_cast<uint16_t>(((x * 37 + y * 11) & 31) << 11 | ((x * 5 + y * 23) & 63) << 5 |
                                               ((x * 13 + y * 7) & 31));
    return bg;
  }
  std::vector<SHAPE *> shapes_;
  uint32_t savedPalette_[256];
};

// Each 5-6-5 field of the two pixels within one step.
bool WithinOneStep(uint16_t a, uint16_t b) {
  const int fields[3][2] = {{11, 31}, {5, 63}, {0, 31}};
  for (const auto &f : fields)
    if (std::abs(((a >> f[0]) & f[1]) - ((b >> f[0]) & f[1])) > 1) return false;
  return true;
}

// Premultiplied colour of hash h: every channel at most the alpha.
uint32_t Premultiplied(uint32_t h, uint32_t alpha) {
  uint32_t c = alpha << 24;
  for (int sh = 0; sh <= 16; sh += 8) c |= ((h >> sh) % (alpha + 1)) << sh;
  return c;
}

TEST_F(RendererWindow, ShapesDrawAsOnAMemoryWindow) {
  // A palette of premultiplied colours; entry 255 (the transparent index of
  // masked draws) is not black.
  for (uint32_t i = 0; i < 256; ++i) GRAPH_palette[i] = Premultiplied(i * 2654435761u, (i * 53) & 255);
  GRAPH_palette[255] = 0xFF123456u;
  SHAPE *s8 = Shape(8), *s16 = Shape(565), *s32 = Shape(32);
  const uint32_t alphas[] = {0, 0, 0x20, 0x3F, 0x40, 0x80, 0xC0, 0xFB, 0xFC, 0xFF, 0xFF};
  for (int i = 0; i < kW * kH; ++i) {
    const uint32_t h = static_cast<uint32_t>(i) * 2246822519u + 374761393u;
    s8->data()[i] = i % 5 == 0 ? 255 : static_cast<uint8_t>(h >> 8);
    const uint16_t p16 = i % 4 == 0 ? 0 : static_cast<uint16_t>(h >> 16);
    std::memcpy(s16->data() + 2 * i, &p16, 2);
    uint32_t p32 = Premultiplied(h, alphas[i % 11]);
    if (i % 11 == 0) p32 = 0x00406080u;  // clear, with a colour
    if (i % 13 == 0) p32 = 0xFF000000u;  // opaque black
    std::memcpy(s32->data() + 4 * i, &p32, 4);
  }
  const std::vector<uint16_t> bg = Background();
  WINDOW *memory = WINDOW_make(kW, kH, 565, 0);
  ASSERT_NE(memory, nullptr);
  struct Draw {
    const char *name;
    int (*draw)(const SHAPE *, int, int);
    bool blend;
  } draws[] = {{"plain", SHAPE_blit, false}, {"masked", SHAPE_draw, false}, {"blended", SHAPE_blend, true}};
  for (SHAPE *shape : {s8, s16, s32}) {
    for (const Draw &d : draws) {
      SCOPED_TRACE(std::string(d.name) + " " + std::to_string(SHAPE_depth(shape)) + "-bit");
      const WINDOW page = WINDOW_current;
      std::memcpy(memory->pixels, bg.data(), bg.size() * 2);
      WINDOW_set(memory);
      d.draw(shape, 0, 0);
      WINDOW_current = page;
      ASSERT_EQ(DROVAK.writerect(100, 50, kW, kH, bg.data()), 1);
      d.draw(shape, 100, 50);
      const std::vector<uint16_t> shown = rtest::Read(100, 50, kW, kH);
      for (int i = 0; i < kW * kH; ++i) {
        uint16_t want;
        std::memcpy(&want, memory->pixels + 2 * i, 2);
        if (!d.blend) {
          EXPECT_EQ(shown[i], want) << "pixel " << i;
          continue;
        }
        EXPECT_TRUE(WithinOneStep(shown[i], want))
            << "pixel " << i << std::hex << " shown " << shown[i] << " memory " << want;
      }
    }
  }
  WINDOW_destroy(memory);
}

TEST_F(RendererWindow, GrabTakesRowsOfTheShapesOwnTypeWithinThePage) {
  // Four palette colours that 5-6-5 holds exactly; the page shows them.
  const uint32_t colours[4] = {0xFFF80000u, 0xFF00FC00u, 0xFF0000F8u, 0xFF808080u};
  for (uint32_t &p : GRAPH_palette) p = 0xFF204060u;
  for (int i = 0; i < 4; ++i) GRAPH_palette[10 + i] = colours[i];
  std::vector<uint16_t> page(kW * kH);
  for (int i = 0; i < kW * kH; ++i) page[i] = CONV_8888to565(colours[i % 4]);
  ASSERT_EQ(DROVAK.writerect(640 - kW, 480 - kH, kW, kH, page.data()), 1);

  // Grabbed at the page's corner: only what lies on the page is taken, and
  // the shape's block is written no further than its own rows.
  for (int depth : {8, 565, 32}) {
    SCOPED_TRACE(depth);
    SHAPE *s = Shape(depth);
    std::memset(s->data(), 0xAB, static_cast<size_t>(SHAPE_rowbytes(s)) * kH);
    SHAPE_grab(s, 640 - kW + 3, 480 - kH + 2);
    EXPECT_EQ(MEM_checkall(), 1);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool inside = x < kW - 3 && y < kH - 2;
        const int i = (y + 2) * kW + x + 3;
        const uint8_t *p = s->data() + y * SHAPE_rowbytes(s) + x * SHAPE_rowbytes(s) / kW;
        uint32_t got = 0;
        std::memcpy(&got, p, static_cast<size_t>(SHAPE_rowbytes(s) / kW));
        uint32_t want = 0;
        if (!inside) want = depth == 8 ? 0xAB : depth == 565 ? 0xABAB : 0xABABABABu;
        else if (depth == 8) want = 10 + i % 4;
        else if (depth == 565) want = page[i];
        else want = colours[i % 4];
        EXPECT_EQ(got, want) << x << "," << y;
      }
    }
  }
}

}  // namespace

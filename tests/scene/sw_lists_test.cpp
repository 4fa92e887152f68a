// The software scene's draw lists on the first sample hole in software mode:
// lists built by hand over the hole's textures, masks and object images and
// run into the renderer module's 640 x 480 page and its depth image (both
// against reviewed pictures); the runner's stepping over trailing records,
// the depth silhouettes and the colour tables they borrow, the pin's pole,
// the ball marker, the depth clear and the sky's textured ground bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "course/course_graphics.h"
#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/convert.h"
#include "gfx/cora/shape.h"
#include "gfx/shapes/brush.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_objects.h"
#include "scene/sky.h"
#include "scene/software/sw_cells.h"
#include "scene/software/sw_lists.h"
#include "sw_fixture.h"
#include "sys/util/rand.h"

using namespace swtest;

namespace {

// An 8-bit image copied with a chained 5-6-5 colour table of 256 entries
// (the colours of the source's own table), and its image record: what an
// object image gives the depth list to fill.
class Image565 {
 public:
  explicit Image565(const Brush &from, uint16_t tableType = SHAPE_CLUT_565, int entries = 256) {
    const SHAPE *s = from.image;
    const size_t pixels = size_t(SHAPE_rowbytes(s)) * size_t(s->height());
    const size_t tableAt = SHAPE_HEADERSIZE + ((pixels + 7) & ~size_t(7));
    bytes_.assign(tableAt + SHAPE_HEADERSIZE + 512, 0);
    std::memcpy(bytes_.data(), s, SHAPE_HEADERSIZE + pixels);
    shape()->setnext(uint32_t(tableAt));
    auto *table = reinterpret_cast<SHAPE *>(bytes_.data() + tableAt);
    *table = SHAPE{};
    table->settype(uint8_t(tableType));
    table->setwidth(entries);
    table->setheight(1);
    uint16_t colours[256];
    getclut16ptr(s, colours);
    std::memcpy(table->data(), colours, 2 * size_t(std::min(entries, 256)));
    brush_ = from;
    brush_.image = shape();
    brush_.clut = nullptr;
  }
  SHAPE *shape() { return reinterpret_cast<SHAPE *>(bytes_.data()); }
  Brush &brush() { return brush_; }
  std::vector<uint16_t> Table() const {
    std::vector<uint16_t> t(256);
    std::memcpy(t.data(), bytes_.data() + reinterpret_cast<const SHAPE *>(bytes_.data())->next() + SHAPE_HEADERSIZE, 512);
    return t;
  }

 private:
  std::vector<uint8_t> bytes_;
  Brush brush_{};
};

testsupport::RgbImage Picture(WINDOW *w) {
  const std::vector<uint16_t> p = Pixels(w);
  return testsupport::RgbFrom565(p.data(), 640, 480, 640);
}

// The depth image as grey (the distance bits, nearer darker), water (bit 0)
// blue.
testsupport::RgbImage DepthPicture(WINDOW *w) {
  const std::vector<uint16_t> p = Pixels(w);
  testsupport::RgbImage image{640, 480, std::vector<uint8_t>(p.size() * 3)};
  for (size_t k = 0; k < p.size(); ++k) {
    const auto grey = uint8_t((p[k] & 0x7FFE) >> 7);
    image.rgb[3 * k] = (p[k] & 1) ? 0 : grey;
    image.rgb[3 * k + 1] = (p[k] & 1) ? grey / 2 : grey;
    image.rgb[3 * k + 2] = (p[k] & 1) ? 255 : grey;
  }
  return image;
}

class SwLists : public SwSampleHole {
 protected:
  void SetUp() override {
    SwSampleHole::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    savedPin_ = gHoleObjects[kPinObjectType].main;
    savedSkyMode_ = gHoleSettings.skyMode;
    gRandomIndex = 37;
    // Two tree images of the hole, each with a 16-bit table.
    for (int id = 32; id < 80 && trees_.size() < 2; ++id) {
      const Brush &b = gHoleObjects[id].main;
      if (b.valid && b.image && (trees_.empty() || trees_[0]->brush().width != b.width))
        trees_.push_back(std::make_unique<Image565>(b));
    }
    ASSERT_EQ(trees_.size(), 2u) << "the sample hole's trees";
    ASSERT_NE(savedPin_.image, nullptr) << "the sample hole's pin";
    pin_ = std::make_unique<Image565>(savedPin_);
    gHoleObjects[kPinObjectType].main = pin_->brush();
    view_ = MainView();
  }
  void TearDown() override {
    if (started_ && loaded_) {
      gHoleObjects[kPinObjectType].main = savedPin_;
      gHoleSettings.skyMode = savedSkyMode_;
    }
    SwSampleHole::TearDown();
  }

  // Behind the first tee, facing the pin.
  static ViewProjection MainView() {
    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    Vec3 pin, tee;
    CellCenterPoint(header->pins[0], pin);
    CellCenterPoint(header->tees[0], tee);
    JW_MemUnlockHandle(gHoleHeader);
    ViewProjection v;
    const uint32_t keep = 0;
    v.SetViewport(gScreenRect, &keep, 0, 1);
    v.SetHeading(HeadingBetween(tee, pin));
    const float d = std::hypot(pin.x - tee.x, pin.y - tee.y);
    v.PlaceEye(tee.x - 12.0f * (pin.x - tee.x) / d, tee.y - 12.0f * (pin.y - tee.y) / d, tee.z);
    v.FaceToward(pin);
    return v;
  }

  static const SHAPE *TextureOf(int record) {
    const SHAPE *s = gTerrainTextures[record].image;
    return SwIsFillTexture(s) ? s : nullptr;
  }
  // The masks of the hole's first patches: a two-layer one, one with a third
  // layer (else another two-layer one) and a shadow.
  struct HoleMasks {
    SwMask mask0, mask1, shadow;
  };
  static HoleMasks FindMasks() {
    const HoleRenderData &d = gHoleRenderData;
    HoleMasks m;
    const auto mask = [&](uint32_t offset) {
      const uint8_t *p = HoleMaskAt(offset);
      return p ? SwMask{p, uint32_t(HoleMaskDataEnd() - p)} : SwMask{};
    };
    for (uint32_t n = 1; n <= d.patchCount; ++n) {
      const HolePatch p = ReadHolePatch(HolePatchEntry(1, n));
      if (p.second != 0 && p.maskPair < d.maskPairCount) {
        const SwMask first = mask(d.maskTable[2 * p.maskPair]);
        if (!m.mask0.bytes) m.mask0 = first;
        else if (!m.mask1.bytes && first.bytes != m.mask0.bytes) m.mask1 = first;
        if (p.third != 0) m.mask1 = mask(d.maskTable[2 * p.maskPair + 1]);
      }
      if (p.shadow > 0 && !m.shadow.bytes) m.shadow = mask(uint32_t(p.shadow));
    }
    return m;
  }

  // A quad of the main list at a cell of the layout: 150 x 80 boxes, the top
  // edge drawn in by `lean` pixels on each side.
  static void Corners(SwPoint out[4], int col, int row, int lean = 10) {
    const int16_t x = int16_t(8 + col * 158), y = int16_t(196 + row * 94);
    out[0] = {int16_t(x + lean), y};
    out[1] = {int16_t(x + 150 - lean), y};
    out[2] = {x, int16_t(y + 86)};
    out[3] = {int16_t(x + 150), int16_t(y + 86)};
  }
  static SwTerrainQuad *Terrain(SwHandler handler, int col, int row, int record, const uint8_t (&shades)[4],
                                uint32_t followUp = kSwNoFollowUp) {
    auto *q = SwListAppend<SwTerrainQuad>(gSwMainList, handler);
    Corners(q->corners, col, row);
    q->followUp = followUp;
    q->texture = TextureOf(record);
    std::memcpy(q->shades, shades, 4);
    return q;
  }
  static void DepthQuad(int col, int row, uint32_t value) {
    auto *d = SwListAppend<SwDepthQuad>(gSwDepthList, SwDrawDepthQuad);
    Corners(d->corners, col, row);
    d->value = value;
  }

  ViewProjection view_;
  Brush savedPin_{};
  int32_t savedSkyMode_ = 0;
  std::vector<std::unique_ptr<Image565>> trees_;
  std::unique_ptr<Image565> pin_;
};

// Every entry kind and handler, both follow-ups, two objects sharing one
// image, pins with and without anchor scale and a ball marker, over the sky
// with its ground bands: the picture and the depth image against their
// reviewed references.
TEST_F(SwLists, BothListsByHandMatchTheirReviewedPictures) {
  const int fairway = TextureOf(kTexFairway) ? kTexFairway : 3;
  const int sand = TextureOf(kTexSand) ? kTexSand : 3;
  const int green = TextureOf(kTexGreen) ? kTexGreen : fairway;
  const int water = TextureOf(kTexWater) ? kTexWater : fairway;
  ASSERT_NE(TextureOf(3), nullptr) << "the sample hole's rough";
  ASSERT_NE(TextureOf(fairway), nullptr);
  const HoleMasks masks = FindMasks();
  ASSERT_NE(masks.mask0.bytes, nullptr) << "the sample hole's patches";
  ASSERT_NE(masks.mask1.bytes, nullptr);
  ASSERT_NE(masks.shadow.bytes, nullptr);

  const JW_Rect rect = Screen();
  JW_GraphicsWorld &page = Page();
  gHoleSettings.skyMode = 0;
  SwClearDepthImage(&view_, &page, rect, 0, 2);
  SwBeginLists(&view_, &page, &page, rect, 0, 2);

  const uint8_t flat[4] = {11, 11, 11, 11}, ramp[4] = {2, 9, 4, 13}, across[4] = {14, 14, 1, 1};
  // Row 0: noise, textured, shaded noise plain and dithered.
  Terrain(SwDrawNoiseQuad, 0, 0, 3, flat);
  Terrain(SwDrawTexturedQuad, 1, 0, fairway, flat);
  Terrain(SwDrawShadedNoiseQuad, 2, 0, 3, ramp);
  Terrain(SwDrawShadedNoiseQuadDithered, 3, 0, 3, ramp);
  // Row 1: shaded textured plain and dithered; composites flat and shaded.
  Terrain(SwDrawShadedQuadUndithered, 0, 1, green, across);
  Terrain(SwDrawShadedQuad, 1, 1, green, across);
  const auto composite = [&](SwHandler handler, int col, int row, uint8_t kind, bool third, uint8_t mirror,
                             const uint8_t (&shades)[4], uint32_t followUp = kSwNoFollowUp) {
    auto *q = SwListAppend<SwCompositeQuad>(gSwMainList, handler);
    Corners(q->corners, col, row, 4);
    if (mirror) std::swap(q->corners[0], q->corners[1]), std::swap(q->corners[2], q->corners[3]);
    q->followUp = followUp;
    std::memcpy(q->shades, shades, 4);
    q->mask0 = masks.mask0;
    q->mask1 = third ? masks.mask1 : SwMask{};
    q->base = TextureOf(3)->data();
    q->overlay = TextureOf(fairway)->data();
    q->third = third ? TextureOf(sand)->data() : nullptr;
    q->baseSurface = 3, q->overlaySurface = uint8_t(fairway), q->thirdSurface = third ? uint8_t(sand) : 0;
    q->mirror = mirror;
    q->tileKind = kind;
    return q;
  };
  composite(SwDrawCompositeQuad, 2, 1, 4, false, 0, flat);
  composite(SwDrawShadedCompositeQuad, 3, 1, 2, true, 0, ramp);
  // Row 2: a dithered composite of three layers (mirrored, with the overlay
  // follow-up), a textured-layer tile, a shadowed quad and one with an
  // overlay.
  const uint8_t mirroredRamp[4] = {ramp[1], ramp[0], ramp[3], ramp[2]};
  auto *c = composite(SwDrawShadedCompositeQuadDithered, 0, 2, 3, true, 1, mirroredRamp, kSwOverlayFollowUp);
  auto *record = reinterpret_cast<SwOverlayRecord *>(SwListReserve(gSwMainList, sizeof(SwOverlayRecord)));
  *record = SwOverlayRecord{};
  std::memcpy(record->corners, c->corners, sizeof record->corners);
  record->bitmap = masks.shadow;
  record->mirror = 1;
  record->detail = 2;
  SwListCommit(gSwMainList, sizeof(SwOverlayRecord));
  composite(SwDrawCompositeQuad, 1, 2, 6, false, 0, flat);
  Terrain(SwDrawNoiseQuad, 2, 2, 3, flat, kSwShadowFollowUp);
  Terrain(SwDrawShadedNoiseQuad, 3, 2, water, ramp, kSwOverlayFollowUp);
  record = reinterpret_cast<SwOverlayRecord *>(SwListReserve(gSwMainList, sizeof(SwOverlayRecord)));
  *record = SwOverlayRecord{};
  Corners(record->corners, 3, 2);
  record->bitmap = masks.shadow;
  record->detail = 1;
  SwListCommit(gSwMainList, sizeof(SwOverlayRecord));

  // Objects: the first tree twice (one with an anchor scale), the second
  // once; their depth records in the same order.
  Brush &a = trees_[0]->brush(), &b = trees_[1]->brush();
  const SwObjectRecord objects[3] = {
      {80, 300, int16_t(a.width), int16_t(a.height), 0, &a},
      {300, 330, int16_t(a.width * 3 / 2), int16_t(a.height * 3 / 2), 0x18000, &a},
      {520, 250, int16_t(b.width), int16_t(b.height), 0, &b},
  };
  auto *batch = SwListAppend<SwObjectBatch>(gSwMainList, SwDrawObjectBatch);
  batch->count = 3, batch->records = objects;
  const SwDepthObjectRecord depthObjects[3] = {
      {80, 300, int16_t(a.width), int16_t(a.height), &a, 0x8000 | 900},
      {300, 330, int16_t(a.width * 3 / 2), int16_t(a.height * 3 / 2), &a, 0x8000 | 600},
      {520, 250, int16_t(b.width), int16_t(b.height), &b, 0x8000 | 1200},
  };
  // Pins: plain with its pole, and with an anchor scale (no pole).
  const int16_t pinHeight = 90;
  const auto pinWidth = int16_t(pinHeight * pin_->brush().width / std::max(pin_->brush().height, 1));
  auto *pin = SwListAppend<SwPinEntry>(gSwMainList, SwDrawPin);
  pin->x = 200, pin->y = 460, pin->width = pinWidth, pin->height = pinHeight;
  auto *scaledPin = SwListAppend<SwPinEntry>(gSwMainList, SwDrawPin);
  scaledPin->x = 420, scaledPin->y = 460, scaledPin->width = pinWidth, scaledPin->height = pinHeight;
  scaledPin->anchorScale = 0x20000;
  // Sprites and the ball marker over the second tree.
  auto *brush = SwListAppend<SwBrushSprite>(gSwMainList, SwDrawBrushSprite);
  brush->image = &b, brush->x = 600, brush->y = 470, brush->width = int16_t(b.width / 2),
  brush->height = int16_t(b.height / 2);
  auto *blend = SwListAppend<SwBlendSprite>(gSwMainList, SwDrawBlendSprite);
  blend->image = a.image, blend->x = 560, blend->y = 20;
  auto *marker = SwListAppend<SwBallMarker>(gSwMainList, SwDrawBallMarker);
  marker->x = 500, marker->y = 200, marker->width = 30, marker->height = 4, marker->colour = kMarkerColours[1];

  // The depth list: a value per quad (nearer toward the bottom), the water
  // cell's part under water, the silhouettes and the pins.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col)
      if (!(row == 2 && col == 3)) DepthQuad(col, row, SwDepthValue((60 - row * 15 - col * 2) << 16, 0x8000));
  auto *wet = SwListAppend<SwDepthCompositeQuad>(gSwDepthList, SwDrawDepthCompositeQuad);
  Corners(wet->corners, 3, 2);
  wet->value0 = SwDepthValue(25 << 16, 0x8000);
  wet->value1 = uint16_t(wet->value0 | 1);
  wet->mask0 = masks.mask0;
  wet->tileKind = 4;
  auto *depthBatch = SwListAppend<SwDepthObjectBatch>(gSwDepthList, SwDrawDepthObjectBatch);
  depthBatch->count = 3, depthBatch->records = depthObjects;
  for (const SwPinEntry *p : {pin, scaledPin}) {
    auto *d = SwListAppend<SwDepthPin>(gSwDepthList, SwDrawDepthPin);
    d->x = p->x, d->y = p->y, d->height = p->height, d->depth = 0x8000 | 400;
  }

  const std::vector<uint16_t> tableBefore = trees_[0]->Table();
  SwRunMainList(&view_, &page, rect);
  SwRunDepthList(&view_, &page, rect, 0);
  EXPECT_EQ(trees_[0]->Table(), tableBefore) << "the shared image's colours are back";
  EXPECT_EQ(pin_->Table(), Image565(savedPin_).Table());

  // The silhouettes carry their depths: the foot of each tree's trunk.
  WINDOW_set(page.depthWindow);
  EXPECT_EQ(At(80, 296), 0x8000 | 900);
  EXPECT_EQ(At(520, 246), 0x8000 | 1200);
  MatchPicture(Picture(page.window), "sw_lists_colour.png");
  MatchPicture(DepthPicture(page.depthWindow), "sw_lists_depth.png");
}

TEST_F(SwLists, TheRunnerLandsOnTheEntryAfterAnOverlayRecord) {
  const HoleMasks masks = FindMasks();
  ASSERT_NE(masks.shadow.bytes, nullptr);
  Fill(Page().window, 0xFFFF);
  gSwMainList.used = 0;
  const uint8_t flat[4] = {6, 6, 6, 6};
  Terrain(SwDrawNoiseQuad, 0, 0, 3, flat, kSwOverlayFollowUp);
  auto *record = reinterpret_cast<SwOverlayRecord *>(SwListReserve(gSwMainList, sizeof(SwOverlayRecord)));
  *record = SwOverlayRecord{};
  Corners(record->corners, 0, 0);
  record->bitmap = masks.shadow;
  record->detail = 1;
  SwListCommit(gSwMainList, sizeof(SwOverlayRecord));
  auto *marker = SwListAppend<SwBallMarker>(gSwMainList, SwDrawBallMarker);
  marker->x = 300, marker->y = 20, marker->width = 10, marker->height = 3, marker->colour = 0xFF0000AAu;
  WINDOW_set(Page().window);
  EXPECT_EQ(SwRunList(gSwMainList), 2u);
  EXPECT_EQ(At(300, 20), 0x0015);
  EXPECT_EQ(At(312, 22), 0x0015) << "the pen reaches its height past the line's end";
  EXPECT_EQ(At(313, 20), 0xFFFF);
}

TEST_F(SwLists, ADepthBatchBorrowsEachImagesTableOnceAndPutsItBack) {
  Image565 &a = *trees_[0], &b = *trees_[1];
  const std::vector<uint16_t> tableA = a.Table(), tableB = b.Table();
  Image565 wide(gHoleObjects[kPinObjectType].main, SHAPE_CLUT_1555), short16(gHoleObjects[kPinObjectType].main,
                                                                            SHAPE_CLUT_565, 16);
  const int16_t w = int16_t(a.brush().width), h = int16_t(a.brush().height);
  const SwDepthObjectRecord same[3] = {{60, 200, w, h, &a.brush(), 0x8100},
                                       {200, 200, w, h, &a.brush(), 0x8200},
                                       {340, 200, w, h, &a.brush(), 0x8300}};
  const SwDepthObjectRecord mixed[4] = {{60, 420, w, h, &a.brush(), 0x8400},
                                        {200, 420, int16_t(b.brush().width), int16_t(b.brush().height), &b.brush(), 0x8500},
                                        {340, 420, w, h, &a.brush(), 0x8600},
                                        {480, 420, 40, 80, &wide.brush(), 0x8700}};
  const SwDepthObjectRecord refused[1] = {{560, 420, 40, 80, &short16.brush(), 0x8800}};
  const JW_Rect rect = Screen();
  SwClearDepthImage(&view_, &Page(), rect, 0, 2);
  gSwDepthList.used = 0;
  for (const auto &[records, count] : {std::pair{same, 3u}, std::pair{mixed, 4u}, std::pair{refused, 1u}}) {
    auto *batch = SwListAppend<SwDepthObjectBatch>(gSwDepthList, SwDrawDepthObjectBatch);
    batch->count = count, batch->records = records;
  }
  SwRunDepthList(&view_, &Page(), rect, 0);
  EXPECT_EQ(a.Table(), tableA);
  EXPECT_EQ(b.Table(), tableB);
  WINDOW_set(Page().depthWindow);
  // Each silhouette its own value, at the trunk's foot.
  for (const SwDepthObjectRecord &r : same) EXPECT_EQ(At(r.x, r.y - 4), r.depth) << r.x;
  EXPECT_EQ(At(60, 416), 0x8400);
  EXPECT_EQ(At(340, 416), 0x8600);
  // Images whose table is not 256 5-6-5 colours leave no silhouette.
  for (int y = 300; y < 480; ++y)
    for (int x = 440; x < 640; ++x) ASSERT_EQ(At(x, y), 0xFFFE) << x << ", " << y;
}

TEST_F(SwLists, OnlyAPinWithoutAnchorScaleGetsItsPole) {
  const uint16_t pole = uint16_t(GRAPH_makecolour(0xD9C111u));
  const JW_Rect rect = Screen();
  const auto poleRun = [&](int32_t anchorScale, uint8_t flags8) {
    Fill(Page().window, 0);
    SwBeginLists(&view_, &Page(), nullptr, rect, flags8, 0);
    gSwMainList.used = 0;
    auto *pin = SwListAppend<SwPinEntry>(gSwMainList, SwDrawPin);
    pin->x = 320, pin->y = 400, pin->width = 30, pin->height = 120, pin->anchorScale = anchorScale;
    Fill(Page().window, 0);
    SwRunMainList(&view_, &Page(), rect);
    WINDOW_set(Page().window);
    int run = 0;
    for (int y = 281; y <= 399; ++y) run += At(320, y) == pole;
    int drawn = 0;
    for (uint16_t p : Pixels(Page().window)) drawn += p != 0;
    return std::pair{run, drawn};
  };
  gHoleSettings.skyMode = 1;  // no sky: the page keeps what the test gave it
  const auto plain = poleRun(0, 0), scaled = poleRun(0x18000, 0);
  EXPECT_GE(plain.first, 100) << "the pole from y - 1 up to y - height + 1";
  EXPECT_LT(scaled.first, 10);
  EXPECT_GT(scaled.second, 0) << "the scaled pin is drawn";
  // The hole's own pin image: its width from the height; none without rows.
  ASSERT_NE(gPinFlagBrush.image, nullptr);
  EXPECT_GT(poleRun(0, 1).second, 0);
  const int32_t rows = gPinFlagBrush.height;
  gPinFlagBrush.height = 0;
  const auto none = poleRun(0, 2);
  gPinFlagBrush.height = rows;
  EXPECT_EQ(none.second, 0);
}

TEST_F(SwLists, TheBallMarkerIsDrawnOverNearerObjects) {
  Brush &a = trees_[0]->brush();
  const JW_Rect rect = Screen();
  gHoleSettings.skyMode = 1;
  SwBeginLists(&view_, &Page(), nullptr, rect, 0, 0);
  Fill(Page().window, 0);
  const SwObjectRecord tree[1] = {{320, 400, int16_t(a.width * 2), int16_t(a.height * 2), 0, &a}};
  auto *batch = SwListAppend<SwObjectBatch>(gSwMainList, SwDrawObjectBatch);
  batch->count = 1, batch->records = tree;
  auto *marker = SwListAppend<SwBallMarker>(gSwMainList, SwDrawBallMarker);
  marker->x = 300, marker->y = 380, marker->width = 40, marker->height = 6, marker->colour = kMarkerColours[0];
  SwRunMainList(&view_, &Page(), rect);
  WINDOW_set(Page().window);
  const uint16_t yellow = uint16_t(((0xFFFFFF50u >> 8) & 0xF800) | ((0xFFFFFF50u >> 5) & 0x07E0) | 0x0A);
  for (int y = 380; y < 386; ++y)
    for (int x = 300; x < 346; ++x) ASSERT_EQ(At(x, y), yellow) << x << ", " << y;
  EXPECT_NE(At(320, 396), 0) << "the tree under it";
}

TEST_F(SwLists, TheDepthClearFillsTheViewsFarthestValue) {
  const JW_Rect inset = {400, 300, 600, 450};
  Fill(Page().depthWindow, 0x1234);
  SwClearDepthImage(&view_, &Page(), Screen(), 0, 0);
  WINDOW_set(Page().depthWindow);
  EXPECT_EQ(At(0, 0), 0xFFFE);
  EXPECT_EQ(At(639, 479), 0xFFFE);
  SwClearDepthImage(&view_, &Page(), inset, 1, 0);
  WINDOW_set(Page().depthWindow);
  EXPECT_EQ(At(400, 300), 0x7FFE);
  EXPECT_EQ(At(599, 449), 0x7FFE);
  EXPECT_EQ(At(600, 449), 0xFFFE);
  EXPECT_EQ(At(399, 300), 0xFFFE);
}

// The ramps are the hole's palettes as loaded, and stay readable when the
// palette file goes with the course.
TEST_F(SwLists, TheShadeRampsOutliveTheHolesPaletteFile) {
  std::vector<std::vector<uint16_t>> palettes;
  for (int s = 0; s < kSwRampLevels; ++s) {
    ASSERT_NE(gTerrainPalettes[s], nullptr);
    palettes.emplace_back(gTerrainPalettes[s], gTerrainPalettes[s] + 256);
  }
  FreeTerrainPalettes();
  for (int s = 0; s < kSwRampLevels; ++s)
    EXPECT_EQ(std::vector<uint16_t>(gSwShadeRamps[s], gSwShadeRamps[s] + 256), palettes[size_t(s)]) << s;
}

TEST_F(SwLists, TheSkyInModeZeroHasTexturedGroundBands) {
  gHoleSettings.skyMode = 0;
  Fill(Page().window, 0);
  SwBeginLists(&view_, &Page(), nullptr, Screen(), 0, 0);
  WINDOW_set(Page().window);
  // The bottom rows are ground: noise of a terrain texture, many colours,
  // each one of the hole's palette colours.
  std::set<uint16_t> colours;
  for (int x = 0; x < 640; ++x) colours.insert(At(x, 470));
  EXPECT_GT(colours.size(), 8u);
  std::set<uint16_t> palettes;
  for (const uint16_t *p : gTerrainPalettes)
    if (p) palettes.insert(p, p + 256);
  for (uint16_t c : colours) EXPECT_TRUE(palettes.count(c)) << c;
  MatchPicture(Picture(Page().window), "sw_lists_sky.png");
}

}  // namespace

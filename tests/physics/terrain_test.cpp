#include <algorithm>
#include <cstring>

#include <string>

#include "course/course_grid.h"
#include "scene/view_angle.h"
#include "physics_fixture.h"

namespace {

class TerrainTest : public PhysicsTest {};

// World point of grid coordinates (gx, gz) on a W x D hole.
Vec3 WorldOf(float gx, float gz, int W, int D) {
  return {static_cast<float>(W) / 2.0f - gx, gz - static_cast<float>(D) / 2.0f, 0.0f};
}

TEST_F(TerrainTest, HeightsFollowPlanesWithTheLastRowAndColumnHeldFlat) {
  const int W = 8, D = 6;
  auto plane = [](float x, float z) { return 0.5f * x - 0.25f * z + 2.0f; };
  HoleBuilder b(W, D);
  b.Heights(plane);
  Install(b);
  struct Case {
    float gx, gz;
    const char *what;
  } cases[] = {
      {3.2f, 2.3f, "first triangle"},    {3.8f, 2.7f, "second triangle"}, {4.5f, 1.5f, "on the diagonal"},
      {0.0f, 0.0f, "first vertex"},      {-0.4f, 2.0f, "just inside"},    {4.0f, 3.0f, "centre"},
  };
  for (const Case &c : cases) {
    const Vec3 p = WorldOf(c.gx, c.gz, W, D);
    EXPECT_NEAR(TerrainHeightAt(p.x, p.y), plane(p.x, p.y), 1e-4f) << c.what;
  }
  // Last row: the row below is the row itself, so the height follows x only.
  const Vec3 lastRow = WorldOf(2.3f, D - 1 + 0.3f, W, D);
  EXPECT_NEAR(TerrainHeightAt(lastRow.x, lastRow.y), plane(lastRow.x, static_cast<float>(D - 1) - D / 2.0f), 1e-4f);
  // Last column: the next column is the column itself.
  const Vec3 lastCol = WorldOf(W - 1 + 0.3f, 2.6f, W, D);
  EXPECT_NEAR(TerrainHeightAt(lastCol.x, lastCol.y), plane(W / 2.0f - (W - 1), lastCol.y), 1e-4f);
  // The mean of the four corners (the rounded cell of the inside test).
  const Vec3 mid = WorldOf(3.5f, 2.5f, W, D);
  EXPECT_NEAR(TerrainAverageHeightAt(mid.x, mid.y), plane(mid.x, mid.y), 1e-4f);
  // 3-D mode reads float heights and answers the same.
  Install(b, true);
  EXPECT_NEAR(TerrainHeightAt(mid.x, mid.y), plane(mid.x, mid.y), 1e-4f);
}

TEST_F(TerrainTest, DiagonalSplitPicksTheTriangle) {
  HoleBuilder b(4, 4);
  b.Height(2, 2, 1.0f);  // vertex (c + 1, r + 1) of cell (1, 1)
  Install(b);
  const Vec3 below = WorldOf(1.4f, 1.4f, 4, 4), on = WorldOf(1.5f, 1.5f, 4, 4), above = WorldOf(1.6f, 1.6f, 4, 4);
  EXPECT_EQ(TerrainHeightAt(below.x, below.y), 0.0f);
  EXPECT_EQ(TerrainHeightAt(on.x, on.y), 0.0f);
  EXPECT_NEAR(TerrainHeightAt(above.x, above.y), 0.2f, 1e-5f);
  const TerrainTriangle &t = TriangleAt(above.x, above.y);
  EXPECT_EQ(t.v[2].z, 1.0f);
  const Vec3 n = TerrainNormalAt(below.x, below.y);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.y, 0.0f);
  EXPECT_GT(n.z, 0.0f);
}

TEST_F(TerrainTest, HeightAndNormalFromOneLookUpMatchTheSingleQueries) {
  HoleBuilder b(6, 5);
  b.Heights([](float x, float z) { return 0.3f * x - 0.2f * z + 0.1f * x * z; });
  Install(b);
  for (float z = -3.0f; z <= 3.0f; z += 0.37f)
    for (float x = -3.5f; x <= 3.5f; x += 0.41f) {
      Vec3 n;
      const float h = TerrainHeightNormalAt(x, z, n);
      ASSERT_EQ(h, TerrainHeightAt(x, z)) << x << "," << z;
      const Vec3 m = TerrainNormalAt(x, z);
      ASSERT_TRUE(n.x == m.x && n.y == m.y && n.z == m.z) << x << "," << z;
    }
}

TEST_F(TerrainTest, InsideTestAndOutsideAnswers) {
  HoleBuilder b(4, 4);
  b.FillSurface(0, 0, 3, 3, kSurfGreen);
  Install(b);
  // gx = hw - x: -0.4 is column 0, -0.5 is outside.
  EXPECT_TRUE(TerrainIsInside(2.4f, 0.0f));
  EXPECT_EQ(TerrainSurfaceAt(2.4f, 0.0f), kSurfGreen);
  EXPECT_FALSE(TerrainIsInside(2.5f, 0.0f));
  EXPECT_EQ(TerrainHeightAt(2.5f, 0.0f), -7.0f);
  EXPECT_EQ(TerrainSurfaceDetailAt(2.5f, 0.0f), kSurfOB);
  EXPECT_EQ(TerrainAverageHeightAt(2.5f, 0.0f), -7.0f);
  const Vec3 n = TerrainNormalAt(100.0f, 0.0f);
  EXPECT_EQ(n.z, 1.0f);
  EXPECT_EQ(CellSurfaceAt(4, 0), kSurfOB);
  EXPECT_EQ(TerrainSurfaceAt(NAN, 0.0f), kSurfOB);
  EXPECT_EQ(TerrainHeightAt(0.0f, INFINITY), -7.0f);
  // The centre (0, 0) lies in cell (trunc(hw), trunc(hd)).
  b.Surface(2, 2, kSurfSand);
  Install(b);
  EXPECT_EQ(TerrainSurfaceAt(0.0f, 0.0f), kSurfSand);
}

TEST_F(TerrainTest, SubCellSurfacesFromOneAndTwoLayers) {
  bool top[256] = {}, left[256] = {};
  for (int i = 0; i < 128; ++i) top[i] = true;                   // rows 0-7
  for (int i = 0; i < 256; ++i) left[i] = (i % 16) < 4;            // columns 0-3
  HoleBuilder b(4, 4);
  b.FillSurface(0, 0, 3, 3, kSurfFairway);
  b.Patch(1, 1, kSurfSand >> 4, EncodeRunMask(top));
  b.Patch(2, 1, kSurfSand >> 4, EncodeRunMask(top), kSurfWater >> 4, EncodeRunMask(left));
  b.Patch(1, 2, 0, EncodeRunMask(top));  // first layer code 0: no patch
  Install(b);
  auto at = [](int c, int r, int fx, int fz) {
    const Vec3 p = WorldOf(c + fx / 15.0f, r + fz / 15.0f, 4, 4);
    return TerrainSurfaceDetailAt(p.x, p.y);
  };
  struct Case {
    int c, r, fx, fz;
    uint8_t want;
  } cases[] = {
      {1, 1, 5, 3, kSurfSand},  {1, 1, 5, 12, kSurfFairway}, {2, 1, 2, 12, kSurfWater},
      {2, 1, 2, 3, kSurfWater}, {2, 1, 9, 3, kSurfSand},     {2, 1, 9, 12, kSurfFairway},
      {1, 2, 5, 3, kSurfFairway},
  };
  for (const Case &c : cases) EXPECT_EQ(at(c.c, c.r, c.fx, c.fz), c.want) << c.c << "," << c.r << " " << c.fx << "," << c.fz;
  // Every sub-cell of the two-layer cell: the second layer over the first.
  for (int fz = 0; fz < 16; ++fz)
    for (int fx = 0; fx < 16; ++fx) {
      const int i = fz * 16 + fx;
      const uint8_t want = left[i] ? kSurfWater : (top[i] ? kSurfSand : kSurfFairway);
      // The last sub-cell of a row or column ends at the cell's edge.
      const float u = (fx < 15 ? fx : 14.8f) / 15.0f, v = (fz < 15 ? fz : 14.8f) / 15.0f;
      const Vec3 p = WorldOf(2 + u, 1 + v, 4, 4);
      ASSERT_EQ(TerrainSurfaceDetailAt(p.x, p.y), want) << fx << "," << fz;
    }
  uint8_t layers[3] = {};
  EXPECT_EQ(CellSurfaceLayers(2, 1, layers), 3);
  EXPECT_EQ(layers[1], kSurfSand);
  EXPECT_EQ(layers[2], kSurfWater);
  EXPECT_EQ(CellSurfaceLayers(1, 2, layers), 1);
}

TEST_F(TerrainTest, ShadowsJoinThePatchEntryWithoutChangingTheSurface) {
  bool top[256] = {};
  for (int i = 0; i < 128; ++i) top[i] = true;
  HoleBuilder b(4, 4);
  b.FillSurface(0, 0, 3, 3, kSurfFairway);
  b.Patch(1, 1, kSurfSand >> 4, EncodeRunMask(top));
  b.Shadow(1, 1, EncodeRunMask(top)).Shadow(2, 2, {}).Shadow(3, 3, EncodeRunMask(top));
  const BuiltHole h = b.Build();
  auto entry = [&](int c, int r) { return h.patches.data() + (h.cells[size_t(r) * 4 + c].patch - 1) * 8; };
  auto shadow = [&](int c, int r) {
    int32_t v;
    std::memcpy(&v, entry(c, r) + 4, 4);
    return v;
  };
  ASSERT_EQ(h.patches.size(), 3u * 8);
  // The patched cell keeps its layers; its shadow mask follows the masks.
  EXPECT_EQ(entry(1, 1)[0], kSurfSand >> 4);
  EXPECT_GT(shadow(1, 1), 0);
  const std::vector<uint8_t> mask = EncodeRunMask(top);
  ASSERT_LE(size_t(shadow(1, 1)) + mask.size(), h.maskData.size());
  EXPECT_EQ(std::vector<uint8_t>(h.maskData.begin() + shadow(1, 1), h.maskData.begin() + shadow(1, 1) + long(mask.size())),
            mask);
  // A shadow alone makes an entry without layers or masks; a whole cell -1.
  EXPECT_EQ(shadow(2, 2), -1);
  EXPECT_EQ(entry(2, 2)[0], 0);
  EXPECT_EQ(entry(2, 2)[2], 0xFF);
  EXPECT_GT(shadow(3, 3), shadow(1, 1));
  BuiltHole installed = h;
  InstallHole(installed);
  const Vec3 p = WorldOf(2.5f, 2.5f, 4, 4);
  EXPECT_EQ(TerrainSurfaceDetailAt(p.x, p.y), kSurfFairway);
}

TEST_F(TerrainTest, RunMaskIsCutAt256) {
  uint8_t cells[256];
  std::memset(cells, 0x1F, sizeof cells);
  const uint8_t mask[] = {0x80 | 127, 0x80 | 127, 0x80 | 10, 0x80 | 127};
  ApplyRunMask(cells, mask, sizeof mask, kSurfSand);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(cells[i], 0x2F) << i;  // low nibble kept
  // A mask that ends early covers only what it says.
  std::memset(cells, 0x10, sizeof cells);
  const uint8_t shortMask[] = {0x00 | 3, 0x80 | 2};
  ApplyRunMask(cells, shortMask, sizeof shortMask, kSurfGreen);
  EXPECT_EQ(cells[2], 0x10);
  EXPECT_EQ(cells[3], 0x70);
  EXPECT_EQ(cells[4], 0x70);
  EXPECT_EQ(cells[5], 0x10);
}

TEST_F(TerrainTest, DamagedPatchAndMaskNumbersAnswerTheCellSurface) {
  bool all[256];
  for (bool &v : all) v = true;
  HoleBuilder b(4, 4);
  b.FillSurface(0, 0, 3, 3, kSurfRough);
  b.Patch(1, 1, kSurfSand >> 4, EncodeRunMask(all));
  b.PatchNumber(2, 1, 999);  // no such entry
  Install(b);
  const Vec3 good = WorldOf(1.5f, 1.5f, 4, 4), bad = WorldOf(2.5f, 1.5f, 4, 4);
  EXPECT_EQ(TerrainSurfaceDetailAt(good.x, good.y), kSurfSand);
  EXPECT_EQ(TerrainSurfaceDetailAt(bad.x, bad.y), kSurfRough);
  // The patch entry names a mask number past the offset table, then an
  // offset past the mask data.
  hole.patches[2] = 200;
  EXPECT_EQ(TerrainSurfaceDetailAt(good.x, good.y), kSurfRough);
  hole.patches[2] = 1;
  hole.maskOffsets[8] = 0xFF;
  hole.maskOffsets[9] = 0xFF;
  EXPECT_EQ(TerrainSurfaceDetailAt(good.x, good.y), kSurfRough);
}

TEST_F(TerrainTest, FootprintsLeadToTheirObject) {
  const int W = 6;
  HoleBuilder b(W, 6);
  b.Object(2, 2, 40);   // a tree
  b.Object(2, 3, 130);  // below it: step -W
  b.Object(3, 3, 138);  // step -W - 1
  b.Object(4, 4, 131);  // codes without a direction end the walk
  b.Object(5, 4, 135);
  b.Object(0, 0, 132);  // 132 and 136 point at each other: a loop
  b.Object(1, 0, 136);
  b.Object(5, 5, 129);  // steps off the grid
  b.Object(5, 1, 132);  // steps off the right edge, not into the next row's first cell
  b.Object(0, 2, 41);
  Install(b);
  struct Case {
    int32_t cell, want;
  } cases[] = {
      {2 * W + 2, 2 * W + 2}, {3 * W + 2, 2 * W + 2}, {3 * W + 3, 2 * W + 2}, {4 * W + 4, 4 * W + 4},
      {4 * W + 5, 4 * W + 5}, {0, -1},                {5 * W + 5, -1},        {-1, -1},
      {36, -1},               {1 * W + 5, -1},        {2 * W + 0, 2 * W + 0},
  };
  for (const Case &c : cases) EXPECT_EQ(FollowFootprintToObject(c.cell), c.want) << c.cell;
}

TEST_F(TerrainTest, GreenBoundsAndHeading) {
  HoleBuilder b(10, 10);
  Install(b);
  CellBox box{};
  EXPECT_FALSE(FindGreenBounds(box));
  EXPECT_EQ(box.x0, 10);
  EXPECT_EQ(box.z0, 10);
  EXPECT_EQ(box.x1, -1);
  EXPECT_EQ(box.z1, -1);
  b.FillSurface(3, 4, 5, 5, kSurfGreen).Surface(6, 5, kSurfFringe).Surface(4, 8, kSurfGreen);
  Install(b);
  ASSERT_TRUE(FindGreenBounds(box));
  EXPECT_EQ(box.x0, 3);
  EXPECT_EQ(box.x1, 6);
  EXPECT_EQ(box.z0, 4);
  EXPECT_EQ(box.z1, 5);  // first band only: row 8 is not reached
  // Heading from a point toward +x and toward +z.
  EXPECT_EQ(HeadingBetween({0, 0, 0}, {0, 0, 0}), -16384);
  EXPECT_EQ(HeadingBetween({0, 0, 0}, {0, 5, 0}), -16384 - 16384);
}

// Decodes an octant block into its lines of (column, row, id).
struct Entry {
  uint16_t c, r;
  uint32_t id;
  bool operator==(const Entry &o) const { return c == o.c && r == o.r && id == o.id; }
};
std::vector<std::vector<Entry>> Decode(const std::vector<uint8_t> &block, int lines) {
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(block[at] | (block[at + 1] << 8) | (block[at + 2] << 16) | (block[at + 3] << 24));
  };
  std::vector<std::vector<Entry>> out(lines);
  for (int l = 0; l < lines; ++l) {
    size_t at = u32(l * 4);
    const uint32_t n = u32(at);
    at += 4;
    for (uint32_t k = 0; k < n; ++k, at += 8)
      out[l].push_back({static_cast<uint16_t>(block[at] | (block[at + 1] << 8)),
                        static_cast<uint16_t>(block[at + 2] | (block[at + 3] << 8)), u32(at + 4)});
  }
  return out;
}

TEST_F(TerrainTest, OctantBlocksOfA3x2Grid) {
  HoleBuilder b(3, 2);
  b.Object(0, 0, 10).Object(1, 0, 11).Object(2, 0, 12).Object(0, 1, 13).Object(1, 1, 14).Object(2, 1, 15);
  const BuiltHole h = b.Build();
  using L = std::vector<Entry>;
  const auto block1 = Decode(BuildOctantBlock(1, h.cells.data(), 3, 2), 4);
  EXPECT_EQ(block1, (std::vector<L>{{{2, 0, 12}}, {{1, 0, 11}, {2, 1, 15}}, {{0, 0, 10}, {1, 1, 14}}, {{0, 1, 13}}}));
  // First line of every block, and every block lists all six objects.
  const int lineCounts[8] = {2, 4, 3, 4, 2, 4, 3, 4};
  const Entry firsts[8] = {{0, 0, 10}, {2, 0, 12}, {2, 0, 12}, {2, 1, 15}, {2, 1, 15}, {0, 1, 13}, {0, 1, 13}, {0, 0, 10}};
  for (int k = 0; k < 8; ++k) {
    const auto lines = Decode(BuildOctantBlock(k, h.cells.data(), 3, 2), lineCounts[k]);
    size_t total = 0;
    for (const L &l : lines) total += l.size();
    EXPECT_EQ(total, 6u) << "block " << k;
    ASSERT_FALSE(lines[0].empty()) << "block " << k;
    EXPECT_EQ(lines[0][0], firsts[k]) << "block " << k;
  }
}

TEST_F(TerrainTest, OctantBlocksSkipTeeAimsAndFootprints) {
  HoleBuilder b(4, 4);
  b.Object(1, 1, 84).Object(2, 2, 80).Object(3, 3, 130);
  Install(b);
  JW_MemInit();
  ASSERT_EQ(BuildCourseGrid(), 0);
  for (int k = 0; k < 8; ++k) {
    ASSERT_NE(gOctantBlocks[k], 0u);
    const uint32_t size = JW_MemGetHandleSize(gOctantBlocks[k]);
    const uint8_t *p = static_cast<const uint8_t *>(JW_MemLockHandle(gOctantBlocks[k]));
    const int lines = (k % 2 == 0) ? 4 : 7;
    const std::vector<uint8_t> block(p, p + size);
    JW_MemUnlockHandle(gOctantBlocks[k]);
    const auto decoded = Decode(block, lines);
    size_t total = 0;
    for (const auto &l : decoded) total += l.size();
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(size, static_cast<uint32_t>(lines * 8 + 8));
  }
  FreeCourseGrid();
  // A hole without objects: offsets and zero counts only.
  const std::vector<uint8_t> empty = BuildOctantBlock(0, HoleBuilder(4, 4).Build().cells.data(), 4, 4);
  EXPECT_EQ(empty.size(), 4u * 8u);
}

TEST_F(TerrainTest, ObjectCountsOfABoxMatchTheCells) {
  // Objects, tee aims and pin flags count; footprints (128 and up) do not.
  HoleBuilder b(23, 17);
  const uint8_t bytes[] = {40, 84, 80, 130, 127, 128, 1, 200};
  for (int i = 0; i < 60; ++i) b.Object((i * 7) % 23, (i * 11) % 17, bytes[i % 8]);
  Install(b);
  auto counted = [&](int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    int32_t n = 0;
    for (int32_t r = std::max(r0, 0); r <= std::min(r1, 16); ++r)
      for (int32_t c = std::max(c0, 0); c <= std::min(c1, 22); ++c) {
        const uint8_t o = CellObjectAt(c, r);
        n += o >= 1 && o <= 127;
      }
    return n;
  };
  // The block's columns that hold a counted cell, bit 0 for its first.
  auto columns = [&](int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    uint32_t bits = 0;
    for (int32_t c = c0; c <= c1; ++c)
      if (counted(c, r0, c, r1) != 0) bits |= 1u << (c - c0);
    return bits;
  };
  // Every 27 x 27 block the ball can ask about, centred on and off the grid.
  for (int32_t y = -15; y < 17 + 15; ++y)
    for (int32_t x = -15; x < 23 + 15; ++x) {
      ASSERT_EQ(ObjectCellsIn(x - 13, y - 13, x + 13, y + 13), counted(x - 13, y - 13, x + 13, y + 13)) << x << "," << y;
      ASSERT_EQ(ObjectColumnsIn(x - 13, y - 13, x + 13, y + 13), columns(x - 13, y - 13, x + 13, y + 13))
          << x << "," << y;
    }
  EXPECT_EQ(ObjectCellsIn(3, 3, 3, 3), counted(3, 3, 3, 3));
  EXPECT_EQ(ObjectCellsIn(5, 2, 4, 9), 0);  // an empty box
  EXPECT_EQ(ObjectColumnsIn(5, 2, 4, 9), 0u);
  // Columns past the 32nd from the first are not asked about.
  EXPECT_EQ(ObjectColumnsIn(-40, 0, 22, 16), columns(-40, 0, -9, 16));
  // Another hole makes the counts stale until they are built for it.
  HoleBuilder other(23, 17);
  Install(other);
  EXPECT_EQ(ObjectCellsIn(0, 0, 22, 16), 0);
  ClearTerrain();
  EXPECT_EQ(ObjectCellsIn(0, 0, 22, 16), -1);
  EXPECT_EQ(ObjectColumnsIn(0, 0, 22, 16), ~0u);  // every column to be read
  InstallHole(hole);
  ++gTerrainGeneration;
  EXPECT_EQ(ObjectCellsIn(0, 0, 22, 16), -1);
  EXPECT_EQ(ObjectColumnsIn(0, 0, 22, 16), ~0u);
  JW_MemInit();
  ASSERT_EQ(BuildCourseGrid(), 0);
  EXPECT_EQ(ObjectCellsIn(0, 0, 22, 16), 0);
  FreeCourseGrid();
}

}  // namespace

namespace {

TEST(ViewAngle, AngleFromDelta) {
  struct Case {
    float a, b;
    int32_t want;
  } cases[] = {
      {0.0f, 0.0f, 8192},     {0.0f, -1.0f, 32768},   {-1.0f, 0.0f, -16384}, {0.0f, 1.0f, 0},
      {1.0f, 0.0f, 16384},    {0.001f, 0.001f, 8192}, {5000.0f, 0.0f, 16384}, {NAN, 1.0f, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(AngleFromDelta(c.a, c.b), c.want) << c.a << "," << c.b;
  // Small vectors are scaled up by a power of two before rounding (0.003 and
  // 0.001 by 32768); large ones are only rounded.
  EXPECT_EQ(AngleFromDelta(0.003f, 0.001f), MATH_angle(98, 33));
  EXPECT_EQ(AngleFromDelta(5.0f, 2.0f), MATH_angle(5 * 4096, 2 * 4096));
  EXPECT_EQ(AngleFromDelta(3000.4f, 1000.6f), MATH_angle(3000, 1001));
}

TEST(HoleBuilderFiles, MemberBytes) {
  HoleBuilder b(3, 2);
  b.Height(1, 0, 1.5f).Object(2, 1, 45).Pin(0, 2, 1).Tee(1, 0, 0).Surface(1, 1, kSurfGreen);
  const BuiltHole h = b.Build();
  const std::vector<uint8_t> mis = h.MissionHeader();
  ASSERT_EQ(mis.size(), 92u);
  EXPECT_EQ(std::string(mis.begin(), mis.begin() + 16), "QRLZEL HOLE V1.2");
  EXPECT_EQ(mis[16], 3);
  EXPECT_EQ(mis[20], 2);
  EXPECT_EQ(mis[24], 46);  // one more than the highest object id
  EXPECT_EQ(mis[28], 5);   // pin slot 0: cell 1 x 3 + 2
  const std::vector<uint8_t> heights = h.HeightBytes();
  ASSERT_EQ(heights.size(), 24u);
  EXPECT_EQ(heights[4 + 2], 0x01);  // 1.5 in 16.16: 0x00018000
  EXPECT_EQ(heights[4 + 1], 0x80);
  const std::vector<uint8_t> cells = h.CellBytes();
  ASSERT_EQ(cells.size(), 24u);
  EXPECT_EQ(cells[4 * 4 + 2], kSurfGreen);
  EXPECT_EQ(cells[5 * 4 + 3], 45);
}

}  // namespace

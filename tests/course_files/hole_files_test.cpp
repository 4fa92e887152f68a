/*
 * Builds small holes in memory, packs their members into an archive on a scratch drive and loads
 * it back, then compares the loader's globals with what was built. SmallHole supplies the usual
 * hole, HoleMembers turns the built record into named byte blocks, and tests alter those blocks
 * before WriteHole stores them. Load returns the loader's code, may change the pin index it is
 * given and gathers the log lines. The terrain and header globals are shared state, so CellAt
 * needs a full load before it and is valid until FreeHoleData.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "course/course_grid.h"
#include "course/physics/ball_links.h"
#include "course_files/course_files_fixture.h"

namespace {

// Writes the lowest byte first whatever the host's byte order. The cast to unsigned makes -1 come
// out as four FF bytes. The caller must have four bytes from the offset on.
void PutI32(std::vector<uint8_t> &b, size_t at, int32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}

// A 24 x 20 hole: fairway, a green with three pins, a tee, a tree and a
// sub-cell patch.
HoleBuilder SmallHole() {
  HoleBuilder b(24, 20);
  // The slope differs per axis, so swapped axes show up: the point (4, 2) gives 0.2 + 0.2 = 0.4,
  // while (2, 4) would give 0.5.
  b.Heights([](float x, float z) { return 0.05f * x + 0.1f * z; });
  b.FillSurface(8, 12, 15, 17, kSurfGreen).FillSurface(10, 1, 13, 3, kSurfTee);
  b.Pin(0, 10, 14).Pin(1, 12, 15).Pin(2, 14, 16).Object(10, 14, 80).Object(12, 15, 81).Object(14, 16, 82);
  b.Tee(0, 11, 2).Tee(1, 12, 2).TeeAim(0, 12, 10).Object(3, 5, 7);
  bool half[256];
  // The first 128 of the 256 mask samples are set, so the patch covers half of its cell and cell
  // (5, 5) answers with two surface layers.
  for (int i = 0; i < 256; ++i) half[i] = i < 128;
  b.Patch(5, 5, 2, EncodeRunMask(half));
  return b;
}

// Cells lie row by row: column 12 of row 15 in a grid 24 wide is index 372. Nothing is checked
// here, so the cell must lie inside the grid.
const TerrainCell &CellAt(int32_t c, int32_t r) { return gTerrain.cells[r * gTerrain.width + c]; }

class HoleFiles : public CourseFilesTest {};

TEST_F(HoleFiles, LoadsEveryMemberAndMakesTheHoleCurrent) {
  BuiltHole h = SmallHole().Build();
  h.guid[3] = 0x5A;
  WriteHole(HoleMembers(h));
  for (bool hardware3D : {false, true}) {
    int16_t pin = 1;
    ASSERT_EQ(Load(pin, false, hardware3D), 0);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(pin, 1);
    ASSERT_EQ(gTerrain.width, 24);
    EXPECT_EQ(gTerrain.heightsAreFloat, hardware3D);
    // The terrain queries answer on the loaded hole.
    Vec3 pinPoint;
    CellToWorldPoint(pinPoint, 12, 15);
    EXPECT_EQ(TerrainSurfaceAt(pinPoint.x - 0.5f, pinPoint.y + 0.5f), kSurfGreen);
    EXPECT_NEAR(TerrainHeightAt(0.0f, 0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(TerrainHeightAt(4.0f, 2.0f), 0.4f, 1e-3f);
    uint8_t layers[3];
    EXPECT_EQ(CellSurfaceLayers(5, 5, layers), 2);  // the patch's layer is there
    EXPECT_EQ(gTerrain.patchCount, 1u);
    // Only the chosen pin stands; the other pin cells are cleared.
    EXPECT_EQ(CellAt(12, 15).object, 80);
    // This cell was built with id 80 and the chosen pin's with 81, so the loader rewrites the
    // chosen one to 80 instead of leaving what it read.
    EXPECT_EQ(CellAt(10, 14).object, 0);
    EXPECT_EQ(CellAt(14, 16).object, 0);
    EXPECT_EQ(CellAt(3, 5).object, 7);  // a tree with no image yet: left as read
    EXPECT_EQ(gHolePinCells[2], 16 * 24 + 14);
    EXPECT_EQ(gObjectIdLimit, 83);
    // The counts fit blocks of 8 cells: 24 / 8 gives 3 across, and 20 / 8 rounds down to 2 deep.
    EXPECT_EQ(gGridLevels[3].blocksWide, 3);
    EXPECT_EQ(gGridLevels[3].blocksDeep, 2);
    EXPECT_EQ(gGridLevels[3].widthSpan, 16);
    // Entry 20 is one past the last row, 20 * 24 = 480, so the table also gives the end of row 19.
    EXPECT_EQ(gGridRowStarts[20], 480);
    auto *header = static_cast<HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    EXPECT_EQ(header->pinCount, 3);
    EXPECT_EQ(header->teeAims[0], 10 * 24 + 12);
    EXPECT_EQ(header->guid[3], 0x5A);
    JW_MemUnlockHandle(gHoleHeader);
    EXPECT_EQ(BuildCourseGrid(), 0);
    // Freeing must also clear the pointers, handles and sizes, or a later query would reach
    // released memory.
    EXPECT_EQ(FreeHoleData(), 0);
    EXPECT_EQ(gTerrain.cells, nullptr);
    EXPECT_EQ(gHoleHeader, 0u);
    EXPECT_EQ(gHeightGrid, 0u);
    EXPECT_EQ(gOctantBlocks[0], 0u);
    EXPECT_EQ(gObjectIdLimit, 0);
    EXPECT_EQ(gMaskDataSize, 0u);
    EXPECT_EQ(gGridRowStarts, nullptr);
  }
}

TEST_F(HoleFiles, MissionFoundByItsExtensionAndCheckOnlyReadsNothingElse) {
  std::vector<ArchiveMember> members = HoleMembers(SmallHole().Build());
  // HoleMembers lists the mission header first. Its base name no longer matches the archive's, so
  // the loader has to find it by its extension.
  members[0].name = "HOLE7.MIS";
  WriteHole(members);
  int16_t pin = 0;
  // A check-only load takes the grid size from the header and leaves heights and cells unread, so
  // CellAt must not be used after it.
  ASSERT_EQ(Load(pin, false, false, true), 0);
  EXPECT_EQ(gGridWidth, 24);
  EXPECT_EQ(gHeightGrid, 0u);
  EXPECT_EQ(gTerrain.cells, nullptr);
  ASSERT_EQ(Load(pin), 0);
  EXPECT_NE(gTerrain.cells, nullptr);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(HoleFiles, PinsCountAndShow) {
  HoleBuilder one(16, 16);
  one.FillSurface(0, 0, 15, 15, kSurfGreen).Pin(0, 5, 5).Tee(0, 1, 1);
  WriteHole(HoleMembers(one.Build()));
  // An index at or above the pin count is replaced by the width modulo the count, here 16 % 1 = 0.
  int16_t pin = 2;
  ASSERT_EQ(Load(pin), 0);
  auto *header = static_cast<HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  EXPECT_EQ(header->pinCount, 1);
  JW_MemUnlockHandle(gHoleHeader);
  EXPECT_EQ(pin, 0);  // moved inside the one pin
  EXPECT_EQ(CellAt(5, 5).object, 80);

  WriteHole(HoleMembers(SmallHole().Build()));
  pin = 0;
  ASSERT_EQ(Load(pin, true), 0);
  // With every pin shown, the cells built with 81 and 82 also read 80.
  for (auto [c, r] : {std::pair{10, 14}, {12, 15}, {14, 16}}) EXPECT_EQ(CellAt(c, r).object, 80);
}

TEST_F(HoleFiles, OlderHeaderForms) {
  BuiltHole h = SmallHole().Build();
  // The V1.1 form: three pin slots, no identifier.
  const std::vector<uint8_t> v12 = h.MissionHeader();
  std::vector<uint8_t> v11(v12.begin(), v12.begin() + kMissionBytesV11);
  std::memcpy(v11.data(), kHoleMagicV11, 16);
  // The four-pin form has its pins at bytes 28 to 43, tees from 44 and aims from 60. With three
  // pins, the same 32 bytes of tees and aims start four bytes earlier.
  std::copy(v12.begin() + 44, v12.begin() + 76, v11.begin() + 40);  // tees and aims follow three pins
  std::vector<ArchiveMember> members = HoleMembers(h);
  members[0].data = v11;
  WriteHole(members);
  int16_t pin = 3;  // at or above the count: width mod count
  ASSERT_EQ(Load(pin), 0);
  EXPECT_EQ(pin, 24 % 3);
  EXPECT_EQ(CellAt(10, 14).object, 80);
  auto *header = static_cast<HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  EXPECT_EQ(header->tees[1], 2 * 24 + 12);
  JW_MemUnlockHandle(gHoleHeader);

  std::memcpy(members[0].data.data(), kHoleMagicV10, 16);
  WriteHole(members);
  log.lines.clear();
  EXPECT_EQ(Load(pin), 28);
  EXPECT_EQ(log.lines, std::vector<std::string>{"ERROR: Hole data needs to be reprocessed since its using old data.\n.\r\n"});
}

TEST_F(HoleFiles, DamagedFilesGiveCodesAndLinesNeverACrash) {
  const BuiltHole h = SmallHole().Build();
  // The damage functions pick members by their place in HoleMembers: 0 is the mission header, 1
  // the heights, 2 the cells, 5 the coarsest cells and 7 the patch table, so reordering that list
  // would damage other members. The heights need 24 * 20 * 4 = 1920 bytes, and the cut leaves
  // 1916. In the header, byte 16 starts the width, 20 the depth, 24 the object limit, 28 the first
  // pin and 60 the first tee aim.
  struct Case {
    const char *what;
    std::function<void(std::vector<ArchiveMember> &)> damage;
    int16_t code;
    const char *line;  // start of the one log line, or null for none
  } cases[] = {
      {"short heights", [](auto &m) { m[1].data.resize(m[1].data.size() - 4); }, 28,
       "ERROR: hole file H07.QZH holds 1916 bytes, its grid needs 1920"},
      {"long cells", [](auto &m) { m[2].data.resize(m[2].data.size() + 4); }, 28, "ERROR: hole file H07.QF1 holds"},
      {"short distant map", [](auto &m) { m[5].data.clear(); }, 28, "ERROR: hole file H07.QF8 holds 0 bytes"},
      {"ragged patch table", [](auto &m) { m[7].data.push_back(0); }, 28, "ERROR: hole file H07.QMT holds"},
      {"header width 0", [](auto &m) { PutI32(m[0].data, 16, 0); }, 28, "ERROR: hole header H07.MIS gives a grid of 0 x 20"},
      {"header depth huge", [](auto &m) { PutI32(m[0].data, 20, 1 << 20); }, 28, "ERROR: hole header H07.MIS gives a grid"},
      {"header pin outside", [](auto &m) { PutI32(m[0].data, 28, 24 * 20); }, 28,
       "ERROR: hole header H07.MIS names cell 480 outside its grid"},
      {"header tee aim negative", [](auto &m) { PutI32(m[0].data, 60, -1); }, 28, "ERROR: hole header H07.MIS names cell -1"},
      {"header object limit", [](auto &m) { PutI32(m[0].data, 24, 4000); }, 28, "ERROR: hole header H07.MIS gives the object-id"},
      {"cut header", [](auto &m) { m[0].data.resize(80); }, 28, "ERROR: hole header H07.MIS is cut short"},
      {"tiny header", [](auto &m) { m[0].data.resize(6); }, 28, nullptr},
      {"unknown header", [](auto &m) { m[0].data[15] = '9'; }, 28, nullptr},
      {"no mission header", [](auto &m) { m.erase(m.begin()); }, 7, "FILE NOT FOUND: <H07.MIS> vol: <QRL3D>"},
      {"no heights", [](auto &m) { m.erase(m.begin() + 1); }, 7, "FILE NOT FOUND: <H07.QZH>"},
      {"no mask offsets", [](auto &m) { m.pop_back(); }, 7, "FILE NOT FOUND: <H07.QM2>"},
  };
  for (const Case &c : cases) {
    // A sound hole is current when the damaged one is read over it.
    WriteHole(HoleMembers(h));
    int16_t pin = 0;
    ASSERT_EQ(Load(pin), 0);
    std::vector<ArchiveMember> members = HoleMembers(h);
    c.damage(members);
    WriteHole(members);
    log.lines.clear();
    EXPECT_EQ(Load(pin), c.code) << c.what;
    if (c.line == nullptr) {
      EXPECT_TRUE(log.lines.empty()) << c.what;
    } else {
      ASSERT_EQ(log.lines.size(), 1u) << c.what;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(log.lines[0].rfind(c.line, 0), 0u) << c.what << ": " << log.lines[0];
    }
    // No partial hole is current: a bad member leaves none, a bad mission
    // leaves the sound hole's data as it was. Nothing freed is read.
    if (gTerrain.cells != nullptr) {
      EXPECT_EQ(gTerrain.cells, JW_MemLockHandle(gTerrainCells)) << c.what;
      JW_MemUnlockHandle(gTerrainCells);
      // The case's name takes part in the check: only cases with "header" in it may keep the
      // earlier hole, since a bad header is refused before that hole is released.
      EXPECT_NE(std::string(c.what).find("header"), std::string::npos) << c.what;
    }
    TerrainHeightAt(0.0f, 0.0f);
    FreeHoleData();
  }
  // A truncated archive directory and a missing archive.
  WriteHole(HoleMembers(h));
  std::string bytes = Read(CourseDir() / "H07.HBF");
  Write(CourseDir() / "H07.HBF", bytes.substr(0, 40));
  for (const char *name : {"H07.HBF", "H08.HBF"}) {
    log.lines.clear();
    int16_t pin = 0;
    EXPECT_EQ(Load(pin, false, false, false, false, name), 7) << name;
    ASSERT_EQ(log.lines.size(), 1u) << name;
    EXPECT_EQ(log.lines[0].rfind("FILE NOT FOUND: <", 0), 0u) << log.lines[0];
  }
  int16_t pin = 0;
  EXPECT_EQ(Load(pin, false, false, false, false, "NODOT"), 7);
}

TEST_F(HoleFiles, ObjectsRegisterByKind) {
  HoleBuilder b = SmallHole();
  b.Object(2, 2, 70).Object(3, 2, 70).Object(4, 2, 112).Object(5, 2, 120).Object(6, 2, 84).Object(20, 10, 9);
  WriteHole(HoleMembers(b.Build()));
  // Objects with images: id 9 has a footprint radius of 2.
  SetHoleObjectQuery([](int id) { return id == 9 ? HoleObjectInfo{true, 2} : HoleObjectInfo{}; });
  int16_t pin = 0;
  // The object query has to be set before the load, because the footprints are stamped during it.
  ASSERT_EQ(Load(pin, false, false, false, true), 0);
  auto *header = static_cast<HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  EXPECT_EQ(header->specialCells[0], 2 * 24 + 2);
  EXPECT_EQ(header->specialCells[1], 2 * 24 + 3);  // the repeat took the first free slot
  EXPECT_EQ(header->specialCells[3], 2 * 24 + 4);
  EXPECT_EQ(header->id120Cells[0], 2 * 24 + 5);
  EXPECT_EQ(header->teeAims[1], 2 * 24 + 6);
  JW_MemUnlockHandle(gHoleHeader);
  for (int c = 2; c <= 5; ++c) EXPECT_EQ(CellAt(c, 2).object, 0) << c;  // special objects leave their cells
  EXPECT_EQ(CellAt(20, 10).object, 9);
  EXPECT_EQ(CellAt(20, 8).object, 129);  // straight above, inside the radius
  EXPECT_EQ(CellAt(18, 10).object, 132);
  // The marks add up from 128: 1 above the object, 2 below, 4 left and 8 right, so below and right
  // gives 138. The offset (2, 2) is 2.83 cells away and marked, while (3, 3) at 4.24 is not.
  EXPECT_EQ(CellAt(22, 12).object, 138);
  EXPECT_EQ(CellAt(23, 13).object, 0);  // the box's corner lies outside the circle
}

// The start asks the query whether it still answers "no image".
TEST(HoleObjectQuery, TheDefaultUntilOneIsSetAndAgainAfterNull) {
  SetHoleObjectQuery(nullptr);
  EXPECT_TRUE(HoleObjectQueryIsStandIn());
  SetHoleObjectQuery([](int) { return HoleObjectInfo{true, 1}; });
  EXPECT_FALSE(HoleObjectQueryIsStandIn());
  SetHoleObjectQuery(nullptr);
  EXPECT_TRUE(HoleObjectQueryIsStandIn());
}

TEST_F(HoleFiles, FuzzSeedIsASoundHole) {
  Write(CourseDir() / "H07.HBF", Read(std::filesystem::path(QRL_SOURCE_DIR) / "fuzz" / "corpus" / "holefiles" / "small_hole.hbf"));
  int16_t pin = 1;
  ASSERT_EQ(Load(pin, false, true), 0);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(CellAt(4, 2).object, 80);  // the second pin shows
  EXPECT_EQ(CellAt(2, 2).object, 0);
  EXPECT_EQ(gTerrain.patchCount, 1u);
}

TEST_F(HoleFiles, FootprintOfRadiusZeroIsTheFourNeighbours) {
  HoleHeader header{};
  header.width = 5;
  header.depth = 5;
  std::vector<TerrainCell> cells(25, TerrainCell{0, kSurfRough, 0});
  cells[12].object = 5;
  cells[7].object = 3;  // a taken cell keeps its byte
  // No load is needed, as the call works from the header's size and the given cells. With 2 as the
  // last argument the marks reach one cell, so the diagonals at 1.41 stay 0.
  StampObjectFootprint(&header, cells.data(), 12, 2);
  std::vector<uint8_t> objects;
  for (const TerrainCell &c : cells) objects.push_back(c.object);
  EXPECT_EQ(objects, (std::vector<uint8_t>{0, 0, 0, 0, 0,  //
                                           0, 0, 3, 0, 0,  //
                                           0, 132, 5, 136, 0, //
                                           0, 0, 130, 0, 0, //
                                           0, 0, 0, 0, 0}));
  // At the grid's corner the box is clipped.
  std::vector<TerrainCell> corner(25, TerrainCell{0, kSurfRough, 0});
  corner[0].object = 5;
  // Places above and left of cell 0 fall outside the grid and are skipped. Cell 3 is three columns
  // away and out of reach.
  StampObjectFootprint(&header, corner.data(), 0, 4);
  EXPECT_EQ(corner[1].object, 136);
  EXPECT_EQ(corner[5].object, 130);
  EXPECT_EQ(corner[6].object, 138);
  EXPECT_EQ(corner[3].object, 0);
}

}  // namespace

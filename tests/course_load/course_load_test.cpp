// Course loading: the checksum, the scorecard, sky tiles, hole layouts, the
// physics world file, the gallery, and whole loads of the sample courses the
// data tool wrote into the program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "course/course_catalogue.h"
#include "course/course_grid.h"
#include "course/course_load.h"
#include "course/gallery.h"
#include "course/overlay_shapes.h"
#include "course/physics/ball_links.h"
#include "course/physics/phys_world.h"
#include "course/terrain.h"
#include "course_load/course_load_fixture.h"
#include "courses/course_gen.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/files_fs.h"
#include "platform/registry_store.h"
#include "sys/datafolders.h"
#include "sys/util/crc32.h"
#include "sys/util/des.h"

namespace {

// The checksum starts from all ones and skips the closing inversion of the usual CRC-32, so
// results are the complement of published values: "123456789" gives 0x340BC6D9 instead of
// 0xCBF43926. A length of zero or below reads nothing and returns the starting value.
TEST(CourseChecksum, Crc32HasNoFinalInversion) {
  EXPECT_EQ(Crc32(3, "abc"), 0xCADBBE3Du);
  EXPECT_EQ(Crc32(0, "abc"), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32(-5, "abc"), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32(9, "123456789"), ~0xCBF43926u);
}

TEST(Scorecard, KeywordsRowsAndTheEndOfReading) {
  // Value k + 1 stands at index k, so a row that is shifted or cut short shows in its first or
  // last entry.
  const std::string eighteen = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18";
  // Keywords match in either case and may follow each other on one line. Ratings are stored in
  // 16.16 fixed point, so 71.5 becomes 4685824, and the digit of SKINSPURSE5 selects row 4. END,
  // an unknown word such as FROB, or a # inside a row keeps what follows from being read.
  const struct {
    std::string text;
    std::function<bool(const ScorecardRecord &)> check;
  } cases[] = {
      {"blue" + eighteen + "\nRATE 71.5\nSLOPE 128\n",
       [](const ScorecardRecord &r) { return r.rating[1] == 71.5 * 65536 && r.blueSlope == 128 && r.blue[17] == 18; }},
      {"RATE 70.25 red" + eighteen + " slope 99",
       [](const ScorecardRecord &r) { return r.rating[0] == 70.25 * 65536 && r.redSlope == 99 && r.red[0] == 1; }},
      {"PAR 4 4 3\n#comment\nHANDICAP" + eighteen,
       [](const ScorecardRecord &r) { return r.par[2] == 3 && r.handicap[0] == 0; }},
      {"PAR 4 4 # 5", [](const ScorecardRecord &r) { return r.par[1] == 4 && r.par[2] == 0; }},
      {"END PAR 5", [](const ScorecardRecord &r) { return r.par[0] == 0; }},
      {"SKINSPURSE5 900 TOURNAMENT 3 FROB PAR 5",
       [](const ScorecardRecord &r) { return r.skinsPurse[4][0] == 900 && r.tournament == 3 && r.par[0] == 0; }},
  };
  for (const auto &c : cases) {
    // Starting from a zeroed record lets a 0 in the checks mean that the field was not read.
    ScorecardRecord record{};
    ParseScorecard(c.text.data(), c.text.size(), &record);
    EXPECT_TRUE(c.check(record)) << c.text;
  }
  // The text ends where its length says, with no terminator behind it.
  const std::string text = "PAR 4 5 3 TOURNAMENT 12345";
  ScorecardRecord record{};
  // The first 24 characters end after "123", so reading past the given length would give 12345
  // instead.
  ParseScorecard(text.data(), 24, &record);
  EXPECT_EQ(record.tournament, 123);
  gHoleDirections[3] = 5;
  const std::string directions = "HOLEDIRECTION 0 1 2 3";
  ParseScorecard(directions.data(), directions.size(), &record);
  // The table is asked by hole number counted from 1, so hole 3 gets the third value, 2. A number
  // past the last hole gives 0.
  EXPECT_EQ(GetHoleTableValue(0, 3), 2);
  EXPECT_EQ(GetHoleTableValue(0, 21), 0);
}

class CourseFiles : public CourseLoadTest {
 protected:
  // Writes five upper tiles and the given number of lower ones, replacing the archive of an
  // earlier call. The names put a 0 before the number, so counts must stay in single digits.
  void WriteSky(int lower) {
    std::vector<ArchiveMember> tiles;
    ShapeImageSpec s;
    s.width = s.height = 8;
    s.pixels.assign(64, 3);
    for (int k = 1; k <= 5; ++k) tiles.push_back({"uclud0" + std::to_string(k) + ".fsh", BrushFile(s, ClutChunk(42, ObjectPalette()))});
    for (int k = 1; k <= lower; ++k) tiles.push_back({"dclud0" + std::to_string(k) + ".fsh", BrushFile(s, ClutChunk(42, ObjectPalette()))});
    std::string error;
    // The archive writer is given a path inside this folder, so the folder is made first.
    std::filesystem::create_directories(hd_ / "DATA" / "COURSES" / "GENERAL");
    ASSERT_TRUE(WriteArchiveFile(hd_ / "DATA" / "COURSES" / "GENERAL" / "clud128.viv", ArchiveForm::kFull, tiles, error));
  }
};

TEST_F(CourseFiles, SkyTilesNeedAsManyLowerTilesAsUpper) {
  JW_FileSpec general = Folder("|DATA|COURSES|GENERAL");
  WriteSky(5);
  EXPECT_EQ(LoadSkyTiles(&general, "clud", 128), 0);
  EXPECT_EQ(gSkyUpperCount, 5);
  EXPECT_EQ(gSkyLowerCount, 5);
  // The lower tiles follow the five upper ones, so index 9 is the fifth lower tile.
  EXPECT_TRUE(gSkyTiles[9].valid);
  EXPECT_EQ(gArchiveMount.archive, nullptr);
  WriteSky(3);
  EXPECT_NE(LoadSkyTiles(&general, "clud", 128), 0);
  // With five upper and three lower tiles the load fails and keeps nothing, not even the tiles
  // from the successful load before it.
  EXPECT_EQ(gSkyUpperCount + gSkyLowerCount, 0);
  EXPECT_FALSE(gSkyTiles[0].valid);
  // The name and the size form the archive's name, and there is no archive for size 64.
  EXPECT_NE(LoadSkyTiles(&general, "clud", 64), 0);
}

TEST_F(CourseFiles, LayoutSeedsChooseAmongTheHoleFiles) {
  // The choice goes by names alone, so one byte of content is enough. Three files belong to hole
  // 5: the plain one, 2 and 3. The .HNF file must not be counted.
  for (const char *name : {"H05.HBF", "h052.hbf", "H053.HBF", "H06.HBF", "H05.HNF"})
    Write(hd_ / "DATA" / "COURSES" / "TEST" / name, "x");
  JW_FileSpec folder = Folder("|DATA|COURSES|TEST");
  // The seed modulo the number of layouts picks the file: 7 % 3 = 1 is the second, 6 % 3 = 0 the
  // plain one and 8 % 3 = 2 the third. The name comes back in capitals although this file was
  // written in small letters.
  EXPECT_EQ(ChooseHoleLayout(&folder, 5, 7), "H052.HBF");
  EXPECT_EQ(ChooseHoleLayout(&folder, 5, 6), "H05.HBF");
  EXPECT_EQ(ChooseHoleLayout(&folder, 5, 8), "H053.HBF");
  EXPECT_EQ(ChooseHoleLayout(&folder, 6, 7), "H06.HBF");
  // A hole with no file still gets its plain name, so the absence comes to light only when that
  // file is opened.
  EXPECT_EQ(ChooseHoleLayout(&folder, 7, 7), "H07.HBF");
}

TEST_F(CourseFiles, PhysicsWorldFileIsReadUnderItsKeyOnly) {
  JW_FileSpec folder = Folder("|DATA|COURSES|GENERAL");
  // The physics world is a global that other tests read, so it is kept here and put back at the
  // end.
  const PhysicsWorld saved = gPhysicsWorld;
  std::string text = "TEMPERATURE 30 C\r\nEND\r\n";
  std::string wrong = text;
  // Both texts are encrypted in place and differ only in their key, so the outcome of each load
  // depends on the key alone.
  DesEncrypt(PhysWorldKey().c_str(), text.data(), text.size());
  DesEncrypt("NOTTHEKY", wrong.data(), wrong.size());
  Write(hd_ / "DATA" / "COURSES" / "GENERAL" / "phyworld.xnf", wrong);
  // The return code is not checked here. What counts is that text decrypted with another key
  // leaves the temperature as it was.
  LoadPhysWorldFile(&folder, true, &context);
  EXPECT_FLOAT_EQ(gPhysicsWorld.temperature, saved.temperature);
  Write(hd_ / "DATA" / "COURSES" / "GENERAL" / "phyworld.xnf", text);
  // Lines from the attempt with the wrong key must not count against the good load.
  log.lines.clear();
  EXPECT_EQ(LoadPhysWorldFile(&folder, true, &context), 0);
  EXPECT_FLOAT_EQ(gPhysicsWorld.temperature, 30.0f);
  EXPECT_TRUE(log.lines.empty());
  // Missing: an error only where the file is required.
  JW_FileSpec course = Folder("|DATA|COURSES|TEST");
  // The flag decides whether a missing file matters: without it the result is 0 and no line is
  // logged, with it the result is 7 and one line.
  EXPECT_EQ(LoadPhysWorldFile(&course, false, &context), 0);
  EXPECT_EQ(LoadPhysWorldFile(&course, true, &context), 7);
  EXPECT_EQ(log.lines.size(), 1u);
  gPhysicsWorld = saved;
}

// ---- the sample courses in the program folder -------------------------------------------

class SampleCourseLoads : public ::testing::Test {
 protected:
  // The order matters: the file layer's roots are reset and its remembered state dropped before
  // the data folders are set up, and the catalogue is built from those folders.
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    SetUpDataFolders();
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    JW_GetAppFolderSpec(&root_);
  }
  // Google Test runs TearDown even after a skip in SetUp, so these calls must also cope with
  // nothing having been loaded.
  void TearDown() override {
    UnloadCourse();
    FreeHoleData();
    FreeCourseCatalogue();
  }
  std::string LoadLog() {
    const char *dir = std::getenv("QRL_PROGRAM_DIR");
    return FilesFixture::Read(std::filesystem::path(dir) / "loadlog.txt");
  }
  // Nothing of a course is left.
  static void ExpectNothingLoaded() {
    // Covers the handles, the brushes, the flight tables, the archive mount and the object lookup
    // hook, since a leftover in one of them would carry over into the next course.
    EXPECT_EQ(gHoleHeader, 0);
    EXPECT_EQ(gTerrainCells, 0);
    EXPECT_EQ(gTerrainPaletteFile, 0);
    EXPECT_EQ(gScorecard, 0);
    EXPECT_FALSE(gPinFlagBrush.valid);
    EXPECT_EQ(gSkyUpperCount, 0);
    for (const HoleObject &o : gHoleObjects) EXPECT_FALSE(o.main.valid);
    for (const Brush &b : gHorizonImages) EXPECT_FALSE(b.valid);
    EXPECT_EQ(gBallAero.drag.count, 0);
    EXPECT_EQ(gArchiveMount.archive, nullptr);
    EXPECT_EQ(gObjectShapeLookup, nullptr);
  }
  JW_FileSpec root_{};
};

TEST_F(SampleCourseLoads, EveryHoleLoadsWithAnEmptyLogAndAnswersTheBall) {
  for (const SampleCourse &course : SampleCourses()) {
    const int32_t index = FindCourseByName(course.folder);
    ASSERT_NE(index, -1);
    for (int hole = 1; hole <= static_cast<int>(course.holes.size()); ++hole) {
      // The previous hole is let go before each load, so a hole cannot pass on data left by the
      // one before it.
      UnloadCourse();
      FreeHoleData();
      ASSERT_EQ(LoadCourseFiles(index, hole, false), 0) << course.folder << " " << hole << "\n" << LoadLog();
      EXPECT_EQ(LoadLog(), "") << course.folder << " " << hole;
      if (hole == kTreeRedescribedHole) {
        // The first tree let go and described again: the spare that shared
        // its image keeps it, the tree has a fresh one, and the ball reads
        // both.
        const HoleObject &tree = gHoleObjects[kSampleTreeFirst], &spare = gHoleObjects[kSpareTree];
        ASSERT_TRUE(tree.main.valid && spare.main.valid) << course.folder;
        // An alias of 0 marks a record that holds its own image. Both must have one here, and the
        // images must differ.
        EXPECT_EQ(tree.alias, 0u);
        EXPECT_EQ(spare.alias, 0u);
        EXPECT_NE(tree.main.image, spare.main.image);
        for (uint8_t id : {kSampleTreeFirst, kSpareTree}) {
          HoleObjectShape shape;
          ASSERT_TRUE(gObjectShapeLookup(id, shape)) << int(id);
          // Images are 48 wide and 96 high, so this index is the middle of the bottom row. The
          // value 255 stands for a clear pixel, and a lower one is painted.
          EXPECT_LT(shape.image.pixels8[95 * 48 + 24], 255) << int(id) << ": the trunk";
        }
      }
      // The checks below are made on the first hole of each course, while loading and the empty
      // log are checked on every hole.
      if (hole > 1) continue;
      // The ball's questions are answered on the loaded hole.
      const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
      Vec3 pin{};
      CellCenterPoint(header->pins[0], pin);
      const int32_t pinCell = header->pins[0];
      // The high four bits of a surface byte give its kind, so the low four are masked off before
      // comparing.
      EXPECT_EQ(CellSurfaceAt(pinCell % gGridWidth, pinCell / gGridWidth) & 0xF0, kSurfGreen) << course.folder;
      JW_MemUnlockHandle(gHoleHeader);
      EXPECT_TRUE(TerrainIsInside(pin.x, pin.z));
      EXPECT_TRUE(std::isfinite(TerrainHeightAt(pin.x, pin.z)));
      for (int id = kSampleTreeFirst; id < kSampleTreeFirst + kSampleTreeKinds; ++id)
        EXPECT_TRUE(gHoleObjects[id].main.valid && gHoleObjects[id].alias == 0u) << id;
      EXPECT_TRUE(gPinFlagBrush.valid && gHorizonImages[11].valid);
      EXPECT_EQ(gSkyUpperCount, course.style == 2 ? 5 : 0) << course.folder;
      EXPECT_EQ(gScorecardLoaded, 1);
      EXPECT_NE(gTreeProfiles[32][6], 0.0f);
      // The ball's object test reads the loaded records: "TREE_0", 10 yards
      // tall, its 48 x 96 image standing on its bottom row's middle.
      ASSERT_EQ(gObjectShapeLookup, &HoleObjectShapeOf);
      HoleObjectShape tree, flag, other;
      ASSERT_TRUE(gObjectShapeLookup(kSampleTreeFirst, tree));
      // Heights and ratios are 16.16 fixed point: 10 yards is 10 << 16, and the ratio 48 / 96 =
      // 0.5 is 1 << 15.
      EXPECT_EQ(tree.height16, 10 << 16);
      EXPECT_EQ(tree.ratio16, 1 << 15);
      EXPECT_EQ(tree.image.width, 48);
      EXPECT_EQ(tree.image.height, 96);
      // The base point is column 24, half of 48, in row 95, the last of 96.
      EXPECT_EQ(tree.image.originX, 24);
      EXPECT_EQ(tree.image.originY, 95);
      EXPECT_LT(tree.image.pixels8[95 * 48 + 24], 255) << "the trunk stands on the base point";
      EXPECT_EQ(tree.image.pixels8[95 * 48], 255) << "beside the trunk is clear";
      ASSERT_TRUE(gObjectShapeLookup(82, flag)) << "a pin sharing the first pin's image";
      EXPECT_EQ(flag.height16, 3 << 16);
      // Compares addresses, not contents: pin 82 has to use the pixels of pin 80 itself and not a
      // copy.
      EXPECT_EQ(flag.image.pixels8, gHoleObjects[80].main.image->data());
      // The id just past the last tree kind has no description, so the lookup must refuse it.
      EXPECT_FALSE(gObjectShapeLookup(kSampleTreeFirst + kSampleTreeKinds, other)) << "no such tree described";
    }
    UnloadCourse();
    FreeHoleData();
    ExpectNothingLoaded();
  }
}

TEST_F(SampleCourseLoads, CourseReadsItsOwnScorecardAndAtmosphere) {
  const int32_t harrow = FindCourseByName("HARROW"), saltmarsh = FindCourseByName("SALTMARSH");
  ASSERT_EQ(LoadCourseFiles(harrow, 1, false), 0);
  const auto *card = static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  // 71.5 is exact in 16.16 fixed point, so the cast loses nothing.
  EXPECT_EQ(card->rating[1], static_cast<int32_t>(71.5 * 65536));
  EXPECT_EQ(card->blueSlope, 128);
  EXPECT_GT(card->par[17], 2);
  JW_MemUnlockHandle(gScorecard);
  EXPECT_FLOAT_EQ(gPhysicsWorld.temperature, 20.0f);
  UnloadCourse();
  FreeHoleData();
  ASSERT_EQ(LoadCourseFiles(saltmarsh, 1, false), 0);
  // The first course set 20 degrees, so 14 shows that the second one's own file was read and
  // nothing stayed from before.
  EXPECT_FLOAT_EQ(gPhysicsWorld.temperature, 14.0f);
}

TEST_F(SampleCourseLoads, CourseCheckAndChecksum) {
  for (const char *name : {"HARROW", "SALTMARSH"}) {
    const int32_t index = FindCourseByName(name);
    EXPECT_EQ(CheckCourseHoles(index, true), 0) << name;
    uint32_t sum = 0;
    EXPECT_EQ(ComputeHoleChecksum(index, &sum), 0);
    EXPECT_NE(sum, 0u);
    // The sum is worked out a second time from the same files, as it must depend on their contents
    // alone.
    uint32_t again = 0;
    ComputeHoleChecksum(index, &again);
    EXPECT_EQ(sum, again);
  }
  // Starts at 1 so that the 0 checked below must have been written by the failing call.
  uint32_t sum = 1;
  EXPECT_NE(ComputeHoleChecksum(FindCourseByName("RANGE"), &sum), 0);  // the range has no 18 holes
  EXPECT_EQ(sum, 0u);
}

TEST_F(SampleCourseLoads, GalleryStandsNearTheGreenOnlyWhereTheModeWantsIt) {
  // Overrides the one question this test needs, the game mode, so the load can be steered without
  // a game running.
  struct Modes : CourseLoadLink {
    int32_t mode = 0;
    int32_t GetGameMode() override { return mode; }
  } link;
  SetCourseLoadLink(&link);
  const int32_t harrow = FindCourseByName("HARROW");
  // Counts the cells whose object id lies from 16 to 31, the range taken by the gallery. The
  // product is made in 64 bits so that a large grid cannot overflow it.
  auto galleryCells = [] {
    int count = 0;
    for (int64_t k = 0; k < int64_t(gGridWidth) * gGridDepth; ++k) {
      const uint8_t object = CellObjectByIndex(static_cast<int32_t>(k));
      count += object >= 16 && object <= 31;
    }
    return count;
  };
  int counts[2];
  for (int k = 0; k < 2; ++k) {
    link.mode = k == 0 ? 0 : 1;
    // The gallery is placed during the load, so a changed mode takes effect only after the hole is
    // let go and loaded again.
    UnloadCourse();
    FreeHoleData();
    ASSERT_EQ(LoadCourseFiles(harrow, 2, false), 0);
    counts[k] = galleryCells();
  }
  // The link is a local object, so the hook has to be cleared before the test leaves its scope.
  SetCourseLoadLink(nullptr);
  EXPECT_GT(counts[0], 0);
  EXPECT_EQ(counts[1], 0);

  // Without a green (or fringe) there is no gallery.
  auto *cells = static_cast<TerrainCell *>(JW_MemLockHandle(gTerrainCells));
  // Turns green and fringe into rough in the loaded cells and keeps the low four bits, so nothing
  // but the kind of surface changes.
  for (int64_t k = 0; k < int64_t(gGridWidth) * gGridDepth; ++k)
    if ((cells[k].surface & 0xF0) == kSurfGreen || (cells[k].surface & 0xF0) == kSurfFringe)
      cells[k].surface = static_cast<uint8_t>(kSurfRough | (cells[k].surface & 0x0F));
  JW_MemUnlockHandle(gTerrainCells);
  // The last load left no gallery cells, so any counted after this call would have been placed by
  // it.
  PlaceObjectsOnLies(0);
  EXPECT_EQ(galleryCells(), 0);
}

}  // namespace

namespace {

class Overlays : public CourseLoadTest {
 protected:
  // Shapes go first, then archives until none is mounted, as mounts can be stacked. The reserved
  // buffer belongs to a test's local vector, so its pointer and size are cleared too.
  void TearDown() override {
    FreeOverlayShapes();
    while (gArchiveMount.archive != nullptr) UnmountArchive();
    gDepthScratch = nullptr;
    gDepthScratchSize = 0;
    CourseLoadTest::TearDown();
  }
  // The interface archive the data tool writes, less the members named.
  size_t WriteUi(const std::vector<std::string> &without = {}) {
    // Leaves out members by exact name and returns the size of the written file, which the buffer
    // test uses to be exact to the byte.
    std::vector<ArchiveMember> members;
    for (ArchiveMember &m : OverlayMembers())
      if (std::find(without.begin(), without.end(), m.name) == without.end()) members.push_back(m);
    std::string error;
    std::filesystem::create_directories(hd_ / "DATA" / "UI");
    EXPECT_TRUE(WriteArchiveFile(hd_ / "DATA" / "UI" / "ui.viv", ArchiveForm::kFull, members, error)) << error;
    return std::filesystem::file_size(hd_ / "DATA" / "UI" / "ui.viv");
  }
};

TEST_F(Overlays, ArchivesUseTheReservedBufferWhenTheyFit) {
  const size_t size = WriteUi();
  JW_FileSpec ui = Folder("|DATA|UI");
  std::vector<uint8_t> reserved(size);
  gDepthScratch = reserved.data();
  gDepthScratchSize = static_cast<int32_t>(size);
  // The result tells where the archive lies: 0 for the reserved buffer, 1 for memory of its own.
  // An exact fit still counts as fitting.
  EXPECT_EQ(MountArchiveChecked("ui.viv", &ui), 0);
  EXPECT_EQ(gArchiveMount.archive, reserved.data());
  UnmountArchive();
  // One byte less is enough to turn the mount away from the reserved buffer.
  gDepthScratchSize = static_cast<int32_t>(size - 1);
  EXPECT_EQ(MountArchiveChecked("ui.viv", &ui), 1);
  EXPECT_NE(gArchiveMount.archive, reserved.data());
  UnmountArchive();
  EXPECT_EQ(boxes_, 0);
  // A missing archive also returns 0, so the code alone does not tell it from a mount in the
  // reserved buffer. The message box and the null mount do.
  EXPECT_EQ(MountArchiveChecked("none.viv", &ui), 0);
  EXPECT_EQ(boxes_, 1);
  EXPECT_EQ(gArchiveMount.archive, nullptr);
}

TEST_F(Overlays, AMissingShapeStopsTheRestWithOneReport) {
  JW_FileSpec ui = Folder("|DATA|UI");
  WriteUi();
  ASSERT_EQ(MountArchiveChecked("ui.viv", &ui), 1);
  LoadOverlayShapes(&ui);
  EXPECT_EQ(boxes_, 0);
  EXPECT_GT(gOverlayShapeFiles[2].frameCount, 0u);
  EXPECT_GT(gFlagShapeFiles[6].frameCount, 0u);
  FreeOverlayShapes();
  EXPECT_EQ(gFlagShapeFiles[6].dataHandle, 0);
  // The archive is let go before the file is written again, so the next mount reads the shorter
  // one.
  UnmountArchive();

  WriteUi({"sand.fsh"});
  ASSERT_EQ(MountArchiveChecked("ui.viv", &ui), 1);
  LoadOverlayShapes(&ui);
  // One box appears, not one for each shape that follows. The shapes loaded before the gap stay,
  // and the flag shapes, which come later, are not reached.
  EXPECT_EQ(boxes_, 1);
  EXPECT_NE(gOverlayShapeFiles[0].dataHandle, 0);
  EXPECT_EQ(gOverlayShapeFiles[2].dataHandle, 0);
  for (const ShapeFile &f : gFlagShapeFiles) EXPECT_EQ(f.dataHandle, 0);
}

// The front-end entry loads the shared fonts the data tool wrote, unless it
// is told to skip the loading.
TEST_F(Overlays, TheFrontEndEntryLoadsTheSharedFontSet) {
  const char *dir = std::getenv("QRL_PROGRAM_DIR");
  if (!dir) GTEST_SKIP() << "no program folder given";
  std::filesystem::create_directories(hd_ / "DATA");
  // Without the recursive option this copies the files directly in the folder and no subfolders.
  std::filesystem::copy(std::filesystem::path(dir) / "DATA" / "FONTS", hd_ / "DATA" / "FONTS");
  gFontsSpec = Folder("|DATA|FONTS");
  // The last argument skips the loading, so the call succeeds and leaves the handles at 0. The
  // second call shows that the same set up does load the fonts.
  EXPECT_EQ(InitOverlayShapes(0, 0, nullptr, true), 0);
  for (JW_Handle h : gFnpFontSet) EXPECT_EQ(h, 0);
  EXPECT_EQ(InitOverlayShapes(0, 0, nullptr, false), 0);
  for (JW_Handle h : gFnpFontSet) EXPECT_NE(h, 0);
  // The font set and its folder are globals that outlive the test, so both are put back here.
  FreeFontSet();
  gFontsSpec = {};
}

}  // namespace

namespace {

// A course of our own made from the sample HARROW: on the hard disk or the
// disc, with identifiers of its own.
class OwnCourse : public CourseLoadTest {
 protected:
  void SetUp() override {
    CourseLoadTest::SetUp();
    const char *dir = std::getenv("QRL_PROGRAM_DIR");
    if (!dir) GTEST_SKIP() << "no program folder given";
    program_ = std::filesystem::path(dir) / "DATA" / "COURSES";
    const auto courses = hd_ / "DATA" / "COURSES";
    std::filesystem::create_directories(courses);
    // Shared data that each course needs beside its own folder. The recursive option lets the same
    // call copy a folder or a single file.
    for (const char *part : {"GENERAL", "OBJECTS", "pinflag.fsh"})
      std::filesystem::copy(program_ / part, courses / part, std::filesystem::copy_options::recursive);
  }
  // The course, the hole and the catalogue go before the base class clears up, as it takes the
  // scratch drives down last.
  void TearDown() override {
    UnloadCourse();
    FreeHoleData();
    FreeCourseCatalogue();
    CourseLoadTest::TearDown();
  }
  // HARROW's files under another name below root; hole identifiers that
  // match HARROW's holes, or not.
  void PlaceCourse(const std::filesystem::path &root, bool matchingHoles) {
    const auto folder = root / "DATA" / "COURSES" / "OWNCOURSE";
    std::filesystem::create_directories(folder);
    std::filesystem::copy(program_ / "HARROW", folder, std::filesystem::copy_options::recursive);
    // The descriptions name the course's own folder.
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".HNF") continue;
      std::string text = Read(entry.path());
      // The searched text is 8 characters long. The loop ends because the new name does not
      // contain the text searched for.
      for (size_t at; (at = text.find("\\HARROW\\")) != std::string::npos;) text.replace(at, 8, "\\OWNCOURSE\\");
      Write(entry.path(), text);
    }
    // A disc holds the shared images too, and the course's archive.
    if (root != hd_) {
      for (const char *part : {"OBJECTS", "pinflag.fsh"})
        std::filesystem::copy(program_ / part, root / "DATA" / "COURSES" / part, std::filesystem::copy_options::recursive);
      // On a disc the descriptions are moved out of the folder into the course's archive, so a
      // load from there succeeds only if it mounts that archive.
      std::vector<ArchiveMember> members;
      for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".HNF") {
          const std::string text = Read(entry.path());
          members.push_back({entry.path().filename().string(), std::vector<uint8_t>(text.begin(), text.end())});
          std::filesystem::remove(entry.path());
        }
      std::string error;
      ASSERT_TRUE(WriteArchiveFile(folder / "OWNCOURSE.viv", ArchiveForm::kFull, members, error)) << error;
    }
    const BuiltInCourse &harrow = *FindBuiltInCourse("HARROW");
    std::string ids = "{0A0B0C0D-0000-4000-8000-00000000CAFE}";
    for (int hole = 1; hole <= kCourseHoles; ++hole)
      ids += matchingHoles ? BuiltInCourseGuidText(harrow, hole) : "{0A0B0C0D-0000-4000-8000-0000000000AA}";
    // One course identifier and 18 hole identifiers of 38 characters each make 19 * 38 = 722
    // bytes. The length is checked before the text is encrypted in place.
    ASSERT_EQ(ids.size(), kGuidDatBytes);
    DesEncrypt(CourseIdentityKey().c_str(), ids.data(), ids.size());
    Write(folder / "GUID.DAT", ids);
  }
  // Rebuilds the catalogue on each call, so it belongs after PlaceCourse, and an index from before
  // a rebuild should not be kept.
  int32_t Index() {
    EXPECT_EQ(BuildCourseCatalogue(), 0);
    return FindCourseByName("OWNCOURSE");
  }
  std::string LoadLog() { return Read(hd_ / "loadlog.txt"); }
  std::filesystem::path program_;
};

TEST_F(OwnCourse, HoleIdentifiersAreChecked) {
  PlaceCourse(hd_, true);
  const int32_t index = Index();
  ASSERT_NE(index, -1);
  EXPECT_EQ(CheckCourseHoles(index, true), 0);
  EXPECT_EQ(boxes_, 0);
  // The folder has to go first, because the copy in PlaceCourse fails on files that already exist.
  std::filesystem::remove_all(hd_ / "DATA" / "COURSES" / "OWNCOURSE");
  PlaceCourse(hd_, false);
  EXPECT_EQ(CheckCourseHoles(Index(), true), 1);
  EXPECT_EQ(boxes_, 1);
  // The flag decides whether differing identifiers matter: with it the same course gave 1 and a
  // message box, without it the result is 0.
  EXPECT_EQ(CheckCourseHoles(Index(), false), 0);
}

// The check lists the course folder once for its 18 holes and keeps that
// listing no longer: a layout added after it is one the next choice counts.
TEST_F(OwnCourse, ACheckKeepsItsFolderListingToItself) {
  PlaceCourse(hd_, true);
  const int32_t index = Index();
  ASSERT_NE(index, -1);
  ASSERT_EQ(CheckCourseHoles(index, true), 0);
  JW_FileSpec folder = gCourseFolderSpec;
  // There is one layout so far, and 1 % 1 = 0 picks the plain file.
  EXPECT_EQ(ChooseHoleLayout(&folder, 1, 1), "H01.HBF");
  Write(hd_ / "DATA" / "COURSES" / "OWNCOURSE" / "H012.HBF", "x");
  // With two layouts the same seed gives 1 % 2 = 1, the new file, and seed 2 gives 0, the plain
  // one. A listing kept from the check would still answer with the plain name here.
  EXPECT_EQ(ChooseHoleLayout(&folder, 1, 1), "H012.HBF");
  EXPECT_EQ(ChooseHoleLayout(&folder, 1, 2), "H01.HBF");
}

TEST_F(OwnCourse, ACourseOnTheDiscOnlyLoadsWithoutAPrompt) {
  InsertDisc();
  // Nothing is placed on the hard disk, so the course's own files can come only from the disc.
  PlaceCourse(disc_ / "MORVEK", true);
  const int32_t index = Index();
  ASSERT_NE(index, -1);
  ASSERT_EQ(LoadCourseFiles(index, 1, false), 0) << LoadLog() << boxes_;
  EXPECT_EQ(boxes_, 0);
  EXPECT_EQ(LoadLog(), "");
  EXPECT_NE(gTerrainCells, 0);
  EXPECT_EQ(gArchiveMount.archive, nullptr);  // the course's archive is mounted only while loading
}

TEST_F(OwnCourse, CourseDescriptionIsTheFallback) {
  PlaceCourse(hd_, true);
  const auto folder = hd_ / "DATA" / "COURSES" / "OWNCOURSE";
  std::string text = Read(folder / "H03.HNF");
  // Swaps the values 3 8 after the word for 7 2, where the 4 counts the characters of " 3 8". If
  // the sample hole no longer had that text, replace would throw and the test would fail.
  text.replace(text.find(InfWord(479) + " 3 8"), InfWord(479).size() + 4, InfWord(479) + " 7 2");
  Write(folder / "course.hnf", text);
  std::filesystem::remove(folder / "H03.HNF");
  const int32_t index = Index();
  ASSERT_EQ(LoadCourseFiles(index, 3, false), 0) << LoadLog();
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  // These are the changed values, so they can come only from course.hnf and not from the sample's
  // own description.
  EXPECT_EQ(header->texture, 7);
  EXPECT_EQ(header->shade, 2);
  JW_MemUnlockHandle(gHoleHeader);
}

TEST_F(OwnCourse, AShortHoleFileLeavesNoChecksum) {
  PlaceCourse(hd_, true);
  const int32_t index = Index();
  uint32_t sum = 0;
  EXPECT_EQ(ComputeHoleChecksum(index, &sum), 0);
  EXPECT_NE(sum, 0u);
  // The file ends exactly at the checksum's offset, so nothing is left to sum. One such hole among
  // the 18 makes the whole call fail and sets the earlier sum back to 0.
  Write(hd_ / "DATA" / "COURSES" / "OWNCOURSE" / "H17.HBF", std::string(kChecksumOffset, 'x'));
  EXPECT_NE(ComputeHoleChecksum(index, &sum), 0);
  EXPECT_EQ(sum, 0u);
}

}  // namespace

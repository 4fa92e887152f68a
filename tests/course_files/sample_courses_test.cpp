// The sample courses the data tool wrote into the program folder: listed by
// the catalogue, every hole loads cleanly, and the holes keep the rules of a
// golf hole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "course/course_catalogue.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/phys_world.h"
#include "course/terrain.h"
#include "course_files/course_files_fixture.h"
#include "courses/course_gen.h"
#include "hud/shot/shot_meter.h"
#include "physics/physics_fixture.h"
#include "platform/files_fs.h"

namespace {

class SampleCourses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    SetUpDataFolders();
  }
  void TearDown() override {
    FreeHoleData();
    FreeCourseCatalogue();
  }
};

// Each sample hole as the generator builds it, built once for the program
// (a build is most of what a case on it costs): the cases read it and
// change nothing.
const BuiltHole &BuiltSampleHole(const SampleCourse &course, int hole) {
  static std::map<std::pair<std::string, int>, BuiltHole> built;
  const auto key = std::make_pair(std::string(course.folder), hole);
  auto at = built.find(key);
  if (at == built.end()) at = built.emplace(key, BuildSampleHole(course, hole)).first;
  return at->second;
}

// Each sample course a case of its own: a course's cases share its holes'
// builds, and the courses run side by side.
class EverySampleCourse : public SampleCourses, public ::testing::WithParamInterface<size_t> {};
class SampleCourseHoles : public ::testing::TestWithParam<size_t> {};
std::string CourseFolder(const ::testing::TestParamInfo<size_t> &info) {
  return ::SampleCourses()[info.param].folder;
}
INSTANTIATE_TEST_SUITE_P(Courses, EverySampleCourse, ::testing::Range(size_t{0}, ::SampleCourses().size()),
                         CourseFolder);
INSTANTIATE_TEST_SUITE_P(Courses, SampleCourseHoles, ::testing::Range(size_t{0}, ::SampleCourses().size()),
                         CourseFolder);

// The loaded hole as the builder's record, for the shared rules check.
BuiltHole LoadedHole() {
  BuiltHole h;
  h.width = gTerrain.width;
  h.depth = gTerrain.depth;
  const size_t n = static_cast<size_t>(h.width) * h.depth;
  const auto *heights = static_cast<const int32_t *>(gTerrain.heights);
  h.heights.assign(heights, heights + n);
  h.cells.assign(gTerrain.cells, gTerrain.cells + n);
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  std::copy(header->pins, header->pins + 4, h.pins);
  std::copy(header->tees, header->tees + 4, h.tees);
  std::copy(header->teeAims, header->teeAims + 4, h.teeAims);
  std::memcpy(h.guid, header->guid, 16);
  JW_MemUnlockHandle(gHoleHeader);
  return h;
}

TEST_P(EverySampleCourse, IsListedAndEveryHoleLoadsCleanly) {
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  const SampleCourse &course = ::SampleCourses()[GetParam()];
  const int32_t index = FindCourseByName(course.folder);
  ASSERT_NE(index, -1) << course.folder;
  EXPECT_FALSE(IsCourseNotInstalled(index)) << course.folder;
  CourseRecord record{};
  ASSERT_EQ(GetCourseRecord(index, &record), 0);
  JW_FileSpec folder = gProgramFolderSpec;
  JW_AppendFolder(&folder, "|DATA|COURSES");
  JW_AppendFolder(&folder, record.folderName);
  for (int hole = 1; hole <= static_cast<int>(course.holes.size()); ++hole) {
    SCOPED_TRACE(std::string(course.folder) + " hole " + std::to_string(hole));
    CollectingLogSink log;
    CourseLoadContext context{};
    context.log = &log;
    char name[16];
    std::snprintf(name, sizeof name, "H%02d.HBF", hole);
    for (int pin = 0; pin < 4; ++pin) {
      int16_t pinIndex = static_cast<int16_t>(pin);
      ASSERT_EQ(LoadHoleFiles(&folder, name, false, false, &pinIndex, false, &context, false), 0);
      EXPECT_EQ(pinIndex, pin);
      // The chosen pin stands on the green, the terrain answers there.
      const int32_t cell = gHolePinCells[pin];
      ASSERT_GT(cell, 0);
      EXPECT_EQ(CellSurfaceAt(cell % gTerrain.width, cell / gTerrain.width), kSurfGreen);
      EXPECT_EQ(CellObjectByIndex(cell), 80);
      Vec3 p;
      CellCenterPoint(cell, p);
      EXPECT_EQ(TerrainSurfaceAt(p.x, p.y), kSurfGreen);
      EXPECT_GT(TerrainNormalAt(p.x, p.y).z, 0.99f);  // a gentle slope
    }
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    const BuiltHole loaded = LoadedHole();
    std::string problem;
    EXPECT_TRUE(CheckSampleHole(loaded, problem)) << problem;
    if (course.holes.size() == kCourseHoles) {  // the range's record carries no identifiers
      EXPECT_EQ(0, std::memcmp(loaded.guid, record.holeGuids[hole - 1], 16));
    }
    // The files are the generator's, byte for byte.
    const BuiltHole &made = BuiltSampleHole(course, hole);
    EXPECT_EQ(made.HeightBytes(), loaded.HeightBytes());
    FreeHoleData();
  }
}

// A teed-up driver on the first long sample hole, no scatter and no wind:
// the carry comes from the flight through the aerodynamic tables.
TEST_F(SampleCourses, TeedUpDriverFliesLandsRollsAndRests) {
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  const SampleCourse *pick = &::SampleCourses().front();
  for (const SampleCourse &c : ::SampleCourses())
    if (c.style != 0) {
      pick = &c;
      break;
    }
  const SampleCourse &course = *pick;
  int hole = 1;
  while (hole < static_cast<int>(course.holes.size()) && course.holes[static_cast<size_t>(hole - 1)].par < 4) ++hole;
  JW_FileSpec folder = gProgramFolderSpec;
  JW_AppendFolder(&folder, "|DATA|COURSES");
  CourseRecord record{};
  ASSERT_EQ(GetCourseRecord(FindCourseByName(course.folder), &record), 0);
  JW_AppendFolder(&folder, record.folderName);
  char name[16];
  std::snprintf(name, sizeof name, "H%02d.HBF", hole);
  CollectingLogSink log;
  CourseLoadContext context{};
  context.log = &log;
  int16_t pinIndex = 0;
  ASSERT_EQ(LoadHoleFiles(&folder, name, false, false, &pinIndex, false, &context, false), 0);

  gPhysicsWorld = PhysicsWorld();
  BuildAeroTables(gBallAero);
  gNoScatter = 1;
  gPowerMeter = PowerMeter();
  gPowerMeter.swingPower = 1.0f;
  GameLink().CurrentGolfer() = GolferShotRecord();
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  const int32_t tee = header->tees[0], aim = header->teeAims[0] > 0 ? header->teeAims[0] : header->pins[0];
  JW_MemUnlockHandle(gHoleHeader);
  Vec3 from, old;
  CellCenterPoint(tee, from);
  from.z = TerrainHeightAt(from.x, from.y);
  CellCenterPoint(aim, gAimTarget);
  BallState ball;
  ball.PlaceOnTee(old, from);
  ASSERT_EQ(ball.Launch(0, 1, 0, 0.0f, 0.0f), 1);
  ball.BeginFlight();
  ASSERT_TRUE(ball.IsInFlight());
  float carry = -1.0f;
  RunShot(ball, [&](const BallState &b) {
    if (carry < 0.0f && b.bounceCount > 0) carry = Vec3LengthXY(Vec3Subtract(b.position, from));
  });
  const float total = Vec3LengthXY(Vec3Subtract(ball.position, from));
  std::printf("%s hole %d: driver carry %.1f, rests %.1f yards from the tee on surface %d\n", course.folder, hole,
              carry, total, ball.surfaceType);
  gNoScatter = 0;
  ClearAeroTables(gBallAero);
  EXPECT_FALSE(ball.IsInFlight());
  // About 250 yards of carry over the hole's ground, then a roll.
  EXPECT_GT(carry, 225.0f);
  EXPECT_LT(carry, 275.0f);
  EXPECT_GT(total, carry);
}

class SampleCourseCopy : public CourseFilesTest {};

TEST_F(SampleCourseCopy, IdentityFileMatchesTheHoles) {
  const char *program = std::getenv("QRL_PROGRAM_DIR");
  if (!program) GTEST_SKIP() << "no program folder given";
  // A copy of a sample course under another name is no built-in course: its
  // identifiers come from its "GUID.DAT".
  const std::filesystem::path harrow = std::filesystem::path(program) / "DATA" / "COURSES" / "HARROW";
  for (const char *file : {"COURSE.DAT", "GUID.DAT"})
    Write(hd_ / "DATA" / "COURSES" / "HARROWCOPY" / file, Read(harrow / file));
  gProgramFolderSpec = JW_FileSpec{};
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  CourseRecord copy{}, original{};
  GetCourseRecord(FindCourseByName("HARROWCOPY"), &copy);
  GetCourseRecord(FindCourseByName("HARROW"), &original);
  EXPECT_STREQ(copy.folderName, "HARROWCOPY");
  EXPECT_STREQ(copy.courseName, "Harrow Glen");
  EXPECT_EQ(0, std::memcmp(copy.courseGuid, original.courseGuid, 16));
  EXPECT_EQ(0, std::memcmp(copy.holeGuids, original.holeGuids, sizeof copy.holeGuids));
  EXPECT_TRUE(IsBuiltInCourseIdentifier(copy));
  FreeCourseCatalogue();
}

TEST_P(SampleCourseHoles, PlayLikeGolf) {
  const SampleCourse &course = ::SampleCourses()[GetParam()];
  int par = 0;
  for (int hole = 1; hole <= static_cast<int>(course.holes.size()); ++hole) {
    SCOPED_TRACE(std::string(course.folder) + " hole " + std::to_string(hole));
    const BuiltHole &h = BuiltSampleHole(course, hole);
    std::string problem;
    EXPECT_TRUE(CheckSampleHole(h, problem)) << problem;
    par += course.holes[static_cast<size_t>(hole - 1)].par;
    int counts[16] = {}, trees = 0, undescribed = 0;
    for (const TerrainCell &c : h.cells) {
      ++counts[c.surface >> 4];
      // Every object is one the hole descriptions give an image: a tree,
      // a pin or a tee aim.
      const uint8_t o = c.object;
      const bool tree = o >= kSampleTreeFirst && o < kSampleTreeFirst + kSampleTreeKinds;
      trees += tree;
      undescribed += o != 0 && !tree && !(o >= 80 && o <= 86) && o != 91;
    }
    EXPECT_EQ(undescribed, 0);
    for (uint8_t s : {kSurfTee, kSurfGreen, kSurfFringe, kSurfRough, kSurfOB}) EXPECT_GT(counts[s >> 4], 0) << int(s);
    if (course.style != 0) {
      EXPECT_GT(counts[kSurfHeavyRough >> 4], 0);
      EXPECT_GT(counts[kSurfSand >> 4], 0);  // greenside bunkers
      EXPECT_GT(trees, 10);
      if (course.holes[static_cast<size_t>(hole - 1)].par > 3) {
        EXPECT_GT(counts[kSurfFairway >> 4], 0);
        EXPECT_GT(counts[kSurfCartpath >> 4], 0);
      }
    }
    // The same seed gives the same hole, built anew.
    EXPECT_EQ(h.CellBytes(), BuildSampleHole(course, hole).CellBytes());
  }
  if (course.style != 0) {
    EXPECT_EQ(par, 72) << course.folder;
  }
}

// One parkland hole keeps a pond high on a downhill hole: its water lies five yards and
// more above the hole's lowest dry ground (the amount at which the loader
// takes the hole's water to lie over lower ground), which the checker
// accepts as long as the pond's own banks hold it; water level with or above
// a bank is refused.
TEST(SampleCourseDesign, PondAboveLowerGroundIsHeldByItsBanks) {
  const SampleCourse *parkland = nullptr;
  for (const SampleCourse &c : ::SampleCourses())
    if (c.style == 1) parkland = &c;
  ASSERT_NE(parkland, nullptr);
  BuiltHole h = BuildSampleHole(*parkland, kPerchedPondHole);
  std::string problem;
  ASSERT_TRUE(CheckSampleHole(h, problem)) << problem;
  float highWater = -1e9f, lowGround = 1e9f;
  int32_t wet = -1;
  for (size_t k = 0; k < h.cells.size(); ++k) {
    const float height = float(h.heights[k]) / 65536.0f;
    if ((h.cells[k].surface & 0xF0) == kSurfWater) {
      highWater = std::max(highWater, height);
      if (wet < 0 && k % size_t(h.width) > 0) wet = int32_t(k);
    } else {
      lowGround = std::min(lowGround, height);
    }
  }
  ASSERT_GE(wet, 0);
  EXPECT_GE(highWater, lowGround + 5.0f);
  // Raise one water cell's corners to the ground beside it: no bank holds it.
  const int32_t w = h.width;
  for (int32_t corner : {wet, wet + 1, wet + w, wet + w + 1}) h.heights[size_t(corner)] += 40 << 16;
  EXPECT_FALSE(CheckSampleHole(h, problem));
  EXPECT_NE(problem.find("not below its bank"), std::string::npos) << problem;
}

}  // namespace

// The hole description: command ids, object names, the commands' effects
// and checks, object images, terrain palettes and the tree measurement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "course/physics/ball_links.h"
#include "course/physics/surface_physics.h"
#include "course/terrain.h"
#include "course_load/course_load_fixture.h"
#include "courses/course_gen.h"

namespace {

std::string L(int id, const std::string &rest = {}) { return InfWord(id) + " " + rest + "\r\n"; }

TEST(HoleInfNames, CommandIdsIgnoreCaseAndTheWriterSpellsEveryId) {
  EXPECT_EQ(InfCommandId("END"), 284);
  EXPECT_EQ(InfCommandId("end"), 284);
  EXPECT_EQ(InfCommandId("TexturePhysics"), 1192);
  for (int id : {284, 310, 330, 393, 452, 476, 478, 479, 503, 513, 518, 540, 566, 595, 615, 617, 625, 645, 689,
                 783, 789, 821, 827, 834, 835, 933, 960, 1035, 1081, 1082, 1192, 1217, 1221, 1267, 1322, 1473,
                 1575, 1676, 1707, 1746}) {
    std::string word = InfWord(id);
    EXPECT_EQ(InfCommandId(word), id) << word;
    for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(InfCommandId(word), id) << word;
  }
}

TEST(HoleInfNames, ObjectIds) {
  const struct {
    const char *word;
    int32_t id;
  } cases[] = {{"GALLERY_0", 16}, {"GALLERY_15", 31}, {"GALLERY_16", 16 == 0 ? 0 : 0}, {"TREE_0", 32},
               {"TREE_35", 67},   {"PIN_FLAG1", 80},  {"PIN_FLAG3", 82},  {"TEE_AIM_1", 83},  {"TEE_AIM_4", 86},
               {"TEE_START_1", 87}, {"TEE_START_4", 90}, {"PIN_FLAG4", 91}, {"PIN_HOLE", 92},
               {"12", 12},        {"127", 127},       {"abc", 0},         {"tree_0", 0},      {"200", -1},
               {"-1", -1},        {"128", -1}};
  for (const auto &c : cases) EXPECT_EQ(ObjectIdFromName(c.word), c.id) << c.word;
}

class HoleInf : public CourseLoadTest {
 protected:
  void SetUp() override {
    CourseLoadTest::SetUp();
    ResetHoleGlobals();
  }
};

// Commands that act on settings, each with its text, its result and its
// log lines.
TEST_F(HoleInf, CommandsAndTheirChecks) {
  const std::string sky = InfWord(330);
  std::string lowerSky = sky;
  for (char &c : lowerSky) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const struct Case {
    std::string text;
    int16_t result;
    std::vector<std::string> lines;
    std::function<bool()> check;
  } cases[] = {
      {lowerSky + " peace\r\n", 0, {}, [] { return std::strcmp(gHoleSettings.skyPreset, "peace") == 0; }},
      {L(518, "TREE_0 a.fsh"), 1,
       {"LINE: " + InfWord(518) + " TREE_0 a.fsh\t\tERROR INF command requires 3 to 4 parameters.\r\n"}, nullptr},
      {"TEXTUREPHYSICS 3 0.5 1.0 2.0 6.0 1\r\n", 0, {}, [] { return gSurfacePhysics[3].friction == 1.0f; }},
      {"TEXTUREPHYSICS 3 0.5 1.01 2.0 6.0 1\r\n", 1,
       {"LINE: TEXTUREPHYSICS 3 0.5 1.01 2.0 6.0 1\t\tERROR parameter friction with value 1.010000 out of valid "
        "range [0.000000..1.000000]\r\n"},
       [] { return gSurfacePhysics[3].friction != 1.01f; }},
      {L(617, "12 Heavy Rough 0"), 0, {},
       [] { return std::strcmp(gSurfaceNames[12], "Heavy Rough") == 0 && gHoleSpecialCode == 0; }},
      {L(617, "12 Deep_Grass 1"), 0, {},
       [] { return std::strcmp(gSurfaceNames[12], "Deep Grass") == 0 && gHoleSpecialCode == 0xC0; }},
      {L(617, "12 Deep Grass"), 1,
       {"LINE: " + InfWord(617) + " 12 Deep Grass\t\tERROR INF command requires 4 parameters.\r\n"}, nullptr},
      {L(960, "30 2 hills") + L(625, "60 1 other"), 0, {},
       [] { return std::strcmp(gHoleSettings.horizonBase, "hills") == 0 && gHoleSettings.horizonSkyTiles == 1; }},
      {L(625, "60 1 other 50") + L(960, "30 2 hills"), 0, {},
       [] {
         return std::strcmp(gHoleSettings.horizonBase, "hills") == 0 && gHoleSettings.horizonScale[0] == 100.0f;
       }},
      {L(1267, "6 thud") + L(1267, "6 error"), 0, {},
       [] { return std::strcmp(gHoleSettings.landSounds[6], "thud") == 0; }},
      {L(1575, "13 2 2"), 1,
       {"LINE " + InfWord(1575) + " 13 2 2\t\tERROR parameter horizon segment with value 13 out of valid range "
                                  "[1..12]\r\n"},
       nullptr},
      {L(834, "9") + L(1035, "13") + L(1473, "5"), 0, {},
       [] {
         return gHoleOBCode1 == 0x90 && gHoleWaterCode == 0xD0 && gWaterBehaviour == 0 &&
                std::strcmp(gSurfaceNames[13], "Water") == 0;
       }},
      {L(518, "200 TREE_0 5"), 1,
       {"LINE " + InfWord(518) + " 200 TREE_0 5\t\tERROR parameter object with value -1 out of valid range "
                                 "[0..127]\r\n"},
       nullptr},
      {L(518, "-1 TREE_0 5"), 1,
       {"LINE " + InfWord(518) + " -1 TREE_0 5\t\tERROR parameter object with value -1 out of valid range "
                                 "[0..127]\r\n"},
       nullptr},
      // A course sound the game cannot take is left out and logged; the hole loads.
      {L(476, "..\\crowd 50 30 60 -1"), 0,
       {"LINE " + InfWord(476) + " ..\\crowd 50 30 60 -1\t\tERROR the sound's name is not a plain file name\r\n"},
       nullptr},
      {L(476, "birdsong 50 0 60 -1"), 0,
       {"LINE " + InfWord(476) + " birdsong 50 0 60 -1\t\tERROR the sound's interval is below one second\r\n"},
       nullptr},
      {"FROB 1\r\n", 1, {"ERROR INF command <FROB> is unknown or no longer supported.\r\n"}, nullptr},
      {"END\r\nFROB 1\r\n", 0, {}, nullptr},
      {"REM a remark\r\n\r\n" + L(1676, "3 99 5") + L(615) + L(1081), 0, {},
       [] {
         return gHoleSettings.overlayLevels[1] == 15 && gHoleSettings.afterShot == 1 &&
                gHoleSettings.overlayOn == 0;
       }},
  };
  for (const Case &c : cases) {
    ResetHoleGlobals();
    log.lines.clear();
    EXPECT_EQ(Parse(c.text), c.result) << c.text;
    EXPECT_EQ(log.lines, c.lines) << c.text;
    if (c.check) {
      EXPECT_TRUE(c.check()) << c.text;
    }
  }
}

TEST_F(HoleInf, ADescriptionCutInTheMiddleOfALineFailsAGamesLoad) {
  // The data tool's first hole of its first course, without the lines
  // that load images. Cut in the middle of a line, the game's load stops with the load
  // log's line (the words of that line and every line behind it are lost);
  // a tolerant load leaves the cut line out. Cut just behind a line break
  // it is read to its end, as any description without END is.
  std::string whole;
  {
    const std::string text = HoleDescriptionText(SampleCourses().front(), 1);
    for (size_t at = 0, next; at < text.size(); at = next) {
      next = std::min(text.find('\n', at), text.size() - 1) + 1;
      const std::string line = text.substr(at, next - at);
      const int32_t id = InfCommandId(line.substr(0, line.find_first_of(" \t\r\n")).c_str());
      if (id != 518 && id != 595 && id != 821 && id != 933 && id != 645) whole += line;
    }
  }
  ASSERT_GT(whole.size(), 200u);
  const size_t half = whole.find('\n', whole.size() / 2);
  ASSERT_NE(half, std::string::npos);
  const std::string cutLine = "ERROR: INF description ends in the middle of its last line: the file is cut short.\r\n";
  const struct {
    size_t keep;
    int tolerant;
    int16_t result;
    bool logged;
  } cases[] = {{whole.size(), 0, 0, false}, {half - 3, 0, 1, true}, {half - 3, 1, 0, true}, {half + 1, 0, 0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keep);
    ResetHoleGlobals();
    log.lines.clear();
    context.tolerateErrors = c.tolerant;
    EXPECT_EQ(Parse(whole.substr(0, c.keep)), c.result);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), cutLine), c.logged ? 1 : 0);
  }
}

TEST_F(HoleInf, TolerantLoadsSkipBadLinesAndLongLinesAreCut) {
  context.tolerateErrors = 1;
  const std::string longLine = InfWord(330) + " " + std::string(3000, 'x') + "\r\n";
  EXPECT_EQ(Parse("FROB\r\n" + longLine + L(783, "2")), 0);
  EXPECT_EQ(gHoleSettings.blur, 2);
  EXPECT_LT(std::strlen(gHoleSettings.skyPreset), sizeof gHoleSettings.skyPreset);
}

TEST_F(HoleInf, ObjectImagesLoadShareAndMeasure) {
  const ShapeImageSpec tree = TreeImage(48, 96, 6, 0);
  Write(hd_ / "DATA" / "COURSES" / "OBJECTS" / "TREE0.FSH", Brush8(tree));
  ShapeImageSpec tall = tree;
  tall.height = 641;
  tall.pixels.assign(48 * 641, 3);
  Write(hd_ / "DATA" / "COURSES" / "OBJECTS" / "TALL.FSH", Brush8(tall));
  const std::string text = L(518, "TREE_0 DATA\\COURSES\\OBJECTS\\TREE0.FSH 10.0") + L(518, "1 TREE_0 12.0") +
                           L(518, "TREE_1 DATA\\COURSES\\OBJECTS\\TALL.FSH 10.0");
  EXPECT_EQ(Parse(text), 1);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "INF ERRORThe object 'TALL' has a height of 641.\nThe render does not allow objects taller than640.\n"
            "Shrink this object before you load this hole again.\n");
  const HoleObject &t = gHoleObjects[32];
  ASSERT_TRUE(t.main.valid);
  EXPECT_STREQ(t.name, "TREE0");
  EXPECT_FLOAT_EQ(t.ratio, 0.5f);
  EXPECT_FLOAT_EQ(t.scale, 10.0f / 96.0f);
  // Width 5 world units, anchor at the middle: 2.5 either side rounds up.
  EXPECT_EQ(t.radiusLeft, 3);
  EXPECT_EQ(t.radiusRight, 3);
  const HoleObject &alias = gHoleObjects[1];
  EXPECT_EQ(alias.alias, 32u);
  EXPECT_EQ(alias.main.image, t.main.image);
  EXPECT_FLOAT_EQ(alias.height, 12.0f);
  EXPECT_FALSE(gHoleObjects[33].main.valid);

  // The trunk is columns 22-26; the crown's narrow last row (19-29) first
  // widens it on the left to 19, then reaches the crown on the right: row 51.
  MeasureTreeImages();
  const float *p = gTreeProfiles[32];
  EXPECT_FLOAT_EQ(p[6], 52.0f / 96.0f);
  EXPECT_FLOAT_EQ(p[8], 19.0f / 48.0f);
  EXPECT_FLOAT_EQ(p[9], 26.0f / 48.0f);
  EXPECT_FLOAT_EQ(p[14], 1.0f);
}

TEST_F(HoleInf, BadObjectLinesFail) {
  Write(hd_ / "DATA" / "COURSES" / "OBJECTS" / "TREE0.FSH", Brush8(TreeImage(48, 96, 6, 0)));
  Write(hd_ / "DATA" / "SECRET.FSH", Brush8(TreeImage(48, 96, 6, 0)));
  const struct {
    std::string text;
    int16_t result;
    const char *firstLine;
  } cases[] = {
      {L(518, "TREE_0 ..\\SECRET.FSH 10"), 1, "ERROR: INF path ..\\SECRET.FSH lies outside the data folder.\r\n"},
      {L(518, "TREE_0 DATA\\..\\DATA\\SECRET.FSH 10"), 1,
       "ERROR: INF path DATA\\..\\DATA\\SECRET.FSH lies outside the data folder.\r\n"},
      {L(518, "TREE_0 \\DATA\\SECRET.FSH 10"), 1, "ERROR: INF path \\DATA\\SECRET.FSH lies outside the data folder.\r\n"},
      {L(518, "TREE_0 C:\\DATA\\SECRET.FSH 10"), 1,
       "ERROR: INF path C:\\DATA\\SECRET.FSH lies outside the data folder.\r\n"},
      {L(518, "TREE_0 DATA\\NOPE.FSH 10"), 7, nullptr},
      {L(518, "TREE_3 TREE_4 10"), 1, "ERROR: INF " },
      {L(518, "TREE_0 DATA\\COURSES\\OBJECTS\\TREE0.FSH 10") + L(518, "TREE_0 DATA\\COURSES\\OBJECTS\\TREE0.FSH 10"),
       1, "ERROR: INF "},
  };
  for (const auto &c : cases) {
    ResetHoleGlobals();
    log.lines.clear();
    EXPECT_EQ(Parse(c.text), c.result) << c.text;
    ASSERT_FALSE(log.lines.empty()) << c.text;
    if (c.firstLine) {
      EXPECT_EQ(log.lines[0].substr(0, std::strlen(c.firstLine)), c.firstLine) << c.text;
    }
  }
  // A missing image is no error when missing images are tolerated.
  ResetHoleGlobals();
  context.tolerateMissingImage = 1;
  EXPECT_EQ(Parse(L(518, "TREE_0 DATA\\NOPE.FSH 10")), 0);
}

TEST_F(HoleInf, PackingSharesImagesWithoutFollowingCycles) {
  Write(hd_ / "DATA" / "T.FSH", Brush8(TreeImage(48, 96, 6, 0)));
  context.packObjectTextures = 1;
  const std::string text = L(518, "TREE_0 DATA\\T.FSH 10") + L(518, "TREE_1 TREE_0 10") + L(518, "2 TREE_1 10") +
                           L(821, "TREE_0 TREE_1") + L(821, "TREE_1 TREE_1");
  EXPECT_EQ(Parse(text), 0) << (log.lines.empty() ? "" : log.lines[0]);
  EXPECT_EQ(gHoleObjects[33].alias, 32u);
  EXPECT_EQ(gHoleObjects[2].alias, 32u);
  EXPECT_EQ(gHoleObjects[2].main.image, gHoleObjects[32].main.image);
}

// An image shared by the alias command outlives whichever record lets it go
// first: the other keeps it (its pixels still read by the tree measurement
// and the ball), and it is freed only with the last of them.
TEST_F(HoleInf, SharedTreeImagesOutliveTheRecordThatLetsThemGo) {
  Write(hd_ / "DATA" / "COURSES" / "OBJECTS" / "TREE0.FSH", Brush8(TreeImage(48, 96, 6, 0)));
  const std::string threeLines = FilesFixture::Read(std::filesystem::path(QRL_SOURCE_DIR) / "tests" / "course_load" /
                                                    "fixtures" / "freed_tree.hnf");
  const std::string load = L(518, "TREE_0 DATA\\COURSES\\OBJECTS\\TREE0.FSH 10.0");
  const struct {
    const char *what;
    std::string text;
    int16_t result;
    int keeper;  // the record left holding the image, or -1
  } cases[] = {
      {"the owner let go", threeLines, 0, 33},
      {"the alias let go first", load + L(518, "TREE_1 TREE_0 12.0") + L(518, "TREE_1 NULL 1") + L(518, "TREE_0 NULL 1"), 0, -1},
      {"the owner loaded over", load + L(518, "TREE_1 TREE_0 12.0") + load, 1, 33},
      {"two aliases, the owner let go", load + L(518, "TREE_1 TREE_0 12.0") + L(518, "TREE_2 TREE_0 14.0") +
                                            L(518, "TREE_0 NULL 1"), 0, 33},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ResetHoleGlobals();
    EXPECT_EQ(Parse(c.text), c.result);
    MeasureTreeImages();
    EXPECT_FALSE(gHoleObjects[32].main.valid);
    HoleObjectShape shape;
    if (c.keeper < 0) {
      for (int id = 32; id < 40; ++id) EXPECT_FALSE(gHoleObjects[id].main.valid) << id;
      continue;
    }
    const HoleObject &kept = gHoleObjects[c.keeper];
    ASSERT_TRUE(kept.main.valid);
    EXPECT_EQ(kept.alias, 0u);
    EXPECT_FLOAT_EQ(kept.height, 12.0f);
    EXPECT_FLOAT_EQ(gTreeProfiles[c.keeper][8], 19.0f / 48.0f);
    ASSERT_TRUE(HoleObjectShapeOf(uint8_t(c.keeper), shape));
    EXPECT_LT(shape.image.pixels8[95 * 48 + 24], 255) << "the trunk";
    if (gHoleObjects[34].main.valid) {  // a second sharer follows the new owner
      EXPECT_EQ(gHoleObjects[34].alias, uint32_t(c.keeper));
      EXPECT_EQ(gHoleObjects[34].main.image, kept.main.image);
    }
  }
  // Overhead images shared by the fourth word are kept the same way.
  ResetHoleGlobals();
  Write(hd_ / "DATA" / "OVER.FSH", Brush8(TreeImage(16, 16, 2, 0)));
  EXPECT_EQ(Parse(L(518, "TREE_0 DATA\\COURSES\\OBJECTS\\TREE0.FSH 10.0 DATA\\OVER.FSH") +
                  L(518, "TREE_1 TREE_0 12.0 TREE_0") + L(518, "TREE_0 NULL 1 DATA\\OVER.FSH")),
            1);
  ASSERT_TRUE(gHoleObjects[33].overhead.valid);
  EXPECT_EQ(gHoleObjects[33].overheadAlias, 0u);
  ASSERT_EQ(BrushLock(&gHoleObjects[33].overhead), 0);
  EXPECT_EQ(gHoleObjects[33].overhead.image->width(), 16);
}

// Object 0 (the id of any name the description does not know) shares its
// image like any other: a record that shares it, and a record that shares
// through that one, keep the image when the first two let it go; packing
// onto object 0 moves only the records that hold object 0's image.
TEST_F(HoleInf, ObjectZerosImageIsSharedAndPackedLikeAnyOther) {
  Write(hd_ / "DATA" / "COURSES" / "OBJECTS" / "TREE0.FSH", Brush8(TreeImage(48, 96, 6, 0)));
  const std::string fixture = FilesFixture::Read(std::filesystem::path(QRL_SOURCE_DIR) / "tests" / "course_load" /
                                                 "fixtures" / "object_zero_shared.hnf");
  EXPECT_EQ(Parse(fixture), 0) << (log.lines.empty() ? "" : log.lines[0]);
  MeasureTreeImages();
  for (int id : {0, 33}) EXPECT_FALSE(gHoleObjects[id].main.valid) << id;
  const HoleObject &kept = gHoleObjects[34];
  ASSERT_TRUE(kept.main.valid);
  EXPECT_FLOAT_EQ(kept.height, 14.0f);
  EXPECT_FLOAT_EQ(gTreeProfiles[34][8], 19.0f / 48.0f);
  HoleObjectShape shape;
  ASSERT_TRUE(HoleObjectShapeOf(34, shape));
  EXPECT_LT(shape.image.pixels8[95 * 48 + 24], 255) << "the trunk";

  ResetHoleGlobals();
  Write(hd_ / "DATA" / "T.FSH", Brush8(TreeImage(48, 96, 6, 0)));
  Write(hd_ / "DATA" / "U.FSH", Brush8(TreeImage(32, 64, 4, 0)));
  context.packObjectTextures = 1;
  EXPECT_EQ(Parse(L(518, "0 DATA\\U.FSH 10") + L(518, "5 0 10") + L(518, "TREE_1 DATA\\T.FSH 10") +
                  L(821, "0 TREE_1")),
            0);
  for (int id : {0, 5, 33}) {
    ASSERT_TRUE(gHoleObjects[id].main.valid) << id;
    EXPECT_EQ(gHoleObjects[id].main.image, gHoleObjects[33].main.image) << id;
  }
  int holders = 0;
  for (const HoleObject &o : gHoleObjects) holders += o.main.valid ? 1 : 0;
  EXPECT_EQ(holders, 3);
  // Freed in any order, the one image goes once.
  ResetHoleGlobals();
  for (const HoleObject &o : gHoleObjects) EXPECT_FALSE(o.main.valid);
}

TEST_F(HoleInf, TerrainPalettesAndTextureColours) {
  Write(hd_ / "DATA" / "T" / "TERRAIN.FSH", Bytes(TerrainPaletteFile()));
  EXPECT_EQ(Parse(L(933, "DATA\\T\\TERRAIN.FSH") + L(645, "a 5 watr") + L(645, "b 6 watr2") + L(933, "DATA\\T\\X.FSH")), 1);
  ASSERT_NE(gTerrainPalettes[0], nullptr);
  EXPECT_EQ(gTerrainPalettes[3][255], 0xF81F);
  EXPECT_EQ(gTerrainPalettes[16], gTerrainPalettes[15]);
  // "watr2" shares "watr"'s image by its first four characters.
  EXPECT_EQ(gHoleSettings.slots[6].image, gHoleSettings.slots[5].image);
  // The average over the texture's indices in palette 5.
  const uint8_t *pixels = gHoleSettings.slots[5].image->data();
  uint64_t g = 0;
  for (int k = 0; k < 1024; ++k) {
    const uint32_t g6 = (gTerrainPalettes[4][pixels[k]] >> 5) & 63;
    g += (g6 << 2) | (g6 >> 4);
  }
  EXPECT_EQ((gHoleSettings.waterColour32 >> 8) & 0xFF, g / 1024);
  EXPECT_EQ(gHoleSettings.waterColour16, gHoleSettings.slots[5].colour16[4]);

  // A file without one of the sixteen palettes is refused.
  ResetHoleGlobals();
  log.lines.clear();
  std::vector<ShapeEntrySpec> entries;
  for (int p = 1; p <= 15; ++p) {
    char id[5];
    std::snprintf(id, sizeof id, "pl%02d", p);
    entries.push_back({id, ClutChunk(41, TerrainPalette(p))});
  }
  Write(hd_ / "DATA" / "T" / "SHORT.FSH", Bytes(ShapeFileBytes(entries)));
  EXPECT_EQ(Parse(L(933, "DATA\\T\\SHORT.FSH")), 1);
  EXPECT_EQ(gTerrainPaletteFile, 0);
}

}  // namespace

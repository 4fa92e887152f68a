/*
 * Checks the built-in golfer table, the search for golfers by name, the swing entries, and the
 * test of which golfers are installed. InitBuiltInGolfers fills the global GolferRoster and
 * provides the lookup that the data folder services use for a golfer's files. It runs after
 * SetUpDataFolders where files matter, because a golfer counts as installed only if his main image
 * is found. RosterStartup therefore builds a scratch disk, while the Roster fixture works on the
 * table alone.
 */
#include "game/records/golfer_roster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/wiring/pending_services.h"
#include "files/files_fixture.h"
#include "game/records/golfer_swing.h"
#include "sys/datafolders.h"

namespace {

// The start-up sequence on a scratch hard disk that holds the program's
// required folders and the main image of every golfer the data tool wrote.
class RosterStartup : public FilesFixture {
 protected:
  // The base fixture goes first, as it provides the scratch disk in hd_. File names come from
  // BuiltInGolferTable and not from GolferRoster, which is filled only later by the tests
  // themselves.
  void SetUp() override {
    FilesFixture::SetUp();
    for (const char *d : {"MENUS", "FONTS", "UI", "UI640", "UI800", "UI1280"})
      std::filesystem::create_directories(hd_ / "DATA" / d);
    const std::filesystem::path built = std::filesystem::path(QRL_TEST_PROGRAM_DIR) / "DATA" / "GOLFER";
    golfers_ = hd_ / "DATA" / "GOLFER";
    std::filesystem::create_directories(golfers_);
    const GolferRosterTable &t = BuiltInGolferTable();
    for (uint32_t g = 0; g < kRosterGolfers; ++g) {
      // Only the entry for pair 0, variant 0 is copied. That one file is enough for a golfer to
      // count as installed.
      const std::string name = SwingEntryOf(t, g, 0, 0)->fileName;
      ASSERT_TRUE(std::filesystem::exists(built / name)) << name << " was not written by the data tool";
      std::filesystem::copy_file(built / name, golfers_ / name);
    }
  }
  void TearDown() override {
    // Removes the lookup that InitBuiltInGolfers provided, so that it does not carry over into
    // later tests.
    SetDataFolderServices({});
    FilesFixture::TearDown();
  }
  std::filesystem::path golfers_;
};

TEST_F(RosterStartup, FillsTheTableAndFindsTheInstalledGolfers) {
  // Wipes what an earlier test may have left, so that every value checked below must come from
  // InitBuiltInGolfers.
  std::memset(&GolferRoster, 0, sizeof GolferRoster);
  ASSERT_EQ(SetUpDataFolders(), 0);  // the start-up's first steps
  InitBuiltInGolfers();
  EXPECT_EQ(GolferRoster.tableWord, 12u);
  EXPECT_EQ(GolferRoster.proCount, 28u);
  EXPECT_STREQ(GolferRoster.imageFolder, "data\\golfer");
  EXPECT_STREQ(GolferRoster.pipImageFolder, "data\\golfer\\pip");
  const struct {
    int golfer;
    int32_t height;
    uint32_t base, reaction;
    GolferRatings ratings;
  } rows[] = {
      {0, 123790, 1, 1, {205, {50, 45, 30}, 171, 0}},    {3, 109226, 1, 0, {205, {50, 45, 30}, 171, 0}},
      {6, 131072, 1, 1, {255, {50, 45, 30}, 171, 0}},    {15, 123790, 1, 1, {297, {71, 75, 60}, 171, 0}},
      {21, 123790, 0, 1, {273, {71, 65, 49}, 172, -2}},  {28, 132892, 0, 1, {264, {76, 53, 28}, 172, 1}},
      {29, 134712, 0, 1, {257, {66, 64, 54}, 184, 0}},   {32, 127431, 0, 1, {250, {77, 63, 51}, 174, -1}},
      {10, 121969, 1, 1, {261, {70, 62, 54}, 173, 1}},   {19, 125610, 0, 1, {268, {69, 66, 50}, 177, 0}},
      {1, 118328, 1, 0, {205, {50, 45, 30}, 171, 0}},    {4, 116508, 1, 0, {205, {50, 45, 30}, 171, 0}},
      {11, 120149, 1, 1, {271, {70, 65, 49}, 176, 0}},
  };
  for (const auto &r : rows) {
    const GolferInfo &info = GolferRoster.golferInfo[r.golfer];
    EXPECT_EQ(info.height, r.height) << r.golfer;
    EXPECT_EQ(info.baseGolfer, r.base) << r.golfer;
    EXPECT_EQ(info.reactionVariant, r.reaction) << r.golfer;
    // Compares the whole ratings structure at once, so a difference in any of its fields fails the
    // row.
    EXPECT_EQ(std::memcmp(&GolferRoster.ratings[r.golfer], &r.ratings, sizeof r.ratings), 0) << r.golfer;
  }
  for (int g = 0; g < kRosterGolfers; ++g) EXPECT_EQ(GolferRoster.golferInfo[g].installed, 1u) << g;
  for (int p = 0; p < kProGolfers; ++p) {
    // The first seven golfers are not pros. Pro entry 0 is golfer 7 and entry 27 is golfer 34,
    // which makes 7 + 28 = 35 golfers.
    EXPECT_EQ(GolferRoster.proEntries[p].golferIndex, p + 7);
    EXPECT_STREQ(GolferRoster.proEntries[p].name, GolferRoster.displayNames[p + 7]);
  }

  // Without its files a golfer is not installed.
  std::filesystem::remove(golfers_ / SwingEntryOf(BuiltInGolferTable(), 20, 0, 0)->fileName);
  // The file was removed directly on the disk, so the file layer must forget what it knew before
  // the start-up runs again.
  PLAT_FilesForgetAll();
  ASSERT_EQ(SetUpDataFolders(), 0);  // the start-up's first steps
  InitBuiltInGolfers();
  for (int g = 0; g < kRosterGolfers; ++g) EXPECT_EQ(GolferRoster.golferInfo[g].installed, g == 20 ? 0u : 1u) << g;
  // The second argument tells whether the game disc may be searched too. Here it may, but no disc
  // is inserted yet.
  EXPECT_EQ(IsGolferInstalled(20, 1), 0);
  // ... unless the game disc holds them.
  InsertDisc();
  // The content does not matter; the file only has to exist under the right name.
  Write(disc_ / "MORVEK" / "data" / "golfer" / SwingEntryOf(BuiltInGolferTable(), 20, 0, 0)->fileName, "x");
  // The disc has to be recognised before the lookup can find anything on it.
  ASSERT_EQ(GetDiscRootSpec(), 1);
  EXPECT_EQ(IsGolferInstalled(20, 1), 1);
  EXPECT_EQ(IsGolferInstalled(20, 0), 0);  // the disc is not asked
}

TEST_F(RosterStartup, HandsTheDiscLookupTheGolfersFiles) {
  ASSERT_EQ(SetUpDataFolders(), 0);  // the start-up's first steps
  InitBuiltInGolfers();
  EXPECT_EQ(GolferFolderPath(), "data\\golfer");
  GolferFiles files;
  ASSERT_TRUE(GetDataFolderServices().golferFiles(15, files));
  EXPECT_EQ(files.name, GolferRoster.displayNames[15]);
  EXPECT_TRUE(files.onDisc);
  EXPECT_EQ(files.files[0][0], SwingEntryOf(GolferRoster, 15, 0, 0)->fileName);
  EXPECT_EQ(files.files[23][1], SwingEntryOf(GolferRoster, 15, 23, 1)->fileName);
  ASSERT_TRUE(GetDataFolderServices().golferFiles(20, files));
  EXPECT_FALSE(files.onDisc);
  // Golfer 20 has no swing for pair 5, and the gap is handed on as an empty name. Golfer 15, by
  // contrast, has files up to the last pair, 23.
  EXPECT_TRUE(files.files[5][0].empty());
  EXPECT_FALSE(GetDataFolderServices().golferFiles(35, files));
  EXPECT_FALSE(GetDataFolderServices().golferFiles(-1, files));
  // The lookup finds an installed golfer through the table's names.
  EXPECT_EQ(CheckGolferFiles(15, false, nullptr), 1);
}

class Roster : public ::testing::Test {
 protected:
  void SetUp() override { InitBuiltInGolfers(); }
  void TearDown() override { SetDataFolderServices({}); }
};

// Finding every golfer at his own index also proves that no two display names are equal, since the
// search returns a single index.
TEST_F(Roster, FindsGolfersByTheirExactName) {
  for (int g = 0; g < kRosterGolfers; ++g) EXPECT_EQ(FindRosterGolferByName(GolferRoster.displayNames[g]), g);
  std::string upper = GolferRoster.displayNames[34];
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only the letter case differs from a real name, so the comparison must be case-sensitive.
  EXPECT_EQ(FindRosterGolferByName(upper.c_str()), -1);
  EXPECT_EQ(FindRosterGolferByName(""), -1);
  EXPECT_EQ(FindRosterGolferByName(nullptr), -1);
  // Only the counted golfers are searched.
  GolferRoster.proCount = 0;
  EXPECT_EQ(FindRosterGolferByName(GolferRoster.displayNames[7]), -1);
  EXPECT_EQ(FindRosterGolferByName(GolferRoster.displayNames[6]), 6);
}

TEST_F(Roster, SwingTableCoverage) {
  EXPECT_NE(RosterSwingEntry(15, 23, 2)->fileName[0], '\0');
  // A missing swing inside the table is an entry with an empty name and marker values, whereas an
  // index outside the table gives a null pointer. Callers have to tell the two apart.
  EXPECT_EQ(RosterSwingEntry(0, 5, 0)->fileName[0], '\0');
  EXPECT_EQ(RosterSwingEntry(0, 5, 0)->imageHeight, -1);
  EXPECT_EQ(RosterSwingEntry(0, 5, 0)->frameA, 0);
  EXPECT_EQ(RosterSwingEntry(0, 5, 0)->impactReach, -1.0f);
  EXPECT_EQ(RosterSwingEntry(35, 0, 0), nullptr);
  EXPECT_EQ(RosterSwingEntry(0, 24, 0), nullptr);
  EXPECT_EQ(RosterSwingEntry(0, 0, 3), nullptr);
  EXPECT_EQ(RosterSwingEntry(0xFFFFFFFFu, 0, 0), nullptr);
  EXPECT_FALSE(IsRosterGolfer(35));
  int filled = 0;
  for (uint32_t g = 0; g < kRosterGolfers; ++g)
    for (uint32_t p = 0; p < kSwingPairs; ++p) {
      const bool has = RosterSwingEntry(g, p, 0)->fileName[0] != '\0';
      // Pairs 0 to 4 exist for every golfer, pair 7 for nine more, and golfer 15 has all 24.
      const bool want = p <= 4 || g == 15 ||
                        (p == 7 && ((g >= 4 && g <= 9) || g == 12 || g == 26 || g == 27));
      EXPECT_EQ(has, want) << g << " pair " << p;
      filled += has;
      for (uint32_t v = 0; v < kSwingVariants; ++v) {
        const SwingEntry *e = RosterSwingEntry(g, p, v);
        if (!has) continue;
        EXPECT_GT(e->imageHeight, 0);
        EXPECT_EQ(e->framesPerSecond, g < 7 ? 18 : 30);
        // Variant 2 has fixed frame numbers, and its last frame, 0, lies before its impact frame,
        // so code that loops up to the last frame must allow for that.
        if (v == 2) {
          EXPECT_EQ(e->impactFrame, 1);
          EXPECT_EQ(e->lastFrame, 0);
        }
      }
    }
  // 175 + 9 + 19 = 203 pairs; the 19 are golfer 15's pairs beyond the five already counted for
  // everyone.
  EXPECT_EQ(filled, 35 * 5 + 9 + 19);  // pair 7 of nine golfers, and golfer 15 whole
  const SwingEntry *stock = RosterSwingEntry(0, 0, 0);
  EXPECT_EQ(stock->frameA, 17);
  EXPECT_EQ(stock->impactFrame, 22);
  EXPECT_EQ(stock->imageHeight, 202);
  EXPECT_EQ(stock->lastFrame, 33);
  EXPECT_EQ(stock->impactReach, 1.5f);
}

// Two consecutive ids share a pair, so the pair is the id halved and rounded down: 15 gives 7 and
// 47 gives 23. From 48 on the result would pass the last pair, and 0 is returned instead.
TEST(SwingPairs, OfAnimationIds) {
  const struct {
    uint32_t id, pair;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {15, 7}, {46, 23}, {47, 23}, {48, 0}, {1000, 0}};
  for (const auto &c : cases) EXPECT_EQ(SwingPairOf(c.id), c.pair) << c.id;
}

}  // namespace

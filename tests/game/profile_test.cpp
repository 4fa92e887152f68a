// Golfer profile files (every kind, both versions, merging saves, rename,
// delete, listing, refused names), the user picture list, and the profile
// files the data tool writes.
#include "game/flow/golfer_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontend/golfer/golfer_select_actions.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/user_bitmaps.h"
#include "platform/files_fs.h"
#include "support/fresh_memory.h"
#include "support/tagged_record.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

namespace fs = std::filesystem;

namespace {

// Points the program folder (and Players under it) at a root folder.
void UseProgramFolder(const std::string &root) {
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root, "QRL3D"}});
  PLAT_FilesForgetAll();
  JW_GetAppFolderSpec(&gProgramFolderSpec);
  gPlayersSpec = gProgramFolderSpec;
  JW_AppendFolder(&gPlayersSpec, gPlayersFolderName);
}

std::vector<uint8_t> Bytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t Stat(GolferRecord &r, int word) {
  uint8_t *block = GolferRecord::GetStatsBlock(&r);
  uint32_t v = 0;
  std::memcpy(&v, block + 4 * word, 4);
  JW_MemUnlockHandle(r.statsHandle);
  return v;
}
void SetStat(GolferRecord &r, int word, uint32_t v) {
  uint8_t *block = GolferRecord::GetStatsBlock(&r);
  std::memcpy(block + 4 * word, &v, 4);
  JW_MemUnlockHandle(r.statsHandle);
}

std::vector<std::string> Listed(uint32_t kind) {
  std::vector<std::string> names;
  EXPECT_EQ(EnumGolferProfiles([](const char *n, void *a) { static_cast<std::vector<std::string> *>(a)->push_back(n); },
                               &names, kind),
            7);
  std::sort(names.begin(), names.end());
  return names;
}

class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshHandleTables();
    root_ = fs::temp_directory_path() / ("profiles." + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Players");
    UseProgramFolder(root_.string());
    game_ = new GameModeBase;
    gCurrentGame = game_;
  }
  void TearDown() override {
    gCurrentGame = nullptr;
    delete game_;
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    fs::remove_all(root_);
  }
  fs::path File(const char *name) const { return root_ / "Players" / name; }
  size_t FileCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(root_ / "Players"), {}));
  }
  // A version-23 file under the given file name.
  void WriteOld(const char *file, const std::string &storedName) {
    std::vector<uint8_t> b(kProfileOldBytes, 0);
    b[0] = 23;
    b[4] = 9;  // golferIndex
    std::memcpy(&b[8], storedName.data(), std::min<size_t>(storedName.size(), 123));
    b[132] = 0xFF;  // clubBag
    b[136] = 4;     // club
    b[140] = 2;     // mulligans: one per nine
    b[142] = 3;     // level
    b[144] = 0x21;  // flags
    b[148] = 2;     // wind
    std::ofstream(File(file), std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
  }

  fs::path root_;
  GameModeBase *game_ = nullptr;
};

TEST_F(Profiles, AnnInThreeKindsCreatedLoadedSavedRenamedAndDeleted) {
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  for (const char *f : {"^ann.amt", "^ann.net", "^ann.qrl"}) EXPECT_TRUE(fs::exists(File(f))) << f;
  EXPECT_EQ(FileCount(), 3u);
  EXPECT_EQ(GolferFileExists("ANN"), 1);

  // The kinds: flags, level and the version word.
  const struct {
    uint32_t kind;
    uint32_t flag;
  } kinds[] = {{0, 0}, {kProfileKindNetwork, kProfileKindNetwork}, {kProfileKindTour, kProfileKindTour}};
  for (const auto &k : kinds) {
    GolfPlayer p;
    p.record.flags = kGolferRoster;
    ASSERT_EQ(LoadGolferProfile(&p, "ANN", k.kind), 0) << k.kind;
    EXPECT_STREQ(p.record.name, "Ann");
    EXPECT_EQ(p.record.golferIndex, gPreferredGolfer);
    EXPECT_EQ(p.record.flags & (kGolferRoster | kGolferSelected), kGolferSelected);
    EXPECT_EQ(p.record.flags & (kProfileKindNetwork | kProfileKindTour), k.flag);
    if (k.kind == kProfileKindTour) {
      EXPECT_EQ(p.record.level, 2);
    }
  }
  EXPECT_EQ(Bytes(File("^ann.qrl"))[0], 32);

  // A save writes the settings and the statistics into the kind's file,
  // and the play options into every kind: a game of one kind and the
  // golfer editor (another kind) never tell two stories.
  GolfPlayer p;
  ASSERT_EQ(LoadGolferProfile(&p, "Ann", kProfileKindNetwork), 0);
  p.record.handicap = 7;
  std::strcpy(p.record.pictureFile, "ann.bmp");
  SetStat(p.record, 19, 3);
  ASSERT_EQ(SaveGolferProfile(&p), 0);
  GolfPlayer back;
  ASSERT_EQ(LoadGolferProfile(&back, "Ann", kProfileKindNetwork), 0);
  EXPECT_EQ(back.record.handicap, 7u);
  EXPECT_STREQ(back.record.pictureFile, "ann.bmp");
  EXPECT_EQ(Stat(back.record, 19), 3u);
  for (uint32_t other : {0u, kProfileKindTour}) {
    GolfPlayer same;
    ASSERT_EQ(LoadGolferProfile(&same, "Ann", other), 0);
    EXPECT_EQ(same.record.handicap, 7u) << other;
    EXPECT_EQ(Stat(same.record, 19), 0u) << other;  // the statistics stay the kind's own
    EXPECT_EQ(same.record.flags & (kProfileKindNetwork | kProfileKindTour), other);
  }
  // A kind made afresh later takes nothing of its defaults into the others.
  fs::remove(File("^ann.qrl"));
  ASSERT_EQ(CreateDefaultGolferProfiles("Ann"), 0);
  GolfPlayer local;
  ASSERT_EQ(LoadGolferProfile(&local, "Ann", 0), 0);
  EXPECT_EQ(local.record.handicap, 7u);

  // Rename carries every kind's settings; the old files go.
  ASSERT_EQ(RenameGolferProfile("Ann", "Bea"), 0);
  EXPECT_EQ(GolferFileExists("Ann"), 0);
  GolfPlayer moved;
  ASSERT_EQ(LoadGolferProfile(&moved, "Bea", kProfileKindNetwork), 0);
  EXPECT_STREQ(moved.record.name, "Bea");
  EXPECT_EQ(moved.record.handicap, 7u);
  EXPECT_EQ(Stat(moved.record, 19), 3u);

  ASSERT_EQ(DeleteGolferProfiles("Bea"), 0);
  EXPECT_EQ(FileCount(), 0u);
  EXPECT_EQ(DeleteGolferProfiles("Bea"), 7);
}

// The defaults make only the kinds that are missing and keep what exists.
TEST_F(Profiles, TheNetworkGolferIsFoundByNameWithItsValue) {
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  GolfPlayer p;
  ASSERT_EQ(LoadGolferProfile(&p, "Ann", kProfileKindNetwork), 0);
  p.record.handicap = 7;
  ASSERT_EQ(SaveGolferProfile(&p), 0);
  gNetGolferValue = 0;
  EXPECT_EQ(FindGolferFileByName("aNN"), 1);
  EXPECT_EQ(gNetGolferValue, 7u);
  // The network threads' look gives the value to its caller alone.
  gNetGolferValue = 0;
  uint32_t value = 0;
  EXPECT_EQ(FindNetGolferValue("Ann", &value), 1);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(gNetGolferValue, 0u);
  // Only a network profile counts, and only a name a profile may have.
  gNetGolferValue = 5;
  EXPECT_EQ(FindGolferFileByName("Bo"), 0);
  EXPECT_EQ(FindGolferFileByName("../Ann"), 0);
  ASSERT_EQ(DeleteGolferProfileFile("Ann", kProfileKindNetwork), 0);
  EXPECT_EQ(GolferFileExists("Ann"), 1);
  EXPECT_EQ(FindGolferFileByName("Ann"), 0);
  EXPECT_EQ(gNetGolferValue, 5u);
}

TEST_F(Profiles, DefaultProfilesFillOnlyTheMissingKinds) {
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  fs::remove(File("^ann.net"));
  GolfPlayer ann;
  ASSERT_EQ(LoadGolferProfile(&ann, "Ann", 0), 0);
  ann.record.handicap = 7;
  ASSERT_EQ(SaveGolferProfile(&ann), 0);
  const auto local = Bytes(File("^ann.amt"));
  EXPECT_EQ(CreateDefaultGolferProfiles("Ann"), 0);
  EXPECT_TRUE(fs::exists(File("^ann.net")));
  EXPECT_EQ(Bytes(File("^ann.amt")), local);
  EXPECT_EQ(CreateDefaultGolferProfiles("Ann"), 0);  // all there: nothing to do
  EXPECT_EQ(FileCount(), 3u);
  EXPECT_EQ(CreateDefaultGolferProfiles("Bo"), 0);
  EXPECT_EQ(FileCount(), 6u);
  EXPECT_NE(CreateDefaultGolferProfiles("../x"), 0);
  EXPECT_EQ(FileCount(), 6u);
}

TEST_F(Profiles, EditedSettingsReachEveryKindWhichKeepsItsOwnStatisticsAndClubs) {
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  const uint32_t kinds[3] = {0, kProfileKindNetwork, kProfileKindTour};
  for (int k = 0; k < 3; ++k) {  // each file something of its own
    GolfPlayer p;
    ASSERT_EQ(LoadGolferProfile(&p, "Ann", kinds[k]), 0);
    SetStat(p.record, 3, 100 + k);
    p.record.clubBag = 0x100001u + k;
    p.record.SetClubDistance(0, 90 - k);
    ASSERT_EQ(SaveGolferProfile(&p), 0);
  }
  GolfPlayer edited;
  ASSERT_EQ(LoadGolferProfile(&edited, "Ann", 0), 0);
  std::snprintf(edited.record.name, sizeof edited.record.name, "ANN");  // the letter case changed only
  std::snprintf(edited.record.pictureFile, sizeof edited.record.pictureFile, "ANN.bmp");
  edited.record.SetLevel(4);
  edited.record.golferIndex = 20;
  edited.record.caddie = 3;
  edited.record.shaft = 0;
  edited.record.tee = 2;
  edited.record.powerGuide = 0;
  edited.record.targetingArc = 2;
  edited.record.clubCaddie = 0;
  edited.record.greenReader = 0;
  edited.record.courseManagement = 1;
  edited.record.handicap = 11;
  edited.record.swingType = kSwingProTouch;
  edited.record.SetMulliganMode(kMulligansPerNine);
  edited.record.flags = (edited.record.flags & ~(kGolferLevelBits | kGolferTeamUS)) | kGolferRiskMeter |
                        kGolferPuttingArrow | kGolferTeamIntl | kProfileKindNetwork;
  ASSERT_EQ(CopyGolferProfile(&edited), 0);
  EXPECT_EQ(FileCount(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(kinds[k]);
    GolfPlayer p;
    ASSERT_EQ(LoadGolferProfile(&p, "Ann", kinds[k]), 0);
    const GolferRecord &r = p.record;
    EXPECT_STREQ(r.name, "ANN");
    EXPECT_STREQ(r.pictureFile, "ANN.bmp");
    EXPECT_EQ(r.level, 4);
    EXPECT_EQ(r.golferIndex, 20u);
    EXPECT_EQ(r.caddie, 3);
    EXPECT_EQ(r.shaft, 0);
    EXPECT_EQ(r.tee, 2);
    EXPECT_EQ(r.powerGuide, 0);
    EXPECT_EQ(r.targetingArc, 2);
    EXPECT_EQ(r.clubCaddie, 0u);
    EXPECT_EQ(r.greenReader, 0u);
    EXPECT_EQ(r.courseManagement, 1u);
    EXPECT_EQ(r.handicap, 11u);
    EXPECT_EQ(r.swingType, kSwingProTouch);
    EXPECT_EQ(r.GetMulliganMode(), kMulligansPerNine);
    EXPECT_EQ(r.flags & (kGolferLevelBits | kGolferTeamUS | kGolferTeamIntl),
              uint32_t{kGolferRiskMeter | kGolferPuttingArrow | kGolferTeamIntl});
    EXPECT_EQ(r.flags & (kProfileKindNetwork | kProfileKindTour), kinds[k]);
    GolferRecord &own = p.record;
    EXPECT_EQ(Stat(own, 3), 100u + k);
    EXPECT_EQ(r.clubBag, 0x100001u + k);
    EXPECT_EQ(r.GetClubDistance(0), 90u - k);
  }
  // A golfer without files has nothing to copy into.
  std::snprintf(edited.record.name, sizeof edited.record.name, "Nobody");
  EXPECT_NE(CopyGolferProfile(&edited), 0);
  EXPECT_EQ(FileCount(), 3u);
}

TEST_F(Profiles, CreatingTwiceAndRenamingOntoAnExistingNameMakeAndLoseNothing) {
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  ASSERT_EQ(CreateGolferProfiles("Cy"), 0);
  fs::remove(File("^ann.net"));
  EXPECT_NE(CreateGolferProfiles("Ann"), 0);  // fails on the local file
  EXPECT_FALSE(fs::exists(File("^ann.net")));
  ASSERT_EQ(CreateGolferProfile("Ann", kProfileKindNetwork), 0);

  const auto before = Bytes(File("^cy.amt"));
  EXPECT_NE(RenameGolferProfile("Ann", "CY"), 0);
  EXPECT_EQ(FileCount(), 6u);
  EXPECT_EQ(Bytes(File("^cy.amt")), before);
  // A new name whose network file alone exists: the new local file made on
  // the way is taken back, the old golfer stays whole.
  ASSERT_EQ(CreateGolferProfile("Dee", kProfileKindNetwork), 0);
  EXPECT_NE(RenameGolferProfile("Ann", "Dee"), 0);
  EXPECT_FALSE(fs::exists(File("^dee.amt")));
  EXPECT_EQ(GolferFileExists("Ann"), 1);
  for (const char *f : {"^ann.amt", "^ann.net", "^ann.qrl"}) EXPECT_TRUE(fs::exists(File(f))) << f;
}

TEST_F(Profiles, SavesNeverCreateAndRosterGolfersAreNotWritten) {
  GolfPlayer roster;
  std::strcpy(roster.record.name, "Ann");
  roster.record.flags = kGolferRoster;
  EXPECT_EQ(SaveGolferProfile(&roster), 0);
  EXPECT_EQ(FileCount(), 0u);

  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  GolfPlayer p;
  ASSERT_EQ(LoadGolferProfile(&p, "Ann", 0), 0);
  fs::remove(File("^ann.amt"));
  EXPECT_EQ(SaveGolferProfile(&p), 7);
  EXPECT_FALSE(fs::exists(File("^ann.amt")));

  // A delete goes on past a missing kind.
  EXPECT_EQ(DeleteGolferProfiles("Ann"), 0);
  EXPECT_EQ(FileCount(), 0u);
}

TEST_F(Profiles, OldVersionIsReadAndSavedAsTheCurrentOne) {
  // The stored name is 100 characters; its first 15 name the file.
  WriteOld("^patpatpatpatpat.amt", "PatPatPatPatPat" + std::string(85, 'x'));
  GolfPlayer p;
  ASSERT_EQ(LoadGolferProfile(&p, "PATPATPATPATPAT", 0), 0);
  EXPECT_STREQ(p.record.name, "PatPatPatPatPat");
  EXPECT_EQ(p.record.golferIndex, 9u);
  EXPECT_EQ(p.record.club, 4);
  EXPECT_EQ(p.record.level, 3);
  EXPECT_EQ(p.record.windSetting, 2);
  EXPECT_EQ(p.record.GetMulliganMode(), kMulligansPerNine);
  EXPECT_EQ(p.record.handicap, 0u);
  EXPECT_EQ(p.record.swingType, kSwingThreeClick);
  EXPECT_EQ(p.record.clubCaddie, 1u);
  ASSERT_EQ(SaveGolferProfile(&p), 0);
  const auto bytes = Bytes(File("^patpatpatpatpat.amt"));
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 32);
  GolfPlayer back;
  ASSERT_EQ(LoadGolferProfile(&back, "PatPatPatPatPat", 0), 0);
  EXPECT_EQ(back.record.golferIndex, 9u);
  EXPECT_EQ(back.record.level, 3);

  // Unknown versions load nothing.
  std::ofstream(File("^odd.amt"), std::ios::binary).write("\x21\0\0\0", 4);
  GolfPlayer odd;
  std::strcpy(odd.record.name, "Keep");
  EXPECT_EQ(LoadGolferProfile(&odd, "odd", 0), 1);
  EXPECT_STREQ(odd.record.name, "Keep");
}

TEST_F(Profiles, ACutProfileIsReadAsFarAsItGoesButOneWithoutItsRecordLoadsNothing) {
  // The data tool's Ann cut short: after her name and statistics the rest of
  // her record keeps its reset values; with only the version word left there
  // is no record at all, and the load fails leaving the player as it was.
  const std::vector<uint8_t> whole = Bytes(fs::path(QRL_TEST_PROGRAM_DIR) / "Players" / "^ann.amt");
  ASSERT_GT(whole.size(), 1000u);
  const struct {
    size_t keep;
    int16_t result;
    const char *name;
  } cases[] = {{4, 1, "Keep"}, {6, 1, "Keep"}, {1000, 0, "Ann"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keep);
    std::ofstream(File("^ann.amt"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(whole.data()), static_cast<std::streamsize>(c.keep));
    PLAT_FilesForgetAll();
    GolfPlayer p;
    std::strcpy(p.record.name, "Keep");
    p.record.handicap = 7;
    EXPECT_EQ(LoadGolferProfile(&p, "Ann", 0), c.result);
    EXPECT_STREQ(p.record.name, c.name);
    EXPECT_EQ(p.record.handicap, c.result == 0 ? 0u : 7u);  // past the cut: its reset value
    EXPECT_EQ(Bytes(File("^ann.amt")).size(), c.keep);      // the load writes nothing
  }
}

// A damaged profile keeps its golfer: settings out of their ranges come back
// into them, the name, statistics and clubs stay, and the file is not
// touched by the load.
TEST_F(Profiles, SettingsOutOfRangeComeBackIntoRange) {
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  {
    GolfPlayer p;
    ASSERT_EQ(LoadGolferProfile(&p, "Ann", 0), 0);
    SetStat(p.record, 3, 77);
    p.record.clubBag = 0x1FFF;
    // Club distances: the club screen's lowest step and its highest stay,
    // one it never writes (once 2,550 %, thrown into a shot's carry) or one
    // below its lowest comes back to the full distance.
    p.record.SetClubDistance(2, 9);
    p.record.SetClubDistance(3, 2550);
    p.record.SetClubDistance(4, 8);
    p.record.SetClubDistance(5, 100);
    ASSERT_EQ(SaveGolferProfile(&p), 0);
  }
  auto bytes = Bytes(File("^ann.amt"));
  using testsupport::PutWord;
  using testsupport::TaggedFieldAt;
  const struct {
    uint16_t tag;
    uint32_t value;
    size_t width;
  } damage[] = {{0, 1039, 4}, {15, 33, 1}, {32, 16777228, 4}, {25, 9, 1}, {20, 7, 1}, {24, 0x47, 1},
                 {28, 0x7B549B00, 4}};
  for (const auto &d : damage) {
    const size_t at = TaggedFieldAt(bytes, 4, d.tag);
    ASSERT_NE(at, 0u) << d.tag;
    PutWord(bytes, at, d.value, d.width);
  }
  std::ofstream(File("^ann.amt"), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  PLAT_FilesForgetAll();
  GolfPlayer p;
  ASSERT_EQ(LoadGolferProfile(&p, "Ann", 0), 0);
  const GolferRecord &r = p.record;
  EXPECT_EQ(r.golferIndex, gPreferredGolfer);
  EXPECT_EQ(r.level, kMostLevel);
  EXPECT_EQ(r.handicap, kMostHandicap);
  EXPECT_EQ(r.tee, kMostTee);
  EXPECT_EQ(r.shaft, kMostShaft);
  EXPECT_EQ(r.GetMulliganMode(), kMulligansNone);
  EXPECT_EQ(r.turnViewB, 0.0f);  // once 1.1e36, and the eye thrown off the course
  EXPECT_EQ(r.GetClubDistance(2), 9u);
  EXPECT_EQ(r.GetClubDistance(3), 100u);
  EXPECT_EQ(r.GetClubDistance(4), 100u);
  EXPECT_EQ(r.GetClubDistance(5), 100u);
  EXPECT_TRUE(r.SettingsInRange());
  EXPECT_STREQ(r.name, "Ann");
  EXPECT_EQ(r.clubBag, 0x1FFFu);
  EXPECT_EQ(Stat(p.record, 3), 77u);
  EXPECT_EQ(Bytes(File("^ann.amt")), bytes);
  EXPECT_EQ(Listed(0), (std::vector<std::string>{"Ann"}));

  // The old layout likewise.
  WriteOld("^pat.amt", "Pat");
  auto old = Bytes(File("^pat.amt"));
  old[4] = 200;  // golferIndex
  old[142] = 33;  // level
  old[162] = 0xC0, old[163] = 0x7F;  // turnViewB, not a number
  std::ofstream(File("^pat.amt"), std::ios::binary).write(reinterpret_cast<const char *>(old.data()), old.size());
  PLAT_FilesForgetAll();
  GolfPlayer pat;
  ASSERT_EQ(LoadGolferProfile(&pat, "Pat", 0), 0);
  EXPECT_EQ(pat.record.golferIndex, gPreferredGolfer);
  EXPECT_EQ(pat.record.level, kMostLevel);
  EXPECT_EQ(pat.record.turnViewB, 0.0f);
}

TEST_F(Profiles, ResumedGameMovesOnlyTheStatisticsAndTheNames) {
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  GolfPlayer p;
  ASSERT_EQ(LoadGolferProfile(&p, "Ann", 0), 0);
  SetStat(p.record, 5, 11);
  p.record.handicap = 9;
  ASSERT_EQ(SaveGolferProfile(&p), 0);

  game_->resumedGame = 1;
  GolfPlayer q;
  std::strcpy(q.record.name, "Ann");
  q.record.handicap = 3;
  q.record.flags = kGolferRoster | kGolferInUse;
  ASSERT_EQ(LoadGolferProfile(&q, "Ann", 0), 0);
  EXPECT_EQ(q.record.handicap, 3u);
  EXPECT_EQ(q.record.flags, kGolferInUse);
  EXPECT_EQ(Stat(q.record, 5), 11u);

  q.record.handicap = 1;
  std::strcpy(q.record.pictureFile, "q.bmp");
  SetStat(q.record, 5, 12);
  ASSERT_EQ(SaveGolferProfile(&q), 0);
  game_->resumedGame = 0;
  GolfPlayer back;
  ASSERT_EQ(LoadGolferProfile(&back, "Ann", 0), 0);
  EXPECT_EQ(back.record.handicap, 9u);
  EXPECT_STREQ(back.record.pictureFile, "q.bmp");
  EXPECT_EQ(Stat(back.record, 5), 12u);
}

TEST_F(Profiles, ListingGivesStoredNamesOfOneKind) {
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  ASSERT_EQ(CreateGolferProfile("Zed", kProfileKindNetwork), 0);
  std::ofstream(File("notes.txt")) << "x";
  fs::create_directories(root_ / "Players" / "^sub.amt");
  // A file renamed by hand: the stored name is listed, case kept.
  fs::copy_file(File("^ann.amt"), File("^ANNIE.AMT"));
  EXPECT_EQ(Listed(0), (std::vector<std::string>{"Ann", "Ann"}));
  EXPECT_EQ(Listed(kProfileKindNetwork), (std::vector<std::string>{"Ann", "Zed"}));
  char display[16] = "x";
  ProfileNameFromFile("^ann.net", display, sizeof display, 0);
  EXPECT_STREQ(display, "");
}

TEST_F(Profiles, UnsafeNamesAreRefusedBeforeAnyFileIsTouched) {
  std::ofstream(root_ / "^x.amt") << "outside";
  for (const char *name : {"", ".hidden", "..", "a/b", "a\\b", "a|b", "c:x", "../^x", "sixteen-letters!",
                           "tab\tname", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(name ? name : "null");
    GolfPlayer p;
    EXPECT_EQ(CreateGolferProfile(name, 0), 1);
    EXPECT_EQ(LoadGolferProfile(&p, name, 0), 1);
    EXPECT_EQ(DeleteGolferProfiles(name), 1);
    EXPECT_EQ(RenameGolferProfile("Ann", name), 1);
    EXPECT_EQ(GolferFileExists(name), 0);
    if (name && std::strlen(name) < sizeof p.record.name) {
      std::strcpy(p.record.name, name);
      EXPECT_EQ(SaveGolferProfile(&p), 1);
    }
  }
  EXPECT_EQ(FileCount(), 0u);
  EXPECT_TRUE(fs::exists(root_ / "^x.amt"));

  // A stored picture that is not a plain name is dropped on the load.
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  GolfPlayer p;
  ASSERT_EQ(LoadGolferProfile(&p, "Ann", 0), 0);
  std::strcpy(p.record.pictureFile, "..\\..\\x.bmp");
  ASSERT_EQ(SaveGolferProfile(&p), 0);
  GolfPlayer back;
  ASSERT_EQ(LoadGolferProfile(&back, "Ann", 0), 0);
  EXPECT_STREQ(back.record.pictureFile, "");
}

TEST_F(Profiles, UserPictureList) {
  UserBitmapList list;
  list.Build();
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.GetName(0), nullptr);

  fs::create_directories(root_ / "USER");
  for (const char *f : {"a.bmp", "amask.bmp", "b.BMP", "AMASK.bmp", "amask.BMP", "c.txt", "bmp"})
    std::ofstream(root_ / "USER" / f) << "x";
  fs::create_directories(root_ / "USER" / "d.bmp");
  PLAT_FilesForgetAll();
  list.Build();
  ASSERT_EQ(list.count, 3u);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < list.count; ++i) names.push_back(list.GetName(i));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"AMASK.bmp", "a.bmp", "b.BMP"}));
}

// The data tool writes its sample golfers with the code above.
TEST(SampleProfiles, TheDataToolsGolfersExistLoadAndList) {
  testsupport::FreshHandleTables();
  UseProgramFolder(QRL_TEST_PROGRAM_DIR);
  GameModeBase game;
  gCurrentGame = &game;
  const struct {
    const char *name;
    int32_t exists;
  } cases[] = {{"Ann", 1}, {"ANN", 1}, {"Robin Hale", 1}, {"Pat", 1}, {"Nobody", 0}, {"../Players/^ann", 0}};
  for (const auto &c : cases) EXPECT_EQ(ProfileExists(c.name), c.exists) << c.name;
  GolfPlayer ann, pat;
  ASSERT_EQ(LoadGolferProfile(&ann, "Ann", kProfileKindTour), 0);
  EXPECT_STREQ(ann.record.pictureFile, "ann.bmp");
  EXPECT_EQ(ann.record.handicap, 12u);
  ASSERT_EQ(LoadGolferProfile(&pat, "Pat", 0), 0);  // the old layout
  EXPECT_STREQ(pat.record.name, "Pat");
  EXPECT_EQ(Listed(0), (std::vector<std::string>{"Amateur Darvo", "Ann", "Pat", "Robin Hale"}));
  UserBitmapList list;
  list.Build();
  ASSERT_EQ(list.count, 1u);
  EXPECT_STREQ(list.GetName(0), "ann.bmp");
  gCurrentGame = nullptr;
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
}

}  // namespace

#include "sys/datafolders.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "files_fixture.h"

namespace {

const char *kRequired[] = {"MENUS", "FONTS", "UI", "UI640", "UI800", "UI1280"};

class DataFolders : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    for (const char *d : kRequired) std::filesystem::create_directories(hd_ / "DATA" / d);
    DataFolderServices s;
    s.currentCourseFolder = [this](std::string &f) {
      f = course_;
      return !course_.empty();
    };
    s.loadCurrentCourseNames = [] { return true; };
    s.currentCourseName = [](std::string &n) {
      n = "Harbour Links";
      return true;
    };
    s.rebuildCourseCatalogue = [this] { ++rebuilds_; };
    s.golferFiles = [this](int golfer, GolferFiles &out) {
      auto it = golfers_.find(golfer);
      if (it == golfers_.end()) return false;
      out = it->second;
      return true;
    };
    s.activePlayer = [this](int p, int &golfer) {
      if (p >= static_cast<int>(players_.size())) return false;
      golfer = players_[p];
      return true;
    };
    s.showMessageBox = [this](const char *text, int buttons) {
      texts_.push_back(text);
      if (answers_.empty()) return 0;
      const int a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    };
    SetDataFolderServices(s);
    clock_ = PlatTestClock{[this] { return now_; },
                           [this](uint32_t ms) {
                             now_ += ms;
                             ++sleeps_;
                             if (insertAfterSleeps_ && sleeps_ == insertAfterSleeps_) InsertDisc();
                           }};
    PLAT_SetTestClock(&clock_);
  }
  void TearDown() override {
    PLAT_SetTestClock(nullptr);
    SetDataFolderServices({});
    FilesFixture::TearDown();
  }
  // Answers the next message box: 0 (OK) or 1 (Cancel).
  void Answer(int a) { answers_.push_back(a); }
  std::set<std::string> FilesIn(const std::filesystem::path &p) {
    std::set<std::string> names;
    if (!std::filesystem::exists(p)) return names;
    for (auto &e : std::filesystem::directory_iterator(p))
      if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
  }

  std::string course_ = "HARBOUR";
  std::map<int, GolferFiles> golfers_;
  std::vector<int> players_;
  std::vector<std::string> texts_;
  std::vector<int> answers_;
  int rebuilds_ = 0;
  uint32_t now_ = 1000;
  int sleeps_ = 0;
  int insertAfterSleeps_ = 0;
  PlatTestClock clock_;
};

GolferFiles MakeGolfer(const std::string &name, const std::string &prefix, bool onDisc) {
  GolferFiles g;
  g.name = name;
  g.onDisc = onDisc;
  g.files[0] = {prefix + "main.dat", prefix + "sw.dat"};
  g.files[1] = {prefix + "anim.fsh", ""};
  g.files[5] = {"", prefix + "Single.SGL"};
  return g;
}

void PutGolferFiles(const std::filesystem::path &golferDir, const std::string &prefix) {
  for (const char *n : {"main.dat", "sw.dat", "anim.fsh", "Single.SGL"})
    FilesFixture::Write(golferDir / (prefix + n), prefix + n);
  FilesFixture::Write(golferDir / "SINGLE" / (prefix + "main.dat"), "s");
  FilesFixture::Write(golferDir / "SINGLE" / (prefix + "sw.dat"), "s");
  FilesFixture::Write(golferDir / "SINGLE" / (prefix + "anim.fsh"), "s");
  FilesFixture::Write(golferDir / "SINGLE" / (prefix + "Single.SGL"), "s");
}

}  // namespace

TEST_F(DataFolders, SetUpNeedsEveryRequiredFolderAndMakesPlayers) {
  EXPECT_EQ(SetUpDataFolders(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(hd_ / "Players"));
  EXPECT_STREQ(gMenusSpec.folder, "\\DATA\\MENUS");
  EXPECT_STREQ(gInterfaceArtSpec[2].folder, "\\DATA\\UI800");
  EXPECT_STREQ(gInterfaceArtSpec[4].folder, "\\DATA\\UI1280");
  EXPECT_STREQ(gPlayersSpec.folder, "\\Players");
  EXPECT_EQ(gDiscRootSpec.folder[0], '\0');  // no disc in the drive
  InsertDisc();
  EXPECT_EQ(SetUpDataFolders(), 0);
  EXPECT_STREQ(gDiscRootSpec.folder, "\\MORVEK");
  EXPECT_STREQ(gDiscRootSpec.volumeLabel, "GAMEDISC");
  for (const char *d : kRequired) {
    std::filesystem::rename(hd_ / "DATA" / d, hd_ / "DATA" / "moved");
    EXPECT_EQ(SetUpDataFolders(), 7) << d;
    std::filesystem::rename(hd_ / "DATA" / "moved", hd_ / "DATA" / d);
  }
  EXPECT_EQ(SetUpDataFolders(), 0);
}

TEST_F(DataFolders, CourseAndVideoAreTakenFromTheHardDiskThenTheDisc) {
  ASSERT_EQ(SetUpDataFolders(), 0);
  InsertDisc();
  Write(disc_ / "MORVEK" / "DATA" / "COURSES" / "HARBOUR" / "H01.HNF", "");
  Write(disc_ / "MORVEK" / "DATA" / "COURSES" / "HARBOUR" / "VIDEO" / "fly.mad", "");
  // Only on the disc.
  EXPECT_TRUE(GetCourseVideoSpec());
  EXPECT_STREQ(gCourseSpec.volumeLabel, "GAMEDISC");
  EXPECT_STREQ(gCourseSpec.folder, "\\MORVEK\\DATA\\COURSES\\HARBOUR");
  // Installed (lower-case folder on the hard disk): the disc is not needed
  // for the course, but its VIDEO folder still comes from the disc.
  Write(hd_ / "DATA" / "COURSES" / "harbour" / "h01.hnf", "");
  EXPECT_TRUE(GetCourseVideoSpec());
  EXPECT_STREQ(gCourseSpec.volumeLabel, "QRL3D");
  EXPECT_STREQ(gCourseVideoSpec.folder, "\\MORVEK\\DATA\\COURSES\\HARBOUR\\VIDEO");
  EXPECT_TRUE(JW_FileExists(&gCourseVideoSpec, "FLY.MAD"));
  // A folder name from outside that is not a plain name leads nowhere.
  Write(hd_ / "DATA" / "H01.HNF", "");
  for (const char *bad : {"..", "..\\..", "A|..", "C:"}) {
    course_ = bad;
    EXPECT_FALSE(GetCourseVideoSpec()) << bad;
    EXPECT_FALSE(JW_FileExists(&gCourseSpec, "H01.HNF")) << bad;
    EXPECT_FALSE(JW_FolderExists(&gCourseVideoSpec)) << bad;
  }
}

TEST_F(DataFolders, CoursePromptWaitsForTheDisc) {
  ASSERT_EQ(SetUpDataFolders(), 0);
  Write(disc_ / "MORVEK" / "DATA" / "COURSES" / "HARBOUR" / "H01.HNF", "");
  Write(disc_ / "MORVEK" / "DATA" / "COURSES" / "HARBOUR" / "COURSE.DAT", "");
  EXPECT_FALSE(EnsureCourseFiles(false));
  EXPECT_TRUE(texts_.empty());
  // OK pressed, the disc goes in during the wait.
  Answer(0);
  insertAfterSleeps_ = 4;
  EXPECT_TRUE(EnsureCourseFiles(true));
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0], "Harbour Links" + GetDataFolderTexts().insertCourseCdSuffix + ".");
  EXPECT_EQ(rebuilds_, 1);
  EXPECT_LT(sleeps_, 10);
}

TEST_F(DataFolders, PromptWithoutDiscWaitsFifteenSecondsThenAsksAgain) {
  ASSERT_EQ(SetUpDataFolders(), 0);
  Answer(0);
  Answer(1);
  const uint32_t start = now_;
  EXPECT_FALSE(EnsureCourseFiles(true));
  EXPECT_EQ(texts_.size(), 2u);
  EXPECT_EQ(rebuilds_, 1);
  // Two boxes of 500 ms each, one wait of 150 polls of 100 ms.
  EXPECT_EQ(now_ - start, 500u + 150u * 100u + 500u);
  EXPECT_EQ(PromptForDisc(false), 0);
  EXPECT_EQ(texts_.back(), GetDataFolderTexts().insertGameCd);
}

TEST_F(DataFolders, AskedToQuitThePromptAndItsWaitGiveUp) {
  ASSERT_EQ(SetUpDataFolders(), 0);
  GetDataFolderServices().quitRequested = [this] { return sleeps_ >= 4; };
  Answer(0);
  Answer(0);
  const uint32_t start = now_;
  EXPECT_FALSE(EnsureCourseFiles(true));
  EXPECT_EQ(texts_.size(), 1u);  // not asked again
  // The box's 500 ms and three polls of the 15-second wait.
  EXPECT_EQ(now_ - start, 500u + 3u * 100u);
}

TEST_F(DataFolders, GolferIsCopiedToTempAndRolledBackOnFailure) {
  ASSERT_EQ(SetUpDataFolders(), 0);
  InsertDisc();
  golfers_[7] = MakeGolfer("Ann Example", "ab", true);
  const auto discGolfer = disc_ / "MORVEK" / "DATA" / "GOLFER";
  const auto temp = hd_ / "TEMP" / "DATA" / "GOLFER";
  PutGolferFiles(discGolfer, "ab");
  // One file already in TEMP counts as copied.
  Write(temp / "absw.dat", "old");
  EXPECT_EQ(EnsureGolferFile(7, false, true, false), 1);
  EXPECT_EQ(FilesIn(temp), (std::set<std::string>{"abmain.dat", "absw.dat", "abanim.fsh",
                                                   "abSingle.SGL"}));
  EXPECT_EQ(Read(temp / "absw.dat"), "old");
  EXPECT_EQ(FilesIn(temp / "SINGLE").size(), 4u);
  // Now the disc lacks a file of the SINGLE set: the copy fails midway and
  // takes back everything it placed.
  std::filesystem::remove_all(hd_ / "TEMP");
  std::filesystem::remove(discGolfer / "SINGLE" / "abanim.fsh");
  ASSERT_EQ(MakeTempGolferFolders(), 0);
  int success = 1;
  EXPECT_EQ(CheckGolferFiles(7, true, &success), 1);  // the golfer is still on the disc
  EXPECT_EQ(success, 0);
  EXPECT_TRUE(FilesIn(temp).empty());
  EXPECT_TRUE(FilesIn(temp / "SINGLE").empty());
  // A golfer on the hard disk needs no disc.
  RemoveDisc();
  golfers_[8] = MakeGolfer("Bo Example", "cd", false);
  PutGolferFiles(hd_ / "DATA" / "GOLFER", "cd");
  EXPECT_EQ(EnsureGolferFile(8, true, false, false), 1);
  EXPECT_TRUE(texts_.empty());
}

TEST_F(DataFolders, MissingGolferPrompts) {
  ASSERT_EQ(SetUpDataFolders(), 0);
  golfers_[7] = MakeGolfer("Ann Example", "ab", true);
  golfers_[9] = MakeGolfer("Add On", "zz", false);
  // An add-on golfer that is nowhere: told once, no substitute asked for.
  EXPECT_EQ(EnsureGolferFile(9, true, false, false), 0);
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0], GetDataFolderTexts().missingGolferPrefix + "Add On" +
                           GetDataFolderTexts().golferNotAvailable);
  // A disc golfer: the disc prompt; it goes in, the golfer is found.
  const auto discGolfer = disc_ / "MORVEK" / "DATA" / "GOLFER";
  PutGolferFiles(discGolfer, "ab");
  Answer(0);
  insertAfterSleeps_ = sleeps_ + 3;
  EXPECT_EQ(EnsureGolferFile(7, true, false, false), 1);
  EXPECT_EQ(texts_.size(), 2u);
  // All players: the copy into TEMP fails (no TEMP\DATA\GOLFER can be made
  // where a file stands), so the user is asked whether to go on.
  players_ = {7};
  Write(hd_ / "TEMP", "not a folder");
  Answer(1);
  EXPECT_EQ(EnsurePlayerGolferFiles(true, true), 0);
  EXPECT_EQ(texts_.back(), GetDataFolderTexts().hardDriveFullAndBewareSwap);
  Answer(0);
  EXPECT_EQ(EnsurePlayerGolferFiles(true, true), 1);
}

TEST_F(DataFolders, CleaningTempKeepsActiveGolfersAndEndsOnUndeletableFiles) {
  ASSERT_EQ(SetUpDataFolders(), 0);
  golfers_[1] = MakeGolfer("A", "AB", true);
  golfers_[2] = MakeGolfer("C", "cd", true);
  players_ = {1, 2};
  const auto temp = hd_ / "TEMP" / "DATA" / "GOLFER";
  for (const char *n : {"abmain.dat", "ABx.fsh", "cdmain.dat", "efmain.dat", "zz.dat"})
    Write(temp / n, "x");
  Write(temp / "SINGLE" / "Cd1.sgl", "x");
  Write(temp / "SINGLE" / "gh1.sgl", "x");
  // A listed name with a "\" in it is refused whole: its last part names an
  // active golfer's file, which stays, and the walk steps over it instead of
  // trying it for ever.
  Write(temp / "ef\\cdmain.dat", "x");
  CleanTempGolferFolder(true);
  EXPECT_EQ(FilesIn(temp), (std::set<std::string>{"abmain.dat", "ABx.fsh", "cdmain.dat",
                                                   "ef\\cdmain.dat"}));
  EXPECT_EQ(FilesIn(temp / "SINGLE"), std::set<std::string>{"Cd1.sgl"});
  CleanTempGolferFolder(false);
  EXPECT_EQ(FilesIn(temp), std::set<std::string>{"ef\\cdmain.dat"});
  EXPECT_TRUE(FilesIn(temp / "SINGLE").empty());
}

TEST_F(DataFolders, MoviesOnTheHardDiskThenTheDisc) {
  ASSERT_EQ(SetUpDataFolders(), 0);
  Write(hd_ / "DATA" / "VIDEO" / "Intro.mad", "");
  Write(disc_ / "MORVEK" / "DATA" / "VIDEO" / "ending.mad", "");
  JW_FileSpec s{};
  EXPECT_TRUE(FindMovieFile("intro.MAD", &s));
  EXPECT_STREQ(s.volumeLabel, "QRL3D");
  EXPECT_FALSE(FindMovieFile("ending.mad", &s));
  InsertDisc();
  EXPECT_TRUE(FindMovieFile("ending.mad", &s));
  EXPECT_STREQ(s.folder, "\\MORVEK\\DATA\\VIDEO");
}

TEST(DataFoldersSample, SetUpSucceedsOnTheSampleTree) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  PLAT_FilesSetRoots({});
  EXPECT_EQ(SetUpDataFolders(), 0);
  EXPECT_STREQ(gProgramFolderSpec.folder, "\\");
  JW_FileSpec courses = gProgramFolderSpec;
  JW_AppendFolder(&courses, "|DATA|COURSES");
  EXPECT_TRUE(JW_FolderExists(&courses));
}

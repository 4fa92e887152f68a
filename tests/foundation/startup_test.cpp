// The start-up and shut-down sequence in this process, on the software
// renderer, over a program folder of the sample data with a test clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../display/display_test_util.h"
#include "app/movie_display.h"
#include "app/wiring/pending_services.h"
#include "app/startup.h"
#include "course/course_catalogue.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "frontend/lobby/net_fonts.h"
#include "game/game_seams.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/movie/movie_player.h"
#include "platform/winmsg.h"
#include "sys/cmdline.h"
#include "sys/cora/cora_thread.h"
#include "sys/filesys/filesys.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "ui/background_picture.h"
#include "ui/game_text.h"

namespace {

namespace fs = std::filesystem;

std::vector<int32_t> gMovieSizes;  // width x 10000 + height of each movie mode entered

class Startup : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    // The renderer modules lie beside the program.
    setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);
    // A program folder of our own: the sample data linked in, the fonts and
    // movies as each test wants them, and no title or legal picture, so the
    // texts are seen on the plain page.
    root_ = dir_ + "/program";
    const fs::path data = fs::path(QRL_TEST_PROGRAM_DIR) / "DATA";
    fs::create_directories(root_ + "/DATA/VIDEO");
    for (const auto &e : fs::directory_iterator(data)) {
      const std::string name = e.path().filename().string();
      if (name == "VIDEO") continue;
      if (name != "FONTS" && name != "MENUS") {
        fs::create_directory_symlink(e.path(), root_ + "/DATA/" + name);
        continue;
      }
      fs::create_directories(root_ + "/DATA/" + name);
      for (const auto &f : fs::directory_iterator(e.path())) {
        const std::string file = f.path().filename().string();
        if (file != "title.fsh" && file != "legal.dct")
          fs::create_symlink(f.path(), root_ + "/DATA/" + name + "/" + file);
      }
    }
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_, "QRL3D"}});
    PLAT_FilesForgetAll();
    SetLanguage(1);  // the legal paragraphs and the failure texts
    StartDisplay();
    for (int page : {gWorkPage, gBackgroundPage}) dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, dtest::kPage);

    clock_.now = [this] { return now_.load(); };
    // Only the start-up sequence's own waits are the test's to count: the
    // display's window thread also waits on this clock while it hands its
    // window over, and it really sleeps, touching nothing of the trace.
    mainThread_ = std::this_thread::get_id();
    clock_.sleep = [this](uint32_t ms) {
      if (std::this_thread::get_id() != mainThread_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
      }
      now_ += ms;
      if (ms == 0) return;
      if (onSleep_) onSleep_();
      Flush();
      if (!trace_.empty() && trace_.back().rfind("sleep ", 0) == 0 && !logMoved_)
        trace_.back() = "sleep " + std::to_string(std::stoul(trace_.back().substr(6)) + ms);
      else
        trace_.push_back("sleep " + std::to_string(ms));
      logMoved_ = false;
    };
    PLAT_SetTestClock(&clock_);
    PLAT_SetMessageBoxHook([this](const char *text, const char *, uint32_t) {
      Record(std::string("box ") + text);
      return PLAT_IDOK;
    });
    ResetStartupServices();
    StartupServices &s = GetStartupServices();
    s.loadGameFromFile = [this](JW_FileSpec *, const char *name, int32_t) {
      Record(std::string("LoadGameFromFile ") + name);
      return lastGameStatus_;
    };
    // The base game stands in for mode 0, its options cleared so the
    // start's defaults can be seen.
    s.createGameForMode = [this](uint32_t) {
      Record("CreateGameForMode");
      GameModeBase *game = new GameModeBase;
      game->SetOptionsWord(0);
      delete gCurrentGame;
      gCurrentGame = game;
      return true;
    };
    s.enterFrontEnd = [this] { Record("EnterFrontEnd"); };
    s.loadDefaultSchedules = [this] { Record("LoadDefaultSchedules"); };
    s.playMovie = [this](int32_t mode, int32_t x, int32_t y, int32_t, int32_t, int32_t w, int32_t h, int32_t, int32_t,
                         JW_FileSpec *, const char *name) {
      Record(std::string("PlayMovie ") + name + " " + std::to_string(mode) + " " + std::to_string(x) +
             " " + std::to_string(w) + "x" + std::to_string(h));
      return 0;
    };
    ClearNotBuiltLog();
    gNoIntro = 0;
    gShutdownDone = 0;
  }
  void TearDown() override {
    ShutdownSequence();
    ResetStartupServices();
    PLAT_SetTestClock(nullptr);
    PLAT_SetMessageBoxHook(nullptr);
    gNoIntro = 0;
    FreeAllStrings();
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    dtest::Display::TearDown();
  }

  // The not-built log and our own events, in the order they happened.
  void Flush() {
    const std::vector<std::string> log = NotBuiltLog();
    for (size_t i = seen_; i < log.size(); ++i) {
      trace_.push_back(log[i]);
      logMoved_ = true;
    }
    seen_ = log.size();
  }
  void Record(const std::string &event) {
    Flush();
    trace_.push_back(event);
    logMoved_ = true;
  }
  std::vector<std::string> Trace() {
    Flush();
    return trace_;
  }
  void Put(const std::string &relative, const std::string &bytes = "x") {
    std::ofstream(root_ + "/" + relative, std::ios::binary) << bytes;
    PLAT_FilesForgetAll();
  }
  void HideFont(const char *name) {
    fs::remove(root_ + "/DATA/FONTS/" + name);
    PLAT_FilesForgetAll();
  }
  // Work-page pixels of a rectangle that are no longer the plain grey.
  static int Changed(int left, int top, int right, int bottom) {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        n += *reinterpret_cast<const uint16_t *>(w->pixels + y * w->pitch + x * 2) != dtest::kPage;
    return n;
  }

  std::string root_;
  std::function<void()> onSleep_;  // run at each wait of the start's own
  PlatTestClock clock_;
  std::atomic<uint32_t> now_{100000};
  std::thread::id mainThread_;
  int16_t lastGameStatus_ = 7;
  std::vector<std::string> trace_;
  size_t seen_ = 0;
  bool logMoved_ = false;
};

const std::vector<std::string> kGameSteps = {"CreateGameForMode", "LoadGameFromFile LastGame.dat",
                                             "CreateGameForMode"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(Startup, StepsInOrderWithAndWithoutTheIntro) {
  const std::vector<std::string> head = {"LoadDefaultSchedules"};
  const std::vector<std::string> movies = {"sleep 100", "PlayMovie kvslogo.mad -1 -1 640x480",
                                           "PlayMovie intro.mad -1 -1 640x480"};
  const struct {
    const char *name;
    bool noIntro, logo;
    std::vector<std::string> trace;
  } cases[] = {
      // The title's 3 s, the main menu, the legal screen's 4 s and the
      // 125 ms of the input flush.
      {"intro", false, true, Join({head, movies, kGameSteps, {"sleep 3000", "EnterFrontEnd", "sleep 4125"}})},
      // Without the logo neither movie plays, though the introduction is there.
      {"no logo", false, false, Join({head, kGameSteps, {"sleep 3000", "EnterFrontEnd", "sleep 4125"}})},
      {"/NOINTRO", true, true, Join({head, kGameSteps, {"EnterFrontEnd", "sleep 125"}})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ + "/DATA/VIDEO/kvslogo.mad");
    Put("DATA/VIDEO/intro.mad");
    if (c.logo) Put("DATA/VIDEO/kvslogo.mad");
    gNoIntro = c.noIntro ? 1 : 0;
    trace_.clear();
    ClearNotBuiltLog();
    seen_ = 0;
    for (int page : {gWorkPage, gBackgroundPage})
      dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, dtest::kPage);
    const uint32_t start = now_;
    ASSERT_EQ(StartupSequence(), 0);
    EXPECT_EQ(Trace(), c.trace);
    // The whole start-up's time is its waits.
    EXPECT_EQ(now_ - start, c.noIntro ? 125u : (c.logo ? 7225u : 7125u));
    if (!c.logo || c.noIntro) {
      // The build date at the bottom right; the legal paragraphs between
      // x 175 and 625 (nothing of either with /NOINTRO).
      EXPECT_EQ(Changed(600, 560, 790, 590) > 0, !c.noIntro);
      EXPECT_EQ(Changed(175, 15, 625, 200) > 0, !c.noIntro);
      EXPECT_EQ(Changed(0, 0, 160, 500), 0);
    }
    EXPECT_EQ(gCourseWorkCount, GetCourseCount());
    EXPECT_NE(gCourseWorkArray, nullptr);
    EXPECT_EQ(gSingleFpuControlWord, gSavedFpuControlWord & ~0x0300);
    EXPECT_TRUE(fs::exists(root_ + "/qrl3d.dat"));
    ShutdownSequence();
    gShutdownDone = 0;
    StartDisplay();
  }
}

TEST_F(Startup, TheTitleFillsTheScreenWithTheBuildDateOnIt) {
  // The data tool's title, as a start without the movies shows it for its
  // 3 s: read from the display at the first wait, the title's.
  fs::create_symlink(fs::path(QRL_TEST_PROGRAM_DIR) / "DATA/MENUS/title.fsh", root_ + "/DATA/MENUS/title.fsh");
  PLAT_FilesForgetAll();
  for (int page : {gWorkPage, gBackgroundPage}) dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, dtest::kPage);
  JW_AddDirtyRect(&gScreenRect);
  JW_UpdateScreen();
  std::vector<uint16_t> shown, picture;
  onSleep_ = [&] {
    if (!shown.empty()) return;
    shown = dtest::ReadDisplay(0, 0, 800, 600);
    const WINDOW *bg = gPageWorlds[gBackgroundPage].window;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) picture.push_back(*reinterpret_cast<const uint16_t *>(bg->pixels + y * bg->pitch + x * 2));
  };
  ASSERT_EQ(StartupSequence(), 0);
  ASSERT_EQ(shown.size(), 800u * 600u);
  // Nothing of the screen before it is left around it.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), dtest::kPage), 0);
  // The date is drawn on the picture at its bottom right, and nothing else.
  int dateOnIt = 0, elsewhere = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool differs = shown[static_cast<size_t>(y) * 800 + x] != picture[static_cast<size_t>(y) * 800 + x];
      (x >= 600 && y >= 540 ? dateOnIt : elsewhere) += differs;
    }
  EXPECT_GT(dateOnIt, 50);
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(Startup, LastGameDecidesTheGameAndAnOldFormatIsAnnounced) {
  gNoIntro = 1;
  const struct {
    int16_t status;
    bool freshGame, announced;
  } cases[] = {{0, false, false}, {7, true, false}, {kSavedGameOldFormat, true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.status);
    lastGameStatus_ = c.status;
    delete gCurrentGame;  // the start makes its game afresh
    gCurrentGame = nullptr;
    trace_.clear();
    ClearNotBuiltLog();
    seen_ = 0;
    ASSERT_EQ(StartupSequence(), 0);
    const std::vector<std::string> t = Trace();
    // A fresh game gets the default course and options; a read last game
    // keeps its own (here none: any installed course is taken).
    ASSERT_NE(gCurrentGame, nullptr);
    // A fresh game's player 0 is the default golfer, played by a person; a
    // read last game keeps its own players (here none).
    const GolfPlayer *first = gCurrentGame->playerGroup->GetPlayer(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((first->record.flags & kGolferInUse) != 0, c.freshGame);
    if (c.freshGame) {
      EXPECT_EQ(first->record.golferIndex, gPreferredGolfer);
      EXPECT_EQ(first->record.flags & (kGolferSelected | kGolferRoster), kGolferSelected | kGolferRoster);
      EXPECT_STREQ(first->record.name, GolferRoster.displayNames[gPreferredGolfer]);
      EXPECT_EQ(gCurrentGame->playerGroup->GetPlayer(1)->record.flags & kGolferInUse, 0u);
    }
    EXPECT_EQ(gCurrentGame->GetOptionsWord(), c.freshGame ? 0x21010110u : 0u);
    EXPECT_EQ(gCurrentGame->courseSelection.courseMissing, c.freshGame ? 0u : 1u);
    if (c.freshGame) {
      EXPECT_STREQ(gCurrentGame->courseSelection.courseFullName, "HARROW");
      EXPECT_EQ(gCurrentGame->courseSelection.holeCount, 18) << "a fresh game is a whole round";
    }
    EXPECT_GT(gCurrentGame->courseSelection.courseFullName[0], 0);
    const auto box = std::find(t.begin(), t.end(), std::string("box ") + kOldSavedGameText);
    EXPECT_EQ(box != t.end(), c.announced);
    if (c.announced) {
      // After the main menu, and the screen is told.
      EXPECT_LT(std::find(t.begin(), t.end(), "EnterFrontEnd"), box);
      EXPECT_EQ(std::find(t.begin(), t.end(), "TellCurrentScreen") - box, 1);
    }
  }
}

TEST_F(Startup, MissingFontsSkipTheDateOrReportAndGoOn) {
  HideFont("aurora14.ffn");
  HideFont("aurora11.ffn");
  Put("DATA/VIDEO/intro.mad");
  ASSERT_EQ(StartupSequence(), 0);
  EXPECT_EQ(Changed(600, 560, 790, 590), 0);  // no date
  EXPECT_EQ(Changed(175, 15, 625, 200), 0);   // no paragraphs
  char text[128];
  JW_FormatErrorText(JW_ERR_FILENOTFOUND, text, sizeof text);
  const std::vector<std::string> t = Trace();
  const auto box = std::find_if(t.begin(), t.end(), [&](const std::string &s) {
    return s.rfind("box ", 0) == 0 && s.find(text) != std::string::npos;
  });
  ASSERT_NE(box, t.end());
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string &s) { return s.rfind("box ", 0) == 0; }), 1);
  // The sequence went on to the main menu and the legal screen's wait.
  EXPECT_NE(std::find(box, t.end(), "EnterFrontEnd"), t.end());
  EXPECT_EQ(t.back(), "sleep 4125");
}

TEST_F(Startup, TheIntroMoviesGiveTheMenusTheirDisplayBack) {
  // The data tool's movies played by the movie player, which takes the
  // screen at 640 x 480 for them.
  // The movie player streams its files through the file system's devices.
  static bool started = false;
  if (!started) {
    THREAD_init(0);
    FILESYS_init(10, 10, 10);
    started = true;
  }
  InstallMovieDisplayHooks();
  GetStartupServices().playMovie = PlayMovie;
  const fs::path videos = fs::path(QRL_TEST_PROGRAM_DIR) / "DATA" / "VIDEO";
  for (const char *name : {"kvslogo.mad", "intro.mad"}) {
    fs::remove(root_ + "/DATA/VIDEO/" + name);
    fs::create_symlink(videos / name, root_ + "/DATA/VIDEO/" + name);
  }
  PLAT_FilesForgetAll();
  gMovieDisplayHooks.enterMode = [](int32_t w, int32_t h) {
    gMovieSizes.push_back(w * 10000 + h);
    EnterMovieDisplayMode(w, h);
  };
  gMovieSizes.clear();
  ASSERT_EQ(StartupSequence(), 0);
  gMovieDisplayHooks = {nullptr, nullptr};
  EXPECT_EQ(gMovieSizes, (std::vector<int32_t>{6400480, 6400480}));  // both movies had their own mode
  // The menus have the game's 800 x 600 screen again, shown in a display
  // world and pages of that size, as after a start without the intro.
  EXPECT_EQ(gScreenWidth, 800);
  EXPECT_EQ(gScreenHeight, 600);
  EXPECT_EQ(gScreenRect.right, 800);
  EXPECT_EQ(gScreenRect.bottom, 600);
  EXPECT_EQ(CORA_displayrequest.width, 800);
  EXPECT_EQ(CORA_displayrequest.height, 600);
  ASSERT_NE(WINDOW_getdisplay(), nullptr);
  EXPECT_EQ(WINDOW_getdisplay()->width, 800);
  EXPECT_EQ(WINDOW_getdisplay()->height, 600);
  ASSERT_NE(gPageWorlds[gWorkPage].window, nullptr);
  EXPECT_EQ(gPageWorlds[gWorkPage].window->width, 800);
  // The pointer is held inside the whole screen, not the movies' 640 x 480.
  gMouseX = 700, gMouseY = 560;
  JW_ClampPointer();
  EXPECT_EQ(gMouseX, 700);
  EXPECT_EQ(gMouseY, 560);
}

TEST(LegalLayout, ParagraphTops) {
  // h = line height + 3; y = 15 + h x s, truncated; s grows by breaks + 2.15.
  const struct {
    int32_t step;
    std::vector<int32_t> breaks, tops;
  } cases[] = {
      {17, {0, 1, 2}, {15, 51, 105}},     // 2.15 x 17 = 36.55; 5.3 x 17 = 90.1
      {14, {3, 0}, {15, 87}},             // 5.15 x 14 = 72.1
      {20, {0, 0, 0, 0}, {15, 58, 101, 144}},
      {3, {0, 0}, {15, 21}},              // 6.45 truncated
  };
  for (const auto &c : cases) {
    LegalLayout layout(c.step);
    std::vector<int32_t> tops;
    for (int32_t b : c.breaks) {
      tops.push_back(layout.NextTop());
      layout.After(b);
    }
    EXPECT_EQ(tops, c.tops) << c.step;
  }
}

TEST_F(Startup, EmptyCatalogueEndsWithTheInsertDiscBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gNoIntro = 1;
  PLAT_SetMessageBoxHook(nullptr);  // headless: the box's text goes to standard error
  GetStartupServices().courseCount = [] { return 0; };
  EXPECT_EXIT(StartupSequence(), ::testing::ExitedWithCode(1), gInsertCD);
}

TEST_F(Startup, NoInstalledCourseEndsTheStartWithTheInsertDiscBoxSayingWhy) {
  // The built-in courses stay listed, but with the courses folder gone none
  // of them can be played: the start says so at once, not the first tee-off.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gNoIntro = 1;
  PLAT_SetMessageBoxHook(nullptr);  // headless: the box's text goes to standard error
  fs::remove(root_ + "/DATA/COURSES");
  PLAT_FilesForgetAll();
  EXPECT_EXIT(StartupSequence(), ::testing::ExitedWithCode(1),
              "Please insert the game disc.*DATA/COURSES holds none of the game's courses.*scripts/play.sh");
}

// A game that counts its ends.
int gGameEnds = 0;
struct EndingGame : GameModeBase {
  void ReleaseHoleData() override {
    ++gGameEnds;
    GameModeBase::ReleaseHoleData();
  }
};

TEST_F(Startup, ShutdownRunsOnceAndFreesWhatTheStartMade) {
  gNoIntro = 1;
  ASSERT_EQ(StartupSequence(), 0);
  ASSERT_NE(gCourseCatalogue, 0u);
  LoadSharedNetFonts();  // as a network screen leaves them
  ASSERT_NE(gNetSmallFont, 0u);
  ASSERT_NE(gNetSubtitleFont, 0u);
  ClearNotBuiltLog();
  ShutdownSequence();
  EXPECT_EQ(NotBuiltLog(), std::vector<std::string>{});
  EXPECT_EQ(gShutdownDone, 1u);
  EXPECT_EQ(gNetSmallFont, 0u);
  EXPECT_EQ(gNetSubtitleFont, 0u);
  EXPECT_EQ(gCourseCatalogue, 0u);
  EXPECT_EQ(gCourseWorkArray, nullptr);
  EXPECT_EQ(gDisplayWorld.window, nullptr);
  ClearNotBuiltLog();
  ShutdownSequence();
  EXPECT_TRUE(NotBuiltLog().empty());

  // A shown game ends (its own end: the hole's data released, play over)
  // and its players' profiles are written.
  gShutdownDone = 0;
  ASSERT_EQ(CreateGolferProfiles("Ann"), 0);
  gCurrentGame = new EndingGame;
  gCurrentGame->gameActive = 1;
  gGameEnds = 0;
  GolferRecord &ann = gCurrentGame->playerGroup->GetPlayer(0)->record;
  ann.flags |= kGolferInUse | kGolferSelected;
  std::strcpy(ann.name, "Ann");
  ann.handicap = 5;
  ClearNotBuiltLog();
  ShutdownSequence();
  EXPECT_TRUE(NotBuiltLog().empty());
  EXPECT_EQ(gGameEnds, 1);
  EXPECT_EQ(gCurrentGame, nullptr);
  GolfPlayer saved;
  ASSERT_EQ(LoadGolferProfile(&saved, "Ann", 0), 0);
  EXPECT_EQ(saved.record.handicap, 5u);
  DeleteGolferProfiles("Ann");
}

TEST_F(Startup, BackgroundPicturesGoIntoBothPages) {
  ASSERT_EQ(SetUpDataFolders(), 0);
  Put("DATA/MENUS/short.dct", std::string(10, 'm'));
  const struct {
    const char *name;
    int drawn;
  } cases[] = {{"load.fsh", 1}, {"title.uv", 0}, {"short.dct", 0}, {"missing.fsh", 0}, {"", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (int page : {gWorkPage, gBackgroundPage})
      dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, dtest::kPage);
    JW_ResetDirtyRects();
    ClearNotBuiltLog();
    EXPECT_EQ(DrawMenuPicture(c.name), c.drawn);
    EXPECT_EQ(Changed(0, 0, 800, 600) > 0, c.drawn == 1);
    const WINDOW *bg = gPageWorlds[gBackgroundPage].window;
    const WINDOW *work = gPageWorlds[gWorkPage].window;
    EXPECT_EQ(std::memcmp(bg->pixels, work->pixels, static_cast<size_t>(work->pitch) * 600), 0);
    // A damaged picture never reaches the decoder.
    EXPECT_TRUE(NotBuiltLog().empty());
  }
}

TEST(ProcessExists, OnlyWhileTheProcessRuns) {
  // Y waits for X, which started before it, as a relaunched copy waits for
  // the old one: X counts while it runs and not once it has ended, even
  // before anyone has reaped it.
  const pid_t x = fork();
  ASSERT_GE(x, 0);
  if (x == 0) {
    pause();
    _exit(0);
  }
  usleep(30000);  // start times count in 10 ms ticks
  int go[2], checked[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(checked), 0);
  const pid_t y = fork();
  ASSERT_GE(y, 0);
  if (y == 0) {
    const int running = ProcessExists(static_cast<uint32_t>(x));
    if (write(checked[1], "c", 1) != 1) _exit(9);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(9);
    const int ended = ProcessExists(static_cast<uint32_t>(x));
    _exit(running * 2 + ended);
  }
  char c;
  ASSERT_EQ(read(checked[0], &c, 1), 1);
  kill(x, SIGKILL);
  // X is a zombie now: ended, not reaped.
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(x) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    if (all.find(") Z") != std::string::npos) break;
    usleep(5000);
  }
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(y, &status, 0), y);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);  // running: 1, ended: 0
  waitpid(x, nullptr, 0);
  for (int fd : {go[0], go[1], checked[0], checked[1]}) close(fd);
}

}  // namespace

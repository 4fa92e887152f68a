// The real program, started headless as a separate process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "gfx/drovak/tdsetup.h"
#include "platform/registry_store.h"
#include "sys/cora/cora_proc.h"
#include "sys/reg_prefs.h"

namespace {

namespace fs = std::filesystem;

struct Child {
  pid_t pid = -1;
  std::string errFile, outFile;
};

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    program = PLAT_ProgramFolder() + "/qrl3d";
    if (!fs::exists(program)) GTEST_SKIP() << "no program at " << program;
    config = fs::temp_directory_path() / ("qrl_proc_" + std::to_string(PLAT_GetProcessId()));
    fs::remove_all(config);
    fs::create_directories(config);
    // A program folder of its own (the data folders linked in), so the
    // preferences file the program writes stays out of the shared one.
    programDir = config + "/program";
    fs::create_directories(programDir);
    // The renderer modules are linked in too: the 3-D set-up loads one.
    for (const auto &e : fs::directory_iterator(PLAT_ProgramFolder())) {
      const std::string target = programDir + "/" + e.path().filename().string();
      if (e.is_directory())
        fs::create_directory_symlink(e.path(), target);
      else if (e.path().extension() == ".so")
        fs::create_symlink(e.path(), target);
    }
  }
  void TearDown() override { fs::remove_all(config); }

  Child Start(const std::vector<std::string> &env, const std::string &args = "", const std::string &cwd = "") {
    return Start(env, args.empty() ? std::vector<std::string>{} : std::vector<std::string>{args}, cwd);
  }
  Child Start(const std::vector<std::string> &env, std::vector<std::string> args, const std::string &cwd = "") {
    Child c;
    c.errFile = config + "/stderr." + std::to_string(++count);
    c.outFile = config + "/stdout." + std::to_string(count);
    c.pid = fork();
    if (c.pid == 0) {
      int fd = open(c.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      int out = open(c.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      setenv("QRL_HEADLESS", "1", 1);
      // The processor clock is given, not measured: a measurement costs a
      // second per start. A test passes "QRL_CPU_HZ=" to measure.
      setenv("QRL_CPU_HZ", "447000000", 1);
      setenv("QRL_CONFIG_DIR", config.c_str(), 1);
      setenv("QRL_PROGRAM_DIR", programDir.c_str(), 1);
      setenv("XDG_DATA_HOME", (config + "/data").c_str(), 1);
      for (const std::string &e : env) putenv(strdup(e.c_str()));
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<char *> argv{program.data()};
      for (std::string &a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    return c;
  }
  // Exit code, or -1 when it did not end within the time.
  static int Wait(const Child &c, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      pid_t r = waitpid(c.pid, &status, WNOHANG);
      if (r == c.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  static std::string Read(const std::string &file) {
    std::string s;
    if (FILE *f = fopen(file.c_str(), "r")) {
      char buf[512];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      fclose(f);
    }
    return s;
  }
  uint32_t LaunchTime() {
    REGSTORE_UseFile(config + "/registry.txt");
    RegValue v;
    uint32_t t = 0;
    if (REGSTORE_Get("SOFTWARE\\KV Sports\\qrl3d\\Start", "Launch Time", &v) && v.data.size() == 4)
      t = v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<uint32_t>(v.data[3]) << 24;
    REGSTORE_UseFile("");
    return t;
  }
  void ForgetLaunchTime() {
    REGSTORE_UseFile(config + "/registry.txt");
    REGSTORE_SetNumber("SOFTWARE\\KV Sports\\qrl3d\\Start", "Launch Time", 0);
    REGSTORE_UseFile("");
  }

  std::string program, config, programDir;
  int count = 0;
};

TEST_F(Process, EndsOnPostedQuitAndOnSignal) {
  Child a = Start({"QRL_QUIT_AFTER_FRAMES=200"});
  EXPECT_EQ(Wait(a, 60), 0) << Read(a.errFile);
  ForgetLaunchTime();
  Child b = Start({});
  // Wait until it runs its loop (it has written its launch time), then stop it.
  for (int i = 0; i < 1500 && LaunchTime() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(b.pid, SIGTERM);
  EXPECT_EQ(Wait(b, 60), 0) << Read(b.errFile);
}

TEST_F(Process, StartsWithItsDisplayInputAndModesBuilt) {
  Child a = Start({"QRL_QUIT_AFTER_FRAMES=20", "QRL_TRACE=1"});
  ASSERT_EQ(Wait(a, 60), 0) << Read(a.errFile);
  const std::string err = Read(a.errFile);
  // The 3-D set-up formed the hardware module's name from "hq".
  EXPECT_NE(err.find("hq7z.so"), std::string::npos) << err;
  for (const char *name : {"JW_CreateDisplay", "JW_DisposeDisplay", "JW_AddDirtyRect", "JW_UpdateScreen",
                           "JW_NewGraphicsWorld", "page worlds", "MOUSE_", "KEY_", "Setup3D", "DisplayMode",
                           "SetDisplayResolution", "AllocateTextureMemory"})
    EXPECT_EQ(err.find(std::string("qrl3d: ") + name), std::string::npos) << name << "\n" << err;
}

TEST_F(Process, SignalEndsTheWaitForAnotherProcess) {
  // We started before it, so it waits for us until it is told to quit.
  Child c = Start({}, "/WAITFORPROCESS " + std::to_string(PLAT_GetProcessId()));
  REGSTORE_UseFile(config + "/registry.txt");
  bool waiting = false;
  for (int i = 0; i < 1500 && !waiting; ++i) {
    waiting = REGSTORE_Get("SOFTWARE\\KV Sports\\qrl3d\\Start", "Launching (Fail-safe)", nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  REGSTORE_UseFile("");
  ASSERT_TRUE(waiting) << Read(c.errFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(waitpid(c.pid, nullptr, WNOHANG), 0);  // still waiting
  const std::string settings = Read(config + "/registry.txt");
  const auto sent = std::chrono::steady_clock::now();
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Wait(c, 30), 0) << Read(c.errFile);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  std::printf("ended %lld ms after SIGTERM\n", static_cast<long long>(took.count()));
  // It ended before its start went on: the settings are as they were.
  EXPECT_EQ(Read(config + "/registry.txt"), settings);
  EXPECT_EQ(LaunchTime(), 0u);
}

TEST_F(Process, WithoutASettingsFolderTheFirstLineSaysSo) {
  Child c = Start({"QRL_CONFIG_DIR=", "HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "QRL_QUIT_AFTER_FRAMES=20"});
  EXPECT_EQ(Wait(c, 60), 0) << Read(c.errFile);
  const std::string err = Read(c.errFile);
  EXPECT_EQ(err.rfind("qrl3d: there is no settings folder (HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR are "
                      "unset): the game runs on, but no setting will be kept\n",
                      0),
            0u)
      << err;
}

// A data folder the game cannot make (a file stands where its parent
// would be) is named with the system's reason: at start, and where a save
// fails, never as a code with no cause.
TEST_F(Process, AnUnwritableDataFolderIsNamedWithItsCause) {
  std::ofstream(config + "/a-file") << "not a folder\n";
  const std::string data = config + "/a-file/data";
  Child c = Start({"XDG_DATA_HOME=" + data, "QRL_QUIT_AFTER_FRAMES=20"}, "/NOINTRO");
  EXPECT_EQ(Wait(c, 60), 0) << Read(c.errFile);
  const std::string err = Read(c.errFile);
  const std::string cause = "the data folder " + data + "/qrl3d cannot be written (Not a directory)";
  EXPECT_NE(err.find("qrl3d: " + cause + ": the game runs on"), std::string::npos) << err;
  EXPECT_NE(err.find("Your preferences could not be saved to qrl3d.dat: " + cause + "."), std::string::npos) << err;
  for (const char *vague : {"Unknown Error", "file was not found"})
    EXPECT_EQ(err.find(vague), std::string::npos) << vague << "\n" << err;
}

TEST_F(Process, FatalErrorEndsWithFailureAndTheMessage) {
  // A program folder with the renderer modules but none of the data folders.
  const std::string bare = config + "/bare";
  fs::create_directories(bare);
  for (const auto &e : fs::directory_iterator(PLAT_ProgramFolder()))
    if (e.path().extension() == ".so") fs::create_symlink(e.path(), bare + "/" + e.path().filename().string());
  Child a = Start({"QRL_PROGRAM_DIR=" + bare, "QRL_QUIT_AFTER_FRAMES=10"});
  const int code = Wait(a, 60);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1);
  // It says which folder is missing and how the data is made.
  const std::string err = Read(a.errFile);
  EXPECT_NE(err.find("files are missing"), std::string::npos) << err;
  EXPECT_NE(err.find("The folder " + bare + "/DATA/MENUS is missing"), std::string::npos) << err;
  EXPECT_NE(err.find("./scripts/play.sh"), std::string::npos) << err;
}

TEST_F(Process, HelpVersionAndUnknownSwitchesEndWithoutStartingTheGame) {
  for (const char *asked : {"--help", "-h"}) {
    Child c = Start({}, asked);
    EXPECT_EQ(Wait(c, 30), 0) << Read(c.errFile);
    const std::string out = Read(c.outFile);
    for (const char *sw : {"/NOINTRO", "/NODEMO", "/SCREENSHOT", "/SWRENDER", "/SCREENMODE W", "/RES N",
                           "/WAITFORPROCESS ID", "/GS HOST", "--version"})
      EXPECT_NE(out.find(sw), std::string::npos) << sw << "\n" << out;
    // /SS names the shot service the rounds' strokes go to, which is what it sets.
    const size_t ss = out.find("/SS HOST");
    ASSERT_NE(ss, std::string::npos) << out;
    EXPECT_NE(out.substr(ss, out.find('\n', ss) - ss).find("shot service"), std::string::npos) << out;
    EXPECT_EQ(Read(c.errFile), "");
  }
  Child v = Start({}, "--version");
  EXPECT_EQ(Wait(v, 30), 0);
  EXPECT_EQ(Read(v.outFile).rfind("qrl3d, built ", 0), 0u) << Read(v.outFile);
  // Asked after other switches, it is answered all the same.
  Child late = Start({}, std::vector<std::string>{"/NOINTRO", "/GS", "games.example.net", "--help"});
  EXPECT_EQ(Wait(late, 30), 0) << Read(late.errFile);
  EXPECT_EQ(Read(late.outFile).rfind("usage: qrl3d", 0), 0u) << Read(late.outFile);
  // A word it does not know ends the start with the word named and the
  // way to the list, and exit code 2.
  for (const char *unknown : {"/?", "--bogus"}) {
    Child u = Start({}, std::vector<std::string>{"/NOINTRO", unknown});
    EXPECT_EQ(Wait(u, 30), 2) << Read(u.errFile);
    EXPECT_EQ(Read(u.errFile),
              std::string("qrl3d: unknown switch '") + unknown + "'; qrl3d --help lists the switches\n");
    EXPECT_EQ(Read(u.outFile), "");
  }
  // Nothing was started: no settings, no saves.
  EXPECT_FALSE(fs::exists(config + "/registry.txt"));
  EXPECT_FALSE(fs::exists(config + "/data"));
}

// The program folder may be a read-only install: a whole run writes only
// into the player's data folder, and standard output stays quiet.
TEST_F(Process, ARunWritesOnlyIntoThePlayersDataFolder) {
  auto tree = [](const std::string &root) {
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      names.push_back(it->path().string());
      if (it->is_symlink()) it.disable_recursion_pending();
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = tree(programDir);
  Child a = Start({"QRL_QUIT_AFTER_FRAMES=20"}, "/NOINTRO");
  ASSERT_EQ(Wait(a, 60), 0) << Read(a.errFile);
  EXPECT_EQ(tree(programDir), before);
  EXPECT_TRUE(fs::exists(config + "/data/qrl3d/qrl3d.dat"));
  EXPECT_TRUE(fs::is_directory(config + "/data/qrl3d/Players"));
  EXPECT_EQ(Read(a.outFile), "");
}

TEST_F(Process, LaunchGuardAndSingleInstance) {
  Child first = Start({});
  for (int i = 0; i < 1500 && LaunchTime() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint32_t firstLaunch = LaunchTime();
  ASSERT_NE(firstLaunch, 0u);
  // Within 5 seconds of the last start the next ends at once, orderly,
  // without touching the launch time, and its line says when a start will
  // be taken. A start that reaches the guard later than that (a loaded
  // machine starts a process slowly) is rightly let through, finds the
  // running copy and notes its own time: the next is tried from that one.
  bool turnedAway = false;
  std::string said;
  for (int attempt = 0; attempt < 5 && !turnedAway; ++attempt) {
    const uint32_t last = LaunchTime();
    Child second = Start({});
    EXPECT_EQ(Wait(second, 30), 0) << Read(second.errFile);
    said = Read(second.errFile);
    turnedAway = said.find("started again within 5 seconds of the last start: this start ends here; "
                           "start the game again in ") != std::string::npos;
    if (turnedAway)
      EXPECT_EQ(LaunchTime(), last);
    else
      EXPECT_GE(LaunchTime() - last, 5000u) << "a start within 5 seconds was let through\n" << said;
  }
  EXPECT_TRUE(turnedAway) << said;
  EXPECT_NE(firstLaunch, 0u);
  // Past the guard, the running copy is found: the third start hands over
  // and ends, orderly, while the first goes on.
  ForgetLaunchTime();
  Child third = Start({});
  EXPECT_EQ(Wait(third, 30), 0) << Read(third.errFile);
  EXPECT_NE(Read(third.errFile).find("already running"), std::string::npos) << Read(third.errFile);
  EXPECT_NE(LaunchTime(), 0u);
  EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0);  // still running
  kill(first.pid, SIGTERM);
  EXPECT_EQ(Wait(first, 60), 0) << Read(first.errFile);
  // Once it has ended the lock is free again.
  ForgetLaunchTime();
  Child fourth = Start({"QRL_QUIT_AFTER_FRAMES=50"});
  EXPECT_EQ(Wait(fourth, 60), 0) << Read(fourth.errFile);
}

TEST_F(Process, TextsComeFromTheGameTextFile) {
  // Language 2 from the settings: its texts load, the settings stay under
  // the key formed from the title of language 1.
  REGSTORE_UseFile(config + "/registry.txt");
  REGSTORE_SetNumber("SOFTWARE\\KV Sports\\qrl3d\\Locale", "CountryCode", 2);
  REGSTORE_UseFile("");
  Child a = Start({"QRL_QUIT_AFTER_FRAMES=20", "QRL_TRACE=1"}, "/NOINTRO");
  ASSERT_EQ(Wait(a, 60), 0) << Read(a.errFile);
  const std::string trace = Read(a.errFile);
  for (const char *service : {"SetLanguage", "FreeAllStrings", "ScreenManagerFrame", "GameText"})
    EXPECT_EQ(trace.find(service), std::string::npos) << service << "\n" << trace;
  const std::string settings = Read(config + "/registry.txt");
  EXPECT_NE(settings.find("qrl3d\\Start"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("version francaise"), std::string::npos) << settings;

  // Without the file the game runs on with empty texts, and names the file.
  const std::string bare = config + "/notexts";
  fs::create_directories(bare + "/DATA/MENUS");
  for (const auto &e : fs::directory_iterator(PLAT_ProgramFolder())) {
    const std::string name = e.path().filename().string();
    if (name == "DATA") continue;
    if (e.is_directory())
      fs::create_directory_symlink(e.path(), bare + "/" + name);
    else if (e.path().extension() == ".so")
      fs::create_symlink(e.path(), bare + "/" + name);
  }
  for (const auto &e : fs::directory_iterator(PLAT_ProgramFolder() + "/DATA")) {
    const std::string name = e.path().filename().string();
    if (name != "MENUS") fs::create_directory_symlink(e.path(), bare + "/DATA/" + name);
  }
  for (const auto &e : fs::directory_iterator(PLAT_ProgramFolder() + "/DATA/MENUS"))
    if (e.path().filename() != "GameText.dat")
      fs::create_symlink(e.path(), bare + "/DATA/MENUS/" + e.path().filename().string());
  ForgetLaunchTime();
  Child b = Start({"QRL_PROGRAM_DIR=" + bare, "QRL_QUIT_AFTER_FRAMES=20"}, "/NOINTRO");
  EXPECT_EQ(Wait(b, 60), 0) << Read(b.errFile);
  const std::string err = Read(b.errFile);
  EXPECT_NE(err.find(bare + "/DATA/MENUS/GameText.dat is missing"), std::string::npos) << err;

  // A title that is not one plain name never moves the settings.
  std::ofstream(bare + "/DATA/MENUS/GameText.dat") << "gDarvoHanroStr|0|1|..\\Elsewhere\n";
  ForgetLaunchTime();
  Child c = Start({"QRL_PROGRAM_DIR=" + bare, "QRL_QUIT_AFTER_FRAMES=20"}, "/NOINTRO");
  EXPECT_EQ(Wait(c, 60), 0) << Read(c.errFile);
  EXPECT_EQ(Read(config + "/registry.txt").find("Elsewhere"), std::string::npos);
}

TEST_F(Process, RendererMessagesFollowThePrintChannels) {
  // The renderer's start message is on the "graphics" channel: printed on
  // standard output only when the setting switches that channel on. The
  // clock is measured in this start.
  const std::string started = "[plainpix] software renderer started";
  Child a = Start({"QRL_QUIT_AFTER_FRAMES=20", "PRINT_CHANNEL=graphics", "QRL_TRACE=1", "QRL_CPU_HZ="}, "/NOINTRO");
  EXPECT_EQ(Wait(a, 60), 0) << Read(a.errFile);
  EXPECT_NE(Read(a.outFile).find(started), std::string::npos) << Read(a.outFile);
  const std::string trace = Read(a.errFile);
  EXPECT_EQ(trace.find(started), std::string::npos) << trace;
  // The trace is on, and debug output, performance counters and the
  // processor check are not in it.
  EXPECT_NE(trace.find("StartTime = "), std::string::npos) << trace;
  for (const char *service : {"PRINT_init", "CPU_performanceset", "processor"})
    EXPECT_EQ(trace.find(service), std::string::npos) << service;

  ForgetLaunchTime();
  Child b = Start({"QRL_QUIT_AFTER_FRAMES=20"}, "/NOINTRO");
  EXPECT_EQ(Wait(b, 60), 0) << Read(b.errFile);
  EXPECT_EQ(Read(b.outFile).find(started), std::string::npos) << Read(b.outFile);
  EXPECT_EQ(Read(b.errFile).find(started), std::string::npos) << Read(b.errFile);
}

// A start that has to measure the processor's clock keeps what it measured
// in its settings with the processor it ran on: the next start on it takes
// the kept clock and measures nothing (a second measurement would write a
// figure of its own, a few kHz apart).
TEST_F(Process, AMeasuredClockIsKeptForTheNextStart) {
  if (CPU_systemclock() != 0) GTEST_SKIP() << "this processor states its clock: nothing is measured or kept";
  auto kept = [this] {
    REGSTORE_UseFile(config + "/registry.txt");
    RegValue processor, clock;
    std::string text;
    if (REGSTORE_Get("SOFTWARE\\KV Sports\\qrl3d\\Start", "Processor", &processor) &&
        REGSTORE_Get("SOFTWARE\\KV Sports\\qrl3d\\Start", "Processor Clock", &clock) && clock.data.size() == 4)
      text = std::string(processor.data.begin(), processor.data.end()) + " @ " +
             std::to_string(clock.data[0] | clock.data[1] << 8 | clock.data[2] << 16 |
                            static_cast<uint32_t>(clock.data[3]) << 24);
    REGSTORE_UseFile("");
    return text;
  };
  ASSERT_EQ(kept(), "");
  Child a = Start({"QRL_QUIT_AFTER_FRAMES=20", "QRL_CPU_HZ="}, "/NOINTRO");
  ASSERT_EQ(Wait(a, 60), 0) << Read(a.errFile);
  const std::string first = kept();
  ASSERT_NE(first, "") << "the measured clock was not kept";

  ForgetLaunchTime();
  Child b = Start({"QRL_QUIT_AFTER_FRAMES=20", "QRL_CPU_HZ="}, "/NOINTRO");
  ASSERT_EQ(Wait(b, 60), 0) << Read(b.errFile);
  EXPECT_EQ(kept(), first) << "the second start measured again";
}

TEST_F(Process, HeadlessRunListsOnlyLaterPartsAsNotBuilt) {
  Child a = Start({"QRL_QUIT_AFTER_FRAMES=20", "QRL_TRACE=1"}, "/NOINTRO");
  ASSERT_EQ(Wait(a, 60), 0) << Read(a.errFile);
  const std::string err = Read(a.errFile);
  // The start-up and shut-down of the system layer, the drawing layer and
  // the course data, the golfer table, the game's sounds and the music
  // sources and the comm layer's shut-down are built.
  for (const char *built : {"StartupSequence", "ShutdownSequence", "JW_", "Fnp", "Font", "Cursor", "atalogue",
                            "corecard", "Wind", "Movie", "Dct", "Picture", "CleanTempGolferFolder", "Sleep",
                            "InitBuiltInGolfers", "CreateGameForMode", "FreeComputerGolferGlobals", "Sound",
                            "StartShellMusic", "StopAmbienceAndMusic", "StartRangeAmbience", "CreateGameSounds",
                            "ServiceSounds", "ReleaseSoundSets", "FadeOutAllSounds", "EnsureSoundStarted",
                            "CreateMusicSource", "CloseMp3MusicSource", "CloseCdAudioPlayer", "DestroyCommLayer"})
    EXPECT_EQ(err.find(std::string("qrl3d: ") + built), std::string::npos) << built << "\n" << err;
  EXPECT_TRUE(fs::exists(config + "/data/qrl3d/qrl3d.dat"));
}

// A logo movie whose first sound chunk claims more than any ring holds
// (0x00FFFFF0 bytes): the movie ends there without a word to the player,
// the intro plays and the start goes on to the menu.
TEST_F(Process, ADamagedIntroMovieEndsAndTheStartGoesOnToTheMenu) {
  const fs::path data = fs::path(programDir) / "DATA";
  const fs::path real = fs::read_symlink(data);
  fs::remove(data);
  fs::create_directories(data / "VIDEO");
  for (const auto &e : fs::directory_iterator(real))
    if (e.path().filename() != "VIDEO") fs::create_symlink(e.path(), data / e.path().filename());
  for (const auto &e : fs::directory_iterator(real / "VIDEO"))
    if (e.path().filename() != "kvslogo.mad") fs::create_symlink(e.path(), data / "VIDEO" / e.path().filename());
  std::string logo = Read((real / "VIDEO" / "kvslogo.mad").string());
  size_t at = 0;
  while (at + 8 <= logo.size() && logo.compare(at, 4, "SCDl") != 0) {
    const auto *p = reinterpret_cast<const uint8_t *>(logo.data() + at + 4);
    const uint32_t size = (p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24) & 0xFFFFFF;
    ASSERT_GE(size, 8u);
    at += size;
  }
  ASSERT_LT(at + 8, logo.size()) << "the logo movie has no sound chunk";
  logo.replace(at + 4, 4, std::string("\xF0\xFF\xFF\x00", 4));
  std::ofstream(data / "VIDEO" / "kvslogo.mad", std::ios::binary) << logo;

  Child a = Start({"QRL_QUIT_AFTER_FRAMES=20", "QRL_TRACE=1"});
  EXPECT_EQ(Wait(a, 120), 0) << Read(a.errFile);
  const std::string err = Read(a.errFile);
  EXPECT_NE(err.find("STREAM - invalid chunk (53 43 44 6c f0 ff ff 00)"), std::string::npos) << err;
  EXPECT_NE(err.find("qrl3d: stage main menu\n"), std::string::npos) << err;
}

// The tick (the monotonic clock in milliseconds) of each line "<key> = <tick>".
std::vector<long> Ticks(const std::string &text, const std::string &key) {
  std::vector<long> ticks;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + " = ", 0) == 0) ticks.push_back(std::stol(line.substr(key.size() + 3)));
  return ticks;
}

TEST_F(Process, RelaunchStartsOurOwnProgramWhichWaitsForTheOldCopy) {
  // Started from another folder that holds a program of the same name: the
  // relaunch must never run that one.
  const std::string other = config + "/elsewhere", planted = config + "/planted-ran";
  fs::create_directories(other);
  std::ofstream(other + "/qrl3d") << "#!/bin/sh\ntouch " << planted << "\n";
  fs::permissions(other + "/qrl3d", fs::perms::owner_all);
  // The new copy outlives its parent and becomes ours.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const long started = static_cast<long>(PLAT_GetTickCount());
  Child old = Start({"QRL_TRACE=1", "QRL_RELAUNCH_AFTER_FRAMES=5", "QRL_QUIT_AFTER_FRAMES=40"}, "", other);
  EXPECT_EQ(Wait(old, 90), 0) << Read(old.errFile);
  int status = 0;
  pid_t copy = 0;
  for (int i = 0; i < 3000 && copy == 0; ++i) {
    copy = waitpid(-1, &status, WNOHANG);
    if (copy == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  const std::string err = Read(old.errFile);
  ASSERT_GT(copy, 0) << err;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  EXPECT_FALSE(fs::exists(planted));
  EXPECT_EQ(err.find("already running"), std::string::npos) << err;
  EXPECT_EQ(err.find("within 5 seconds"), std::string::npos) << err;
  // Both copies ran their loop; the new one only once the old one had ended.
  const std::vector<long> starts = Ticks(err, "StartTime"), ends = Ticks(err, "EndTime");
  ASSERT_EQ(starts.size(), 2u) << err;
  ASSERT_EQ(ends.size(), 2u) << err;
  EXPECT_GE(starts[1], ends[0]) << err;
  // Without /NOINTRO the title and legal screens held the old copy's start
  // for at least 3 + 4 seconds.
  EXPECT_GE(starts[0] - started, 7000) << err;
}

// The 3-D set-up's choice, as the preferences screen stores it before it
// relaunches the program: the next start draws with that renderer module
// in that display mode.
TEST_F(Process, TheStoredRendererAndModeAreTheNextStarts) {
  REGSTORE_UseFile(config + "/registry.txt");
  ASSERT_EQ(TDSETUP_Init(programDir.c_str()), 0);
  ASSERT_EQ(TDSETUP_SetCurrentRenderer("hq"), 0);
  ASSERT_EQ(TDSETUP_SetCurrentResolution("1024 x 768"), 0);
  ASSERT_EQ(TDSETUP_SaveSettings(), 0);
  TDSETUP_Release();
  REGSTORE_UseFile("");
  Child c = Start({"QRL_TRACE=1", "QRL_QUIT_AFTER_FRAMES=5"}, "/NOINTRO");
  EXPECT_EQ(Wait(c, 90), 0);
  const std::string err = Read(c.errFile);
  EXPECT_NE(err.find("hq7z.so"), std::string::npos) << err;
  // The start writes back the mode it runs in.
  REGSTORE_UseFile(config + "/registry.txt");
  uint32_t mode = 9;
  EXPECT_EQ(ReadRegPref(kRegGameScreenResolution, &mode), 0);
  REGSTORE_UseFile("");
  EXPECT_EQ(mode, 2u) << err;
}

}  // namespace

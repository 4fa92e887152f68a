#include "platform/registry_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "support/file_modes.h"
#include "sys/registry_key.h"

namespace {

std::string TempDir() {
  std::string dir = std::filesystem::temp_directory_path() / ("qrl_reg_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

const char *TitleText() { return "Test Title"; }

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    file = dir + "/registry.txt";
    std::filesystem::remove(file);
    REGSTORE_UseFile(file);
    RegistryKey::SetProductKeySource(TitleText);
  }
  void TearDown() override {
    REGSTORE_UseFile("");
    std::filesystem::remove_all(dir);
  }
  void WriteText(const std::string &text, const std::string &to = "") {
    FILE *f = std::fopen((to.empty() ? file : to).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  static std::string ReadText(const std::string &from) {
    std::string s;
    if (FILE *f = std::fopen(from.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  }
  ino_t Inode() const {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  static bool Number(const std::string &key, const std::string &name, uint32_t *n) {
    RegValue v;
    if (!REGSTORE_Get(key, name, &v) || v.type != RegType::Number || v.data.size() != 4) return false;
    *n = v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<uint32_t>(v.data[3]) << 24;
    return true;
  }
  std::string dir, file;
};

TEST_F(Registry, StoreSurvivesRestartAndIsOwnerOnly) {
  ASSERT_TRUE(REGSTORE_SetNumber("SOFTWARE\\A\\B", "Launch Time", 0x12345678));
  ASSERT_TRUE(REGSTORE_SetString("software\\a\\b", "Name with %", "x y\nz"));
  const uint8_t bin[3] = {0, 0xFF, 7};
  ASSERT_TRUE(REGSTORE_Set("SOFTWARE\\A\\B", "Bin", RegType::Binary, bin, 3));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  REGSTORE_UseFile(file);  // a restarted store reads the file again
  RegValue v;
  ASSERT_TRUE(REGSTORE_Get("Software\\A\\B", "LAUNCH TIME", &v));
  EXPECT_EQ(v.type, RegType::Number);
  EXPECT_EQ(v.data, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  ASSERT_TRUE(REGSTORE_Get("SOFTWARE\\A\\B", "name with %", &v));
  EXPECT_STREQ(reinterpret_cast<const char *>(v.data.data()), "x y\nz");
  ASSERT_TRUE(REGSTORE_Get("SOFTWARE\\A\\B", "Bin", &v));
  EXPECT_EQ(v.data, (std::vector<uint8_t>{0, 0xFF, 7}));
  EXPECT_TRUE(REGSTORE_KeyExists("SOFTWARE\\A"));
  EXPECT_FALSE(REGSTORE_KeyExists("SOFTWARE\\AB"));
}

TEST_F(Registry, DamageIsReportedDroppedAndEachCopyKept) {
  const std::string head = "qrl3d registry 1\nK SOFTWARE\\X\nV Good 4 05000000\n";
  const struct {
    const char *what;
    std::string tail;
    const char *said;
  } cases[] = {
      {"random bytes", std::string("K \x01\xfe\xff junk\n") + "V Lost 4 01000000\n", "2 lines not well formed"},
      {"bad values", "V Bad 4 zz\nV Short 4 0100\nV Lower 1 6a00\nV Extra 4 01000000 7\ngarbage\n",
       "5 lines not well formed"},
      {"cut mid-line", "V Late 1 4142", "(cut short in the middle of a line)"},
  };
  int copies = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(head + c.tail);
    REGSTORE_UseFile(file);
    testing::internal::CaptureStderr();
    RegValue v;
    EXPECT_TRUE(REGSTORE_Get("SOFTWARE\\X", "Good", &v));
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string copy = dir + "/registry.bad." + std::to_string(++copies);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("kept as " + copy), std::string::npos) << said;
    EXPECT_EQ(ReadText(copy), head + c.tail);  // the damaged file as it was
    EXPECT_EQ(REGSTORE_KeyExists("SOFTWARE"), true);
    for (const char *gone : {"Lost", "Bad", "Short", "Lower", "Extra", "Late"})
      EXPECT_FALSE(REGSTORE_Get("SOFTWARE\\X", gone, &v)) << gone;
    // The next write rewrites it sound; nothing more is said.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(REGSTORE_SetNumber("SOFTWARE\\X", "New", 1));
    REGSTORE_UseFile(file);
    EXPECT_TRUE(REGSTORE_Get("SOFTWARE\\X", "Good", &v));
    EXPECT_TRUE(REGSTORE_Get("SOFTWARE\\X", "New", &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  // The same damage seen again (by a second copy of the game) keeps no
  // second copy; only the last few copies are kept.
  WriteText(head + "garbage\n");
  for (int i = 0; i < 2; ++i) {
    REGSTORE_UseFile(file);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(REGSTORE_KeyExists("SOFTWARE\\X"));
    testing::internal::GetCapturedStderr();
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/registry.bad.4"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/registry.bad.5"));
  for (int i = 0; i < 4; ++i) {
    WriteText(head + "garbage " + std::to_string(i) + "\n");
    REGSTORE_UseFile(file);
    testing::internal::CaptureStderr();
    REGSTORE_KeyExists("SOFTWARE\\X");
    testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> kept;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("registry.bad.", 0) == 0) kept.push_back(e.path().filename());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"registry.bad.4", "registry.bad.5", "registry.bad.6",
                                            "registry.bad.7", "registry.bad.8"}));
}

TEST_F(Registry, ChangesAreAppendedAndABurstCostsAtMostOneRewrite) {
  // A big file of valid lines: a start's burst of writes leaves it in place
  // (the same file, not a rewritten copy) and every value is on disk.
  std::string text = "qrl3d registry 1\n";
  for (int k = 0; k < 2000; ++k) {
    text += "K SOFTWARE\\Big\\K" + std::to_string(k) + "\n";
    for (int v = 0; v < 10; ++v) text += "V N" + std::to_string(v) + " 4 01020304\n";
  }
  WriteText(text);
  REGSTORE_UseFile(file);
  const ino_t before = Inode();
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(REGSTORE_SetNumber("SOFTWARE\\Start", "Value " + std::to_string(i % 5), i));
    EXPECT_EQ(Inode(), before) << i;
  }
  ASSERT_TRUE(REGSTORE_Delete("SOFTWARE\\Start", "Value 0"));
  EXPECT_EQ(Inode(), before);
  REGSTORE_UseFile(file);
  uint32_t n = 0;
  EXPECT_EQ(Number("SOFTWARE\\Start", "Value 4", &n), true);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(Number("SOFTWARE\\Start", "Value 1", &n), true);
  EXPECT_EQ(n, 6u);
  EXPECT_FALSE(Number("SOFTWARE\\Start", "Value 0", &n));
  EXPECT_TRUE(Number("SOFTWARE\\Big\\K1999", "N9", &n));

  // A first start: the first write makes the file, the rest append to it.
  std::filesystem::remove(file);
  REGSTORE_UseFile(file);
  ASSERT_TRUE(REGSTORE_CreateKey("SOFTWARE\\Fresh"));
  const ino_t made = Inode();
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(REGSTORE_SetNumber("SOFTWARE\\Fresh", "V" + std::to_string(i), i));
  EXPECT_EQ(Inode(), made);
  // A value written again and again does not grow the file for ever: once
  // stale lines pile up the file is rewritten to one line per value.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(REGSTORE_SetNumber("SOFTWARE\\Fresh", "V0", i));
  const std::string compacted = ReadText(file);
  EXPECT_LT(std::count(compacted.begin(), compacted.end(), '\n'), 200);
  REGSTORE_UseFile(file);
  EXPECT_TRUE(Number("SOFTWARE\\Fresh", "V0", &n));
  EXPECT_EQ(n, 499u);
  EXPECT_TRUE(Number("SOFTWARE\\Fresh", "V7", &n));
  EXPECT_EQ(n, 7u);
}

TEST_F(Registry, StaleTemporariesOfOurOwnAreRemovedAtOpen) {
  ASSERT_TRUE(REGSTORE_SetNumber("SOFTWARE\\A", "X", 1));
  // What a run killed in the middle of a rewrite leaves behind, beside names
  // that only look alike.
  for (const char *name : {"registry.txt.tmp.4242", "registry.txt.tmp.1", "registry.txt.tmp.x",
                           "registry.txt.tmp.", "other.txt.tmp.7"})
    WriteText(std::string(64 * 1024, 'x'), dir + "/" + name);
  REGSTORE_UseFile(file);
  uint32_t n = 0;
  EXPECT_TRUE(Number("SOFTWARE\\A", "X", &n));
  EXPECT_FALSE(std::filesystem::exists(dir + "/registry.txt.tmp.4242"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/registry.txt.tmp.1"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/registry.txt.tmp.x"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/registry.txt.tmp."));
  EXPECT_TRUE(std::filesystem::exists(dir + "/other.txt.tmp.7"));
}

TEST_F(Registry, AFolderThatCannotBeWrittenIsSaidOnceAndLeftAsItIs) {
  ASSERT_TRUE(REGSTORE_SetNumber("SOFTWARE\\A", "X", 7));
  // Folder and file as a player finds another's install: readable only.
  chmod(file.c_str(), 0444);
  chmod(dir.c_str(), 0555);
  const std::string err = dir + ".err";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Not even root may write it: the child gives up the rights over modes.
    int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    if (!testsupport::HonourFileModes()) _exit(3);
    REGSTORE_UseFile(file);
    uint32_t n = 0;
    const bool read = Number("SOFTWARE\\A", "X", &n) && n == 7;
    const bool wrote = REGSTORE_SetNumber("SOFTWARE\\A", "X", 8) || REGSTORE_SetNumber("SOFTWARE\\A", "Y", 1);
    _exit(read && !wrote ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string said = ReadText(err);
  std::filesystem::remove(err);
  // One line, the first, with the folder and the reason.
  EXPECT_EQ(said, "qrl3d: the settings folder " + dir +
                      " cannot be written (Permission denied): the game runs on, but no setting "
                      "will be kept\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0555u);
  chmod(dir.c_str(), 0700);
}

TEST_F(Registry, SettingsFolderIsMadeOwnerOnlyAndNeverChanged) {
  // The environment the folder is chosen from, restored afterwards.
  const char *names[] = {"QRL_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME", "XDG_RUNTIME_DIR"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char *n : names)
    if (const char *v = std::getenv(n)) saved.emplace_back(n, v);
  auto use = [&](std::initializer_list<std::pair<const char *, std::string>> set) {
    for (const char *n : names) unsetenv(n);
    for (const auto &[n, v] : set) setenv(n, v.c_str(), 1);
  };
  const mode_t mask = umask(022);
  struct stat st {};
  // Made when missing: owner-only, its parents as usual.
  use({{"HOME", dir + "/home"}});
  EXPECT_EQ(PLAT_ConfigFolder(), dir + "/home/.config/qrl3d");
  ASSERT_EQ(stat((dir + "/home/.config/qrl3d").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An existing folder keeps the access its owner gave it.
  chmod((dir + "/home/.config/qrl3d").c_str(), 0555);
  EXPECT_EQ(PLAT_ConfigFolder(), dir + "/home/.config/qrl3d");
  ASSERT_EQ(stat((dir + "/home/.config/qrl3d").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0555u);
  chmod((dir + "/home/.config/qrl3d").c_str(), 0700);
  // The order of the choices; without a home the user's runtime folder, and
  // never a name in a shared temporary folder.
  use({{"XDG_CONFIG_HOME", dir + "/xdg"}, {"HOME", dir + "/home"}});
  EXPECT_EQ(PLAT_ConfigFolder(), dir + "/xdg/qrl3d");
  use({{"XDG_RUNTIME_DIR", dir + "/run"}});
  EXPECT_EQ(PLAT_ConfigFolder(), dir + "/run/qrl3d");
  // A home that cannot hold the folder (a file) gives way to the runtime
  // folder, as a missing one does.
  WriteText("", dir + "/homefile");
  use({{"HOME", dir + "/homefile"}, {"XDG_RUNTIME_DIR", dir + "/run"}});
  EXPECT_EQ(PLAT_ConfigFolder(), dir + "/run/qrl3d");
  use({{"HOME", dir + "/homefile"}});
  EXPECT_EQ(PLAT_ConfigFolder(), dir + "/homefile/.config/qrl3d");
  EXPECT_EQ(PLAT_FolderProblem(PLAT_ConfigFolder()), ENOTDIR);
  use({});
  EXPECT_EQ(PLAT_ConfigFolder(), "");
  umask(mask);
  use({});
  for (const auto &[n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
}

TEST_F(Registry, KeyConversions) {
  RegistryKey key("Graphics", 1);
  ASSERT_TRUE(key.IsOpen());
  EXPECT_EQ(key.Path(), "SOFTWARE\\KV Sports\\Test Title\\Graphics");
  ASSERT_EQ(key.SetString("Text", "abcd"), 1);
  ASSERT_EQ(key.SetDword("Number", 1234), 1);
  ASSERT_EQ(key.SetString("Fifteen", "15"), 1);
  ASSERT_EQ(key.SetString("Word", "word"), 1);
  const uint8_t bin[2] = {0x34, 0x12};
  ASSERT_TRUE(REGSTORE_Set(key.Path(), "Bin", RegType::Binary, bin, 2));

  char small[4] = {1, 2, 3, 4};
  EXPECT_EQ(key.GetString("Text", small, sizeof small), 0);
  for (char c : small) EXPECT_EQ(static_cast<uint8_t>(c), 0xCCu);
  char buf[16];
  EXPECT_EQ(key.GetString("Number", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "1234");
  EXPECT_EQ(key.GetString("Text", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(key.GetString("Bin", buf, sizeof buf), 0);

  struct Case {
    const char *name;
    int result;
    uint32_t value;
  } cases[] = {{"Fifteen", 1, 15}, {"Word", 1, 0}, {"Number", 1, 1234}, {"Bin", 1, 0x1234}, {"Missing", 0, 99}};
  for (const Case &c : cases) {
    uint32_t n = 99;
    EXPECT_EQ(key.GetDword(c.name, &n), c.result) << c.name;
    EXPECT_EQ(n, c.value) << c.name;
  }
  // A value longer than the read buffer cannot be read.
  std::string big(600, 'x');
  ASSERT_EQ(key.SetString("Big", big.c_str()), 1);
  char bigBuf[1024];
  EXPECT_EQ(key.GetString("Big", bigBuf, sizeof bigBuf), 0);
  key.Close();

  RegistryKey missing("Locale", 0);
  EXPECT_FALSE(missing.IsOpen());
  uint32_t n = 5;
  EXPECT_EQ(missing.GetDword("CountryCode", &n), 0);
  EXPECT_EQ(missing.SetDword("CountryCode", 1), 0);
}

}  // namespace

// A home the user may not write: the runtime folder takes the settings, and
// without one the cause said is the real one, never "No such file".
TEST_F(Registry, AHomeThatCannotBeWrittenGivesWayAndIsNamedForWhatItIs) {
  const std::string home = dir + "/lockedhome", run = dir + "/run";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(run);
  chmod(home.c_str(), 0555);
  chmod(run.c_str(), 0777);
  chmod(dir.c_str(), 0755);
  const std::string err = dir + "/said.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(fd, 2);
    if (!testsupport::HonourFileModes()) _exit(3);
    for (const char *n : {"QRL_CONFIG_DIR", "XDG_CONFIG_HOME"}) unsetenv(n);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    if (PLAT_ConfigFolder() != run + "/qrl3d") _exit(4);
    unsetenv("XDG_RUNTIME_DIR");
    if (PLAT_ConfigFolder() != home + "/.config/qrl3d") _exit(5);
    if (PLAT_FolderProblem(PLAT_ConfigFolder()) != EACCES) _exit(6);
    REGSTORE_UseFile("");
    _exit(REGSTORE_SetNumber("SOFTWARE\\A", "X", 1) ? 7 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadText(err), "qrl3d: the settings folder " + home +
                               "/.config/qrl3d cannot be written (Permission denied): the game runs on, "
                               "but no setting will be kept\n");
  chmod(home.c_str(), 0700);
}

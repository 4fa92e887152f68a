/*
 * Checks the settings record: its defaults, its byte layout, and how it is loaded from and saved
 * to qrl3d.dat on the scratch hard disk. Changed() supplies a record unlike the defaults,
 * FileBytes() the file image expected for a record, and Same() tells whether a load took the file
 * or left the defaults. The fixture's boxes_ count shows whether a save warned the player. The
 * read-only cases run in a forked child, which reports back through its exit status and the files
 * it writes.
 */
#include "sys/golf_prefs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "files_fixture.h"
#include "support/file_modes.h"

namespace {

// Two header bytes, 0x36 then 0x12 unless a test passes others, come before the record. With 44
// record bytes the file is 46 long.
std::string FileBytes(const GolfPrefs &p, uint8_t h0 = 0x36, uint8_t h1 = 0x12) {
  uint8_t rec[GolfPrefs::kRecordSize];
  p.ToBytes(rec);
  return std::string{static_cast<char>(h0), static_cast<char>(h1)} +
         std::string(reinterpret_cast<const char *>(rec), sizeof rec);
}

GolfPrefs Changed() {
  GolfPrefs p;
  p.SetGameSounds(1);
  p.SetCommentary(0);
  p.SetMusicSources(0, 1);
  p.SetField24(0x01020304);
  p.SetField28(2);
  p.SetPipCamera(9);
  p.SetFullCamera(-2);
  p.field8 = -7;
  return p;
}

// Compares the stored form, so records are the same when they would write the same bytes.
bool Same(const GolfPrefs &a, const GolfPrefs &b) {
  uint8_t x[GolfPrefs::kRecordSize], y[GolfPrefs::kRecordSize];
  a.ToBytes(x);
  b.ToBytes(y);
  return std::memcmp(x, y, sizeof x) == 0;
}

class GolfPrefsFile : public FilesFixture {
 protected:
  std::filesystem::path File() { return hd_ / "qrl3d.dat"; }

  // Runs body as a player who cannot write the program folder and returns
  // its result (0-255): the folder is made read-only for the while, and a
  // child run as root gives up the rights that pass over it.
  int AsPlayerOfAReadOnlyInstall(const std::function<int()> &body) {
    std::filesystem::permissions(hd_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // The child changes its own copy of boxes_ and of the message hook, so body has to return
    // whatever the parent should check. Leaving through _exit keeps the child from running the
    // test program's exit handlers or TearDown, which would delete the folder under the parent.
    const pid_t child = ::fork();
    if (child == 0) {
      // 255 means the rights could not be given up and 254 that the child did not exit normally,
      // so body should return neither.
      if (!testsupport::HonourFileModes()) ::_exit(255);
      ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::filesystem::permissions(hd_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
  }
  std::filesystem::perms Mode() { return std::filesystem::status(File()).permissions(); }
};

}  // namespace

TEST(GolfPrefsRecord, DefaultsAndLayout) {
  GolfPrefs p;
  EXPECT_EQ(p.flags, 0x149Fu);  // bits 0-4, 7, 10 and 12
  EXPECT_EQ(p.field12, 1);
  EXPECT_EQ(p.GetField24(), 1);
  EXPECT_EQ(p.GetField28(), 1);
  EXPECT_EQ(p.GetField32(), 2);
  EXPECT_EQ(p.GetPipCamera(), 3);
  EXPECT_EQ(p.GetFullCamera(), 6);
  const std::string b = FileBytes(Changed());
  ASSERT_EQ(b.size(), GolfPrefs::kFileSize);
  struct At {
    size_t offset;
    uint8_t byte;
  } at[] = {{0, 0x36}, {1, 0x12}, {2 + 8, 0xF9}, {2 + 9, 0xFF}, {2 + 24, 0x04},
            {2 + 27, 0x01}, {2 + 36, 9}, {2 + 40, 0xFE}, {2 + 43, 0xFF}};
  // Numbers are stored low byte first: 0x01020304 at record offset 24 begins with 04 and ends with
  // 01, and -7 at offset 8 begins F9 FF. The 2 in each offset skips the header.
  for (const auto &a : at) EXPECT_EQ(static_cast<uint8_t>(b[a.offset]), a.byte) << a.offset;
  // Resetting the game options leaves the other half alone.
  GolfPrefs q = Changed();
  q.SetGameDefaults();
  EXPECT_EQ(q.GetMp3Music(), 1);
  EXPECT_EQ(q.GetPipCamera(), 3);
  q.SetDefaults();
  EXPECT_EQ(q.GetMp3Music(), 0);
  EXPECT_EQ(q.field8, 0);
}

TEST(GolfPrefsRecord, Bit12ReadsZeroInSoftwareRendering) {
  GolfPrefs p;
  p.SetFlagBit12(1);
  EXPECT_EQ(p.GetFlagBit12(), 0);
  // The stored bit stays set while it reads as 0; the same record reads 1 once the query answers
  // true.
  GolfPrefs::SetHardwareRendererQuery([] { return false; });
  EXPECT_EQ(p.GetFlagBit12(), 0);
  GolfPrefs::SetHardwareRendererQuery([] { return true; });
  EXPECT_EQ(p.GetFlagBit12(), 1);
  p.SetFlagBit12(0);
  EXPECT_EQ(p.GetFlagBit12(), 0);
  // The query is shared by all records, so it is cleared for the tests that follow.
  GolfPrefs::SetHardwareRendererQuery(nullptr);
}

TEST_F(GolfPrefsFile, WhichFilesAreTaken) {
  const std::string good = FileBytes(Changed());
  struct Case {
    const char *what;
    std::string bytes;
    bool taken;
  } cases[] = {
      {"valid", good, true},
      {"wrong byte order", FileBytes(Changed(), 0x12, 0x36), false},
      {"47 bytes", good + "x", false},
      {"45 bytes", good.substr(0, 45), false},
      {"empty", "", false},
  };
  for (const auto &c : cases) {
    Write(File(), c.bytes);
    GolfPrefs p;
    p.Load();
    // Changed() and the defaults differ, so just one of these two checks can hold: a refused file
    // must leave the whole record at its defaults.
    EXPECT_EQ(Same(p, Changed()), c.taken) << c.what;
    EXPECT_EQ(Same(p, GolfPrefs()), !c.taken) << c.what;
    // The next save repairs whatever was there.
    p.Save();
    EXPECT_EQ(Read(File()), FileBytes(p)) << c.what;
  }
  std::filesystem::remove(File());
  GolfPrefs p;
  p.Load();
  EXPECT_TRUE(Same(p, GolfPrefs()));
  EXPECT_EQ(boxes_, 0);
}

TEST_F(GolfPrefsFile, CommandLineThenFileAndRestart) {
  GolfPrefs saved;
  saved.SetGameSounds(1);
  saved.SetPipCamera(4);
  saved.Save();
  // /NOGAMESOUNDS is applied before loading; the file has the last word.
  GolfPrefs restarted;
  restarted.SetGameSounds(0);
  restarted.Load();
  EXPECT_EQ(restarted.GetGameSounds(), 1);
  EXPECT_EQ(restarted.GetPipCamera(), 4);
  EXPECT_TRUE(Same(restarted, saved));
}

TEST_F(GolfPrefsFile, SaveFailureIsShownAsAWarning) {
  // Something that is not a file stands in the way of the rename.
  std::filesystem::create_directories(File() / "x");
  GolfPrefs p;
  p.Save();
  EXPECT_EQ(boxes_, 1);
  EXPECT_TRUE(std::filesystem::is_directory(File() / "x"));
  // The failed save must also take its temporary file away.
  EXPECT_FALSE(std::filesystem::exists(hd_ / "qrl3d.dat.new"));
}

TEST_F(GolfPrefsFile, SaveKeepsTheFilesModeAndOwner) {
  Write(File(), "old");
  std::filesystem::permissions(File(), std::filesystem::perms(0666));
  const bool root = ::geteuid() == 0;
  // Giving a file to another user needs root, so the owner is checked only then.
  if (root) {
    ASSERT_EQ(::chown(File().c_str(), 65534, 65534), 0);
  }
  Changed().Save();
  EXPECT_EQ(Read(File()), FileBytes(Changed()));
  EXPECT_EQ(Mode(), std::filesystem::perms(0666));
  struct stat st{};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
}

TEST_F(GolfPrefsFile, ReadOnlyInstallSavesInPlaceOrSaysWhyOnce) {
  // A writable file in a folder that takes no temporary is written in place,
  // silently, as often as the game saves.
  Write(File(), FileBytes(GolfPrefs()));
  std::filesystem::permissions(File(), std::filesystem::perms(0666));
  EXPECT_EQ(AsPlayerOfAReadOnlyInstall([this] {
              GolfPrefs p = Changed();
              for (int i = 0; i < 3; ++i) p.Save();
              // The count starts from the parent's 0, so 0 here means that three saves showed no
              // box.
              return boxes_;
            }),
            0);
  EXPECT_EQ(Read(File()), FileBytes(Changed()));
  EXPECT_EQ(Mode(), std::filesystem::perms(0666));
  EXPECT_FALSE(std::filesystem::exists(hd_ / "qrl3d.dat.new"));
  GolfPrefs loaded;
  loaded.Load();
  EXPECT_TRUE(Same(loaded, Changed()));

  // A file that cannot be written either: one box, naming the file and the
  // system's reason, however often the game saves.
  std::filesystem::permissions(File(), std::filesystem::perms(0444));
  std::string said;
  EXPECT_EQ(AsPlayerOfAReadOnlyInstall([&] {
              PLAT_SetMessageBoxHook([&](const char *text, const char *, uint32_t) {
                said += text;
                ++boxes_;
                return static_cast<int>(PLAT_IDOK);
              });
              GolfPrefs p;
              for (int i = 0; i < 3; ++i) p.Save();
              const bool named = said.find("qrl3d.dat") != std::string::npos &&
                                 said.find(std::strerror(EACCES)) != std::string::npos;
              // 11 is one box plus 10 for a text with both the file name and the EACCES message; a
              // box on each save would give 13 or 3.
              return boxes_ + (named ? 10 : 0);
            }),
            11);
  // The child tried to save defaults, so finding the changed record shows that the failed saves
  // left the old bytes whole.
  EXPECT_EQ(Read(File()), FileBytes(Changed()));
}

/*
 * Drives the JW file layer through its own calls and checks the results against the real folders
 * underneath. A spec holds a volume label and a folder; calls match both to a root folder without
 * regard to case, then act on a name in it. Most tests place files directly on the host with Write
 * and then ask for them under another spelling. A second fixture lays a writable data folder over
 * the program folder and checks that saves go there. The disk activity test replaces the clock and
 * the operation count, which are process-wide, and removes both at its end.
 */
#include "sys/jw/jw_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "platform/files_config.h"
#include "platform/registry_store.h"

namespace {

// Zeroing the record first leaves the drive root empty until a call resolves the volume. The
// setters' results are dropped, so callers must pass a label and folder that fit.
JW_FileSpec Spec(const char *label, const char *folder) {
  JW_FileSpec s{};
  JW_SetVolumeLabel(&s, label);
  JW_SetFolder(&s, folder);
  return s;
}

// Returns a std::string so that EXPECT_EQ compares the text; two char arrays would be compared by
// address.
std::string FolderOf(const JW_FileSpec &s) { return s.folder; }

}  // namespace

TEST(JwFileFolders, SetAndAppend) {
  struct Case {
    const char *start;
    bool set;  // JW_SetFolder instead of JW_AppendFolder
    const char *arg;
    const char *want;
  } cases[] = {
      {"\\MORVEK", false, "DATA", "\\MORVEK\\DATA"},
      {"\\MORVEK\\", false, "|DATA|COURSES", "\\MORVEK\\DATA\\COURSES"},
      {"\\MORVEK", false, "|DATA", "\\MORVEK\\DATA"},
      {"\\", false, "DATA", "\\DATA"},
      {"\\X", true, "SAVE", "\\SAVE"},
      {"\\X", true, "\\A|B", "\\A\\B"},
      {"\\X", true, "|A|B", "\\A\\B"},
  };
  // A bar separates folders just as a backslash does, and the joint gets exactly one backslash:
  // "\MORVEK\" plus "|DATA|COURSES" gives "\MORVEK\DATA\COURSES", not a doubled separator after
  // MORVEK.
  for (const auto &c : cases) {
    JW_FileSpec s{};
    // The start folder is written straight into the record, so an append case does not depend on
    // JW_SetFolder working.
    std::strcpy(s.folder, c.start);
    EXPECT_EQ(c.set ? JW_SetFolder(&s, c.arg) : JW_AppendFolder(&s, c.arg), 0);
    EXPECT_EQ(FolderOf(s), c.want) << c.start << " + " << c.arg;
  }
  // A folder that would overflow the record is refused and left as it was.
  JW_FileSpec s = Spec("X", "\\A");
  EXPECT_NE(JW_AppendFolder(&s, std::string(300, 'x').c_str()), 0);
  EXPECT_EQ(FolderOf(s), "\\A");
}

// A plain name is a single path part: not empty, no backslash, slash, bar or colon, and not "." or
// "..". Only those two whole names are refused for their dots, so "..x" passes.
TEST(JwFileFolders, PlainNames) {
  struct Case {
    const char *name;
    bool plain;
  } cases[] = {{"Course1", true},  {"ab cd.x", true}, {"", false},    {".", false},
               {"..", false},      {"a\\b", false},   {"a/b", false}, {"|a", false},
               {"C:", false},      {"..x", true}};
  for (const auto &c : cases) EXPECT_EQ(JW_IsPlainName(c.name), c.plain) << c.name;
  JW_FileSpec s = Spec("X", "\\DATA");
  // JW_AppendFolder would split "a|b" into two folders; the plain form refuses it with 7 and must
  // leave the folder unchanged.
  EXPECT_EQ(JW_AppendPlainFolder(&s, ".."), 7);
  EXPECT_EQ(JW_AppendPlainFolder(&s, "a|b"), 7);
  EXPECT_EQ(FolderOf(s), "\\DATA");
  EXPECT_EQ(JW_AppendPlainFolder(&s, "COURSES"), 0);
  EXPECT_EQ(FolderOf(s), "\\DATA\\COURSES");
}

class JwFile : public FilesFixture {};

TEST_F(JwFile, NamesMatchWithoutRegardToCaseAndFolderPartsAreIgnored) {
  Write(hd_ / "DATA" / "Menus" / "Title.FSH", "abc");
  // Label, folder and file name are all spelled differently from the host's, so each of the three
  // lookups has to ignore case.
  JW_FileSpec s = Spec("qrl3d", "\\data\\MENUS");
  EXPECT_TRUE(JW_FolderExists(&s));
  EXPECT_TRUE(JW_FileExists(&s, "title.fsh"));
  EXPECT_TRUE(JW_FileExists(&s, "C:\\ELSEWHERE\\TITLE.fsh"));  // only name + extension count
  EXPECT_FALSE(JW_FileExists(&s, "missing.fsh"));
  JW_FileHandle h = 0;
  ASSERT_EQ(JW_OpenFile(&s, "TITLE.FSH", JW_OPEN_READ, &h), 0);
  // A handle above 2 cannot be confused with the descriptors of standard input, output and error.
  EXPECT_GT(h, 2);
  int32_t size = 0;
  EXPECT_EQ(JW_GetFileSize(h, &size), 0);
  EXPECT_EQ(size, 3);
  // Zero filling supplies the terminator for the string comparison, since the read delivers only
  // the three file bytes.
  char buf[8] = {};
  // Asking for 8 bytes of a 3-byte file is no error: the result is the count that was there.
  EXPECT_EQ(JW_ReadFile(h, buf, 8), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(JW_CloseFile(h), 0);
  EXPECT_EQ(JW_OpenFile(&s, "nothere", JW_OPEN_READ, &h), 7);
  // Mode 2 creates through the case-blind folder; a new name keeps its spelling.
  ASSERT_EQ(JW_OpenFile(&s, "New.Dat", JW_OPEN_WRITE, &h), 0);
  EXPECT_EQ(JW_WriteFile(h, "xy", 2), 2);
  JW_CloseFile(h);
  EXPECT_EQ(Read(hd_ / "DATA" / "Menus" / "New.Dat"), "xy");
  // Mode 2 on an existing name in other case truncates that file.
  ASSERT_EQ(JW_OpenFile(&s, "new.dat", JW_OPEN_WRITE, &h), 0);
  JW_CloseFile(h);
  EXPECT_EQ(Read(hd_ / "DATA" / "Menus" / "New.Dat"), "");
}

TEST_F(JwFile, NothingOutsideTheRootIsReachable) {
  // The file really exists above the root, so the failures below come from the path being refused
  // and not from an absent file.
  Write(base_ / "secret.txt", "s");
  Write(hd_ / "DATA" / "a.txt", "a");
  // From DATA, the first ".." leads to the root and the second to the folder above it, where
  // secret.txt lies.
  JW_FileSpec s = Spec("QRL3D", "\\DATA\\..\\..");
  EXPECT_FALSE(JW_FileExists(&s, "secret.txt"));
  JW_FileHandle h = 0;
  EXPECT_EQ(JW_OpenFile(&s, "secret.txt", JW_OPEN_READ, &h), 7);
  EXPECT_EQ(JW_OpenFile(&s, "..", JW_OPEN_WRITE, &h), 7);
  JW_FileSpec d = Spec("QRL3D", "\\DATA");
  // The bars make this three path parts, so ".." has to be refused after splitting too. The check
  // on the host shows that nothing was created before the error came back.
  EXPECT_EQ(JW_CreateFolder(&d, "..|..|x"), 7);
  EXPECT_FALSE(std::filesystem::exists(base_ / "x"));
}

TEST_F(JwFile, IndexedFilesAndFolders) {
  Write(hd_ / "F" / "b.dat", "");
  Write(hd_ / "F" / "A.dat", "");
  Write(hd_ / "F" / ".hidden", "");
  Write(hd_ / "F" / "c", "");
  std::filesystem::create_directories(hd_ / "F" / "Sub");
  std::filesystem::create_directories(hd_ / "F" / "aSub");
  std::filesystem::create_directories(hd_ / "F" / "dotted.dir");
  JW_FileSpec s = Spec("QRL3D", "\\F");
  char name[64];
  std::vector<std::string> files;
  int16_t r = 0;
  // Indexes count from 1 and the loop ends at the first nonzero result. That result is kept in r,
  // so the check after it can tell the normal end, 7, from an absent volume, 8.
  for (int i = 1; (r = JW_GetIndexedFile(&s, name, sizeof name, i)) == 0; ++i) files.push_back(name);
  EXPECT_EQ(r, 7);
  // The dot file and the three folders are left out, while a name without an extension still
  // counts.
  EXPECT_EQ(files, (std::vector<std::string>{"A.dat", "b.dat", "c"}));
  // The stale entry shows that JW_ListFiles replaces the contents of the vector instead of adding
  // to them.
  std::vector<std::string> listed{"stale"};
  EXPECT_EQ(JW_ListFiles(&s, listed), 0);  // the same files from one listing
  EXPECT_EQ(listed, files);
  EXPECT_EQ(JW_GetIndexedFile(&s, name, sizeof name, 0), 0);
  EXPECT_STREQ(name, ".");  // the listing's first entry itself
  std::vector<std::string> folders;
  for (int i = 1; JW_GetIndexedFolder(&s, name, sizeof name, i) == 0; ++i) folders.push_back(name);
  // The order ignores case: by byte value "Sub" would come before "aSub". The folder with a dot in
  // its name is not listed.
  EXPECT_EQ(folders, (std::vector<std::string>{"aSub", "Sub"}));
  // Index 0 differs between the two calls: the file listing returns "." for it, the folder listing
  // refuses it.
  EXPECT_EQ(JW_GetIndexedFolder(&s, name, sizeof name, 0), 7);
  JW_FileSpec missing = Spec("QRL3D", "\\NOPE");
  EXPECT_EQ(JW_GetIndexedFile(&missing, name, sizeof name, 1), 7);
  JW_FileSpec novol = Spec("NOSUCHDISK", "\\F");
  EXPECT_EQ(JW_GetIndexedFile(&novol, name, sizeof name, 1), 8);
  // A folder that is absent gives 7 and a volume that is absent gives 8. Either failure must also
  // leave the vector empty, so a caller cannot go on with the earlier listing.
  EXPECT_EQ(JW_ListFiles(&missing, listed), 7);
  EXPECT_EQ(JW_ListFiles(&novol, listed), 8);
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ(JW_GetIndexedFolder(&novol, name, sizeof name, 1), 8);
}

TEST_F(JwFile, CreateFileNeverTouchesAnExistingFile) {
  Write(hd_ / "Keep.dat", "precious");
  JW_FileSpec s = Spec("QRL3D", "\\");
  JW_FileHandle h = 0;
  // The existing file is found although the case differs. The call returns 10, while the cause,
  // 11, is kept for JW_LastFileError.
  EXPECT_EQ(JW_CreateFile(&s, "keep.DAT", 0, 0, 0, &h), 10);
  EXPECT_EQ(JW_LastFileError(), 11);
  EXPECT_EQ(Read(hd_ / "Keep.dat"), "precious");
  ASSERT_EQ(JW_CreateFile(&s, "fresh.dat", 0, 0, 0, &h), 0);
  EXPECT_EQ(JW_WriteFile(h, "12345", 5), 5);
  // Each read moves the position by one, which the later seeks depend on. In "12345", offset 1
  // reads '2'; one before the end reads '5' and leaves the position at 5; three back from there is
  // 2, which reads '3'.
  EXPECT_EQ(JW_SetFilePos(h, JW_SEEK_BEGIN, 1), 0);
  char c = 0;
  EXPECT_EQ(JW_ReadFile(h, &c, 1), 1);
  EXPECT_EQ(c, '2');
  EXPECT_EQ(JW_SetFilePos(h, JW_SEEK_END, -1), 0);
  EXPECT_EQ(JW_ReadFile(h, &c, 1), 1);
  EXPECT_EQ(c, '5');
  EXPECT_EQ(JW_SetFilePos(h, JW_SEEK_CURRENT, -3), 0);
  EXPECT_EQ(JW_ReadFile(h, &c, 1), 1);
  EXPECT_EQ(c, '3');
  // An unknown origin and a target before the start of the file share the result 30.
  EXPECT_EQ(JW_SetFilePos(h, 7, 0), 30);
  EXPECT_EQ(JW_SetFilePos(h, JW_SEEK_BEGIN, -10), 30);
  EXPECT_EQ(JW_CloseFile(h), 0);
  EXPECT_EQ(JW_CloseFile(-3), 4);
}

TEST_F(JwFile, CreateFolderResults) {
  Write(hd_ / "DATA" / "AFILE", "");
  struct Case {
    const char *name;
    int16_t want;
  } cases[] = {{"NEWDIR", 0}, {"newdir", 0}, {"AFILE", 11}, {"NOPARENT|X", 7}};
  for (const auto &c : cases) {
    // The spec is built anew for each case because JW_CreateFolder appends the name to its folder,
    // even when the call fails.
    JW_FileSpec s = Spec("QRL3D", "\\DATA");
    // A folder that already exists in another case counts as success, a file of that name gives
    // 11, and an absent parent gives 7, because parents are not made along the way.
    EXPECT_EQ(JW_CreateFolder(&s, c.name), c.want) << c.name;
    EXPECT_NE(FolderOf(s), "\\DATA");  // the spec now names the new folder
  }
  EXPECT_TRUE(std::filesystem::is_directory(hd_ / "DATA" / "NEWDIR"));
  // On a host that tells case apart, this proves that "newdir" was matched to NEWDIR and did not
  // become a second folder.
  EXPECT_FALSE(std::filesystem::exists(hd_ / "DATA" / "newdir"));
  JW_FileSpec novol = Spec("NOSUCHDISK", "\\DATA");
  EXPECT_EQ(JW_CreateFolder(&novol, "X"), 8);
}

TEST_F(JwFile, DeleteAndCopy) {
  Write(hd_ / "SRC" / "Golfer.DAT", std::string(10000, 'g'));
  std::filesystem::create_directories(hd_ / "DST");
  JW_FileSpec src = Spec("QRL3D", "\\SRC"), dst = Spec("QRL3D", "\\DST");
  // This call returns 1 for success and 0 for failure, the reverse of the open and create calls.
  // The reason for a 0 has to be fetched from JW_LastFileError.
  EXPECT_EQ(JW_CopyFile(&src, &dst, "golfer.dat"), 1);
  // The copy takes the spelling given in the call, not the source's "Golfer.DAT".
  EXPECT_EQ(Read(hd_ / "DST" / "golfer.dat"), std::string(10000, 'g'));
  EXPECT_EQ(JW_CopyFile(&src, &dst, "GOLFER.DAT"), 0);  // destination exists
  EXPECT_EQ(JW_LastFileError(), 11);
  EXPECT_EQ(JW_CopyFile(&src, &dst, "missing.dat"), 0);
  EXPECT_EQ(JW_LastFileError(), 7);
  EXPECT_EQ(JW_DeleteFile(&dst, "GOLFER.dat"), 0);
  EXPECT_FALSE(std::filesystem::exists(hd_ / "DST" / "golfer.dat"));
  EXPECT_EQ(JW_DeleteFile(&dst, "GOLFER.dat"), 7);
  JW_FileSpec novol = Spec("NOSUCHDISK", "\\DST");
  // An absent volume gives 0 here, while an absent file on a known volume gives 7, so a 0 alone
  // does not prove that a file was removed.
  EXPECT_EQ(JW_DeleteFile(&novol, "x"), 0);
}

TEST_F(JwFile, StreamOperations) {
  Write(hd_ / "s.bin", "0123456789");
  JW_FileSpec s = Spec("QRL3D", "\\");
  JW_FileHandle h = 0;
  ASSERT_EQ(JW_OpenFile(&s, "s.bin", JW_OPEN_READ_WRITE, &h), 0);
  char buf[16] = {};
  // Stream operations return 1 or 0 and not a byte count. Reading 4 and skipping 2 puts the
  // position at 6, so the next two bytes are "67" and 2 of the 10 remain.
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_FILE_READ, &h, buf, 4), 1);
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_FILE_SKIP, &h, nullptr, 2), 1);
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_FILE_READ, &h, buf, 2), 1);
  EXPECT_EQ(std::string(buf, 2), "67");
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_FILE_READ, &h, buf, 4), 0);  // only 2 bytes left
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_FILE_WRITE, &h, buf, 2), 1);
  EXPECT_EQ(JW_FileStreamOp(5, &h, buf, 1), 0);
  JW_CloseFile(h);

  uint8_t mem[6] = {};
  // The cursor holds the current position and the address one past the last usable byte.
  JW_MemCursor cur{mem, mem + sizeof mem};
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_MEM_WRITE, &cur, (void *)"abcd", 4), 1);
  EXPECT_EQ(cur.pos, mem + 4);
  // Four of the six bytes are used, so three more do not fit. The write is refused whole and the
  // cursor stays, with no partial copy.
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_MEM_WRITE, &cur, (void *)"xyz", 3), 0);  // past the end
  EXPECT_EQ(cur.pos, mem + 4);
  // The end is set after the four bytes written, not at the end of the array, so the reader runs
  // out there: three bytes succeed, then two are refused with one left.
  JW_MemCursor rd{mem, mem + 4};
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_MEM_READ, &rd, buf, 3), 1);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_MEM_READ, &rd, buf, 2), 0);
  // A negative count needs its own check, since -1 is not greater than the one byte left.
  EXPECT_EQ(JW_FileStreamOp(JW_STREAM_MEM_READ, &rd, buf, -1), 0);
}

TEST_F(JwFile, DiscIsFoundByLabelInAnyDriveAndMissingGives8WithoutABox) {
  Write(disc_ / "MORVEK" / "DATA" / "x.dat", "x");
  char label[12] = {};
  // The folder with game data exists already; without a label it still does not count as a disc.
  EXPECT_EQ(JW_FindGameCdDrive(label), 8);  // no label file: no disc in the drive
  InsertDisc("GameDisc");
  ASSERT_EQ(JW_FindGameCdDrive(label), 0);
  EXPECT_STREQ(label, "GameDisc");
  // The drive letter is not fixed: resolving the label must write whichever letter the disc has
  // into the spec's drive root.
  for (char letter : {'D', 'M'}) {
    UseRoots(letter);
    JW_FileSpec s = Spec("GAMEDISC", "\\MORVEK\\DATA");
    EXPECT_TRUE(JW_FileExists(&s, "X.DAT")) << letter;
    EXPECT_EQ(s.driveRoot[0], letter);
  }
  RemoveDisc();
  JW_FileSpec s = Spec("GAMEDISC", "\\MORVEK\\DATA");
  JW_FileHandle h = 0;
  EXPECT_EQ(JW_OpenFile(&s, "x.dat", JW_OPEN_READ, &h), 8);
  EXPECT_EQ(JW_CreateFile(&s, "y.dat", 0, 0, 0, &h), 8);
  EXPECT_FALSE(JW_FileExists(&s, "x.dat"));
  EXPECT_FALSE(JW_FolderExists(&s));
  // After a failed lookup the drive root is still empty, so the spec does not point at a drive.
  EXPECT_EQ(s.driveRoot[0], '\0');
  EXPECT_EQ(JW_FindGameCdDrive(label), 8);
  EXPECT_EQ(boxes_, 0);
}

TEST_F(JwFile, DiscFolderWithoutALabelIsNoDiscAndIsNamedOnce) {
  char label[12] = {};
  // The empty text must come first, because the line about the folder is printed once for the
  // whole run of the loop. The blank text then gives a new reason for the same folder and must
  // stay silent.
  for (const char *text : {"", " \t"}) {
    InsertDisc(text);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(JW_FindGameCdDrive(label), 8) << '"' << text << '"';
    EXPECT_EQ(JW_FindGameCdDrive(label), 8);
    RemoveDisc();
    EXPECT_EQ(JW_FindGameCdDrive(label), 8);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // One line for the folder, whatever the reason and however often asked.
    if (*text == '\0') {
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_NE(said.find(disc_.string()), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
  // The earlier failures are not remembered: as soon as a real label is there the disc is found,
  // with no reset in between.
  InsertDisc("GD");
  EXPECT_EQ(JW_FindGameCdDrive(label), 0);
  EXPECT_STREQ(label, "GD");
}

TEST_F(JwFile, FullTwelveByteLabelIsReadWithinItsField) {
  // A label that fills its field has no terminator: the folder text behind it
  // must not be read as part of the label.
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, hd_.string(), "ABCDEFGHIJKL"}});
  JW_FileSpec s = Spec("", "\\");
  // All 12 bytes of the field are filled and no zero follows, so the comparison has to stop at the
  // field's size. The lower case also has to match the root's upper-case label.
  std::memcpy(s.volumeLabel, "abcdefghijkl", 12);
  EXPECT_EQ(JW_ResolveVolume(&s), 1);
  EXPECT_EQ(s.driveRoot[0], 'C');
}

TEST_F(JwFile, ReplaceFileLeavesNoTemporary) {
  Write(hd_ / "P.dat", std::string(47, 'z'));
  JW_FileSpec s = Spec("QRL3D", "\\");
  // Three bytes replace 47, so any part of the old contents left behind would show. The file keeps
  // its host spelling "P.dat" although the call says "p.dat".
  EXPECT_EQ(JW_ReplaceFile(&s, "p.dat", "new", 3), 0);
  EXPECT_EQ(Read(hd_ / "P.dat"), "new");
  std::vector<std::string> names;
  for (auto &e : std::filesystem::directory_iterator(hd_)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"P.dat"});
}

TEST_F(JwFile, NameCacheNoticesChangesMadeBehindItsBack) {
  JW_FileSpec s = Spec("QRL3D", "\\data");
  Write(hd_ / "DATA" / "Abc.txt", "1");
  // This first lookup makes the layer scan the folder and remember "Abc.txt".
  EXPECT_TRUE(JW_FileExists(&s, "ABC.TXT"));
  EXPECT_FALSE(JW_FileExists(&s, "NEW.TXT"));  // the folder's names are now cached
  // Changes straight after the scan, not through the file layer.
  std::filesystem::remove(hd_ / "DATA" / "Abc.txt");
  // The same name comes back in a third spelling with other contents, so opening the remembered
  // "Abc.txt" would fail; reading '2' proves that the folder was scanned again.
  Write(hd_ / "DATA" / "aBC.TXT", "2");
  Write(hd_ / "DATA" / "New.txt", "3");
  JW_FileHandle h = 0;
  ASSERT_EQ(JW_OpenFile(&s, "abc.txt", JW_OPEN_READ, &h), 0);
  char c = 0;
  EXPECT_EQ(JW_ReadFile(h, &c, 1), 1);
  EXPECT_EQ(c, '2');
  JW_CloseFile(h);
  EXPECT_TRUE(JW_FileExists(&s, "new.TXT"));
  // The cache has to notice a removal as well, or a remembered name would keep a deleted file
  // alive.
  std::filesystem::remove(hd_ / "DATA" / "New.txt");
  EXPECT_FALSE(JW_FileExists(&s, "new.TXT"));
}

namespace {
// These live outside the test because the hooks are lambdas without captures and cannot reach its
// local variables.
uint32_t gDiskTotal = 0;
uint32_t gDiskStep = 0;  // added at every read of the count
uint32_t gNow = 0;
}  // namespace

TEST(JwDiskActivity, RateFromSamplesAndTheWait) {
  // The clock moves only when the code sleeps or the test adds to it. A sleep of 0 still adds 50
  // ms, so a loop that only yields cannot run forever.
  PlatTestClock clock{[] { return gNow; }, [](uint32_t ms) { gNow += ms ? ms : 50; }};
  PLAT_SetTestClock(&clock);
  JW_ResetDiskActivity();
  JW_SampleDiskActivity();  // no count on this system: nothing changes
  EXPECT_FALSE(JW_DiskBusy());
  PLAT_FilesSetDiskOperationsSource([](uint32_t &t) {
    t = gDiskTotal += gDiskStep;
    return true;
  });
  gNow = 5000;
  gDiskTotal = 100000;
  JW_SampleDiskActivity();  // the first sample only sets the baseline
  EXPECT_FALSE(JW_DiskBusy());
  gNow += 1000;
  gDiskTotal += 50;
  JW_SampleDiskActivity();  // 1000 ms is not more than a second: no sample
  EXPECT_FALSE(JW_DiskBusy());
  gNow += 1;
  // The sample skipped at 1000 ms must not have moved the baseline: the 50 operations are measured
  // over the full 1001 ms, about 50 a second, which counts as busy.
  JW_SampleDiskActivity();  // 50 operations in 1001 ms
  EXPECT_TRUE(JW_DiskBusy());
  int services = 0;
  // A static pointer can be used by a lambda without captures. It refers to a local, so the
  // service has to be removed before the test returns.
  static int *counter = &services;
  JW_SetDiskWaitService([] { ++*counter; });
  gDiskStep = 100;
  const uint32_t start = gNow;
  JW_WaitForDiskIdle(2.0f);  // the disk stays busy: the time limit ends the wait
  EXPECT_EQ(gNow - start, 2000u);
  // 2000 ms of waiting with 40 calls means the service runs once for every 50 ms of clock time.
  EXPECT_EQ(services, 40);
  EXPECT_TRUE(JW_DiskBusy());
  // With no time limit only a low rate ends the next wait, so the step has to drop before the
  // call.
  gDiskStep = 2;  // 2 a second
  JW_WaitForDiskIdle(0.0f);  // no limit: until a sample finds the disk quiet
  EXPECT_FALSE(JW_DiskBusy());
  JW_SetDiskWaitService(nullptr);
  PLAT_FilesSetDiskOperationsSource(nullptr);
  JW_ResetDiskActivity();
  PLAT_SetTestClock(nullptr);
}

TEST_F(JwFile, ProgramFolderSpec) {
  JW_FileSpec s{};
  ASSERT_EQ(JW_GetAppFolderSpec(&s), 0);
  EXPECT_STREQ(s.volumeLabel, "QRL3D");
  EXPECT_STREQ(s.folder, "\\");
  EXPECT_STREQ(s.driveRoot, "C:\\");
  // The root is still configured, but its host folder does not exist.
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, (base_ / "gone").string(), "QRL3D"}});
  EXPECT_EQ(JW_GetAppFolderSpec(&s), 8);
  // The label filled in by the earlier success is cleared on failure, so the spec cannot be used
  // by mistake.
  EXPECT_STREQ(s.volumeLabel, "");
}

TEST_F(JwFile, IndexedFilesInTheProgramFolderItself) {
  Write(hd_ / "a.sav", "");
  Write(hd_ / "b.sav", "");
  JW_FileSpec s{};
  ASSERT_EQ(JW_GetAppFolderSpec(&s), 0);
  char name[32];
  ASSERT_EQ(JW_GetIndexedFile(&s, name, sizeof name, 1), 0);
  EXPECT_STREQ(name, "a.sav");
  ASSERT_EQ(JW_GetIndexedFile(&s, name, sizeof name, 2), 0);
  EXPECT_STREQ(name, "b.sav");
}

TEST_F(JwFile, DefaultDrivesFromTheEnvironmentAndTheStore) {
  const char *program = std::getenv("QRL_PROGRAM_DIR");
  // The text is copied because the pointer from getenv may no longer hold it once the variable is
  // set again.
  const std::string savedProgram = program ? program : "";
  ::setenv("QRL_PROGRAM_DIR", hd_.c_str(), 1);
  ::unsetenv("QRL_DISC_DIR");
  REGSTORE_UseFile((base_ / "registry.txt").string());
  // With no roots given, the drives come from the environment and the registry store.
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetDiscFolder();
  InsertDisc("STORE");
  char label[12] = {};
  EXPECT_EQ(JW_FindGameCdDrive(label), 8);  // no disc folder named anywhere
  ASSERT_TRUE(REGSTORE_SetString("Platform", "Disc Folder", disc_.string()));
  // The disc folder is remembered after it has been looked up, so the new store entry is seen only
  // once that is forgotten.
  PLAT_FilesForgetDiscFolder();
  ASSERT_EQ(JW_FindGameCdDrive(label), 0);
  EXPECT_STREQ(label, "STORE");
  JW_FileSpec app{};
  EXPECT_EQ(JW_GetAppFolderSpec(&app), 0);
  EXPECT_STREQ(app.volumeLabel, "QRL3D");
  // The environment comes first.
  std::filesystem::create_directories(base_ / "disc2" / "MORVEK");
  // The newline at the end of the label file must not become part of the label.
  Write(base_ / "disc2" / ".label", "ENVDISC\n");
  ::setenv("QRL_DISC_DIR", (base_ / "disc2").c_str(), 1);
  ASSERT_EQ(JW_FindGameCdDrive(label), 0);
  EXPECT_STREQ(label, "ENVDISC");
  ::unsetenv("QRL_DISC_DIR");
  REGSTORE_UseFile("");
  PLAT_FilesForgetDiscFolder();
  // A variable that was unset before is removed again, not left as an empty string.
  if (program)
    ::setenv("QRL_PROGRAM_DIR", savedProgram.c_str(), 1);
  else
    ::unsetenv("QRL_PROGRAM_DIR");
}

// The program folder as a player's install: read-only to the game, which
// writes into the player's data folder and reads it first.
class JwFileWritable : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    data_ = base_ / "data" / "qrl3d";
    // The last field names the folder that takes the writes. Nothing here creates it, so the first
    // save has to.
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, hd_.string(), "QRL3D", data_.string()}});
    Write(hd_ / "Players" / "Ann.amt", "shipped Ann");
    Write(hd_ / "Players" / "Bob.amt", "shipped Bob");
    Write(hd_ / "qrl3d.dat", "shipped prefs");
    std::filesystem::create_directories(hd_ / "Games");
  }
  // Every file below the program folder with its bytes: the folder is never written.
  std::string ProgramTree() const {
    std::vector<std::string> lines;
    // Folders are recorded with a slash and files with their bytes, so a new empty folder or a
    // changed byte also alters the result. The lines are sorted because the iteration order is
    // unspecified.
    for (const auto &e : std::filesystem::recursive_directory_iterator(hd_))
      lines.push_back(e.path().string() + (e.is_regular_file() ? "=" + Read(e.path()) : "/"));
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const auto &l : lines) all += l + "\n";
    return all;
  }
  std::vector<std::string> Listed(const char *folder) {
    JW_FileSpec s = Spec("QRL3D", folder);
    std::vector<std::string> names;
    EXPECT_EQ(JW_ListFiles(&s, names), 0);
    return names;
  }
  std::filesystem::path data_;
};

TEST_F(JwFileWritable, WritesLandInTheDataFolderAndAreReadFirst) {
  const std::string before = ProgramTree();
  JW_FileSpec root = Spec("QRL3D", "\\"), players = Spec("QRL3D", "\\PLAYERS");
  // Replaced whole, made anew, opened for writing, and changed in place.
  EXPECT_EQ(JW_ReplaceFile(&root, "QRL3D.DAT", "mine", 4, nullptr), 0);
  JW_FileHandle h = 0;
  ASSERT_EQ(JW_CreateFile(&players, "Cy.amt", 0, 0, 0, &h), 0);
  EXPECT_EQ(JW_WriteFile(h, "new Cy", 6), 6);
  JW_CloseFile(h);
  ASSERT_EQ(JW_OpenFile(&root, "LastGame.dat", JW_OPEN_WRITE, &h), 0);
  EXPECT_EQ(JW_WriteFile(h, "last", 4), 4);
  JW_CloseFile(h);
  // Opening for reading and writing keeps the contents, so the shipped file is copied to the data
  // folder before the write. "SAVED" then covers the first five bytes of "shipped Bob", leaving
  // "SAVEDed Bob".
  ASSERT_EQ(JW_OpenFile(&players, "bob.AMT", JW_OPEN_READ_WRITE, &h), 0);
  EXPECT_EQ(JW_WriteFile(h, "SAVED", 5), 5);
  JW_CloseFile(h);
  JW_FileSpec games = Spec("QRL3D", "\\");
  // The folder exists in the program folder, yet the call succeeds and makes its counterpart in
  // the data folder, spelled "Games" as shipped.
  EXPECT_EQ(JW_CreateFolder(&games, "games"), 0);

  EXPECT_EQ(ProgramTree(), before);
  // The program folder's spelling is kept for what it already has.
  EXPECT_EQ(Read(data_ / "qrl3d.dat"), "mine");
  EXPECT_EQ(Read(data_ / "Players" / "Cy.amt"), "new Cy");
  EXPECT_EQ(Read(data_ / "Players" / "Bob.amt"), "SAVEDed Bob");  // copied over first
  EXPECT_EQ(Read(data_ / "LastGame.dat"), "last");
  EXPECT_TRUE(std::filesystem::is_directory(data_ / "Games"));
  // Read back through the game: the player's copies first, the rest from
  // the program folder, one listing of both.
  ASSERT_EQ(JW_OpenFile(&root, "qrl3d.dat", JW_OPEN_READ, &h), 0);
  char got[16] = {};
  EXPECT_EQ(JW_ReadFile(h, got, sizeof got), 4);
  JW_CloseFile(h);
  EXPECT_STREQ(got, "mine");
  // Bob.amt is now in both folders but must be listed once.
  EXPECT_EQ(Listed("\\Players"), (std::vector<std::string>{"Ann.amt", "Bob.amt", "Cy.amt"}));
  char path[600];
  ASSERT_EQ(JW_GetFilePath(&players, "Ann.amt", path, sizeof path), 0);
  EXPECT_EQ(std::string(path), (hd_ / "Players" / "Ann.amt").string());
  // A file found in neither folder gets a path in the data folder, where it would be written.
  ASSERT_EQ(JW_GetFilePath(&root, "screen0.tga", path, sizeof path), 0);
  EXPECT_EQ(std::string(path), (data_ / "screen0.tga").string());
}

TEST_F(JwFileWritable, ADeletedShippedFileStaysGoneUntilWrittenAgain) {
  const std::string before = ProgramTree();
  JW_FileSpec players = Spec("QRL3D", "\\Players");
  // The shipped file itself must stay, so the deletion has to be remembered apart from it and hide
  // the name from lookups, listings and opens.
  EXPECT_EQ(JW_DeleteFile(&players, "ANN.amt"), 0);
  EXPECT_FALSE(JW_FileExists(&players, "Ann.amt"));
  EXPECT_EQ(Listed("\\Players"), (std::vector<std::string>{"Bob.amt"}));
  JW_FileHandle h = 0;
  EXPECT_NE(JW_OpenFile(&players, "Ann.amt", JW_OPEN_READ, &h), 0);
  EXPECT_EQ(JW_DeleteFile(&players, "Ann.amt"), 7);  // nothing left to delete
  EXPECT_EQ(ProgramTree(), before);
  // Creating succeeds although the shipped file is still on disk, because its name counts as
  // deleted. The new file takes the shipped spelling "Ann.amt".
  ASSERT_EQ(JW_CreateFile(&players, "ann.amt", 0, 0, 0, &h), 0);
  EXPECT_EQ(JW_WriteFile(h, "again", 5), 5);
  JW_CloseFile(h);
  EXPECT_EQ(Listed("\\Players"), (std::vector<std::string>{"Ann.amt", "Bob.amt"}));
  EXPECT_EQ(Read(data_ / "Players" / "Ann.amt"), "again");
}

TEST_F(JwFileWritable, ADataFolderThatCannotBeMadeFailsTheSaveWithTheCause) {
  // A regular file named "data" blocks the path, so the folder "data/qrl3d" below it cannot be
  // created.
  Write(base_ / "data", "a file where the folder should be");
  JW_FileSpec root = Spec("QRL3D", "\\");
  int cause = 0;
  EXPECT_NE(JW_ReplaceFile(&root, "qrl3d.dat", "mine", 4, &cause), 0);
  // A failed save must not fall back to writing into the program folder.
  EXPECT_EQ(Read(hd_ / "qrl3d.dat"), "shipped prefs");
  // Reading goes on from the program folder.
  EXPECT_TRUE(JW_FileExists(&root, "qrl3d.dat"));
}

TEST(JwFileDefaults, ThePlayersDataFolderTakesTheProgramFoldersWrites) {
  const char *names[] = {"XDG_DATA_HOME", "HOME"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char *n : names)
    if (const char *v = std::getenv(n)) saved.emplace_back(n, v);
  PLAT_FilesSetRoots({});
  struct Case {
    const char *xdg, *home, *want;
  } cases[] = {
      {"/x/data", "/h", "/x/data/qrl3d"},
      {nullptr, "/h/", "/h/.local/share/qrl3d"},
      {nullptr, nullptr, ""},
  };
  for (const auto &c : cases) {
    // Both variables are cleared before each case, so a null entry really means unset.
    // XDG_DATA_HOME wins over HOME, and the slash at the end of "/h/" is not doubled.
    for (const char *n : names) unsetenv(n);
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
    if (c.home) setenv("HOME", c.home, 1);
    EXPECT_EQ(PLAT_DataFolder(), c.want);
    const auto roots = PLAT_FilesRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots[0].writable, c.want);
  }
  for (const char *n : names) unsetenv(n);
  // Only variables that were set at the start were saved; the others stay unset.
  for (const auto &[n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
}

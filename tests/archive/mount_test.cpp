// Archive mounting and archive-backed file access over a scratch drive.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "platform/files_fs.h"
#include "samples.h"
#include "sys/archive/archive_mount.h"
#include "sys/archive/bigfile.h"
#include "sys/archive/unpack.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The zero bytes behind a loaded block, read past the address sanitizer's
// poison (to every other reader they lie outside the block).
__attribute__((no_sanitize("address"))) uint8_t Behind(const uint8_t *p) { return *p; }

// No terminating zero is added, so a member is exactly as long as its text.
Bytes FromText(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Gives each test its own scratch drive with two archives and some loose files in DATA. The mounts
// are global state, so TearDown must undo them or the next test would start with an archive
// mounted.
class Mount : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name keep test processes that run side by side out of each other's
    // folders.
    root_ = std::filesystem::temp_directory_path() /
            ("qrl_archive_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same name may have left.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "DATA");
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    ASSERT_EQ(JW_GetAppFolderSpec(&spec_), 0);
    JW_SetFolder(&spec_, "\\DATA");

    // 2001 bytes, longer than the text reader returns in one piece.
    longLine_ = std::string(2000, 'x') + "\n";
    // Holds both kinds of line end and a last line without one.
    text_ = "first line\r\nsecond\nlast without newline";
    packedText_ = PackType10(FromText(text_));
    MakeArchive("a.viv", ArchiveForm::kFull,
                     {{"shadow.txt", FromText("from the archive")},
                      {"hole1.inf", FromText("a\nb")},
                      {"long.txt", FromText(longLine_)},
                      {"text.pak", packedText_},
                      {"plain.bin", FromText("not packed at all")},
                      {"broken.pak", {0x10, 0xFB, 0, 1, 0, 0x04, 0x03}},
                      {"image.pak", PackType10(archive_test::ImageLike(5000))}});
    MakeArchive("b.viv", ArchiveForm::kCompact, {{"only_b.dat", FromText("bee")}});
    // The same name as a member of a.viv but different text, so a read shows which source it came
    // from.
    WriteFile("DATA/shadow.txt", FromText("from the disk"));
    WriteFile("DATA/disk.txt", FromText("only on disk"));
    // Packed in another format than the archive's text.pak, so the unpacked loads meet both.
    WriteFile("DATA/disk.pak", PackType30(FromText(text_), 1));
  }
  void TearDown() override {
    // A test that stops early can leave two mounts, the current and the saved one, so this
    // unmounts until both are gone.
    while (gArchiveMount.archive != nullptr || gSavedArchiveMount.archive != nullptr) {
      UnmountArchive();
    }
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::filesystem::remove_all(root_);
  }

  // Replaces a file that already exists, which the test of huge files relies on.
  void WriteFile(const std::string &rel, const Bytes &bytes) {
    std::ofstream out(root_ / rel, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void MakeArchive(const std::string &name, ArchiveForm form,
                   const std::vector<ArchiveMember> &members) {
    std::string error;
    ASSERT_TRUE(WriteArchiveFile(root_ / "DATA" / name, form, members, error)) << error;
  }
  std::string ReadAll(const char *name) {
    const JW_FileHandle h = ArchiveOpen(&spec_, name);
    if (h == kJW_NoFile) return "<none>";
    std::string s(static_cast<size_t>(ArchiveFileSize(h)), '\0');
    EXPECT_EQ(ArchiveRead(h, s.data(), static_cast<int32_t>(s.size())), 0);
    ArchiveClose(h);
    return s;
  }

  std::filesystem::path root_;
  JW_FileSpec spec_{};
  std::string longLine_, text_;
  Bytes packedText_;
};

TEST_F(Mount, MembersShadowDiskFiles) {
  EXPECT_EQ(ReadAll("shadow.txt"), "from the disk");
  ASSERT_EQ(MountArchive(&spec_, "a.viv"), 0);
  const JW_FileHandle h = ArchiveOpen(&spec_, "SHADOW.TXT");
  EXPECT_EQ(h, kArchiveMemberHandle);
  // The length of "from the archive"; the disk file has 13 bytes, so the size too shows that the
  // member was opened.
  EXPECT_EQ(ArchiveFileSize(h), 16);
  ArchiveClose(h);
  EXPECT_EQ(ReadAll("shadow.txt"), "from the archive");
  EXPECT_EQ(ReadAll("disk.txt"), "only on disk");  // missing member: the disk
  EXPECT_EQ(ReadAll("nowhere.txt"), "<none>");
  UnmountArchive();
  EXPECT_EQ(ReadAll("shadow.txt"), "from the disk");
}

TEST_F(Mount, MountRemountAndDoubleUnmount) {
  // A failed mount returns 7 and leaves nothing mounted.
  EXPECT_EQ(MountArchive(&spec_, "missing.viv"), 7);
  EXPECT_EQ(gArchiveMount.archive, nullptr);
  ASSERT_EQ(MountArchive(&spec_, "a.viv"), 0);
  const uint8_t *a = gArchiveMount.archive;
  // Mounting b moves a to the saved place, from which the next unmount brings it back.
  ASSERT_EQ(MountArchive(&spec_, "b.viv"), 0);
  EXPECT_EQ(ReadAll("only_b.dat"), "bee");
  EXPECT_EQ(ReadAll("shadow.txt"), "from the disk");  // a is saved, not searched
  UnmountArchive();
  // The same address as before: a was kept in memory, not loaded again.
  EXPECT_EQ(gArchiveMount.archive, a);
  EXPECT_EQ(ReadAll("shadow.txt"), "from the archive");
  UnmountArchive();
  EXPECT_EQ(gArchiveMount.archive, nullptr);
  // With nothing mounted an unmount does nothing.
  UnmountArchive();
  EXPECT_EQ(gArchiveMount.archive, nullptr);
  EXPECT_EQ(ReadAll("shadow.txt"), "from the disk");
}

TEST_F(Mount, MemberOfTheSavedArchiveReadsOnAfterTheUnmount) {
  ASSERT_EQ(MountArchive(&spec_, "a.viv"), 0);
  const JW_FileHandle h = ArchiveOpen(nullptr, "hole1.inf");  // a member needs no folder
  ASSERT_EQ(h, kArchiveMemberHandle);
  char buf[4] = {};
  // Takes two of the three bytes and leaves the member open in the middle while b is mounted, read
  // and unmounted.
  ASSERT_EQ(ArchiveRead(h, buf, 2), 0);
  ASSERT_EQ(MountArchive(&spec_, "b.viv"), 0);
  EXPECT_EQ(ReadAll("only_b.dat"), "bee");
  UnmountArchive();
  // Unmounting b brings back a together with its open member and read position, so the next read
  // yields the third byte.
  EXPECT_EQ(ArchiveFileSize(h), 3);
  EXPECT_EQ(ArchiveRead(h, buf + 2, 1), 0);
  EXPECT_EQ(std::string(buf, 3), "a\nb");
  ArchiveClose(h);
  EXPECT_EQ(ArchiveOpen(nullptr, "disk.txt"), kJW_NoFile);  // the disk does need one
}

TEST_F(Mount, MountIntoACallersBuffer) {
  const auto size = static_cast<uint32_t>(std::filesystem::file_size(root_ / "DATA/b.viv"));
  // One buffer a byte too short and one that fits exactly, to test the limit from both sides.
  Bytes small(size - 1), exact(size);
  EXPECT_EQ(MountArchive(&spec_, "b.viv", small.data(), static_cast<uint32_t>(small.size())), 7);
  ASSERT_EQ(MountArchive(&spec_, "b.viv", exact.data(), static_cast<uint32_t>(exact.size())), 0);
  // The archive is used in place in the caller's buffer, so the buffer must live until the
  // unmount.
  EXPECT_EQ(gArchiveMount.archive, exact.data());
  EXPECT_FALSE(gArchiveMount.owned);
  EXPECT_EQ(ReadAll("only_b.dat"), "bee");
  UnmountArchive();  // the buffer stays the caller's
}

TEST_F(Mount, MemberReadsStopAtTheMemberEnd) {
  ASSERT_EQ(MountArchive(&spec_, "a.viv"), 0);
  const JW_FileHandle h = ArchiveOpen(&spec_, "hole1.inf");
  ASSERT_EQ(h, kArchiveMemberHandle);
  char buf[16];
  // The filler shows which bytes a read left untouched.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(ArchiveRead(h, buf, 2), 0);
  EXPECT_EQ(ArchiveRead(h, buf + 2, 10), 28);  // only one byte was left
  // The short read still delivered the last byte before it returned 28, and wrote nothing behind
  // it.
  EXPECT_EQ(std::string(buf, 4), "a\nb#");
  // Reading nothing at the end of the member is no error; reading one byte is.
  EXPECT_EQ(ArchiveRead(h, buf, 0), 0);
  EXPECT_EQ(ArchiveRead(h, buf, 1), 28);
  ArchiveClose(h);
  EXPECT_EQ(ArchiveRead(h, buf, 1), 28);  // closed
  // A disk file read past its end is a read error too.
  const JW_FileHandle f = ArchiveOpen(&spec_, "disk.txt");
  ASSERT_GT(f, 0);
  char big[64];
  // The file has 12 bytes and 64 are asked for.
  EXPECT_EQ(ArchiveRead(f, big, sizeof big), 28);
  ArchiveClose(f);
}

TEST_F(Mount, WholeLoads) {
  ASSERT_EQ(MountArchive(&spec_, "a.viv"), 0);
  uint32_t size = 0;
  // A member, with zero bytes behind it.
  uint8_t *data = LoadArchiveFile(&spec_, "hole1.inf", nullptr, 0, 0, &size);
  ASSERT_NE(data, nullptr);
  // The size counts the member alone, not the zero bytes behind it.
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(data, data + 3), "a\nb");
  EXPECT_EQ(Behind(data + 3), 0);
  // A block loaded without a buffer belongs to the caller, who must free it.
  JW_MemFreePtr(data);
  // A disk file; a caller's buffer that is too small; a missing file.
  data = LoadArchiveFile(&spec_, "disk.txt", nullptr, 0, 0, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, data + size), "only on disk");
  JW_MemFreePtr(data);
  char small[4];
  // Four bytes cannot hold the 12 of the file: the load fails instead of cutting it.
  EXPECT_EQ(LoadArchiveFile(&spec_, "disk.txt", small, sizeof small, 0, &size), nullptr);
  EXPECT_EQ(LoadArchiveFile(&spec_, "nowhere", nullptr, 0, 0, &size), nullptr);

  // Unpacked loads: packed members and files, then what must give null.
  data = LoadArchiveFileUnpacked(&spec_, "text.pak", nullptr, 0, 0, &size);
  ASSERT_NE(data, nullptr);
  // The reported size is the room unpacking needs, not the length of the text, so only the text's
  // own bytes are compared below.
  EXPECT_EQ(size, UNPACK_destsize(static_cast<uint32_t>(text_.size())));
  EXPECT_EQ(std::string(data, data + text_.size()), text_);
  JW_MemFreePtr(data);
  UnmountArchive();
  data = LoadArchiveFileUnpacked(&spec_, "disk.pak", nullptr, 0, 0, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, data + text_.size()), text_);
  JW_MemFreePtr(data);
  ASSERT_EQ(MountArchive(&spec_, "a.viv"), 0);
  // Data that is not packed is refused, not handed over as it is.
  EXPECT_EQ(LoadArchiveFileUnpacked(&spec_, "plain.bin", nullptr, 0, 0, &size), nullptr);
  EXPECT_EQ(LoadArchiveFileUnpacked(&spec_, "broken.pak", nullptr, 0, 0, &size), nullptr);
  // One byte less than the text itself needs.
  Bytes tooSmall(text_.size() - 1);
  EXPECT_EQ(LoadArchiveFileUnpacked(&spec_, "text.pak", tooSmall.data(),
                                    static_cast<uint32_t>(tooSmall.size()), 0, &size),
            nullptr);
}

TEST_F(Mount, TextReader) {
  ASSERT_EQ(MountArchive(&spec_, "a.viv"), 0);
  // Collects lines until ReadLine returns null at the end of the text.
  auto lines = [](ArchiveTextReader *r) {
    std::vector<std::string> out;
    while (const char *l = r->ReadLine()) out.push_back(l);
    return out;
  };
  ArchiveTextReader *r = ArchiveTextReader::Open(&spec_, "hole1.inf", false);
  ASSERT_NE(r, nullptr);
  // A line keeps its newline; the last one has none because the text has none.
  EXPECT_EQ(lines(r), (std::vector<std::string>{"a\n", "b"}));
  // Works after the end was reached: reading starts over at the first line.
  r->Rewind();
  EXPECT_STREQ(r->ReadLine(), "a\n");
  ArchiveTextReader::Close(r);

  r = ArchiveTextReader::Open(&spec_, "long.txt", false);
  ASSERT_NE(r, nullptr);
  // A piece holds at most 1023 characters, so the 2000 x's come as 1023 and 977, and the newline
  // goes with the second piece.
  EXPECT_EQ(lines(r), (std::vector<std::string>{std::string(1023, 'x'), std::string(977, 'x') + "\n"}));
  ArchiveTextReader::Close(r);

  // Packed text: the slack behind the text is not a line.
  r = ArchiveTextReader::Open(&spec_, "text.pak", true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(lines(r), (std::vector<std::string>{"first line\r\n", "second\n", "last without newline"}));
  ArchiveTextReader::Close(r);

  EXPECT_EQ(ArchiveTextReader::Open(&spec_, "nowhere", false), nullptr);
  // Asking for unpacking makes a plain file fail to open.
  EXPECT_EQ(ArchiveTextReader::Open(&spec_, "plain.bin", true), nullptr);
}

TEST_F(Mount, MemberByExtension) {
  char name[32];
  EXPECT_EQ(FindArchiveMemberByExtension(".inf", name, sizeof name), nullptr);  // nothing mounted
  ASSERT_EQ(MountArchive(&spec_, "a.viv"), 0);
  // The extension is compared without regard to case, and the name comes back as stored.
  EXPECT_STREQ(FindArchiveMemberByExtension(".INF", name, sizeof name), "hole1.inf");
  EXPECT_STREQ(FindArchiveMemberByExtension(".pak", name, sizeof name), "text.pak");  // the first
  // The whole extension must match; the beginning of ".inf" is not enough.
  EXPECT_EQ(FindArchiveMemberByExtension(".in", name, sizeof name), nullptr);
  // "hole1.inf" needs 10 bytes with its terminator; with 5 the result is null, not a shortened
  // name.
  EXPECT_EQ(FindArchiveMemberByExtension(".inf", name, 5), nullptr);  // name does not fit
}

TEST_F(Mount, PackedFileByPath) {
  // Made by the same call as the contents of image.pak in SetUp, so the two can be compared.
  const Bytes image = archive_test::ImageLike(5000);
  // Checks size and contents of a loaded handle and then disposes of it, as the handle belongs to
  // the caller.
  auto check = [&](JW_Handle h, const std::string &want) {
    ASSERT_NE(h, 0u);
    const auto *p = static_cast<const uint8_t *>(JW_MemLockHandle(h));
    EXPECT_EQ(JW_MemGetHandleSize(h), UNPACK_destsize(static_cast<uint32_t>(want.size())));
    EXPECT_EQ(std::string(p, p + want.size()), want);
    JW_MemUnlockHandle(h);
    JW_MemDisposeHandle(h);
  };
  // From the disk: the folder of the path under the program folder's drive.
  check(LoadPackedFileByPath("DATA\\disk.pak"), text_);
  // The file exists only in DATA, so on the disk the folder in the path does count.
  EXPECT_EQ(LoadPackedFileByPath("OTHER\\disk.pak"), 0u);
  // From the mounted archive, whatever folder the path names.
  ASSERT_EQ(MountArchive(&spec_, "a.viv"), 0);
  check(LoadPackedFileByPath("SOMEWHERE\\image.pak"), std::string(image.begin(), image.end()));
  // Into the caller's destination: the result is the unpacked size, so it
  // tells success from failure.
  Bytes dest(UNPACK_destsize(static_cast<uint32_t>(text_.size())));
  // The result is the length of the text, which may be less than the room the destination had to
  // offer.
  EXPECT_EQ(LoadPackedFileByPath("text.pak", dest.data(), static_cast<uint32_t>(dest.size())),
            text_.size());
  EXPECT_EQ(std::string(dest.begin(), dest.begin() + static_cast<long>(text_.size())), text_);
  // A destination one byte shorter than the text gives 0.
  EXPECT_EQ(LoadPackedFileByPath("text.pak", dest.data(), static_cast<uint32_t>(text_.size() - 1)),
            0u);
  EXPECT_EQ(LoadPackedFileByPath("X\broken.pak", dest.data(), static_cast<uint32_t>(dest.size())),
            0u);
  // Without a destination the result is a handle, and 0 means failure, both for data that is not
  // packed and for a damaged pack.
  EXPECT_EQ(LoadPackedFileByPath("X\\plain.bin"), 0u);
  EXPECT_EQ(LoadPackedFileByPath("X\\broken.pak"), 0u);
}

TEST_F(Mount, FilesOf2GiBOrMoreFailToLoad) {
  // Sparse files: no disk space is used. 2 GiB is the first size a 32-bit
  // count cannot hold.
  for (const uint64_t size : {uint64_t{1} << 31, uint64_t{3} << 30}) {
    // Empties the file of the previous round before it is stretched to the new size.
    WriteFile("DATA/huge.viv", {});
    std::filesystem::resize_file(root_ / "DATA" / "huge.viv", size);
    const JW_FileHandle h = ArchiveOpen(&spec_, "huge.viv");
    ASSERT_NE(h, kJW_NoFile);
    // This size has 64 bits and is right for both files; 3 GiB would turn negative in a signed
    // 32-bit number.
    EXPECT_EQ(ArchiveFileSize(h), static_cast<int64_t>(size));
    // 77 here and 5 below are markers: a call that fails must leave the caller's variable as it
    // was.
    int32_t small = 77;
    EXPECT_NE(JW_GetFileSize(h, &small), 0);
    EXPECT_EQ(small, 77);
    ArchiveClose(h);
    uint32_t got = 5;
    EXPECT_EQ(LoadArchiveFile(&spec_, "huge.viv", nullptr, 0, 0, &got), nullptr) << size;
    EXPECT_EQ(got, 5u);
    // Too large an archive fails with the same code as a missing one, and nothing is mounted.
    EXPECT_EQ(MountArchive(&spec_, "huge.viv"), 7) << size;
    EXPECT_EQ(gArchiveMount.archive, nullptr);
  }
  // -1 marks an invalid handle, so it cannot be mistaken for an empty file.
  EXPECT_EQ(ArchiveFileSize(kJW_NoFile), -1);
}

}  // namespace

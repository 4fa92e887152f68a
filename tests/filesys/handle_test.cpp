// The handle layer, paths and directories, device files in pieces, and the
// buffered stdio reader.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "filesys_fixture.h"

namespace filesys_test {
namespace {

using FileHandles = FileSysTest;

// Handles are negative and count down from -1, one for each table entry. The table is shared by
// all tests in the process, so the values -1 and -2 hold only if earlier tests closed their
// handles.
TEST_F(FileHandles, FirstFreeEntryIsReusedAndBadHandlesAreRefused) {
  const std::string path = Write("a.bin", Pattern(10));
  int32_t h1 = 0, h2 = 0;
  ASSERT_TRUE(FILEPC_open(path.c_str(), FILEPC_READ, 0, &h1));
  EXPECT_EQ(h1, -1);
  ASSERT_TRUE(FILEPC_open(path.c_str(), FILEPC_READ, 0, &h2));
  EXPECT_EQ(h2, -2);
  EXPECT_EQ(FILEPC_close(h1), 1);
  // Entry -1 is free while -2 is still open, so the search has to begin at the front of the table
  // rather than after the last handle given out.
  ASSERT_TRUE(FILEPC_open(path.c_str(), FILEPC_READ, 0, &h1));
  EXPECT_EQ(h1, -1);
  FILEPC_close(h1);
  FILEPC_close(h2);
  // The values stand for zero, a positive number, an entry that is already closed and one far
  // beyond the table. The error is cleared each time so that EBADF comes from this very seek.
  for (int32_t bad : {0, 5, -1, -100000}) {
    FILEPC_seterror(0);
    EXPECT_EQ(FILEPC_seek(bad, 0), 0) << bad;
    EXPECT_EQ(FILEPC_geterror(), EBADF) << bad;
  }
  // The start value 7 shows that a failed open writes 0 to the handle instead of leaving it alone.
  int32_t h = 7;
  EXPECT_FALSE(FILEPC_open((dir_ / "none").c_str(), FILEPC_READ, 0, &h));
  EXPECT_EQ(h, 0);
  EXPECT_EQ(FILEPC_geterror(), ENOENT);
}

TEST_F(FileHandles, ReadsClampToTheSizeAndSeeksClampToTheFile) {
  const std::string data = Pattern(1000);
  const std::string path = Write("a.bin", data);
  // Plain reads and reads through a mapping must behave alike, so both modes run the same checks.
  for (uint32_t mode : {uint32_t{FILEPC_READ}, uint32_t{FILEPC_READ | FILEPC_MAPPED}}) {
    SCOPED_TRACE(mode);
    int32_t h = 0;
    ASSERT_TRUE(FILEPC_open(path.c_str(), mode, 64, &h));
    uint32_t gotmode = 0;
    FILEPC_info(h, &gotmode, nullptr, nullptr);
    // The reported mode has to match exactly, which shows that a mapped open did not quietly turn
    // into a plain one.
    EXPECT_EQ(gotmode, mode);
    EXPECT_EQ(FILEPC_mapaddress(h) != nullptr, (mode & FILEPC_MAPPED) != 0);
    char buffer[100];
    FILEPC_seek(h, 990);
    // From 990 only 10 of the 1000 bytes are left, so a request for 100 returns 10, and the next
    // one returns 0 at the end.
    EXPECT_EQ(FILEPC_read(h, buffer, 100), 10);
    EXPECT_EQ(std::memcmp(buffer, data.data() + 990, 10), 0);
    EXPECT_EQ(FILEPC_tell(h), 1000);
    EXPECT_EQ(FILEPC_read(h, buffer, 100), 0);
    const struct {
      int32_t to, at;
    } seeks[] = {{-5, 0}, {1100, 1000}, {500, 500}, {1000, 1000}};
    for (const auto &s : seeks) {
      // A seek outside the file still returns 1 after clamping, so a caller has to ask FILEPC_tell
      // where it ended up.
      EXPECT_EQ(FILEPC_seek(h, s.to), 1);
      EXPECT_EQ(FILEPC_tell(h), s.at) << s.to;
    }
    // Many small chunks move the same bytes as one.
    std::string all(1000, 0);
    FILEPC_seek(h, 0);
    // At 64 bytes a chunk, 1000 bytes make 15 full chunks and one of 40. Asking for 5000 checks
    // that the size limit also holds across chunks.
    EXPECT_EQ(FILEPC_read(h, all.data(), 5000), 1000);
    EXPECT_EQ(all, data);
    FILEPC_close(h);
  }
}

TEST_F(FileHandles, WritesGrowAFileButNeverAMapping) {
  const std::string path = Write("w.bin", std::string(100, 'a'));
  int32_t h = 0;
  ASSERT_TRUE(FILEPC_open(path.c_str(), FILEPC_READ | FILEPC_WRITE | FILEPC_MAPPED, 0, &h));
  FILEPC_seek(h, 90);
  // The view covers 100 bytes, so from 90 there is room for 10 of the 20. The rest is dropped and
  // the count says so.
  EXPECT_EQ(FILEPC_write(h, std::string(20, 'b').data(), 20), 10);
  FILEPC_close(h);
  EXPECT_EQ(Read(path), std::string(90, 'a') + std::string(10, 'b'));

  ASSERT_TRUE(FILEPC_open(path.c_str(), FILEPC_READ | FILEPC_WRITE, 0, &h));
  FILEPC_seek(h, 95);
  // Without a mapping the same kind of write extends the file: 95 plus 20 gives 115.
  EXPECT_EQ(FILEPC_write(h, std::string(20, 'c').data(), 20), 20);
  int32_t size = 0;
  FILEPC_info(h, nullptr, nullptr, &size);
  EXPECT_EQ(size, 115);
  FILEPC_seek(h, 50);
  // The file is cut at the current position, 50. The second argument is not the new length but the
  // position to take afterwards, which is why the tell gives 10 and the file keeps 50 bytes.
  EXPECT_EQ(FILEPC_setend(h, 10), 1);
  EXPECT_EQ(FILEPC_tell(h), 10);
  FILEPC_close(h);
  EXPECT_EQ(Read(path).size(), 50u);

  // Read-only handles and mappings move nothing.
  ASSERT_TRUE(FILEPC_open(path.c_str(), FILEPC_READ | FILEPC_MAPPED, 0, &h));
  EXPECT_EQ(FILEPC_write(h, "zz", 2), 0);
  EXPECT_EQ(FILEPC_setend(h, 0), 0) << "no end change under a view";
  FILEPC_close(h);
}

TEST_F(FileHandles, CreationModes) {
  const std::string path = (dir_ / "c.bin").string();
  int32_t h = 0;
  const struct {
    uint32_t mode;
    bool opens;
    int32_t size;  // after the open
  } cases[] = {
      {FILEPC_READ | FILEPC_WRITE | FILEPC_TRUNCATE, false, 0},  // must exist
      {FILEPC_READ | FILEPC_WRITE | FILEPC_CREATE, true, 0},     // new
      {FILEPC_READ | FILEPC_WRITE | FILEPC_CREATE, false, 0},    // must not exist
      {FILEPC_READ | FILEPC_WRITE | FILEPC_CREATE | FILEPC_TRUNCATE, true, 0},
      {FILEPC_READ, true, 5},
      {FILEPC_READ | FILEPC_WRITE | FILEPC_TRUNCATE, true, 0},
  };
  // The cases build on each other: the first needs the file to be absent, the second creates it,
  // and the third is refused because it now exists.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    // An existing file gets five bytes again before each open, so a size of 0 proves truncation
    // and a size of 5 proves that nothing was cut.
    if (std::filesystem::exists(path)) Write("c.bin", "12345");
    EXPECT_EQ(FILEPC_open(path.c_str(), c.mode, 0, &h), c.opens ? 1 : 0);
    // A refused open sets the handle to 0, so there is nothing to measure or close.
    if (!h) continue;
    int32_t size = -1;
    FILEPC_info(h, nullptr, nullptr, &size);
    EXPECT_EQ(size, c.size);
    FILEPC_close(h);
  }
}

TEST(FileChunks, ChunkSizeFollowsTheSector) {
  const struct {
    int32_t chunk, sector, expect;
  } cases[] = {{5000, 2048, 6144}, {1000, 2048, 2048}, {2048, 2048, 2048}, {0, 2048, 16384},
               {4097, 4096, 8192}, {100, 0, 16384}};
  // The chunk is rounded up to whole sectors: 5000 with 2048-byte sectors takes three, or 6144,
  // and 4097 with 4096-byte sectors takes two, or 8192. A zero for either value gives 16384.
  for (const auto &c : cases)
    EXPECT_EQ(FILEPC_chunksize(c.chunk, c.sector), c.expect) << c.chunk << " " << c.sector;
}

TEST_F(FileHandles, MemoryHandlesReadTheCallersBytes) {
  const std::string bytes = Pattern(300);
  int32_t h = 0;
  // The handle reads from the caller's buffer without copying it, as the address check below
  // confirms, so the buffer must outlive the handle.
  ASSERT_TRUE(FILEPC_openmemory(bytes.data(), 300, 0, 7, &h));
  int32_t chunk = 0;
  FILEPC_info(h, nullptr, &chunk, nullptr);
  EXPECT_EQ(chunk, 7);
  char out[300];
  FILEPC_seek(h, 100);
  // From 100 only 200 of the 300 bytes are left. With a chunk of 7 that is no whole number of
  // chunks, so the last one is a partial one.
  EXPECT_EQ(FILEPC_read(h, out, 300), 200);
  EXPECT_EQ(std::memcmp(out, bytes.data() + 100, 200), 0);
  EXPECT_EQ(FILEPC_mapaddress(h), bytes.data());
  FILEPC_close(h);
}

// ---- paths and directories ------------------------------------------------------------

TEST_F(FileHandles, PathsHaveNoDrives) {
  char buffer[FILEPC_PATHSIZE];
  const struct {
    const char *in, *out;
  } full[] = {{"/a/b/../c/./d", "/a/c/d"}, {"/", "/"}, {"/a//b/", "/a/b/"}, {"/..", "/"}};
  // Going up from the root stays at the root, and doubled slashes become one, but a slash at the
  // end is kept.
  for (const auto &c : full) {
    EXPECT_EQ(FILEPC_fullpath(c.in, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, c.out);
  }
  const struct {
    const char *in, *out;
  } roots[] = {{"/usr/lib", "/"}, {"C:\\game\\x", "C:\\"}, {"\\\\srv\\share\\dir\\f", "\\\\srv\\share\\"},
               {"rel/x", "rel/x"}};
  // For a network path the root includes server and share. A relative path has no root and comes
  // back whole.
  for (const auto &c : roots) {
    FILEPC_root(c.in, buffer);
    EXPECT_STREQ(buffer, c.out);
  }
  // Even a name that starts with a letter and a colon gives 0, so callers cannot tell drives apart
  // by these calls.
  for (const char *name : {"/tmp/x", "a.viv|member", "x:\\a|b", "relative"}) {
    EXPECT_EQ(FILEPC_driveletter(name), 0) << name;
    EXPECT_EQ(FILE_devicefromname(name), 0) << name;
  }
  char root[FILEPC_PATHSIZE];
  EXPECT_EQ(FILESYS_driveofpath(dir_.c_str(), root), 0);
  EXPECT_STREQ(root, "/");
  EXPECT_GT(FILESYS_freespace("/"), 0u);
  EXPECT_EQ(FILESYS_freespace((dir_ / "none").c_str()), 0u);
}

TEST_F(FileHandles, DirectoriesChangeAndFailuresAreReported) {
  char before[512];
  // The working directory belongs to the whole process and the scratch folder is deleted after the
  // test, so the old one is saved and set again.
  ASSERT_TRUE(getdirectory(before));
  ASSERT_TRUE(setdirectory(dir_.c_str()));
  char now[512];
  ASSERT_TRUE(getdirectory(now));
  // The system reports the directory with symbolic links resolved, and the temporary folder may be
  // reached through one, so the expected path is made canonical.
  EXPECT_EQ(std::filesystem::path(now), std::filesystem::canonical(dir_));
  Write("rel.txt", "relative");
  EXPECT_EQ(DEVFILE_exists("rel.txt", 100), 1);
  ASSERT_TRUE(setdirectory(before));
  const std::string missing = (dir_ / "missing").string();
  EXPECT_EQ(setdirectory(missing.c_str()), 0);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"setdirectory - FAILED ON '" + missing + "'\n"}));

  // A folder whose name is longer than the 511 characters fetched.
  auto deep = std::filesystem::canonical(dir_);
  while (deep.string().size() < 600) deep /= std::string(60, 'd');
  // Each part is 60 characters, within the usual limit for one name, so only the length of the
  // whole path is too great.
  std::filesystem::create_directories(deep);
  ASSERT_TRUE(setdirectory(deep.c_str()));
  EXPECT_EQ(getdirectory(now), 0);
  ASSERT_TRUE(setdirectory(before));
  // The number in the report counts the terminating zero, hence the plus one.
  EXPECT_EQ(Reports().back(), "getdirectory - FAILED TO FETCH, OR WAS TOO LONG (" +
                                  std::to_string(deep.string().size() + 1) + " CHAR).\n");
}

// ---- device files -----------------------------------------------------------------------

using DeviceFiles = FileSysTest;

TEST_F(DeviceFiles, TransfersGoInPiecesOf8192) {
  const std::string data = Pattern(20000);
  const std::string path = Write("d.bin", data);
  int32_t h = 0;
  ASSERT_TRUE(DEVFILE_open(path.c_str(), FILE_READONLY, 100, &h));
  EXPECT_EQ(DEVFILE_size(h, 100), 20000);
  const struct {
    int32_t position, count, expect, pieces;
  } cases[] = {
      {0, 20000, 20000, 3},     // 8192, 8192, 3616
      {0, 30000, 20000, 3},     // the third piece comes back short: the end
      {10000, 20000, 10000, 2}, // 8192, then 1808 of 8192
      {0, 8192, 8192, 1},
      {0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    std::string out(static_cast<size_t>(c.count), 0);
    // Each piece takes one sequence number, so the difference gives the number of pieces. No other
    // request may run between the two readings.
    const uint32_t before = FILESYS_sequence(0);
    EXPECT_EQ(DEVFILE_read(h, c.position, out.data(), c.count, 100), c.expect);
    EXPECT_EQ(FILESYS_sequence(0) - before, static_cast<uint32_t>(c.pieces));
    EXPECT_EQ(out.substr(0, static_cast<size_t>(c.expect)),
              data.substr(static_cast<size_t>(c.position), static_cast<size_t>(c.expect)));
  }
  EXPECT_EQ(DEVFILE_close(h, 100), 1);
  EXPECT_EQ(DEVFILE_close(h, 100), 0) << "a closed handle";

  const std::string copy = (dir_ / "copy.bin").string();
  ASSERT_TRUE(DEVFILE_open(copy.c_str(), FILE_CREATE | FILE_TRUNCATE, 100, &h));
  EXPECT_EQ(DEVFILE_write(h, 0, data.data(), 20000, 100), 20000);
  // The 0 is not a length: the file still holds all 20000 bytes afterwards.
  EXPECT_EQ(DEVFILE_setend(h, 0, 100), 1);
  EXPECT_EQ(DEVFILE_close(h, 100), 1);
  EXPECT_EQ(Read(copy), data);
  EXPECT_EQ(DEVFILE_delete(copy.c_str(), 100), 1);
  EXPECT_EQ(DEVFILE_delete(copy.c_str(), 100), 0);
  EXPECT_EQ(DEVFILE_exists(copy.c_str(), 100), 0);
}

TEST_F(DeviceFiles, WaitsWorkFromOtherThreads) {
  const std::string data = Pattern(50000);
  const std::string path = Write("t.bin", data);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        int32_t h = 0;
        // A thread that cannot open the file gives up, and its lost rounds show in the total
        // below.
        if (!DEVFILE_open(path.c_str(), FILE_READONLY, 100, &h)) return;
        std::string out(50000, 0);
        // Each thread has its own handle and buffer, so a wrong byte would mean that requests were
        // mixed up inside the file system. Four threads with five rounds each must give 20.
        if (DEVFILE_read(h, 0, out.data(), 50000, 100) == 50000 && out == data) ++good;
        DEVFILE_close(h, 100);
      }
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(good.load(), 20);
}

// ---- buffered stdio files ---------------------------------------------------------------

using StdioFiles = FileSysTest;

TEST_F(StdioFiles, ReadsSeeksAndTheConsole) {
  const std::string data = Pattern(10000);
  const std::string path = Write("s.bin", data);
  SFILE *f = SFILE_openread(path.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(SFILE_size(f), 10000);
  std::string out(6000, 0);
  EXPECT_EQ(SFILE_read(f, out.data(), 6000), 6000);
  EXPECT_EQ(out, data.substr(0, 6000));
  const struct {
    int32_t to;
    int32_t ok;
    int32_t at;
  } seeks[] = {{5000, 1, 5000}, {100, 1, 100}, {-3, 0, 0}, {20000, 1, 10000}, {9990, 1, 9990}};
  // A negative target is refused yet still leaves the position at 0, while one past the end
  // succeeds and stops at 10000. The last seek, to 9990, sets up the short read of 10 bytes after
  // the loop.
  for (const auto &s : seeks) {
    EXPECT_EQ(SFILE_seek(f, s.to), s.ok) << s.to;
    EXPECT_EQ(SFILE_tell(f), s.at) << s.to;
  }
  EXPECT_EQ(SFILE_read(f, out.data(), 100), 10);
  EXPECT_EQ(out.substr(0, 10), data.substr(9990, 10));
  EXPECT_EQ(SFILE_read(f, out.data(), 0), 0);
  EXPECT_EQ(SFILE_close(f), 1);
  // Closing a null file counts as success, so a caller may close without checking whether the open
  // worked.
  EXPECT_EQ(SFILE_close(nullptr), 1);
  EXPECT_EQ(SFILE_openread((dir_ / "none").c_str()), nullptr);

  const std::string console = Write("stdin.txt", "typed at the console");
  // Standard input is replaced by a file so that the test needs no terminal. It is not put back,
  // so later tests in this process see it too.
  ASSERT_NE(std::freopen(console.c_str(), "rb", stdin), nullptr);
  f = SFILE_openread("con:");
  ASSERT_NE(f, nullptr);
  char line[64] = {};
  // Reading at most 63 of the 64 zeroed bytes leaves room for the terminator that the string
  // comparison needs.
  EXPECT_EQ(SFILE_read(f, line, 63), 20);
  EXPECT_STREQ(line, "typed at the console");
  SFILE_close(f);
}

}  // namespace
}  // namespace filesys_test

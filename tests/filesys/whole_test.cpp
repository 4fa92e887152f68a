// Whole-file calls, pack slots, sorted tables and the held archive.
#include <sys/stat.h>

#include <cstring>

#include "filesys_fixture.h"
#include "sys/archive/bigfile.h"
#include "sys/archive/vivarchive.h"
#include "sys/cora/cora_misc.h"
#include "sys/filesys/filesys_whole.h"

namespace filesys_test {
namespace {

using WholeFiles = FileSysTest;

// Copies exactly n bytes, zero bytes included, so a comparison covers binary data; p must point to
// at least n readable bytes.
std::string Block(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

TEST_F(WholeFiles, LoadSaveSizeAndExists) {
  const std::string data = Pattern(30000);
  const std::string path = (dir_ / "saved.bin").string();
  EXPECT_EQ(FILE_save(path.c_str(), data.data(), 30000), 1);
  EXPECT_EQ(Read(path), data);
  EXPECT_EQ(FILE_exists(path.c_str()), 1);
  EXPECT_EQ(FILE_size(path.c_str()), 30000);
  // The caller owns the returned block and hands it back through MEM_free.
  void *block = FILE_load(path.c_str(), 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(MEM_size(block), 30000);
  EXPECT_EQ(Block(block, 30000), data);
  MEM_free(block);
  // A shorter save replaces the file whole.
  EXPECT_EQ(FILE_saveq(path.c_str(), "abc", 3), 1);
  EXPECT_EQ(Read(path), "abc");

  // The dashes act as a guard: one that survives after the loaded text shows that nothing was
  // written past it, not even a terminating zero.
  std::string at(100, '-');
  EXPECT_EQ(FILE_loadat(path.c_str(), at.data(), 0), 3) << "maximum 0: the whole file";
  EXPECT_EQ(at.substr(0, 4), "abc-");
  // A maximum below the file size cuts the load short without failing it: "ab" lands at 10 and 11,
  // and the dash at 12 stays.
  EXPECT_EQ(FILE_loadat(path.c_str(), at.data() + 10, 2), 2);
  EXPECT_EQ(at.substr(10, 3), "ab-");

  const std::string empty = Write("empty.bin", "");
  block = FILE_load(empty.c_str(), 0);
  EXPECT_NE(block, nullptr) << "an empty file still gives a block";
  MEM_free(block);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(WholeFiles, MissingFilesFailWithAReportOnlyInTheNamedForm) {
  const std::string missing = (dir_ / "missing.bin").string();
  char buffer[4];
  EXPECT_EQ(FILE_sizeq(missing.c_str()), 0);
  EXPECT_EQ(FILE_loadq(missing.c_str(), 0), nullptr);
  EXPECT_EQ(FILE_loadatq(missing.c_str(), buffer, 4), 0);
  EXPECT_EQ(FILE_loadbigheaderq(missing.c_str(), 0), nullptr);
  // The folder "no" is never created, so the save has nowhere to put its file.
  EXPECT_EQ(FILE_saveq((dir_ / "no" / "dir.bin").c_str(), "x", 1), 0);
  EXPECT_EQ(FILE_exists(missing.c_str()), 0);
  // Checked before the calls below, so the silence is proved for the q forms and FILE_exists
  // alone.
  EXPECT_TRUE(Reports().empty());

  EXPECT_EQ(FILE_size(missing.c_str()), 0);
  EXPECT_EQ(FILE_load(missing.c_str(), 0), nullptr);
  EXPECT_EQ(FILE_loadat(missing.c_str(), buffer, 4), 0);
  EXPECT_EQ(FILE_loadbigheader(missing.c_str(), 0), nullptr);
  EXPECT_EQ(FILE_save((dir_ / "no" / "dir.bin").c_str(), "x", 1), 0);
  // The reports are compared in order, so this list must follow the order of the calls above.
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "FILE_size - unable to open file " + missing + "\n",
                           "FILE_load - unable to open file " + missing + "\n",
                           "FILE_loadat - unable to open file " + missing + "\n",
                           "FILE_loadbigheader - unable to open file " + missing + "\n",
                           "FILE_save - unable to open file " + (dir_ / "no" / "dir.bin").string() +
                               "\n",
                       }));
}

TEST_F(WholeFiles, ScatterLoadKeepsGoingPastAMissingFile) {
  const std::string a = Write("a.bin", "first"), c = Write("c.bin", "third");
  const std::string b = (dir_ / "b.bin").string();
  const char *names[] = {a.c_str(), b.c_str(), c.c_str()};
  void *blocks[3] = {};
  // The result is 0 as soon as one file fails, yet the other blocks are loaded. A caller must
  // therefore look at each pointer and free the ones that are not null.
  EXPECT_EQ(FILE_scatterload(3, names, blocks, 0), 0);
  ASSERT_NE(blocks[0], nullptr);
  EXPECT_EQ(blocks[1], nullptr);
  ASSERT_NE(blocks[2], nullptr);
  EXPECT_EQ(Block(blocks[0], 5), "first");
  EXPECT_EQ(Block(blocks[2], 5), "third");
  EXPECT_EQ(Reports(), (std::vector<std::string>{"FILE_scatterload - unable to load file " + b + "\n"}));
  MEM_free(blocks[0]);
  MEM_free(blocks[2]);
  const char *good[] = {a.c_str(), c.c_str()};
  EXPECT_EQ(FILE_scatterloadq(2, good, blocks, 0), 1);
  MEM_free(blocks[0]);
  MEM_free(blocks[1]);
  // A count of zero also returns 0, so that result alone does not prove that a file failed.
  EXPECT_EQ(FILE_scatterloadq(0, good, blocks, 0), 0);
}

TEST_F(WholeFiles, ShortReadFailsTheLoad) {
  // Kernel attribute files claim a page and hold a line: the read stops short.
  for (const char *candidate : {"/sys/kernel/mm/transparent_hugepage/enabled",
                                "/sys/kernel/profiling", "/sys/power/state"}) {
    struct stat st {};
    // Which of these files exist depends on the kernel and its settings, so a candidate that is
    // absent or does not claim 4096 bytes is passed over.
    if (stat(candidate, &st) != 0 || st.st_size != 4096) continue;
    const std::string text = Read(candidate);
    // An empty text may mean the file could not be read here, and a full page would be no short
    // read.
    if (text.empty() || text.size() >= 4096) continue;
    EXPECT_EQ(FILE_loadq(candidate, 0), nullptr);
    EXPECT_EQ(FILE_load(candidate, 0), nullptr);
    // Both loads failed, but only the named form reports, hence a single entry.
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             std::string("FILE_load - failure reading file ") + candidate + "\n"}));
    return;
  }
  GTEST_SKIP() << "no file that reads shorter than its size";
}

TEST_F(WholeFiles, BigHeaderIsTheWholeDirectory) {
  std::vector<ArchiveMember> few = {{"a.dat", {1, 2, 3}}, {"b.dat", {4}}};
  std::vector<ArchiveMember> many;
  // The names are 29 to 31 characters long, 9190 in all, which makes the directory large. The
  // one-byte contents wrap at 256, which does no harm because only the directory is compared.
  for (int i = 0; i < 300; ++i)
    many.push_back({"member_with_a_long_name_" + std::to_string(i) + ".dat", {uint8_t(i)}});
  for (const auto &set : {few, many}) {
    const std::string path = Archive("set.viv", set);
    const std::string bytes = Read(path);
    const uint32_t dirsize = BIG_headersize(bytes.data(), bytes.size());
    void *block = FILE_loadbigheader(path.c_str(), 0);
    ASSERT_NE(block, nullptr);
    if (dirsize <= FILE_BIGHEADERSIZE) {
      EXPECT_EQ(MEM_size(block), FILE_BIGHEADERSIZE);
      // The block keeps its fixed size even when the archive is smaller. Both sides are then cut
      // at the end of the file, and the rest of the block is left unchecked.
      EXPECT_EQ(Block(block, std::min<size_t>(bytes.size(), FILE_BIGHEADERSIZE)),
                bytes.substr(0, FILE_BIGHEADERSIZE));
    } else {
      // A directory above the fixed size gets a block of exactly its own length, with no member
      // data after it.
      EXPECT_EQ(MEM_size(block), static_cast<int32_t>(dirsize));
      EXPECT_EQ(Block(block, dirsize), bytes.substr(0, dirsize));
    }
    MEM_free(block);
  }
  // A directory that claims more than the file holds, and no archive at all.
  std::string bytes = Read(Archive("set.viv", many));
  // The big-endian size at byte 12 becomes one more than the file length, the smallest claim that
  // cannot be true.
  putbigendian(bytes.data() + 12, static_cast<uint32_t>(bytes.size() + 1), 4);
  const std::string lying = Write("lying.viv", bytes);
  const std::string junk = Write("junk.viv", std::string(5000, 'j'));
  EXPECT_EQ(FILE_loadbigheader(lying.c_str(), 0), nullptr);
  EXPECT_EQ(FILE_loadbigheader(junk.c_str(), 0), nullptr);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "FILE_loadbigheader - invalid big file header in file " + lying + "\n",
                           "FILE_loadbigheader - invalid big file header in file " + junk + "\n"}));
}

// ---- pack slots -----------------------------------------------------------------------

std::string Word(uint32_t v) {
  // The string starts as four zero bytes because putlittleendian writes in place; Word(200) gives
  // C8 00 00 00.
  std::string s(4, 0);
  putlittleendian(s.data(), v, 4);
  return s;
}

// A block: two words (the second its whole length), then the words given.
std::string PackBlock(uint32_t first, std::vector<uint32_t> words) {
  // The length counts the two leading words as well: three given words make 8 + 12 = 20.
  std::string s = Word(first) + Word(static_cast<uint32_t>(8 + 4 * words.size()));
  for (uint32_t w : words) s += Word(w);
  return s;
}

TEST_F(WholeFiles, PackEntriesLoadIntoSlotsAndBadOffsetsFail) {
  const std::string extra = PackBlock(7, {1, 2});
  const std::string e0 = PackBlock(0, {100, 101});
  const std::string e1 = PackBlock(0, {200, 201, 202});
  // Header, three entry offsets (the third past the end), then the blocks.
  const uint32_t base = 16 + 12;
  std::string file = Word(0) + Word(base) + Word(1) + Word(0);
  // With base 28 and extra 16 bytes long, e0 starts at 44 and e1 at 60, and the file ends at 80.
  // The blocks must be appended in this same order.
  file += Word(base + static_cast<uint32_t>(extra.size())) +
          Word(base + static_cast<uint32_t>(extra.size() + e0.size())) + Word(100000);
  file += extra + e0 + e1;
  const std::string path = Write("pack.dat", file);
  // The same with an entry whose length runs past the file.
  std::string longer = file;
  // Byte 28 + 16 + 4 = 48 is the second word of e0, its length, which now claims 5000 bytes in a
  // file of 80.
  putlittleendian(longer.data() + base + extra.size() + 4, 5000, 4);
  const std::string bad = Write("bad.dat", longer);

  ASSERT_EQ(PACK_create(), 1);
  EXPECT_EQ(PACK_exists(), 1);
  // Loads and word reads act on the selected slot, so each group of checks selects its slot first.
  PACK_select(2);
  EXPECT_EQ(PACK_current(), 2);
  EXPECT_EQ(PACK_word3(), 0u) << "empty slot";
  EXPECT_EQ(PACK_load(path.c_str(), 1), 1);
  // Words count from the start of the block: 0 and 1 are the leading pair, so word 2 is the first
  // given one, 200 for entry 1.
  EXPECT_EQ(PACK_word2(), 200u);
  EXPECT_EQ(PACK_word3(), 201u);
  PACK_select(3);
  EXPECT_EQ(PACK_load(path.c_str(), 0), 1);
  EXPECT_EQ(PACK_word2(), 100u);
  PACK_select(2);
  EXPECT_EQ(PACK_word2(), 200u) << "each slot keeps its entry";
  const struct {
    const std::string *file;
    // Entry 2 has an offset past the end, entry 50 lies outside the offset table, and entry 0 of
    // the bad file has the false length.
    int32_t n;
  } failing[] = {{&path, 2}, {&path, 50}, {&bad, 0}};
  for (const auto &f : failing) {
    EXPECT_EQ(PACK_load(f.file->c_str(), f.n), 0) << f.n;
    // A failed load leaves the slot empty instead of keeping the old entry: slot 2 held 201 here
    // before the first failure.
    EXPECT_EQ(PACK_word3(), 0u);
  }
  EXPECT_EQ(PACK_load((dir_ / "none").c_str(), 0), 0);
  PACK_free();
  PACK_destroy();
  EXPECT_EQ(PACK_exists(), 0);
}

// The keys must ascend as unsigned 16-bit numbers; read as signed, 65535 would be -1 and break the
// order.
TEST(SortedTable, FindsKeysByBinarySearch) {
  // Count 5 at byte 8; (key, value) pairs from byte 16.
  const uint16_t pairs[][2] = {{2, 20}, {5, 50}, {9, 90}, {10, 100}, {65535, 7}};
  std::vector<uint8_t> table(16 + 4 * 5);
  putlittleendian(table.data() + 8, 5, 4);
  for (int i = 0; i < 5; ++i) {
    putlittleendian(table.data() + 16 + 4 * i, pairs[i][0], 2);
    putlittleendian(table.data() + 18 + 4 * i, pairs[i][1], 2);
  }
  const struct {
    uint32_t key;
    int32_t value;
  } cases[] = {{2, 20}, {5, 50}, {9, 90}, {10, 100}, {65535, 7}, {0, -1}, {6, -1}, {11, -1}};
  for (const auto &c : cases) EXPECT_EQ(TABLE_find(c.key, table.data()), c.value) << c.key;
}

// ---- the held archive ---------------------------------------------------------------------

TEST_F(WholeFiles, HeldArchiveServesMembersByEitherName) {
  const std::string archive = Archive("course.viv", {{"hole1.dat", {'h', '1'}}, {"hole2.dat", {'h', '2'}}});
  EXPECT_EQ(FILE_firstopen(), nullptr);
  EXPECT_EQ(OpenVivArchive((dir_ / "absent").c_str()), nullptr);
  EXPECT_EQ(FILE_firstopen(), nullptr) << "after a failed open";

  const std::string stem = (dir_ / "course").string();  // ".viv" is added
  const char *held = OpenVivArchive(stem.c_str());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held, FILE_firstopen());
  EXPECT_EQ(std::string(held), archive);
  // The id is negative while an archive is held and 0 when none is, so a test for a positive id
  // would miss it.
  EXPECT_LT(gHeldArchiveId, 0);

  char cwd[512];
  ASSERT_TRUE(getdirectory(cwd));
  // The bare name is looked up from the archive's own folder, where no loose hole2.dat exists, so
  // only the held archive can supply it.
  ASSERT_TRUE(setdirectory(dir_.c_str()));
  for (const std::string &name : {archive + "|hole2.dat", std::string("hole2.dat")}) {
    EXPECT_EQ(existsfile(name.c_str()), 1) << name;
    EXPECT_EQ(sizefile(name.c_str()), 2) << name;
    void *block = loadfile(name.c_str(), 0);
    ASSERT_NE(block, nullptr) << name;
    EXPECT_EQ(Block(block, 2), "h2");
    MEM_free(block);
  }
  ASSERT_TRUE(setdirectory(cwd));

  // A dot in a folder of the path is not the archive's extension.
  std::filesystem::create_directories(dir_ / "tmp.Xq3");
  const std::string dotted = Archive("tmp.Xq3/links.viv", {{"hole1.dat", {'l', '1'}}});
  // This opens while the first archive is still held, and the new one takes its place without a
  // separate close. The name still needs ".viv", since its only dot is in the folder.
  const char *again = OpenVivArchive((dir_ / "tmp.Xq3" / "links").c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::string(again), dotted);
  EXPECT_EQ(existsfile((dotted + "|hole1.dat").c_str()), 1);

  // A null name releases the hold. It returns null just as a failed open does, so the id is
  // checked as well.
  EXPECT_EQ(OpenVivArchive(nullptr), nullptr);
  EXPECT_EQ(gHeldArchiveId, 0);
  EXPECT_EQ(existsfile("hole2.dat"), 0) << "closed with the hold";
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace filesys_test

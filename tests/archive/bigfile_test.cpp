// Archive directories: both forms by hand and from the data tool's writer,
// lookups by name and number, chunk tables, and damaged directories.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "sys/archive/bigfile.h"
#include "sys/cora/cora_error.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The reports of the running test in order of arrival; SetUp empties it.
std::vector<std::string> gReports;

// Stands in for the error hook and puts ERROR_file and ERROR_line before the text, so a test can
// compare a whole report. Text beyond 511 characters is cut.
void RecordReport(const char *format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gReports.push_back(std::string(ERROR_file) + ":" + std::to_string(ERROR_line) + ":" + text);
}

// The hook and the reporting flag are globals, so each test starts with the recorder installed and
// reporting on, and TearDown puts the old hook back for whatever runs next.
class Big : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ERROR_hook;
    ERROR_hook = RecordReport;
    gReports.clear();
    BIG_reporterrors = 1;
  }
  void TearDown() override {
    ERROR_hook = saved_;
    BIG_reporterrors = 1;
  }
  ERROR_hookfn saved_ = nullptr;
};

// A writer failure is recorded with its message, but the test goes on with whatever was written.
Bytes Archive(ArchiveForm form, const std::vector<ArchiveMember> &members) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(WriteArchive(form, members, out, error)) << error;
  return out;
}

// The order matters to the damage test: HOLE1.inf must be entry 0 and Last.FSH the last name in
// the directory. The empty member checks that size 0 is found like any other.
const std::vector<ArchiveMember> kMembers = {
    {"HOLE1.inf", {'h', 'o', 'l', 'e'}},
    {"course.dat", {1, 2, 3}},
    {"empty", {}},
    {"Last.FSH", {9, 8, 7, 6, 5}},
};

// A compact archive written out by hand: two entries "a" (3 bytes at 23) and
// "bc" (2 bytes at 26).
const Bytes kHandCompact = {
    0xC0, 0xFB, 0x00, 0x13, 0x00, 0x02,                    // end - 4 = 19, 2 entries
    0x00, 0x00, 0x17, 0x00, 0x00, 0x03, 'a', 0,           // offset 23, size 3
    0x00, 0x00, 0x1A, 0x00, 0x00, 0x02, 'b', 'c', 0,      // offset 26, size 2
    'x', 'y', 'z', 'p', 'q'};

// The directory takes 6 bytes of head, 8 for "a" and 9 for "bc", 23 in all, which is where the
// data begins; with 5 data bytes the archive has 28.
TEST_F(Big, HandMadeCompactArchive) {
  ASSERT_EQ(kHandCompact.size(), 28u);
  EXPECT_EQ(BIG_kind(kHandCompact.data(), kHandCompact.size()), BIG_COMPACT);
  EXPECT_EQ(BIG_headersize(kHandCompact.data(), kHandCompact.size()), 23u);
  EXPECT_EQ(BIG_count(kHandCompact.data(), kHandCompact.size()), 2u);
  uint32_t size = 0;
  // The upper-case name must find the entry stored as "a".
  const uint8_t *a = BIG_locatedata(kHandCompact.data(), kHandCompact.size(), "A", &size);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(a, a + 3), "xyz");
  // Entry numbers count from 0, so 1 is "bc".
  const uint8_t *bc = BIG_locatenumber(kHandCompact.data(), kHandCompact.size(), 1, &size);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(std::string(bc, bc + size), "pq");
}

TEST_F(Big, WriterLayoutOfTheFullForm) {
  const Bytes a = Archive(ArchiveForm::kFull, {{"ab", {1, 2, 3}}});
  // magic, size, count 1, directory end 16 + 8 + 3 = 27, entry, data at 28.
  const Bytes head{'B', 'I', 'G', 'F', 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0, 27,
                   0, 0, 0, 28, 0, 0, 0, 3, 'a', 'b', 0};
  // The 3 data bytes at 28 end at 31, and the archive is filled up to 32. The filler bytes at 27
  // and 31 are not compared.
  ASSERT_EQ(a.size(), 32u);
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 27), head);
  EXPECT_EQ(Bytes(a.begin() + 28, a.begin() + 31), (Bytes{1, 2, 3}));
}

TEST_F(Big, LookupsInBothForms) {
  for (const ArchiveForm form : {ArchiveForm::kFull, ArchiveForm::kCompact}) {
    const Bytes a = Archive(form, kMembers);
    const size_t n = a.size();
    EXPECT_EQ(BIG_kind(a.data(), n), form == ArchiveForm::kFull ? BIG_FULL : BIG_COMPACT);
    EXPECT_EQ(BIG_count(a.data(), n), kMembers.size());
    for (size_t i = 0; i < kMembers.size(); ++i) {
      const auto &m = kMembers[i];
      uint32_t offset = 0, size = 0;
      // By name, in another case, and by number.
      std::string other = m.name;
      // Swaps the case of every letter; digits and dots come through unchanged.
      for (auto &c : other) c = static_cast<char>(std::islower(c) ? std::toupper(c) : std::tolower(c));
      const char *entry = BIG_findentry(a.data(), n, other.c_str(), 0, &offset, &size);
      ASSERT_NE(entry, nullptr) << m.name;
      // The returned entry is the name as stored, not as asked for.
      EXPECT_STREQ(entry, m.name.c_str());
      EXPECT_EQ(size, m.data.size());
      EXPECT_EQ(Bytes(a.begin() + offset, a.begin() + offset + size), m.data);
      EXPECT_EQ(BIG_entryoffset(a.data(), n, m.name.c_str()), offset);
      EXPECT_EQ(BIG_locatenumber(a.data(), n, static_cast<int32_t>(i)), a.data() + offset);
      char name[32];
      EXPECT_STREQ(BIG_entryname(a.data(), n, static_cast<int32_t>(i), name, sizeof name),
                   m.name.c_str());
    }
    // The junk would show if the buffer came back without being cleared.
    char name[32] = "junk";
    EXPECT_STREQ(BIG_entryname(a.data(), n, static_cast<int32_t>(kMembers.size()), name, sizeof name), "");
    // A null name selects by number; 4 is one past the last entry.
    EXPECT_EQ(BIG_findentry(a.data(), n, nullptr, static_cast<int32_t>(kMembers.size()), nullptr, nullptr), nullptr);
    EXPECT_EQ(BIG_entryoffset(a.data(), n, nullptr), 0u);
    // These calls stay silent even when they find nothing, although reporting is on.
    EXPECT_TRUE(gReports.empty());
  }
}

TEST_F(Big, MissingEntriesAreReportedOnlyWhileReportingIsOn) {
  const Bytes a = Archive(ArchiveForm::kFull, kMembers);
  EXPECT_EQ(BIG_locatedata(a.data(), a.size(), "nothere"), nullptr);
  EXPECT_EQ(BIG_locatenumber(a.data(), a.size(), 99), nullptr);
  // One report per failed lookup: by name and by number they differ in text and in the line they
  // give.
  ASSERT_EQ(gReports.size(), 2u);
  EXPECT_EQ(gReports[0], "\\cora\\cmn\\locatbig:239:BIG_locateentry: ENTRY \"nothere\" NOT FOUND\n");
  EXPECT_EQ(gReports[1], "\\cora\\cmn\\locatbig:241:BIG_locateentry: ENTRY #99 NOT FOUND\n");
  // Emptied so that the last check sees only the lookup made with reporting off.
  gReports.clear();
  BIG_reporterrors = 0;
  EXPECT_EQ(BIG_locatedata(a.data(), a.size(), "nothere"), nullptr);
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Big, LocateManyLeavesTheListAlone) {
  const Bytes a = Archive(ArchiveForm::kCompact, kMembers);
  const char list[] = "course.dat,missing,last.fsh";
  const uint8_t *addresses[3] = {};
  // The result counts the names in the list, the missing one included.
  EXPECT_EQ(BIG_locatemany(a.data(), a.size(), list, addresses, 3), 3);
  EXPECT_STREQ(list, "course.dat,missing,last.fsh");
  // This lookup succeeds and adds no report, so the count below still belongs to the list call.
  EXPECT_EQ(addresses[0], BIG_locatedata(a.data(), a.size(), "course.dat"));
  EXPECT_EQ(addresses[1], nullptr);
  EXPECT_NE(addresses[2], nullptr);
  ASSERT_EQ(gReports.size(), 2u);  // the lookup's own report, then the list's
  EXPECT_NE(gReports[0].find("ENTRY \"missing\" NOT FOUND"), std::string::npos);
  EXPECT_EQ(gReports[1], "\\cora\\cmn\\locatbig:457:BIG_locatemany - FILE NOT FOUND 'missing'\n");
}

TEST_F(Big, DamagedDirectoriesAreRefused) {
  // The lookups below are meant to fail, so their reports are turned off.
  BIG_reporterrors = 0;
  const Bytes good = Archive(ArchiveForm::kFull, kMembers);
  struct Case {
    const char *name;
    std::function<void(Bytes &)> damage;
    const char *lookup;  // a name that is then not found
  };
  // Bytes 12 to 15 hold the directory end, high byte first, and entry 0 starts at 16 with offset,
  // size and name. 0x7F in a high byte makes the value far larger than the archive. The cut at 30
  // falls inside the first name, which starts at 24.
  const Case cases[] = {
      {"directory end past the archive", [](Bytes &b) { b[12] = 0x7F; }, "HOLE1.inf"},
      {"archive cut inside the directory", [](Bytes &b) { b.resize(30); }, "HOLE1.inf"},
      {"member past the end", [](Bytes &b) { b[16 + 4] = 0x7F; }, "HOLE1.inf"},  // size of entry 0
      {"offset past the end", [](Bytes &b) { b[16] = 0x7F; }, "HOLE1.inf"},
      {"unterminated last name", [](Bytes &b) {
         // The low two bytes are enough: the four entries take 18 + 19 + 14 + 17 bytes after the
         // 16 of the head, so the end is 84 and the last terminator is at 83.
         const uint32_t end = (uint32_t{b[14]} << 8) | b[15];
         b[end - 1] = 'x';  // the last name's terminator
       }, "Last.FSH"},
  };
  for (const Case &c : cases) {
    // Each case damages a fresh copy, so the damage does not add up.
    Bytes a = good;
    c.damage(a);
    EXPECT_EQ(BIG_findentry(a.data(), a.size(), c.lookup, 0, nullptr, nullptr), nullptr) << c.name;
  }
  // The earlier entries of an archive whose last name is unterminated are
  // still found; nothing is read past the directory.
  Bytes a = good;
  a[((uint32_t{a[14]} << 8) | a[15]) - 1] = 'x';
  EXPECT_NE(BIG_findentry(a.data(), a.size(), "course.dat", 0, nullptr, nullptr), nullptr);
  // Not archives at all.
  const Bytes notArchive{'B', 'I', 'G', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16};
  EXPECT_EQ(BIG_kind(notArchive.data(), notArchive.size()), BIG_NONE);
  // One byte less than the 16-byte head of the full form, so even a good archive is not
  // recognised.
  EXPECT_EQ(BIG_kind(good.data(), 15), BIG_NONE);
  EXPECT_EQ(BIG_headersize(nullptr, 0), 0u);
}

TEST_F(Big, WriterRefusesWhatTheFormsCannotHold) {
  Bytes out;
  std::string error;
  // Lookups ignore case, so these two names could not be told apart.
  EXPECT_FALSE(WriteArchive(ArchiveForm::kFull, {{"a", {}}, {"A", {}}}, out, error));
  EXPECT_FALSE(WriteArchive(ArchiveForm::kFull, {{"", {}}}, out, error));
  // The compact form stores a size in three bytes, at most 0xFFFFFF. This member is one byte
  // larger, and the four-byte field of the full form holds it.
  EXPECT_FALSE(WriteArchive(ArchiveForm::kCompact, {{"big", Bytes(0x1000000)}}, out, error));
  EXPECT_TRUE(WriteArchive(ArchiveForm::kFull, {{"big", Bytes(0x1000000)}}, out, error));
}

TEST_F(Big, ChunkTables) {
  // count 3 at byte 8; pairs from 16: "!pal" at 40, "abcd" at 44, "!pal" at 48.
  Bytes t(52, 0);
  // Numbers are stored in the byte order of the machine, unlike those of the archive directories.
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&t[at], &v, 4); };
  put(8, 3);
  put(16, BIG_chunkid("!pal"));
  put(20, 40);
  put(24, BIG_chunkid("abcd"));
  put(28, 44);
  put(32, BIG_chunkid("!pal"));
  put(36, 48);
  EXPECT_EQ(findchunk(t.data(), t.size(), BIG_chunkid("!pal")), t.data() + 48);  // the last one
  EXPECT_EQ(findchunk(t.data(), t.size(), BIG_chunkid("abcd")), t.data() + 44);
  EXPECT_EQ(findchunk(t.data(), t.size(), BIG_chunkid("none")), nullptr);
  put(36, 52);  // offset at the very end: outside the table
  // The search does not fall back to the good "!pal" at 40 once the last one is out of range.
  EXPECT_EQ(findchunk(t.data(), t.size(), BIG_chunkid("!pal")), nullptr);
  // Five pairs would end at 16 + 5 * 8 = 56, past the 52 bytes, so the table is refused as a
  // whole, even for "abcd", whose own pair is intact.
  put(8, 5);  // more pairs than the table holds
  EXPECT_EQ(findchunk(t.data(), t.size(), BIG_chunkid("abcd")), nullptr);
  put(8, 0);
  EXPECT_EQ(findchunk(t.data(), t.size(), BIG_chunkid("abcd")), nullptr);
}

}  // namespace
